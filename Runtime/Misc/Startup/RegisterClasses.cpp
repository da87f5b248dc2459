#include "Runtime/Misc/Startup/RegisterClasses.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Graphics/GUIElement/GUIElement.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitializeOnLoad/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

// The classes whose code is not built yet: their records exist before their
// classes (TypeOf names the same record the class will use once built).
class GUILayer;
class LineRenderer;
class ReflectionProbe;
class ComputeShader;
class Cubemap;
class Texture3D;
class Texture2DArray;
class CubemapArray;
class SpriteRenderer;
class WebCamTexture;
class BaseVideoTexture;
class AudioClip;
class SampleClip;
class AudioListener;
class AudioBehaviour;
class AudioSource;
class Joint;
class Animator;
class AnimatorOverrideController;
class RuntimeAnimatorController;
class Motion;
class Animation;
class ParticleSystem;
class ParticleSystemRenderer;
class AnimationClip;
class MeshCollider;
class FixedJoint;
class VeltoConnectSettings;
class AudioManager;
class Physics2DSettings;
class FlareLayer;
class LightmapSettings;
class AnimatorController;
class Avatar;
class Halo;
class GUITexture;
class BoxCollider2D;
class Collider2D;

namespace
{
int ManagerSlotOfClassName(const char* className)
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (std::strcmp(GetManagerSlotClassName(slot), className) == 0)
            return slot;
    return -1;
}

// The stand-in of a project-wide manager whose class is not built: an object
// of the manager's own type, in the manager's slot, with no fields.
template <Type* Record> class EmptyGlobalGameManager final : public GlobalGameManager
{
public:
    using Super = GlobalGameManager;

    EmptyGlobalGameManager(MemLabelId label, ObjectCreationMode mode)
        : GlobalGameManager(label, mode, ManagerSlotOfClassName(Record->GetName()))
    {
    }
    const Type* GetType() const override { return Record; }
};

