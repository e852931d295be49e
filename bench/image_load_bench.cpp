// Loading pictures: the program's 200 x 100 resource, and a 2000 x 2000 file as a 24-bit
// BMP and as an RGB PNG, each from a fresh bitmap object to the finished Cairo surface.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/draw/bitmap.h"

namespace {

using namespace qv;

// Side of both generated pictures in pixels; loadFile takes a load as good only when the width
// read back equals it.
constexpr int kSide = 2000;

// A picture with gradients and detail, so that the PNG compresses as a photo-like image
// does, not as a flat colour.
unsigned char channel(int x, int y, int c) {
  // The sine-cosine product lies in [-1, 1], so v spans 0 to 255; at x = y = 0 the sine is 0 and v
  // is 127.5, stored as 127.
  const double v = 127.5 + 127.5 * std::sin(x * 0.011 * (c + 1) + y * 0.007 * (3 - c)) *
                               std::cos((x ^ y) * 0.003);
  return static_cast<unsigned char>(v);
}

// The process id in the name keeps parallel runs apart; main removes the same two names when the
// benchmarks end.
std::string tempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("qv_bench_" + std::to_string(getpid()) + "_" + name))
      .string();
}

// Appends v low byte first, as BMP headers store numbers: put(b, 54, 4) adds 54, 0, 0, 0.
void put(std::vector<unsigned char>& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back((v >> (8 * i)) & 0xff);
}

const std::string& bmpFile() {
  // Built once, on the first benchmark that asks, so the writing stays outside every timed loop.
  static const std::string path = [] {
    // 2000 pixels of 3 bytes make 6000 bytes per row, a multiple of 4, so rows need no padding; 54
    // is the 14-byte file header plus the 40-byte info header.
    const std::uint32_t stride = kSide * 3, offset = 54;
    std::vector<unsigned char> b{'B', 'M'};
    put(b, offset + stride * kSide, 4);
    put(b, 0, 4);
    put(b, offset, 4);
    put(b, 40, 4);
    // A positive height means rows are stored bottom to top, which is why the loop below writes
    // row 1999 first.
    put(b, kSide, 4);
    put(b, kSide, 4);
    put(b, 1, 2);
    put(b, 24, 2);
    put(b, 0, 4);
    put(b, stride * kSide, 4);
    put(b, 3780, 4);
    put(b, 3780, 4);
    put(b, 0, 4);
    put(b, 0, 4);
    for (int row = kSide - 1; row >= 0; --row)
      for (int x = 0; x < kSide; ++x)
        for (int c : {2, 1, 0}) b.push_back(channel(x, row, c));
    std::string p = tempPath("2000.bmp");
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

const std::string& pngFile() {
  static const std::string path = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    // Cairo asks for a flush before writing its pixel data directly and mark_dirty afterwards.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
            0xff000000u | std::uint32_t{channel(x, y, 0)} << 16 |
            std::uint32_t{channel(x, y, 1)} << 8 | channel(x, y, 2);
    cairo_surface_mark_dirty(s);
    std::string p = tempPath("2000.png");
    cairo_surface_write_to_png(s, p.c_str());
    cairo_surface_destroy(s);
    return p;
  }();
  return path;
}

void BM_LoadResource200x100(benchmark::State& state) {
  for (auto _ : state) {
    auto bm = QvpBitmap::New();
    if (!bm->Load(Value(), Value(100))) state.SkipWithError("resource 100 did not load");
  }
}
BENCHMARK(BM_LoadResource200x100)->Unit(benchmark::kMicrosecond);

void loadFile(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto bm = QvpBitmap::New();
    if (!bm->LoadFile(Value(path)) || bm->xSize() != kSide)
      state.SkipWithError("file did not load");
  }
}

void BM_LoadBmp2000x2000(benchmark::State& state) { loadFile(state, bmpFile()); }
BENCHMARK(BM_LoadBmp2000x2000)->Unit(benchmark::kMillisecond);

void BM_LoadPng2000x2000(benchmark::State& state) { loadFile(state, pngFile()); }
BENCHMARK(BM_LoadPng2000x2000)->Unit(benchmark::kMillisecond);

}  // namespace

// A main of its own so that the generated files are deleted after the runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(tempPath("2000.bmp"));
  std::filesystem::remove(tempPath("2000.png"));
  return 0;
}
