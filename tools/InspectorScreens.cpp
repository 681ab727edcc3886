// Renders the inspector into PNG files: each of the five paint styles with a
// category, nested rows, images and an open editor, and the banded mode; the
// row kinds (a damaged picture among them) and a row dragged out of the
// customizing window.
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "EditorSteps.h"
#include "Forms.h"
#include "InspectorSteps.h"
#include "dxInCNew.h"
#include "dxInsCus.h"
#include "ScreenshotImages.h"
#include "ScreenshotProgram.h"
#include "../tests/support/PointParam.h"

using namespace tvk;

namespace {

// TScreenInspector answers the base class's questions about texts, images and categories from maps
// keyed by node, while TScreenRowInspector holds row components made by AddRow. A shot builds and
// shows a form, pumps messages around UpdateWindow so that painting is finished, and then fills a
// bitmap. Capture has the inspector and its open editor print themselves, and CaptureWindow takes
// a whole window with its frame. RowKindShots runs last, and its drag shot depends on the
// customizing window and the hidden row that it has set up before.
constexpr std::array kScreenSteps = {TVK_EDITORS_CLASSIC_STEPS TVK_INSPECTOR_STEPS};

// An inspector whose rows are captions and texts from maps; values are painted as plain text.
class TScreenInspector : public TCustomdxInspector {
public:
  explicit TScreenInspector(TComponent* owner) : TCustomdxInspector(owner) {}
  // The nodes must go here, while the maps and the overrides still exist: once this body ends the
  // maps are destroyed and virtual calls no longer reach this class.
  ~TScreenInspector() override { DestroyNodes(); }
  // The key is the node itself and not its position, so texts stay with their rows when rows are
  // expanded or collapsed.
  std::map<const TdxInspectorNode*, std::wstring> Captions, Values;
  std::map<const TdxInspectorNode*, int> Images;
  std::map<const TdxInspectorNode*, bool> Categories;
  TdxInspectorNode* CreateNode() override { return new TdxInspectorRowNode(this); }
  // Looking up a node that has no entry yet inserts an empty string, so a question asked while Add
  // is still running, before Row has stored the texts, gets empty texts and does not fail.
  void GetNodeTexts(TdxInspectorNode* node, WideString& caption, WideString& value) override {
    caption = Captions[node];
    value = Values[node];
  }
  // Being in the map is what counts; the stored bool is not read, so an entry of false would also
  // make a category.
  bool IsCategoryNode(TdxInspectorNode* node) override { return Categories.count(node) != 0; }
  // Rows without an entry answer -1, which stands for no image.
  int GetNodeImageIndex(TdxInspectorNode* node) override {
    auto it = Images.find(node);
    return it == Images.end() ? -1 : it->second;
  }
  // The editor starts from the same text that the cell paints, so opening it does not change what
  // is shown.
  void InitEditValue(TdxInspectorNode* node, TdxInplaceEdit*, Variant& value) override {
    value = Variant(WideString(Values[node]));
  }
  // The fill uses the brush that the canvas already has, so the background colour must be set
  // before this is called.
  void DrawCellValue(TCanvas& canvas, const RECT& rect, TdxInspectorCellViewData& data) override {
    canvas.FillRect(rect);
    DrawCellText(canvas, rect, data.Cell_Alignment, data.Cell_Text);
  }
  // Without a parent the node is added at the top level. A negative image stores nothing, and
  // GetNodeImageIndex then answers -1. The node is returned so that callers can nest rows under it
  // or mark it as a category.
  TdxInspectorNode* Row(const wchar_t* caption, const wchar_t* value, TdxInspectorNode* parent = nullptr,
                        int image = -1) {
    TdxInspectorNode* node = parent ? parent->AddChild() : Add();
    Captions[node] = caption;
    Values[node] = value;
    if (image >= 0) Images[node] = image;
    return node;
  }
};

// Handles what is queued and returns at once when nothing is left, without waiting. Windows hands
// out paint messages only when no other posted message waits, so draining the queue also brings
// the paints. Keys are not translated into characters, since no typing is needed.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// The inspector's client area and its open editor, printed into a bitmap
// (the screen cannot be read back under a null display driver).
void Capture(TCustomdxInspector& inspector, TBitmap& shot) {
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  // The bitmap has the size of the client area, so the inspector's client coordinates are also the
  // bitmap's.
  shot.SetSize(inspector.ClientWidth(), inspector.ClientHeight());
  HDC dc = shot.Canvas().Handle();
  // This message asks for the inspector's own client area only; the editor is a child window and
  // is printed separately below.
  SendMessageW(inspector.Handle(), WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
  TdxInplaceEdit* editor = inspector.InplaceEditor();
  if (!editor || !editor->IsVisible()) return;
  const RECT r = editor->BoundsRect();
  // The moved origin and the clip are for the editor alone and are undone afterwards. With an
  // editor at left 110 and top 36, its own point 0,0 lands on 110,36 of the bitmap. The clip comes
  // after the move because it is given in the moved coordinates.
  const int saved = SaveDC(dc);
  SetViewportOrgEx(dc, r.left, r.top, nullptr);
  IntersectClipRect(dc, 0, 0, r.right - r.left, r.bottom - r.top);
  // The flags add the border and the erased background, which a print of the client area alone
  // would lack.
  SendMessageW(editor->Handle(), WM_PRINT, WPARAM(dc), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
  RestoreDC(dc, saved);
}

// Builds the same tree for the style shots and the banded shot. The image list is only pointed to
// here, so it has to outlive the inspector.
void Fill(TScreenInspector& insp, TImageList& images) {
  TdxInspectorNode* general = insp.Row(L"General", L"");
  insp.Categories[general] = true;
  insp.Row(L"Name", L"STM32F103", general, 0);
  TdxInspectorNode* clock = insp.Row(L"Clock", L"72 MHz", general, 1);
  insp.Row(L"Source", L"HSE", clock);
  insp.Row(L"Divider", L"1", clock);
  insp.Row(L"Voltage", L"3.3 V", general);
  TdxInspectorNode* memory = insp.Row(L"Memory", L"");
  insp.Categories[memory] = true;
  insp.Row(L"Flash", L"128 KB", memory, 2);
  insp.Row(L"RAM", L"20 KB", memory, 3);
  TdxInspectorNode* collapsed = insp.Row(L"Debug", L"");
  insp.Categories[collapsed] = true;
  insp.Row(L"Port", L"JTAG", collapsed);
  insp.Row(L"A long caption that is cut", L"a long value that does not fit");
  insp.SetImages(&images);
  insp.FullExpand();
  // Collapsing must follow FullExpand, which would open this category again; its Port row stays
  // hidden to show a closed category.
  collapsed->Collapse(false);
}

// A row-based inspector whose new nodes get text rows.
class TScreenRowInspector : public TCustomdxInspectorControl {
public:
  using TCustomdxInspectorControl::TCustomdxInspectorControl;
  TdxInspectorRowClass GetDefaultRowClass() const override { return ComponentClassOf<TdxInspectorTextRow>(); }
  using TCustomdxInspectorControl::GetDragImages;
};

// The class handed to CreateRow decides what is built, and the unchecked cast relies on getting
// exactly that class back.
template <class Row>
Row* AddRow(TCustomdxInspectorControl& insp, const wchar_t* caption, const wchar_t* text) {
  auto* row = static_cast<Row*>(insp.CreateRow(ComponentClassOf<Row>()));
  row->SetCaption(caption);
  row->SetEditText(text);
  return row;
}

// A shown window and its children as the screen holds them.
void CaptureWindow(TWinControl& control, TBitmap& shot) {
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  // Width and Height cover the whole window with its frame, unlike the client size used by
  // Capture.
  shot.SetSize(control.Width(), control.Height());
  CopyWindow(control.Handle(), shot.Canvas(), 0, 0);
}

// The hidden row dragged from the rows list over the inspector, by real pointer moves and button
// messages: the inspector with the drag's picture where the pointer is, the window beside it.
void ListDragShot(TScreenRowInspector& insp, TdxInspectorCustomizeForm& window, const std::string& folder) {
  // The shots before this one leave the window on page 1, the categories, so the rows page has to
  // be brought back before its list is used.
  SendMessageW(window.Handle(), WM_DXINSPECTOR_SELECTPAGE, 0, 0);
  Pump();
  TdxInspectorCustomizingListBox* list = window.RowsList();
  list->SetItemIndex(0);
  RECT item{};
  SendMessageW(list->Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  // The item's rectangle is in the list's client coordinates, so its middle can be sent as the
  // press point directly.
  const POINT press{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  auto sendTo = [](TWinControl& control, UINT msg, POINT client, WPARAM keys) {
    testsupport::SendAtPointer(control.Handle(), msg, client, keys);
  };
  sendTo(*list, WM_LBUTTONDOWN, press, MK_LBUTTON);
  // A press alone is no drag: the pointer has to move away with the button held, here by ten
  // pixels inside the list.
  sendTo(*list, WM_MOUSEMOVE, POINT{press.x + 10, press.y}, MK_LBUTTON);
  const POINT over{60, insp.ClientHeight() - 12};  // below the rows: the row would join the end
  sendTo(insp, WM_MOUSEMOVE, POINT{over.x + 20, over.y}, MK_LBUTTON);
  // The last move must end exactly at this point, because the drag picture is placed by it below.
  sendTo(insp, WM_MOUSEMOVE, over, MK_LBUTTON);
  Pump();
  TBitmap inspShot, windowShot;
  // Both windows are captured while the drag is still on, so that they show its state.
  Capture(insp, inspShot);
  CaptureWindow(window, windowShot);
  // The drag picture is not part of what the inspector prints, so it is drawn by hand. The hot
  // spot is the point held by the pointer: with one at 15,5 the picture's left edge is at 60 - 15
  // = 45. Without a picture the shot simply lacks it.
  if (TDragImageList* images = insp.GetDragImages(); images && images->Count() > 0) {
    const POINT hot = images->DragHotspot();
    images->Draw(inspShot.Canvas(), over.x - hot.x, over.y - hot.y, 0);
  }
  // False ends the drag without a drop, so the hidden row is not placed.
  if (insp.Dragging()) insp.EndDrag(false);
  TBitmap shot;
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  // The two pictures stand side by side with a gap of 8, and the fill shows in the gap and under
  // the shorter one.
  shot.SetSize(inspShot.Width() + 8 + windowShot.Width(), std::max(inspShot.Height(), windowShot.Height()));
  shot.Canvas().Brush().SetColor(clBtnFace);
  shot.Canvas().FillRect(RECT{0, 0, shot.Width(), shot.Height()});
  BitBlt(shot.Canvas().Handle(), 0, 0, inspShot.Width(), inspShot.Height(), inspShot.Canvas().Handle(), 0, 0, SRCCOPY);
  BitBlt(shot.Canvas().Handle(), inspShot.Width() + 8, 0, windowShot.Width(), windowShot.Height(),
         windowShot.Canvas().Handle(), 0, 0, SRCCOPY);
  SavePng(shot, folder, "inspector_row_dragged_from_list.png",
          "a hidden row dragged from the customizing window's rows list over the inspector");
}

// The order of the shots matters: the hidden rows are added only after the picture of the row
// kinds, and the drag needs the customizing window still open.
void RowKindShots(const std::string& folder) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(20, 20, 340, 450);
  auto* insp = CreateComponent<TScreenRowInspector>(form.get());
  insp->SetName(L"Insp");
  insp->SetParent(form.get());
  insp->SetBounds(8, 8, 300, 390);
  insp->SetDividerPos(110);
  AddRow<TdxInspectorTextRow>(*insp, L"Kinds", L"")->SetIsCategory(true);
  AddRow<TdxInspectorTextMaskRow>(*insp, L"Mask", L"0x2000");
  AddRow<TdxInspectorTextCheckRow>(*insp, L"Check", L"True");
  AddRow<TdxInspectorTextCheckRow>(*insp, L"Check (grayed)", L"?");
  AddRow<TdxInspectorTextSpinRow>(*insp, L"Spin", L"42");
  AddRow<TdxInspectorTextTimeRow>(*insp, L"Time", L"12:30:00");
  AddRow<TdxInspectorTextCurrencyRow>(*insp, L"Currency", L"1234.5");
  AddRow<TdxInspectorTextMemoRow>(*insp, L"Memo", L"first line\r\nsecond line");
  AddRow<TdxInspectorTextDateRow>(*insp, L"Date", L"11.12.2026");
  AddRow<TdxInspectorTextCalcRow>(*insp, L"Calculator", L"3.14");
  AddRow<TdxInspectorTextPickRow>(*insp, L"Pick", L"JTAG");
  AddRow<TdxInspectorTextMRURow>(*insp, L"Recent", L"SWD");
  AddRow<TdxInspectorTextButtonRow>(*insp, L"Button", L"file.hex");
  AddRow<TdxInspectorTextPopupRow>(*insp, L"Pop-up", L"popup text");
  AddRow<TdxInspectorTextHyperLinkRow>(*insp, L"Link", L"www.example.com");
  // Text that is no picture: the cell stays empty and the rows below still paint.
  AddRow<TdxInspectorTextGraphicRow>(*insp, L"Picture (damaged)", std::wstring(64, L'x').c_str());
  // Min and Max are made as ordinary rows of the inspector and then tied to the complex row's
  // items, which puts both on one line.
  auto* complex = AddRow<TdxInspectorComplexRow>(*insp, L"", L"");
  auto* left = AddRow<TdxInspectorTextRow>(*insp, L"Min", L"0");
  auto* right = AddRow<TdxInspectorTextRow>(*insp, L"Max", L"255");
  complex->Items().Add()->SetRow(left);
  complex->Items().Add()->SetRow(right);
  form->Show();
  Pump();
  // UpdateWindow sends the paint directly if one is due; the messages pumped before and after it
  // deal with work that showing or painting has queued.
  UpdateWindow(form->Handle());
  Pump();
  TBitmap shot;
  Capture(*insp, shot);
  SavePng(shot, folder, "inspector_row_kinds.png", "the row-based inspector with every row kind and a complex row");

  // One hidden row and one hidden category give both pages of the customizing window something to
  // list.
  auto* hidden = AddRow<TdxInspectorTextRow>(*insp, L"Hidden row", L"");
  hidden->SetVisible(false);
  auto* category = AddRow<TdxInspectorTextRow>(*insp, L"Hidden category", L"");
  category->SetIsCategory(true);
  category->SetVisible(false);
  insp->ShowCustomizeForm();
  auto* window = static_cast<TdxInspectorCustomizeForm*>(insp->CustomizeForm());
  Pump();
  // The first entry names the tuple type and the second is converted to it, so both need a page
  // number and two strings in this order. The number is passed on as the message's parameter.
  for (auto [page, file, title] : {std::tuple{0, "inspector_customize_rows.png", "the customizing window, rows"},
                                   {1, "inspector_customize_categories.png", "the customizing window, categories"}}) {
    SendMessageW(window->Handle(), WM_DXINSPECTOR_SELECTPAGE, WPARAM(page), 0);
    Pump();
    UpdateWindow(window->Handle());
    Pump();
    TBitmap windowShot;
    CaptureWindow(*window, windowShot);
    SavePng(windowShot, folder, file, title);
  }
  ListDragShot(*insp, *window, folder);
  insp->HideCustomizeForm();

  std::unique_ptr<TdxInspectorCustomizeNew> dialog(CreateComponent<TdxInspectorCustomizeNew>(nullptr));
  dialog->ECaption->SetCaption(L"Pins");
  // Called by hand so that the dialog has taken in the new caption before it is shown.
  dialog->ECaptionChange(nullptr);
  // Show returns at once, whereas a modal call would hold the program until someone closed the
  // dialog.
  dialog->Show();
  Pump();
  UpdateWindow(dialog->Handle());
  Pump();
  TBitmap dialogShot;
  CaptureWindow(*dialog, dialogShot);
  SavePng(dialogShot, folder, "inspector_new_category.png", "the New Category dialog");
}

}  // namespace

int main(int argc, char** argv) {
  return RunScreenshotProgram(argc, argv, "inspector_screens", kScreenSteps, [](const std::string& folder) {
    // Declared before the forms, so it is destroyed after the inspectors that point to it.
    TImageList images(nullptr);
    images.SetSize(12, 12);
    const TColor colors[] = {clRed, clGreen, clBlue, clMaroon};
    // Each glyph is an 8 by 8 square inside a fuchsia edge of two pixels, which the mask makes
    // transparent. The order sets the indexes used in Fill: 0 red for Name, 1 green for Clock, 2
    // blue for Flash and 3 maroon for RAM.
    for (TColor color : colors) {
      TBitmap glyph;
      glyph.SetSize(12, 12);
      glyph.Canvas().Brush().SetColor(clFuchsia);
      glyph.Canvas().FillRect(RECT{0, 0, 12, 12});
      glyph.Canvas().Brush().SetColor(color);
      glyph.Canvas().FillRect(RECT{2, 2, 10, 10});
      images.AddMasked(glyph, clFuchsia);
    }
    const struct {
      TdxInspectorPaintStyle Style;
      const char* File;
      const char* Title;
    } kStyles[] = {
        {ipsStandard, "inspector_standard.png", "the inspector, standard style"},
        {ipsSimple, "inspector_simple.png", "the inspector, simple style"},
        {ipsExtended, "inspector_extended.png", "the inspector, extended style"},
        {ipsNET, "inspector_net.png", "the inspector, NET style"},
        {ipsCategorized, "inspector_categorized.png", "the inspector, categorized style"},
    };
    for (const auto& s : kStyles) {
      // A new form for each style keeps focus, editor and expanded rows of one shot out of the
      // next.
      std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
      form->SetBounds(20, 20, 320, 320);
      auto* insp = new TScreenInspector(form.get());
      insp->SetParent(form.get());
      insp->SetBounds(8, 8, 280, 270);
      insp->SetPaintStyle(s.Style);
      Fill(*insp, images);
      form->Show();
      // The focus can go only to a window that is already shown.
      insp->SetFocus();
      // The editor is open on a plain row.
      insp->SetFocusedNumber(2);
      insp->ShowEditor();
      Pump();
      UpdateWindow(form->Handle());
      Pump();
      TBitmap shot;
      Capture(*insp, shot);
      SavePng(shot, folder, s.File, s.Title);
    }
    std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
    form->SetBounds(20, 20, 560, 240);
    auto* insp = new TScreenInspector(form.get());
    insp->SetParent(form.get());
    insp->SetBounds(8, 8, 520, 180);
    // The bit is added to the options already set, so the defaults stay.
    insp->SetOptions(insp->Options() | InspectorOptionBit(ioAutoBandCount));
    // A width of 520 has room for three bands of 170. The six rows added after Fill give the bands
    // more to share out.
    insp->SetBandWidth(170);
    Fill(*insp, images);
    for (int i = 0; i < 6; ++i) insp->Row(L"Extra", L"row");
    form->Show();
    insp->SetFocus();
    Pump();
    UpdateWindow(form->Handle());
    Pump();
    TBitmap shot;
    Capture(*insp, shot);
    SavePng(shot, folder, "inspector_banded.png", "the inspector in banded mode");
    RowKindShots(folder);
  });
}
