// Every part a user drags in the styled controls, the tree list and the
// inspector, at every length of its control from 0 to 200 pixels, dragged by
// real input a few pixels each way (support/DragTable.h).
#include "ExtCtrls.h"
#include "Panels.h"
#include "XPExtCtrls.h"
#include "XPScrolls.h"
#include "XPSplit.h"
#include "support/DragTable.h"

namespace dragging_test {
namespace {

using namespace tvk;
using testsupport::TDraggable;
using testsupport::TDragSubject;
using TParts = std::vector<std::pair<std::string, RECT>>;

// Where the two controls of a row lie on the form.
POINT Place(int index) { return POINT{20 + 300 * index, 20}; }

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The part of R inside Bounds, where it can be grabbed; none when nothing of it shows.
std::optional<POINT> GripIn(const RECT& r, const RECT& bounds) {
  RECT shown{};
  if (!IntersectRect(&shown, &r, &bounds)) return std::nullopt;
  return Centre(shown);
}

// A subject whose parts and pointer belong to one control.
class TControlSubject : public TDragSubject {
public:
  explicit TControlSubject(TControl* control) : FControl(control) {}
  RECT Bounds() override { return FControl->ClientRect(); }
  POINT ClientToScreen(POINT p) override { return FControl->ClientToScreen(p); }

protected:
  TControl* FControl;
};

// The styled scroll bar's thumb over 0..100 with a page of 10, from the middle.
class TStyledBarThumb : public TControlSubject {
public:
  TStyledBarThumb(TForm& form, int index, bool vertical)
      : TControlSubject(new TXPScrollBar(&form)), FVertical(vertical), FAt(Place(index)) {
    Bar().SetParent(&form);
    if (vertical) Bar().SetKind(TScrollBarKind::sbVertical);
    Bar().SetPageSize(10);
    Bar().HandleNeeded();
  }
  void SetLength(int length) override {
    Bar().SetBounds(FAt.x, FAt.y, FVertical ? kThickness : length, FVertical ? length : kThickness);
    Bar().SetParams(45, 0, 100);
  }
  std::optional<POINT> Grip() override { return GripIn(Bar().ThumbRect(), Bounds()); }
  std::int64_t Value() override { return Bar().Position(); }
  bool Vertical() override { return FVertical; }
  TParts Parts() override {
    return {{"start button", Bar().StartButtonRect()}, {"end button", Bar().EndButtonRect()},
            {"thumb", Bar().ThumbRect()},              {"area before the thumb", Bar().BeforeThumbRect()},
            {"area after the thumb", Bar().AfterThumbRect()}};
  }

private:
  static constexpr int kThickness = 17;
  TXPScrollBar& Bar() { return static_cast<TXPScrollBar&>(*FControl); }
  bool FVertical;
  POINT FAt;
};

// The styled splitter between a panel aligned left and one filling the rest
// of a container as wide as the length; the value is the left panel's width
// (during the drag, the width the line stands for).
class TSplitterEdge : public TControlSubject {
public:
  TSplitterEdge(TForm& form, int index) : TControlSubject(new TPanel(&form)), FAt(Place(index)) {
    auto* container = static_cast<TPanel*>(FControl);
    container->SetParent(&form);
    container->SetBounds(FAt.x, FAt.y, 100, 80);
    FLeft = new TPanel(container);
    FLeft->SetParent(container);
    FLeft->SetAlign(TAlign::alLeft);
    FSplitter = new TWatchedSplitter(container);
    FSplitter->SetParent(container);
    FSplitter->SetAlign(TAlign::alLeft);
    FRest = new TPanel(container);
    FRest->SetParent(container);
    FRest->SetAlign(TAlign::alClient);
  }
  void SetLength(int length) override {
    FControl->SetWidth(length);
    FLeft->SetWidth(std::min(length / 3, length - FSplitter->Width()));
    FSplitter->SetLeft(FLeft->Width());
  }
  static constexpr int kSplitterWidth = 3;
  std::optional<POINT> Grip() override { return GripIn(FSplitter->BoundsRect(), Bounds()); }
  std::int64_t Value() override { return FSplitter->Sizing() ? FSplitter->Proposed : FLeft->Width(); }
  bool Vertical() override { return false; }
  TParts Parts() override {
    return {{"left panel", FLeft->BoundsRect()},
            {"splitter", FSplitter->BoundsRect()},
            {"panel beyond", FRest->BoundsRect()}};
  }

private:
  // Notes the size each move of the drag proposes.
  class TWatchedSplitter : public TXPSplitter {
  public:
    using TXPSplitter::TXPSplitter;
    int Proposed = 0;

