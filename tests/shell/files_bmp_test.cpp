// "Files.bmp" as users have it: the real program, `gallery --shot shot.png` in a folder
// that holds the file in each layout, shows the picture in the "From Name" button. A file
// that cannot be read (a FIFO, a link to a device, a broken file) leaves the button
// without a picture, shows no box, and the program still ends.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "tests/draw/image_files.h"
#include "tests/support/child_process.h"
#include "tests/support/pixels.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The left and right halves of the picture on screen, in shot pixels (top-left origin):
// the button sits at {200, 50} in the 800 x 600 drawing area, the picture 2 pixels inside
// its bevel. The points keep clear of the caption in the middle.
struct Point2 {
  int x, y;
};
constexpr Point2 kLeftHalf[] = {{215, 462}, {290, 540}};
constexpr Point2 kRightHalf[] = {{310, 462}, {385, 540}};
constexpr Point2 kBackground{450, 300};

using Folder = TempDir;

struct Shot {
  bool ended = false;
  int exitCode = -1;
  std::string output;
  std::shared_ptr<cairo_surface_t> image;
  std::uint32_t pixel(Point2 p) const { return argbAt(image.get(), p.x, p.y) | 0xff000000u; }
};

// Runs the program in the folder; gives up (and ends it) after a minute.
Shot runGallery(const fs::path& dir) {
  ChildLaunch launch;
  launch.program = QV_GALLERY_PROGRAM;
  launch.args = {"--shot", "shot.png"};
  launch.dir = dir;
  const ChildOutcome r = runChild(launch);
  Shot shot;
  shot.ended = !r.timedOut;
  shot.exitCode = r.exitCode;
  shot.output = r.out + r.err;
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "shot.png").c_str());
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(png) == 800 && cairo_image_surface_get_height(png) == 600)
    shot.image.reset(png, cairo_surface_destroy);
  else
    cairo_surface_destroy(png);
  return shot;
}

// A colour laid over the background as the screen shows it.
std::uint32_t over(Rgba8 c, std::uint32_t behind) {
  std::uint32_t out = 0xff000000u;
  for (int shift : {16, 8, 0}) {
    const int b = (behind >> shift) & 0xff, p = (premultiplied(c) >> shift) & 0xff;
    out |= std::uint32_t(p + (b * (255 - c.a) + 127) / 255) << shift;
  }
  return out;
}

// Channels may differ by one where colours are mixed.
::testing::AssertionResult near(std::uint32_t got, std::uint32_t want) {
  for (int shift : {16, 8, 0})
    if (std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)) > 1)
      return ::testing::AssertionFailure() << std::hex << "0x" << got << ", want 0x" << want;
  return ::testing::AssertionSuccess();
}

struct ShotCase {
  std::string name;
  Rgba8 left, right;
  Bytes bytes;
};

std::vector<ShotCase> shotCases() {
  const Rgba8 halfBlue{0, 0, 255, 128};
  std::vector<ShotCase> out;
  for (const NamedBmp& c : bmpLayouts()) {
    const Rgba8 right = hasAlpha(c.layout) ? halfBlue : kBlue;
    out.push_back({c.name, kGreen, right, bmpFile(c.layout, halves(200, 100, kGreen, right))});
  }
  for (const NamedPng& c : pngLayouts()) {
    const PngLayout& l = c.layout;
    const bool grey = l.colour == kGrey || l.colour == kGreyAlpha;
    Rgba8 left = grey ? kBlack : kGreen, right = grey ? kWhiteRgba : kBlue;
    if (l.colour == kGreyAlpha) right.a = 128;
    if (l.colour == kRgbAlpha || (l.colour == kPalette && l.transparency)) right = halfBlue;
    if (l.transparency && (l.colour == kGrey || l.colour == kRgb)) right.a = 0;  // the tRNS colour
    out.push_back(
        {std::string("PNG ") + c.name, left, right, pngFile(l, halves(200, 100, left, right))});
  }
  return out;
}

