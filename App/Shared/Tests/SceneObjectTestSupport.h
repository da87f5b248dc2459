#pragma once

#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Transform.h"

// Scene objects the app's test fixtures make by hand: an active game object
// with a transform, placed under a parent (world position given), its roots
// remembered so the fixture can destroy them afterwards, and the managed
// shell of its transform.
namespace apptest
{
inline GameObject& MakeSceneObject(std::vector<InstanceID>& made, const char* name, GameObject* parent, const Vector3f& position)
{
    GameObject* gameObject = CreateObjectFromCode<GameObject>();
    gameObject->SetName(name);
    gameObject->AddComponentInternal(CreateObjectFromCode<::Transform>());
    if (parent != nullptr)
        gameObject->GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
    gameObject->GetTransform().SetPosition(position);
    gameObject->Activate();
    if (parent == nullptr)
        made.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

inline void DestroySceneObjects(std::vector<InstanceID>& made)
{
    for (InstanceID id : made)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(object);
    made.clear();
}

inline managed::Ref<VeltoEngine::Transform> TransformShellOf(GameObject& gameObject)
{
    return managed::Cast<VeltoEngine::Transform>(GetOrCreateScriptingWrapper(&gameObject.GetTransform()).Get());
}
} // namespace apptest
