#pragma once
// What the assigns' tables of both component generations share: a row for
// each Assign and AssignTo the headers declare, the sources every row runs
// (a good source of the destination's own kind, itself, a source of another
// class, one whose own AssignTo raises) and those a row adds (a source that
// raises while it is read or drawn, a damaged or wrong-kind one). The
// oracle: a raising assign hands its error to the caller and leaves the
// destination as it was, and the destination tells its later changes.
#include "DamagedSources.h"
#include "LoaderRows.h"
#include "StoredRows.h"
#include "Subjects.h"

#include "Classes.h"
#include "Graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace loadsandassigns_test {

inline const std::vector<std::string> kAssignNames = {"Assign", "AssignTo"};

// A persistent of a class no destination knows: its AssignTo refuses, as the
// library's does.
class TForeignPersistent : public tvk::TPersistent {
public:
  TVK_CLASS(TForeignPersistent, tvk::TPersistent)
};

// A source whose own AssignTo fails with the source's error.
class TRefusingPersistent : public tvk::TPersistent {
public:
  TVK_CLASS(TRefusingPersistent, tvk::TPersistent)
  void AssignTo(tvk::TPersistent&) const override { throw ESourceFailed(); }
};

// A picture of the sample's size whose drawing fails.
class TRaisingMetafile : public tvk::TMetafile {
public:
  TRaisingMetafile() {
    SetWidth(2);
    SetHeight(2);
    tvk::TMetafileCanvas canvas(*this, nullptr);
    PaintSamplePicture(canvas);
  }
  void Draw(tvk::TCanvas&, const RECT&) override {
    throw tvk::EInvalidGraphicOperation(L"the source's drawing failed");
  }
};

// What an assign is tried on: the object, what must be as before after a
// failed assign, the changes it told (none: it tells no one) and a later
// change. An object that tells no one is made as the library holds it, and
// Heard counts what the object that holds it heard (its repaints, its
// notices): that stays as it was through every assign and a later change.
struct TAssignSubject {
  std::shared_ptr<void> Keep;
  tvk::TObject* Object = nullptr;
  std::function<std::string()> State;
  std::function<int()> Told;
  std::function<int()> Heard;
  std::function<void()> Change;
  std::shared_ptr<int> Count = std::make_shared<int>(0);  // what a counted event adds to
};
using TAssignMaker = std::function<TAssignSubject(bool sample)>;

// Keep's Object as a subject whose state is its stored properties plus Extra.
inline TAssignSubject Streamed(std::shared_ptr<void> keep, tvk::TPersistent& object,
                               std::function<std::string()> extra = nullptr) {
  TAssignSubject subject;
  subject.Keep = std::move(keep);
  subject.Object = &object;
  subject.State = [&object, extra] {
    tvk::TMemoryStream stored;
    tvk::WriteProperties(object, stored);
    return Hex(stored.Memory(), stored.Bytes().size()) + (extra ? " " + extra() : "");
  };
  return subject;
}

// Keep's Object as a subject whose state is what Extra says.
inline TAssignSubject Described(std::shared_ptr<void> keep, tvk::TObject& object, std::function<std::string()> state) {
  TAssignSubject subject;
  subject.Keep = std::move(keep);
  subject.Object = &object;
  subject.State = std::move(state);
  return subject;
}

// The subject counts Event of Object (whose handler, if any, still runs).
template <class T>
TAssignSubject& CountedBy(TAssignSubject& subject, T& object, tvk::TNotifyEvent T::*event) {
  object.*event = [count = subject.Count, held = object.*event](tvk::TObject* sender) {
    ++*count;
    if (held) held(sender);
  };
  subject.Told = [count = subject.Count] { return *count; };
  return subject;
}

// A stored-properties row's object as an assign's: the same state, tells and change.
inline TAssignMaker FromStored(TStoredMaker make) {
  return [make](bool sample) {
    std::shared_ptr<TStoredSubject> stored = make(sample);
    TAssignSubject subject;
    subject.Keep = stored;
    subject.Object = &stored->Object();
    subject.State = [s = stored.get()] { return s->State(); };
    subject.Told = [s = stored.get()] { return s->Told(); };
    subject.Change = [s = stored.get()] { s->Change(); };
    return subject;
  };
}

// A picture of class G, the subject's or the sample's, with its OnChange counted.
template <class G>
TAssignSubject GraphicOf(bool sample) {
  std::shared_ptr<tvk::TGraphic> graphic = PaintedGraphic<G>(sample);
  TAssignSubject subject = Described(graphic, *graphic, [g = graphic.get()] { return PictureState(*g); });
  CountedBy<tvk::TGraphic>(subject, *graphic, &tvk::TGraphic::OnChange);
  subject.Change = [g = graphic.get()] { ChangePicture(*g); };
  return subject;
}

// A source an assign is given, with what keeps it.
struct TSourceObject {
  std::shared_ptr<void> Keep;
  tvk::TObject* Object;
};

enum class TOutcome {
  Changes,       // no error, the destination takes the source, and tells it
  Keeps,         // no error, and the destination is as it was
  Raises,        // the library's error, the destination as it was
  RaisesSource,  // the source's own error, the destination as it was
};

struct TAssignSource {
  std::string Name;
  std::function<TSourceObject(TAssignSubject& destination)> Make;
  TOutcome Expect;
};

