#pragma once
// A program's drawing handler that raises inside a real paint: the error must
// reach the application's handler, and what the paint opened be closed on the
// way out: the paint ends (the window is not left invalid, asking again and
// again), the canvas's lock and borrowed context are given back, no GDI object
// is left behind after a few rounds, and the next paint paints through the
// same handler.
#include "Application.h"
#include "Forms.h"
#include "Graphics.h"
#include "FolderTests.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tvk_test {

// The program's drawing: counts its calls and raises while told to.
struct TFailingDrawing {
  bool Raise = false;
  int Calls = 0;
  void operator()() {
    ++Calls;
    if (Raise) throw tvk::Exception(L"the program's drawing failed");
  }
};

// The control under test and the canvas its handler draws on (none where the
// handler is handed a bare context).
struct TPaintedControl {
  tvk::TWinControl* Control = nullptr;
  tvk::TCanvas* Canvas = nullptr;
};

// One row of a table: a control placed on a form with Drawing as its handler.
struct TFailingPaintCase {
  const char* Name;
  std::function<TPaintedControl(tvk::TForm&, TFailingDrawing&)> Make;
};

// The row's name as a test name (letters and digits only).
inline std::string FailingPaintCaseName(const ::testing::TestParamInfo<TFailingPaintCase>& info) {
  return testsupport::RowTestName(info);
}

// Invalidates the whole control and has the system send its paint now.
inline void PaintNow(tvk::TWinControl& control) {
  InvalidateRect(control.Handle(), nullptr, TRUE);
  UpdateWindow(control.Handle());
}

inline void CheckFailingPaint(const TFailingPaintCase& row) {
  int errors = 0;
  tvk::Application().OnException = [&errors](tvk::TObject*, const std::exception_ptr&) { ++errors; };
  struct TQuiet {
    ~TQuiet() { tvk::Application().OnException = nullptr; }
  } quiet;
  std::unique_ptr<tvk::TForm> form(tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew));
  form->SetBounds(0, 0, 320, 240);
  TFailingDrawing drawing;
  const TPaintedControl made = row.Make(*form, drawing);
  form->Show();
  PaintNow(*made.Control);  // the first paint may make cached objects
  ASSERT_GT(drawing.Calls, 0) << "the handler is not reached by a paint";
  ASSERT_EQ(0, errors);
  const int locks = made.Canvas ? made.Canvas->LockCount() : 0;
  const auto gdiObjects = [] { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); };
  // The system's count (Wine answers 0 for it) and the class library's own.
  const DWORD objects = gdiObjects();
  const long libraryObjects = tvk::GdiObjectsAlive();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    drawing = TFailingDrawing{true};
    PaintNow(*made.Control);
    EXPECT_GT(drawing.Calls, 0);
    EXPECT_GT(errors, 0) << "the error did not reach the application's handler";
    EXPECT_FALSE(GetUpdateRect(made.Control->Handle(), nullptr, FALSE)) << "the failed paint was not ended";
    if (made.Canvas) {
      EXPECT_EQ(locks, made.Canvas->LockCount());
      EXPECT_FALSE(made.Canvas->HandleAllocated()) << "the paint's context is still on the canvas";
    }
    errors = 0;
    drawing = TFailingDrawing{};
    PaintNow(*made.Control);
    EXPECT_GT(drawing.Calls, 0) << "the next paint does not paint";
    EXPECT_EQ(0, errors);
  }
  EXPECT_EQ(objects, gdiObjects());
  EXPECT_EQ(libraryObjects, tvk::GdiObjectsAlive());
}

}  // namespace tvk_test
