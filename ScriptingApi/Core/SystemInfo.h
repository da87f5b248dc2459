#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/ValueTypes.h"

// Device facts (processor count, memory, format support of the graphics
// device), the pointer's visibility and lock, and full-screen movies. Enum
// arguments are checked against their enumeration's defined members before
// anything reaches the engine.
namespace VeltoEngine
{
enum class OperatingSystemFamily : int32_t
{
    Other = 0,
};

// The members themselves are the texture API's; these types carry the
// values scripts pass and describe which ones are defined.
// Values scripts pass beside these members are kept as they are.
enum class RenderTextureFormat : int32_t
{
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    ARGB4444 = 5,
    ARGB1555 = 6,
    Default = 7,
    ARGB2101010 = 8,
    DefaultHDR = 9,
    ARGBFloat = 11,
    RFloat = 14,
    RHalf = 15,
    R8 = 16,
    BGRA32 = 20,
};
enum class TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    R16 = 9,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RHalf = 15,
    RGBAHalf = 17,
    RFloat = 18,
    RGBAFloat = 20,
    R8 = 63,
};

enum class CursorLockMode : int32_t
{
    None = 0,
    Locked = 1,
    Confined = 2,
};

enum class FullScreenMovieControlMode : int32_t
{
    Full = 0,
    Minimal = 1,
    CancelOnInput = 2,
    Hidden = 3,
};

enum class FullScreenMovieScalingMode : int32_t
{
    None = 0,
    AspectFit = 1,
    AspectFill = 2,
    Fill = 3,
};

namespace Experimental::Rendering
{
enum class GraphicsFormat : int32_t
{
    None = 0,
};
enum class FormatUsage : int32_t
{
    Sample = 0,
    Linear = 1,
    Render = 3,
};
} // namespace Experimental::Rendering

class SystemInfo final : public managed::Object
{
    MANAGED_CLASS(SystemInfo, managed::Object)

public:
    static OperatingSystemFamily get_operatingSystemFamily();
    static int32_t get_processorCount();
    // Megabytes.
    static int32_t get_systemMemorySize();
    // Whether the boxed value is a defined member of its own enumeration; a
    // null value raises System.NullReferenceException.
    static bool IsValidEnumValue(managed::Object* value);
    // An undefined format raises System.ArgumentException before the engine
    // is asked.
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    static bool SupportsTextureFormat(TextureFormat format);
    static bool IsFormatSupported(Experimental::Rendering::GraphicsFormat format, Experimental::Rendering::FormatUsage usage);
};

class Cursor final : public managed::Object
{
    MANAGED_CLASS(Cursor, managed::Object)

public:
    static void set_visible(bool value);
    static CursorLockMode get_lockState();
    static void set_lockState(CursorLockMode value);
};

class Handheld final : public managed::Object
{
    MANAGED_CLASS(Handheld, managed::Object)

public:
    void Construct() {}
    // Black, full controls, aspect fit.
    static bool PlayFullScreenMovieWithDefaults(managed::String* path);
    static bool PlayFullScreenMovie(managed::String* path, Color bgColor, FullScreenMovieControlMode controlMode,
                                    FullScreenMovieScalingMode scalingMode);
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::OperatingSystemFamily)
MANAGED_ENUM(VeltoEngine::RenderTextureFormat)
MANAGED_ENUM(VeltoEngine::TextureFormat)
MANAGED_ENUM(VeltoEngine::CursorLockMode)
MANAGED_ENUM(VeltoEngine::FullScreenMovieControlMode)
MANAGED_ENUM(VeltoEngine::FullScreenMovieScalingMode)
MANAGED_ENUM(VeltoEngine::Experimental::Rendering::GraphicsFormat)
MANAGED_ENUM(VeltoEngine::Experimental::Rendering::FormatUsage)
