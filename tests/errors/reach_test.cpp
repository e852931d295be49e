// A runtime error anywhere in the program reaches the handler: here one raised inside a
// real ShadowButton's Paint while the window layer repaints. The dialog names the method
// and the line of the failing call; Break abandons that paint and the program goes on.
#include <fstream>

#include "colour/rgb.h"
#include "controls/ShadowButton.h"
#include "platform/gui/app.h"
#include "platform/gui/inspect.h"
#include "platform/gui/window.h"
#include "support.h"
#include "tests/support/pixels.h"

namespace qv::test {
namespace {

using qv::Value;

// The line of `file` (below the source folder) that holds `text`; 0 unless exactly one does.
int sourceLine(const std::string& file, const std::string& text) {
  std::ifstream in(std::filesystem::path(QV_SOURCE_DIR) / file);
  std::string line;
  int found = 0, n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.find(text) == std::string::npos) continue;
    if (found) return 0;
    found = n;
  }
  return found;
}

class ReachTest : public ErrorsTest {
 protected:
  void TearDown() override {
    qv::clearFaultForTesting();
    ErrorsTest::TearDown();
  }
  // The back buffer's pixel at the middle of `w` as {r, g, b}.
  static std::array<int, 3> middle(qv::QvpDialog& dialog, qv::Window& w) {
    const qv::DeviceRect r = qv::deviceRectOf(w);
    const Rgb p = rgbAt(dialog.backBuffer(), r.x + r.w / 4, r.y + r.h / 2);
    return {p.r, p.g, p.b};
  }
};

TEST_F(ReachTest, ErrorInAButtonsPaintNamesTheMethodAndLineAndBreakAbandonsThePaint) {
  const int boxLine =
      sourceLine("controls/ShadowButton.cpp",
                 "GRABOX(ps, Point{1, 2}, Point{s.w - 2, s.h - 2}, kGraOutlineFill, nRadius");
  ASSERT_GT(boxLine, 0);
  auto dialog =
      qv::New<qv::QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({200, 100}));
  dialog->Create();
  auto area = dialog->DrawingArea();
  area->SetColorBG(qv::rgbColour(0, 0, 255));
  auto button =
      qv::New<qv::ShadowButton>(area, nullptr, Value::array({10, 10}), Value::array({100, 40}));
  button->ColorBG = qv::rgbColour(255, 255, 0);
  button->Create();
  qv::dispatchPending();
  // The body is yellow, shaded a little by the gradient; behind it the area is blue.
  const std::array<int, 3> blue{0, 0, 255};
  auto yellowish = [](std::array<int, 3> c) { return c[0] > 200 && c[1] > 200 && c[2] == 0; };
  ASSERT_TRUE(yellowish(middle(*dialog, *button)));

  qv::injectFaultForTesting({"ShadowButton:Paint", "GRABOX", ""});
  respond({qv::box::kResultCancel, qv::box::kResultNo});
  area->InvalidateRect();
  qv::dispatchPending();

  ASSERT_EQ(qv::shownBoxes().size(), 2u);
  const std::string& text = qv::shownBoxes()[0].text;
  EXPECT_EQ(
      text,
      "Error TEST/1\rDescription : Fault injected for a test\rOperation : GRABOX\rThread ID : 1"
      "\rCalled from ShadowButton:Paint(" +
          std::to_string(boxLine) + ")");
  EXPECT_EQ(qv::shownBoxes()[1].text, "Exit with LOG file");
  EXPECT_EQ(qv::ERRORLEVEL(), 0);
  // The break left the paint before the body: the drawing area shows through.
  EXPECT_EQ(middle(*dialog, *button), blue);

  // The program goes on: the next repaint draws the body.
  area->InvalidateRect();
  qv::dispatchPending();
  EXPECT_TRUE(yellowish(middle(*dialog, *button)));
  EXPECT_EQ(qv::shownBoxes().size(), 2u);
}

}  // namespace
}  // namespace qv::test
