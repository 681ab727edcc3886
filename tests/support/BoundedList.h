#pragma once
// A string list that refuses to grow past a bound: a list that keeps adding
// to itself fails at once instead of running until memory or its capacity
// limit gives out.
#include "Classes.h"

namespace testsupport {

template <class List, class String>
class TBoundedList : public List {
protected:
  void InsertItem(int index, const String& s, tvk::TObject* object) override {
    if (this->Count() >= 16) throw tvk::EStringListError(L"past the test's bound");
    List::InsertItem(index, s, object);
  }
};

}  // namespace testsupport
