/*
 * Hands each engine module to the module registry as a required-component table plus an initialise
 * and a clean-up callback. The callbacks take no arguments, so RegisterAllModules expands one
 * template index per list position and each index gets its own pair of functions. Those functions
 * share the loaded marks, which IsEngineModuleLoaded reads by the same position. Positions in the
 * list therefore tie together the records, the marks and the callbacks.
 */
#include "Runtime/Misc/Startup/RegisterModules.h"

#include <utility>

#include "Modules/Audio/Manager/AudioComponentRequirements.h"
#include "Runtime/Animation/AnimationComponentRequirements.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"

// Declarations are enough here: the pair tables use only the type records of these classes, never
// their definitions.
class Transform;
class RectTransform;
class Camera;
class FlareLayer;
class GUIElement;
class GUITexture;
class GUILayer;
class LineRenderer;
class Renderer;
class Light;
class MeshFilter;
class Halo;
class SkinnedMeshRenderer;
class MeshRenderer;
class SpriteRenderer;
class Rigidbody;
class Collider;
class MeshCollider;
class CapsuleCollider;
class BoxCollider;
class SphereCollider;
class Joint;
class FixedJoint;
class ParticleSystem;
class ParticleSystemRenderer;
class Collider2D;
class BoxCollider2D;
class GUIText;
class TextMesh;
class Canvas;

