// Walks over the children, actions or items a library operation holds, whose
// handlers (a child's resize, an action link's, an item's copy) free an item
// the walk has yet to reach: the freed one is passed over and never touched,
// each living one is handled once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ActnList.h"
#include "Collections.h"
#include "Forms.h"
#include "Panels.h"
#include "support/FreedObjectWatch.h"

using namespace tvk;
using testsupport::TFreedObjectWatch;
using testsupport::TGuarded;

namespace {

// A client's link whose setters a program refines.
class TProgramLink : public TActionLink {
public:
  // Each hook runs at most once: the overrides below move it into a local before calling it, so
  // the running code no longer lives in the link, which a hook may have freed, and a repeated
  // notification finds the member empty.
  std::function<void()> OnSetCaption, OnSetChecked, OnChange;
  int Changes = 0, Captions = 0;
  void SetCaption(const WideString&) override {
    ++Captions;
    if (auto act = std::exchange(OnSetCaption, nullptr)) act();
  }
  void SetChecked(bool) override {
    if (auto act = std::exchange(OnSetChecked, nullptr)) act();
  }
  void Change() override {
    ++Changes;
    if (auto act = std::exchange(OnChange, nullptr)) act();
  }
};

// An item whose copy runs a program's code.
class TProgramItem : public TCollectionItem {
public:
  TVK_CLASS(TProgramItem, TCollectionItem)
  using TCollectionItem::TCollectionItem;
  // Shared by all items because a collection makes its copies itself, leaving a test no instance
  // to hook beforehand. The first Assign to run, on whichever item, uses it up.
  static inline std::function<void()> OnAssign;
  int Value = 0;
  void Assign(const TPersistent& source) override {
    // Runs before the source is read, so an item freed here goes while the collection's copy is
    // still under way. The source of this very call must survive it, as its Value is read next.
    if (auto act = std::exchange(OnAssign, nullptr)) act();
    Value = static_cast<const TProgramItem&>(source).Value;
  }
};

// Three panels on a shown form; the first one's resize frees the second.
// Returns the first's and the third's bounds once the form is widened.
std::pair<RECT, RECT> AlignWhileTheFirstFreesTheSecond(TAlign align, TAnchors anchors) {
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 300, 300);
  TPanel* panels[3];
  for (int i = 0; i < 3; ++i) {
    panels[i] = new TGuarded<TPanel>(form.get());
    panels[i]->SetParent(form.get());
    panels[i]->SetBounds(0, 20 * i, 100, 20);
    panels[i]->SetAnchors(anchors);
    panels[i]->SetAlign(align);
  }
  form->Show();
  TPanel* second = panels[1];
  // Hooked only after Show, so that the resizes of the first layout cannot trigger it. The
  // exchange clears the pointer before the delete, so a further resize of the first panel deletes
  // null, which does nothing.
  panels[0]->OnResize = [&second](TObject*) { delete std::exchange(second, nullptr); };
  form->SetBounds(0, 0, 400, 300);
  EXPECT_EQ(nullptr, second) << "the first panel's resize ran";
  // The rectangles are copied out here because the form, and the panels with it, go when the
  // function returns.
  return {panels[0]->BoundsRect(), panels[2]->BoundsRect()};
}

// A panel whose program sees the dialog keys told to it.
class TKeyedPanel : public TPanel {
public:
  using TPanel::TPanel;
  std::function<void()> OnDialogKey;
  void WndProc(TMessage& message) override {
    // The base handles the message first and the program's code comes last, so no member is read
    // after a program that may have freed this panel along with its parent.
    TPanel::WndProc(message);
    if (message.Msg == CM_DIALOGKEY && OnDialogKey) OnDialogKey();
  }
};

