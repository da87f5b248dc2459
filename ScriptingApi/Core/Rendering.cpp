/*
 * Describes the rendering classes to the managed runtime and implements those of their methods
 * that do more than read or store a field. Calls to the engine leave through the slots at the top,
 * and calls from the engine arrive at methods registered by name, some of which write their answer
 * through an address. Two statics classes hold the shared state: the wrapper around the current
 * reflection system and the active set of lighting features. Replacing the reflection system
 * disposes the old one, stores the new one and then notifies the engine. The lighting queries
 * build on each other, from mixed mode to mixed bake type to baked type.
 */
#include "ScriptingApi/Core/Rendering.h"

#include <cstring>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

// A slot pairs a managed method's full name with the C++ signature used to call it. The two must
// agree: the name ends in the managed parameter list, and the template argument repeats that list
// in C++ types after the return type.
InternalCallSlot<int32_t()> s_QualitySettingsGetActiveColorSpace("VeltoEngine.QualitySettings::get_activeColorSpace()");
InternalCallSlot<bool()>
    s_BuiltinRuntimeReflectionSystemBuiltinUpdate("VeltoEngine.Experimental.Rendering.BuiltinRuntimeReflectionSystem::BuiltinUpdate()");
InternalCallSlot<void()> s_ScriptableRuntimeReflectionSystemSettingsScriptingDirty(
    "VeltoEngine.Experimental.Rendering.ScriptableRuntimeReflectionSystemSettings::ScriptingDirtyReflectionSystemInstance()");

// The type deduced for T fixes how many bytes are written: 4 for an int32_t, sizeof(bool) for a
// bool. It must match the variable the caller's address refers to, or neighbouring bytes are
// overwritten or part of the variable is left as it was. The address is used unchecked.
template <class T> void WriteThrough(intptr_t address, T value)
{
    // Copying bytes asks nothing of the address's alignment, as a store through a cast pointer
    // would.
    std::memcpy(reinterpret_cast<void*>(address), &value, sizeof(value));
}
} // namespace

