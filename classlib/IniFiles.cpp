/*
 * Two stores of section, name and value texts behind one interface. The typed reads and writes and
 * the existence checks of TCustomIniFile go through the virtual ReadString, WriteString and
 * ReadSection, so they work alike on both. TIniFile holds no values: its calls go to the system's
 * profile functions on FileName. TMemIniFile loads the file in its constructor, works on FSections
 * from then on, and puts changes on disk only when UpdateFile is called.
 */
#include "IniFiles.h"

#include "Convert.h"
#include "Files.h"

#include <windows.h>

#include <cwchar>

namespace tvk {

namespace {

// A list of null-terminated strings ended by an empty one, as the profile
// functions answer it; the buffer grows until the answer fits.
std::vector<WideString> ReadProfileList(const wchar_t* section, const WideString& fileName) {
  std::vector<wchar_t> buffer(2048);
  for (;;) {
    DWORD n = section ? GetPrivateProfileStringW(section, nullptr, L"", buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), fileName.c_str())
                      : GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       fileName.c_str());
    // With a null section or key the system answers size - 2 when the list was cut off, so 2046 in
    // a buffer of 2048 means another try with 8192; a smaller n is a whole list.
    if (n + 2 < buffer.size()) {
      std::vector<WideString> result;
      // Each name is followed by its null, so wcslen + 1 steps to the next one, and the empty
      // string after the last name ends the walk.
      for (const wchar_t* p = buffer.data(); *p && p < buffer.data() + n; p += wcslen(p) + 1) result.emplace_back(p);
      return result;
    }
    buffer.resize(buffer.size() * 4);
  }
}

// Cuts spaces and tabs at both ends and leaves the inner ones: for "  a b\t" b is 2 and e is 4, so
// 3 characters are kept. A text of blanks alone gives an empty one.
WideString TrimSpaces(std::wstring_view s) {
  std::size_t b = s.find_first_not_of(L" \t");
  if (b == std::wstring_view::npos) return {};
  std::size_t e = s.find_last_not_of(L" \t");
  return WideString(s.substr(b, e - b + 1));
}

// A whole file as text: UTF-16 after its byte-order mark, else the ANSI code page.
WideString ReadIniText(const WideString& fileName) {
  HANDLE file = CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Exception(L"Cannot open file \"" + fileName + L"\"");
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  // The mark is the bytes FF FE, low byte first. The text starts after it, and the division drops
  // an odd last byte.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    return WideString(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
  // The first call only measures, the second converts. The length is passed, so no terminating
  // null is counted in n.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  WideString text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

// Replaces the whole file. The byte-order mark in front is what makes ReadIniText take the text as
// UTF-16 on the next load instead of as ANSI.
void WriteIniText(const WideString& fileName, const WideString& text) {
  HANDLE file = CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Exception(L"Cannot create file \"" + fileName + L"\"");
  const wchar_t bom = 0xFEFF;
  DWORD put = 0;
  bool ok = WriteFile(file, &bom, sizeof bom, &put, nullptr) &&
            WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &put, nullptr);
  // Closed before the throw, so that a failed write does not leave the handle open.
  CloseHandle(file);
  if (!ok) throw Exception(L"Unable to write to " + fileName);
}

}  // namespace

// Text that TryStrToInt refuses gives the default instead of an exception.
int TCustomIniFile::ReadInteger(const WideString& section, const WideString& ident, int defaultValue) {
  WideString text = ReadString(section, ident, L"");
  std::int32_t value = 0;
  return TryStrToInt(text, value) ? value : defaultValue;
}

