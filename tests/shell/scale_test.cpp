// The whole gallery on a screen of double density, and at the fractional scales 1.25, 1.5
// and 1.75, against the gallery at scale 1. Where the picture is flat (the background,
// bevels, rows of shading, boxes, the pictures of the graphic buttons copied one to one at
// 2) each logical pixel is its device pixels (platform/draw/snap.h), all of the same colour
// as at scale 1. Where text is, it is drawn afresh at the finer resolution, not enlarged.
// The rounded corners of the "Color" button are drawn afresh too and are left out. At the
// fractional scales the bevel of "Color" has no colour that scale 1 does not have, its
// rings are as wide as the rule makes them, and a click on the first and last device pixel
// of each edge of each control reaches it, one beside them does not.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bench/gallery_fixture.h"
#include "platform/draw/snap.h"
#include "tests/support/pixels.h"

namespace qv {
namespace {

using qvbench::Gallery;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

Picture pictureOf(Gallery& g) {
  cairo_surface_t* s = g.state.oDlg->backBuffer();
  Picture p;
  p.width = cairo_image_surface_get_width(s);
  p.height = cairo_image_surface_get_height(s);
  p.px = test::allPixels(s);
  return p;
}

TEST(GalleryScale, FlatRegionsAreTheLogicalPictureEnlargedAndTextIsDrawnAfresh) {
  Picture one, bare, two;
  struct Captioned {
    std::string caption;
    DeviceRect rect;
  };
  std::vector<Captioned> captioned;
  DeviceRect button;
  {
    Gallery g(QV_SAMPLE_DIR, 1);
    one = pictureOf(g);
    for (auto& w : g.oDa->ChildList())
      if (auto t = std::dynamic_pointer_cast<ShadowText>(w)) {
        captioned.push_back({t->Caption, deviceRectOf(*t)});
        if (t->IsDerivedFrom("ShadowButton")) button = deviceRectOf(*t);
      }
    // Where the text is: what changes when every caption is emptied.
    for (auto& w : g.oDa->ChildList())
      if (auto t = std::dynamic_pointer_cast<ShadowText>(w)) t->Caption = "";
    g.oDa->InvalidateRect();
    g.settle();
    bare = pictureOf(g);
  }
  {
    Gallery g(QV_SAMPLE_DIR, 2);
    two = pictureOf(g);
  }
  ASSERT_EQ(one.width, 800);
  ASSERT_EQ(two.width, 1600);
  ASSERT_EQ(two.height, 1200);
  ASSERT_EQ(captioned.size(), 9u);
  ASSERT_FALSE(button.empty());

  // Text pixels, grown by one for the edges of their antialiasing.
  std::vector<char> text(one.px.size(), 0);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (one.at(x, y) != bare.at(x, y))
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < 800 && y + dy >= 0 && y + dy < 600)
              text[(y + dy) * 800 + x + dx] = 1;
  auto inCorner = [&](int x, int y) {  // the button's rounded corners, radius 4 and its rings
    const int fromLeft = x - button.x, fromTop = y - button.y;
    const bool nearX = fromLeft >= 0 && fromLeft < 7
                           ? true
                           : x < button.x + button.w && x >= button.x + button.w - 7;
    const bool nearY = fromTop >= 0 && fromTop < 7
                           ? true
                           : y < button.y + button.h && y >= button.y + button.h - 7;
    return nearX && nearY;
  };
  auto enlarged = [&](int x, int y) {
    const std::uint32_t c = one.at(x, y);
    return two.at(2 * x, 2 * y) == c && two.at(2 * x + 1, 2 * y) == c &&
           two.at(2 * x, 2 * y + 1) == c && two.at(2 * x + 1, 2 * y + 1) == c;
  };

