#pragma once
// Step and bound arithmetic of chart axes and data-bar scales.

namespace Utils {

// The value rounded to a multiple of the step, towards larger values when up
// is set and towards smaller ones otherwise; with strict set, a value that
// already is a multiple moves one step further. The value is returned
// unchanged for a step that is not a positive finite number.
double RoundToStep(bool up, bool strict, double value, double step);

// The major unit for the range low..high: the first of 1, 10, 100, ... (with
// use125: 1, 2, 5, 10, 20, 50, ...) whose tenfold covers a range above 1,
// otherwise the first of 1, 0.1, 0.01, ... (1, 0.5, 0.2, 0.1, ...) whose
// fivefold fits in the range. 0 for an empty, inverted or infinite range.
double NiceStep(bool use125, double low, double high);

// Bounds and step of an axis around one value: the power of ten e at most
// twelve tries from 1 (or 0.1) with e <= |value| <= 10e sets the step 2e and a
// range of 10e, grown so that it holds |value| strictly inside; a negative
// value gets the mirrored range. False, outputs untouched, when no power fits.
bool AxisBounds(double value, double& low, double& high, double& step);

} // namespace Utils
