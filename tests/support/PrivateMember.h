#pragma once
// A member the library keeps to itself, reached by a test's recorder: an
// event table's row that says the library holds an event is proven by a
// recorder chained behind the library's own handler, wherever the library
// keeps it (a link, a notificator, a list of them in a private member).
//
// A tag names the member's type; an explicit instantiation, where access is
// not checked, hands its pointer over before the tests run. At global scope:
//   template struct testsupport::TOpenMember<my_test::TListLinks, &tvk::TCustomImageList::FChangeLinks>;
// where my_test::TListLinks { using Type = std::vector<tvk::TChangeLink*> tvk::TCustomImageList::*; };
// and then list.*testsupport::MemberOf<TListLinks>(). Each instantiation
// stands once in a test program: a folder keeps its tags in its own namespace.

namespace testsupport {

template <class Tag>
inline typename Tag::Type gOpenedMember{};

template <class Tag, typename Tag::Type Member>
struct TOpenMember {
  static inline const bool Opened = (gOpenedMember<Tag> = Member, true);
};

// The member Tag names (null until its instantiation's start-up ran).
template <class Tag>
typename Tag::Type MemberOf() {
  return gOpenedMember<Tag>;
}

}  // namespace testsupport
