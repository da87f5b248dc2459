/*
 * Gives scripts access to assets, text assets and scenes by forwarding to the engine's internal
 * calls and converting what comes back to the declared types. A Scene is a small value around a
 * handle, and its name and build index are asked of the engine on each read. The synchronous scene
 * loads start the asynchronous one and then return the last scene in the engine's list. The three
 * scene events are delegate references kept in SceneManagerStatics: the add and remove methods
 * replace them, and the Internal_ methods invoke them.
 */
#include "ScriptingApi/Core/ResourcesAndScenes.h"

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ObjectPtr = managed::Object*;
using StringPtr = managed::String*;
using SceneManagement::LoadSceneParameters;
using SceneManagement::Scene;

// Results are typed here as the general Object or ArrayBase, even where the managed method
// declares something narrower, so the wrappers that promise a narrower type have to convert them.
InternalCallSlot<Ref<managed::Object>(StringPtr, ObjectPtr)> s_ResourcesLoad("VeltoEngine.Resources::Load(System.String,System.Type)");
InternalCallSlot<Ref<managed::ArrayBase>(StringPtr, ObjectPtr)>
    s_ResourcesLoadAll("VeltoEngine.Resources::LoadAll(System.String,System.Type)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr, StringPtr)>
    s_ResourcesGetBuiltinResource("VeltoEngine.Resources::GetBuiltinResource(System.Type,System.String)");
InternalCallSlot<void(ObjectPtr)> s_ResourcesUnloadAsset("VeltoEngine.Resources::UnloadAsset(VeltoEngine.Object)");
InternalCallSlot<Ref<managed::Object>()> s_ResourcesUnloadUnusedAssets("VeltoEngine.Resources::UnloadUnusedAssets()");
// The managed name lists no parameters, but an instance method's object is passed explicitly as
// the first C++ argument. For static methods, such as ExtractArrayFromList, the C++ arguments
// match the named list.
InternalCallSlot<Ref<managed::String>(ObjectPtr)> s_TextAssetGetText("VeltoEngine.TextAsset::get_text()");
InternalCallSlot<Ref<managed::ArrayBase>(ObjectPtr)> s_TextAssetGetBytes("VeltoEngine.TextAsset::get_bytes()");
InternalCallSlot<Ref<managed::ArrayBase>(ObjectPtr)>
    s_NoAllocHelpersExtractArrayFromList("VeltoEngine.NoAllocHelpers::ExtractArrayFromList(System.Object)");
InternalCallSlot<Ref<managed::String>(int32_t)> s_SceneGetNameInternal("VeltoEngine.SceneManagement.Scene::GetNameInternal(System.Int32)");
InternalCallSlot<int32_t(int32_t)> s_SceneGetBuildIndexInternal("VeltoEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)");
InternalCallSlot<int32_t()> s_SceneManagerGetSceneCount("VeltoEngine.SceneManagement.SceneManager::get_sceneCount()");
// Structs cross this boundary by address: the Injected form takes a Scene& to fill in where the
// script method returns a Scene.
InternalCallSlot<void(Scene*)>
    s_SceneManagerGetActiveScene("VeltoEngine.SceneManagement.SceneManager::GetActiveScene_Injected(VeltoEngine.SceneManagement.Scene&)");
InternalCallSlot<void(int32_t, Scene*)> s_SceneManagerGetSceneAt(
    "VeltoEngine.SceneManagement.SceneManager::GetSceneAt_Injected(System.Int32,VeltoEngine.SceneManagement.Scene&)");
// The adjacent literals join into one method name, so nothing, not even a space, may be added
// where they meet.
InternalCallSlot<Ref<managed::Object>(StringPtr, int32_t, LoadSceneParameters*, bool)> s_SceneManagerLoadSceneAsync(
    "VeltoEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal_Injected(System.String,System.Int32,"
    "VeltoEngine.SceneManagement.LoadSceneParameters&,System.Boolean)");
} // namespace

// ---- Resources ----

