#pragma once

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"

// The device session of the tests' kit (GLESDeviceTestSession.h) on the
// platform layer's own master context (MesaGLTestSupport.h): for the tests of
// the platform layer and of the programs above it, which draw through the
// platform's display surfaces, present and context services.
template <class Suite> class MesaGLESDeviceSuite : public GLESDeviceSuite<Suite, MesaGLSuite<Suite>>
{
};
