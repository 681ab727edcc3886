#pragma once
// A red 4 x 4 bitmap as the text a picture cell of a tree list holds.
#include "Graphics.h"
#include "dxExUtils.h"

#include <memory>
#include <string>

namespace testsupport {

inline std::wstring RedPictureText() {
  tvk::TPicture red;
  auto bitmap = std::make_unique<tvk::TBitmap>();
  bitmap->SetSize(4, 4);
  bitmap->Canvas().Brush().SetColor(tvk::clRed);
  bitmap->Canvas().FillRect(RECT{0, 0, 4, 4});
  red.SetGraphic(std::move(bitmap));
  return tvk::SavePictureToText(&red);
}

}  // namespace testsupport
