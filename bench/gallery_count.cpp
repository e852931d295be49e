// A fixed number of the gallery's full repaints or ShadowButton hover transitions at one
// scale, for counting instructions with callgrind, which is steadier than time on a
// shared machine: run it for two counts and divide the difference by theirs.
//
//   gallery_count repaint|hover SCALE COUNT
//
//   valgrind --tool=callgrind --callgrind-out-file=a.out build/bench/gallery_count repaint 1.5 100
//   valgrind --tool=callgrind --callgrind-out-file=b.out build/bench/gallery_count repaint 1.5 600
//   (the two "summary:" lines' difference / 500 is one repaint)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/gallery_fixture.h"

int main(int argc, char** argv) {
  const std::string what = argc == 4 ? argv[1] : "";
  const double scale = argc == 4 ? std::atof(argv[2]) : 0;
  const long count = argc == 4 ? std::atol(argv[3]) : 0;
  if ((what != "repaint" && what != "hover") || !(scale >= 1 && scale <= 4) || count < 1) {
    std::fprintf(stderr, "usage: gallery_count repaint|hover SCALE COUNT\n");
    return 2;
  }
  qvbench::Gallery g(QV_SAMPLE_DIR, scale);
  auto button = g.control<qv::ShadowButton>("Color");
  const auto [x, y] = qvbench::Gallery::centre(*button);
  g.moveTo(qvbench::Gallery::kEmptyX, qvbench::Gallery::kEmptyY);
  g.settle();
  for (long i = 0; i < count; ++i) {
    if (what == "repaint") {
      g.oDa->InvalidateRect();
      g.settle();
    } else {
      g.moveTo(x, y);
      g.settle();
      if (!button->IsShadow) {
        std::fprintf(stderr, "gallery_count: no hover look\n");
        return 1;
      }
      g.moveTo(qvbench::Gallery::kEmptyX, qvbench::Gallery::kEmptyY);
      g.settle();
    }
  }
  return 0;
}
