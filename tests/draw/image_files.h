// Image files written byte by byte for the tests: BMP in each layout in use, PNG in each
// colour type and bit depth, of a small picture whose every pixel the tests know.
#pragma once

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qv::test {

using Bytes = std::vector<unsigned char>;

struct Rgba8 {
  int r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba8&) const = default;
  bool operator<(const Rgba8& o) const {
    return std::tie(r, g, b, a) < std::tie(o.r, o.g, o.b, o.a);
  }
};

inline std::uint32_t premultiplied(Rgba8 c) {
  auto pre = [&](int v) { return static_cast<std::uint32_t>((v * c.a + 127) / 255); };
  return std::uint32_t(c.a) << 24 | pre(c.r) << 16 | pre(c.g) << 8 | pre(c.b);
}

// A picture of w x h colours, rows from the top.
struct Picture {
  int w = 0, h = 0;
  std::vector<Rgba8> px;
  Rgba8 at(int x, int row) const { return px[static_cast<std::size_t>(row) * w + x]; }
  // The distinct colours in the order they first appear.
  std::vector<Rgba8> colours() const {
    std::vector<Rgba8> out;
    for (const Rgba8& c : px)
      if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return out;
  }
};

// w x h pixels, colour (x + 2 * row) mod n of the list.
inline Picture stripes(int w, int h, const std::vector<Rgba8>& list) {
  Picture p{w, h, {}};
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) p.px.push_back(list[(x + 2 * row) % list.size()]);
  return p;
}

// The left half in one colour, the right half in another.
inline Picture halves(int w, int h, Rgba8 left, Rgba8 right) {
  Picture p{w, h, {}};
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) p.px.push_back(x < w / 2 ? left : right);
  return p;
}

inline const Rgba8 kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhiteRgba{255, 255, 255},
    kBlack{0, 0, 0}, kYellow{255, 255, 0};

inline void put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xff);
  b.push_back((v >> 8) & 0xff);
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

// ---- BMP ---------------------------------------------------------------------------------

