// The inspector's walks over its rows (settings read again, defaults
// restored, rows copied from another inspector) run a program's row class,
// which frees a row the walk has yet to reach: that row is never touched and
// every living row is handled once. The rows live on guarded pages.
#include <functional>
#include <map>
#include <utility>

#include "RowsFixture.h"
#include "support/FreedObjectWatch.h"

using namespace tvk;

namespace inspector_test {

namespace {

// A program's text row: counts the notices it hears; the first one heard
// runs Act.
class TProgramRow : public TdxInspectorTextRow {
public:
  TVK_INSPECTOR_ROW(TProgramRow, TdxInspectorTextRow)
  using TdxInspectorTextRow::TdxInspectorTextRow;
  static inline std::function<void()> Act;
  static inline std::map<WideString, int> Heard;
  void SettingsChanged() override { Hear(); }
  void RestoreDefaults() override {
    TdxInspectorTextRow::RestoreDefaults();
    Hear();
  }

private:
  void Hear() {
    ++Heard[Name()];
    if (auto act = std::exchange(Act, nullptr)) act();
  }
};

}  // namespace

TEST_F(RowsFixture, ARowWalkWhoseProgramRowFreesALaterRowTouchesItNotAndHandlesTheRestOnce) {
  enum class TWalk { Settings, Defaults, Copy };
  struct TCase {
    const char* Name;
    TWalk Walk;
  };
  for (const TCase& c : {TCase{"settings read again", TWalk::Settings}, TCase{"defaults restored", TWalk::Defaults},
                         TCase{"rows copied", TWalk::Copy}}) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    TForm otherForm(nullptr, kCreateNew);
    auto* source = CreateComponent<TRowInspector>(&otherForm);
    source->SetName(L"Src");
    TCustomdxInspectorControl* walked = c.Walk == TWalk::Copy ? source : Insp;
    TdxInspectorRow* rows[3];
    for (int i = 0; i < 3; ++i) {
      rows[i] = CreateComponent<testsupport::TGuarded<TProgramRow>>(c.Walk == TWalk::Copy ? &otherForm : Form.get());
      rows[i]->SetName(L"P" + std::to_wstring(i));
      walked->AddRow(rows[i]);
    }
    TProgramRow::Heard.clear();
    TdxInspectorRow* second = rows[1];
    TProgramRow::Act = [&second] { delete std::exchange(second, nullptr); };
    switch (c.Walk) {
      case TWalk::Settings: Insp->Perform(CM_WININICHANGE, 0, 0); break;
      case TWalk::Defaults: Insp->RestoreRowsDefaults(); break;
      case TWalk::Copy: Insp->AssignRows(source); break;
    }
    TProgramRow::Act = nullptr;
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0, watch.Touches());
    if (c.Walk == TWalk::Copy) {
      EXPECT_EQ(Order(), (std::vector<std::wstring>{L"P0", L"P2"}));
    } else {
      EXPECT_EQ((std::map<WideString, int>{{L"P0", 1}, {L"P2", 1}}), TProgramRow::Heard);
    }
    delete rows[0];
    delete rows[2];
    Insp->ClearRows();
  }
}

}  // namespace inspector_test
