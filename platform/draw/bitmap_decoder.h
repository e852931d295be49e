// BitmapDecoder: BMP and PNG pictures decoded by gdk-pixbuf, the desktop's image loader,
// into premultiplied ARGB32 Cairo surfaces.
//
// The loader reads every BMP layout in use (OS/2 and Windows headers of 12 to 124 bytes,
// 1 to 32 bits, RLE4 and RLE8, bit fields, top-down rows) and PNG in every colour type and
// depth. This wrapper adds what a program needs on top: the pixel count is checked before
// any pixel buffer is made, a picture whose rows did not all arrive is refused, and the
// pixels nobody wrote are transparent, never left as they came from the allocator.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv {

// Largest picture accepted, in pixels (width x height).
inline constexpr std::int64_t kMaxBitmapPixels = 16 * 1024 * 1024;
// Most bytes read from an image file: any picture within the pixel limit fits.
inline constexpr std::int64_t kMaxBitmapFileBytes = kMaxBitmapPixels * 4 + 64 * 1024 * 1024;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

class BitmapDecoder {
 public:
  BitmapDecoder();
  ~BitmapDecoder();
  BitmapDecoder(const BitmapDecoder&) = delete;
  BitmapDecoder& operator=(const BitmapDecoder&) = delete;

  // Passes the next bytes of the file on. False once the picture is refused: further
  // bytes would not change that, so the caller can stop reading.
  bool write(const unsigned char* data, std::size_t size);
  // Ends the input: the whole picture, or null when it was refused or incomplete.
  SurfacePtr finish();

 private:
  struct Loader;
  std::unique_ptr<Loader> loader_;
};

// Decodes a picture held in memory; null for anything it cannot read safely.
SurfacePtr decodeImage(const unsigned char* data, std::size_t size);
// Decodes the picture in a regular file (a link to one is followed); null for anything
// else: no such file, a folder, a FIFO or device, a file past kMaxBitmapFileBytes.
SurfacePtr decodeImageFile(const std::string& path);

}  // namespace qv