TEST(FilesBmp, EveryLayoutShowsInTheFromNameButton) {
  for (const ShotCase& c : shotCases()) {
    SCOPED_TRACE(c.name);
    Folder folder{"files-bmp-test"};
    std::ofstream(folder.path() / "Files.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()),
               static_cast<std::streamsize>(c.bytes.size()));
    const Shot shot = runGallery(folder.path());
    ASSERT_TRUE(shot.ended);
    ASSERT_EQ(shot.exitCode, 0);
    ASSERT_TRUE(shot.image) << "no screenshot";
    EXPECT_EQ(shot.output.find("box:"), std::string::npos) << shot.output;
    const std::uint32_t behind = shot.pixel(kBackground);
    for (Point2 p : kLeftHalf)
      EXPECT_TRUE(near(shot.pixel(p), over(c.left, behind))) << "left " << p.x << "," << p.y;
    for (Point2 p : kRightHalf)
      EXPECT_TRUE(near(shot.pixel(p), over(c.right, behind))) << "right " << p.x << "," << p.y;
  }
}

// What cannot be read shows no picture and no message; the start-up does not wait on a
// FIFO nor read a device until the size limit.
TEST(FilesBmp, WhatCannotBeReadLeavesTheButtonEmptyAndSaysNothing) {
  const Bytes picture = bmpFile(bmpLayout(40, 24), halves(200, 100, kGreen, kBlue));
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool shown;
  } cases[] = {
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
      {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, false},
      {"a file cut short",
       [&](const fs::path& f) {
         std::ofstream(f, std::ios::binary)
             .write(reinterpret_cast<const char*>(picture.data()), 40000);
       },
       false},
      {"a link to a picture",
       [&](const fs::path& f) {
         const fs::path target = f.parent_path() / "elsewhere.bmp";
         std::ofstream(target, std::ios::binary)
             .write(reinterpret_cast<const char*>(picture.data()),
                    static_cast<std::streamsize>(picture.size()));
         fs::create_symlink(target, f);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder{"files-bmp-test"};
    c.make(folder.path() / "Files.bmp");
    const Shot shot = runGallery(folder.path());
    ASSERT_TRUE(shot.ended) << "the program did not end";
    ASSERT_EQ(shot.exitCode, 0);
    ASSERT_TRUE(shot.image) << "no screenshot";
    EXPECT_EQ(shot.output.find("box:"), std::string::npos) << shot.output;
    const std::uint32_t behind = shot.pixel(kBackground);
    EXPECT_EQ(shot.pixel(kLeftHalf[0]), c.shown ? premultiplied(kGreen) : behind);
    EXPECT_EQ(shot.pixel(kRightHalf[0]), c.shown ? premultiplied(kBlue) : behind);
  }
}

// No file by that name, or a folder by that name (which is no file either): the program
// says so in its box and the button stays empty.
TEST(FilesBmp, NoFileByThatNameIsSaidInABox) {
  struct Case {
    const char* what;
    bool folder;
  } cases[] = {{"nothing", false}, {"a folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder{"files-bmp-test"};
    if (c.folder) fs::create_directory(folder.path() / "Files.bmp");
    const Shot shot = runGallery(folder.path());
    ASSERT_TRUE(shot.ended) << "the program did not end";
    ASSERT_EQ(shot.exitCode, 0);
    ASSERT_TRUE(shot.image) << "no screenshot";
    EXPECT_NE(shot.output.find("box: ERROR | ERROR in GraphicButton no file Files.bmp"),
              std::string::npos)
        << shot.output;
    const std::uint32_t behind = shot.pixel(kBackground);
    EXPECT_EQ(shot.pixel(kLeftHalf[0]), behind);
    EXPECT_EQ(shot.pixel(kRightHalf[0]), behind);
  }
}

}  // namespace
}  // namespace qv
