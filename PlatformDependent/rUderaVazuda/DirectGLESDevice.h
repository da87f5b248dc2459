#pragma once

#include "PlatformDependent/rUderaVazuda/PlatformServices.h"

// The OpenGL ES entries until the OpenGL ES device installs its own: the
// extension test reads the current context's extension string and
// framebuffer bindings go straight to GL (no state cache to keep in step).
IPlatformGLESDevice& GetDirectGLESDevice();