  int flat = 0, flatDiffering = 0;
  std::string firstDiffering;
  std::vector<int> textPixels(captioned.size(), 0), textDrawnAfresh(captioned.size(), 0);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      if (text[y * 800 + x]) {
        for (std::size_t i = 0; i < captioned.size(); ++i) {
          const DeviceRect& r = captioned[i].rect;
          if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) continue;
          ++textPixels[i];
          textDrawnAfresh[i] += !enlarged(x, y);
        }
        continue;
      }
      if (inCorner(x, y)) continue;
      ++flat;
      if (!enlarged(x, y) && !flatDiffering++)
        firstDiffering = std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_GT(flat, 400000);
  EXPECT_EQ(flatDiffering, 0)
      << "flat logical pixels that are not their scale-1 colour enlarged, the first at "
      << firstDiffering;
  for (std::size_t i = 0; i < captioned.size(); ++i) {
    SCOPED_TRACE(captioned[i].caption);
    EXPECT_GT(textPixels[i], 50);
    EXPECT_GT(textDrawnAfresh[i], textPixels[i] / 4)
        << "text drawn at the finer resolution differs from the coarse";
  }
}

// ---- fractional scales ------------------------------------------------------------------

// The captions emptied and everything drawn again: what is left is the picture without text.
void emptyCaptions(Gallery& g) {
  for (auto& w : g.oDa->ChildList())
    if (auto t = std::dynamic_pointer_cast<ShadowText>(w)) t->Caption = "";
  g.oDa->InvalidateRect();
  g.settle();
}

// Where the text of a picture at scale 1 is: what emptying the captions changes, grown by
// one pixel for the edges of its antialiasing.
std::vector<char> textOf(const Picture& with, const Picture& without) {
  std::vector<char> text(with.px.size(), 0);
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x)
      if (with.at(x, y) != without.at(x, y))
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < with.width && y + dy >= 0 && y + dy < with.height)
              text[(y + dy) * with.width + x + dx] = 1;
  return text;
}

class FractionalScale : public ::testing::TestWithParam<double> {
 protected:
  // The gallery at scale 1, with and without its captions, made once for every scale.
  struct AtOne {
    Picture picture, bare;
    std::vector<char> text;
  };
  static const AtOne& one() {
    static const AtOne* made = [] {
      auto* a = new AtOne;
      Gallery g(QV_SAMPLE_DIR, 1);
      a->picture = pictureOf(g);
      emptyCaptions(g);
      a->bare = pictureOf(g);
      a->text = textOf(a->picture, a->bare);
      return a;
    }();
    return *made;
  }
  // The device pixels of logical pixel (x, y) of the dialog all have colour `c`.
  static bool spanIs(const Picture& p, double scale, int x, int y, std::uint32_t c) {
    for (int row = deviceEdge(y, scale); row < deviceEdge(y + 1, scale); ++row)
      for (int col = deviceEdge(x, scale); col < deviceEdge(x + 1, scale); ++col)
        if (p.at(col, row) != c) return false;
    return true;
  }
};

TEST_P(FractionalScale, FlatRegionsAreTheScale1PictureSnappedAndTextIsDrawnAfresh) {
  const double scale = GetParam();
  Gallery g(QV_SAMPLE_DIR, scale);
  const Picture at = pictureOf(g);
  EXPECT_EQ(at.width, deviceEdge(800, scale));
  EXPECT_EQ(at.height, deviceEdge(600, scale));
  ASSERT_EQ(at.width, scale == 1.5 ? 1200 : scale == 1.25 ? 1000 : 1400);
  const AtOne& base = one();

  // Left out: text, the rounded corners of "Color" (7 pixels each way), and the pictures
  // of the graphic buttons, which are resampled to the device pixels of their place.
  std::vector<DeviceRect> redrawn;
  std::vector<std::pair<std::string, DeviceRect>> captions;
  for (auto& w : g.oDa->ChildList()) {
    auto t = std::dynamic_pointer_cast<ShadowText>(w);
    if (!t) continue;
    const DeviceRect r = deviceRectOf(*t);
    captions.emplace_back(t->Caption, r);
    if (t->IsDerivedFrom("ShadowButton"))
      for (int cx : {r.x, r.x + r.w - 7})
        for (int cy : {r.y, r.y + r.h - 7}) redrawn.push_back(DeviceRect{cx, cy, 7, 7});
    if (t->IsDerivedFrom("GraphicButton"))
      redrawn.push_back(DeviceRect{r.x + 2, r.y + 2, r.w - 4, r.h - 4});
  }
  auto leftOut = [&](int x, int y) {
    for (const DeviceRect& r : redrawn)
      if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return true;
    return false;
  };
  int flat = 0, differing = 0;
  std::string first;
  std::vector<int> textPixels(captions.size()), afresh(captions.size());
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool same = spanIs(at, scale, x, y, base.picture.at(x, y));
      if (base.text[y * 800 + x]) {
        for (std::size_t i = 0; i < captions.size(); ++i) {
          const DeviceRect& r = captions[i].second;
          if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) continue;
          ++textPixels[i];
          afresh[i] += !same;
        }
        continue;
      }
      if (leftOut(x, y)) continue;
      ++flat;
      if (!same && !differing++) first = std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_GT(flat, 400000);
  EXPECT_EQ(differing, 0) << "flat logical pixels whose device pixels are not their scale-1 "
                          << "colour, the first at " << first;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    SCOPED_TRACE(captions[i].first);
    EXPECT_GT(textPixels[i], 50);
    EXPECT_GT(afresh[i], textPixels[i] / 4) << "text enlarged from scale 1, not drawn afresh";
  }
}