enum class Bmp { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

struct BmpLayout {
  int header = 40;  // info header bytes: 12 (OS/2), 40, 52, 56, 64 (OS/2 2.x), 108, 124
  int bpp = 24;
  Bmp compression = Bmp::Rgb;
  bool topDown = false;
  // Palette entries written: -1 for all 2^bpp (none for true colour). A true-colour file
  // may carry a palette too; the pixels do not use it.
  int paletteEntries = -1;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // bit fields: red, green, blue, alpha
};

namespace detail {

inline int bitsIn(std::uint32_t m) {
  int n = 0;
  for (; m; m >>= 1) n += m & 1;
  return n;
}
inline int shiftOf(std::uint32_t m) {
  int s = 0;
  while (m && !(m & 1)) m >>= 1, ++s;
  return s;
}
// An 8-bit value in the bits of a mask (its top bits).
inline std::uint32_t inMask(int v, std::uint32_t mask) {
  const int bits = bitsIn(mask);
  if (bits == 0) return 0;
  return (static_cast<std::uint32_t>(v) >> (8 - bits)) << shiftOf(mask);
}

// Runs of one index, at most 255 pixels each, then end of line; end of bitmap last.
inline Bytes rleRows(const std::vector<std::vector<int>>& rowsBottomUp, bool fourBits) {
  Bytes out;
  for (const auto& row : rowsBottomUp) {
    for (std::size_t x = 0; x < row.size();) {
      std::size_t n = 1;
      while (x + n < row.size() && row[x + n] == row[x] && n < 255) ++n;
      out.push_back(static_cast<unsigned char>(n));
      out.push_back(static_cast<unsigned char>(fourBits ? (row[x] << 4 | row[x]) : row[x]));
      x += n;
    }
    out.push_back(0), out.push_back(0);
  }
  out.push_back(0), out.push_back(1);
  return out;
}

}  // namespace detail

inline Bytes bmpFile(const BmpLayout& l, const Picture& p) {
  const bool indexed = l.bpp <= 8;
  std::vector<Rgba8> palette = indexed ? p.colours() : std::vector<Rgba8>{};
  const int entries = l.paletteEntries >= 0 ? l.paletteEntries : indexed ? 1 << l.bpp : 0;
  // Entries the pixels do not use: greys.
  while (static_cast<int>(palette.size()) < entries)
    palette.push_back({int(palette.size() * 7 % 256), int(palette.size() * 7 % 256), 99});
  palette.resize(entries);
  std::map<Rgba8, int> indexOf;
  for (int i = static_cast<int>(palette.size()) - 1; i >= 0; --i) indexOf[palette[i]] = i;

  const int entrySize = l.header == 12 ? 3 : 4;
  const bool masksAfterHeader = l.compression == Bmp::BitFields && l.header == 40;
  const std::uint32_t offset = 14 + l.header + (masksAfterHeader ? 12 : 0) + entrySize * entries;
  const int stride = ((p.w * l.bpp + 31) / 32) * 4;

  std::vector<std::vector<int>> indexRows;  // bottom-up, for RLE
  Bytes pixels;
  for (int r = 0; r < p.h; ++r) {
    const int row = l.topDown ? r : p.h - 1 - r;
    Bytes line(stride, 0);
    std::vector<int> indices;
    for (int x = 0; x < p.w; ++x) {
      const Rgba8 c = p.at(x, row);
      if (indexed) {
        const int i = indexOf.at(c);
        indices.push_back(i);
        const int bit = x * l.bpp;
        line[bit / 8] |= static_cast<unsigned char>(i << (8 - l.bpp - bit % 8));
      } else if (l.bpp == 16) {
        std::uint32_t v = l.compression == Bmp::BitFields
                              ? detail::inMask(c.r, l.masks[0]) | detail::inMask(c.g, l.masks[1]) |
                                    detail::inMask(c.b, l.masks[2]) |
                                    detail::inMask(c.a, l.masks[3])
                              : (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
        line[x * 2] = v & 0xff, line[x * 2 + 1] = (v >> 8) & 0xff;
      } else if (l.bpp == 24) {
        line[x * 3] = c.b, line[x * 3 + 1] = c.g, line[x * 3 + 2] = c.r;
      } else {
        // Without bit fields the fourth byte is unused, and writers leave it 0.
        std::uint32_t v = l.compression == Bmp::BitFields
                              ? detail::inMask(c.r, l.masks[0]) | detail::inMask(c.g, l.masks[1]) |
                                    detail::inMask(c.b, l.masks[2]) |
                                    detail::inMask(c.a, l.masks[3])
                              : std::uint32_t(c.r) << 16 | c.g << 8 | c.b;
        for (int k = 0; k < 4; ++k) line[x * 4 + k] = (v >> (8 * k)) & 0xff;
      }
    }
    indexRows.push_back(indices);
    pixels.insert(pixels.end(), line.begin(), line.end());
  }
  if (l.compression == Bmp::Rle8 || l.compression == Bmp::Rle4)
    pixels = detail::rleRows(indexRows, l.compression == Bmp::Rle4);

  Bytes b{'B', 'M'};
  put32(b, offset + static_cast<std::uint32_t>(pixels.size()));
  put32(b, 0);
  put32(b, offset);
  put32(b, l.header);
  if (l.header == 12) {
    put16(b, p.w);
    put16(b, p.h);
    put16(b, 1);
    put16(b, l.bpp);
  } else {
    put32(b, p.w);
    put32(b, static_cast<std::uint32_t>(l.topDown ? -p.h : p.h));
    put16(b, 1);
    put16(b, l.bpp);
    put32(b, static_cast<std::uint32_t>(l.compression));
    put32(b, static_cast<std::uint32_t>(pixels.size()));
    put32(b, 3780);
    put32(b, 3780);
    put32(b, l.paletteEntries >= 0 ? entries : 0);
    put32(b, 0);
    if (l.header >= 52 && l.header != 64) {
      for (int k = 0; k < (l.header >= 56 ? 4 : 3); ++k) put32(b, l.masks[k]);
      if (l.header >= 108) put32(b, 0x73524742);  // colour space: sRGB
    }
    b.resize(14 + l.header, 0);  // end points, gamma, intent, profile: unused with sRGB
    if (masksAfterHeader)
      for (int k = 0; k < 3; ++k) put32(b, l.masks[k]);
  }
  for (const Rgba8& c : palette) {
    b.push_back(c.b), b.push_back(c.g), b.push_back(c.r);
    if (entrySize == 4) b.push_back(0);
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// ---- PNG ---------------------------------------------------------------------------------

enum PngColour { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

struct PngLayout {
  PngColour colour = kRgb;
  int depth = 8;
  bool interlaced = false;
  // Grey and RGB: the picture's fully transparent colour becomes the tRNS colour.
  // Palette: a tRNS chunk carries each entry's alpha.
  bool transparency = false;
};

namespace detail {

inline void chunk(Bytes& out, const char* type, const Bytes& data) {
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  const auto n = static_cast<std::uint32_t>(data.size());
  out.push_back(n >> 24), out.push_back(n >> 16), out.push_back(n >> 8), out.push_back(n);
  out.insert(out.end(), body.begin(), body.end());
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
  out.push_back(crc >> 24), out.push_back(crc >> 16), out.push_back(crc >> 8), out.push_back(crc);
}

// Appends `bits` bits of v to a row being packed, most significant bits first.
struct BitWriter {
  Bytes& out;
  int used = 8;
  void put(unsigned v, int bits) {
    if (bits >= 8) {
      for (int k = bits - 8; k >= 0; k -= 8) out.push_back((v >> k) & 0xff);
      return;
    }
    if (used == 8) out.push_back(0), used = 0;
    out.back() |= static_cast<unsigned char>(v << (8 - bits - used));
    used += bits;
  }
};

}  // namespace detail

// The picture as PNG. Grey layouts read the red channel; a depth below 8 keeps the top
// bits of each sample, so the picture's values should be multiples of 255 / (2^depth - 1).
inline Bytes pngFile(const PngLayout& l, const Picture& p) {
  const std::vector<Rgba8> palette = p.colours();
  Rgba8 clear{-1, -1, -1, -1};
  for (const Rgba8& c : palette)
    if (c.a == 0) clear = c;
  const int maxSample = (1 << l.depth) - 1;
  auto sample = [&](int v) { return l.depth == 16 ? v * 257u : unsigned(v * maxSample / 255); };

  auto pixel = [&](detail::BitWriter& w, Rgba8 c) {
    if (l.transparency && c.a == 0 && l.colour != kPalette) c = {clear.r, clear.g, clear.b, 255};
    switch (l.colour) {
      case kGrey:
        w.put(sample(c.r), l.depth);
        break;
      case kRgb:
        for (int v : {c.r, c.g, c.b}) w.put(sample(v), l.depth);
        break;
      case kPalette:
        w.put(static_cast<unsigned>(std::find(palette.begin(), palette.end(), c) - palette.begin()),
              l.depth);
        break;
      case kGreyAlpha:
        for (int v : {c.r, c.a}) w.put(sample(v), l.depth);
        break;
      case kRgbAlpha:
        for (int v : {c.r, c.g, c.b, c.a}) w.put(sample(v), l.depth);
        break;
    }
  };
  // Adam7 passes: first column and row, column and row steps. One pass without interlace.
  struct Pass {
    int x0, y0, dx, dy;
  };
  std::vector<Pass> passes{{0, 0, 1, 1}};
  if (l.interlaced)
    passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  Bytes raw;
  for (const Pass& s : passes) {
    if (s.x0 >= p.w) continue;
    for (int row = s.y0; row < p.h; row += s.dy) {
      raw.push_back(0);  // filter: none
      Bytes line;
      detail::BitWriter w{line};
      for (int x = s.x0; x < p.w; x += s.dx) pixel(w, p.at(x, row));
      raw.insert(raw.end(), line.begin(), line.end());
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);

  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  for (std::uint32_t v : {std::uint32_t(p.w), std::uint32_t(p.h)})
    ihdr.push_back(v >> 24), ihdr.push_back(v >> 16), ihdr.push_back(v >> 8), ihdr.push_back(v);
  ihdr.insert(ihdr.end(),
              {static_cast<unsigned char>(l.depth), static_cast<unsigned char>(l.colour), 0, 0,
               static_cast<unsigned char>(l.interlaced ? 1 : 0)});
  detail::chunk(out, "IHDR", ihdr);
  if (l.colour == kPalette) {
    Bytes plte, trns;
    for (const Rgba8& c : palette)
      plte.insert(plte.end(), {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b});
    for (const Rgba8& c : palette) trns.push_back(static_cast<unsigned char>(c.a));
    detail::chunk(out, "PLTE", plte);
    if (l.transparency) detail::chunk(out, "tRNS", trns);
  } else if (l.transparency) {
    Bytes trns;
    const std::vector<int> values =
        l.colour == kGrey ? std::vector<int>{clear.r} : std::vector<int>{clear.r, clear.g, clear.b};
    for (int v : values) {
      const unsigned s = sample(v);
      trns.push_back((s >> 8) & 0xff), trns.push_back(s & 0xff);
    }
    detail::chunk(out, "tRNS", trns);
  }
  detail::chunk(out, "IDAT", packed);
  detail::chunk(out, "IEND", {});
  return out;
}

// ---- The layouts, named ----------------------------------------------------------------

struct NamedBmp {
  const char* name;
  BmpLayout layout;
};

inline BmpLayout bmpLayout(int header, int bpp, Bmp compression = Bmp::Rgb,
                           std::initializer_list<std::uint32_t> masks = {}) {
  BmpLayout l;
  l.header = header, l.bpp = bpp, l.compression = compression;
  std::copy(masks.begin(), masks.end(), l.masks);
  return l;
}
inline BmpLayout topDown(BmpLayout l) {
  l.topDown = true;
  return l;
}
inline BmpLayout withPalette(BmpLayout l, int entries) {
  l.paletteEntries = entries;
  return l;
}
// A layout whose pixels carry alpha of their own.
inline bool hasAlpha(const BmpLayout& l) {
  return l.compression == Bmp::BitFields && l.bpp == 32 && l.header >= 56 && l.header != 64 &&
         l.masks[3] != 0;
}

// Every BMP layout in use: each header size, depth and compression, rows either way,
// bit fields in the header and after it, palettes in true-colour files.
inline std::vector<NamedBmp> bmpLayouts() {
  const std::initializer_list<std::uint32_t> k565{0xf800, 0x07e0, 0x001f},
      k555Bgr{0x001f, 0x03e0, 0x7c00};
  const std::initializer_list<std::uint32_t> kArgb{0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
  const std::initializer_list<std::uint32_t> kBgrx{0x0000ff00, 0x00ff0000, 0xff000000};
  return {
      {"OS/2 12-byte header, 1 bit", bmpLayout(12, 1)},
      {"OS/2 12-byte header, 4 bits", bmpLayout(12, 4)},
      {"OS/2 12-byte header, 8 bits", bmpLayout(12, 8)},
      {"OS/2 12-byte header, 24 bits", bmpLayout(12, 24)},
      {"40-byte header, 1 bit", bmpLayout(40, 1)},
      {"40-byte header, 4 bits", bmpLayout(40, 4)},
      {"40-byte header, 8 bits", bmpLayout(40, 8)},
      {"40-byte header, 8 bits, 20 colours declared", withPalette(bmpLayout(40, 8), 20)},
      {"40-byte header, 16 bits", bmpLayout(40, 16)},
      {"40-byte header, 24 bits", bmpLayout(40, 24)},
      {"40-byte header, 32 bits, fourth byte 0", bmpLayout(40, 32)},
      {"top-down, 1 bit", topDown(bmpLayout(40, 1))},
      {"top-down, 4 bits", topDown(bmpLayout(40, 4))},
      {"top-down, 8 bits", topDown(bmpLayout(40, 8))},
      {"top-down, 16 bits", topDown(bmpLayout(40, 16))},
      {"top-down, 24 bits", topDown(bmpLayout(40, 24))},
      {"top-down, 32 bits", topDown(bmpLayout(40, 32))},
      {"top-down, 16-bit bit fields", topDown(bmpLayout(40, 16, Bmp::BitFields, k565))},
      {"RLE8", bmpLayout(40, 8, Bmp::Rle8)},
      {"RLE4", bmpLayout(40, 4, Bmp::Rle4)},
      {"16-bit bit fields 5-6-5", bmpLayout(40, 16, Bmp::BitFields, k565)},
      {"16-bit bit fields 5-5-5, blue on top", bmpLayout(40, 16, Bmp::BitFields, k555Bgr)},
      {"32-bit bit fields, bytes reversed", bmpLayout(40, 32, Bmp::BitFields, kBgrx)},
      {"52-byte header, 16-bit bit fields", bmpLayout(52, 16, Bmp::BitFields, k565)},
      {"52-byte header, 24 bits", bmpLayout(52, 24)},
      {"56-byte header, 32 bits with alpha", bmpLayout(56, 32, Bmp::BitFields, kArgb)},
      {"OS/2 64-byte header, 8 bits", bmpLayout(64, 8)},
      {"108-byte header, 24 bits", bmpLayout(108, 24)},
      {"108-byte header, 32 bits with alpha", bmpLayout(108, 32, Bmp::BitFields, kArgb)},
      {"108-byte header, RLE8", bmpLayout(108, 8, Bmp::Rle8)},
      {"124-byte header, 8 bits", bmpLayout(124, 8)},
      {"124-byte header, 4 bits RLE4", bmpLayout(124, 4, Bmp::Rle4)},
      {"124-byte header, 16-bit bit fields", bmpLayout(124, 16, Bmp::BitFields, k565)},
      {"124-byte header, 24 bits top-down", topDown(bmpLayout(124, 24))},
      {"124-byte header, 32 bits with alpha", bmpLayout(124, 32, Bmp::BitFields, kArgb)},
      {"24 bits with a palette", withPalette(bmpLayout(40, 24), 16)},
      {"16 bits with a palette", withPalette(bmpLayout(40, 16), 2)},
  };
}

struct NamedPng {
  const char* name;
  PngLayout layout;
};

// PNG in every colour type and bit depth, with and without transparency, interlaced.
inline std::vector<NamedPng> pngLayouts() {
  return {
      {"grey, 1 bit", {kGrey, 1}},
      {"grey, 2 bits", {kGrey, 2}},
      {"grey, 4 bits", {kGrey, 4}},
      {"grey, 8 bits", {kGrey, 8}},
      {"grey, 16 bits", {kGrey, 16}},
      {"grey, 8 bits, transparent grey", {kGrey, 8, false, true}},
      {"grey, 16 bits, transparent grey", {kGrey, 16, false, true}},
      {"RGB, 8 bits", {kRgb, 8}},
      {"RGB, 16 bits", {kRgb, 16}},
      {"RGB, 8 bits, transparent colour", {kRgb, 8, false, true}},
      {"RGB, 16 bits, transparent colour", {kRgb, 16, false, true}},
      {"palette, 1 bit", {kPalette, 1}},
      {"palette, 2 bits", {kPalette, 2}},
      {"palette, 4 bits", {kPalette, 4}},
      {"palette, 8 bits", {kPalette, 8}},
      {"palette, 8 bits, alpha per entry", {kPalette, 8, false, true}},
      {"grey and alpha, 8 bits", {kGreyAlpha, 8}},
      {"grey and alpha, 16 bits", {kGreyAlpha, 16}},
      {"RGBA, 8 bits", {kRgbAlpha, 8}},
      {"RGBA, 16 bits", {kRgbAlpha, 16}},
      {"interlaced grey, 1 bit", {kGrey, 1, true}},
      {"interlaced RGB, 8 bits", {kRgb, 8, true}},
      {"interlaced palette, 2 bits", {kPalette, 2, true}},
      {"interlaced RGBA, 16 bits", {kRgbAlpha, 16, true}},
  };
}

// Writes bytes to a file of the given name in the test's temporary folder.
inline std::string writeTemp(const std::string& name, const Bytes& bytes) {
  auto path = std::filesystem::temp_directory_path() /
              ("qv_bitmap_" + std::to_string(::getpid()) + "_" + name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

}  // namespace qv::test
