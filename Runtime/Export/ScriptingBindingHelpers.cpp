/*
 * Shared native helpers behind the game object calls: they create objects, turn tag names into
 * numbers, search the active tagged objects by number and pass component creation to an installed
 * function. A name is first resolved with TagNameToNumber, whose number then drives either search.
 */
#include "Runtime/Export/ScriptingBindingHelpers.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
AddComponentFromScriptingFunction s_AddComponentFromScripting = nullptr;
}

GameObject* CreateGameObjectFromScripting(const char* name)
{
    // Only null gets the default name; an empty string is passed on as it is.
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
    const int tag = tags != nullptr ? tags->StringToTag(name.c_str()) : -1;
    // The exception is stored, not raised, so the caller must look at it before using the -1. A
    // missing tag manager ends here too.
    if (tag == -1)
        *exception = CreateEngineException("Tag: %s is not defined.", name.c_str());
    return tag;
}

GameObject* FindGameObjectWithTagNumber(int32_t tag)
{
    for (ListNode<GameObject>& node : GetActiveGameObjectLists().tagged)
        if (node.GetData()->GetTag() == tag)
            return node.GetData();
    return nullptr;
}

void FindGameObjectsWithTagNumber(int32_t tag, dynamic_array<GameObject*>& result)
{
    // Matches are appended, so anything already in the result stays.
    for (ListNode<GameObject>& node : GetActiveGameObjectLists().tagged)
        if (node.GetData()->GetTag() == tag)
            result.push_back(node.GetData());
}

void SetAddComponentFromScriptingFunction(AddComponentFromScriptingFunction function)
{
    s_AddComponentFromScripting = function;
}

ScriptingObjectRef AddComponentWithTypeFromScripting(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    return s_AddComponentFromScripting != nullptr ? s_AddComponentFromScripting(gameObject, systemType) : nullptr;
}
