#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "Tools/BundleMaker/DataFolderDescription.h"

// Small pieces the app's scene descriptions share: components named by
// class, script components whose fields are set in C++, and the managed
// objects of the scene being made (game objects, transforms and the script
// instances on them) found by path.
namespace AppScene
{
using Configure = std::function<void(Component& component, const DescribedObjects& objects)>;

inline ComponentDescription Engine(const char* className, Configure configure = nullptr, std::string fields = "")
{
    ComponentDescription component;
    component.className = className;
    component.configure = std::move(configure);
    component.fields = std::move(fields);
    return component;
}

// A script component whose managed instance T is set up by `set` once
// every object of the scene exists.
template <class T>
ComponentDescription Script(const char* scriptName,
                            std::function<void(T& instance, const DescribedObjects& objects)> set = nullptr)
{
    ComponentDescription component;
    component.script = scriptName;
    if (set)
        component.configure = [set](Component& made, const DescribedObjects& objects)
        {
            managed::Ref<T> instance = managed::As<T>(static_cast<MonoBehaviour&>(made).GetInstance().Get());
            if (instance)
                set(*instance.Get(), objects);
        };
    return component;
}

inline ComponentDescription Script(const char* scriptName)
{
    ComponentDescription component;
    component.script = scriptName;
    return component;
}

inline GameObjectDescription Described(const std::string& name, const char* tag = "", Vector3f position = Vector3f::zero, int layer = 0)
{
    GameObjectDescription object;
    object.name = name;
    object.tag = tag;
    object.localPosition = position;
    object.layer = layer;
    return object;
}

inline managed::Ref<VeltoEngine::GameObject> GameObjectAt(const DescribedObjects& objects, const std::string& path)
{
    GameObject* found = objects.FindGameObject(path.c_str());
    if (found == nullptr)
        return {};
    return managed::As<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(found).Get());
}

inline managed::Ref<VeltoEngine::Transform> TransformAt(const DescribedObjects& objects, const std::string& path)
{
    GameObject* found = objects.FindGameObject(path.c_str());
    if (found == nullptr)
        return {};
    return managed::As<VeltoEngine::Transform>(GetOrCreateScriptingWrapper(&found->GetTransform()).Get());
}

// The managed instance of class T on the object at the path; null when the
// object has none or its instance is not made yet (a component is set up
// after the ones described before it, depth first).
template <class T> managed::Ref<T> ScriptAt(const DescribedObjects& objects, const std::string& path)
{
    GameObject* found = objects.FindGameObject(path.c_str());
    if (found == nullptr)
        return {};
    for (size_t i = 0; i < found->GetComponentCount(); ++i)
    {
        Component& component = found->GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        if (managed::Ref<T> instance = managed::As<T>(static_cast<MonoBehaviour&>(component).GetInstance().Get()))
            return instance;
    }
    return {};
}

inline managed::Ref<managed::Array<managed::Ref<VeltoEngine::Transform>>> TransformsAt(const DescribedObjects& objects,
                                                                                        const std::vector<std::string>& paths)
{
    auto array = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(static_cast<int32_t>(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = TransformAt(objects, paths[i]);
    return array;
}

inline managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> GameObjectsAt(const DescribedObjects& objects,
                                                                                          const std::vector<std::string>& paths)
{
    auto array = managed::NewArray<managed::Ref<VeltoEngine::GameObject>>(static_cast<int32_t>(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = GameObjectAt(objects, paths[i]);
    return array;
}

// The project path of the scene that loads by the name (a scene loads by its
// path's file name): "Assets/Scenes/<name>.velto".
inline std::string ScenePathOf(const char* sceneName)
{
    return std::string("Assets/Scenes/") + sceneName + ".velto";
}
} // namespace AppScene
