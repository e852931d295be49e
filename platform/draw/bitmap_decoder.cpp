#include "platform/draw/bitmap_decoder.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// Enough bytes to tell the formats apart.
constexpr std::size_t kSignatureBytes = 8;
// Files are read, and memory is handed to the loader, in pieces of this size.
constexpr std::size_t kPieceBytes = 64 * 1024;

// The gdk-pixbuf loader for a file that starts with these bytes; null for any other
// format. Only these two loaders are used: "Files.bmp" is meant to be a bitmap, and every
// further loader would be more code reading untrusted bytes (SVG, TIFF, XPM, ...).
const char* loaderFor(const unsigned char* d, std::size_t n) {
  static const unsigned char kPng[kSignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return "bmp";
  if (n >= kSignatureBytes && std::memcmp(d, kPng, kSignatureBytes) == 0) return "png";
  return nullptr;
}

// A premultiplied ARGB32 copy of an 8-bit RGB or RGBA pixbuf.
SurfacePtr surfaceFrom(GdkPixbuf* pixbuf) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* out = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < h; ++y) {
    const guchar* src = pixels + static_cast<std::size_t>(y) * rowstride;
    auto* dst = reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y) * stride);
    if (channels == 3) {
      for (int x = 0; x < w; ++x, src += 3)
        dst[x] = 0xff000000u | std::uint32_t{src[0]} << 16 | std::uint32_t{src[1]} << 8 | src[2];
      continue;
    }
    for (int x = 0; x < w; ++x, src += 4) {
      const std::uint32_t a = src[3];
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      dst[x] = a << 24 | pre(src[0]) << 16 | pre(src[1]) << 8 | pre(src[2]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace

// One load: the gdk-pixbuf loader and what its signals told us.
struct BitmapDecoder::Loader {
  GdkPixbufLoader* loader = nullptr;
  std::vector<unsigned char> head;  // the first bytes, until the format is known
  bool refused = false;
  int width = 0, height = 0;
  std::vector<bool> rowWritten;
  std::int64_t rowsMissing = 0;

  ~Loader() {
    if (!loader) return;
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }

  bool start(const unsigned char* data, std::size_t size) {
    const char* type = loaderFor(data, size);
    if (!type) return refuse();
    GError* error = nullptr;
    loader = gdk_pixbuf_loader_new_with_type(type, &error);
    g_clear_error(&error);
    if (!loader) return refuse();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), this);
    g_signal_connect(loader, "area-prepared", G_CALLBACK(onAreaPrepared), this);
    g_signal_connect(loader, "area-updated", G_CALLBACK(onAreaUpdated), this);
    return feed(data, size);
  }

  bool feed(const unsigned char* data, std::size_t size) {
    while (size > 0 && !refused) {
      const std::size_t n = std::min(size, kPieceBytes);
      GError* error = nullptr;
      if (!gdk_pixbuf_loader_write(loader, data, n, &error)) refused = true;
      g_clear_error(&error);
      data += n, size -= n;
    }
    return !refused;
  }

  bool refuse() {
    refused = true;
    return false;
  }

  // The loader knows the size and has made no pixel buffer yet. A size of 0 x 0 tells it
  // to stop here.
  static void onSizePrepared(GdkPixbufLoader* l, gint w, gint h, gpointer self) {
    auto* s = static_cast<Loader*>(self);
    if (w <= 0 || h <= 0 || std::int64_t{w} * h > kMaxBitmapPixels || s->width != 0) {
      s->refused = true;
      gdk_pixbuf_loader_set_size(l, 0, 0);
      return;
    }
    s->width = w, s->height = h;
  }

  // The pixel buffer exists, its content as the allocator left it. It is cleared at once,
  // so that a pixel no loader writes shows transparent, never old memory.
  static void onAreaPrepared(GdkPixbufLoader* l, gpointer self) {
    auto* s = static_cast<Loader*>(self);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(l);
    if (!pixbuf || gdk_pixbuf_get_width(pixbuf) != s->width ||
        gdk_pixbuf_get_height(pixbuf) != s->height) {
      s->refused = true;
      return;
    }
    std::memset(gdk_pixbuf_get_pixels(pixbuf), 0, gdk_pixbuf_get_byte_length(pixbuf));
    s->rowWritten.assign(static_cast<std::size_t>(s->height), false);
    s->rowsMissing = s->height;
  }

  static void onAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint h, gpointer self) {
    auto* s = static_cast<Loader*>(self);
    const std::int64_t from = std::max<std::int64_t>(y, 0);
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{y} + h, s->rowWritten.size());
    for (std::int64_t r = from; r < to; ++r) {
      if (s->rowWritten[r]) continue;
      s->rowWritten[r] = true;
      --s->rowsMissing;
    }
  }
};

BitmapDecoder::BitmapDecoder() : loader_(std::make_unique<Loader>()) {}
BitmapDecoder::~BitmapDecoder() = default;

bool BitmapDecoder::write(const unsigned char* data, std::size_t size) {
  Loader& s = *loader_;
  if (s.refused) return false;
  if (s.loader) return s.feed(data, size);
  if (s.head.empty() && size >= kSignatureBytes) return s.start(data, size);
  s.head.insert(s.head.end(), data, data + size);
  if (s.head.size() < kSignatureBytes) return true;
  const std::vector<unsigned char> head = std::move(s.head);
  return s.start(head.data(), head.size());
}

SurfacePtr BitmapDecoder::finish() {
  Loader& s = *loader_;
  if (s.refused || !s.loader) return nullptr;
  GError* error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(s.loader, &error);
  g_clear_error(&error);
  if (!closed || s.refused || s.width == 0 || s.rowWritten.empty() || s.rowsMissing != 0)
    return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(s.loader);
  if (!pixbuf || gdk_pixbuf_get_width(pixbuf) != s.width ||
      gdk_pixbuf_get_height(pixbuf) != s.height ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_n_channels(pixbuf) != (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3))
    return nullptr;
  return surfaceFrom(pixbuf);
}

SurfacePtr decodeImage(const unsigned char* data, std::size_t size) {
  if (!data || size == 0 || size > static_cast<std::uint64_t>(kMaxBitmapFileBytes)) return nullptr;
  BitmapDecoder decoder;
  if (!decoder.write(data, size)) return nullptr;
  return decoder.finish();
}

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

SurfacePtr decodeImageFile(const std::string& path) {
  // A FIFO would block the open until a writer came, a device could be read for ever:
  // only a regular file is opened. The check after the open holds even if the name was
  // swapped in between; O_NONBLOCK keeps that open from waiting on a FIFO, and does
  // nothing to the reads of a regular file.
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > kMaxBitmapFileBytes)
    return nullptr;
  BitmapDecoder decoder;
  std::vector<unsigned char> piece(kPieceBytes);
  std::int64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return nullptr;
    if (n == 0) break;
    total += n;
    // The file may grow while it is read.
    if (total > kMaxBitmapFileBytes) return nullptr;
    if (!decoder.write(piece.data(), static_cast<std::size_t>(n))) return nullptr;
  }
  return decoder.finish();
}

}  // namespace qv
