/*
 * Splits file names, tests for files and folders, and reads text files into wide strings. The name
 * functions work on the text alone and never touch the disk. Reading is layered: TryLoadTextFile
 * collects the bytes and has Decode pick the encoding, LoadTextFile turns its failure into an
 * exception, and LoadTextLines cuts the result with ForEachTextLine.
 */
#include "Files.h"

#include <windows.h>

#include <new>
#include <stdexcept>
#include <string>

namespace tvk {

namespace {

constexpr std::wstring_view kFolderDelimiters = L"\\:";

// Owns the handle and closes it on every way out of the scope, exceptions included; copying is
// barred because two owners would close it twice.
class FileHandle {
public:
  explicit FileHandle(HANDLE h) : FHandle(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { if (Valid()) CloseHandle(FHandle); }
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return FHandle; }

private:
  HANDLE FHandle;
};

DWORD Attributes(std::wstring_view name) {
  // A view need not end in a null character, which the system call requires, hence the copy.
  return GetFileAttributesW(WideString(name).c_str());
}

WideString Decode(const std::string& bytes) {
  // A byte-order mark of either order picks UTF-16; an odd last byte is dropped.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool highFirst = byte(0) == 0xFE;
    WideString text((bytes.size() - 2) / 2, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned first = byte(2 + 2 * i), second = byte(3 + 2 * i);
      // After FE FF the bytes 00 41 give "A"; after FF FE the same letter is stored as 41 00.
      text[i] = wchar_t(highFirst ? (first << 8 | second) : (second << 8 | first));
    }
    return text;
  }
  UINT codePage = CP_ACP;
  std::size_t skip = 0;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    codePage = CP_UTF8;
    skip = 3;
  }
  int size = int(bytes.size() - skip);
  // An empty file, or one holding just the UTF-8 mark, ends here, since MultiByteToWideChar
  // rejects a zero length.
  if (size == 0) return {};
  // The first call only measures the text; the second fills the buffer made to that length.
  int length = MultiByteToWideChar(codePage, 0, bytes.data() + skip, size, nullptr, 0);
  WideString text(std::size_t(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data() + skip, size, text.data(), length);
  return text;
}

}  // namespace

WideString ExtractFilePath(std::wstring_view fileName) {
  std::size_t p = fileName.find_last_of(kFolderDelimiters);
  return p == std::wstring_view::npos ? WideString() : WideString(fileName.substr(0, p + 1));
}

WideString ExtractFileDir(std::wstring_view fileName) {
  std::size_t p = fileName.find_last_of(kFolderDelimiters);
  if (p == std::wstring_view::npos) return {};
  // "C:\x" keeps "C:\"; "C:x" keeps "C:".
  if (p > 0 && fileName[p] == L'\\' && fileName[p - 1] != L':' && fileName[p - 1] != L'\\') --p;
  return WideString(fileName.substr(0, p + 1));
}

WideString ExtractFileName(std::wstring_view fileName) {
  std::size_t p = fileName.find_last_of(kFolderDelimiters);
  return WideString(p == std::wstring_view::npos ? fileName : fileName.substr(p + 1));
}

namespace {

// Where the extension of the name part begins, or npos.
std::size_t ExtensionStart(std::wstring_view fileName) {
  // Searching for the dot and the delimiters together stops a dot in a folder name from counting:
  // in "C:\a.b\c" the last hit is the "\", so there is no extension.
  std::size_t p = fileName.find_last_of(L".\\:");
  return p != std::wstring_view::npos && fileName[p] == L'.' ? p : std::wstring_view::npos;
}

}  // namespace

WideString ExtractFileExt(std::wstring_view fileName) {
  std::size_t p = ExtensionStart(fileName);
  return p == std::wstring_view::npos ? WideString() : WideString(fileName.substr(p));
}

WideString ChangeFileExt(std::wstring_view fileName, std::wstring_view extension) {
  std::size_t p = ExtensionStart(fileName);
  // Without an extension p is npos, and substr then takes the whole name, so the new extension is
  // appended.
  return WideString(fileName.substr(0, p)) + WideString(extension);
}

bool FileExists(std::wstring_view fileName) {
  DWORD a = Attributes(fileName);
  return !fileName.empty() && a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(std::wstring_view folder) {
  DWORD a = Attributes(folder);
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the middle test a
  // missing folder would seem to exist.
  return !folder.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b) {
  // The result is a code, not a truth value: "less" and "greater" are nonzero too, so it has to be
  // compared with CSTR_EQUAL.
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

WideString UpperCaseText(std::wstring_view text) {
  WideString result(text);
  if (!result.empty()) CharUpperBuffW(result.data(), DWORD(result.size()));
  return result;
}

bool TryLoadTextFile(std::wstring_view fileName, WideString& text) {
  // Cleared before the name is used, so the name must not be a view into Text.
  text.clear();
  // The sharing flags let the file be opened while another program has it open for writing.
  FileHandle file(CreateFileW(WideString(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  // The text grows as it is read: asking the size first is one more system
  // call per file, which every driver's creation would pay for each of the
  // program files it reads.
  try {
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    text = Decode(bytes);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Reached only when memory or the maximum string length ran out; other exceptions pass through
  // to the caller.
  text.clear();
  return false;
}

WideString LoadTextFile(std::wstring_view fileName) {
  WideString text;
  if (!TryLoadTextFile(fileName, text)) throw Exception(L"Cannot open file \"" + WideString(fileName) + L"\"");
  return text;
}

// The lines are views into Text, valid only as long as it is. "a\r\nb\n" gives "a" and "b";
// "a\n\nb" gives an empty line in the middle.
void ForEachTextLine(std::wstring_view text, const std::function<void(std::wstring_view line)>& body) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') continue;
    body(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line.
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) body(text.substr(start));
}

std::vector<WideString> LoadTextLines(std::wstring_view fileName) {
  std::vector<WideString> lines;
  // The loaded text is a temporary that lives until this call ends, so each line is copied into
  // its own string.
  ForEachTextLine(LoadTextFile(fileName), [&](std::wstring_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace tvk