// The sources a row adds: an object the row makes, handed over as it is.
template <class T, class... Args>
TAssignSource Source(std::string name, TOutcome expect, std::function<void(T&)> set = nullptr) {
  return {std::move(name),
          [set](TAssignSubject&) {
            auto object = std::make_shared<T>();
            if (set) set(*object);
            return TSourceObject{object, object.get()};
          },
          expect};
}

using TAssignCall = std::function<void(tvk::TObject& destination, tvk::TObject& source)>;

inline void PersistentAssign(tvk::TObject& destination, tvk::TObject& source) {
  dynamic_cast<tvk::TPersistent&>(destination).Assign(dynamic_cast<tvk::TPersistent&>(source));
}

// A row of the assigns' table.
struct TAssignRow {
  TAssignRow(const char* member, const char* kase, TAssignMaker make, std::vector<TAssignSource> sources = {},
             TAssignCall assign = PersistentAssign, bool generic = true, bool knowsNoSource = false)
      : Member(member), Case(kase), Make(std::move(make)), Sources(std::move(sources)), Assign(std::move(assign)),
        Generic(generic), KnowsNoSource(knowsNoSource) {}
  const char* Member;  // "Class::Method", as the header declares it
  const char* Case;
  TAssignMaker Make;                   // false: the destination; true: a source of its kind that differs
  std::vector<TAssignSource> Sources;  // the row's own
  TAssignCall Assign;
  bool Generic;        // runs the sources every row runs
  bool KnowsNoSource;  // a class that takes no source, its own kind included
};
inline void PrintTo(const TAssignRow& row, std::ostream* out) { *out << row.Member << " " << row.Case; }

// Another object of the destination's kind: what Make makes as a sample.
inline TAssignSource OfItsKind(std::string name, TAssignMaker make, TOutcome expect) {
  return {std::move(name),
          [make = std::move(make)](TAssignSubject&) {
            auto sample = std::make_shared<TAssignSubject>(make(true));
            return TSourceObject{sample, sample->Object};
          },
          expect};
}

// The sources every row runs besides its own.
inline std::vector<TAssignSource> GenericSources(const TAssignRow& row) {
  return {
      OfItsKind("a source of its own kind", row.Make, row.KnowsNoSource ? TOutcome::Raises : TOutcome::Changes),
      {"itself", [](TAssignSubject& destination) { return TSourceObject{nullptr, destination.Object}; },
       row.KnowsNoSource ? TOutcome::Raises : TOutcome::Keeps},
      Source<TForeignPersistent>("a source of another class", TOutcome::Raises),
      Source<TRefusingPersistent>("a source whose AssignTo raises", TOutcome::RaisesSource),
  };
}

// Runs every source of the row on a destination of its own.
inline void RunAssigns(const TAssignRow& row) {
  SCOPED_TRACE(std::string(row.Member) + " " + row.Case);
  std::vector<TAssignSource> sources = row.Generic ? GenericSources(row) : std::vector<TAssignSource>{};
  sources.insert(sources.end(), row.Sources.begin(), row.Sources.end());
  for (const TAssignSource& source : sources) {
    SCOPED_TRACE(source.Name);
    TAssignSubject destination;
    TSourceObject from{};
    if (!WithoutError("making the destination", [&] { destination = row.Make(false); })) return;
    if (!WithoutError("making the source", [&] { from = source.Make(destination); })) continue;
    const std::string before = destination.State();
    const int told = destination.Told ? destination.Told() : 0;
    const bool tellsNoOne = !destination.Told && destination.Heard;
    const int heard = tellsNoOne ? destination.Heard() : 0;
    enum { None, Library, Own } raised = None;
    try {
      row.Assign(*destination.Object, *from.Object);
    } catch (const ESourceFailed&) {
      raised = Own;
    } catch (const tvk::Exception& e) {
      raised = Library;
      if (source.Expect != TOutcome::Raises) ADD_FAILURE() << "raised: " << Narrow(e.Message());
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not the library's error: " << e.what();
      raised = Library;
    }
    const std::string after = destination.State();
    switch (source.Expect) {
      case TOutcome::Changes:
        EXPECT_EQ(raised, None);
        EXPECT_NE(before, after) << "the source was not taken";
        if (destination.Told) {
          EXPECT_GT(destination.Told(), told) << "taking the source was not told";
        }
        break;
      case TOutcome::Keeps:
        EXPECT_EQ(raised, None);
        EXPECT_EQ(before, after) << "the destination changed";
        break;
      case TOutcome::Raises:
        EXPECT_EQ(raised, Library) << "the library's error did not reach the caller";
        EXPECT_EQ(before, after) << "the failed assign changed the destination";
        break;
      case TOutcome::RaisesSource:
        EXPECT_EQ(raised, Own) << "the source's error did not reach the caller";
        EXPECT_EQ(before, after) << "the failed assign changed the destination";
        break;
    }
    if (destination.Told) {
      const int now = destination.Told();
      if (!WithoutError("a later change", [&] { destination.Change(); })) continue;
      EXPECT_GT(destination.Told(), now) << "a later change is not told";
    } else if (tellsNoOne) {
      EXPECT_EQ(heard, destination.Heard()) << "the assign was told to what holds the destination, which tells no one";
      if (!WithoutError("a later change", [&] { destination.Change(); })) continue;
      EXPECT_EQ(heard, destination.Heard()) << "a later change was told to what holds the destination, which tells no one";
    }
  }
}

}  // namespace loadsandassigns_test
