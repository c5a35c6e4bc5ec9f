// The frame as data: the canvas, the Earth's square and the dot's, from the state.
#include "render/scene.h"

#include "sim/orbit.h"
#include "sim/state.h"

int EarthSide(double scale) { return ToCanvasPosition(kEarthSidePerScale * scale, 0); }

Scene ComposeScene(int left, int top, int width, int height) {
    const int side = EarthSide(earthScale);
    return Scene{
        {kBackgroundArgb, left, top, width, height},
        {kEarthArgb, earthX, earthY, side, side},
        {kSatelliteArgb, satelliteX, satelliteY, kDotSide, kDotSide},
    };
}
