// The images of the frame's icon (32512) and of the child windows' icon
// (190), shared by both programs.
#pragma once

#include "platform/res/res.h"

inline constexpr int kFrameIconResourceId = 32512;
inline constexpr int kChildIconResourceId = 190;

// Null for an id without an image.
const plat::res::IconTemplate* FindFrameworkIcon(int id);
