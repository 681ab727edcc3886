// An assign that draws its source (a graphic of another kind) into a new
// image: a source whose drawing raises leaves the target's picture as it was,
// the error reaches the caller, and the target still tells its later changes.
#include "AssignRows.h"
#include "DamagedSources.h"
#include "Layouts.h"
#include "Subjects.h"
#include "support/FolderTests.h"

#include "AlphaImage.h"

namespace loadsandassigns_test {
namespace {

using namespace tvk;

TEST(DrawnAssigns, ASourceWhoseDrawingRaisesLeavesThePictureAndItsTells) {
  TGraphicSubject subject(PaintedGraphic<TAlphaBitmap>(false), nullptr, ChangePicture);
  const std::string before = subject.State();
  const int told = subject.Told();
  TRaisingMetafile source;
  EXPECT_THROW(subject.Graphic().Assign(source), EInvalidGraphicOperation);
  EXPECT_EQ(before, subject.State());
  EXPECT_EQ(told, subject.Told());
  subject.Change();
  EXPECT_GT(subject.Told(), told);
  EXPECT_NE(before, subject.State());
}

}  // namespace
}  // namespace loadsandassigns_test
