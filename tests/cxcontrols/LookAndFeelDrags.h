#pragma once
// The look-and-feel classes whose part is dragged at every length
// (DragsAtEveryLengthTest.cpp), for the check that every class tracking the
// pointer has a row (CaptureColumnTest.cpp).
#include <set>
#include <string>

namespace cxcontrols_test {

std::set<std::string> DraggedAtEveryLength();

}  // namespace cxcontrols_test