// The same for a manager of the scene, which the scene manager installs.
template <Type* Record> class EmptyLevelGameManager final : public LevelGameManager
{
public:
    using Super = LevelGameManager;

    EmptyLevelGameManager(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    const Type* GetType() const override { return Record; }
};

#define VELTO_CLASS_BUILT(Class, id, module, Base, classNamespace)                                                                         \
    {#Class, id, module, classNamespace, &TypeContainer<Class>::rtti, TypeOf<Base>(), EngineClassKind::kBuilt, &RegisterClass_##Class,    \
     nullptr}
#define VELTO_CLASS_NO_FACTORY(Class, id, module, Base, classNamespace)                                                                    \
    {#Class, id, module, classNamespace, &TypeContainer<Class>::rtti, TypeOf<Base>(), EngineClassKind::kNoFactory, nullptr, nullptr}
#define VELTO_CLASS_EMPTY_GLOBAL_MANAGER(Class, id, module)                                                                                \
    {#Class,                                                                                                                               \
     id,                                                                                                                                   \
     module,                                                                                                                               \
     "",                                                                                                                                   \
     &TypeContainer<Class>::rtti,                                                                                                          \
     TypeOf<GlobalGameManager>(),                                                                                                          \
     EngineClassKind::kEmptyGlobalManager,                                                                                                 \
     nullptr,                                                                                                                              \
     &ProduceObject<EmptyGlobalGameManager<&TypeContainer<Class>::rtti>>}
#define VELTO_CLASS_EMPTY_LEVEL_MANAGER(Class, id, module)                                                                                 \
    {#Class,                                                                                                                               \
     id,                                                                                                                                   \
     module,                                                                                                                               \
     "",                                                                                                                                   \
     &TypeContainer<Class>::rtti,                                                                                                          \
     TypeOf<LevelGameManager>(),                                                                                                           \
     EngineClassKind::kEmptyLevelManager,                                                                                                  \
     nullptr,                                                                                                                              \
     &ProduceObject<EmptyLevelGameManager<&TypeContainer<Class>::rtti>>}

// One line a class, in registration order. When a class's code lands, its
// line becomes VELTO_CLASS_BUILT (and its header is included above), or the
// line goes and the class's module registers it from its descriptor
// (ModuleRegistration::AddClass: the text-rendering module's GUIText,
// TextMesh and Font, the physics module's seven, the sprites' two, the input
// manager); the order does not change the numbering (the type
// registry numbers classes by name).
const EngineClassListEntry kEngineClassList[] = {
    VELTO_CLASS_BUILT(Behaviour, 8, "Core", Component, ""),
    VELTO_CLASS_BUILT(Component, 2, "Core", EditorExtension, "Velto"),
    VELTO_CLASS_BUILT(EditorExtension, 18, "Core", Object, ""),
    VELTO_CLASS_BUILT(Camera, 20, "Core", Behaviour, ""),
    VELTO_CLASS_BUILT(LowerResBlitTexture, 1480428607, "Core", Texture, ""),
    VELTO_CLASS_BUILT(Texture, 27, "Core", NamedObject, ""),
    VELTO_CLASS_BUILT(NamedObject, 130, "Core", EditorExtension, ""),
    VELTO_CLASS_BUILT(PreloadData, 150, "Core", NamedObject, ""),
    VELTO_CLASS_BUILT(GUIElement, 133, "Core", Behaviour, ""),
    VELTO_CLASS_NO_FACTORY(GUILayer, 92, "Core", Behaviour, ""),
    VELTO_CLASS_BUILT(GameObject, 1, "Core", EditorExtension, ""),
    VELTO_CLASS_BUILT(QualitySettings, 47, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(GlobalGameManager, 6, "Core", GameManager, ""),
    VELTO_CLASS_BUILT(GameManager, 9, "Core", Object, ""),
    VELTO_CLASS_NO_FACTORY(LineRenderer, 120, "Core", Renderer, ""),
    VELTO_CLASS_BUILT(Renderer, 25, "Core", Component, ""),
    VELTO_CLASS_BUILT(Shader, 48, "Core", NamedObject, ""),
    VELTO_CLASS_BUILT(Material, 21, "Core", NamedObject, ""),
    VELTO_CLASS_BUILT(MeshFilter, 33, "Core", Component, ""),
    VELTO_CLASS_BUILT(MeshRenderer, 23, "Core", Renderer, ""),
    VELTO_CLASS_BUILT(Mesh, 43, "Core", NamedObject, ""),
    VELTO_CLASS_BUILT(MonoBehaviour, 114, "Core", Behaviour, ""),
    VELTO_CLASS_NO_FACTORY(ReflectionProbe, 215, "Core", Behaviour, ""),
    VELTO_CLASS_NO_FACTORY(ComputeShader, 72, "Core", NamedObject, ""),
    VELTO_CLASS_BUILT(TextAsset, 49, "Core", NamedObject, ""),
    VELTO_CLASS_BUILT(Texture2D, 28, "Core", Texture, ""),
    VELTO_CLASS_NO_FACTORY(Cubemap, 89, "Core", Texture2D, ""),
    VELTO_CLASS_NO_FACTORY(Texture3D, 117, "Core", Texture, ""),
    VELTO_CLASS_NO_FACTORY(Texture2DArray, 187, "Core", Texture, ""),
    VELTO_CLASS_NO_FACTORY(CubemapArray, 188, "Core", Texture, ""),
    VELTO_CLASS_BUILT(RenderTexture, 84, "Core", Texture, ""),
    VELTO_CLASS_BUILT(RectTransform, 224, "Core", Transform, "UI"),
    VELTO_CLASS_BUILT(Transform, 4, "Core", Component, ""),
    VELTO_CLASS_NO_FACTORY(SpriteRenderer, 212, "Core", Renderer, ""),
    VELTO_CLASS_NO_FACTORY(WebCamTexture, 158, "Audio", BaseVideoTexture, ""),
    VELTO_CLASS_NO_FACTORY(BaseVideoTexture, 237, "Audio", Texture, ""),
    VELTO_CLASS_NO_FACTORY(AudioClip, 83, "Audio", SampleClip, ""),
    VELTO_CLASS_NO_FACTORY(SampleClip, 271, "Audio", NamedObject, ""),
    VELTO_CLASS_NO_FACTORY(AudioListener, 81, "Audio", AudioBehaviour, ""),
    VELTO_CLASS_NO_FACTORY(AudioBehaviour, 180, "Audio", Behaviour, ""),
    VELTO_CLASS_NO_FACTORY(AudioSource, 82, "Audio", AudioBehaviour, ""),
    VELTO_CLASS_NO_FACTORY(Joint, 57, "Physics", Component, "Velto"),
    VELTO_CLASS_NO_FACTORY(Animator, 95, "Animation", Behaviour, ""),
    VELTO_CLASS_NO_FACTORY(AnimatorOverrideController, 221, "Animation", RuntimeAnimatorController, ""),
    VELTO_CLASS_NO_FACTORY(RuntimeAnimatorController, 93, "Animation", NamedObject, ""),
    VELTO_CLASS_NO_FACTORY(Motion, 207, "Animation", NamedObject, ""),
    VELTO_CLASS_NO_FACTORY(Animation, 111, "Animation", Behaviour, ""),
    VELTO_CLASS_BUILT(Canvas, 223, "UI", Behaviour, "UI"),
    VELTO_CLASS_BUILT(CanvasGroup, 225, "UI", Behaviour, "UI"),
    VELTO_CLASS_BUILT(CanvasRenderer, 222, "UI", Component, "UI"),
    VELTO_CLASS_NO_FACTORY(ParticleSystem, 198, "ParticleSystem", Component, ""),
    VELTO_CLASS_NO_FACTORY(ParticleSystemRenderer, 199, "ParticleSystem", Renderer, ""),
    VELTO_CLASS_NO_FACTORY(AnimationClip, 74, "Animation", Motion, ""),
    VELTO_CLASS_NO_FACTORY(MeshCollider, 64, "Physics", Collider, ""),
    VELTO_CLASS_BUILT(SkinnedMeshRenderer, 137, "Core", Renderer, ""),
    VELTO_CLASS_NO_FACTORY(FixedJoint, 138, "Physics", Joint, "Velto"),
    VELTO_CLASS_BUILT(TagManager, 78, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(GraphicsSettings, 30, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(DelayedCallManager, 98, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(TimeManager, 5, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(BuildSettings, 141, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(PlayerSettings, 129, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(ResourceManager, 147, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(RuntimeInitializeOnLoadManager, 300, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(ScriptMapper, 94, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(MonoManager, 116, "Core", GlobalGameManager, ""),
    VELTO_CLASS_BUILT(MonoScript, 115, "Core", TextAsset, ""),
    VELTO_CLASS_EMPTY_GLOBAL_MANAGER(VeltoConnectSettings, 310, "VeltoConnect"),
    VELTO_CLASS_EMPTY_GLOBAL_MANAGER(AudioManager, 11, "Audio"),
    VELTO_CLASS_EMPTY_GLOBAL_MANAGER(Physics2DSettings, 19, "Physics2D"),
    VELTO_CLASS_BUILT(LevelGameManager, 3, "Core", GameManager, ""),
    VELTO_CLASS_NO_FACTORY(FlareLayer, 124, "Core", Behaviour, ""),
    VELTO_CLASS_EMPTY_LEVEL_MANAGER(LightmapSettings, 157, "Core"),
    VELTO_CLASS_BUILT(RenderSettings, 104, "Core", LevelGameManager, ""),
    VELTO_CLASS_NO_FACTORY(AnimatorController, 91, "Animation", RuntimeAnimatorController, ""),
    VELTO_CLASS_NO_FACTORY(Avatar, 90, "Animation", NamedObject, ""),
    VELTO_CLASS_NO_FACTORY(Halo, 122, "Core", Behaviour, ""),
    VELTO_CLASS_NO_FACTORY(GUITexture, 131, "Core", GUIElement, ""),
    VELTO_CLASS_NO_FACTORY(BoxCollider2D, 61, "Physics2D", Collider2D, ""),
    VELTO_CLASS_NO_FACTORY(Collider2D, 53, "Physics2D", Behaviour, ""),
    VELTO_CLASS_BUILT(Light, 108, "Core", Behaviour, ""),
    VELTO_CLASS_BUILT(Skybox, 45, "Core", Behaviour, ""),
};

#undef VELTO_CLASS_BUILT
#undef VELTO_CLASS_NO_FACTORY
#undef VELTO_CLASS_EMPTY_GLOBAL_MANAGER
#undef VELTO_CLASS_EMPTY_LEVEL_MANAGER

void RegisterClassListEntry(const EngineClassListEntry& entry)
{
    if (entry.kind == EngineClassKind::kBuilt)
    {
        entry.registerClass(entry.moduleName);
        return;
    }
    TypeRegistrationDesc desc;
    desc.type = entry.record;
    desc.init.base = entry.base;
    desc.init.factory = entry.emptyManagerFactory;
    desc.init.className = entry.name;
    desc.init.classNamespace = entry.classNamespace;
    desc.init.moduleName = entry.moduleName;
    desc.init.persistentTypeID = entry.persistentTypeID;
    RegisterEngineType(desc);
}
} // namespace

const EngineClassListEntry* GetEngineClassList(size_t& count)
{
    count = sizeof(kEngineClassList) / sizeof(kEngineClassList[0]);
    return kEngineClassList;
}

// The shader module registers its start-up and clean-up callbacks from static
// initialisers; naming its registry entry keeps that unit in every player.
// (A volatile read, which no optimiser drops.)
static void (*volatile s_LinkShaderNameRegistries)() = &InitShaderNameRegistries;

void RegisterAllClasses()
{
    (void)s_LinkShaderNameRegistries;
    RegisterMessageParameterTypes();
    for (const EngineClassListEntry& entry : kEngineClassList)
        RegisterClassListEntry(entry);
}
