/*
 * Serves the platform layer's OpenGL ES calls straight from the current context, through one
 * shared object that keeps no state and is also the seam's default.
 */
#include "PlatformDependent/rUderaVazuda/DirectGLESDevice.h"

#include <GLES3/gl3.h>

#include "Host/iOS/EAGL.h"

namespace
{
class DirectGLESDevice : public IPlatformGLESDevice
{
public:
    bool HasExtension(const char* name) override { return ios::CurrentContextHasExtension(name); }

    void BindFramebuffer(int target, uint32_t framebuffer) override
    {
        // GL calls need a current context, so without one the binding is dropped. Target 0 binds
        // for drawing, any other value for reading.
        if (ios::EAGLContext::Current() != nullptr)
            glBindFramebuffer(target == 0 ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, framebuffer);
    }
};
} // namespace

IPlatformGLESDevice& GetDirectGLESDevice()
{
    static DirectGLESDevice device;
    return device;
}

IPlatformGLESDevice& SeamDefault(const IPlatformGLESDevice*)
{
    return GetDirectGLESDevice();
}