void Resources::Describe(managed::ClassBuilder<Resources>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Resources", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    // Managed code sees two overloads of Load. The one-argument form has its own C++ name, so
    // &Resources::Load refers to a single function and needs no explicit signature.
    d.Method<&Resources::LoadByPath>("Load", kMethodPublic | kMethodStatic).Params({"path"});
    d.Method<&Resources::Load>("Load", kMethodPublic | kMethodStatic).Params({"path", "systemTypeInstance"});
    d.Method<&Resources::LoadAll>("LoadAll", kMethodPublic | kMethodStatic).Params({"path", "systemTypeInstance"});
    // The spelled-out function type tells the compiler which function is meant, as an overloaded
    // name requires.
    d.Method<Ref<VeltoEngine::Object>(Type*, String*), &Resources::GetBuiltinResource>("GetBuiltinResource", kMethodPublic | kMethodStatic).Params({"type", "path"});
    d.Method<&Resources::UnloadAsset>("UnloadAsset", kMethodPublic | kMethodStatic).Params({"assetToUnload"});
    d.Method<&Resources::UnloadUnusedAssets>("UnloadUnusedAssets", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(Resources)

Ref<VeltoEngine::Object> Resources::LoadByPath(managed::String* path)
{
    // Asks for the base class VeltoEngine::Object, so the type argument does not narrow the search
    // to a particular kind of asset. The temporary reference lives until the whole statement ends,
    // so the raw pointer from Get holds through the call.
    return Load(path, managed::Type::Of(VeltoEngine::Object::StaticClass()).Get());
}

Ref<VeltoEngine::Object> Resources::Load(managed::String* path, managed::Type* systemTypeInstance)
{
    // As yields null when the result is not a VeltoEngine::Object, so callers have to expect null.
    return managed::As<VeltoEngine::Object>(s_ResourcesLoad(path, systemTypeInstance).Get());
}

Ref<managed::Array<Ref<VeltoEngine::Object>>> Resources::LoadAll(managed::String* path, managed::Type* systemTypeInstance)
{
    Ref<managed::ArrayBase> found = s_ResourcesLoadAll(path, systemTypeInstance);
    // Converts the array as a whole to the declared element type; the elements are not copied or
    // filtered here.
    return managed::Cast<managed::Array<Ref<VeltoEngine::Object>>>(found.Get());
}

Ref<VeltoEngine::Object> Resources::GetBuiltinResource(managed::Type* type, managed::String* path)
{
    return managed::As<VeltoEngine::Object>(s_ResourcesGetBuiltinResource(type, path).Get());
}

void Resources::UnloadAsset(VeltoEngine::Object* assetToUnload)
{
    s_ResourcesUnloadAsset(assetToUnload);
}

Ref<AsyncOperation> Resources::UnloadUnusedAssets()
{
    // Hands back the operation that represents the unloading, or null if the engine's result is
    // not an AsyncOperation.
    return managed::As<AsyncOperation>(s_ResourcesUnloadUnusedAssets().Get());
}

// ---- TextAsset ----

void PreloadData::Describe(managed::ClassBuilder<PreloadData>& d)
{
    d.Name("VeltoEngine", "PreloadData", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
    d.Method<&PreloadData::PreloadDataDontStripMe>("PreloadDataDontStripMe", managed::kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PreloadData)

void TextAsset::Describe(managed::ClassBuilder<TextAsset>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "TextAsset", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&TextAsset::get_text>("get_text");
    d.Method<&TextAsset::get_bytes>("get_bytes");
    d.Method<&TextAsset::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(TextAsset)

Ref<managed::String> TextAsset::get_text()
{
    return s_TextAssetGetText(this);
}

Ref<managed::Array<uint8_t>> TextAsset::get_bytes()
{
    // The local holds the array while Cast works on its raw pointer.
    Ref<managed::ArrayBase> bytes = s_TextAssetGetBytes(this);
    return managed::Cast<managed::Array<uint8_t>>(bytes.Get());
}

// ---- NoAllocHelpers ----

void NoAllocHelpers::Describe(managed::ClassBuilder<NoAllocHelpers>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "NoAllocHelpers", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&NoAllocHelpers::ExtractArrayFromList>("ExtractArrayFromList", kMethodAssembly | kMethodStatic).Params({"list"});
    // The signature is given in full to select one SafeLength. Taking ArrayBase makes this form
    // independent of the element type.
    d.Method<int32_t(ArrayBase*), &NoAllocHelpers::SafeLength>("SafeLength", kMethodPublic | kMethodStatic).Params({"values"});
}
MANAGED_CLASS_DEFINE(NoAllocHelpers)

Ref<managed::ArrayBase> NoAllocHelpers::ExtractArrayFromList(managed::Object* list)
{
    // The element type is left open: the caller gets an ArrayBase and has to know what the list
    // held.
    return s_NoAllocHelpersExtractArrayFromList(list);
}

int32_t NoAllocHelpers::SafeLength(managed::ArrayBase* values)
{
    // A null array counts as empty: null gives 0, an array of five gives 5.
    return values != nullptr ? values->GetLength() : 0;
}

namespace SceneManagement
{
// ---- Scene and LoadSceneParameters ----

void Scene::Describe(managed::ClassBuilder<Scene>& d)
{
    d.Name("VeltoEngine.SceneManagement", "Scene", "VeltoEngine.CoreModule.dll");
    // The handle is the only field described, so copying a Scene copies a number and the copies
    // refer to the same scene.
    d.Field("m_Handle", &Scene::m_Handle, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(Scene)

Ref<managed::String> Scene::get_name() const
{
    // Nothing is cached: the handle is sent to the engine on each call.
    return s_SceneGetNameInternal(m_Handle);
}

int32_t Scene::get_buildIndex() const
{
    return s_SceneGetBuildIndexInternal(m_Handle);
}

// Two scenes are equal when their handles are. A boxed Scene with handle 12 equals a Scene with
// handle 12, while a boxed integer 12 does not, because its class differs.
bool Scene::Equals(managed::Object* other) const
{
    // Has to come before Unbox, which reads the object as a Scene. The null test comes first
    // because GetClass is called on the object.
    if (other == nullptr || other->GetClass() != Scene::StaticClass())
        return false;
    return managed::Unbox<Scene>(other).m_Handle == m_Handle;
}

void LoadSceneParameters::Describe(managed::ClassBuilder<LoadSceneParameters>& d)
{
    d.Name("VeltoEngine.SceneManagement", "LoadSceneParameters", "VeltoEngine.CoreModule.dll");
    d.Field("m_LoadSceneMode", &LoadSceneParameters::m_LoadSceneMode, managed::kFieldPrivate);
    d.Field("m_LocalPhysicsMode", &LoadSceneParameters::m_LocalPhysicsMode, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(LoadSceneParameters)

// ---- SceneManager ----

void SceneManager::Describe(managed::ClassBuilder<SceneManager>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.SceneManagement", "SceneManager", "VeltoEngine.CoreModule.dll");
    // The events are shown as static fields of SceneManager but stored in SceneManagerStatics,
    // whose Describe lists them too. An event added in the same way needs an entry in both.
    d.StaticField("sceneLoaded", &SceneManagerStatics::sceneLoaded, kFieldPrivate);
    d.StaticField("sceneUnloaded", &SceneManagerStatics::sceneUnloaded, kFieldPrivate);
    d.StaticField("activeSceneChanged", &SceneManagerStatics::activeSceneChanged, kFieldPrivate);
    d.Method<&SceneManager::get_sceneCount>("get_sceneCount", kMethodPublic | kMethodStatic);
    d.Method<&SceneManager::GetActiveScene>("GetActiveScene", kMethodPublic | kMethodStatic);
    d.Method<&SceneManager::GetSceneAt>("GetSceneAt", kMethodPublic | kMethodStatic).Params({"index"});
    d.Method<&SceneManager::LoadSceneAsyncNameIndexInternal>("LoadSceneAsyncNameIndexInternal", kMethodAssembly | kMethodStatic)
        .Params({"sceneName", "sceneBuildIndex", "parameters", "mustCompleteNextFrame"});
    // LoadScene has two C++ overloads, so the function type has to pick one. The two variants
    // taking a mode have C++ names of their own and join the same managed name further down.
    d.Method<Scene(String*, LoadSceneParameters), &SceneManager::LoadScene>("LoadScene", kMethodPublic | kMethodStatic)
        .Params({"sceneName", "parameters"});
    d.Method<Scene(int32_t, LoadSceneParameters), &SceneManager::LoadScene>("LoadScene", kMethodPublic | kMethodStatic)
        .Params({"sceneBuildIndex", "parameters"});
    d.Method<&SceneManager::LoadSceneByNameAndMode>("LoadScene", kMethodPublic | kMethodStatic).Params({"sceneName", "mode"});
    d.Method<&SceneManager::LoadSceneByIndexAndMode>("LoadScene", kMethodPublic | kMethodStatic).Params({"sceneBuildIndex", "mode"});
    d.Method<&SceneManager::add_sceneLoaded>("add_sceneLoaded", kMethodPublic | kMethodStatic).Params({"value"});
    d.Method<&SceneManager::remove_sceneLoaded>("remove_sceneLoaded", kMethodPublic | kMethodStatic).Params({"value"});
    d.Method<&SceneManager::add_sceneUnloaded>("add_sceneUnloaded", kMethodPublic | kMethodStatic).Params({"value"});
    d.Method<&SceneManager::remove_sceneUnloaded>("remove_sceneUnloaded", kMethodPublic | kMethodStatic).Params({"value"});
    d.Method<&SceneManager::add_activeSceneChanged>("add_activeSceneChanged", kMethodPublic | kMethodStatic).Params({"value"});
    d.Method<&SceneManager::remove_activeSceneChanged>("remove_activeSceneChanged", kMethodPublic | kMethodStatic).Params({"value"});
    // The parameter order here must match that of the handlers' Invoke, since the values are
    // passed on unchanged.
    d.Method<&SceneManager::Internal_SceneLoaded>("Internal_SceneLoaded", kMethodPrivate | kMethodStatic).Params({"scene", "mode"});
    d.Method<&SceneManager::Internal_SceneUnloaded>("Internal_SceneUnloaded", kMethodPrivate | kMethodStatic).Params({"scene"});
    d.Method<&SceneManager::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged", kMethodPrivate | kMethodStatic)
        .Params({"previousActiveScene", "newActiveScene"});
}
MANAGED_CLASS_DEFINE(SceneManager)

void SceneManagerStatics::Describe(managed::ClassBuilder<SceneManagerStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.SceneManagement", "SceneManager/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("sceneLoaded", &SceneManagerStatics::sceneLoaded, kFieldPrivate | kFieldStatic);
    d.Field("sceneUnloaded", &SceneManagerStatics::sceneUnloaded, kFieldPrivate | kFieldStatic);
    d.Field("activeSceneChanged", &SceneManagerStatics::activeSceneChanged, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(SceneManagerStatics)

int32_t SceneManager::get_sceneCount()
{
    return s_SceneManagerGetSceneCount();
}

Scene SceneManager::GetActiveScene()
{
    // Value-initialised, so the returned scene has a defined content before the engine fills it
    // in.
    Scene scene{};
    s_SceneManagerGetActiveScene(&scene);
    return scene;
}

Scene SceneManager::GetSceneAt(int32_t index)
{
    Scene scene{};
    // The index goes to the engine as given; no range check is made here.
    s_SceneManagerGetSceneAt(index, &scene);
    return scene;
}

Ref<AsyncOperation> SceneManager::LoadSceneAsyncNameIndexInternal(managed::String* sceneName, int32_t sceneBuildIndex,
                                                                  LoadSceneParameters parameters, bool mustCompleteNextFrame)
{
    // The engine call wants an address, so it gets that of a local struct, which is valid only
    // until this method returns.
    LoadSceneParameters copy = parameters;
    // Both ways of naming a scene share this call. The callers below fill in one and pass a
    // placeholder for the other: -1 as the index or nullptr as the name.
    return managed::As<AsyncOperation>(s_SceneManagerLoadSceneAsync(sceneName, sceneBuildIndex, &copy, mustCompleteNextFrame).Get());
}

Scene SceneManager::LoadScene(managed::String* sceneName, LoadSceneParameters parameters)
{
    // The true asks for completion by the next frame, which sets this load apart from an ordinary
    // asynchronous one. The returned operation is not kept.
    LoadSceneAsyncNameIndexInternal(sceneName, -1, parameters, true);
    // Takes the scene just requested to be the last in the list, so the count has to be read after
    // the load call. With one scene present and a second added, the count is 2 and index 1 is
    // returned; a count read earlier would give index 0.
    return GetSceneAt(get_sceneCount() - 1);
}

Scene SceneManager::LoadScene(int32_t sceneBuildIndex, LoadSceneParameters parameters)
{
    // Same path as the load by name, with the name left null so that the build index identifies
    // the scene.
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, parameters, true);
    return GetSceneAt(get_sceneCount() - 1);
}

Scene SceneManager::LoadSceneByNameAndMode(managed::String* sceneName, LoadSceneMode mode)
{
    // The mode-only form adds no local physics and leaves the rest to the overload taking
    // parameters, so both forms load in the same way.
    return LoadScene(sceneName, LoadSceneParameters{mode, LocalPhysicsMode::None});
}

Scene SceneManager::LoadSceneByIndexAndMode(int32_t sceneBuildIndex, LoadSceneMode mode)
{
    return LoadScene(sceneBuildIndex, LoadSceneParameters{mode, LocalPhysicsMode::None});
}

void SceneManager::add_sceneLoaded(SceneLoadedHandler* value)
{
    // Has to be a reference to the static: Combine returns the joined delegate instead of changing
    // the old one, so the result must be stored back. Assigned to a copy, the new listener would
    // be lost.
    auto& event = managed::GetStatics<SceneManagerStatics>()->sceneLoaded;
    event = SceneLoadedHandler::Combine(event.Get(), value);
}

void SceneManager::remove_sceneLoaded(SceneLoadedHandler* value)
{
    auto& event = managed::GetStatics<SceneManagerStatics>()->sceneLoaded;
    // The result may be null once no listener is left, which is why Internal_SceneLoaded tests
    // before it invokes.
    event = SceneLoadedHandler::Remove(event.Get(), value);
}

void SceneManager::add_sceneUnloaded(SceneUnloadedHandler* value)
{
    // Each event has a handler type of its own, so the three add and remove pairs differ only in
    // that type and in the static they replace.
    auto& event = managed::GetStatics<SceneManagerStatics>()->sceneUnloaded;
    event = SceneUnloadedHandler::Combine(event.Get(), value);
}

void SceneManager::remove_sceneUnloaded(SceneUnloadedHandler* value)
{
    auto& event = managed::GetStatics<SceneManagerStatics>()->sceneUnloaded;
    event = SceneUnloadedHandler::Remove(event.Get(), value);
}

void SceneManager::add_activeSceneChanged(ActiveSceneChangedHandler* value)
{
    auto& event = managed::GetStatics<SceneManagerStatics>()->activeSceneChanged;
    event = ActiveSceneChangedHandler::Combine(event.Get(), value);
}

void SceneManager::remove_activeSceneChanged(ActiveSceneChangedHandler* value)
{
    // The same read, remove and store back as for the other events; skipping the store would leave
    // the listener subscribed.
    auto& event = managed::GetStatics<SceneManagerStatics>()->activeSceneChanged;
    event = ActiveSceneChangedHandler::Remove(event.Get(), value);
}

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    // Without listeners the reference is null and nothing happens. The local keeps the delegate
    // being run: a listener that adds or removes one during Invoke replaces the static reference,
    // and the change takes effect from the next event.
    if (Ref<SceneLoadedHandler> listeners = managed::GetStatics<SceneManagerStatics>()->sceneLoaded)
        listeners->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    // Only the scene value is passed on, so a listener gets the handle and not an object it could
    // keep loaded.
    if (Ref<SceneUnloadedHandler> listeners = managed::GetStatics<SceneManagerStatics>()->sceneUnloaded)
        listeners->Invoke(scene);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    // The previous scene comes first and the new one second. Swapping them would still compile,
    // since both are of type Scene.
    if (Ref<ActiveSceneChangedHandler> listeners = managed::GetStatics<SceneManagerStatics>()->activeSceneChanged)
        listeners->Invoke(previousActiveScene, newActiveScene);
}
} // namespace SceneManagement
} // namespace VeltoEngine

// Both enums are described at global scope, after VeltoEngine is closed, because these are members
// of managed::ClassOf specialisations and can't be defined inside an unrelated namespace.
void managed::ClassOf<VeltoEngine::SceneManagement::LoadSceneMode>::Describe(ClassBuilder<VeltoEngine::SceneManagement::LoadSceneMode>& d)
{
    d.Name("VeltoEngine.SceneManagement", "LoadSceneMode", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::SceneManagement::LoadSceneMode)

void managed::ClassOf<VeltoEngine::SceneManagement::LocalPhysicsMode>::Describe(
    ClassBuilder<VeltoEngine::SceneManagement::LocalPhysicsMode>& d)
{
    d.Name("VeltoEngine.SceneManagement", "LocalPhysicsMode", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::SceneManagement::LocalPhysicsMode)
