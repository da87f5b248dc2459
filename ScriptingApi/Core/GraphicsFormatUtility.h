#pragma once

#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/SystemInfo.h"

// Conversions between texture, render texture and graphics formats, over the
// engine's format tables.
namespace VeltoEngine::Experimental::Rendering
{
class GraphicsFormatUtility final : public managed::Object
{
    MANAGED_CLASS(GraphicsFormatUtility, managed::Object)

public:
    // The sRGB format when asked for and the format has one, else the linear one.
    static GraphicsFormat GetGraphicsFormat(TextureFormat format, bool isSRGB);
    static bool IsSRGBFormat(GraphicsFormat format);
    static RenderTextureFormat GetRenderTextureFormat(GraphicsFormat format);
    static bool IsCompressedTextureFormat(TextureFormat format);
    // No format is crunched here.
    static bool IsCrunchFormat(TextureFormat format);
};
} // namespace VeltoEngine::Experimental::Rendering
