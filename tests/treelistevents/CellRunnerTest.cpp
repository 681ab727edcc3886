// The runner of the tables' cells: a cell fails by whatever its run records
// or raises, not only by the text it answers, so that a helper's assertion
// that fails inside a cell is not lost.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>

#include "EventTable.h"

namespace treelistevents_test {
namespace cell_runner {

struct TRunnerCase {
  const char* Name;
  std::string (*Run)();
  const char* Failure;  // empty: the cell passes
};

const TRunnerCase kRunnerCases[] = {
    {"answers nothing", [] { return std::string(); }, ""},
    {"answers a failure", [] { return std::string("the answered failure"); }, "the answered failure"},
    {"records a failure",
     [] {
       ADD_FAILURE() << "the recorded failure";
       return std::string();
     },
     "the recorded failure"},
    {"fails in a helper",
     [] {
       [] { FAIL() << "the helper's failure"; }();
       return std::string();
     },
     "the helper's failure"},
    {"raises", []() -> std::string { throw std::runtime_error("the raised error"); }, "the raised error"},
    {"answers nothing after the others", [] { return std::string(); }, ""},
};

TEST(CellRunner, ACellFailsByWhatItsRunAnswersRecordsOrRaises) {
  ::testing::TestPartResultArray reported;
  int failed = 0;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &reported);
    failed = RunAndReport(
        __FILE__, "CellRunner.ACellFailsByWhatItsRunAnswersRecordsOrRaises", int(std::size(kRunnerCases)),
        [](int i) { return kRunnerCases[i].Run(); }, [](int i) { return std::string(kRunnerCases[i].Name); });
  }
  if (failed < 0) return;
  int failing = 0;
  for (const TRunnerCase& c : kRunnerCases) {
    std::string heard;
    for (int i = 0; i < reported.size(); ++i)
      if (std::string message = reported.GetTestPartResult(i).message();
          message.find(c.Name + std::string(":\n")) != std::string::npos)
        heard = message;
    if (*c.Failure) ++failing;
    EXPECT_EQ(*c.Failure != 0, !heard.empty()) << c.Name << ": " << heard;
    EXPECT_NE(std::string::npos, heard.find(c.Failure)) << c.Name << ": " << heard;
  }
  EXPECT_EQ(failing, failed);
}

}  // namespace cell_runner
}  // namespace treelistevents_test
