#include "PlatformDependent/rUderaVazuda/DirectGLESDevice.h"

#include <GLES3/gl3.h>
#include <cstring>

#include "Host/iOS/EAGL.h"

namespace
{
class DirectGLESDevice : public IPlatformGLESDevice
{
public:
    bool HasExtension(const char* name) override
    {
        if (ios::EAGLContext::Current() == nullptr)
            return false;
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (extensions == nullptr)
            return false;
        const size_t length = std::strlen(name);
        for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name))
            if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
                return true;
        return false;
    }

    void BindFramebuffer(int target, uint32_t framebuffer) override
    {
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