// Three panels on a panel; a dialog key is told to them, and the second's
// program frees Victim (a child, or the parent for -1). Answers which
// children were told.
std::vector<int> DialogKeyWhileTheSecondFrees(int victim) {
  TPanel* parent = new TGuarded<TPanel>(nullptr);
  TKeyedPanel* panels[3];
  std::vector<int> told;
  for (int i = 0; i < 3; ++i) {
    panels[i] = new TGuarded<TKeyedPanel>(parent);
    panels[i]->SetParent(parent);
    panels[i]->OnDialogKey = [&told, i] { told.push_back(i); };
  }
  TControl* gone = victim < 0 ? static_cast<TControl*>(parent) : panels[victim];
  // Notes its own turn before freeing anything: with -1 the parent goes while this child is still
  // handling the message. Both captures are locals of the function, which outlive the panels.
  panels[1]->OnDialogKey = [&told, &gone] {
    told.push_back(1);
    delete std::exchange(gone, nullptr);
  };
  parent->Perform(CM_DIALOGKEY, VK_F2, 0);
  EXPECT_EQ(nullptr, gone) << "the second child's program ran";
  // With -1 the handler has already freed the parent; otherwise it is still to be freed here, with
  // the children that are left.
  if (victim >= 0) delete parent;
  return told;
}

}  // namespace

