#pragma once
// The recording surface now lives with the graphics; these names stay for code written
// against the platform's.
#include "graphics/recording_surface.h"
#include "platform/drawing_surface.h"

namespace halveron::platform {
using graphics::DrawCall;
using graphics::DrawOp;
using graphics::RecordingSurface;
}  // namespace halveron::platform
