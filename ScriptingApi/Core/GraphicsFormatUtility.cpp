/*
 * Answers questions about texture formats by passing each one to the engine through an
 * internal-call slot, and registers the class for managed callers. IsCrunchFormat is the
 * exception: it answers by itself, without a slot. Nothing is cached, so each of the other methods
 * makes an engine call every time.
 */
#include "ScriptingApi/Core/GraphicsFormatUtility.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine::Experimental::Rendering
{
namespace
{
using managed::InternalCallSlot;

// The engine-side name is GetGraphicsFormat_Native_TextureFormat, while managed callers see
// GetGraphicsFormat. The two names are set in different places, here and in Describe.
InternalCallSlot<GraphicsFormat(TextureFormat, bool)> s_GraphicsFormatUtilityGetGraphicsFormat(
    "VeltoEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat(VeltoEngine.TextureFormat,System."
    "Boolean)");
InternalCallSlot<bool(GraphicsFormat)> s_GraphicsFormatUtilityIsSRGBFormat(
    "VeltoEngine.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat(VeltoEngine.Experimental.Rendering.GraphicsFormat)");
// Takes a GraphicsFormat, so a TextureFormat must first go through GetGraphicsFormat before it can
// be turned into a RenderTextureFormat.
InternalCallSlot<RenderTextureFormat(GraphicsFormat)> s_GraphicsFormatUtilityGetRenderTextureFormat(
    "VeltoEngine.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat(VeltoEngine.Experimental.Rendering.GraphicsFormat)");
InternalCallSlot<bool(TextureFormat)> s_GraphicsFormatUtilityIsCompressedTextureFormat(
    "VeltoEngine.Experimental.Rendering.GraphicsFormatUtility::IsCompressedTextureFormat(VeltoEngine.TextureFormat)");
} // namespace

void GraphicsFormatUtility::Describe(managed::ClassBuilder<GraphicsFormatUtility>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // The module name is written out as a literal here. The namespace and class name must agree
    // with the prefix in the slot names above.
    d.Name("VeltoEngine.Experimental.Rendering", "GraphicsFormatUtility", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&GraphicsFormatUtility::GetGraphicsFormat>("GetGraphicsFormat", kStatic).Params({"format", "isSRGB"});
    d.Method<&GraphicsFormatUtility::IsSRGBFormat>("IsSRGBFormat", kStatic).Params({"format"});
    d.Method<&GraphicsFormatUtility::GetRenderTextureFormat>("GetRenderTextureFormat", kStatic).Params({"format"});
    d.Method<&GraphicsFormatUtility::IsCompressedTextureFormat>("IsCompressedTextureFormat", kStatic).Params({"format"});
    // Registered like the others, so managed callers cannot tell that it has no engine call behind
    // it.
    d.Method<&GraphicsFormatUtility::IsCrunchFormat>("IsCrunchFormat", kStatic).Params({"format"});
}
MANAGED_CLASS_DEFINE(GraphicsFormatUtility)

GraphicsFormat GraphicsFormatUtility::GetGraphicsFormat(TextureFormat format, bool isSRGB)
{
    return s_GraphicsFormatUtilityGetGraphicsFormat(format, isSRGB);
}

bool GraphicsFormatUtility::IsSRGBFormat(GraphicsFormat format)
{
    return s_GraphicsFormatUtilityIsSRGBFormat(format);
}

RenderTextureFormat GraphicsFormatUtility::GetRenderTextureFormat(GraphicsFormat format)
{
    return s_GraphicsFormatUtilityGetRenderTextureFormat(format);
}

bool GraphicsFormatUtility::IsCompressedTextureFormat(TextureFormat format)
{
    return s_GraphicsFormatUtilityIsCompressedTextureFormat(format);
}

// The parameter is unnamed because the answer does not depend on it: every value gives false,
// including compressed formats for which IsCompressedTextureFormat may return true.
bool GraphicsFormatUtility::IsCrunchFormat(TextureFormat)
{
    return false;
}
} // namespace VeltoEngine::Experimental::Rendering