TEST(FreeingWalks, AHandlerThatFreesAnItemTheWalkHasYetToReachLeavesItUntouchedAndTheRestHandledOnce) {
  struct TCase {
    const char* Walk;
    std::function<void()> Run;
  };
  const TCase cases[] = {
      {"aligned children",
       [] {
         const auto [first, third] = AlignWhileTheFirstFreesTheSecond(TAlign::alTop, kDefaultAnchors);
         EXPECT_GT(first.right, 300) << "placed across the widened form";
         // The panels start at tops 0, 20 and 40. With the second gone the third has to move up to
         // 20, the first's bottom, and leave no gap.
         EXPECT_EQ(first.bottom, third.top) << "the third follows the first";
         EXPECT_EQ(first.right, third.right);
       }},
      {"anchored children",
       [] {
         const auto [first, third] = AlignWhileTheFirstFreesTheSecond(TAlign::alNone, akLeft | akTop | akRight);
         // The form grows from 300 to 400 wide, so a right edge anchored at 100 moves by the same
         // 100 to 200, while the left edge stays.
         EXPECT_EQ(200, first.right) << "the right edge kept its distance";
         EXPECT_EQ(200, third.right);
       }},
      {"checking one action of a group",
       [] {
         TActionList list(nullptr);
         TCustomAction* actions[3];
         for (TCustomAction*& a : actions) {
           a = new TGuarded<TAction>(nullptr);
           a->SetGroupIndex(1);
           a->SetActionList(&list);
         }
         // The middle action starts out checked so that checking the first one has to uncheck it.
         // That unchecking reaches its link, whose hook frees the third while the group is still
         // being gone through.
         actions[1]->SetChecked(true);
         TProgramLink link;
         link.SetAction(actions[1]);
         TCustomAction* third = actions[2];
         link.OnSetChecked = [&third] { delete std::exchange(third, nullptr); };
         actions[0]->SetChecked(true);
         EXPECT_EQ(nullptr, third);
         EXPECT_FALSE(actions[1]->Checked());
         EXPECT_EQ(2, list.ActionCount());
         // The link is a local that outlives the deletes below, so it lets go of its action first.
         // The actions were made without an owner and are freed by hand.
         link.SetAction(nullptr);
         delete actions[1];
         delete actions[0];
       }},
      {"an action's new caption told to its links",
       [] {
         TAction action(nullptr);
         TProgramLink* links[3];
         for (TProgramLink*& link : links) {
           link = new TGuarded<TProgramLink>();
           link->SetAction(&action);
         }
         TProgramLink* second = links[1];
         links[0]->OnSetCaption = [&second] { delete std::exchange(second, nullptr); };
         action.SetCaption(L"New");
         EXPECT_EQ(nullptr, second);
         // One call each: the first link is not told again after its hook freed the second, and
         // the third is not skipped because the list of links became shorter.
         EXPECT_EQ((std::vector<int>{1, 1}), (std::vector<int>{links[0]->Captions, links[2]->Captions}));
         delete links[0];
         delete links[2];
       }},
      {"an action list lending new images",
       [] {
         TActionList list(nullptr);
         TCustomAction* actions[3];
         TProgramLink links[3];
         for (int i = 0; i < 3; ++i) {
           actions[i] = new TGuarded<TAction>(nullptr);
           actions[i]->SetActionList(&list);
           links[i].SetAction(actions[i]);
         }
         TCustomAction* second = actions[1];
         links[0].OnChange = [&second] { delete std::exchange(second, nullptr); };
         TImageList images(nullptr);
         list.SetImages(&images);
         EXPECT_EQ(nullptr, second);
         // Counted before the images are taken back below, since that may notify the links again.
         EXPECT_EQ(1, links[0].Changes);
         EXPECT_EQ(1, links[2].Changes);
         // The image list is declared after the action list and so is destroyed before it; the
         // action list gives it up first.
         list.SetImages(nullptr);
         links[0].SetAction(nullptr);
         links[2].SetAction(nullptr);
         delete actions[0];
         delete actions[2];
       }},
      {"a collection's copy freeing a source item",
       [] {
         TCollection source(CollectionItemClassOf<TProgramItem>()), copy(CollectionItemClassOf<TProgramItem>());
         TProgramItem* items[3];
         for (int i = 0; i < 3; ++i) {
           items[i] = new TGuarded<TProgramItem>(&source);
           items[i]->Value = i + 1;
         }
         TProgramItem* second = items[1];
         // The hook fires while the item with Value 1 is being copied and frees the one with Value
         // 2, so the copy ends up with 1 and 3.
         TProgramItem::OnAssign = [&second] { delete std::exchange(second, nullptr); };
         copy.Assign(source);
         EXPECT_EQ(nullptr, second);
         ASSERT_EQ(2, copy.Count());
         EXPECT_EQ(1, static_cast<TProgramItem*>(copy.Items(0))->Value);
         EXPECT_EQ(3, static_cast<TProgramItem*>(copy.Items(1))->Value);
       }},
      {"a dialog key told to the children, one freeing a child told before it",
       [] { EXPECT_EQ((std::vector<int>{0, 1, 2}), DialogKeyWhileTheSecondFrees(0)); }},
      {"a dialog key told to the children, one freeing the next",
       [] { EXPECT_EQ((std::vector<int>{0, 1}), DialogKeyWhileTheSecondFrees(2)); }},
      {"a dialog key told to the children, one freeing their parent",
       [] { EXPECT_EQ((std::vector<int>{0, 1}), DialogKeyWhileTheSecondFrees(-1)); }},
      {"a collection's copy freeing an item it held",
       [] {
         TCollection source(CollectionItemClassOf<TProgramItem>()), copy(CollectionItemClassOf<TProgramItem>());
         for (int i = 0; i < 2; ++i) static_cast<TProgramItem*>(source.Add())->Value = i + 1;
         TProgramItem* held[2] = {new TGuarded<TProgramItem>(&copy), new TGuarded<TProgramItem>(&copy)};
         TProgramItem* gone = held[1];
         // This deletes an item of the destination, so held[1] must still exist when the first
         // Assign runs. The copy must nevertheless end with two items, the second holding the
         // source's 2.
         TProgramItem::OnAssign = [&gone] { delete std::exchange(gone, nullptr); };
         copy.Assign(source);
         EXPECT_EQ(nullptr, gone);
         ASSERT_EQ(2, copy.Count());
         EXPECT_EQ(2, static_cast<TProgramItem*>(copy.Items(1))->Value);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Walk);
    // Made anew before each case, so that it is in place when the case creates its guarded objects
    // and counts only the touches of that case.
    TFreedObjectWatch watch;
    // An ASSERT that fails inside a case returns from its lambda only, so the reset below still
    // happens and the remaining cases still run.
    c.Run();
    // The hook is static and captures a local of the case by reference; left set, it would carry a
    // dangling reference into the next case.
    TProgramItem::OnAssign = nullptr;
    EXPECT_EQ(0, watch.Touches());
  }
}