namespace
{
// The component comes first and what it needs second: Requires<Joint, Rigidbody>() says that a
// Joint needs a Rigidbody.
template <class Class, class Required> constexpr EngineModuleTypePair Requires()
{
    return {TypeOf<Class>(), TypeOf<Required>()};
}
// A pair of classes this build does not have.
constexpr EngineModuleTypePair kAbsentPair = {nullptr, nullptr};

// Thirteen real pairs and five absent ones fill the 18 places. A requirement can have its own:
// FlareLayer needs Camera, and Camera needs Transform.
constexpr EngineModuleTypePair kCoreRequiredComponents[18] = {
    Requires<Camera, Transform>(),
    Requires<FlareLayer, Camera>(),
    Requires<GUIElement, Transform>(),
    Requires<GUITexture, Transform>(),
    Requires<GUILayer, Camera>(),
    Requires<LineRenderer, Transform>(),
    Requires<Renderer, Transform>(),
    Requires<Light, Transform>(),
    Requires<MeshFilter, Transform>(),
    Requires<Halo, Transform>(),
    Requires<SkinnedMeshRenderer, Transform>(),
    Requires<MeshRenderer, Transform>(),
    Requires<SpriteRenderer, Transform>(),
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
};
constexpr EngineModuleTypePair kParticleSystemRequiredComponents[6] = {
    Requires<ParticleSystem, Transform>(),
    Requires<ParticleSystemRenderer, Transform>(),
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
};
constexpr EngineModuleTypePair kPhysicsRequiredComponents[14] = {
    Requires<Rigidbody, Transform>(),
    Requires<Collider, Transform>(),
    Requires<MeshCollider, Transform>(),
    Requires<CapsuleCollider, Transform>(),
    Requires<BoxCollider, Transform>(),
    Requires<SphereCollider, Transform>(),
    Requires<Joint, Rigidbody>(),
    Requires<FixedJoint, Rigidbody>(),
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
};
constexpr EngineModuleTypePair kPhysics2DRequiredComponents[32] = {
    Requires<Collider2D, Transform>(),
    Requires<BoxCollider2D, Transform>(),
    // The remaining 30 pairs are absent (zero-initialised).
};
// A class with several requirements takes one pair for each, as TextMesh does here.
constexpr EngineModuleTypePair kTextRenderingRequiredComponents[3] = {
    Requires<GUIText, Transform>(),
    Requires<TextMesh, Transform>(),
    Requires<TextMesh, MeshRenderer>(),
};
constexpr EngineModuleTypePair kUIRequiredComponents[1] = {
    Requires<Canvas, RectTransform>(),
};

// N is deduced from the array, so the count includes absent pairs: the 2D physics table reports 32
// although two pairs are real. The table points at the array, which must therefore have static
// storage.
template <size_t N> constexpr EngineModuleTypeTable PairTable(const EngineModuleTypePair (&pairs)[N])
{
    return {pairs, N};
}
constexpr EngineModuleTypeTable kNoPairs = {nullptr, 0};

// Initialised at start-up: the audio group's two tables are read through its
// accessors.
const EngineModuleRecord kEngineModuleList[] = {
    {"Core", PairTable(kCoreRequiredComponents)},
    // The audio group of internal calls holds these two lists.
    {"Animation", GetAnimationModuleRequiredComponents()},
    {"Audio", GetAudioModuleRequiredComponents()},
    {"ParticleSystem", PairTable(kParticleSystemRequiredComponents)},
    {"Physics", PairTable(kPhysicsRequiredComponents)},
    {"Physics2D", PairTable(kPhysics2DRequiredComponents)},
    {"TextRendering", PairTable(kTextRenderingRequiredComponents)},
    {"UI", PairTable(kUIRequiredComponents)},
    {"VeltoConnect", kNoPairs},
    {"IMGUI", kNoPairs},
    {"ImageConversion", kNoPairs},
    {"TLS", kNoPairs},
    {"VeltoWebRequest", kNoPairs},
    {"VeltoWebRequestUnit2", kNoPairs},
    {"ScreenCapture", kNoPairs},
    {"GameCenter", kNoPairs},
    {"VeltoAnalyticsRemoteConfig", kNoPairs},
    {"VeltoWebRequestUnit3", kNoPairs},
    {"AssetBundle", kNoPairs},
    {"JSONSerialize", kNoPairs},
    {"VeltoAnalytics", kNoPairs},
    {"AnimationRuntimeData", kNoPairs},
};
constexpr size_t kEngineModuleCount = sizeof(kEngineModuleList) / sizeof(kEngineModuleList[0]);
// The marks and the index sequence take their size from this count, so a record added to or
// dropped from the list stops the build until the number is changed too.
static_assert(kEngineModuleCount == 22);

// Constant-initialised, so the marks are already false before any start-up initialiser runs,
// unlike the list above.
constinit bool s_EngineModuleLoaded[kEngineModuleCount] = {};

template <size_t Index> void InitializeListedModule()
{
    if (s_EngineModuleLoaded[Index])
        return;
    // Set before the work below, so a call that comes back in while the module is initialising
    // returns at once.
    s_EngineModuleLoaded[Index] = true;
    if (kEngineModuleList[Index].initialize != nullptr)
        kEngineModuleList[Index].initialize();
    InitializeComposedEngineModule(kEngineModuleList[Index].name);
}

// Undoes InitializeListedModule in reverse: the composed module's work goes first, then the
// record's own. Without a preceding initialise it does nothing, and afterwards the module can be
// initialised again.
template <size_t Index> void CleanupListedModule()
{
    if (!s_EngineModuleLoaded[Index])
        return;
    s_EngineModuleLoaded[Index] = false;
    CleanupComposedEngineModule(kEngineModuleList[Index].name);
    if (kEngineModuleList[Index].cleanup != nullptr)
        kEngineModuleList[Index].cleanup();
}

template <size_t Index> void RegisterListedModule()
{
    // Passes the address of the table inside the list, which stays valid because the list has
    // static storage.
    RegisterEngineModule(&kEngineModuleList[Index].requiredComponents, &InitializeListedModule<Index>, &CleanupListedModule<Index>);
}

// The fold over the comma operator runs left to right, so modules register in list order.
template <size_t... Index> void RegisterListedModules(std::index_sequence<Index...>)
{
    (RegisterListedModule<Index>(), ...);
}
} // namespace

const EngineModuleRecord* GetEngineModuleList(size_t& count)
{
    count = kEngineModuleCount;
    return kEngineModuleList;
}

// The range check comes first, so a position past the end answers false without reading the marks.
bool IsEngineModuleLoaded(size_t index)
{
    return index < kEngineModuleCount && s_EngineModuleLoaded[index];
}

void RegisterAllModules()
{
    RegisterListedModules(std::make_index_sequence<kEngineModuleCount>());
}
