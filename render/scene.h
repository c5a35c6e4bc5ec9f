// The canvas as data: three solid fills drawn in order, each covering the
// earlier ones where they overlap.
#ifndef BRENNIK_RENDER_SCENE_H
#define BRENNIK_RENDER_SCENE_H

#include <cstdint>

const std::uint32_t kBackgroundArgb = 0xFF000000;
const std::uint32_t kEarthArgb = 0xFF0000FF;
const std::uint32_t kSatelliteArgb = 0xFF00FF00;

struct Fill {
    std::uint32_t argb;
    int x, y, width, height;  // bounding rectangle; ellipses are inscribed in it
};

struct Scene {
    Fill background;  // a rectangle over the whole client area
    Fill earth;       // an ellipse
    Fill satellite;   // an ellipse
};

// Side of the Earth disc's square: 100 x earthScale truncated toward zero,
// saturated at the int range.
int EarthSide(double scale);

// The frame for a client area, from the current earthX, earthY, earthScale,
// satelliteX and satelliteY.
Scene ComposeScene(int left, int top, int width, int height);

#endif
