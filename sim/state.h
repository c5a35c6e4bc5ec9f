// The whole state of Brennik: thirteen process-wide variables shared by name,
// and the physical constants the orbit arithmetic rests on.
#ifndef BRENNIK_SIM_STATE_H
#define BRENNIK_SIM_STATE_H

extern double timeStep;        // simulated seconds per 50 ms tick
extern double pixelsPerKm;     // zoom: canvas pixels per km of orbit
extern double earthScale;      // Earth disc side in units of 100 px
extern double apogeeAltitude;  // km, as last parsed by a launch
extern double perigeeAltitude; // km, as last parsed by a launch
extern double apogeeRadius;    // km, working value of the current tick
extern double perigeeRadius;   // km, working value of the current tick
extern bool launched;          // decides whether a launch starts the timer
extern double elapsedTime;     // simulated seconds since the first tick
extern int earthX;             // left edge of the Earth disc's square
extern int earthY;             // top edge of the Earth disc's square
extern int satelliteX;         // left edge of the satellite dot's square
extern int satelliteY;         // top edge of the satellite dot's square

const double kEarthRadius = 6378.14;               // km
const double kEarthMu = 398600.4415;               // km^3/s^2
const double kFullTurn = 6.283186;                 // the period's turn factor, deliberately not 2*pi
const double kKeplerTolerance = 1e-8;              // rad
const double kHalfOrbit = 0.5;                     // orbits
const double kDotHalfSide = 5.0;                   // px
const double kInitialTimeStep = 0.05;              // s: simulated time at wall-clock speed
const double kInitialPixelsPerKm = 50.0 / 6378.14; // 100 px across the Earth's diameter
const int kEarthSidePerScale = 100;                // px
const int kDotSide = 10;                           // px
const int kPanStep = 20;                           // px

// Start-up placement from the screen size; "/" rounds toward zero.
inline int EarthStartX(int screenWidth) { return screenWidth / 2 - 50; }
inline int EarthStartY(int screenHeight) { return screenHeight / 2 - 50; }
inline int SatelliteStartX(int screenWidth) { return screenWidth / 2 + 150; }
inline int SatelliteStartY(int screenHeight) { return screenHeight / 2 - 5; }

#endif
