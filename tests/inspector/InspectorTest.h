#pragma once
// An inspector that answers its captions, values, categories and images from
// maps, on a form, with helpers that drive it as the user does, through the input queue.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Application.h"
#include "Forms.h"
#include "dxInspct.h"
#include "support/PointParam.h"
#include "support/RealInput.h"

namespace inspector_test {

using tvk::TdxInspectorNode;

class TTestInspector : public tvk::TCustomdxInspector {
public:
  explicit TTestInspector(tvk::TComponent* owner = nullptr) : TCustomdxInspector(owner) {}
  ~TTestInspector() override { DestroyNodes(); }

  std::map<const TdxInspectorNode*, std::wstring> Captions, Values;
  std::set<const TdxInspectorNode*> Categories;
  std::map<const TdxInspectorNode*, int> ImageIndexes;
  std::map<const TdxInspectorNode*, int> RowHeights;  // set by row sizing
  // Hint texts by node: caption hints ask for a delay.
  std::map<const TdxInspectorNode*, std::wstring> CaptionHints, ValueHints;
  bool Customizing = false;
  int Deleted = 0;
  int Saves = 0;
  // Refuses the write-back of this text.
  std::wstring RefusedValue = L"\x1";

  TdxInspectorNode* CreateNode() override { return new tvk::TdxInspectorRowNode(this); }
  void GetNodeTexts(TdxInspectorNode* node, tvk::WideString& caption, tvk::WideString& value) override {
    caption = Lookup(Captions, node);
    value = Lookup(Values, node);
  }
  bool IsCategoryNode(TdxInspectorNode* node) override { return Categories.count(node) != 0; }
  int GetNodeImageIndex(TdxInspectorNode* node) override {
    auto it = ImageIndexes.find(node);
    return it == ImageIndexes.end() ? -1 : it->second;
  }
  int GetNodeRowHeight(TdxInspectorNode* node) override {
    auto it = RowHeights.find(node);
    return it == RowHeights.end() ? TCustomdxInspector::GetNodeRowHeight(node) : it->second;
  }
  void SetNodeRowHeight(TdxInspectorNode* node, int height) override {
    RowHeights[node] = height;
    LayoutChanged();
  }
  bool IsCustomizing() override { return Customizing; }
  void NodeDeleted(TdxInspectorNode* node, TdxInspectorNode* prior, TdxInspectorNode* next, bool wasLast,
                   bool wasVisible) override {
    ++Deleted;
    Captions.erase(node);
    Values.erase(node);
    TCustomdxInspector::NodeDeleted(node, prior, next, wasLast, wasVisible);
  }
  void InitEditValue(TdxInspectorNode* node, tvk::TdxInplaceEdit*, tvk::Variant& value) override {
    value = tvk::Variant(tvk::WideString(Lookup(Values, node)));
  }
  void SaveEditValue(TdxInspectorNode* node, tvk::TdxInplaceEdit* editor, tvk::Variant& value) override {
    const std::wstring text = editor->GetEditingText();
    if (text == RefusedValue) throw tvk::Exception(L"refused");
    ++Saves;
    Values[node] = text;
    value = tvk::Variant();
  }
  bool GetHintText(TdxInspectorNode* node, int, bool& delay, POINT&, tvk::WideString& text, const RECT&, bool isValue,
                   const RECT&) override {
    const auto& hints = isValue ? ValueHints : CaptionHints;
    auto it = hints.find(node);
    if (it == hints.end()) return false;
    text = it->second;
    delay = !isValue;
    return true;
  }
  // Public doors to protected members for the tests.
  using TCustomdxInspector::FreeContentDrawInfo;

