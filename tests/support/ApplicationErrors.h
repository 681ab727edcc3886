#pragma once
// Counts, for its scope, the errors that reach the application's handler
// (which would put a message in front of the user).
#include "Application.h"

#include <exception>
#include <utility>

namespace testsupport {

class TApplicationErrors {
public:
  TApplicationErrors()
      : FSaved(std::exchange(tvk::Application().OnException,
                             [this](tvk::TObject*, const std::exception_ptr&) { ++FCount; })) {}
  ~TApplicationErrors() { tvk::Application().OnException = std::move(FSaved); }
  TApplicationErrors(const TApplicationErrors&) = delete;
  TApplicationErrors& operator=(const TApplicationErrors&) = delete;
  // The errors since the last call.
  int Take() { return std::exchange(FCount, 0); }

private:
  decltype(tvk::Application().OnException) FSaved;
  int FCount = 0;
};

}  // namespace testsupport
