// What showing a frame costs on the display there is: the SDL backend's present of an
// 800 x 600 window (the window surface on X11, shared-memory buffers of our own on Wayland),
// the whole client area and the size of one button. Needs a display (DISPLAY or
// WAYLAND_DISPLAY, SDL_VIDEODRIVER to choose); ends with exit code 1 and one line without.
// The client's side only: the compositor's or X server's work is not in the figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/backend/select.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"

namespace {

std::shared_ptr<qv::QvpDialog> dialog;

void present(benchmark::State& state, qv::DeviceRect rect) {
  cairo_surface_t* buffer = qv::backBufferOf(*dialog);
  for (auto _ : state) qv::backend().present(*dialog, buffer, {rect});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string why;
  auto b = qv::makeDefaultBackend(false, &why);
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
  benchmark::RegisterBenchmark("BM_PresentWhole", present, qv::DeviceRect{0, 0, 800, 600});
  benchmark::RegisterBenchmark("BM_PresentButton", present, qv::DeviceRect{200, 360, 100, 40});
  benchmark::RunSpecifiedBenchmarks();
  dialog->Destroy();
  dialog.reset();
  qv::setBackend(nullptr);
  return 0;
}