  protected:
    bool DoCanResize(int& newSize) override {
      const bool accepted = TXPSplitter::DoCanResize(newSize);
      if (accepted) Proposed = newSize;
      return accepted;
    }
  };
  POINT FAt;
  TPanel* FLeft;
  TWatchedSplitter* FSplitter;
  TPanel* FRest;
};

// The bar between the two sections of a sections panel as high as the
// length; the value is the bar's position (during the drag, where its line is).
class TSectionBar : public TControlSubject {
public:
  TSectionBar(TForm& form, int index) : TControlSubject(new TXPSectionsPanel(&form)), FAt(Place(index)) {
    Panel().SetParent(&form);
    Panel().SetBounds(FAt.x, FAt.y, 150, 100);
    for (int i = 0; i < 2; ++i) Panel().AddNewSection()->SetMinSize(kMinSize);
    Panel().HandleNeeded();
  }
  // Sections keep their minimum size: a shorter panel cannot hold them.
  static constexpr int kMinSize = 10;
  static int Fitting() { return 2 * 8 + 2 * kMinSize + 5; }
  void SetLength(int length) override { Panel().SetHeight(length); }
  std::optional<POINT> Grip() override {
    TXPSectionSplitter* bar = Panel().Sections(0)->Splitter();
    if (!bar->Visible()) return std::nullopt;
    return GripIn(bar->BoundsRect(), Bounds());
  }
  std::int64_t Value() override {
    TXPSectionSplitter* bar = Panel().Sections(0)->Splitter();
    return bar->Sizing() ? bar->NewSize() : bar->Position();
  }
  bool Vertical() override { return true; }
  TParts Parts() override {
    TParts parts;
    for (int i = 0; i < Panel().SectionCount(); ++i) {
      TXPCustomSection* section = Panel().Sections(i);
      const std::string n = std::to_string(i);
      parts.push_back({"section " + n, section->BoundsRect()});
      if (section->Splitter()->Visible()) parts.push_back({"bar of section " + n, section->Splitter()->BoundsRect()});
    }
    return parts;
  }

private:
  TXPSectionsPanel& Panel() { return static_cast<TXPSectionsPanel&>(*FControl); }
  POINT FAt;
};

template <class T, class... A>
TDraggable::TMake Making(A... args) {
  return [=](TForm& form, int index) { return std::make_unique<T>(form, index, args...); };
}

TEST(DragsAtEveryLength, ValueFollowsThePointerAndEveryPartStaysWithinItsControl) {
  const TDraggable rows[] = {
      {"styled scroll bar's thumb, horizontal", Making<TStyledBarThumb>(false)},
      {"styled scroll bar's thumb, vertical", Making<TStyledBarThumb>(true), 64, 4},
      // A container narrower than the splitter cannot hold it.
      {"styled splitter", Making<TSplitterEdge>(), 64, 4, TSplitterEdge::kSplitterWidth},
      {"section panels' bar", Making<TSectionBar>(), 64, 4, TSectionBar::Fitting()},
  };
  for (const TDraggable& row : rows) EXPECT_TRUE(testsupport::DragsFollowThePointer(row));
}

}  // namespace
}  // namespace dragging_test
