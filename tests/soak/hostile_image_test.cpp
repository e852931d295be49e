// Image files built to exhaust memory or to be read past their end are refused without
// the memory they ask for; sound files of the same kinds still decode.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/draw/bitmap_decoder.h"
#include "platform/runtime/sanitizer.h"
#include "tests/support/pixels.h"

namespace qv {
namespace {

std::vector<unsigned char> readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Peak resident size in kB since the last reset (writing 5 to clear_refs resets it).
long peakResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::uint32_t firstPixel(cairo_surface_t* s) { return test::argbAt(s, 0, 0); }

const std::filesystem::path kFuzz = QV_FUZZ_DIR;

TEST(HostileImage, PngWhoseChunkClaimsMoreThanTheFileIsRefusedWithoutTheMemory) {
  // 103 bytes whose second IDAT claims 2 GB: a decoder used to allocate that much.
  const auto bytes = readFile(kFuzz / "regressions/image/png-huge-idat-chunk.png");
  ASSERT_FALSE(bytes.empty());
  resetPeakResident();
  const long before = peakResidentKb();
  EXPECT_EQ(decodeImage(bytes.data(), bytes.size()), nullptr);
  EXPECT_LT(peakResidentKb() - before, 16 * 1024);
}

// A 63-byte BMP whose header size field claims 3.7 GB (found by fuzzing): the loader
// reserves that much address space for the header and fills it only with the bytes it is
// given, so nothing resident grows; the same for a data offset of 2 GB. (AddressSanitizer
// writes shadow memory for all the address space reserved, so there only the refusal is
// checked.)
TEST(HostileImage, BmpFieldsClaimingGigabytesAreRefusedWithoutTheMemory) {
  const auto header = readFile(kFuzz / "regressions/image/bmp-header-size-3.7gb.bmp");
  ASSERT_EQ(header.size(), 63u);
  auto offset = readFile(kFuzz / "corpus/image/rgb24-2x2.bmp");
  ASSERT_GT(offset.size(), 14u);
  offset[10] = 0xf0, offset[11] = 0xff, offset[12] = 0xff, offset[13] = 0x7f;
  for (const std::vector<unsigned char>& bytes : {header, offset}) {
    resetPeakResident();
    const long before = peakResidentKb();
    EXPECT_EQ(decodeImage(bytes.data(), bytes.size()), nullptr);
#if !defined(QV_ADDRESS_SANITIZER)
    EXPECT_LT(peakResidentKb() - before, 16 * 1024);
#else
    (void)before;
#endif
  }
}

TEST(HostileImage, PngCutShortOrWithoutHeaderFirstIsRefusedAndASoundOneDecodes) {
  const auto good = readFile(kFuzz / "corpus/image/rgba-2x2.png");
  ASSERT_GT(good.size(), 40u);
  const SurfacePtr image = decodeImage(good.data(), good.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(image.get()), 2);
  EXPECT_EQ(cairo_image_surface_get_height(image.get()), 2);
  EXPECT_EQ(firstPixel(image.get()), 0xffff0000u) << "opaque red at the top left";

  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> cut(good.begin(), good.begin() + 40);  // inside IDAT
  std::vector<unsigned char> swapped = good;                        // IHDR renamed
  swapped[12] = 'X';
  // An empty IDAT made an earlier decoder copy into a null pointer (found by fuzzing).
  const Case cases[] = {
      {"cut inside a chunk", cut},
      {"no IHDR first", swapped},
      {"an empty IDAT", readFile(kFuzz / "regressions/image/png-empty-idat.png")},
      {"an empty IDAT, RGB", readFile(kFuzz / "regressions/image/png-empty-idat-rgb.png")}};
  for (const auto& c : cases)
    EXPECT_EQ(decodeImage(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
}

}  // namespace
}  // namespace qv
