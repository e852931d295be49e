// Repainting's switchable shortcuts. What a paint event draws is the literal repaint
// (window.h's Window and its PaintAtOnce); these shortcuts may only skip work that draws the
// same pixels.
#pragma once

namespace qv {

// Work the window layer skips or reuses where it can prove the pixels come out the same as
// the literal repaint: geometry kept until something moves, one drawing context per
// presentation space while its window's region stays the same, a queued repaint dropped
// when the repaint just done drew it already, opaque lines, boxes and arcs written from
// their kept rasterisation (platform/draw/shape_cache.h), text laid out once per font
// and caption, and a picture stretched to a fractional scale once per size. All on by default;
// tests turn them off to compare the pictures event by event.
struct RepaintShortcuts {
  bool cacheGeometry = true;
  bool reuseDrawingContext = true;
  bool paintOnce = true;
  bool cacheShapes = true;
  bool reuseTextLayouts = true;
  bool reuseStretchedPictures = true;
  // Every shortcut off: the literal repaint.
  static RepaintShortcuts none() { return {false, false, false, false, false, false}; }
};
RepaintShortcuts repaintShortcuts();
void setRepaintShortcuts(const RepaintShortcuts& s);

}  // namespace qv
