// What showing a frame costs on the display there is: the backend's present of an 800 x 600
// window, the whole client area and the size of one button. On X11 (SDL) that is the blit
// into the window surface and its update; on Wayland the copy into a free shared-memory
// buffer, its attach, damage and commit. On Wayland a frame goes only once the compositor
// answered the last one's frame callback: each round waits for that, outside the timing, so
// that every round commits a frame (the "frames" counter says so); on X11 each round waits a
// frame of 60 Hz likewise, so that both present from the same (colder) state, as a program
// does that shows a change now and then. Needs a display (WAYLAND_DISPLAY or DISPLAY;
// --backend=wayland or --backend=x11 to choose, --scale=2 for twice the pixels); ends with
// exit code 1 and one line without. The client's side only: the compositor's or X server's
// work is not in the figures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backend/select.h"
#include "platform/backend/wayland.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"

namespace {

std::shared_ptr<qv::QvpDialog> dialog;

// Until the compositor takes a new frame for the dialog; on X11, a frame's time.
void waitForFrame() {
  auto* wl = dynamic_cast<qv::WaylandBackend*>(&qv::backend());
  if (!wl) {
    usleep(16667);
    return;
  }
  while (!wl->readyToShow(*dialog) && !wl->lost()) {
    wl->pumpInput(false, [](const qv::InputEvent&) {});
    usleep(100);
  }
}

void present(benchmark::State& state, qv::DeviceRect rect) {
  cairo_surface_t* buffer = qv::backBufferOf(*dialog);
  auto* wl = dynamic_cast<qv::WaylandBackend*>(&qv::backend());
  const int before = wl ? wl->framesShown(*dialog) : 0;
  for (auto _ : state) {
    state.PauseTiming();
    waitForFrame();
    state.ResumeTiming();
    qv::backend().present(*dialog, buffer, {rect});
  }
  if (wl)
    state.counters["frames"] =
        double(wl->framesShown(*dialog) - before) / double(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  qv::BackendChoice choice = qv::BackendChoice::Any;
  int scale = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--backend=", 10) == 0) {
      if (!qv::parseBackendChoice(argv[i] + 10, choice)) {
        std::fprintf(stderr, "present_bench: the backend must be wayland or x11\n");
        return 2;
      }
    } else if (std::strncmp(argv[i], "--scale=", 8) == 0) {
      scale = std::atoi(argv[i] + 8);
    } else {
      continue;
    }
    argv[i][0] = '\0';  // not for Google Benchmark
  }
  benchmark::Initialize(&argc, argv);
  std::string why;
  auto b = qv::makeBackend(choice, &why, scale);
  if (!b || b->headless()) {
    std::fprintf(stderr, "present_bench: needs a display: %s\n", why.c_str());
    return 1;
  }
  std::printf("backend: %s, scale %g\n", why.c_str(), b->scale());
  qv::setBackend(std::move(b));
  dialog = qv::New<qv::QvpDialog>(nullptr, nullptr, qv::Value::array({0, 0}),
                                  qv::Value::array({800, 600}));
  dialog->title = "present_bench";
  dialog->Create();
  dialog->Show();
  qv::dispatchPending();
  waitForFrame();
  // A fixed count: on Wayland every round waits a frame of the compositor's (16 ms at 60 Hz)
  // outside the timing, which a count by time would multiply into minutes.
  constexpr int kRounds = 300;
  benchmark::RegisterBenchmark("BM_PresentWhole", present, qv::DeviceRect{0, 0, 800, 600})
      ->Iterations(kRounds);
  benchmark::RegisterBenchmark("BM_PresentButton", present, qv::DeviceRect{200, 360, 100, 40})
      ->Iterations(kRounds);
  benchmark::RunSpecifiedBenchmarks();
  dialog->Destroy();
  dialog.reset();
  qv::setBackend(nullptr);
  return 0;
}
