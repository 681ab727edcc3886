// An error raised where Windows called the library (a control's canvas used
// outside painting, which the canvas refuses) reaches the application's
// handler at the boundary, and the program goes on; so does one raised while
// a scope's closing step runs in a destructor.
#include <gtest/gtest.h>

#include "ClassLibTest.h"
#include "Collections.h"
#include "Forms.h"
#include "Timers.h"

#include <functional>
#include <memory>

using namespace tvk;
using classlib_test::ExceptionRecorder;
using classlib_test::PumpUntil;

namespace {

constexpr UINT kMeasure = WM_APP + 51;
constexpr UINT kAlive = WM_APP + 52;
constexpr LRESULT kAliveAnswer = 42;
constexpr wchar_t kRefused[] = L"Canvas does not allow drawing";

// Measures on its own canvas from its message, mouse, key and size handlers:
// outside painting that raises.
class TMeasuringControl : public TCustomControl {
public:
  TVK_CLASS(TMeasuringControl, TCustomControl)
  using TCustomControl::TCustomControl;
  int Measure() { return Canvas().TextWidth(L"M"); }
  bool MeasureOnResize = false;

protected:
  void MouseDown(TMouseButton, TShiftState, int, int) override { Measure(); }
  void KeyDown(WORD&, TShiftState) override { Measure(); }
  void Resize() override {
    if (MeasureOnResize) Measure();
  }
  TVK_MESSAGES();
  void WMMeasure(TMessage& message) { message.Result = Measure(); }
  void WMAlive(TMessage& message) { message.Result = kAliveAnswer; }
};

TVK_MESSAGE_MAP(TMeasuringControl, {kMeasure, &TMeasuringControl::WMMeasure},
                {kAlive, &TMeasuringControl::WMAlive})

struct TMeasuringForm {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TMeasuringControl* Control = new TMeasuringControl(Form.get());
  TMeasuringForm() {
    Form->SetBounds(0, 0, 200, 100);
    Control->SetParent(Form.get());
    Control->SetBounds(10, 10, 50, 30);
    Form->HandleNeeded();
  }
  HWND Window() const { return Control->Handle(); }
};

TEST(Boundaries, ACanvasRefusedWhereWindowsCalledReachesTheHandlerAndTheProgramGoesOn) {
  struct Case {
    const char* Path;
    std::function<void(TMeasuringForm&)> Run;
  } cases[] = {
      {"window procedure, sent", [](TMeasuringForm& f) { SendMessageW(f.Window(), kMeasure, 0, 0); }},
      {"window procedure, posted",
       [](TMeasuringForm& f) {
         PostMessageW(f.Window(), kMeasure, 0, 0);
         PumpUntil([&] { return !GetQueueStatus(QS_POSTMESSAGE); });
       }},
      // The press and the key are handed to the window procedure by hand: the
      // path through it is the subject, not where the system routes input.
      {"mouse press", [](TMeasuringForm& f) { SendMessageW(f.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2)); }},
      {"key press", [](TMeasuringForm& f) { SendMessageW(f.Window(), WM_KEYDOWN, 'A', 0); }},
      {"size change",
       [](TMeasuringForm& f) {
         f.Control->MeasureOnResize = true;
         SetWindowPos(f.Window(), nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"subclassed window",
       [](TMeasuringForm& f) {
         TWindowSubclass subclass;
         subclass.Install(f.Window(), [&f](TMessage& message) {
           if (message.Msg != WM_APP + 53) return false;
           f.Control->Measure();
           return true;
         });
         SendMessageW(f.Window(), WM_APP + 53, 0, 0);
       }},
      {"application window hook",
       [](TMeasuringForm& f) {
         const HWND saved = Application().Handle();
         Application().SetHandle(f.Form->Handle());
         const int hook = Application().HookMainWindow([&f](TMessage& message) {
           if (message.Msg != WM_APP + 54) return false;
           f.Control->Measure();
           return true;
         });
         SendMessageW(f.Form->Handle(), WM_APP + 54, 0, 0);
         Application().UnhookMainWindow(hook);
         Application().SetHandle(saved);
       }},
      {"timer",
       [](TMeasuringForm& f) {
         TTimer timer(nullptr);
         bool ticked = false;
         timer.SetInterval(1);
         timer.SetOnTimer([&](TObject*) {
           ticked = true;
           timer.SetEnabled(false);
           f.Control->Measure();
         });
         PumpUntil([&] { return ticked; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    TMeasuringForm form;
    ExceptionRecorder recorder;
    c.Run(form);
    ASSERT_EQ(1u, recorder.Messages.size());
    EXPECT_EQ(kRefused, recorder.Messages[0]);
    EXPECT_EQ(kAliveAnswer, SendMessageW(form.Window(), kAlive, 0, 0));
  }
}

// Tells of its changes by measuring on a control's canvas, which raises
// outside painting.
class TMeasuringCollection : public TCollection {
public:
  explicit TMeasuringCollection(TMeasuringControl& control)
      : TCollection(CollectionItemClassOf<TCollectionItem>()), FControl(control) {}

protected:
  void Update(TCollectionItem*) override { FControl.Measure(); }

private:
  TMeasuringControl& FControl;
};

// An update bracket is closed by a destructor, where an error would end the
// program; it goes to the handler, and an error already on its way goes on.
TEST(Boundaries, AClosingStepsErrorReachesTheHandlerAndOneOnItsWayGoesOn) {
  TMeasuringForm form;
  ExceptionRecorder recorder;
  TMeasuringCollection collection(*form.Control), source(*form.Control);
  collection.Assign(source);  // closes its update bracket, which tells of the change
  ASSERT_EQ(1u, recorder.Messages.size());
  EXPECT_EQ(kRefused, recorder.Messages[0]);
  EXPECT_EQ(0, collection.UpdateCount());

  try {
    TFinally end([&] { form.Control->Measure(); });
    throw Exception(L"the body failed");
  } catch (const Exception& error) {
    EXPECT_EQ(L"the body failed", error.Message());
  }
  ASSERT_EQ(2u, recorder.Messages.size());
  EXPECT_EQ(kRefused, recorder.Messages[1]);
}

}  // namespace
