#pragma once
// What the loaders' tables of both component generations share: picture
// rows, resource rows, the check of a table against the headers, and the
// tests that run a table's rows.
#include "DamagedSources.h"
#include "Subjects.h"
#include "support/DeclaredMembers.h"

#include <set>
#include <string>
#include <vector>

namespace loadsandassigns_test {

// The loaders' names.
inline const std::vector<std::string> kLoaderNames = {"LoadFromStream",   "LoadFromFile",   "LoadFromResource",
                                                      "LoadFromResourceName", "ReadData", "ReadImageData",
                                                      "LoadFromRegistry", "LoadFromIniFile"};

using TGraphicIO = void (*)(tvk::TGraphic&, tvk::TStream&);
inline void FromStream(tvk::TGraphic& g, tvk::TStream& s) { g.LoadFromStream(s); }
inline void ToStream(tvk::TGraphic& g, tvk::TStream& s) { g.SaveToStream(s); }
inline void FromData(tvk::TGraphic& g, tvk::TStream& s) { g.ReadData(s); }
inline void ToData(tvk::TGraphic& g, tvk::TStream& s) { g.WriteData(s); }

// A row of a picture class G loaded by Load from what Save wrote.
template <class G>
TLoadRow PictureRow(const char* member, const char* kase, TGraphicIO load, TGraphicIO save) {
  return {member, kase,
          [save] {
            std::unique_ptr<tvk::TGraphic> sample = PaintedGraphic<G>(true);
            return Saved([&](tvk::TStream& s) { save(*sample, s); });
          },
          [load] { return std::make_unique<TGraphicSubject>(PaintedGraphic<G>(false), load, ChangePicture); }};
}

// A picture file of class G: the damaged bytes written to a file first.
template <class G>
TLoadRow PictureFileRow(const char* member, const char* kase, const wchar_t* extension) {
  return {member, kase,
          [] {
            std::unique_ptr<tvk::TGraphic> sample = PaintedGraphic<G>(true);
            return Saved([&](tvk::TStream& s) { sample->SaveToStream(s); });
          },
          [extension] {
            auto file = std::make_shared<TLoadedFile>(extension);
            return std::make_unique<TGraphicSubject>(
                PaintedGraphic<G>(false), [file](tvk::TGraphic& g, tvk::TStream& s) { g.LoadFromFile(file->Write(s)); },
                ChangePicture);
          }};
}

// ---- Resources: a missing one, and one of another format

struct TResourceRow {
  const char* Member;
  std::function<std::unique_ptr<TSubject>()> Make;
  std::function<void(TSubject&, const tvk::WideString&)> Load;
  std::vector<const wchar_t*> Names;  // none of them loads
};
inline void PrintTo(const TResourceRow& row, std::ostream* out) { *out << row.Member; }

template <class G>
std::function<std::unique_ptr<TSubject>()> PictureSubject() {
  return [] { return std::make_unique<TGraphicSubject>(PaintedGraphic<G>(false), nullptr, ChangePicture); };
}

// Fails for every member of Names the headers of Folders declare with no row
// among Rows, and for every row naming a member they do not declare.
inline void ExpectTheTableTakenFromTheHeaders(const std::wstring& testFolder, const std::set<std::string>& rows,
                                              const std::vector<std::string>& folders,
                                              const std::vector<std::string>& names) {
  const std::set<std::string> declared = testsupport::DeclaredMembers(testsupport::SourceRoot(testFolder), folders, names);
  ASSERT_FALSE(declared.empty()) << "no header read";
  const testsupport::TTableMismatch mismatch = testsupport::CompareWithTable(declared, rows);
  for (const std::string& member : mismatch.WithoutRow) ADD_FAILURE() << member << " is declared but has no row";
  for (const std::string& row : mismatch.WithoutMember) ADD_FAILURE() << row << " has a row but is not declared";
}

// A row's name as a test's: its member and case, letters and digits only.
inline std::string NameOf(const char* member, const char* kase = "") {
  std::string name;
  for (const char* text : {member, kase})
    for (const char* c = text; *c; ++c)
      if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

// Each name of a resource row fails, and leaves the object as it was and telling.
inline void RunMissingResources(const TResourceRow& row) {
  std::unique_ptr<TSubject> subject = row.Make();
  for (const wchar_t* name : row.Names) {
    SCOPED_TRACE(Narrow(name));
    const std::string before = subject->State();
    const int told = subject->Told();
    EXPECT_THROW(row.Load(*subject, name), tvk::Exception);
    EXPECT_EQ(before, subject->State());
    EXPECT_EQ(told, subject->Told());
    if (subject->Tells()) {
      subject->Change();
      EXPECT_GT(subject->Told(), told);
    }
  }
}

}  // namespace loadsandassigns_test
