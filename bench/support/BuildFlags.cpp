// Every benchmark first says how it was built: a figure of an unoptimised
// build is no figure of the module.
#include <cstdio>

namespace {

const bool gBuildPrinted = [] {
  std::printf("build: %s, compiler flags \"%s\"\n", TVK_BUILD_TYPE_NAME, TVK_BUILD_FLAGS);
  return true;
}();

}  // namespace
