#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"

// The colour space scripts see, and the classes the engine's rendering set-up
// calls by name: the built-in reflection system that ticks the real-time
// probes, the wrapper through which the engine reaches the active reflection
// system, and the lighting features the rendering path supports.
namespace VeltoEngine
{
enum class ColorSpace : int32_t
{
    Uninitialized = -1,
    Gamma = 0,
    Linear = 1,
};

class QualitySettings final : public managed::Object
{
    MANAGED_CLASS(QualitySettings, managed::Object)

public:
    // Uninitialized while no player settings are loaded.
    static ColorSpace get_activeColorSpace();
};

namespace Experimental::Rendering
{
// A reflection system: ticks the real-time reflection probes.
class IScriptableRuntimeReflectionSystem : public managed::Interface
{
    MANAGED_INTERFACE(IScriptableRuntimeReflectionSystem)

public:
    virtual bool TickRealtimeProbes() = 0;
};

class BuiltinRuntimeReflectionSystem final : public managed::Object, public IScriptableRuntimeReflectionSystem
{
    MANAGED_CLASS(BuiltinRuntimeReflectionSystem, managed::Object)

public:
    bool TickRealtimeProbes() override { return BuiltinUpdate(); }
    void Dispose() {}
    void DisposeWith(bool disposing) { (void)disposing; }
    static bool BuiltinUpdate();
    // Called by the engine by name.
    static managed::Ref<BuiltinRuntimeReflectionSystem> Internal_BuiltinRuntimeReflectionSystem_New();
};

// Holds the active reflection system (null by default).
class ScriptableRuntimeReflectionSystemWrapper final : public managed::Object
{
    MANAGED_CLASS(ScriptableRuntimeReflectionSystemWrapper, managed::Object)

public:
    managed::Ref<IScriptableRuntimeReflectionSystem> get_implementation() { return m_Implementation; }
    void set_implementation(IScriptableRuntimeReflectionSystem* value) { m_Implementation = value; }
    // Called by the engine by name, the result by reference: false without a
    // system, else its tick.
    void Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(bool& result);

    managed::Ref<IScriptableRuntimeReflectionSystem> m_Implementation;
};

class ScriptableRuntimeReflectionSystemSettings final : public managed::Object
{
    MANAGED_CLASS(ScriptableRuntimeReflectionSystemSettings, managed::Object)

public:
    // Stores the system in the wrapper and tells the engine to fetch it again.
    static void set_Internal_ScriptableRuntimeReflectionSystemSettings_system(IScriptableRuntimeReflectionSystem* value);
    static managed::Ref<ScriptableRuntimeReflectionSystemWrapper> get_Internal_ScriptableRuntimeReflectionSystemSettings_instance();
    static void ScriptingDirtyReflectionSystemInstance();
};

class ScriptableRuntimeReflectionSystemSettingsStatics final : public managed::Object
{
    MANAGED_CLASS(ScriptableRuntimeReflectionSystemSettingsStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<ScriptableRuntimeReflectionSystemWrapper> s_Instance;
};

// The lighting features of the active rendering path. Mixed lighting mode m
// (0 indirect only, 1 subtractive, 2 shadow mask) is bit 1 << m of the mode
// masks; bake types are bits (1 mixed, 2 baked, 4 real-time).
class SupportedRenderingFeatures final : public managed::Object
{
    MANAGED_CLASS(SupportedRenderingFeatures, managed::Object)

public:
    // The managed constructor: the defaults are the members' own values.
    void Construct() {}
    // Made with the defaults on first read when none is set.
    static managed::Ref<SupportedRenderingFeatures> get_active();
    static void set_active(SupportedRenderingFeatures* value);

    int32_t get_defaultMixedLightingModes() const { return m_DefaultMixedLightingModes; }
    void set_defaultMixedLightingModes(int32_t value) { m_DefaultMixedLightingModes = value; }
    int32_t get_mixedLightingModes() const { return m_MixedLightingModes; }
    void set_mixedLightingModes(int32_t value) { m_MixedLightingModes = value; }
    int32_t get_lightmapBakeTypes() const { return m_LightmapBakeTypes; }
    void set_lightmapBakeTypes(int32_t value) { m_LightmapBakeTypes = value; }
    int32_t get_lightmapsModes() const { return m_LightmapsModes; }
    void set_lightmapsModes(int32_t value) { m_LightmapsModes = value; }

    // The engine's entry points write their answer through the pointer.
    static void FallbackMixedLightingModeByRef(intptr_t fallbackModePtr);
    static void IsMixedLightingModeSupportedByRef(int32_t mixedMode, intptr_t isSupportedPtr);
    static void IsLightmapBakeTypeSupportedByRef(int32_t bakeType, intptr_t isSupportedPtr);
    static void IsLightmapsModeSupportedByRef(int32_t mode, intptr_t isSupportedPtr);
    static bool IsMixedLightingModeSupported(int32_t mixedMode);
    static bool IsLightmapBakeTypeSupported(int32_t bakeType);

    int32_t m_Flags = 0;
    int32_t m_DefaultMixedLightingModes = 0;
    int32_t m_MixedLightingModes = 7;
    int32_t m_LightmapBakeTypes = 7;
    int32_t m_LightmapsModes = 1;
    uint8_t m_Capability0 = 1;
    uint8_t m_Capability1 = 1;
    uint8_t m_Capability2 = 1;
    uint8_t m_Capability3 = 1;
    int32_t m_Reserved = 0;
};

class SupportedRenderingFeaturesStatics final : public managed::Object
{
    MANAGED_CLASS(SupportedRenderingFeaturesStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<SupportedRenderingFeatures> s_Active;
};
} // namespace Experimental::Rendering
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::ColorSpace)
