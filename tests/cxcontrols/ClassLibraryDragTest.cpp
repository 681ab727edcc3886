// A look-and-feel control dragged through the class library: its drag object
// (the copy cursor with Ctrl, freed at the end, dropped by a refused start),
// its drag picture (made once, shown over a target that displays it, hidden
// while a target paints or scrolls under it) and the container's forwarding.
#include "Forms.h"
#include "cxContainer.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <utility>

using namespace tvk;

namespace {

// Ctrl as the library sees it during these tests. SetUp installs the functions below as the
// library's system queries, so this flag decides whether a drag copies, not the real keyboard.
// SetUp also clears it, so a case that leaves it true does not leak into the next test.
bool gClassDragCtrl = false;
bool ClassDragCtrl() { return gClassDragCtrl; }
bool ClassDragNo() { return false; }
int ClassDragWheelLines() { return 3; }

// Global because the library makes and frees the counted objects itself, and the tests read the
// numbers after those objects are gone. Made equal to Freed means no drag object is left alive.
struct TClassDragCounts {
  int Made = 0;
  int Freed = 0;
  int Finishes = 0;
  bool LastAccepted = false;
  int Lists = 0;
  int Begins = 0;
  int Ends = 0;
  int Shows = 0;
  int Hides = 0;
  int Draws = 0;
};
TClassDragCounts gClassDrag;

// Finishes and Freed are counted apart because an object can be freed without being finished, as
// when a start is refused. The base Finished destroys the object, so nothing of it may be used
// after that call.
class TCountedDragObject : public TcxDragControlObject {
public:
  explicit TCountedDragObject(TControl* AControl) : TcxDragControlObject(AControl) { ++gClassDrag.Made; }
  ~TCountedDragObject() override { ++gClassDrag.Freed; }
  void Finished(TObject* Target, int X, int Y, bool Accepted) override {
    ++gClassDrag.Finishes;
    gClassDrag.LastAccepted = Accepted;
    TcxDragControlObject::Finished(Target, X, Y, Accepted);  // frees the object
  }
};

// Counts calls before handing them to the base class. Shows and Hides count requests, not changes
// of visibility, so a test compares them with values it saved beforehand.
class TCountedDragImages : public TcxDragImageList {
public:
  explicit TCountedDragImages(TComponent* AOwner) : TcxDragImageList(AOwner) { ++gClassDrag.Lists; }
  bool BeginDrag(HWND Window, int X, int Y) override {
    ++gClassDrag.Begins;
    return TcxDragImageList::BeginDrag(Window, X, Y);
  }
  bool EndDrag() override {
    ++gClassDrag.Ends;
    return TcxDragImageList::EndDrag();
  }
  void ShowDragImage() override {
    ++gClassDrag.Shows;
    TcxDragImageList::ShowDragImage();
  }
  void HideDragImage() override {
    ++gClassDrag.Hides;
    TcxDragImageList::HideDragImage();
  }
};

class TClassDragSource : public TcxControl {
public:
  using TcxControl::TcxControl;
  // The answer of StartDrag. With false, BeginDrag drops the object it has just made and the
  // source's OnEndDrag gets a null target.
  bool Starts = true;
  // Read at every HasDragImages call, so a test has to set it before the drag begins.
  bool Images = false;
  using TcxControl::HasDragImages;

protected:
  TDragControlObjectClass GetDragObjectClass() override { return &MakeDragObject<TCountedDragObject>; }
  bool StartDrag(TDragObject*) override { return Starts; }
  bool HasDragImages() override { return Images; }
  TcxDragImageListClass GetDragImagesClass() override { return &MakeDragImages<TCountedDragImages>; }
  SIZE GetDragImagesSize() override { return SIZE{16, 12}; }
  void DrawDragImage(TcxCanvas& ACanvas, const RECT& R) override {
    ++gClassDrag.Draws;
    ACanvas.FillRect(R, clRed);
  }
};

// Images becomes true only after the base constructors have run, and a virtual call made from
// those would not reach the override anyway. The csDisplayDragImage style must therefore be worked
// out after construction, which the test using this class checks.
class TPictureDragSource : public TClassDragSource {
public:
  explicit TPictureDragSource(TComponent* AOwner) : TClassDragSource(AOwner) { Images = true; }
};

// Records the drag states it is told, in order, and answers with the current value of Accepts, so
// a test can change the answer between drags.
class TClassDragTarget : public TcxControl {
public:
  explicit TClassDragTarget(TComponent* AOwner, bool ADisplay) : TcxControl(AOwner) {
    // Added to the existing style flags, so the ones the base constructor set are kept.
    if (ADisplay) SetControlStyle(ControlStyle() | csDisplayDragImage);
    OnDragOver = [this](TObject*, TObject*, int, int, TDragState AState, bool& AAccept) {
      States.push_back(AState);
      AAccept = Accepts;
    };
  }
  bool Accepts = true;
  std::vector<TDragState> States;
};

class ClassLibraryDrag : public laf_test::LookAndFeel {
protected:
  void SetUp() override {
    laf_test::LookAndFeel::SetUp();
    // Saved before the next line overwrites it. The queries are shared by the whole program, so
    // TearDown has to put them back for other tests.
    FSaved = cxControlSystemQueries();
    cxControlSystemQueries() = {&ClassDragNo, &ClassDragNo, &ClassDragCtrl, &ClassDragWheelLines};
    gClassDragCtrl = false;
    gClassDrag = {};
    Form.reset(CreateComponent<TForm>(nullptr, kCreateNew));
    Form->SetBounds(500, 300, 400, 200);
    // The three controls span 10 to 110, 150 to 250 and 280 to 380 across the form. They never
    // overlap, so a point in one cannot hit another.
    Source = Place(new TClassDragSource(Form.get()), 10);
    Target = Place(new TClassDragTarget(Form.get(), true), 150);
    PlainTarget = Place(new TClassDragTarget(Form.get(), false), 280);
    Form->HandleNeeded();
    // Top-most, so that no other program's window on the desktop takes the drag.
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A null entry stands for a drag that ended without a drop, any other entry for the control
    // dropped on.
    Source->OnEndDrag = [this](TObject*, TObject* ATarget, int, int) { EndedOn.push_back(ATarget); };
    Screen().SetCursor(crDefault);
  }
  void TearDown() override {
    // Frees the three controls along with the form, while the test's own queries are still
    // installed.
    Form.reset();
    cxControlSystemQueries() = FSaved;
    laf_test::LookAndFeel::TearDown();
  }
  // Returns the control with its own type so it can be stored directly. The caller has already
  // made the form its owner, so no test needs to delete it.
  template <class T>
  T* Place(T* AControl, int ALeft) {
    AControl->SetParent(Form.get());
    AControl->SetBounds(ALeft, 10, 100, 60);
    return AControl;
  }
  // The user presses on Source's point (5, 5) and the program starts its
  // drag there, as a press handler would; a button still held from the
  // last drag is let go first.
  void BeginDragAtSource() {
    if (FPressed) testsupport::MouseUp();
    testsupport::MoveMouseTo(Source->ClientToScreen(POINT{5, 5}));
    // Drags in one test press the same point again, and a second press within the double-click
    // time would arrive as a double click.
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    FPressed = true;
    // True starts the drag at once, without waiting for the pointer to travel. A refused start has
    // therefore already played out when this returns.
    Source->BeginDrag(true);
  }
  // The user's pointer moves over AControl's point P; the source's window
  // holds the capture.
  POINT MoveOver(TControl* AControl, POINT P = {5, 5}) {
    const POINT screen = AControl->ClientToScreen(P);
    testsupport::MoveMouseTo(screen);
    return screen;
  }
  // ... and lets the button go there.
  void ReleaseOver(TControl* AControl) {
    MoveOver(AControl);
    testsupport::MouseUp();
    // Tells the next BeginDragAtSource that there is no button left to let go.
    FPressed = false;
  }

