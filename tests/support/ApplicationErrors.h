#pragma once
// Counts, for its scope, the errors that reach the application's handler
// (which would put a message in front of the user), and keeps their messages.
#include "Application.h"

#include <exception>
#include <utility>
#include <vector>

namespace testsupport {

class TApplicationErrors {
public:
  TApplicationErrors()
      : FSaved(std::exchange(tvk::Application().OnException,
                             [this](tvk::TObject*, const std::exception_ptr& e) {
                               ++FCount;
                               Messages.push_back(tvk::ExceptionMessage(e));
                             })) {}
  ~TApplicationErrors() { tvk::Application().OnException = std::move(FSaved); }
  TApplicationErrors(const TApplicationErrors&) = delete;
  TApplicationErrors& operator=(const TApplicationErrors&) = delete;
  // The errors since the last call.
  int Take() { return std::exchange(FCount, 0); }
  std::vector<tvk::WideString> Messages;  // every error's, in order

private:
  decltype(tvk::Application().OnException) FSaved;
  int FCount = 0;
};

}  // namespace testsupport
