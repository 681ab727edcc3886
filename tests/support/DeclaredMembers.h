#pragma once
// What the product's headers declare, read from the source tree when a test
// runs: a table that must have a row for each member of a kind compares
// itself with this, so a member added without a row fails the test.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// The source tree's root, two folders above a test's own folder.
inline std::filesystem::path SourceRoot(const std::wstring& testFolder) {
  return std::filesystem::path(testFolder).parent_path().parent_path();
}

namespace declared_detail {

inline bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The class or struct a line opens ("class X : public Y {"), empty for any
// other line and for a declaration of a name alone ("class X;").
inline std::string OpenedClass(std::string_view line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos) return {};
  line.remove_prefix(i);
  for (std::string_view keyword : {"class ", "struct "}) {
    if (!line.starts_with(keyword)) continue;
    std::string_view rest = line.substr(keyword.size());
    std::size_t end = 0;
    while (end < rest.size() && IsNameChar(rest[end])) ++end;
    if (end == 0 || rest.find(';') != std::string_view::npos) return {};
    return std::string(rest.substr(0, end));
  }
  return {};
}

// Whether Line declares (or defines) a member named Name at its start: only a
// type may come before the name, so a call inside an inline body does not count.
inline bool DeclaresMember(std::string_view line, std::string_view name) {
  for (std::size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1)) {
    if (at > 0 && IsNameChar(line[at - 1])) continue;
    std::size_t after = at + name.size();
    while (after < line.size() && line[after] == ' ') ++after;
    if (after >= line.size() || line[after] != '(') continue;
    std::string_view before = line.substr(0, at);
    bool typeOnly = true, anyName = false;
    for (char c : before) {
      if (IsNameChar(c)) anyName = true;
      else if (c != ' ' && c != '\t' && c != ':' && c != '<' && c != '>' && c != '&' && c != '*' && c != ',')
        typeOnly = false;
    }
    if (typeOnly && anyName && before.find("return") == std::string_view::npos) return true;
  }
  return false;
}

}  // namespace declared_detail

// Every "Class::Name" that the headers (*.h) of Folders, under Root, declare
// for one of Names, nested classes by their own name.
inline std::set<std::string> DeclaredMembers(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                             const std::vector<std::string>& names) {
  std::set<std::string> found;
  for (const std::string& folder : folders) {
    std::vector<std::filesystem::path> headers;
    for (const auto& entry : std::filesystem::directory_iterator(root / folder))
      if (entry.path().extension() == ".h") headers.push_back(entry.path());
    for (const std::filesystem::path& header : headers) {
      std::ifstream in(header);
      std::vector<std::pair<std::string, int>> scopes;  // class, its body's depth
      std::string pending;
      int depth = 0;
      for (std::string line; std::getline(in, line);) {
        if (std::size_t comment = line.find("//"); comment != std::string::npos) line.resize(comment);
        if (std::string opened = declared_detail::OpenedClass(line); !opened.empty()) pending = opened;
        const int depthAtStart = depth;
        for (char c : line) {
          if (c == '{') {
            ++depth;
            if (!pending.empty()) scopes.emplace_back(std::exchange(pending, {}), depth);
          } else if (c == '}') {
            if (!scopes.empty() && scopes.back().second == depth) scopes.pop_back();
            --depth;
          }
        }
        if (scopes.empty()) continue;
        // A member line starts at the body's own depth: not inside an inline body.
        const auto& [cls, body] = scopes.back();
        if (depthAtStart != body) continue;
        for (const std::string& name : names)
          if (declared_detail::DeclaresMember(line, name)) found.insert(cls + "::" + name);
      }
    }
  }
  return found;
}

// Every class whose sources (*.cpp) of Folders, under Root, define one of
// Names: a line that starts with a definition's head ("void TX::Name(").
inline std::set<std::string> DefiningClasses(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                             const std::vector<std::string>& names) {
  std::set<std::string> found;
  for (const std::string& folder : folders) {
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      if (entry.path().extension() != ".cpp") continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        // A definition starts at the line's start; a call inside a body is indented.
        if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '/' || line[0] == '#') continue;
        if (std::size_t comment = line.find("//"); comment != std::string::npos) line.resize(comment);
        for (const std::string& name : names) {
          const std::string head = "::" + name;
          for (std::size_t at = line.find(head); at != std::string::npos; at = line.find(head, at + 1)) {
            std::size_t after = at + head.size();
            if (after >= line.size() || line[after] != '(') continue;
            std::size_t start = at;
            while (start > 0 && declared_detail::IsNameChar(line[start - 1])) --start;
            if (start < at) found.insert(line.substr(start, at - start));
          }
        }
      }
    }
  }
  return found;
}

// The members of Declared with no row, and the rows naming no member: both
// empty when a table and the headers agree.
struct TTableMismatch {
  std::vector<std::string> WithoutRow, WithoutMember;
};
inline TTableMismatch CompareWithTable(const std::set<std::string>& declared, const std::set<std::string>& rows) {
  TTableMismatch result;
  for (const std::string& member : declared)
    if (!rows.count(member)) result.WithoutRow.push_back(member);
  for (const std::string& row : rows)
    if (!declared.count(row)) result.WithoutMember.push_back(row);
  return result;
}

}  // namespace testsupport