  testsupport::TUserHand FHand;
  bool FPressed = false;

  std::unique_ptr<TForm> Form;
  TClassDragSource* Source = nullptr;
  TClassDragTarget* Target = nullptr;
  TClassDragTarget* PlainTarget = nullptr;
  std::vector<TObject*> EndedOn;

private:
  TcxControlSystemQueries FSaved{};
};

}  // namespace

TEST_F(ClassLibraryDrag, CursorComesFromTheDragObjectAndCopiesWithCtrlOverAnAcceptingTarget) {
  struct Case {
    bool Accepts;
    bool Ctrl;
    TCursor Cursor;
  };
  // Refusal wins over Ctrl: with Accepts false the cursor is crNoDrop whether Ctrl is down or not.
  // Ctrl matters only when the target accepts, turning crDrag into crcxDragCopy.
  for (const Case c : {Case{true, false, crDrag}, Case{true, true, crcxDragCopy}, Case{false, true, crNoDrop},
                       Case{false, false, crNoDrop}}) {
    Target->Accepts = c.Accepts;
    gClassDragCtrl = c.Ctrl;
    BeginDragAtSource();
    MoveOver(Target);
    auto* object = dynamic_cast<TCountedDragObject*>(DragObject());
    ASSERT_NE(nullptr, object) << "the control's own drag object class";
    EXPECT_EQ(Source, object->Control());
    EXPECT_EQ(Target, object->DragTarget());
    EXPECT_EQ(c.Cursor, Screen().Cursor()) << "accepts " << c.Accepts << " ctrl " << c.Ctrl;
    // Ends the drag by program while the button is still down; the next case's BeginDragAtSource
    // releases it.
    Source->EndDrag(false);
    EXPECT_EQ(crDefault, Screen().Cursor());
  }
  EXPECT_EQ(4, gClassDrag.Made);
  EXPECT_EQ(4, gClassDrag.Freed) << "every drag object freed itself";
}

