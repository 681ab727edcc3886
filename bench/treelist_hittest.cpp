// Moves the mouse 10,000 times over a shown tree list of 1,000 and of
// 100,000 expanded nodes: once through GetHitInfo alone, once through
// WM_MOUSEMOVE with hot tracking on. Prints the draw infos and the draw-info
// rows built per hit test and per move (goal: equal for both sizes: only the
// rows in view are laid out), and the times.
#include <chrono>
#include <cstdio>
#include <memory>

#include "BenchTreeList.h"
#include "Forms.h"
#include "TreeList.h"

using namespace tvk;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kColumns = 3;
constexpr int kMoves = 10000;

// A point of a fixed walk over the client area: every part of it is visited.
POINT Probe(int i, int width, int height) { return POINT{(i * 37) % width, (i * 53) % height}; }

void Run(int parents, int children) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(0, 0, 400, 480);
  auto* tree = new TBenchTreeList<kColumns>(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 300, 400);
  tree->BeginUpdate();
  for (int i = 0; i < parents; ++i) {
    TdxTreeListNode* parent = tree->Add();
    for (int k = 0; k < children; ++k) parent->AddChild();
  }
  tree->EndUpdate();
  tree->FullExpand();
  form->Show();
  tree->SetTopIndex(tree->AbsoluteCount() / 2);
  UpdateWindow(tree->Handle());
  const RECT client = tree->ClientRect();
  const int width = client.right, height = client.bottom;

  tree->ResetPaintStats();
  auto start = Clock::now();
  int hits = 0;
  for (int i = 0; i < kMoves; ++i) hits += tree->GetHitInfo(Probe(i, width, height)).Node != nullptr;
  const double hitMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const TdxTreeListPaintStats hitStats = tree->PaintStats();

  tree->SetOptionsEx(tree->OptionsEx() | OptionBit(aoHotTrack));
  tree->ResetPaintStats();
  start = Clock::now();
  for (int i = 0; i < kMoves; ++i) {
    const POINT p = Probe(i, width, height);
    SendMessageW(tree->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(WORD(p.x), WORD(p.y)));
  }
  const double moveMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const TdxTreeListPaintStats moveStats = tree->PaintStats();

  std::printf("%7d nodes, %d rows in view: hit tests: %d on nodes, draw infos per test %.2f, rows per test %.2f, "
              "%.4f ms per test\n",
              tree->AbsoluteCount(), tree->RowCount(), hits, double(hitStats.DrawInfos) / kMoves,
              double(hitStats.DrawInfoRows) / kMoves, hitMs / kMoves);
  std::printf("%7d nodes: mouse moves with hot tracking: draw infos per move %.2f, rows per move %.2f, "
              "%.4f ms per move (without painting)\n",
              tree->AbsoluteCount(), double(moveStats.DrawInfos) / kMoves, double(moveStats.DrawInfoRows) / kMoves,
              moveMs / kMoves);
  form->Hide();
}

}  // namespace

int main() {
  Run(10, 99);
  Run(1000, 99);
  return 0;
}
