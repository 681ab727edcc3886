// The run stands between the start-up and shut-down of what the flash dialog
// and its CFI report need, as in the module (support/DriverWindowsEnvironment.h).
#include "CfiQueryTest.h"

#include "support/DriverWindowsEnvironment.h"
#include "support/FolderTests.h"

namespace cfiquery_test {

namespace {

using testsupport::TDriverWindowsEnvironment;
TVK_FOLDER_ENVIRONMENT(TDriverWindowsEnvironment);

}  // namespace

std::vector<std::wstring> Lines(const tvk::TdxTreeList& tree) {
  std::vector<std::wstring> lines;
  for (int i = 0; i < tree.Count(); ++i) lines.push_back(tree.GetItem(i)->GetString(0));
  return lines;
}

std::vector<std::wstring> ReadTreeLines(HWND window) {
  auto* tree = dynamic_cast<tvk::TdxTreeList*>(tvk::TWinControl::FindControl(window));
  return tree ? Lines(*tree) : std::vector<std::wstring>{L"(not a tree list)"};
}

}  // namespace cfiquery_test