  // Adds a row with a caption and a value under Parent (top level for null).
  TdxInspectorNode* Row(const std::wstring& caption, const std::wstring& value = L"",
                        TdxInspectorNode* parent = nullptr) {
    TdxInspectorNode* node = parent ? parent->AddChild() : Add();
    Captions[node] = caption;
    Values[node] = value;
    return node;
  }

private:
  static std::wstring Lookup(const std::map<const TdxInspectorNode*, std::wstring>& map, const TdxInspectorNode* node) {
    auto it = map.find(node);
    return it == map.end() ? std::wstring() : it->second;
  }
};

// Delivers the posted and sent messages waiting for this thread.
inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Control's client area painted into Bitmap, made a 32-bit picture of its size.
inline void PrintClient(tvk::TWinControl& control, tvk::TBitmap& bitmap) {
  const RECT client = control.ClientRect();
  bitmap.SetPixelFormat(tvk::TPixelFormat::pf32bit);
  bitmap.SetSize(client.right, client.bottom);
  SendMessageW(control.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bitmap.Canvas().Handle()), PRF_CLIENT);
}

// A shown form holding an inspector of 200 x Height client pixels, without a border.
struct InspectorFixture : ::testing::Test {
  testsupport::TUserHand Hand;
  std::unique_ptr<tvk::TForm> Form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  TTestInspector* Insp = nullptr;
  // Failures the window procedures caught (a refused write-back).
  int Errors = 0;

  void SetUp() override {
    tvk::Application().OnException = [this](tvk::TObject*, const std::exception_ptr&) { ++Errors; };
    Form->SetBounds(0, 0, 400, 400);
    Insp = MakeInspector(Form.get());
    Insp->SetBorderStyle(tvk::TdxInspectorBorderStyle::bsNone);
    Insp->SetParent(Form.get());
    Insp->SetBounds(0, 0, 200, 180);
    Form->Show();
    Insp->LayoutChanged();
    Pump();
  }
  void TearDown() override {
    Pump();
    tvk::Application().OnException = nullptr;
  }

  virtual TTestInspector* MakeInspector(tvk::TComponent* owner) { return new TTestInspector(owner); }
  HWND Wnd() { return Insp->Handle(); }
  // Client height for exactly N rows of the current height.
  void SetRowsHigh(int rows, int extra = 0) {
    // Twice: a scroll bar the first size shows or hides changes the client height.
    for (int i = 0; i < 2; ++i) {
      Insp->SetBounds(0, 0, Insp->Width(),
                      rows * Insp->RowHeight() + extra + Insp->Height() - Insp->ClientHeight());
      Pump();
    }
  }
  // The user's key, with Shift and Ctrl held as asked, to the window with the focus; the
  // inspector takes the focus, as a click would, when nothing of its form has it.
  void Key(WORD key, bool shift = false, bool ctrl = false) {
    HWND focus = GetFocus();
    if (!focus || GetAncestor(focus, GA_ROOT) != Form->Handle()) focus = Wnd();
    if (focus != GetFocus() || GetForegroundWindow() != Form->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(focus));
    }
    std::vector<WORD> held;
    if (shift) held.push_back(VK_SHIFT);
    if (ctrl) held.push_back(VK_CONTROL);
    for (WORD k : held) testsupport::KeyDown(k);
    testsupport::PressKey(key);
    for (auto it = held.rbegin(); it != held.rend(); ++it) testsupport::KeyUp(*it);
    Pump();
  }
  // The user's hand at the inspector's client point: the pointer goes there, then Msg's
  // button goes down or up (each press one of its own); a double click is DoubleClick's.
  void Mouse(UINT msg, int x, int y, WPARAM = 0) {
    testsupport::MoveMouseTo(Insp->ClientToScreen(POINT{x, y}));
    if (!testsupport::HandFor(msg)) ADD_FAILURE() << "no hand for message " << msg;
  }
  void Click(int x, int y) {
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
    Pump();
  }
  // Two quick clicks at the point, the first one of its own.
  void DoubleClick(int x, int y) {
    Click(x, y);
    testsupport::Click();
    Pump();
  }
  // The middle of the row at visible position I in band 0 (outside banded mode).
  int RowY(int i) { return i * Insp->RowHeight() + Insp->RowHeight() / 2; }
};

}  // namespace inspector_test
