#include "platform/draw/png.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/draw/device.h"
#include "platform/draw/snap.h"

namespace qv {

namespace {

// The PNG's bytes go to an open file; the first failed write keeps its errno.
struct PngSink {
  std::FILE* file = nullptr;
  int error = 0;
};

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PngSink*>(closure);
  if (length > 0 && std::fwrite(data, 1, length, sink->file) != length) {
    sink->error = errno ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool writePng(cairo_surface_t* surface, const DeviceRect& rect, const std::string& path,
              std::string* why) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return fail(why, "there is no picture to write");
  if (path.empty()) return fail(why, "no file name was given");
  cairo_surface_flush(surface);
  DeviceRect r = intersect(rect, bufferRect(surface));
  if (r.empty()) return fail(why, "the part asked for lies outside the picture");
  // The buffer's own pixels, row by row: painting it through Cairo would apply its device
  // scale and shrink the picture back to one pixel for each logical pixel.
  const DeviceRect px = intersect(devicePixelsOf(r, bufferScale(surface)),
                                  DeviceRect{0, 0, cairo_image_surface_get_width(surface),
                                             cairo_image_surface_get_height(surface)});
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> part(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px.w, px.h), cairo_surface_destroy);
  if (cairo_surface_status(part.get()) != CAIRO_STATUS_SUCCESS)
    return fail(why, cairo_status_to_string(cairo_surface_status(part.get())));
  const unsigned char* from = cairo_image_surface_get_data(surface);
  const int fromStride = cairo_image_surface_get_stride(surface);
  unsigned char* to = cairo_image_surface_get_data(part.get());
  const int toStride = cairo_image_surface_get_stride(part.get());
  for (int y = 0; y < px.h; ++y)
    std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride,
                from + static_cast<std::ptrdiff_t>(px.y + y) * fromStride +
                    static_cast<std::ptrdiff_t>(px.x) * 4,
                static_cast<std::size_t>(px.w) * 4);
  cairo_surface_mark_dirty(part.get());
  PngSink sink;
  sink.file = std::fopen(path.c_str(), "wb");
  if (!sink.file) return fail(why, std::strerror(errno));
  // Only a file of our own making is removed after a failure, never a device or the like.
  struct stat st {};
  const bool regular = ::fstat(fileno(sink.file), &st) == 0 && S_ISREG(st.st_mode);
  errno = 0;
  const cairo_status_t status = cairo_surface_write_to_png_stream(part.get(), writeToSink, &sink);
  // Closing flushes what stdio still holds: its failure is a failed write too.
  errno = 0;
  if (std::fclose(sink.file) != 0 && sink.error == 0) sink.error = errno ? errno : EIO;
  if (status == CAIRO_STATUS_SUCCESS && sink.error == 0) return true;
  if (regular) std::remove(path.c_str());
  return fail(why, sink.error ? std::strerror(sink.error) : cairo_status_to_string(status));
}

}  // namespace qv
