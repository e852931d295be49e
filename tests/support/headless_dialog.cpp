/*
 * Builds the window fixtures: a headless backend for each test, created dialogs, and a ready
 * dialog whose drawing area is coloured before the test body.
 */
#include "tests/support/headless_dialog.h"

namespace qv::test {

void HeadlessTest::SetUp() { headless = &installHeadlessBackend(Size{1280, 1024}, scale); }

std::shared_ptr<QvpDialog> HeadlessTest::makeDialog(double w, double h, const char* title, double x,
                                                    double y) {
  auto d = New<QvpDialog>(nullptr, nullptr, Value::array({x, y}), Value::array({w, h}));
  d->title = title;
  d->Create();
  return d;
}

void HeadlessDialogTest::SetUp() {
  HeadlessTest::SetUp();
  dlg = makeDialog(400, 300, "dialog");
  da = dlg->DrawingArea();
  // A failed assertion returns from SetUp, skipping the colouring and dispatch below.
  ASSERT_TRUE(da);
  da->SetColorBG(background);
  dispatchPending();
}

void HeadlessDialogTest::TearDown() {
  // dlg is null when SetUp ended before the dialog was made.
  if (dlg) dlg->Destroy();
}

}  // namespace qv::test
