// The C runtime's double functions used by the orbit arithmetic.
//
// The 32-bit MinGW runtime replaces sin, cos, acos and atan with x87 code whose
// argument reduction loses accuracy as the mean anomaly grows. The Windows build
// therefore calls the system C runtime's own functions, which reduce exactly,
// so both builds compute the same doubles.
#ifndef BRENNIK_SIM_CRTMATH_H
#define BRENNIK_SIM_CRTMATH_H

#include <cmath>

#if defined(_WIN32) && defined(__i386__)
extern "C" {
typedef double(__cdecl* CrtUnaryFunction)(double);
extern CrtUnaryFunction crtSin __asm__("__imp__sin");
extern CrtUnaryFunction crtCos __asm__("__imp__cos");
extern CrtUnaryFunction crtAcos __asm__("__imp__acos");
extern CrtUnaryFunction crtAtan __asm__("__imp__atan");
}
inline double Sin(double x) { return crtSin(x); }
inline double Cos(double x) { return crtCos(x); }
inline double Acos(double x) { return crtAcos(x); }
inline double Atan(double x) { return crtAtan(x); }
#else
inline double Sin(double x) { return std::sin(x); }
inline double Cos(double x) { return std::cos(x); }
inline double Acos(double x) { return std::acos(x); }
inline double Atan(double x) { return std::atan(x); }
#endif

#endif
