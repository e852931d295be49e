// The window layer's shortcuts (cached geometry, kept drawing contexts, repaints dropped as
// drawn already) against the literal repaint, on a small tree of overlapping windows with
// and without backgrounds. The same random changes are made twice, with the shortcuts on
// and off; after every change and the repaints it queues, the pictures must be the same.
#include <cstdint>
#include <random>
#include <string>

#include "gui_fixture.h"
#include "platform/gui/inspect.h"

namespace qv::testing {
namespace {

// A window that draws a translucent disc: drawing it twice over itself darkens the edge,
// so a repaint that does not start from what lies behind shows.
class Disc : public QvpStatic {
 public:
  double red = 0.2;
  void Paint() override {
    auto ps = presSpace();
    auto cr = ps->beginDrawing();
    if (!cr) return;
    const DeviceRect r = deviceRectOf(*this);
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_set_source_rgba(cr.get(), red, 0.1, 0.8, 0.5);
    cairo_arc(cr.get(), r.w / 2.0, r.h / 2.0, std::min(r.w, r.h) / 2.0, 0, 6.3);
    cairo_fill(cr.get());
    ps->endDrawing(r);
  }
};

std::uint64_t hashOf(Window& w) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint32_t p : test::allPixels(backBufferOf(w))) h = (h ^ p) * 1099511628211ull;
  return h;
}

std::vector<std::uint64_t> play(const RepaintShortcuts& shortcuts, int scale,
                                std::vector<std::string>* steps) {
  GuiContext gui;
  installHeadlessBackend(Size{1280, 1024}, scale);
  setRepaintShortcuts(shortcuts);
  auto dlg = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({160, 120}));
  dlg->Create();
  auto da = dlg->DrawingArea();
  da->SetColorBG(rgb(200, 60, 40));
  std::vector<std::shared_ptr<Disc>> discs;
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int i = 0; i < 6; ++i) {
    // Some inside others: the last two are children of the first.
    WindowPtr parent = i >= 4 ? WindowPtr(discs[0]) : WindowPtr(da);
    auto d = New<Disc>(parent, nullptr, Value::array({pick(100), pick(80)}),
                       Value::array({20 + pick(50), 20 + pick(40)}));
    d->Create();
    d->SetColorBG(i % 2 ? -255 : rgb(pick(256), pick(256), pick(256)));
    discs.push_back(d);
  }
  dispatchPending();

  std::vector<std::uint64_t> hashes;
  for (int step = 0; step < 600; ++step) {
    auto& d = discs[static_cast<std::size_t>(pick(6))];
    std::string what;
    switch (pick(9)) {
      case 0:
        d->InvalidateRect(), what = "invalidate";
        break;
      case 1: {
        const int x = pick(60) - 10, y = pick(60) - 10;
        d->InvalidateRect(Value::array({x, y, x + pick(40), y + pick(40)}));
        what = "invalidate a part";
        break;
      }
      case 2:
        da->InvalidateRect(Value::array({pick(160), pick(120), pick(160), pick(120)})),
            what = "area part";
        break;
      case 3:
        d->SetColorBG(pick(2) ? -255 : rgb(pick(256), pick(256), pick(256))), what = "background";
        break;
      case 4:
        d->SetSize(Size{double(10 + pick(60)), double(10 + pick(50))}), what = "size";
        break;
      case 5:
        d->SetPos(Point{double(pick(120) - 10), double(pick(90) - 10)}), what = "position";
        break;
      case 6:
        d->red = pick(10) / 10.0, d->Paint(), what = "direct paint";
        break;
      case 7:
        pick(2) ? d->Hide() : d->Show(), what = "hide or show";
        break;
      default:
        d->red = pick(10) / 10.0, d->InvalidateRect(), da->InvalidateRect(), what = "both";
        break;
    }
    if (steps) steps->push_back(what);
    drain();
    dispatchPending();
    hashes.push_back(hashOf(*dlg));
  }
  setRepaintShortcuts({});
  return hashes;
}

// On back buffers of scale 1 and of scale 2.
TEST_F(GuiTest, ShortcutsLeaveTheLiteralRepaintsPicturesAfterEveryChange) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    std::vector<std::string> steps;
    const auto literal = play(RepaintShortcuts::none(), scale, &steps);
    // Each shortcut that these windows meet alone (they draw no text), then all together.
    const RepaintShortcuts runs[] = {{true, false, false, false, false, false},
                                     {false, true, false, false, false, false},
                                     {false, false, true, false, false, false},
                                     {false, false, false, true, false, false},
                                     {}};
    for (const auto& r : runs) {
      SCOPED_TRACE(std::string("geometry ") + (r.cacheGeometry ? "kept" : "afresh") + ", context " +
                   (r.reuseDrawingContext ? "kept" : "afresh") + ", paint once " +
                   (r.paintOnce ? "on" : "off") + ", shapes " + (r.cacheShapes ? "kept" : "drawn"));
      const auto fast = play(r, scale, nullptr);
      ASSERT_EQ(literal.size(), fast.size());
      for (std::size_t i = 0; i < literal.size(); ++i)
        ASSERT_EQ(literal[i], fast[i])
            << "the pictures differ after step " << i << " (" << steps[i] << ")";
    }
  }
}

}  // namespace
}  // namespace qv::testing
