/*
 * Carries out game object, tag and AddComponent requests made by managed code. Tag lookups turn a
 * name into a number, and the searches compare that number along the tagged active list; the main
 * camera search is built on the same walk. AddComponent resolves a System.Type to a class, sends
 * script classes and engine classes down separate paths, then joins them to return the managed
 * object or log the refusal.
 */
#include "Runtime/BindingSupport/ScriptingBindingHelpers.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BindingSupport/ScriptingObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/StringFormat.h"

class MonoBehaviour;

GameObject* CreateGameObjectFromScripting(const char* name)
{
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

int32_t TagNameToNumber(const core::string& name, ScriptingExceptionRef* exception)
{
    if (name.empty())
    {
        *exception = CreateArgumentException("Tag: tag name is null or empty.");
        return -1;
    }
    const TagManager* tags = GetTagManager();
    // With no tag manager the answer is also -1, so the name is reported as undefined.
    const int tag = tags != nullptr ? tags->StringToTag(name.c_str()) : -1;
    if (tag == -1)
        *exception = CreateEngineException("Tag: %s is not defined.", name.c_str());
    return tag;
}

GameObject* FindGameObjectWithTagNumber(int32_t tag)
{
    // The walk stops at the first match, so list order decides which of several equally tagged
    // objects is found.
    for (ListNode<GameObject>& node : GetActiveGameObjectLists().tagged)
        if (node.GetData()->GetTag() == tag)
            return node.GetData();
    return nullptr;
}

void FindGameObjectsWithTagNumber(int32_t tag, dynamic_array<GameObject*>& result)
{
    for (ListNode<GameObject>& node : GetActiveGameObjectLists().tagged)
        if (node.GetData()->GetTag() == tag)
            result.push_back(node.GetData());
}

Component* FindMainCamera()
{
    // The type is looked up once, on the first call, and reused afterwards.
    static const Type* const s_CameraType = FindTypeByName("Camera");
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    FindGameObjectsWithTagNumber(TagManager::kMainCameraTag, tagged);
    // A tagged object without a Camera, or with a disabled one, does not end the search: the next
    // tagged object is tried.
    for (GameObject* gameObject : tagged)
        if (Component* camera = gameObject->QueryComponentByType(s_CameraType); camera != nullptr && camera->GetEnabled())
            return camera;
    return nullptr;
}

ScriptingObjectRef AddComponentWithTypeFromScripting(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    ScriptingClass klass = systemType != nullptr ? GetScriptingClassFromTypeObject(systemType) : nullptr;
    if (klass == nullptr)
    {
        EmitLog("AddComponent asking for invalid type", kLogModeScriptingWarning, __FILE__, __LINE__, gameObject.GetInstanceID());
        return nullptr;
    }
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingClass monoBehaviour = core != nullptr ? core->monoBehaviour : nullptr;
    // Only the exact class is refused; classes derived from it go on to the script path below.
    if (monoBehaviour != nullptr && klass == monoBehaviour)
    {
        ErrorStringObject("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.",
                          gameObject.GetInstanceID());
        return nullptr;
    }
    core::string error;
    Component* added = nullptr;
    // While the core classes are absent monoBehaviour is null, and every class is then treated as
    // an engine type name.
    if (monoBehaviour != nullptr && ScriptingClassHasParent(klass, monoBehaviour))
    {
        if (GetScriptComponentAddRules().setScript == nullptr)
            return nullptr;
        // A class that no script asset names, such as one a script adds at
        // run time, gets its script made first: the new component then refers
        // to it like a loaded one, and the add checks the script's status.
        const ScriptingManager* manager = GetScriptingManager();
        if (manager != nullptr && manager->FindScriptByClass(klass) == nullptr)
            CreateMonoScriptForClass(klass);
        added = AddComponent(gameObject, TypeOf<MonoBehaviour>(), klass, &error);
    }
    else
    {
        // The class name without its namespace is the key to the engine type.
        const Type* type = FindTypeByName(GetScriptingClassName(klass));
        if (type == nullptr)
        {
            EmitLog(Format("AddComponent asking for \"%s\" which is not a Velto engine type.", GetScriptingClassName(klass)).c_str(),
                    kLogModeScriptingWarning, __FILE__, __LINE__, gameObject.GetInstanceID());
            return nullptr;
        }
        added = AddComponent(gameObject, type, nullptr, &error);
    }
    if (added != nullptr)
        return InstanceIDToScriptingObject(added->GetInstanceID(), 0);
    // A failed add is logged only when the rules gave a reason in the error text.
    if (!error.empty())
        EmitLog(error.c_str(), kLogModeLog, __FILE__, __LINE__, gameObject.GetInstanceID());
    return nullptr;
}
