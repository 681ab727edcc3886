// The editors' paint services as one PNG file: one-pixel edge lines for every
// set of sides, the frame and highlight colours of ultra-flat and Office 2003
// buttons, fills from the solid-brush cache, and a frame filled around an
// inner rectangle; windowless editors in every border and button style and
// state; editors with a button of every kind in every painter kind,
// stand-alone and in place; and editor controls on a form in the five painter
// styles: normal, focused, hot, disabled, read-only, a hot and a pressed
// button, and after a validation error.
#include "EditorsLibrarySteps.h"
#include "Forms.h"
#include "ScreenshotImages.h"
#include "ScreenshotProgram.h"
#include "Variants.h"
#include "cxCustomEdit.h"
#include "cxEditPaintUtils.h"
#include "cxEditViewInfo.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace tvk;

namespace {

// Letters come in the fixed order L, T, R, B, whatever the set: left and right give "LR", and no
// side gives "-", so the caption is not blank.
std::wstring EdgeName(TcxBorders AEdges) {
  std::wstring name;
  for (auto [edge, letter] : {std::pair{bLeft, L'L'}, {bTop, L'T'}, {bRight, L'R'}, {bBottom, L'B'}})
    if (AEdges & edge) name += letter;
  return name.empty() ? L"-" : name;
}

void DrawPaintServices(const std::string& AFolder) {
  constexpr int kWidth = 760, kHeight = 330;
  TcxBitmap32 shot(kWidth, kHeight, true);
  TcxCanvas& canvas = shot.cxCanvas();
  canvas.Brush().SetColor(TColor(0xE0E0E0));
  canvas.FillRect(shot.ClientRect());
  HDC dc = canvas.Handle();

  Label(dc, 10, 8, L"Edge lines by sides (red), what is left filled white");
  // The counter is itself the set of sides, one bit for each, so counting up to cxBordersAll
  // passes through every combination, the empty one first.
  for (TcxBorders edges = 0; edges <= cxBordersAll; ++edges) {
    const int x = 10 + int(edges) * 46;
    Label(dc, x, 28, EdgeName(edges));
    RECT r{x, 48, x + 36, 84};
    // The lines are cut off r as they are drawn, so the fill that follows covers only what
    // remains. A side without a line is white up to the edge.
    DrawEdgeLines(canvas, r, edges, clRed);
    FillRectWithColor(canvas, r, clWindow);
  }

  Label(dc, 10, 100, L"Button frames and highlights: ultra-flat, Office 2003 (normal, hot, pressed)");
  for (int office = 0; office < 2; ++office) {
    for (int state = 0; state < 3; ++state) {
      const int x = 10 + (office * 3 + state) * 90;
      // The normal state has no highlight colour to ask for, so it takes the button face, for the
      // fill and for the frame alike. The six boxes stand in one row: Office 2003 pressed is
      // number 5, at x = 10 + 5 * 90 = 460.
      const TColor fill = state == 0 ? clBtnFace : GetEditButtonHighlightColor(state == 2, office != 0);
      RECT r{x, 124, x + 70, 150};
      FillRectWithColor(canvas, r, fill);
      const TColor frame = state == 0 ? clBtnFace : GetEditButtonFrameColor(office != 0);
      // Here the frame is drawn after the fill and over its edge, the reverse of the order used
      // for the edge lines above.
      DrawEdgeLines(canvas, r, cxBordersAll, frame);
    }
  }

  Label(dc, 10, 166, L"Twenty colours from the solid-brush cache");
  for (int i = 0; i < 20; ++i) {
    // Red rises by 10 each time, so no two colours are equal and each needs its own brush. The
    // last, i = 19, is (230, 48, 191), still within the byte range.
    const TColor color = TColor(RGB(40 + i * 10, 200 - i * 8, (i * 37) % 256));
    const RECT r{10 + i * 36, 190, 10 + i * 36 + 32, 222};
    // The brush belongs to the cache, so it is not deleted here.
    FillRect(dc, &r, GetSolidBrush(canvas, color));
  }
  // The cache may be absent, and the count is then left out of the picture.
  if (const TcxSolidBrushCache* cache = SolidBrushCache())
    Label(dc, 10, 228, L"brushes made: " + std::to_wstring(cache->CreatedCount()));

  Label(dc, 10, 252, L"A frame filled around an inner rectangle");
  const RECT outer{10, 274, 210, 320}, inner{30, 284, 190, 310};
  // Only the band between the two rectangles is filled: 20 pixels at the left and right, 10 at the
  // top and bottom.
  FillRectFrameWithBrush(canvas, outer, inner, GetSolidBrush(canvas, clHighlight));

  shot.MakeOpaque();
  SavePng(shot, AFolder, "editor_paint_services.png", "editor paint services");
}

const wchar_t* const kBorderNames[] = {L"None", L"Single", L"Thick", L"Flat", L"3D", L"UltraFlat", L"Office11"};
const wchar_t* const kButtonStyleNames[] = {L"Default", L"3D", L"Flat", L"Simple", L"HotFlat", L"UltraFlat", L"Office11"};
const wchar_t* const kStateNames[] = {L"normal", L"hot", L"pressed", L"disabled", L"shadow"};

// One windowless editor with an ellipsis, a down arrow and a text button.
void PaintEditor(TcxCanvas& ACanvas, const RECT& R, TcxEditBorderStyle ABorder, TcxEditButtonStyle AButtonStyle,
                 int AState, bool ANative) {
  // Properties, styles and view data live only for this call, so nothing set for one cell carries
  // over to the next.
  TcxCustomEditProperties properties(nullptr);
  TcxContainerStyles styles(nullptr, ContainerStyleClassOf<TcxEditStyle>());
  // The cast holds because the styles object was given TcxEditStyle as the class to create.
  auto& style = *static_cast<TcxEditStyle*>(styles.Style());
  style.LookAndFeel()->SetNativeStyle(ANative);
  style.SetTransparentBorder(false);
  style.SetBorderStyle(ABorder);
  style.SetButtonStyle(AButtonStyle);
  // State 4 is the normal state with a shadow: nothing below treats it as hot, pressed or
  // disabled.
  style.SetShadow(AState == 4);
  properties.Buttons().Add()->SetKind(bkEllipsis);
  TcxEditButton* text = properties.Buttons().Add();
  text->SetKind(bkText);
  text->SetCaption(L"&Go");
  properties.Buttons().Add()->SetKind(bkDown);
  TcxCustomEditViewData data(properties, style, false);
  data.Enabled = AState != 3;
  TcxCustomEditViewInfo viewInfo;
  // Six pixels in from the right edge, at mid-height, to land on the button at that end.
  const POINT over{R.right - 6, (R.top + R.bottom) / 2};
  const bool pressed = AState == 2;
  // Hot is the mouse over the button with nothing held; pressed needs the same point together with
  // the left button, in both the button and the shift argument. The other states put the mouse
  // outside, at (-1, -1).
  data.CalculateEx(ACanvas, R, AState == 1 || pressed ? over : POINT{-1, -1}, pressed ? cxmbLeft : cxmbNone,
                   pressed ? TShiftState(ssLeft) : 0, viewInfo, true);
  viewInfo.PaintEx(ACanvas);
}

void DrawEditors(const std::string& AFolder) {
  // Each row takes 32 pixels. The seven borders, six button styles and one native row make 14 of
  // the 15 rows allowed for; the spare one and the 30 pixels are margin.
  constexpr int kCellW = 150, kCellH = 24, kWidth = 90 + 5 * (kCellW + 10), kHeight = 40 + 15 * (kCellH + 8) + 30;
  TcxBitmap32 shot(kWidth, kHeight, true);
  TcxCanvas& canvas = shot.cxCanvas();
  canvas.Brush().SetColor(TColor(0xE0E0E0));
  canvas.FillRect(shot.ClientRect());
  HDC dc = canvas.Handle();
  Label(dc, 10, 4, L"Windowless editors: border styles (default buttons), then button styles (Single border)");
  for (int state = 0; state < 5; ++state) Label(dc, 90 + state * (kCellW + 10), 22, kStateNames[state]);
  int y = 40;
  for (int border = ebsNone; border <= ebsOffice11; ++border, y += kCellH + 8) {
    Label(dc, 10, y + 4, kBorderNames[border]);
    for (int state = 0; state < 5; ++state) {
      const int x = 90 + state * (kCellW + 10);
      PaintEditor(canvas, RECT{x, y, x + kCellW, y + kCellH}, TcxEditBorderStyle(border), btsDefault, state, false);
    }
  }
  // Starts after btsDefault, which the border rows have already shown. y runs on from the first
  // block.
  for (int button = bts3D; button <= btsOffice11; ++button, y += kCellH + 8) {
    Label(dc, 10, y + 4, kButtonStyleNames[button]);
    for (int state = 0; state < 5; ++state) {
      const int x = 90 + state * (kCellW + 10);
      PaintEditor(canvas, RECT{x, y, x + kCellW, y + kCellH}, ebsSingle, TcxEditButtonStyle(button), state, false);
    }
  }
  Label(dc, 10, y + 4, L"native");
  // Stops at disabled: the native row has no shadow column.
  for (int state = 0; state < 4; ++state) {
    const int x = 90 + state * (kCellW + 10);
    PaintEditor(canvas, RECT{x, y, x + kCellW, y + kCellH}, ebs3D, btsDefault, state, true);
  }
  shot.MakeOpaque();
  SavePng(shot, AFolder, "editor_view_infos.png", "windowless editors");
}

// A 12 x 12 glyph: a green diamond on the bottom-left pixel's colour (drawn transparent).
std::unique_ptr<TcxBitmap> MakeGlyph() {
  auto glyph = std::make_unique<TcxBitmap>(12, 12);
  TcxCanvas& canvas = glyph->cxCanvas();
  // Magenta is the colour to be left out. The diamond must not reach the bottom-left pixel, since
  // that pixel decides which colour is transparent.
  canvas.FillRect(glyph->ClientRect(), TColor(RGB(255, 0, 255)));
  for (int y = 0; y < 12; ++y) {
    // The half-width grows from 0 to 5 and shrinks again: row 0 fills columns 5 and 6, rows 5 and
    // 6 the full width, row 11 columns 5 and 6 again.
    const int half = y < 6 ? y : 11 - y;
    canvas.FillRect(RECT{5 - half, y, 7 + half, y + 1}, TColor(RGB(0, 128, 0)));
  }
  return glyph;
}

// One row of the painter picture. Kind and Native choose the look and feel, while Border frames
// the editor; Gradient is what tells the two Office11 rows apart.
struct TPainterKind {
  const wchar_t* Name;
  TcxLookAndFeelKind Kind;
  bool Native;
  TcxEditBorderStyle Border;  // the stand-alone editors' frame
  bool Gradient;
};

// One windowless editor with a button of every kind, all of them forced into
// AState (the view info's button-state hook), as a grid would paint a cell.
void PaintKindEditor(TcxCanvas& ACanvas, const RECT& R, const TPainterKind& AKind, bool AInplace, int AState,
                     const TBitmap& AGlyph) {
  TcxCustomEditProperties properties(nullptr);
  TcxContainerStyles styles(nullptr, ContainerStyleClassOf<TcxEditStyle>());
  auto& style = *static_cast<TcxEditStyle*>(styles.Style());
  style.LookAndFeel()->SetKind(AKind.Kind);
  style.LookAndFeel()->SetNativeStyle(AKind.Native);
  style.SetTransparentBorder(false);
  style.SetBorderStyle(AKind.Border);
  style.SetGradientButtons(AKind.Gradient);
  style.SetShadow(AState == 4);
  properties.Buttons().Add()->SetKind(bkEllipsis);
  TcxEditButton* glyph = properties.Buttons().Add();
  glyph->SetKind(bkGlyph);
  glyph->SetGlyph(&AGlyph);
  TcxEditButton* text = properties.Buttons().Add();
  text->SetKind(bkText);
  text->SetCaption(L"&Go");
  properties.Buttons().Add()->SetKind(bkDown);
  TcxCustomEditViewData data(properties, style, AInplace);
  data.Enabled = AState != 3;
  // State 2 stands for pressed buttons in an editor that has the focus.
  data.Focused = AState == 2;
  TcxCustomEditViewInfo viewInfo;
  // Indexed by AState, so the order must follow kStateNames. The shadow column, 4, leaves the
  // buttons normal.
  static constexpr TcxEditButtonState kForced[] = {ebsNormal, ebsSelected, ebsPressed, ebsDisabled, ebsNormal};
  // AState is captured by value; the table is static and needs no capture. The hook gives every
  // button the same state, which no single mouse position could do.
  viewInfo.OnGetButtonState = [AState](TcxCustomEditViewInfo*, int, TcxEditButtonState& S) { S = kForced[AState]; };
  // A point near the left edge, away from the buttons, makes the editor itself hot while the hook
  // settles the look of its buttons.
  const POINT inside{R.left + 4, (R.top + R.bottom) / 2};
  data.CalculateEx(ACanvas, R, AState == 1 ? inside : POINT{-1, -1}, cxmbNone, 0, viewInfo, false);
  viewInfo.PaintEx(ACanvas);
}

void DrawPainterKinds(const std::string& AFolder) {
  const TPainterKind kinds[] = {
      {L"Flat", lfFlat, false, ebsFlat, false},
      {L"Standard", lfStandard, false, ebs3D, false},
      {L"UltraFlat", lfUltraFlat, false, ebsUltraFlat, false},
      {L"Office11", lfOffice11, false, ebsOffice11, false},
      {L"Office11 gr.", lfOffice11, false, ebsOffice11, true},
      {L"native", lfStandard, true, ebs3D, false},
  };
  // Five stand-alone states and four in place, where the shadow is left out. Column 6 is therefore
  // state 6 - 5 = 1, "in place hot".
  constexpr int kCellW = 120, kCellH = 24, kColumns = 5 + 4, kLeft = 96;
  constexpr int kWidth = kLeft + kColumns * (kCellW + 8), kHeight = 58 + int(std::size(kinds)) * (kCellH + 10);
  const std::unique_ptr<TcxBitmap> glyph = MakeGlyph();
  TcxBitmap32 shot(kWidth, kHeight, true);
  TcxCanvas& canvas = shot.cxCanvas();
  canvas.Brush().SetColor(TColor(0xE0E0E0));
  canvas.FillRect(shot.ClientRect());
  HDC dc = canvas.Handle();
  Label(dc, 10, 4, L"Painter kinds: ellipsis, glyph, text and arrow buttons, stand-alone (default buttons by the frame), "
                   L"then in place (by the look and feel)");
  for (int column = 0; column < kColumns; ++column)
    Label(dc, kLeft + column * (kCellW + 8), 24,
          std::wstring(column < 5 ? L"" : L"in place ") + kStateNames[column < 5 ? column : column - 5]);
  int y = 44;
  for (const TPainterKind& kind : kinds) {
    Label(dc, 10, y + 4, kind.Name);
    for (int column = 0; column < kColumns; ++column) {
      const int x = kLeft + column * (kCellW + 8);
      const bool inplace = column >= 5;
      PaintKindEditor(canvas, RECT{x, y, x + kCellW, y + kCellH}, kind, inplace, inplace ? column - 5 : column, *glyph);
    }
    y += kCellH + 10;
  }
  shot.MakeOpaque();
  SavePng(shot, AFolder, "editor_painter_kinds.png", "windowless editors by painter kind");
}

// Properties that validate (the base ones leave their OnValidate unasked).
class TPictureEditProperties : public TcxCustomEditProperties {
public:
  TVK_CLASS(TPictureEditProperties, TcxCustomEditProperties)
  TVK_EDIT_PROPERTIES_CLASS(TPictureEditProperties)
  using TcxCustomEditProperties::TcxCustomEditProperties;
  static TcxCustomEditClass ContainerClass();

protected:
  bool CanValidate() override { return true; }
};

// An editor control that shows its display text (the base editor has no
// inner editor to show it), highlighted once selected.
class TPictureEdit : public TcxCustomEdit {
public:
  // Both the inner value and the display value end up in Text, which GetInnerEditText hands back
  // and DoPaint draws. There is no real inner window, so selecting everything is just a flag that
  // changes the painting.
  TVK_CLASS(TPictureEdit, TcxCustomEdit)
  explicit TPictureEdit(TComponent* AOwner, bool AIsInplace = false)
      : TcxCustomEdit(AOwner, AIsInplace, EditPropertiesClassOf<TPictureEditProperties>()) {}
  TcxCustomEditPropertiesClass GetPropertiesClass() const override {
    return EditPropertiesClassOf<TPictureEditProperties>();
  }
  WideString GetInnerEditText() override { return Text; }
  using TcxCustomEdit::SetModifiedAfterEnter;
  WideString Text;
  bool Selected = false;

protected:
  void SetInnerEditValue(const Variant& AValue) override { Text = VarToStr(AValue); }
  void SynchronizeDisplayValue() override { Text = VarToStr(EditValue()); }
  void SelectAll() override { Selected = true; }
  void DoPaint() override {
    // The base paints the frame, background and buttons first; the text then goes on top.
    TcxCustomEdit::DoPaint();
    RECT r = ViewInfo().ClientRect;
    InflateRect(&r, -2, 0);
    HDC dc = Canvas().Handle();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Enabled() ? clWindowText : clGrayText));
    if (Selected) {
      SIZE extent{};
      GetTextExtentPoint32W(dc, Text.c_str(), int(Text.size()), &extent);
      // Centres the mark by the text's measured height, to match DT_VCENTER below: a client area
      // from 3 to 18 and text 13 high give (21 - 13) / 2 = 4.
      const int top = (r.top + r.bottom - extent.cy) / 2;
      // The mark is as wide as the text but stops at the client edge, so a long text does not
      // spread it over the buttons.
      const RECT mark{r.left, top, std::min<LONG>(r.left + extent.cx, r.right), top + extent.cy};
      FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, ColorToRGB(clHighlightText));
    }
    // DT_NOPREFIX keeps an ampersand in the value as a character instead of an underline.
    DrawTextW(dc, Text.c_str(), int(Text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
};

// Defined here rather than in the class because it needs TPictureEdit to be complete.
TcxCustomEditClass TPictureEditProperties::ContainerClass() { return EditClassOf<TPictureEdit>(); }

// Each value is a column, and pesCount their number, so a new state goes before pesCount and needs
// a name at the same place in kEditStateNames.
enum TPictureEditState { pesNormal, pesFocused, pesHot, pesDisabled, pesReadOnly, pesButtonHot, pesButtonPressed,
                         pesValidationError, pesCount };
const wchar_t* const kEditStateNames[] = {L"normal",   L"focused",    L"hot",           L"disabled",
                                          L"read-only", L"button hot", L"button pressed", L"invalid input"};
const wchar_t* const kPainterNames[] = {L"Flat", L"Standard", L"UltraFlat", L"Office11", L"native"};

void DrawEditControls(const std::string& AFolder) {
  constexpr int kCellW = 118, kCellH = 21, kLeft = 80, kWidth = kLeft + pesCount * (kCellW + 8) + 4,
                kHeight = 44 + 5 * (kCellH + 14) + 4;
  TForm form(nullptr, kCreateNew);
  form.SetBounds(0, 0, kWidth, kHeight);
  form.Show();
  SetActiveWindow(form.Handle());
  TcxBitmap32 shot(kWidth, kHeight, true);
  TcxCanvas& canvas = shot.cxCanvas();
  canvas.Brush().SetColor(TColor(0xE0E0E0));
  canvas.FillRect(shot.ClientRect());
  HDC dc = canvas.Handle();
  Label(dc, 10, 4, L"Editor controls with an ellipsis and a down button, by painter style and state");
  for (int state = 0; state < pesCount; ++state) Label(dc, kLeft + state * (kCellW + 8), 24, kEditStateNames[state]);
  // Keeps the editors alive until the picture is saved. They have no owner, only the form as
  // parent.
  std::vector<std::unique_ptr<TPictureEdit>> edits;
  for (int painter = 0; painter < 5; ++painter) {
    const int y = 44 + painter * (kCellH + 14);
    Label(dc, 10, y + 3, kPainterNames[painter]);
    for (int state = 0; state < pesCount; ++state) {
      const int x = kLeft + state * (kCellW + 8);
      std::unique_ptr<TPictureEdit> edit(CreateComponent<TPictureEdit>(nullptr, false));
      TcxLookAndFeel* lookAndFeel = edit->Style()->LookAndFeel();
      lookAndFeel->SetNativeStyle(painter == 4);
      // The first four painters are the enum's values in order, as kPainterNames lists them. The
      // native row sets no kind.
      if (painter < 4) lookAndFeel->SetKind(TcxLookAndFeelKind(painter));
      edit->InternalProperties()->Buttons().Add()->SetKind(bkEllipsis);
      edit->InternalProperties()->Buttons().Add()->SetKind(bkDown);
      // Automatic sizing goes off before the bounds are set, so that the height stays at 21 in
      // every painter style.
      edit->SetAutoSize(false);
      edit->SetParent(&form);
      edit->SetBounds(x, y, kCellW, kCellH);
      edit->SetEditValue(Variant(state == pesReadOnly ? L"read only" : L"12:30"));
      edit->HandleNeeded();
      // Read after the handle is made and the bounds are final. Button 0 is the ellipsis; with no
      // buttons the empty rectangle avoids an index out of range.
      const RECT button = edit->ViewInfo().ButtonCount() > 0 ? edit->ViewInfo().Button(0).Bounds : RECT{};
      const POINT overButton{(button.left + button.right) / 2, kCellH / 2}, overBody{12, kCellH / 2};
      switch (state) {
        case pesFocused:
          edit->SetFocus();
          break;
        case pesDisabled:
          edit->SetEnabled(false);
          break;
        case pesReadOnly:
          edit->InternalProperties()->SetReadOnly(true);
          break;
        case pesValidationError:
          edit->SetFocus();
          // The handler rejects whatever it is given and replaces the text, so the picture shows
          // "12:3x" where the other editors show "12:30".
          edit->InternalProperties()->OnValidate = [](TObject*, Variant& DisplayValue, TCaption& ErrorText,
                                                      bool& Error) {
            Error = true;
            ErrorText = L"Not a time";
            DisplayValue = Variant(L"12:3x");
          };
          // No user has typed here, so the editor is marked as changed by hand before it is
          // validated.
          edit->SetModifiedAfterEnter(true);
          try {
            edit->ValidateEdit(true);
          } catch (const EcxEditValidationError&) {
            // The picture shows what the error leaves: the handler's text, selected, focused.
          }
          break;
        default:
          break;
      }
      if (state == pesHot) edit->UpdateHotTrackState(overBody, cxmbNone, true, 0);
      if (state == pesButtonHot) edit->UpdateHotTrackState(overButton, cxmbNone, true, 0);
      if (state == pesButtonPressed) edit->UpdateHotTrackState(overButton, cxmbLeft, true, ssLeft);
      // The remaining states are told that the mouse is outside, so the real cursor's place cannot
      // turn one of them hot.
      if (state != pesHot && state != pesButtonHot && state != pesButtonPressed)
        edit->UpdateHotTrackState(POINT{-1, -1}, cxmbNone, true, 0);
      // Painted inside the loop because only one editor can hold the focus: the next SetFocus
      // takes it from this one.
      PaintAt(dc, *edit, x, y);
      // Painted: the focus may leave it without the error coming back.
      edit->InternalProperties()->OnValidate = nullptr;
      edits.push_back(std::move(edit));
    }
  }
  shot.MakeOpaque();
  SavePng(shot, AFolder, "editor_controls.png", "editor controls");
  // The editors go while the form, their parent, still exists.
  edits.clear();
}

}  // namespace

int main(int argc, char** argv) {
  return RunScreenshotProgram(argc, argv, "editor_screens", kEditorsLibrarySteps, [](const std::string& AFolder) {
    DrawPaintServices(AFolder);
    DrawEditors(AFolder);
    DrawPainterKinds(AFolder);
    DrawEditControls(AFolder);
  });
}