void QualitySettings::Describe(managed::ClassBuilder<QualitySettings>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "QualitySettings", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&QualitySettings::get_activeColorSpace>("get_activeColorSpace", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(QualitySettings)

ColorSpace QualitySettings::get_activeColorSpace()
{
    // The enum's underlying type is int32_t, so the engine's number is taken as it is: -1, 0 and 1
    // become Uninitialized, Gamma and Linear.
    return static_cast<ColorSpace>(s_QualitySettingsGetActiveColorSpace());
}

namespace Experimental::Rendering
{
namespace
{
// Shared by the Describe methods below. The slot names above spell the same namespace out, so a
// change has to be made in both places.
constexpr const char* kRenderingNamespace = "VeltoEngine.Experimental.Rendering";
} // namespace

void IScriptableRuntimeReflectionSystem::Describe(managed::ClassBuilder<IScriptableRuntimeReflectionSystem>& d)
{
    using namespace managed;
    d.Name(kRenderingNamespace, "IScriptableRuntimeReflectionSystem", "VeltoEngine.CoreModule.dll");
    // Abstract as well as virtual, to match the pure virtual method in C++; an implementing class
    // registers its own TickRealtimeProbes, as the built-in system does.
    d.Method<&IScriptableRuntimeReflectionSystem::TickRealtimeProbes>("TickRealtimeProbes",
                                                                      kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IScriptableRuntimeReflectionSystem)

void BuiltinRuntimeReflectionSystem::Describe(managed::ClassBuilder<BuiltinRuntimeReflectionSystem>& d)
{
    using namespace managed;
    // The interface is stated twice, in the C++ base list and in this Implements call, and the two
    // have to stay in step.
    d.Name(kRenderingNamespace, "BuiltinRuntimeReflectionSystem", "VeltoEngine.CoreModule.dll")
        .Flags(kTypeSealed)
        .Implements<IScriptableRuntimeReflectionSystem>();
    d.Method<&BuiltinRuntimeReflectionSystem::TickRealtimeProbes>("TickRealtimeProbes", kMethodPublic | kMethodVirtual);
    d.Method<&BuiltinRuntimeReflectionSystem::Dispose>("Dispose");
    // An overload of the method above on the managed side. Its C++ name differs so that
    // &BuiltinRuntimeReflectionSystem::Dispose refers to exactly one function.
    d.Method<&BuiltinRuntimeReflectionSystem::DisposeWith>("Dispose", kMethodFamily).Params({"disposing"});
    d.Method<&BuiltinRuntimeReflectionSystem::BuiltinUpdate>("BuiltinUpdate", kMethodPrivate | kMethodStatic);
    d.Method<&BuiltinRuntimeReflectionSystem::Internal_BuiltinRuntimeReflectionSystem_New>("Internal_BuiltinRuntimeReflectionSystem_New",
                                                                                           kMethodPrivate | kMethodStatic);
}
MANAGED_CLASS_DEFINE(BuiltinRuntimeReflectionSystem)

bool BuiltinRuntimeReflectionSystem::BuiltinUpdate()
{
    return s_BuiltinRuntimeReflectionSystemBuiltinUpdate();
}

Ref<BuiltinRuntimeReflectionSystem> BuiltinRuntimeReflectionSystem::Internal_BuiltinRuntimeReflectionSystem_New()
{
    // Makes a new object on each call and keeps no reference to it, so holding on to it is up to
    // the caller.
    return managed::New<BuiltinRuntimeReflectionSystem>();
}

void ScriptableRuntimeReflectionSystemWrapper::Describe(managed::ClassBuilder<ScriptableRuntimeReflectionSystemWrapper>& d)
{
    using namespace managed;
    d.Name(kRenderingNamespace, "ScriptableRuntimeReflectionSystemWrapper", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Field("m_Implementation", &ScriptableRuntimeReflectionSystemWrapper::m_Implementation, kFieldPrivate);
    d.Method<&ScriptableRuntimeReflectionSystemWrapper::get_implementation>("get_implementation", kMethodAssembly);
    d.Method<&ScriptableRuntimeReflectionSystemWrapper::set_implementation>("set_implementation", kMethodAssembly).Params({"value"});
    d.Method<&ScriptableRuntimeReflectionSystemWrapper::Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes>(
         "Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes", kMethodPrivate)
        .Params({"result"});
}
MANAGED_CLASS_DEFINE(ScriptableRuntimeReflectionSystemWrapper)

void ScriptableRuntimeReflectionSystemWrapper::Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(bool& result)
{
    // The result is assigned on both paths, so the caller need not preset it. The tick goes
    // through the interface, which reaches the built-in system and any other implementation alike.
    result = m_Implementation ? m_Implementation->TickRealtimeProbes() : false;
}

void ScriptableRuntimeReflectionSystemSettings::Describe(managed::ClassBuilder<ScriptableRuntimeReflectionSystemSettings>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodAssembly | kMethodStatic;
    d.Name(kRenderingNamespace, "ScriptableRuntimeReflectionSystemSettings", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&ScriptableRuntimeReflectionSystemSettings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system>(
         "set_Internal_ScriptableRuntimeReflectionSystemSettings_system", kStatic)
        .Params({"value"});
    d.Method<&ScriptableRuntimeReflectionSystemSettings::get_Internal_ScriptableRuntimeReflectionSystemSettings_instance>(
        "get_Internal_ScriptableRuntimeReflectionSystemSettings_instance", kStatic);
    d.Method<&ScriptableRuntimeReflectionSystemSettings::ScriptingDirtyReflectionSystemInstance>("ScriptingDirtyReflectionSystemInstance",
                                                                                                 kMethodPrivate | kMethodStatic);
}
MANAGED_CLASS_DEFINE(ScriptableRuntimeReflectionSystemSettings)

void ScriptableRuntimeReflectionSystemSettings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(
    IScriptableRuntimeReflectionSystem* value)
{
    // A null value is allowed: the present system is disposed, the wrapper is emptied, and later
    // ticks answer false.
    Ref<ScriptableRuntimeReflectionSystemWrapper> wrapper = get_Internal_ScriptableRuntimeReflectionSystemSettings_instance();
    // The replaced system is done with: it is disposed before the new one is
    // stored (setting the same system again disposes nothing).
    const Ref<IScriptableRuntimeReflectionSystem> replaced = wrapper->get_implementation();
    // Compares the underlying objects instead of the interface references, so identity decides. As
    // yields null for a system that is not IDisposable, and such a system is replaced without a
    // Dispose call.
    if (replaced && replaced.GetObject() != Ref<IScriptableRuntimeReflectionSystem>(value).GetObject())
        if (Ref<managed::IDisposable> disposable = managed::As<managed::IDisposable>(replaced.GetObject()))
            disposable->Dispose();
    wrapper->set_implementation(value);
    // Comes after the store because it makes the engine fetch the system again; sent earlier, it
    // could lead the engine to the old one. It is also sent when the same system is set again.
    ScriptingDirtyReflectionSystemInstance();
}

Ref<ScriptableRuntimeReflectionSystemWrapper>
ScriptableRuntimeReflectionSystemSettings::get_Internal_ScriptableRuntimeReflectionSystemSettings_instance()
{
    // Systems change inside the wrapper while the wrapper itself stays the same, so a reference to
    // it remains current across replacements.
    return managed::GetStatics<ScriptableRuntimeReflectionSystemSettingsStatics>()->s_Instance;
}

void ScriptableRuntimeReflectionSystemSettings::ScriptingDirtyReflectionSystemInstance()
{
    s_ScriptableRuntimeReflectionSystemSettingsScriptingDirty();
}

void ScriptableRuntimeReflectionSystemSettingsStatics::Describe(managed::ClassBuilder<ScriptableRuntimeReflectionSystemSettingsStatics>& d)
{
    using namespace managed;
    // The slash is the CLI notation for a nested type: Statics appears as nested in the settings
    // class.
    d.Name(kRenderingNamespace, "ScriptableRuntimeReflectionSystemSettings/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("s_Instance", &ScriptableRuntimeReflectionSystemSettingsStatics::s_Instance, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(ScriptableRuntimeReflectionSystemSettingsStatics)

void ScriptableRuntimeReflectionSystemSettingsStatics::Initialize()
{
    // The wrapper starts without a system. The setter uses s_Instance without a null test, so it
    // relies on this having run.
    s_Instance = managed::New<ScriptableRuntimeReflectionSystemWrapper>();
}

// ---- SupportedRenderingFeatures ----

void SupportedRenderingFeatures::Describe(managed::ClassBuilder<SupportedRenderingFeatures>& d)
{
    using namespace managed;
    // Reading and replacing the active features is public; the queries are registered with
    // assembly visibility through kEntry.
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kEntry = kMethodAssembly | kMethodStatic;
    d.Name(kRenderingNamespace, "SupportedRenderingFeatures", "VeltoEngine.CoreModule.dll");
    d.Field("m_Flags", &SupportedRenderingFeatures::m_Flags, kFieldPrivate);
    d.Field("m_DefaultMixedLightingModes", &SupportedRenderingFeatures::m_DefaultMixedLightingModes, kFieldPrivate);
    d.Field("m_MixedLightingModes", &SupportedRenderingFeatures::m_MixedLightingModes, kFieldPrivate);
    d.Field("m_LightmapBakeTypes", &SupportedRenderingFeatures::m_LightmapBakeTypes, kFieldPrivate);
    d.Field("m_LightmapsModes", &SupportedRenderingFeatures::m_LightmapsModes, kFieldPrivate);
    d.Field("m_Capability0", &SupportedRenderingFeatures::m_Capability0, kFieldPrivate);
    d.Field("m_Capability1", &SupportedRenderingFeatures::m_Capability1, kFieldPrivate);
    d.Field("m_Capability2", &SupportedRenderingFeatures::m_Capability2, kFieldPrivate);
    d.Field("m_Capability3", &SupportedRenderingFeatures::m_Capability3, kFieldPrivate);
    d.Field("m_Reserved", &SupportedRenderingFeatures::m_Reserved, kFieldPrivate);
    d.Method<&SupportedRenderingFeatures::get_active>("get_active", kStatic);
    d.Method<&SupportedRenderingFeatures::Construct>(".ctor", kMethodPublic);
    d.Method<&SupportedRenderingFeatures::set_active>("set_active", kStatic).Params({"value"});
    d.Method<&SupportedRenderingFeatures::get_defaultMixedLightingModes>("get_defaultMixedLightingModes");
    d.Method<&SupportedRenderingFeatures::set_defaultMixedLightingModes>("set_defaultMixedLightingModes").Params({"value"});
    d.Method<&SupportedRenderingFeatures::get_mixedLightingModes>("get_mixedLightingModes");
    d.Method<&SupportedRenderingFeatures::set_mixedLightingModes>("set_mixedLightingModes").Params({"value"});
    d.Method<&SupportedRenderingFeatures::get_lightmapBakeTypes>("get_lightmapBakeTypes");
    d.Method<&SupportedRenderingFeatures::set_lightmapBakeTypes>("set_lightmapBakeTypes").Params({"value"});
    d.Method<&SupportedRenderingFeatures::get_lightmapsModes>("get_lightmapsModes");
    d.Method<&SupportedRenderingFeatures::set_lightmapsModes>("set_lightmapsModes").Params({"value"});
    d.Method<&SupportedRenderingFeatures::FallbackMixedLightingModeByRef>("FallbackMixedLightingModeByRef", kEntry)
        .Params({"fallbackModePtr"});
    d.Method<&SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef>("IsMixedLightingModeSupportedByRef", kEntry)
        .Params({"mixedMode", "isSupportedPtr"});
    d.Method<&SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef>("IsLightmapBakeTypeSupportedByRef", kEntry)
        .Params({"bakeType", "isSupportedPtr"});
    d.Method<&SupportedRenderingFeatures::IsLightmapsModeSupportedByRef>("IsLightmapsModeSupportedByRef", kEntry)
        .Params({"mode", "isSupportedPtr"});
    d.Method<&SupportedRenderingFeatures::IsMixedLightingModeSupported>("IsMixedLightingModeSupported", kEntry).Params({"mixedMode"});
    d.Method<&SupportedRenderingFeatures::IsLightmapBakeTypeSupported>("IsLightmapBakeTypeSupported", kEntry).Params({"bakeType"});
}
MANAGED_CLASS_DEFINE(SupportedRenderingFeatures)

Ref<SupportedRenderingFeatures> SupportedRenderingFeatures::get_active()
{
    // Never yields null, which lets the queries below use the result unchecked. Initialize already
    // fills the static, so the empty case follows set_active(nullptr), which in effect brings the
    // defaults back on the next read.
    SupportedRenderingFeaturesStatics* statics = managed::GetStatics<SupportedRenderingFeaturesStatics>();
    if (!statics->s_Active)
        statics->s_Active = managed::New<SupportedRenderingFeatures>();
    return statics->s_Active;
}

void SupportedRenderingFeatures::set_active(SupportedRenderingFeatures* value)
{
    // Keeps a reference to the object, so later changes to its masks show in the next query
    // without another set_active.
    managed::GetStatics<SupportedRenderingFeaturesStatics>()->s_Active = value;
}

// Picks one mixed lighting mode and writes its number, 0 to 2. The default mask decides if it is
// not empty and holds nothing unsupported; otherwise the highest supported mode is taken, with 0
// as the last resort.
void SupportedRenderingFeatures::FallbackMixedLightingModeByRef(intptr_t fallbackModePtr)
{
    const Ref<SupportedRenderingFeatures> active = get_active();
    const int32_t defaults = active->m_DefaultMixedLightingModes;
    int32_t fallback;
    // The masked value is the defaults that are not supported. Defaults 6 with modes 7 leave 0,
    // and bit 4 gives mode 2. Defaults 4 with modes 3 leave 4, so the other branch runs: mode 2
    // fails, and mode 1 is written if mixed baking is supported.
    if (defaults != 0 && (defaults & ~active->m_MixedLightingModes) == 0)
        fallback = (defaults & 4) != 0 ? 2 : (defaults & 2) != 0 ? 1 : 0;
    else
        fallback = IsMixedLightingModeSupported(2) ? 2 : IsMixedLightingModeSupported(1) ? 1 : 0;
    WriteThrough(fallbackModePtr, fallback);
}

void SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef(int32_t mixedMode, intptr_t isSupportedPtr)
{
    bool supported = false;
    // The range test guards the shift, since a negative or too large shift count is undefined in
    // C++; modes outside 0 to 2 are answered false. Mode 2 tests bit 1 << 2 = 4. Without the mixed
    // bake type no mode counts, whatever the mask holds.
    if (IsLightmapBakeTypeSupported(1) && mixedMode >= 0 && mixedMode <= 2)
        supported = (get_active()->m_MixedLightingModes & (1 << mixedMode)) != 0;
    WriteThrough(isSupportedPtr, supported);
}

// Type 1 re-enters this method once, to ask about type 2; type 2 goes straight to the mask test,
// so the recursion ends there. With bake types 5, type 1 is refused although its own bit is set,
// because 2 & ~5 leaves 2.
void SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef(int32_t bakeType, intptr_t isSupportedPtr)
{
    const Ref<SupportedRenderingFeatures> active = get_active();
    bool supported;
    // Mixed lighting needs baking and at least one mixed mode.
    if (bakeType == 1 && (!IsLightmapBakeTypeSupported(2) || active->m_MixedLightingModes == 0))
        supported = false;
    else
        supported = (bakeType & ~active->m_LightmapBakeTypes) == 0;
    WriteThrough(isSupportedPtr, supported);
}

void SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(int32_t mode, intptr_t isSupportedPtr)
{
    // True if the mask holds every bit of mode. With the default mask 1, mode 1 passes, mode 3
    // leaves 2 and fails, and mode 0 passes because it has no bits.
    WriteThrough(isSupportedPtr, (mode & ~get_active()->m_LightmapsModes) == 0);
}

bool SupportedRenderingFeatures::IsMixedLightingModeSupported(int32_t mixedMode)
{
    // The by-value forms go through the by-reference ones, so the rules exist in one place.
    bool supported = false;
    IsMixedLightingModeSupportedByRef(mixedMode, reinterpret_cast<intptr_t>(&supported));
    return supported;
}

bool SupportedRenderingFeatures::IsLightmapBakeTypeSupported(int32_t bakeType)
{
    // Has to be a bool, because the other method writes exactly sizeof(bool) bytes to this
    // address.
    bool supported = false;
    IsLightmapBakeTypeSupportedByRef(bakeType, reinterpret_cast<intptr_t>(&supported));
    return supported;
}

void SupportedRenderingFeaturesStatics::Describe(managed::ClassBuilder<SupportedRenderingFeaturesStatics>& d)
{
    using namespace managed;
    d.Name(kRenderingNamespace, "SupportedRenderingFeatures/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("s_Active", &SupportedRenderingFeaturesStatics::s_Active, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(SupportedRenderingFeaturesStatics)

void SupportedRenderingFeaturesStatics::Initialize()
{
    // The default masks support all three mixed modes and name no default one, so the fallback
    // query answers 2 until the masks are changed.
    s_Active = managed::New<SupportedRenderingFeatures>();
}
} // namespace Experimental::Rendering
} // namespace VeltoEngine

// An enum can't have member functions, so its description sits in a ClassOf specialisation. It is
// defined outside VeltoEngine because a member of managed can only be defined in a namespace that
// encloses managed.
void managed::ClassOf<VeltoEngine::ColorSpace>::Describe(ClassBuilder<VeltoEngine::ColorSpace>& d)
{
    d.Name("VeltoEngine", "ColorSpace", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::ColorSpace)
