/*
 * Holds the slot behind each editor service and the bodies of several defaults. A lookup goes
 * through ServiceSlot, which starts at a built-in default and changes only when a service is
 * installed. The collider and geometry defaults act on the object's own components, while the
 * animator and sprite defaults keep values in shared memory, keyed by instance id, until Forget
 * clears it.
 */
#include "App/Frames/EditorSceneServices.h"

#include <map>
#include <string>
#include <utility>

#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Frames
{
// The default sprite renderer's memory: sprites by object instance id.
class EditorSpriteStatics final : public managed::Object
{
    MANAGED_CLASS(EditorSpriteStatics, managed::Object)

public:
    using SpriteMap = managed::Collections::Generic::Dictionary<int32_t, managed::Ref<VeltoEngine::Sprite>>;
    // The map is created together with the object, so the sprite functions below use it without a
    // null check.
    EditorSpriteStatics() : sprites(managed::New<SpriteMap>()) {}
    managed::Ref<SpriteMap> sprites;
};

namespace
{
// Values per (object instance id, parameter name); ids and texts, never
// managed references.
std::map<std::pair<int32_t, std::string>, bool> s_AnimatorBools;

std::pair<int32_t, std::string> AnimatorKey(VeltoEngine::GameObject* animated, managed::String* name)
{
    // The UTF-8 text is a temporary, but the pair copies it into its own std::string before the
    // statement ends. A null object becomes id 0 and a null name becomes empty text, so such calls
    // share an entry instead of failing.
    return {animated != nullptr ? animated->GetInstanceID() : 0, name != nullptr ? managed::String::ToUTF8(name).c_str() : ""};
}

// One slot per service type. Both statics are local to their functions, so they are built on first
// use and a lookup made during static initialisation still finds a default.
template <class T> struct ServiceSlot
{
    static T& Default()
    {
        static T service;
        return service;
    }
    // Answers the pointer by reference so that InstallEditorService can replace it. It is never
    // null, which lets GetEditorService dereference it unchecked.
    static T*& Current()
    {
        static T* current = &Default();
        return current;
    }
};
} // namespace

bool EditorAnimatorParameters::GetBool(VeltoEngine::GameObject* animated, managed::String* name)
{
    // Uses find and not the index operator, so asking for an unset parameter answers false without
    // adding an entry.
    const auto found = s_AnimatorBools.find(AnimatorKey(animated, name));
    return found != s_AnimatorBools.end() && found->second;
}

void EditorAnimatorParameters::SetBool(VeltoEngine::GameObject* animated, managed::String* name, bool value)
{
    s_AnimatorBools[AnimatorKey(animated, name)] = value;
}

void EditorAnimatorParameters::Forget()
{
    s_AnimatorBools.clear();
}

void EditorColliders::SetColliderEnabled(VeltoEngine::GameObject* gameObject, bool preferBox, bool enabled)
{
    if (gameObject == nullptr)
        return;
    managed::Ref<VeltoEngine::Collider> collider;
    if (preferBox)
        collider = gameObject->GetComponent<VeltoEngine::BoxCollider>();
    else
        collider = gameObject->GetComponent<VeltoEngine::CapsuleCollider>();
    // Falls back to whatever collider the object has: one with just a sphere collider misses the
    // typed lookup above and is still switched here. At most one collider changes, even when the
    // object carries several.
    if (!collider)
        collider = gameObject->GetComponent<VeltoEngine::Collider>();
    if (collider)
        collider->set_enabled(enabled);
}

void EditorColliders::SetBoxSize(VeltoEngine::GameObject* gameObject, VeltoEngine::Vector3 size)
{
    if (gameObject == nullptr)
        return;
    if (managed::Ref<VeltoEngine::BoxCollider> box = gameObject->GetComponent<VeltoEngine::BoxCollider>())
        box->set_size(size);
}

namespace
{
// A null object and an object without a renderer raise the same failure. The raise does not
// return, so callers dereference the result directly.
managed::Ref<VeltoEngine::Renderer> RendererOf(VeltoEngine::GameObject* gameObject)
{
    managed::Ref<VeltoEngine::Renderer> renderer =
        gameObject != nullptr ? gameObject->GetComponent<VeltoEngine::Renderer>() : managed::Ref<VeltoEngine::Renderer>();
    if (!renderer)
        managed::RaiseNullReferenceException("The object has no renderer.");
    return renderer;
}
} // namespace

VeltoEngine::Vector3 EditorSceneGeometry::ScreenToWorldPoint(VeltoEngine::Camera* camera, VeltoEngine::Vector3 point)
{
    if (camera == nullptr)
        managed::RaiseNullReferenceException("The projection camera is missing.");
    return camera->ScreenToWorldPoint(point);
}

VeltoEngine::Vector3 EditorSceneGeometry::RendererBoundsSize(VeltoEngine::GameObject* gameObject)
{
    return RendererOf(gameObject)->get_bounds().get_size();
}

VeltoEngine::Bounds EditorSceneGeometry::RendererBounds(VeltoEngine::GameObject* gameObject)
{
    return RendererOf(gameObject)->get_bounds();
}

static EditorSpriteStatics& SpriteMemory()
{
    return *managed::GetStatics<EditorSpriteStatics>();
}

void EditorSpriteStatics::Describe(managed::ClassBuilder<EditorSpriteStatics>& d)
{
    using namespace managed;
    d.Name("Frames", "EditorSpriteRenderer/Statics", "VeltoApp.dll");
    d.Field("sprites", &EditorSpriteStatics::sprites, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(EditorSpriteStatics)

managed::Ref<VeltoEngine::Sprite> EditorSpriteRenderer::GetSprite(VeltoEngine::GameObject* gameObject)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException("The object is missing.");
    // Stays empty when the id is unknown, so an object that was never given a sprite reads as
    // null.
    managed::Ref<VeltoEngine::Sprite> sprite;
    SpriteMemory().sprites->TryGetValue(gameObject->GetInstanceID(), sprite);
    return sprite;
}

void EditorSpriteRenderer::SetSprite(VeltoEngine::GameObject* gameObject, VeltoEngine::Sprite* sprite)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException("The object is missing.");
    // Stored under the instance id and not the object, so an entry can outlast its object; Forget
    // is what empties the map.
    SpriteMemory().sprites->SetItem(gameObject->GetInstanceID(), managed::Ref<VeltoEngine::Sprite>(sprite));
}

void EditorSpriteRenderer::Forget()
{
    SpriteMemory().sprites->Clear();
}

void EditorSceneGeometry::SetFirstMaterialAlpha(VeltoEngine::GameObject* gameObject, float alpha)
{
    managed::Ref<VeltoEngine::Material> material = RendererOf(gameObject)->get_material();
    if (!material)
        managed::RaiseNullReferenceException("The renderer has no material.");
    // The colour is changed as a copy and written back whole, so red, green and blue keep their
    // values.
    VeltoEngine::Color colour = material->get_color();
    colour.a = alpha;
    material->set_color(colour);
}

// ScopedEditorService saves the address of this result. With nothing installed that is the default
// itself, so installing it again restores the starting state.
template <class T> T& GetEditorService()
{
    return *ServiceSlot<T>::Current();
}

template <class T> void InstallEditorService(T* service)
{
    // Stores the bare pointer without taking ownership. Turning null into the default keeps the
    // rule that the slot is never null.
    ServiceSlot<T>::Current() = service != nullptr ? service : &ServiceSlot<T>::Default();
}

// The template bodies live in this source file, so a service type has to be listed here to be
// usable from other files; leaving one out ends in an unresolved symbol at link time.
#define FRAMES_EDITOR_SERVICE(T)                                                                                                           \
    template T& GetEditorService<T>();                                                                                                     \
    template void InstallEditorService<T>(T*);
FRAMES_EDITOR_SERVICE(EditorAudioSource)
FRAMES_EDITOR_SERVICE(EditorAnimatorParameters)
FRAMES_EDITOR_SERVICE(EditorCameraRig)
FRAMES_EDITOR_SERVICE(EditorSketchOverlay)
FRAMES_EDITOR_SERVICE(EditorSceneSwitcher)
FRAMES_EDITOR_SERVICE(EditorGuidedSequences)
FRAMES_EDITOR_SERVICE(EditorTextureDraw)
FRAMES_EDITOR_SERVICE(EditorUndoManager)
FRAMES_EDITOR_SERVICE(EditorSelectionColliders)
FRAMES_EDITOR_SERVICE(EditorFollowerPart)
FRAMES_EDITOR_SERVICE(EditorColliders)
FRAMES_EDITOR_SERVICE(EditorUrlBridge)
FRAMES_EDITOR_SERVICE(EditorSceneGeometry)
FRAMES_EDITOR_SERVICE(EditorSpriteRenderer)
FRAMES_EDITOR_SERVICE(EditorScreenCapture)
FRAMES_EDITOR_SERVICE(EditorVideoRecorder)
#undef FRAMES_EDITOR_SERVICE
} // namespace Frames
