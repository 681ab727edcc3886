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

}  // namespace loadsandassigns_test
