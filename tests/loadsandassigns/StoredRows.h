#pragma once
// Rows of the stored properties' tables of both component generations: an
// object's stored properties read back from damaged data, as a form's are.
#include "DamagedSources.h"
#include "Subjects.h"

#include "Forms.h"
#include "Messages.h"
#include "Streams.h"

#include <functional>
#include <memory>
#include <string>

namespace loadsandassigns_test {

// An object's stored properties as a row reads them: its state what it
// writes (and what the row adds), its tells what the row counts.
class TStoredSubject : public TSubject {
public:
  TStoredSubject(std::shared_ptr<void> keep, tvk::TPersistent& object) : FKeep(std::move(keep)), FObject(object) {}
  void Load(tvk::TStream& stream) override { tvk::ReadProperties(FObject, stream); }
  std::string State() override {
    tvk::TMemoryStream stored;
    tvk::WriteProperties(FObject, stored);
    return Hex(stored.Memory(), stored.Bytes().size()) + (Extra ? " " + Extra() : "");
  }
  int Told() override { return Counted ? Counted() : Count; }
  bool LoadTells() override { return LoadTold; }
  void Change() override { ChangeBy(); }
  tvk::TPersistent& Object() { return FObject; }

  std::function<std::string()> Extra;
  std::function<int()> Counted;  // where a control counts its own tells
  std::function<void()> ChangeBy;
  Bytes Sample;  // for properties that are read but never written
  bool LoadTold = true;
  int Count = 0;

private:
  std::shared_ptr<void> FKeep;
  tvk::TPersistent& FObject;
};

using TStoredMaker = std::unique_ptr<TStoredSubject> (*)(bool sample);

inline TLoadRow StoredRow(const char* member, TStoredMaker make) {
  return {member, "",
          [make] {
            std::unique_ptr<TStoredSubject> sample = make(true);
            if (!sample->Sample.empty()) return sample->Sample;
            return Saved([&](tvk::TStream& s) { tvk::WriteProperties(sample->Object(), s); });
          },
          [make] { return std::unique_ptr<TSubject>(make(false)); }};
}

// A stream whose frames are sound, the last one refused only as it is set (a
// frame cut short): the load raises after setting what came before it.
struct TSpoiltLoad {
  const char* Name;
  TStoredMaker Make;
  std::function<Bytes()> Sound;  // frames that change the subject, no end mark
  std::function<Bytes()> Spoilt;  // the refused frame
  // What follows a form's load of the object, run on the loaded one and on an
  // untouched twin alike.
  std::function<void(TStoredSubject&)> Then = nullptr;
};
inline void PrintTo(const TSpoiltLoad& row, std::ostream* out) { *out << row.Name; }

// The object the refused frame leaves behind is the untouched twin's, as is
// what it does when its form's load ends; a later change is told.
inline void RunSpoiltLoad(const TSpoiltLoad& row) {
  const auto loaded = [&](bool spoilt) {
    std::unique_ptr<TStoredSubject> subject = row.Make(false);
    Bytes bytes = row.Sound();
    if (spoilt) {
      const Bytes frame = row.Spoilt();
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    bytes.insert(bytes.end(), {0, 0});
    tvk::TMemoryStream stream(bytes);
    if (spoilt) {
      EXPECT_THROW(subject->Load(stream), tvk::EReadError);
    } else {
      subject->Load(stream);
    }
    return subject;
  };
  std::unique_ptr<TStoredSubject> twin = row.Make(false), sound = loaded(false), spoilt = loaded(true);
  const std::string held = twin->State();
  EXPECT_EQ(held, spoilt->State());
  if (row.Then) {
    row.Then(*sound);
    row.Then(*spoilt);
    row.Then(*twin);
    ASSERT_NE(twin->State(), sound->State()) << "the sound frames change nothing";
    EXPECT_EQ(twin->State(), spoilt->State()) << "once its form's load ends";
  } else {
    ASSERT_NE(held, sound->State()) << "the sound frames change nothing";
  }
  if (spoilt->Tells()) {
    const int told = spoilt->Told();
    spoilt->Change();
    EXPECT_GT(spoilt->Told(), told);
  }
}

// The value of the frame Name among what Object writes.
inline Bytes StoredFrame(tvk::TPersistent& object, const std::wstring& name) {
  const Bytes stored = Saved([&](tvk::TStream& s) { tvk::WriteProperties(object, s); });
  for (std::size_t at = 0; at + 2 <= stored.size();) {
    const std::size_t length = stored[at] | stored[at + 1] << 8;
    std::wstring found;
    for (std::size_t i = 0; i < length; ++i) found += wchar_t(stored[at + 2 + 2 * i] | stored[at + 3 + 2 * i] << 8);
    at += 2 + 2 * length;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= std::uint32_t(stored[at + i]) << (8 * i);
    at += 4;
    if (found == name) return Bytes(stored.begin() + std::ptrdiff_t(at), stored.begin() + std::ptrdiff_t(at + size));
    at += size;
  }
  ADD_FAILURE() << "no frame " << Narrow(name);
  return {};
}

// A control that counts what it repaints and the changes of its text it is
// told of: what a change of it shows.
template <class C>
class TCounted : public C {
public:
  using C::C;
  void Invalidate() override {
    ++Invalidations;
    C::Invalidate();
  }
  void WndProc(tvk::TMessage& message) override {
    if (message.Msg == tvk::CM_TEXTCHANGED) ++Invalidations;
    C::WndProc(message);
  }
  int Invalidations = 0;
};

// A subject over an object kept in Keep, counting a notify event.
template <class T>
std::unique_ptr<TStoredSubject> Counting(std::shared_ptr<void> keep, T& object, tvk::TNotifyEvent T::*event) {
  auto subject = std::make_unique<TStoredSubject>(std::move(keep), object);
  object.*event = [s = subject.get()](tvk::TObject*) { ++s->Count; };
  return subject;
}

// A form that owns what a row streams.
inline std::shared_ptr<tvk::TForm> NewForm() {
  std::shared_ptr<tvk::TForm> form(tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew));
  form->SetBounds(30, 30, 320, 240);
  return form;
}

// One property frame (name, length, value) and the list's end.
inline void AppendFrame(Bytes& bytes, const std::wstring& name, const Bytes& value) {
  bytes.push_back(std::uint8_t(name.size()));
  bytes.push_back(std::uint8_t(name.size() >> 8));
  for (wchar_t c : name) {
    bytes.push_back(std::uint8_t(c));
    bytes.push_back(std::uint8_t(c >> 8));
  }
  for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(value.size() >> (8 * i)));
  bytes.insert(bytes.end(), value.begin(), value.end());
}

inline Bytes Frame(const std::wstring& name, const Bytes& value) {
  Bytes bytes;
  AppendFrame(bytes, name, value);
  return bytes;
}

}  // namespace loadsandassigns_test
