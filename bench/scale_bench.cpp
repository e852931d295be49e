// How the active controls' costs grow with their number: N ActiveText captions in a grid
// on one drawing area (1000 x 800), N = 10, 100 and 1000. Timed: a hover transition (the
// motion that enters a caption, with the whole-area repaint it queues) and a motion inside
// the hovered caption, with the capture granted and with it refused (then every motion is
// routed by hit-testing the drawing area's children).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "controls/ActiveText.h"
#include "platform/backend/headless.h"
#include "platform/gui/app.h"
#include "platform/gui/detail.h"

namespace {

using namespace qv;

struct Grid {
  GuiContext gui;
  HeadlessBackend& hb = installHeadlessBackend();
  std::shared_ptr<QvpDialog> dlg =
      New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({1000, 800}));
  std::vector<std::shared_ptr<ActiveText>> captions;

  explicit Grid(int n, bool refuseCapture) {
    dlg->Create();
    auto area = dlg->DrawingArea();
    area->SetColorBG(16777216.0 + 200 + 200 * 256 + 255 * 65536);
    const int columns = 40;
    for (int i = 0; i < n; ++i) {
      auto c = New<ActiveText>(area, nullptr,
                               Value::array({5 + 25 * (i % columns), 5 + 32 * (i / columns)}));
      c->Caption = std::to_string(i % 100);
      c->Create();
      captions.push_back(c);
    }
    dlg->Show();
    hb.setCaptureFails(refuseCapture);
    dispatchPending();
  }

  std::pair<int, int> centre(int i) {
    const DeviceRect r = WindowNode::of(*captions[static_cast<std::size_t>(i)]).deviceRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  void settle() {
    dispatchPending();
    hb.clearPresented();
  }
};

void BM_HoverTransition(benchmark::State& state) {
  Grid g(static_cast<int>(state.range(0)), false);
  const auto [x, y] = g.centre(static_cast<int>(state.range(0)) / 2);
  for (auto _ : state) {
    g.hb.motion(*g.dlg, x, y);
    g.settle();
    state.PauseTiming();
    g.hb.motion(*g.dlg, 999, 799);
    g.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HoverTransition)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void motionInside(benchmark::State& state, bool refuseCapture) {
  Grid g(static_cast<int>(state.range(0)), refuseCapture);
  const auto [x, y] = g.centre(static_cast<int>(state.range(0)) / 2);
  g.hb.motion(*g.dlg, x, y);
  g.settle();
  Value mp1, mp2;
  ObjectPtr target;
  int dx = 0;
  for (auto _ : state) {
    dx ^= 1;
    g.hb.motion(*g.dlg, x + dx, y);
    const int code = APPEVENT(mp1, mp2, target);
    static_cast<Window*>(target.get())->handleEvent(code, mp1, mp2);
  }
  if (eventsPending()) state.SkipWithError("the motion changed something");
}
void BM_MotionInside(benchmark::State& s) { motionInside(s, false); }
void BM_MotionInsideWithoutCapture(benchmark::State& s) { motionInside(s, true); }
BENCHMARK(BM_MotionInside)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_MotionInsideWithoutCapture)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
