#pragma once
// A benchmark that checks counts takes "--counts": it then checks them once
// and measures nothing (the tests run it so, label benchcounts), and its exit
// code says whether every count matched.
#include <cstring>

namespace bench {

inline bool CountsOnly(int argc, char** argv) {
  for (int k = 1; k < argc; ++k)
    if (std::strcmp(argv[k], "--counts") == 0) return true;
  return false;
}

}  // namespace bench
