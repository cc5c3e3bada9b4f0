// The picture of the Gaussian-mixture formula at the top of the Fit
// Parameters windows of both programs: monochrome bitmap resource 600.
#pragma once

#include "framework/drawing.h"

inline constexpr int kFormulaBitmapId = 600;
inline constexpr int kFormulaBitmapWidth = 376;
inline constexpr int kFormulaBitmapHeight = 79;

// Registers the picture with the program's instance, once per instance.
void RegisterFormulaBitmap(InstanceHandle instance);
