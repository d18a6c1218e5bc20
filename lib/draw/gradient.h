// Large gradient backgrounds: a radial gradient written straight into every pixel of a pixmap, about
// ten times faster than filling with a radial Paint (cairo's gradients take the general two-circle
// path per pixel). Made once, a background then paints shapes through Paint::pixmap at copy speed.
#pragma once
#include <vector>

#include "lib/draw/paint.h"

namespace draw {

// Replaces every pixel with the pad radial gradient centred at `centre` (stop 0) with `radius`
// (stop 1), sampled at pixel centres, premultiplied. The colour is looked up by the squared distance
// in a 65,536-entry table, so within the innermost 1/256 of the radius it comes in a few steps.
void paint_radial(Pixmap& dst, Point centre, double radius, const std::vector<Stop>& stops);

}  // namespace draw
