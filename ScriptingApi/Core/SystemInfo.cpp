/*
 * Lets scripts read device facts, steer the pointer and play full-screen movies by forwarding
 * their calls to the engine through typed call slots. The Describe functions give the managed
 * runtime the metadata of these classes and enumerations under the names scripts use. The two
 * Supports methods depend on that metadata as well: they box the format, look it up in the ranges
 * its enumeration declares further down, and raise an exception for an undefined value before the
 * slot is called. Results are not cached here, so a repeated query goes to the engine again.
 */
#include "ScriptingApi/Core/SystemInfo.h"

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Type.h"

namespace VeltoEngine
{
namespace
{
using Experimental::Rendering::FormatUsage;
using Experimental::Rendering::GraphicsFormat;
using managed::InternalCallSlot;

// A slot's string spells the managed class, method and parameter types, while its template
// argument gives the C++ signature used for the call. The two have to change together, because the
// compiler cannot compare the text with the function type: System.Boolean stands for bool, for
// instance, and Color& for Color*.
InternalCallSlot<int32_t()> s_SystemInfoGetOperatingSystemFamily("VeltoEngine.SystemInfo::GetOperatingSystemFamily()");
InternalCallSlot<int32_t()> s_SystemInfoGetProcessorCount("VeltoEngine.SystemInfo::GetProcessorCount()");
InternalCallSlot<int32_t()> s_SystemInfoGetPhysicalMemoryMB("VeltoEngine.SystemInfo::GetPhysicalMemoryMB()");
InternalCallSlot<bool(RenderTextureFormat)>
    s_SystemInfoHasRenderTextureNative("VeltoEngine.SystemInfo::HasRenderTextureNative(VeltoEngine.RenderTextureFormat)");
InternalCallSlot<bool(TextureFormat)>
    s_SystemInfoSupportsTextureFormatNative("VeltoEngine.SystemInfo::SupportsTextureFormatNative(VeltoEngine.TextureFormat)");
InternalCallSlot<bool(GraphicsFormat, FormatUsage)>
    s_SystemInfoIsFormatSupported("VeltoEngine.SystemInfo::IsFormatSupported(VeltoEngine.Experimental.Rendering.GraphicsFormat,VeltoEngine."
                                  "Experimental.Rendering.FormatUsage)");
InternalCallSlot<void(bool)> s_CursorSetVisible("VeltoEngine.Cursor::set_visible(System.Boolean)");
InternalCallSlot<CursorLockMode()> s_CursorGetLockState("VeltoEngine.Cursor::get_lockState()");
InternalCallSlot<void(CursorLockMode)> s_CursorSetLockState("VeltoEngine.Cursor::set_lockState(VeltoEngine.CursorLockMode)");
InternalCallSlot<bool(managed::String*, Color*, FullScreenMovieControlMode, FullScreenMovieScalingMode)> s_HandheldPlayFullScreenMovie(
    "VeltoEngine.Handheld::PlayFullScreenMovie_Bindings_Injected(System.String,VeltoEngine.Color&,VeltoEngine.FullScreenMovieControlMode,"
    "VeltoEngine.FullScreenMovieScalingMode)");
} // namespace

void SystemInfo::Describe(managed::ClassBuilder<SystemInfo>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "SystemInfo", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&SystemInfo::get_operatingSystemFamily>("get_operatingSystemFamily", kStatic);
    d.Method<&SystemInfo::get_processorCount>("get_processorCount", kStatic);
    d.Method<&SystemInfo::get_systemMemorySize>("get_systemMemorySize", kStatic);
    // Private in the metadata, although the C++ method is public; the two Supports methods call it
    // directly.
    d.Method<&SystemInfo::IsValidEnumValue>("IsValidEnumValue", kMethodPrivate | kMethodStatic).Params({"value"});
    d.Method<&SystemInfo::SupportsRenderTextureFormat>("SupportsRenderTextureFormat", kStatic).Params({"format"});
    d.Method<&SystemInfo::SupportsTextureFormat>("SupportsTextureFormat", kStatic).Params({"format"});
    d.Method<&SystemInfo::IsFormatSupported>("IsFormatSupported", kStatic).Params({"format", "usage"});
}
MANAGED_CLASS_DEFINE(SystemInfo)

OperatingSystemFamily SystemInfo::get_operatingSystemFamily()
{
    // The enumeration has a fixed int32_t underlying type, so a number other than 0 comes through
    // the cast unchanged even though no C++ member names it.
    return static_cast<OperatingSystemFamily>(s_SystemInfoGetOperatingSystemFamily());
}

int32_t SystemInfo::get_processorCount()
{
    return s_SystemInfoGetProcessorCount();
}

int32_t SystemInfo::get_systemMemorySize()
{
    // The engine's figure is already in megabytes and goes out unscaled.
    return s_SystemInfoGetPhysicalMemoryMB();
}

bool SystemInfo::IsValidEnumValue(managed::Object* value)
{
    // Has to come first, since the lookup below reads the class of the value.
    if (value == nullptr)
        managed::RaiseNullReferenceException();
    // The enumeration is found from the boxed value's own class, so one method serves both format
    // types. What counts as defined is the ranges in that type's Describe, not the list of C++
    // members.
    return managed::IsEnumValueDefined(managed::Type::Of(value->GetClass()).Get(), value);
}

bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format)
{
    // Boxing joins the number to its enumeration's class, which the check needs to find the type.
    // The temporary reference lives until the whole condition is evaluated, so the raw pointer
    // taken from it stays valid during the call.
    if (!IsValidEnumValue(managed::Box(format).Get()))
        managed::RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat", "format");
    return s_SystemInfoHasRenderTextureNative(format);
}

