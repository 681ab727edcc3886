// Windowless editors as a grid paints its cells: 10,000 times a view data is
// made for a two-button editor, lays out a view info and paints it into a
// bitmap. The first paint fills the solid-brush cache; the others make no
// brush and leave the GDI object count where it was.
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "cxEditPaintUtils.h"
#include "cxEditViewInfo.h"
#include "dxCore.h"

#include <chrono>
#include <cstdio>

using namespace tvk;

namespace {

void PaintOnce(TcxCustomEditProperties& AProperties, TcxCustomEditStyle& AStyle, TcxCanvas& ACanvas, int ARow) {
  TcxCustomEditViewData data(AProperties, AStyle, false);
  TcxCustomEditViewInfo viewInfo;
  const RECT bounds{0, (ARow % 10) * 22, 160, (ARow % 10) * 22 + 22};
  // Every third cell under the mouse, so hot buttons are painted too.
  const POINT p = ARow % 3 == 0 ? POINT{150, bounds.top + 10} : POINT{-1, -1};
  data.CalculateEx(ACanvas, bounds, p, cxmbNone, 0, viewInfo, false);
  viewInfo.PaintEx(ACanvas);
}

}  // namespace

int main() {
  for (const TInitStep& step : LookAndFeelSteps()) step.Startup();
  for (const TInitStep& step : LookAndFeelEditorsSteps()) step.Startup();
  {
    TcxCustomEditProperties properties(nullptr);
    properties.Buttons().Add()->SetKind(bkEllipsis);
    properties.Buttons().Add()->SetKind(bkDown);
    TcxContainerStyles styles(nullptr, ContainerStyleClassOf<TcxEditStyle>());
    auto& style = *static_cast<TcxEditStyle*>(styles.Style());
    style.LookAndFeel()->SetNativeStyle(false);
    style.SetBorderStyle(ebsSingle);
    TcxBitmap32 target(160, 220, true);
    TcxCanvas& canvas = target.cxCanvas();

    PaintOnce(properties, style, canvas, 0);
    const int brushesAfterFirst = SolidBrushCache() ? SolidBrushCache()->CreatedCount() : 0;
    const DWORD gdiAfterFirst = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);

    constexpr int kPaints = 10000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPaints; ++i) PaintOnce(properties, style, canvas, i);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();

    const int brushes = SolidBrushCache() ? SolidBrushCache()->CreatedCount() : 0;
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    std::printf("windowless editor paints: %d of a two-button editor, %.2f us per editor\n", kPaints, us / kPaints);
    std::printf("  brushes made by the first paint %d, by the others %d\n", brushesAfterFirst, brushes - brushesAfterFirst);
    if (gdiAfterFirst == 0) std::printf("  GDI objects: the system reports no count\n");
    else std::printf("  GDI objects after the first paint %lu, after all %lu\n", static_cast<unsigned long>(gdiAfterFirst),
                     static_cast<unsigned long>(gdi));
  }
  auto editors = LookAndFeelEditorsSteps();
  for (std::size_t i = editors.size(); i-- > 0;) editors[i].Shutdown();
  auto library = LookAndFeelSteps();
  for (std::size_t i = library.size(); i-- > 0;) library[i].Shutdown();
  DxCoreUnitShutdown();
  return 0;
}
