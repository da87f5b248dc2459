#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Type.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

// Assets by name, text assets and scenes: every engine step is an internal
// call; this side fixes the defaults, the value types and the scene events.
namespace VeltoEngine
{
class Resources final : public managed::Object
{
    MANAGED_CLASS(Resources, managed::Object)

public:
    static managed::Ref<VeltoEngine::Object> LoadByPath(managed::String* path);
    static managed::Ref<VeltoEngine::Object> Load(managed::String* path, managed::Type* systemTypeInstance);
    static managed::Ref<managed::Array<managed::Ref<VeltoEngine::Object>>> LoadAll(managed::String* path,
                                                                                   managed::Type* systemTypeInstance);
    static managed::Ref<VeltoEngine::Object> GetBuiltinResource(managed::Type* type, managed::String* path);
    template <class T> static managed::Ref<T> GetBuiltinResource(managed::String* path);
    static void UnloadAsset(VeltoEngine::Object* assetToUnload);
    static managed::Ref<AsyncOperation> UnloadUnusedAssets();
};

class TextAsset final : public Object
{
    MANAGED_CLASS(TextAsset, Object)

public:
    managed::Ref<managed::String> get_text();
    managed::Ref<managed::Array<uint8_t>> get_bytes();
    managed::Ref<managed::String> ToString() override { return get_text(); }
};

// The list of assets a scene's data loads before the objects that use them.
class PreloadData final : public Object
{
    MANAGED_CLASS(PreloadData, Object)

public:
    // Named by the engine's class record so the class is always kept; does
    // nothing.
    void PreloadDataDontStripMe() {}
};

template <class T> managed::Ref<T> Resources::GetBuiltinResource(managed::String* path)
{
    return ResultCast<T>(GetBuiltinResource(TypeObjectOf<T>().Get(), path));
}

// The array a List<T> keeps its items in, without a copy, and lengths that
// take null.
class NoAllocHelpers final : public managed::Object
{
    MANAGED_CLASS(NoAllocHelpers, managed::Object)

public:
    static managed::Ref<managed::ArrayBase> ExtractArrayFromList(managed::Object* list);
    // 0 for null, else the array's length or the list's count.
    static int32_t SafeLength(managed::ArrayBase* values);
    template <class T> static int32_t SafeLength(managed::Collections::Generic::List<T>* values)
    {
        return values != nullptr ? values->GetCount() : 0;
    }
};

namespace SceneManagement
{
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};

enum class LocalPhysicsMode : int32_t
{
    None = 0,
    Physics2D = 1,
    Physics3D = 2,
};

// A scene is the engine's handle of it; 0 names no scene.
struct Scene
{
    MANAGED_STRUCT(Scene)
    int32_t m_Handle;

    int32_t get_handle() const { return m_Handle; }
    // Null, and build index -1, when no loaded scene has the handle.
    managed::Ref<managed::String> get_name() const;
    int32_t get_buildIndex() const;
    // Only a boxed Scene (of exactly that class) can be equal: by handle.
    bool Equals(managed::Object* other) const;
};
static_assert(sizeof(Scene) == 4);

struct LoadSceneParameters
{
    MANAGED_STRUCT(LoadSceneParameters)
    LoadSceneMode m_LoadSceneMode;
    LocalPhysicsMode m_LocalPhysicsMode;
};
static_assert(sizeof(LoadSceneParameters) == 8);

class SceneManager final : public managed::Object
{
    MANAGED_CLASS(SceneManager, managed::Object)

public:
    using SceneLoadedHandler = managed::Action<Scene, LoadSceneMode>;
    using SceneUnloadedHandler = managed::Action<Scene>;
    using ActiveSceneChangedHandler = managed::Action<Scene, Scene>;

    static int32_t get_sceneCount();
    static Scene GetActiveScene();
    static Scene GetSceneAt(int32_t index);
    static managed::Ref<AsyncOperation> LoadSceneAsyncNameIndexInternal(managed::String* sceneName, int32_t sceneBuildIndex,
                                                                        LoadSceneParameters parameters, bool mustCompleteNextFrame);
    // Start a load that completes at the start of the next frame, and answer
    // the scene it appended: the last loaded scene at the time of the call.
    static Scene LoadScene(managed::String* sceneName, LoadSceneParameters parameters);
    static Scene LoadScene(int32_t sceneBuildIndex, LoadSceneParameters parameters);
    static Scene LoadSceneByNameAndMode(managed::String* sceneName, LoadSceneMode mode);
    static Scene LoadSceneByIndexAndMode(int32_t sceneBuildIndex, LoadSceneMode mode);

    static void add_sceneLoaded(SceneLoadedHandler* value);
    static void remove_sceneLoaded(SceneLoadedHandler* value);
    static void add_sceneUnloaded(SceneUnloadedHandler* value);
    static void remove_sceneUnloaded(SceneUnloadedHandler* value);
    static void add_activeSceneChanged(ActiveSceneChangedHandler* value);
    static void remove_activeSceneChanged(ActiveSceneChangedHandler* value);

    // Called by the engine after it changed its scene list.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);
};

// The statics of VeltoEngine.SceneManagement.SceneManager: its three events.
class SceneManagerStatics final : public managed::Object
{
    MANAGED_CLASS(SceneManagerStatics, managed::Object)

public:
    managed::Ref<SceneManager::SceneLoadedHandler> sceneLoaded;
    managed::Ref<SceneManager::SceneUnloadedHandler> sceneUnloaded;
    managed::Ref<SceneManager::ActiveSceneChangedHandler> activeSceneChanged;
};
} // namespace SceneManagement
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::SceneManagement::LoadSceneMode)
MANAGED_ENUM(VeltoEngine::SceneManagement::LocalPhysicsMode)