bool SystemInfo::SupportsTextureFormat(TextureFormat format)
{
    if (!IsValidEnumValue(managed::Box(format).Get()))
        managed::RaiseArgumentException("Failed SupportsTextureFormat; format is not a valid TextureFormat", "format");
    return s_SystemInfoSupportsTextureFormatNative(format);
}

// Both values go to the engine as given; the ArgumentException of the two Supports methods is not
// raised here.
bool SystemInfo::IsFormatSupported(GraphicsFormat format, FormatUsage usage)
{
    return s_SystemInfoIsFormatSupported(format, usage);
}

void Cursor::Describe(managed::ClassBuilder<Cursor>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Cursor", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&Cursor::set_visible>("set_visible", kStatic).Params({"value"});
    d.Method<&Cursor::get_lockState>("get_lockState", kStatic);
    d.Method<&Cursor::set_lockState>("set_lockState", kStatic).Params({"value"});
}
MANAGED_CLASS_DEFINE(Cursor)

void Cursor::set_visible(bool value)
{
    s_CursorSetVisible(value);
}

CursorLockMode Cursor::get_lockState()
{
    return s_CursorGetLockState();
}

void Cursor::set_lockState(CursorLockMode value)
{
    s_CursorSetLockState(value);
}

void Handheld::Describe(managed::ClassBuilder<Handheld>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Handheld", "VeltoEngine.CoreModule.dll");
    // Unlike SystemInfo and Cursor, this class lists a constructor and is not flagged sealed,
    // though its movie methods are static.
    d.Method<&Handheld::Construct>(".ctor", kMethodPublic);
    // Two overloads share one managed name and differ in their parameters. The C++ names differ,
    // so each member pointer used as a template argument is unambiguous.
    d.Method<&Handheld::PlayFullScreenMovieWithDefaults>("PlayFullScreenMovie", kStatic).Params({"path"});
    d.Method<&Handheld::PlayFullScreenMovie>("PlayFullScreenMovie", kStatic).Params({"path", "bgColor", "controlMode", "scalingMode"});
}
MANAGED_CLASS_DEFINE(Handheld)

bool Handheld::PlayFullScreenMovieWithDefaults(managed::String* path)
{
    // The alpha of 1 makes the black background opaque.
    return PlayFullScreenMovie(path, Color(0.0f, 0.0f, 0.0f, 1.0f), FullScreenMovieControlMode::Full,
                               FullScreenMovieScalingMode::AspectFit);
}