TEST_P(FractionalScale, TheBevelOfColorHasOnlyItsGreysTheBodyAndTheBackground) {
  const double scale = GetParam();
  Gallery g(QV_SAMPLE_DIR, scale);
  const auto button = g.control<ShadowButton>("Color");
  ASSERT_TRUE(button);
  emptyCaptions(g);
  const Picture at = pictureOf(g);
  const AtOne& base = one();
  const DeviceRect r = deviceRectOf(*button);
  // The colours of the button at scale 1 (without its caption): two greys, the magentas of
  // its body's rows, and the background in its corners.
  std::set<std::uint32_t> allowed;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) allowed.insert(base.bare.at(x, y));
  const std::uint32_t dark = 0xFF7D7D7D, light = 0xFFBDBDBD, red = 0xFFFF0000;
  ASSERT_TRUE(allowed.count(dark) && allowed.count(light) && allowed.count(red));
  const DeviceRect px = devicePixelsOf(r, scale);
  int strangers = 0;
  for (int row = px.y; row < px.y + px.h; ++row)
    for (int col = px.x; col < px.x + px.w; ++col) strangers += !allowed.count(at.at(col, row));
  EXPECT_EQ(strangers, 0) << "device pixels of a colour the button has nowhere at scale 1";

  // Each side's ring, measured at scale 1 in logical pixels from the outer edge inwards at
  // the side's middle, is as many device pixels at `scale` as those logical pixels cover.
  struct Side {
    const char* name;
    int x, y, dx, dy;  // the outermost logical pixel at the middle, and inwards
  } sides[] = {{"left", r.x, r.y + r.h / 2, 1, 0},
               {"right", r.x + r.w - 1, r.y + r.h / 2, -1, 0},
               {"top", r.x + r.w / 2, r.y, 0, 1},
               {"bottom", r.x + r.w / 2, r.y + r.h - 1, 0, -1}};
  for (const Side& s : sides) {
    SCOPED_TRACE(s.name);
    const std::uint32_t grey = base.bare.at(s.x, s.y);
    ASSERT_TRUE(grey == dark || grey == light);
    int rings = 0;
    while (base.bare.at(s.x + rings * s.dx, s.y + rings * s.dy) == grey) ++rings;
    // The ring's logical pixels [a, b) along the axis, outermost first.
    const bool across = s.dx != 0;
    const int outer = across ? s.x : s.y, inner = outer + (rings - 1) * (across ? s.dx : s.dy);
    const int a = std::min(outer, inner), b = std::max(outer, inner) + 1;
    const int from = deviceEdge(a, scale), to = deviceEdge(b, scale);
    const int mid = across ? deviceEdge(s.y, scale) : deviceEdge(s.x, scale);
    auto pixel = [&](int along) { return across ? at.at(along, mid) : at.at(mid, along); };
    for (int p = from; p < to; ++p) EXPECT_EQ(pixel(p), grey) << "device pixel " << p;
    EXPECT_NE(pixel(from - 1), grey) << "the ring reaches past its logical pixels";
    EXPECT_NE(pixel(to), grey) << "the ring reaches past its logical pixels";
  }
}

