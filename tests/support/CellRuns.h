#pragma once
// The cells of a large table run in a process of this test program of their
// own, so that a cell that ends the process (a fault that reaches no
// handler, a stack that overflows) fails that cell alone: the test runs its
// own folder and name again in a child process, which runs the cells from a
// given one on and reports each on its output; when the child ends inside a
// cell, that cell fails and another child goes on after it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "Exception.h"

namespace testsupport {

struct TCellOutcome {
  int Index = 0;
  std::string Failure;  // empty: the cell passed
};

namespace cellruns_detail {

constexpr const wchar_t* kFromVariable = L"TVK_CELLS_FROM";
constexpr const char* kMark = "@@cell ";

inline int ChildFrom() {
  wchar_t value[32] = {};
  if (GetEnvironmentVariableW(kFromVariable, value, 32) == 0) return -1;
  return _wtoi(value);
}

// A cell that runs this long without an end is taken for one that hangs.
constexpr DWORD kCellTimeLimitMs = 60000;
constexpr DWORD kHung = 0xFFFFFFF0;

// Runs this program with Arguments and the first cell From; answers its output
// and exit code (kHung when a cell ran past the limit and the child was ended).
inline std::string RunChild(const std::wstring& arguments, int from, DWORD& exitCode) {
  std::string output;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return output;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  wchar_t self[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  SetEnvironmentVariableW(kFromVariable, std::to_wstring(from).c_str());
  const BOOL started =
      CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(kFromVariable, nullptr);
  CloseHandle(writeEnd);
  exitCode = DWORD(-1);
  if (started) {
    // Read until the child has ended: a process it started may hold the pipe's other end on.
    char buffer[4096];
    DWORD heard = GetTickCount();
    bool hung = false;
    for (bool ended = false;;) {
      DWORD available = 0, got = 0;
      if (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        if (ReadFile(readEnd, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) && got > 0) {
          output.append(buffer, got);
          heard = GetTickCount();
        }
        continue;
      }
      if (ended) break;
      ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
      if (!ended && GetTickCount() - heard > kCellTimeLimitMs) {
        TerminateProcess(process.hProcess, kHung);
        WaitForSingleObject(process.hProcess, INFINITE);
        hung = true;
      }
    }
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (hung) exitCode = kHung;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return output;
}

// Runs cell Index: its failures are the text Run answers, every failure the
// test framework records meanwhile (a helper's assertion inside the cell) and
// what it raises.
inline std::string RunRecorded(const std::function<std::string(int)>& run, int index) {
  ::testing::TestPartResultArray recorded;
  std::string text;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &recorded);
    try {
      text = run(index);
    } catch (const tvk::Exception& e) {
      text += "the cell raised: ";
      for (wchar_t c : e.Message()) text += c < 0x80 ? char(c) : '?';
      text += "\n";
    } catch (const std::exception& e) {
      text += std::string("the cell raised: ") + e.what() + "\n";
    } catch (...) {
      text += "the cell raised an exception\n";
    }
  }
  for (int i = 0; i < recorded.size(); ++i)
    if (recorded.GetTestPartResult(i).failed()) text += std::string(recorded.GetTestPartResult(i).message()) + "\n";
  return text;
}

inline void Report(const char* what, int index, const std::string& text) {
  std::string line = std::string(kMark) + what + " " + std::to_string(index) + " ";
  for (char c : text) line += c == '\n' ? '\x1f' : c;
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace cellruns_detail

// Whether this process is a child that runs cells (the test then only calls RunCells).
inline bool IsCellRunner() { return cellruns_detail::ChildFrom() >= 0; }

// Count cells, each run by Run (which answers its failures, empty when it
// passed; what it records or raises fails it too). In the test's own process: runs children of this program for
// Folder and Test (its "Suite.Name") and answers every cell's outcome. In a
// child: runs the cells and answers nothing.
inline std::vector<TCellOutcome> RunCells(const std::string& folder, const std::string& test, int count,
                                          const std::function<std::string(int)>& run) {
  using namespace cellruns_detail;
  std::vector<TCellOutcome> outcomes;
  const int childFrom = ChildFrom();
  if (childFrom >= 0) {
    for (int i = childFrom; i < count; ++i) {
      Report("start", i, "");
      Report("end", i, RunRecorded(run, i));
    }
    return outcomes;
  }
  const std::wstring arguments = L"--tvk_folder=" + std::wstring(folder.begin(), folder.end()) +
                                 L" --gtest_filter=" + std::wstring(test.begin(), test.end()) +
                                 L" --gtest_also_run_disabled_tests";
  int from = 0;
  while (from < count) {
    DWORD exitCode = 0;
    const std::string output = RunChild(arguments, from, exitCode);
    int started = -1, next = count;
    std::size_t at = 0;
    while ((at = output.find(kMark, at)) != std::string::npos) {
      const std::size_t end = output.find('\n', at);
      std::string line = output.substr(at + std::string(kMark).size(),
                                       end == std::string::npos ? std::string::npos : end - at - std::string(kMark).size());
      at = end == std::string::npos ? output.size() : end;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t space = line.find(' '), space2 = line.find(' ', space + 1);
      const std::string what = line.substr(0, space);
      const int index = std::stoi(line.substr(space + 1, space2 - space - 1));
      std::string text = space2 == std::string::npos ? std::string() : line.substr(space2 + 1);
      for (char& c : text)
        if (c == '\x1f') c = '\n';
      if (what == "start") {
        started = index;
      } else {
        outcomes.push_back({index, text});
        started = -1;
      }
    }
    if (started >= 0) {
      const std::size_t tail = output.size() > 600 ? output.size() - 600 : 0;
      outcomes.push_back({started, (exitCode == kHung ? std::string("the cell ran past its time and was ended")
                                                      : "the process ended in this cell (exit code " +
                                                            std::to_string(exitCode) + ")") +
                                       ":\n" + output.substr(tail)});
      next = started + 1;
    } else if (outcomes.empty() || outcomes.back().Index < count - 1) {
      outcomes.push_back({from, "the cells' process ended before it ran them (exit code " +
                                    std::to_string(exitCode) + "):\n" + output.substr(0, 2000)});
    }
    from = next;
  }
  return outcomes;
}

}  // namespace testsupport
