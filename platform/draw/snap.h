// Logical pixels and device pixels: the one rule between them, for any scale from 1 to 4.
//
// The program and its windows count in logical pixels; a back buffer holds `scale` device
// pixels for each of them along each axis. A logical span [a, b) covers the device pixels
// [round(a * scale), round(b * scale)), halves rounded up: deviceEdge below. Neighbouring
// spans meet with no gap and no overlap, every logical pixel covers at least one device
// pixel, and at the whole scales 1 and 2 a logical pixel is exactly 1 x 1 or 2 x 2 of them.
// Lines, boxes, fills, clips, the kept shape rasterisation, dirty rectangles, presenting
// and input all go through this pair; nothing else converts.
#pragma once

#include "platform/draw/geometry.h"

namespace qv {

// The smallest and largest scale, and the steps scales are kept in: 120ths, as Wayland's
// fractional scale gives them (1.25, 1.5, 1.75, an Xft.dpi of 110 as 1.15).
inline constexpr double kMinScale = 1;
inline constexpr double kMaxScale = 4;
inline constexpr int kScaleSteps = 120;

// The device pixel edge of a logical coordinate (device coordinates: x right, y down):
// round(logical * scale), halves up. A logical pixel x covers [edge(x), edge(x + 1)).
int deviceEdge(double logical, double scale);
// The logical pixel whose span holds device pixel `device`: the inverse of deviceEdge.
int logicalPixelAt(int device, double scale);

// A rectangle of logical pixels as the device pixels it covers.
DeviceRect devicePixelsOf(const DeviceRect& logical, double scale);
// The logical pixels whose spans hold any of a rectangle of device pixels.
DeviceRect logicalPixelsOf(const DeviceRect& device, double scale);

// A scale as it is kept: a whole number of 120ths, clamped to [kMinScale, kMaxScale]; a
// value that is no number gives 1.
double normalScale(double scale);
// True for 1, 2, 3 and 4, where every logical pixel is the same square of device pixels.
bool wholeScale(double scale);

// Cairo covers a pixel when the pixel's centre lies in a shape, a centre on the shape's
// left or top edge included: halves of its spans round down. Drawn at a fractional scale
// through Cairo, everything is moved this far right and down (in device pixels, one step
// of Cairo's fixed-point numbers) so that Cairo's halves round up as deviceEdge's do; no
// edge at a whole number of 120ths lies nearer to a pixel centre than that without being
// on it.
inline constexpr double kCairoHalfUp = 1.0 / 256;

}  // namespace qv