TEST_F(ClassLibraryDrag, EscapeEndsTheDragNotDroppedAndTheObjectIsFinishedAndFreed) {
  BeginDragAtSource();
  MoveOver(Target);
  ASSERT_TRUE(Source->Dragging());
  ASSERT_NE(nullptr, DragObject());
  EXPECT_EQ(DragObject(), GetCurrentDragObject()) << "the drag is over a look-and-feel control";
  ASSERT_EQ(Source->Handle(), GetFocus()) << "the press focused the source";
  // Key input goes to the focused window, which is why the focus is asserted first.
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(Source->Dragging());
  EXPECT_EQ(nullptr, DragObject());
  EXPECT_EQ(nullptr, GetCurrentDragObject());
  EXPECT_EQ(1, gClassDrag.Finishes);
  EXPECT_FALSE(gClassDrag.LastAccepted);
  EXPECT_EQ(1, gClassDrag.Freed);
  EXPECT_EQ(std::vector<TObject*>{nullptr}, EndedOn);
  EXPECT_EQ((std::vector<TDragState>{TDragState::dsDragEnter, TDragState::dsDragLeave}), Target->States);
  EXPECT_EQ(crDefault, Screen().Cursor());
  EXPECT_EQ(nullptr, GetCapture());

  // The counts run on from the cancelled drag, so this drop brings Finishes and Freed to 2 and
  // adds a second entry to EndedOn.
  BeginDragAtSource();
  MoveOver(Target);
  ReleaseOver(Target);
  EXPECT_EQ(2, gClassDrag.Finishes);
  EXPECT_TRUE(gClassDrag.LastAccepted) << "a release over an accepting target drops";
  EXPECT_EQ(2, gClassDrag.Freed);
  EXPECT_EQ((std::vector<TObject*>{nullptr, Target}), EndedOn);
}

