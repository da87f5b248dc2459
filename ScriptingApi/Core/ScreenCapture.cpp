/*
 * Passes screenshot requests from scripts on to one internal call: the two-argument form adds the
 * mono capture mode, and the one-argument form goes through it with a superSize of 0.
 */
#include "ScriptingApi/Core/ScreenCapture.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;

// The mono (non-stereo) capture mode the two-argument form passes.
constexpr int32_t kMonoCaptureMode = 1;

// The template's parameters follow the order of the signature text, so both have to change
// together.
InternalCallSlot<void(managed::String*, int32_t, int32_t)>
    s_ScreenCaptureCaptureScreenshot("VeltoEngine.ScreenCapture::CaptureScreenshot(System.String,System.Int32,System.Int32)");
} // namespace

void ScreenCapture::Describe(managed::ClassBuilder<ScreenCapture>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "ScreenCapture", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&ScreenCapture::CaptureScreenshot>("CaptureScreenshot", kStatic).Params({"filename", "superSize"});
    // Shares its managed name with the overload above; there, only the parameter lists tell the
    // two apart.
    d.Method<&ScreenCapture::CaptureScreenshotPlain>("CaptureScreenshot", kStatic).Params({"filename"});
}
MANAGED_CLASS_DEFINE(ScreenCapture)

void ScreenCapture::CaptureScreenshot(managed::String* filename, int32_t superSize)
{
    s_ScreenCaptureCaptureScreenshot(filename, superSize, kMonoCaptureMode);
}

void ScreenCapture::CaptureScreenshotPlain(managed::String* filename)
{
    CaptureScreenshot(filename, 0);
}
} // namespace VeltoEngine