void TCustomIniFile::WriteInteger(const WideString& section, const WideString& ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

// Goes through ReadInteger, so any number but 0 is true: "2" reads as true, while a word gives the
// default.
bool TCustomIniFile::ReadBool(const WideString& section, const WideString& ident, bool defaultValue) {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const WideString& section, const WideString& ident, bool value) {
  WriteString(section, ident, value ? L"1" : L"0");
}

// Judged by the names in the section: one that is present but holds no names counts as missing.
bool TCustomIniFile::SectionExists(const WideString& section) {
  TStringList names;
  ReadSection(section, names);
  return names.Count() > 0;
}

bool TCustomIniFile::ValueExists(const WideString& section, const WideString& ident) {
  TStringList names;
  ReadSection(section, names);
  return names.IndexOf(ident) >= 0;
}

// --- TIniFile

WideString TIniFile::ReadString(const WideString& section, const WideString& ident, const WideString& defaultValue) {
  std::vector<wchar_t> buffer(2048);
  for (;;) {
    DWORD n = GetPrivateProfileStringW(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer.data(),
                                       static_cast<DWORD>(buffer.size()), FileName().c_str());
    // A value that was cut off is reported as size - 1 characters, 2047 of 2048, so only a shorter
    // answer is taken as whole.
    if (n + 1 < buffer.size()) return WideString(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

void TIniFile::WriteString(const WideString& section, const WideString& ident, const WideString& value) {
  if (!WritePrivateProfileStringW(section.c_str(), ident.c_str(), value.c_str(), FileName().c_str()))
    throw Exception(L"Unable to write to " + FileName());
}

void TIniFile::ReadSection(const WideString& section, TStrings& strings) {
  WithinUpdate(strings, [&] {
    strings.Clear();
    for (const WideString& name : ReadProfileList(section.c_str(), FileName())) strings.Add(name);
  });
}

void TIniFile::ReadSections(TStrings& strings) {
  WithinUpdate(strings, [&] {
    strings.Clear();
    for (const WideString& name : ReadProfileList(nullptr, FileName())) strings.Add(name);
  });
}

// The names come from one list and each value from a further ReadString, so a section of 10 names
// takes at least 11 profile calls.
void TIniFile::ReadSectionValues(const WideString& section, TStrings& strings) {
  WithinUpdate(strings, [&] {
    strings.Clear();
    for (const WideString& name : ReadProfileList(section.c_str(), FileName()))
      strings.Add(name + L"=" + ReadString(section, name, L""));
  });
}

// A null key tells the system to remove the section with everything in it.
void TIniFile::EraseSection(const WideString& section) {
  if (!WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, FileName().c_str()))
    throw Exception(L"Unable to write to " + FileName());
}

// A null value, unlike an empty one, removes the key itself.
void TIniFile::DeleteKey(const WideString& section, const WideString& ident) {
  WritePrivateProfileStringW(section.c_str(), ident.c_str(), nullptr, FileName().c_str());
}

// With all three names null the system is asked to flush what it has cached of the file.
void TIniFile::UpdateFile() {
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, FileName().c_str());
}

// --- TMemIniFile

TMemIniFile::TMemIniFile(WideString fileName) : TCustomIniFile(std::move(fileName)) {
  // A missing file is no error: the store starts empty and UpdateFile can create the file later.
  if (FileName().empty() || !FileExists(FileName())) return;
  SetText(ReadIniText(FileName()));
}

// The pointer goes into FSections, so it holds only until a section is added or erased.
TMemIniFile::TSection* TMemIniFile::Find(const WideString& section) {
  for (TSection& s : FSections)
    if (SameTextIgnoringCase(s.Name, section)) return &s;
  return nullptr;
}

WideString TMemIniFile::ReadString(const WideString& section, const WideString& ident,
                                   const WideString& defaultValue) {
  // A name can be held twice, since SetText does not look for repeats; the first one answers.
  if (TSection* s = Find(section))
    for (const auto& [name, value] : s->Values)
      if (SameTextIgnoringCase(name, ident)) return value;
  return defaultValue;
}

// Adds the section and the name when they are missing. A name already there keeps its place and
// spelling and gets the new value.
void TMemIniFile::WriteString(const WideString& section, const WideString& ident, const WideString& value) {
  TSection* s = Find(section);
  if (!s) s = &FSections.emplace_back(TSection{section, {}});
  for (auto& entry : s->Values)
    if (SameTextIgnoringCase(entry.first, ident)) {
      entry.second = value;
      return;
    }
  s->Values.emplace_back(ident, value);
}

void TMemIniFile::ReadSection(const WideString& section, TStrings& strings) {
  WithinUpdate(strings, [&] {
    strings.Clear();
    if (TSection* s = Find(section))
      for (const auto& entry : s->Values) strings.Add(entry.first);
  });
}

void TMemIniFile::ReadSections(TStrings& strings) {
  WithinUpdate(strings, [&] {
    strings.Clear();
    for (const TSection& s : FSections) strings.Add(s.Name);
  });
}

void TMemIniFile::ReadSectionValues(const WideString& section, TStrings& strings) {
  WithinUpdate(strings, [&] {
    strings.Clear();
    if (TSection* s = Find(section))
      for (const auto& [name, value] : s->Values) strings.Add(name + L"=" + value);
  });
}

void TMemIniFile::EraseSection(const WideString& section) {
  std::erase_if(FSections, [&](const TSection& s) { return SameTextIgnoringCase(s.Name, section); });
}

// Removes every entry of that name, so that a repeat does not come to light once the first is
// gone.
void TMemIniFile::DeleteKey(const WideString& section, const WideString& ident) {
  if (TSection* s = Find(section))
    std::erase_if(s->Values, [&](const auto& entry) { return SameTextIgnoringCase(entry.first, ident); });
}

// Section A with x set to 1 gives "[A]", "x=1" and an empty line. Comment lines are not in the
// store, so they are not written back.
WideString TMemIniFile::Text() const {
  WideString text;
  for (const TSection& s : FSections) {
    text += L"[" + s.Name + L"]\r\n";
    for (const auto& [name, value] : s.Values) text += name + L"=" + value + L"\r\n";
    text += L"\r\n";
  }
  return text;
}

void TMemIniFile::SetText(const WideString& text) {
  FSections.clear();
  TSection* current = nullptr;
  TStringList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.Count(); ++i) {
    WideString line = TrimSpaces(lines[i]);
    if (line.empty() || line[0] == L';') continue;
    if (line.front() == L'[' && line.back() == L']') {
      WideString name = line.substr(1, line.size() - 2);
      current = Find(name);
      // Adding may move the sections in memory, but current is set anew here and no other pointer
      // is kept. A header met again continues its earlier section.
      if (!current) current = &FSections.emplace_back(TSection{name, {}});
      continue;
    }
    // Lines before the first header belong to no section and are dropped.
    if (!current) continue;
    // Split at the first '=': "a = b=c" gives the name "a" and the value " b=c" with its leading
    // space. A line without '=' becomes a name with an empty value.
    std::size_t eq = line.find(L'=');
    if (eq == WideString::npos)
      current->Values.emplace_back(line, L"");
    else
      current->Values.emplace_back(TrimSpaces(std::wstring_view(line).substr(0, eq)), line.substr(eq + 1));
  }
}

void TMemIniFile::UpdateFile() {
  if (FileName().empty()) return;
  WriteIniText(FileName(), Text());
}

}  // namespace tvk