TEST_F(ClassLibraryDrag, RefusedStartFreesTheObjectAndCancelsTheDrag) {
  Source->Starts = false;
  BeginDragAtSource();
  EXPECT_FALSE(Source->Dragging());
  EXPECT_EQ(nullptr, DragObject());
  EXPECT_EQ(1, gClassDrag.Made);
  EXPECT_EQ(1, gClassDrag.Freed);
  EXPECT_EQ(0, gClassDrag.Finishes) << "the dropped object is not finished";
  EXPECT_EQ(std::vector<TObject*>{nullptr}, EndedOn) << "the source hears the drag end";
  EXPECT_EQ(nullptr, GetCapture());
  MoveOver(Target);
  EXPECT_TRUE(Target->States.empty());
}

TEST_F(ClassLibraryDrag, FreeingTheSourceMidDragFinishesAndFreesItsObject) {
  BeginDragAtSource();
  MoveOver(Target);
  delete Source;
  // The destructor has already taken the control off the form, so TearDown does not free it again;
  // the pointer is cleared because it now dangles.
  Source = nullptr;
  EXPECT_EQ(nullptr, DragObject());
  EXPECT_EQ(1, gClassDrag.Finishes);
  EXPECT_EQ(1, gClassDrag.Freed);
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(ClassLibraryDrag, DragPictureIsMadeOnceAndShownOnlyOverATargetThatDisplaysIt) {
  Source->Images = true;
  BeginDragAtSource();
  MoveOver(Target);
  // A second move within the same target must neither make nor draw the picture again. Its point
  // is the one the drag position is compared with below.
  MoveOver(Target, {9, 7});
  TDragImageList* images = Source->GetDragImages();
  ASSERT_NE(nullptr, images);
  EXPECT_EQ(1, gClassDrag.Lists);
  EXPECT_EQ(1, gClassDrag.Draws) << "drawn once a drag";
  EXPECT_EQ(1, images->Count());
  EXPECT_EQ(16, images->Width());
  EXPECT_EQ(12, images->Height());
  EXPECT_EQ(1, gClassDrag.Begins);
  ASSERT_TRUE(images->Dragging()) << "the system's image-list drag runs";
  EXPECT_TRUE(images->DragImageVisible());
  const POINT now = Target->ClientToScreen(POINT{9, 7});
  EXPECT_EQ(now.x, images->DragPosition().x);
  EXPECT_EQ(now.y, images->DragPosition().y);

  MoveOver(PlainTarget);
  EXPECT_FALSE(images->DragImageVisible()) << "hidden over a target without csDisplayDragImage";
  MoveOver(Target);
  EXPECT_TRUE(images->DragImageVisible());
  // Ending the drag frees the list, so images must not be used from here on. HasDragImageList can
  // be asked without making a new one, and Lists stays at 1.
  Source->EndDrag(false);
  EXPECT_EQ(1, gClassDrag.Ends);
  EXPECT_FALSE(Source->HasDragImageList());
  EXPECT_EQ(1, gClassDrag.Lists);
}

TEST_F(ClassLibraryDrag, OnlyAControlWithDragImagesMakesThemAndDisplaysThem) {
  TClassDragSource plain(nullptr);
  EXPECT_EQ(nullptr, plain.GetDragImages());
  EXPECT_EQ(0, gClassDrag.Lists);
  BeginDragAtSource();
  MoveOver(Target);
  EXPECT_EQ(0, gClassDrag.Begins) << "no picture, no image drag";
  Source->EndDrag(false);

  EXPECT_EQ(0u, Source->ControlStyle() & csDisplayDragImage);
  auto* made = CreateComponent<TPictureDragSource>(Form.get());
  EXPECT_NE(0u, made->ControlStyle() & csDisplayDragImage) << "a control with drag images displays them";
  // A local without an owner, destroyed when the test body ends and so before TearDown destroys
  // the form whose window is its parent.
  TPictureDragSource plainlyMade(nullptr);
  plainlyMade.SetParentWindow(Form->Handle());
  plainlyMade.HandleNeeded();
  EXPECT_NE(0u, plainlyMade.ControlStyle() & csDisplayDragImage) << "also when made without CreateComponent";
}

TEST_F(ClassLibraryDrag, PaintingOrScrollingUnderTheDragHidesAndShowsItsPicture) {
  Source->Images = true;
  BeginDragAtSource();
  MoveOver(Target);
  TDragImageList* images = Source->GetDragImages();
  ASSERT_NE(nullptr, images);
  ASSERT_TRUE(images->DragImageVisible());
  // Moving over the target has already shown the picture, so the checks below count from here.
  const int hides = gClassDrag.Hides, shows = gClassDrag.Shows;

  // A memory device context passed in the message keeps the painting off the screen; the test
  // looks only at the hide and show around it.
  HDC dc = CreateCompatibleDC(nullptr);
  Target->Perform(WM_PAINT, WPARAM(dc), 0);
  EXPECT_EQ(hides + 1, gClassDrag.Hides);
  EXPECT_EQ(shows + 1, gClassDrag.Shows);
  Target->ScrollWindow(0, 4, RECT{0, 0, 50, 50});
  EXPECT_EQ(hides + 2, gClassDrag.Hides);
  EXPECT_EQ(shows + 2, gClassDrag.Shows);
  EXPECT_TRUE(images->DragImageVisible());

  PlainTarget->Perform(WM_PAINT, WPARAM(dc), 0);
  EXPECT_EQ(hides + 2, gClassDrag.Hides) << "the picture is not over a target that does not display it";

  ReleaseOver(Target);
  // Taken after the release, since ending the drag may hide the picture itself.
  const int endHides = gClassDrag.Hides;
  Target->Perform(WM_PAINT, WPARAM(dc), 0);
  EXPECT_EQ(endHides, gClassDrag.Hides) << "after a drop the target holds no drag";
  DeleteDC(dc);
}

// A drag the program begins from the end of the last one is refused: the end
// frees the picture it made for the drag it ended, and no drag is left
// running without its picture.
TEST_F(ClassLibraryDrag, ADragBegunAsTheLastOneEndsIsRefused) {
  Source->Images = true;
  bool again = true;
  // Replaces the handler from SetUp, so it records the target itself. The exchange gives true
  // once, so a further end would be recorded but would not begin yet another drag; the single
  // entry in EndedOn shows the refused one reported no end.
  Source->OnEndDrag = [&](TObject*, TObject* ATarget, int, int) {
    EndedOn.push_back(ATarget);
    if (std::exchange(again, false)) Source->BeginDrag(true);
  };
  BeginDragAtSource();
  MoveOver(Target);
  ReleaseOver(Target);
  EXPECT_FALSE(Source->Dragging());
  EXPECT_EQ(nullptr, DragObject());
  EXPECT_FALSE(Source->HasDragImageList());
  EXPECT_EQ(gClassDrag.Made, gClassDrag.Freed);
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ(std::vector<TObject*>{Target}, EndedOn);
}

namespace {

// Hands out a list of its own and counts cancels, so the test can tell by address and number that
// the container passed the call on.
class TDragInner : public TWinControl {
public:
  using TWinControl::TWinControl;
  TDragImageList Images{nullptr};
  int Cancels = 0;
  TDragImageList* GetDragImages() override { return &Images; }
  void HandleDragCancel() override { ++Cancels; }
};

}  // namespace

TEST_F(ClassLibraryDrag, ContainerForwardsDragModePictureAndCancelToItsInnerControl) {
  TcxContainer container(nullptr);
  EXPECT_EQ(nullptr, container.GetDragImages());
  TDragInner inner(nullptr);
  container.SetInnerControl(&inner);
  container.SetDragMode(TDragMode::dmAutomatic);
  EXPECT_EQ(TDragMode::dmAutomatic, container.DragMode());
  EXPECT_EQ(TDragMode::dmAutomatic, inner.DragMode());
  EXPECT_EQ(&inner.Images, container.GetDragImages());
  container.HandleDragCancel();
  EXPECT_EQ(1, inner.Cancels);
  // The inner control was declared last and is destroyed first, so it is detached here while both
  // still exist.
  container.SetInnerControl(nullptr);
}