bool Handheld::PlayFullScreenMovie(managed::String* path, Color bgColor, FullScreenMovieControlMode controlMode,
                                   FullScreenMovieScalingMode scalingMode)
{
    // The binding takes the colour by reference, so it gets the address of a local that lives
    // until the call returns. Anything written there would not reach the caller's colour.
    Color background = bgColor;
    return s_HandheldPlayFullScreenMovie(path, &background, controlMode, scalingMode);
}
} // namespace VeltoEngine

namespace
{
// Sits at file scope because the enumeration descriptions below specialise managed::ClassOf,
// outside the VeltoEngine namespace.
constexpr const char* kCoreModuleFile = "VeltoEngine.CoreModule.dll";
} // namespace

void managed::ClassOf<VeltoEngine::OperatingSystemFamily>::Describe(ClassBuilder<VeltoEngine::OperatingSystemFamily>& d)
{
    // One argument defines a single value; two arguments, as used below, define a range that
    // includes both ends.
    d.Name("VeltoEngine", "OperatingSystemFamily", kCoreModuleFile).Defines(0);
}
MANAGED_ENUM_DEFINE(VeltoEngine::OperatingSystemFamily)

void managed::ClassOf<VeltoEngine::RenderTextureFormat>::Describe(ClassBuilder<VeltoEngine::RenderTextureFormat>& d)
{
    // Wider than the C++ list, which has no member for 10, 12 or 13: those still count as defined
    // and are put to the engine, while -1 or 29 raises the exception in
    // SupportsRenderTextureFormat.
    d.Name("VeltoEngine", "RenderTextureFormat", kCoreModuleFile).Defines(0, 28);
}
MANAGED_ENUM_DEFINE(VeltoEngine::RenderTextureFormat)

// The formats the texture loader accepts.
void managed::ClassOf<VeltoEngine::TextureFormat>::Describe(ClassBuilder<VeltoEngine::TextureFormat>& d)
{
    // The ranges leave gaps, so a value below the highest one can still be undefined: 34 and 41
    // pass in SupportsTextureFormat, but 0, 35 to 40, 60 and 61 raise the exception. R8, at 63,
    // falls in the last range.
    d.Name("VeltoEngine", "TextureFormat", kCoreModuleFile).Defines(1, 34).Defines(41, 59).Defines(62, 65);
}
MANAGED_ENUM_DEFINE(VeltoEngine::TextureFormat)

void managed::ClassOf<VeltoEngine::CursorLockMode>::Describe(ClassBuilder<VeltoEngine::CursorLockMode>& d)
{
    // Covers None, Locked and Confined; a new member needs the upper end raised with it.
    d.Name("VeltoEngine", "CursorLockMode", kCoreModuleFile).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::CursorLockMode)

void managed::ClassOf<VeltoEngine::FullScreenMovieControlMode>::Describe(ClassBuilder<VeltoEngine::FullScreenMovieControlMode>& d)
{
    d.Name("VeltoEngine", "FullScreenMovieControlMode", kCoreModuleFile).Defines(0, 3);
}
MANAGED_ENUM_DEFINE(VeltoEngine::FullScreenMovieControlMode)

void managed::ClassOf<VeltoEngine::FullScreenMovieScalingMode>::Describe(ClassBuilder<VeltoEngine::FullScreenMovieScalingMode>& d)
{
    d.Name("VeltoEngine", "FullScreenMovieScalingMode", kCoreModuleFile).Defines(0, 3);
}
MANAGED_ENUM_DEFINE(VeltoEngine::FullScreenMovieScalingMode)

void managed::ClassOf<VeltoEngine::Experimental::Rendering::GraphicsFormat>::Describe(
    ClassBuilder<VeltoEngine::Experimental::Rendering::GraphicsFormat>& d)
{
    d.Name("VeltoEngine.Experimental.Rendering", "GraphicsFormat", kCoreModuleFile).Defines(0, 146);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Experimental::Rendering::GraphicsFormat)

// The usages the capability rules name.
void managed::ClassOf<VeltoEngine::Experimental::Rendering::FormatUsage>::Describe(
    ClassBuilder<VeltoEngine::Experimental::Rendering::FormatUsage>& d)
{
    // Includes numbers without a C++ member, such as 2, between Linear and Render.
    d.Name("VeltoEngine.Experimental.Rendering", "FormatUsage", kCoreModuleFile).Defines(0, 13);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Experimental::Rendering::FormatUsage)
