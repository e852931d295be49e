// Bitmaps: every BMP layout in use and PNG in every colour type and depth, decoded pixel
// by pixel; hostile files, names that are no regular file, the pixel limit; the program's
// resource; Draw, transparency included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "image_files.h"
#include "platform/draw/bitmap.h"
#include "platform/draw/png.h"
#include "platform/draw/snap.h"
#include "test_device.h"

namespace qv {
namespace {

using namespace test;

std::uint32_t bitmapPixel(const QvpBitmap& bm, int x, int rowFromTop) {
  return argbAt(bm.surface(), x, rowFromTop);
}

// The first pixel where the bitmap differs from the picture, or "" when none does.
std::string differences(const QvpBitmap& bm, const Picture& want) {
  if (bm.xSize() != want.w || bm.ySize() != want.h) {
    std::ostringstream o;
    o << "size " << bm.xSize() << " x " << bm.ySize() << ", want " << want.w << " x " << want.h;
    return o.str();
  }
  for (int row = 0; row < want.h; ++row)
    for (int x = 0; x < want.w; ++x) {
      const std::uint32_t got = bitmapPixel(bm, x, row), w = premultiplied(want.at(x, row));
      if (got != w) {
        std::ostringstream o;
        o << std::hex << "pixel (" << std::dec << x << ", row " << row << ") is 0x" << std::hex
          << got << ", want 0x" << w;
        return o.str();
      }
    }
  return "";
}

// The bytes with a little-endian number written over them at `at`.
Bytes patched(Bytes b, std::size_t at, std::uint32_t v, std::size_t bytes = 4) {
  if (b.size() < at + bytes) return b;
  for (std::size_t k = 0; k < bytes; ++k) b[at + k] = (v >> (8 * k)) & 0xff;
  return b;
}

// n distinct opaque colours.
std::vector<Rgba8> distinctColours(int n) {
  std::vector<Rgba8> out;
  for (int i = 0; i < n; ++i) out.push_back({i, (i * 37 + 11) % 256, (i * 101 + 200) % 256});
  return out;
}

const std::vector<Rgba8> kTwo{kRed, kGreen};
const std::vector<Rgba8> kFour{kRed, kGreen, kBlue, kWhiteRgba};
// Colours with alpha: opaque, half, a quarter, none.
const std::vector<Rgba8> kTranslucent{
    {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {0, 0, 0, 0}};

constexpr std::uint32_t kArgb[4] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};

BmpLayout bmp(int header, int bpp, Bmp compression = Bmp::Rgb,
              const std::uint32_t* masks = nullptr) {
  BmpLayout l = bmpLayout(header, bpp, compression);
  if (masks) std::copy(masks, masks + 4, l.masks);
  return l;
}

Picture sixteenColours() { return stripes(9, 5, distinctColours(16)); }

// A picture that uses what the layout can hold: every palette entry, alpha where the
// pixels carry it, only full intensities at 16 bits.
Picture pictureFor(const BmpLayout& l) {
  if (hasAlpha(l)) return stripes(6, 3, kTranslucent);
  if (l.bpp == 1) return stripes(11, 3, kTwo);
  if (l.bpp == 16) return stripes(7, 3, kFour);
  if (l.bpp == 8 && l.paletteEntries < 0) return stripes(32, 9, distinctColours(256));
  return sixteenColours();
}

std::vector<Rgba8> greys(std::initializer_list<int> values, int alpha = 255) {
  std::vector<Rgba8> out;
  for (int v : values) out.push_back({v, v, v, alpha});
  return out;
}

// Grey samples of fewer than 8 bits stand for multiples of 255 / (2^depth - 1).
Picture pictureFor(const PngLayout& l) {
  const int w = l.interlaced ? 13 : 9,
            h = l.interlaced ? 11 : 4;  // interlaced: every pass has pixels
  switch (l.colour) {
    case kGrey:
      if (l.transparency)
        return stripes(w, h,
                       {Rgba8{0, 0, 0, 255}, Rgba8{99, 99, 99, 0}, Rgba8{200, 200, 200, 255}});
      if (l.depth == 1) return stripes(w, h, greys({0, 255}));
      if (l.depth == 2) return stripes(w, h, greys({0, 85, 170, 255}));
      if (l.depth == 4) return stripes(w, h, greys({0, 17, 34, 119, 136, 204, 238, 255}));
      return stripes(w, h, greys({0, 1, 77, 128, 200, 254, 255}));
    case kRgb:
      if (l.transparency) return stripes(w, h, {kRed, Rgba8{1, 2, 3, 0}, kBlue});
      return stripes(w, h, distinctColours(16));
    case kPalette:
      if (l.transparency) return stripes(w, h, kTranslucent);
      if (l.depth == 1) return stripes(w, h, kTwo);
      if (l.depth == 2) return stripes(w, h, kFour);
      if (l.depth == 4) return stripes(w, h, distinctColours(16));
      return stripes(32, 9, distinctColours(256));
    case kGreyAlpha:
      return stripes(w, h,
                     {Rgba8{0, 0, 0, 255}, Rgba8{100, 100, 100, 128}, Rgba8{255, 255, 255, 0},
                      Rgba8{30, 30, 30, 10}});
    case kRgbAlpha:
      return stripes(w, h, kTranslucent);
  }
  return {};
}

TEST(Bitmap, ReadsEveryBmpLayoutPixelForPixel) {
  for (const NamedBmp& c : bmpLayouts()) {
    SCOPED_TRACE(c.name);
    const Picture want = pictureFor(c.layout);
    auto bm = QvpBitmap::New();
    bm->Create();
    ASSERT_TRUE(bm->LoadFile(Value(writeTemp("layout.bmp", bmpFile(c.layout, want)))));
    EXPECT_EQ(differences(*bm, want), "");
  }
}

TEST(Bitmap, ReadsPngInEveryColourTypeAndDepthPixelForPixel) {
  for (const NamedPng& c : pngLayouts()) {
    SCOPED_TRACE(c.name);
    const Picture want = pictureFor(c.layout);
    auto bm = QvpBitmap::New();
    ASSERT_TRUE(bm->LoadFile(Value(writeTemp("layout.png", pngFile(c.layout, want)))));
    EXPECT_EQ(differences(*bm, want), "");
  }
}

// Run-length streams as encoders write them: runs, literal ("absolute") runs with their
// padding, a jump (delta) and an end of bitmap before the last row. Pixels a stream jumps
// over or never reaches are transparent.
TEST(Bitmap, RunLengthStreamsWithLiteralsJumpsAndAnEarlyEnd) {
  const Rgba8 none{0, 0, 0, 0};
  const std::vector<Rgba8> palette{kRed, kGreen, kBlue, kWhiteRgba};
  auto header = [&](int bpp, int compression, const Bytes& stream, int w, int h) {
    Bytes b{'B', 'M'};
    const std::uint32_t offset = 14 + 40 + 4 * (1u << bpp);
    put32(b, offset + static_cast<std::uint32_t>(stream.size()));
    put32(b, 0);
    put32(b, offset);
    for (std::uint32_t v : {40u, std::uint32_t(w), std::uint32_t(h)}) put32(b, v);
    put16(b, 1);
    put16(b, bpp);
    for (std::uint32_t v :
         {std::uint32_t(compression), std::uint32_t(stream.size()), 3780u, 3780u, 0u, 0u})
      put32(b, v);
    for (int i = 0; i < (1 << bpp); ++i) {
      const Rgba8 c = palette[i % 4];
      b.insert(b.end(), {(unsigned char)c.b, (unsigned char)c.g, (unsigned char)c.r, 0});
    }
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
  };
  const Rgba8 R = kRed, G = kGreen, B = kBlue, W = kWhiteRgba;
  // Rows from the bottom: a run and a literal of three (padded to a word); a literal of
  // four, then a jump up one row; a run of two, then the end of the bitmap.
  const Bytes rle8{3, 0, 0, 3, 1, 2, 3, 0, 0, 0,  //
                   0, 4, 3, 2, 1, 0, 0, 2, 0, 1,  //
                   2, 2, 0, 1};
  const Picture want8{6, 4, {none, none, none, none, none, none,  // never reached
                             none, none, none, none, B,    B,     // after the jump
                             W,    B,    G,    R,    none, none,  // the literal of four
                             R,    R,    R,    G,    B,    W}};   // run, literal of three
  auto bm = QvpBitmap::New();
  ASSERT_TRUE(bm->LoadFile(Value(writeTemp("rle8.bmp", header(8, 1, rle8, 6, 4)))));
  EXPECT_EQ(differences(*bm, want8), "");

  // RLE4: a run alternates the two indices of its byte; a literal of five, padded.
  const Bytes rle4{5, 0x12, 0,    0,  //
                   0, 5,    0x01, 0x23, 0x00, 0, 0, 0, 0, 1};
  const Picture want4{5,
                      2,
                      {R, G, B, W, R,  //
                       G, B, G, B, G}};
  ASSERT_TRUE(bm->LoadFile(Value(writeTemp("rle4.bmp", header(4, 2, rle4, 5, 2)))));
  EXPECT_EQ(differences(*bm, want4), "");
}

TEST(Bitmap, PngWrittenFromAWindowReadsBack) {
  Canvas cv(12, 9, 3);
  cv.device->clear(argb(10, 20, 30));
  auto path = (std::filesystem::temp_directory_path() / "qv_bitmap_shot.png").string();
  ASSERT_TRUE(writePng(cv.device->surface(), cv.device->deviceRect(), path));
  auto bm = QvpBitmap::New();
  ASSERT_TRUE(bm->LoadFile(Value(path)));
  EXPECT_EQ(bm->xSize(), 12);
  EXPECT_EQ(bm->ySize(), 9);
  EXPECT_EQ(bitmapPixel(*bm, 11, 8), argb(10, 20, 30));
  EXPECT_FALSE(writePng(cv.device->surface(), DeviceRect{500, 500, 5, 5}, path));
  EXPECT_FALSE(writePng(cv.device->surface(), cv.device->deviceRect(), "/nonexistent/dir/x.png"));
}

Bytes cairoPng(int w, int h) {
  Canvas cv(w, h);
  auto path = writeTemp("src.png", {});
  writePng(cv.device->surface(), cv.device->deviceRect(), path);
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Each of these is refused: LoadFile answers false and leaves an empty bitmap whose Draw
// draws nothing and does not fail. No error is raised and no box shown.
TEST(Bitmap, HostileFilesAreRefused) {
  const Picture picture = stripes(16, 8, kFour);
  const Bytes good = bmpFile(bmp(40, 8), picture);
  auto with = [&](std::size_t at, std::uint32_t v) { return patched(good, at, v); };
  const Bytes png = cairoPng(40, 40);
  Bytes os2ShortPalette = bmpFile(withPalette(bmp(12, 8), 6), picture);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"truncated header", Bytes(good.begin(), good.begin() + 30)},
      {"truncated pixel data", Bytes(good.begin(), good.end() - 17)},
      {"truncated in the palette", Bytes(good.begin(), good.begin() + 54 + 500)},
      {"an OS/2 palette shorter than the depth needs", os2ShortPalette},
      {"width x height overflowing", with(22, 0x7fffffff)},
      {"too many pixels", with(18, 100000)},
      {"zero size", with(18, 0)},
      {"zero height", with(22, 0)},
      {"negative width", with(18, 0xfffffff0)},
      {"offset past the end", with(10, 0x7ffffff0)},
      {"unknown header size", with(14, 77)},
      {"header size past the end", with(14, 0x7ffffff0)},
      {"eight bits declared as RLE4", with(30, 2)},
      {"more palette entries than the depth has", with(46, 257)},
      {"truncated png", Bytes(png.begin(), png.begin() + png.size() / 2)},
      {"png chunk longer than the file",
       [&] {
         Bytes b = png;  // the chunk after the header (at 33) claims almost 2 GB
         b[33] = 0x7f, b[34] = 0xff, b[35] = 0xff, b[36] = 0x00;
         return b;
       }()},
      {"png without IHDR first",
       [&] {
         Bytes b = png;
         b[12] = 'X';
         return b;
       }()},
      {"not an image", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"a GIF named .bmp", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
      {"empty file", Bytes{}},
  };
  Canvas cv(20, 20);
  // The unharmed file loads: each case differs from it in one respect.
  ASSERT_TRUE(QvpBitmap::New()->LoadFile(Value(writeTemp("good.bmp", good))));
  ASSERT_NE(decodeImage(png.data(), png.size()), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorRecorder errors;
    auto bm = QvpBitmap::New();
    bm->Create();
    ASSERT_TRUE(bm->LoadFile(Value(writeTemp("good.bmp", good))));
    EXPECT_FALSE(bm->LoadFile(Value(writeTemp("hostile", c.bytes))));
    EXPECT_EQ(bm->xSize(), 0);
    EXPECT_EQ(bm->ySize(), 0);
    EXPECT_TRUE(bm->Draw(cv.psv, Value::array({0, 0, 20, 20}), Value::array({0, 0, 16, 8})));
    EXPECT_EQ(decodeImage(c.bytes.data(), c.bytes.size()), nullptr);
    EXPECT_TRUE(errors.errors.empty());
  }
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(cv.device->pixel(x, y), kWhite);
  auto bm = QvpBitmap::New();
  EXPECT_FALSE(bm->LoadFile(Value("/nonexistent/Files.bmp")));
  EXPECT_FALSE(bm->LoadFile(Value("")));
  EXPECT_FALSE(bm->LoadFile(Value(12)));
}

// Layouts the loader does not read, refused like any unreadable file. Each is rare: an
// OS/2 2.x header cut to 16 bytes, a 32-bit file that declares a palette (the loader takes
// 2^32 as 1 and calls any palette oversized), JPEG or PNG inside a BMP, alpha bit fields
// as compression 6, 64 bits per pixel. Should the loader learn one, this test says so.
TEST(Bitmap, LayoutsTheLoaderDoesNotReadAreRefusedCleanly) {
  const Picture picture = stripes(6, 3, kFour);
  const Bytes rgb24 = bmpFile(bmp(40, 24), picture);
  const std::pair<const char*, Bytes> cases[] = {
      {"OS/2 2.x 16-byte header", patched(rgb24, 14, 16)},
      {"32 bits with a palette", bmpFile(withPalette(bmp(40, 32), 2), picture)},
      {"JPEG inside", patched(rgb24, 30, 4)},
      {"PNG inside", patched(rgb24, 30, 5)},
      {"alpha bit fields as compression 6",
       patched(bmpFile(bmp(56, 32, Bmp::BitFields, kArgb), picture), 30, 6)},
      {"64 bits per pixel", patched(rgb24, 28, 64, 2)},
  };
  ErrorRecorder errors;
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    auto bm = QvpBitmap::New();
    EXPECT_FALSE(bm->LoadFile(Value(writeTemp("gap.bmp", bytes))));
    EXPECT_EQ(bm->xSize(), 0);
  }
  EXPECT_TRUE(errors.errors.empty());
}

// Files the loader reads although they break a rule: what they show is defined, never
// memory the decoder did not write.
TEST(Bitmap, FilesThatBendTheRulesShowDefinedPixels) {
  // Index 3 on a palette of three: the missing colour is black.
  Bytes b = bmpFile(withPalette(bmp(40, 8), 4), stripes(6, 2, kFour));
  b[46] = 3;                                          // colours declared
  b.erase(b.begin() + 54 + 12, b.begin() + 54 + 16);  // the fourth entry
  b[10] = 54 + 12;                                    // pixels follow at once
  auto bm = QvpBitmap::New();
  ASSERT_TRUE(bm->LoadFile(Value(writeTemp("three.bmp", b))));
  EXPECT_EQ(differences(*bm, stripes(6, 2, {kRed, kGreen, kBlue, kBlack})), "");

  // Bytes after the picture, as some writers leave them, do not matter.
  const Picture picture = stripes(5, 3, kFour);
  for (Bytes file : {bmpFile(bmp(40, 24), picture), bmpFile(bmp(40, 8, Bmp::Rle8), picture),
                     pngFile({kRgb, 8}, picture), pngFile({kRgb, 8, true}, picture)}) {
    file.insert(file.end(), 1000, 0x5a);
    ASSERT_TRUE(bm->LoadFile(Value(writeTemp("padded", file))));
    EXPECT_EQ(differences(*bm, picture), "");
  }

  // Uncompressed 8-bit rows read as RLE8: indices 0, 1, 2 ... become runs and escapes.
  // Whatever they make, every pixel is a colour of the palette or transparent.
  Bytes rle = bmpFile(bmp(40, 8), stripes(16, 8, kFour));
  rle[30] = 1;
  std::set<std::uint32_t> palette{0};
  for (int i = 0; i < 256; ++i)
    palette.insert(argb(rle[54 + 4 * i + 2], rle[54 + 4 * i + 1], rle[54 + 4 * i]));
  ASSERT_TRUE(bm->LoadFile(Value(writeTemp("rawrle.bmp", rle))));
  for (int row = 0; row < bm->ySize(); ++row)
    for (int x = 0; x < bm->xSize(); ++x)
      ASSERT_EQ(palette.count(bitmapPixel(*bm, x, row)), 1u) << x << "," << row;
}

// Every prefix of a file, as a file cut short in copying would be: refused, or the whole
// picture. An interlaced PNG is the one exception: the loader reports each pass as an
// update of the whole picture, so a cut one may come through as the coarse picture of the
// passes that arrived (each pixel standing in for its block). Its pixels are still
// colours of the picture or transparent, never memory the decoder did not write.
TEST(Bitmap, FilesCutShortAreRefusedOrShowOnlyWhatArrived) {
  const Picture picture = stripes(13, 11, kTranslucent),
                opaque = stripes(13, 11, distinctColours(16));
  struct Case {
    const char* what;
    Bytes bytes;
    const Picture& want;
    bool interlaced;
  } cases[] = {
      {"BMP, 8 bits", bmpFile(bmp(40, 8), opaque), opaque, false},
      {"BMP, RLE8", bmpFile(bmp(40, 8, Bmp::Rle8), opaque), opaque, false},
      {"BMP, 32-bit bit fields top-down",
       bmpFile(topDown(bmp(124, 32, Bmp::BitFields, kArgb)), picture), picture, false},
      {"PNG, RGBA", pngFile({kRgbAlpha, 8}, picture), picture, false},
      {"PNG, interlaced RGBA", pngFile({kRgbAlpha, 8, true}, picture), picture, true},
      {"PNG, interlaced palette", pngFile({kPalette, 4, true}, opaque), opaque, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(decodeImage(c.bytes.data(), c.bytes.size()), nullptr);
    for (std::size_t n = 0; n < c.bytes.size(); ++n) {
      const SurfacePtr image = decodeImage(c.bytes.data(), n);
      if (!image) continue;
      cairo_surface_t* s = image.get();
      ASSERT_EQ(cairo_image_surface_get_width(s), c.want.w) << n << " bytes";
      ASSERT_EQ(cairo_image_surface_get_height(s), c.want.h) << n << " bytes";
      std::set<std::uint32_t> colours{0};
      for (const Rgba8& p : c.want.px) colours.insert(premultiplied(p));
      for (int row = 0; row < c.want.h; ++row)
        for (int x = 0; x < c.want.w; ++x) {
          const std::uint32_t got = argbAt(s, x, row);
          const bool fine =
              got == premultiplied(c.want.at(x, row)) || (c.interlaced && colours.count(got));
          ASSERT_TRUE(fine) << n << " bytes: pixel " << x << ", row " << row << " is " << std::hex
                            << got;
        }
    }
  }
}

// Peak resident size since the last reset, in kB.
long peakResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
bool resetPeakResident() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return out.good();
}

// A header claiming a picture just over the limit is refused before any pixel buffer is
// made; one at the limit gets its buffer (and is then refused, its pixels missing).
TEST(Bitmap, PixelLimitIsCheckedBeforeThePixelBufferIsMade) {
  auto bmpClaim = [](int w, int h) {
    return patched(patched(bmpFile(bmp(40, 24), stripes(4, 4, kFour)), 18, w), 22, h);
  };
  auto pngClaim = [](int w, int h) {
    Bytes b = pngFile({kRgb, 8}, stripes(4, 4, kFour));
    for (int k = 0; k < 4; ++k)
      b[16 + k] = (w >> (24 - 8 * k)) & 0xff, b[20 + k] = (h >> (24 - 8 * k)) & 0xff;
    // The IHDR checksum, so that the header itself is sound.
    const auto crc = static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17));
    for (int k = 0; k < 4; ++k) b[29 + k] = (crc >> (24 - 8 * k)) & 0xff;
    return b;
  };
  ASSERT_EQ(4096 * 4096, kMaxBitmapPixels);
  ASSERT_TRUE(resetPeakResident()) << "the peak resident size cannot be reset here";
  struct Case {
    const char* what;
    Bytes bytes;
    bool bufferMade;
  } cases[] = {
      {"BMP 4096 x 4096", bmpClaim(4096, 4096), true},
      {"BMP 4097 x 4096", bmpClaim(4097, 4096), false},
      {"BMP 65536 x 65536", bmpClaim(65536, 65536), false},
      {"PNG 4096 x 4096", pngClaim(4096, 4096), true},
      {"PNG 4096 x 4097", pngClaim(4096, 4097), false},
      {"PNG 100000 x 100000", pngClaim(100000, 100000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bm = QvpBitmap::New();
    const std::string path = writeTemp("claim", c.bytes);
    resetPeakResident();
    const long before = peakResidentKb();
    EXPECT_FALSE(bm->LoadFile(Value(path)));
    const long grown = peakResidentKb() - before;
    // 4096 x 4096 RGB is 48 MB, all of it touched when the buffer is cleared; the rest of
    // a load stays well under 8 MB.
    if (c.bufferMade)
      EXPECT_GT(grown, 40 * 1024);
    else
      EXPECT_LT(grown, 8 * 1024);
  }
}

std::string tempName(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("qv_bitmap_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// Only a regular file is read, and one reached through a link is: a FIFO, a device, a
// folder or a file past the size limit count as files that cannot be read.
TEST(Bitmap, OnlyRegularFilesAreRead) {
  const Picture picture = stripes(5, 3, kFour);
  const std::string regular = writeTemp("regular.bmp", bmpFile(bmp(40, 24), picture));
  const std::string link = tempName("link.bmp"), zero = tempName("zero.bmp"),
                    fifo = tempName("fifo.bmp");
  for (const std::string& p : {link, zero, fifo}) std::filesystem::remove(p);
  std::filesystem::create_symlink(regular, link);
  std::filesystem::create_symlink("/dev/zero", zero);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  auto bm = QvpBitmap::New();
  ASSERT_TRUE(bm->LoadFile(Value(link)));
  EXPECT_EQ(differences(*bm, picture), "");
  EXPECT_FALSE(bm->LoadFile(Value(zero)));
  EXPECT_FALSE(bm->LoadFile(Value("/dev/zero")));
  EXPECT_FALSE(bm->LoadFile(Value(std::filesystem::temp_directory_path().string())));

  // A FIFO with no writer: the load must come back at once, not wait for one.
  auto pending =
      std::async(std::launch::async, [&] { return QvpBitmap::New()->LoadFile(Value(fifo)); });
  if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "LoadFile waits on a FIFO";
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the blocked open go on
  }
  EXPECT_FALSE(pending.get());

  // A sound picture followed by more bytes than any picture needs: not read at all.
  const std::string huge = writeTemp("huge.bmp", bmpFile(bmp(40, 24), picture));
  std::filesystem::resize_file(huge, kMaxBitmapFileBytes + 1);
  EXPECT_FALSE(bm->LoadFile(Value(huge)));
  std::filesystem::resize_file(huge, kMaxBitmapFileBytes);
  EXPECT_TRUE(bm->LoadFile(Value(huge)));
  for (const std::string& p : {link, zero, fifo, huge}) std::filesystem::remove(p);
}

TEST(Bitmap, ResourceHundredIsAnEightBitLandscape) {
  ResourceBytes res = findBitmapResource(100);
  ASSERT_NE(res.data, nullptr);
  ASSERT_GT(res.size, 54u);
  auto u16 = [&](int at) { return res.data[at] | (res.data[at + 1] << 8); };
  auto u32 = [&](int at) { return unsigned(u16(at)) | (unsigned(u16(at + 2)) << 16); };
  EXPECT_EQ(u32(18), 200u);
  EXPECT_EQ(u32(22), 100u);
  EXPECT_EQ(u16(28), 8);
  EXPECT_EQ(u32(30), 0u);    // uncompressed
  EXPECT_EQ(u32(46), 240u);  // palette
  EXPECT_EQ(res.size, 54u + 240 * 4 + 200 * 100);

  auto bm = QvpBitmap::New();
  bm->Create();
  ASSERT_TRUE(bm->Load(Value(), Value(100)));
  EXPECT_EQ(bm->xSize(), 200);
  EXPECT_EQ(bm->ySize(), 100);
  // A picture, not a flat colour: sky at the top, green at the bottom.
  std::uint32_t sky = bitmapPixel(*bm, 20, 2), grass = bitmapPixel(*bm, 190, 97);
  EXPECT_GT(sky & 0xff, (sky >> 16) & 0xff);     // more blue than red
  EXPECT_GT((grass >> 8) & 0xff, grass & 0xff);  // more green than blue
  // Every pixel is the palette entry its index names.
  const unsigned char* palette = res.data + 54;
  const unsigned char* rows = palette + 240 * 4;
  for (int row = 0; row < 100; ++row)
    for (int x = 0; x < 200; ++x) {
      const unsigned char* e = palette + 4 * rows[(99 - row) * 200 + x];
      ASSERT_EQ(bitmapPixel(*bm, x, row), argb(e[2], e[1], e[0])) << x << "," << row;
    }

  EXPECT_FALSE(bm->Load(Value(), Value(101)));
  EXPECT_EQ(bm->xSize(), 0);
  EXPECT_FALSE(bm->Load(Value("other.dll"), Value(100)));
  EXPECT_FALSE(bm->Load(Value(), Value(100.5)));
  EXPECT_FALSE(bm->Load(Value(), Value(1e20)));
  EXPECT_EQ(findBitmapResource(101).data, nullptr);
}

TEST(Bitmap, SampleFileIsADifferentPicture) {
  auto files = QvpBitmap::New(), resource = QvpBitmap::New();
  ASSERT_TRUE(files->LoadFile(Value(QV_SAMPLE_FILES_BMP)));
  ASSERT_TRUE(resource->Load(Value(), Value(100)));
  EXPECT_EQ(files->xSize(), 200);
  EXPECT_EQ(files->ySize(), 100);
  int differing = 0;
  for (int y = 0; y < 100; y += 7)
    for (int x = 0; x < 200; x += 7)
      differing += bitmapPixel(*files, x, y) != bitmapPixel(*resource, x, y);
  EXPECT_GT(differing, 300);
}

TEST(Bitmap, DrawCopiesOneToOneInsideTheTarget) {
  auto bm = QvpBitmap::New();
  ASSERT_TRUE(bm->Load(Value(), Value(100)));
  Canvas cv(200, 100, 4);
  ASSERT_TRUE(bm->Draw(cv.psv, Value::array({2, 2, 198, 98}), Value::array({0, 0, 196, 96})));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      bool inside = x >= 2 && x < 198 && y >= 2 && y < 98;
      // Window (x, y) shows bitmap (x - 2, y - 2), both counted up from the bottom.
      std::uint32_t want = inside ? bitmapPixel(*bm, x - 2, 99 - (y - 2)) : kWhite;
      ASSERT_EQ(cv.device->pixel(x, y), want) << x << "," << y;
    }
  // Nothing spills into the margin around the window.
  for (int dx = 0; dx < cv.device->bufferWidth(); ++dx)
    ASSERT_EQ(cv.device->devicePixel(dx, 0), kWhite);
  EXPECT_EQ(cv.device->dirty(), (DeviceRect{4 + 2, 4 + 2, 196, 96}));
}

// A picture with transparency is laid over what is drawn there already: a clear pixel
// leaves it as it is, a half-clear one mixes with it. Nothing goes black.
TEST(Bitmap, DrawCompositesTransparencyOverWhatLiesBehind) {
  const Rgba8 clear{0, 0, 0, 0}, halfRed{255, 0, 0, 128}, quarterBlue{0, 0, 255, 64};
  const Picture picture{4, 1, {clear, halfRed, quarterBlue, kWhiteRgba}};
  for (const auto& [name, bytes] :
       {std::pair{"png", pngFile({kRgbAlpha, 8}, picture)},
        std::pair{"bmp", bmpFile(bmp(124, 32, Bmp::BitFields, kArgb), picture)}}) {
    SCOPED_TRACE(name);
    auto bm = QvpBitmap::New();
    ASSERT_TRUE(bm->LoadFile(Value(writeTemp(std::string("alpha.") + name, bytes))));
    Canvas cv(4, 1);
    const std::uint32_t behind = argb(40, 160, 80);
    cv.device->clear(behind);
    ASSERT_TRUE(bm->Draw(cv.psv, Value::array({0, 0, 4, 1}), Value::array({0, 0, 4, 1})));
    // Over: picture + behind x (1 - alpha), each channel.
    auto over = [&](Rgba8 c) {
      std::uint32_t out = 0xff000000u;
      for (int shift : {16, 8, 0}) {
        const int b = (behind >> shift) & 0xff, p = (premultiplied(c) >> shift) & 0xff;
        out |= std::uint32_t(p + (b * (255 - c.a) + 127) / 255) << shift;
      }
      return out;
    };
    EXPECT_EQ(cv.device->pixel(0, 0), behind);
    for (int x = 1; x < 4; ++x) {
      const std::uint32_t got = cv.device->pixel(x, 0), want = over(picture.px[x]);
      for (int shift : {16, 8, 0})
        EXPECT_NEAR(int((got >> shift) & 0xff), int((want >> shift) & 0xff), 1)
            << x << " " << shift;
    }
  }
}

TEST(Bitmap, DrawScalesAndClips) {
  const Picture picture = stripes(4, 4, kFour);
  auto bm = QvpBitmap::New();
  ASSERT_TRUE(bm->LoadFile(Value(writeTemp("scale.bmp", bmpFile(bmp(40, 24), picture)))));
  Canvas cv(16, 16, 2);
  ErrorRecorder errors;
  // Twice the size: every source pixel becomes a 2 x 2 block.
  ASSERT_TRUE(bm->Draw(cv.psv, Value::array({0, 0, 8, 8}), Value::array({0, 0, 4, 4})));
  EXPECT_EQ(cv.device->pixel(0, 7), premultiplied(picture.at(0, 0)));
  EXPECT_EQ(cv.device->pixel(7, 0), premultiplied(picture.at(3, 3)));
  // Far past the window: clipped, and the margin stays clean.
  EXPECT_TRUE(bm->Draw(cv.psv, Value::array({-1e9, -1e9, 1e9, 1e9}), Value::array({0, 0, 4, 4})));
  EXPECT_TRUE(bm->Draw(cv.psv, Value::array({10, 10, 5, 5}), Value::array({0, 0, 4, 4})));
  for (int dx = 0; dx < cv.device->bufferWidth(); ++dx)
    EXPECT_EQ(cv.device->devicePixel(dx, 0), kWhite);
  EXPECT_TRUE(errors.errors.empty());
}

// At a fractional scale the picture covers exactly the device pixels of its target
// (platform/draw/snap.h): a picture of one colour leaves every one of them that colour and
// every pixel around them untouched, whatever the stretch. The stretched copy a bitmap keeps
// gives the pixels that stretching afresh gives, and follows a new size or source.
TEST(Bitmap, AtAFractionalScaleThePictureCoversItsTargetsDevicePixelsExactly) {
  auto plain = QvpBitmap::New();
  ASSERT_TRUE(
      plain->LoadFile(Value(writeTemp("plain.bmp", bmpFile(bmp(40, 24), stripes(7, 5, {kBlue}))))));
  for (double scale : {1.25, 1.5, 1.75}) {
    SCOPED_TRACE(scale);
    Canvas cv(30, 20, 3, scale);  // the window from logical (3, 3) in the buffer
    ASSERT_TRUE(plain->Draw(cv.psv, Value::array({2, 3, 13, 9}), Value::array({0, 0, 7, 5})));
    // The target's logical pixels: columns 3 + [2, 13), rows 3 + 20 - [9, 3) from the top.
    const DeviceRect px = devicePixelsOf(DeviceRect{5, 14, 11, 6}, scale);
    for (int row = 0; row < cv.device->bufferHeight(); ++row)
      for (int col = 0; col < cv.device->bufferWidth(); ++col) {
        const bool inside = col >= px.x && col < px.x + px.w && row >= px.y && row < px.y + px.h;
        ASSERT_EQ(cv.device->devicePixel(col, row), inside ? 0xff0000ffu : kWhite)
            << col << ", " << row;
      }
  }
  const Picture picture = stripes(16, 8, kFour);
  auto bm = QvpBitmap::New();
  ASSERT_TRUE(bm->LoadFile(Value(writeTemp("stripes.bmp", bmpFile(bmp(40, 24), picture)))));
  auto draw = [&](bool reuse, const Value& source) {
    setStretchedPictureReuse(reuse);
    Canvas cv(40, 30, 0, 1.25);
    for (int i = 0; i < 2; ++i)
      bm->Draw(cv.psv, Value::array({1, 2, 31, 19}), i ? source : Value::array({0, 0, 16, 8}));
    std::vector<std::uint32_t> out;
    for (int row = 0; row < cv.device->bufferHeight(); ++row)
      for (int col = 0; col < cv.device->bufferWidth(); ++col)
        out.push_back(cv.device->devicePixel(col, row));
    return out;
  };
  const Value same = Value::array({0, 0, 16, 8}), half = Value::array({0, 0, 8, 8});
  EXPECT_EQ(draw(true, same), draw(false, same));
  EXPECT_EQ(draw(true, half), draw(false, half));
  EXPECT_NE(draw(true, half), draw(true, same)) << "the kept copy followed the new source";
  setStretchedPictureReuse(true);
}

TEST(Bitmap, DrawRejectsWhatIsNotASpaceOrARectangle) {
  auto bm = QvpBitmap::New();
  bm->Load(Value(), Value(100));
  Canvas cv(10, 10);
  ErrorRecorder errors;
  EXPECT_FALSE(bm->Draw(Value(3), Value::array({0, 0, 1, 1}), Value::array({0, 0, 1, 1})));
  EXPECT_FALSE(bm->Draw(cv.psv, Value::array({0, 0, 1}), Value::array({0, 0, 1, 1})));
  EXPECT_FALSE(bm->Draw(cv.psv, Value::array({0, 0, 1, 1}), Value("all")));
  EXPECT_EQ(errors.errors.size(), 3u);
}

TEST(Bitmap, DestroyLeavesAnEmptyBitmap) {
  auto bm = QvpBitmap::New();
  bm->Load(Value(), Value(100));
  bm->Destroy();
  EXPECT_TRUE(bm->isDestroyed());
  EXPECT_EQ(bm->xSize(), 0);
  EXPECT_EQ(bm->surface(), nullptr);
  Canvas cv(10, 10);
  EXPECT_TRUE(bm->Draw(cv.psv, Value::array({0, 0, 10, 10}), Value::array({0, 0, 10, 10})));
  EXPECT_FALSE(bm->Load(Value(), Value(100)));
}

}  // namespace
}  // namespace qv