TEST_P(FractionalScale, AClickOnTheFirstAndLastDevicePixelOfEachEdgeReachesTheControl) {
  const double scale = GetParam();
  Gallery g(QV_SAMPLE_DIR, scale);
  qv::Window& top = *g.state.oDlg;
  for (const char* caption :
       {"Active Text", "Active Text 90", "Color", "From Name", "From Resource"}) {
    SCOPED_TRACE(caption);
    auto control = g.control<ActiveText>(caption);
    ASSERT_TRUE(control);
    int clicks = 0;
    control->Activate = Value::callback([&clicks](std::vector<Value>&) -> Value {
      ++clicks;
      return Value();
    });
    const DeviceRect px = devicePixelsOf(deviceRectOf(*control), scale);
    const int x1 = px.x, y1 = px.y, x2 = px.x + px.w - 1, y2 = px.y + px.h - 1;
    // Each corner pixel is the first or last of two edges; beside it, outside, on each.
    const struct {
      int x, y;
      bool inside;
    } spots[] = {{x1, y1, true},      {x2, y1, true},      {x1, y2, true},
                 {x2, y2, true},      {x1 - 1, y1, false}, {x1, y1 - 1, false},
                 {x2 + 1, y1, false}, {x2, y1 - 1, false}, {x1 - 1, y2, false},
                 {x1, y2 + 1, false}, {x2 + 1, y2, false}, {x2, y2 + 1, false}};
    for (const auto& spot : spots) {
      const int before = clicks;
      g.backend.pointerAtPixel(top, InputEvent::Kind::Motion, spot.x, spot.y);
      g.backend.pointerAtPixel(top, InputEvent::Kind::ButtonDown, spot.x, spot.y);
      g.backend.pointerAtPixel(top, InputEvent::Kind::ButtonUp, spot.x, spot.y);
      g.settle();
      EXPECT_EQ(clicks - before, spot.inside ? 1 : 0)
          << "device pixel (" << spot.x << ", " << spot.y << ")";
    }
    control->Activate = Value();
  }
}

// The same input on a gallery that starts at 1.25 and one that starts at 1.75: the keyboard
// focus on "Color" and Space held on it (its ring and its pressed look), and the pointer
// over "From Name" (its hover look). Then the first's desktop scale changes to 1.75: it is
// drawn afresh at it, its states kept, exactly as the second.
TEST(GalleryRescale, ANewDesktopScaleDrawsTheGalleryAfreshWithItsStatesKept) {
  auto play = [](Gallery& g) {
    qv::Window& top = *g.state.oDlg;
    for (int i = 0; i < 3; ++i) g.backend.key(top, key::kTab);
    g.backend.key(top, key::kSpace);
    const auto [x, y] = Gallery::centre(*g.control<GraphicButton>("From Name"));
    g.moveTo(x, y);
    g.settle();
  };
  Picture fresh, plain, later;
  {
    Gallery g(QV_SAMPLE_DIR, 1.75);
    plain = pictureOf(g);
    play(g);
    fresh = pictureOf(g);
  }
  {
    Gallery g(QV_SAMPLE_DIR, 1.25);
    play(g);
    g.backend.changeDesktopScale(1.75);
    g.settle();
    EXPECT_EQ(g.state.oDlg->CurrentSize(), (Size{800, 600}));
    EXPECT_EQ(scaleOf(*g.state.oDlg), 1.75);
    EXPECT_TRUE(g.control<ShadowButton>("Color")->isDown());
    EXPECT_TRUE(g.control<GraphicButton>("From Name")->IsShadow);
    later = pictureOf(g);
  }
  ASSERT_EQ(later.width, 1400);
  ASSERT_EQ(later.height, 1050);
  int differ = 0, states = 0;
  for (std::size_t i = 0; i < later.px.size(); ++i) {
    differ += later.px[i] != fresh.px[i];
    states += later.px[i] != plain.px[i];
  }
  EXPECT_EQ(differ, 0) << "device pixels that differ from the gallery started at 1.75";
  EXPECT_GT(states, 1000) << "the states should show";
}

INSTANTIATE_TEST_SUITE_P(Scales, FractionalScale, ::testing::Values(1.25, 1.5, 1.75),
                         [](const ::testing::TestParamInfo<double>& i) {
                           return "Scale" + std::to_string(int(i.param * 100));
                         });

}  // namespace
}  // namespace qv
