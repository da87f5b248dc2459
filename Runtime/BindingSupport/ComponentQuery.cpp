#include "Runtime/BindingSupport/ComponentQuery.h"

#include <typeinfo>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Type.h"
#include "Runtime/BaseClasses/ComponentClassesStamp.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGenericList.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Room reserved on the first match.
constexpr size_t kQueryMatchReserve = 10;

enum class QueryKind
{
    kNative,
    kScript,
    kInterface,
};

struct QueryMatcher
{
    QueryKind kind;
    ScriptingClass klass;
    const Type* nativeType;

    bool Matches(Component& component) const
    {
        switch (kind)
        {
            case QueryKind::kNative:
                return component.IsDerivedFrom(nativeType);
            case QueryKind::kScript:
            {
                if (!component.IsDerivedFrom<MonoBehaviour>())
                    return false;
                // The script's class straight from its cache; the class
                // itself is the common answer, before the walk up its bases.
                const MonoScriptCache* cache = static_cast<MonoBehaviour&>(component).GetScriptCache();
                ScriptingClass scriptClass = cache != nullptr ? cache->GetClass() : nullptr;
                return scriptClass != nullptr && (scriptClass == klass || scriptClass->HasParent(klass));
            }
            case QueryKind::kInterface:
            {
                ScriptingClass own = nullptr;
                if (component.IsDerivedFrom<MonoBehaviour>())
                    own = static_cast<MonoBehaviour&>(component).GetClass();
                else if (ScriptingManager* manager = GetScriptingManager())
                    own = manager->GetClassForNativeType(component.GetType()->GetRuntimeTypeIndex());
                return own != nullptr && IsScriptingSubclassOf(own, klass);
            }
        }
        return false;
    }
};

QueryMatcher MakeQueryMatcher(ScriptingClass klass)
{
    ScriptingManager* manager = GetScriptingManager();
    if (const Type* native = manager != nullptr ? manager->GetNativeTypeForClass(klass) : nullptr)
        return {QueryKind::kNative, klass, native};
    return {klass->IsInterface() ? QueryKind::kInterface : QueryKind::kScript, klass, nullptr};
}

class QuerySearch
{
public:
    QuerySearch(const ComponentQuery& query, const QueryMatcher& matcher) : m_Query(query), m_Matcher(matcher) {}

    // False once the search should stop (single match found).
    bool SearchGameObject(GameObject& gameObject)
    {
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component& component = gameObject.GetComponentAtIndex(i);
            if (!m_Matcher.Matches(component))
                continue;
            if (m_Matches.empty())
                m_Matches.reserve(kQueryMatchReserve);
            m_Matches.push_back(&component);
            if (m_Query.single)
                return false;
        }
        return true;
    }

    // False when the search ends, for a single match or an error.
    bool SearchChildren(Transform& transform, ScriptingExceptionRef* exception)
    {
        for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        {
            Transform& child = transform.GetChild(i);
            GameObject* childObject = child.GetGameObjectPtr();
            if (childObject == nullptr)
            {
                *exception = CreateInvalidOperationException(
                    "Accessing game object transform hiearchy before loading of scene has completed. This is not allowed.");
                return false;
            }
            if (!m_Query.includeInactive && !childObject->IsSelfActive())
                continue;
            if (!SearchGameObject(*childObject) || !SearchChildren(child, exception))
                return false;
        }
        return true;
    }

    void SearchParents(GameObject& start)
    {
        for (GameObject* gameObject = &start; gameObject != nullptr;)
        {
            if ((m_Query.includeInactive || gameObject->IsActive()) && !SearchGameObject(*gameObject))
                return;
            Transform* transform = gameObject->QueryComponent<Transform>();
            Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
            gameObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        }
    }

    const dynamic_array<Component*>& GetMatches() const { return m_Matches; }

private:
    const ComponentQuery& m_Query;
    const QueryMatcher& m_Matcher;
    dynamic_array<Component*> m_Matches{kMemTempAlloc};
};

ScriptingArrayRef NewComponentArray(const ComponentQuery& query, ScriptingClass klass, size_t count)
{
    ScriptingClass elementClass = query.typedResult ? klass : GetCoreScriptingClasses().component;
    return NewScriptingArray(elementClass, sizeof(void*), static_cast<int32_t>(count));
}

void StoreWrappers(ScriptingArrayPtr array, const dynamic_array<Component*>& matches)
{
    for (size_t i = 0; i < matches.size(); ++i)
        SetScriptingArrayElementPtr(array, static_cast<int32_t>(i), GetOrCreateScriptingWrapper(matches[i]).Get());
}

void FillResultList(ScriptingObjectPtr list, const ComponentQuery& query, ScriptingClass klass, const dynamic_array<Component*>& matches)
{
    const ScriptingGenericList fields(list);
    managed::Ref<managed::ArrayBase>& items = fields.Items();
    // A longer array keeps the list's element class: the list's own code
    // reads and writes its items as that class.
    if (!items)
        items = NewComponentArray(query, klass, matches.size());
    else if (static_cast<size_t>(GetScriptingArrayLength(items.Get())) < matches.size())
        items = NewScriptingArray(items->GetClass()->GetElementClass(), sizeof(void*), static_cast<int32_t>(matches.size()));
    StoreWrappers(items.Get(), matches);
    fields.Finish(static_cast<int32_t>(matches.size()));
}
} // namespace

ScriptingObjectRef FindComponentsByManagedType(const ComponentQuery& query, ScriptingExceptionRef* exception)
{
    ScriptingClass klass = query.type != nullptr ? GetScriptingClassFromTypeObject(query.type) : nullptr;
    if (klass == nullptr)
    {
        *exception = CreateArgumentException("Type cannot be null.");
        return nullptr;
    }
    if (query.gameObject == nullptr)
        return nullptr;
    const QueryMatcher matcher = MakeQueryMatcher(klass);
    QuerySearch search(query, matcher);
    if (!query.recursive)
        search.SearchGameObject(*query.gameObject);
    else if (query.direction == ComponentQuery::kParents)
        search.SearchParents(*query.gameObject);
    else if (search.SearchGameObject(*query.gameObject))
    {
        Transform* transform = query.gameObject->QueryComponent<Transform>();
        if (transform != nullptr && !search.SearchChildren(*transform, exception) && *exception)
            return nullptr;
    }

    const dynamic_array<Component*>& matches = search.GetMatches();
    if (query.single)
        return matches.empty() ? nullptr : GetOrCreateScriptingWrapper(matches[0]);
    if (query.resultList != nullptr)
    {
        FillResultList(query.resultList, query, klass, matches);
        return nullptr;
    }
    ScriptingArrayRef array = NewComponentArray(query, klass, matches.size());
    StoreWrappers(array.Get(), matches);
    return ScriptingObjectRef(array);
}

ScriptingObjectRef FindComponentsByManagedTypeOrRaise(const ComponentQuery& query)
{
    ScriptingExceptionRef exception;
    ScriptingObjectRef result = FindComponentsByManagedType(query, &exception);
    if (exception)
    {
        result = nullptr;
        RaiseManagedException(exception.Get());
    }
    return result;
}

namespace
{
// The single, non-recursive query of every state, answered without the
// general search: the type resolves once and the first match returns
// without a match list.
Component* SearchFirstComponentOfClass(GameObject& gameObject, ScriptingClass klass)
{
    const QueryMatcher matcher = MakeQueryMatcher(klass);
    if (matcher.kind == QueryKind::kNative)
        return gameObject.QueryComponentByType(matcher.nativeType);
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (matcher.Matches(component))
            return &component;
    }
    return nullptr;
}

// Searches and keeps the answer on the game object, under the stamp read
// before the search: a change made meanwhile (another thread giving a
// component its script) fails it.
[[gnu::noinline]] Component* SearchAndKeepFirstComponentOfClass(GameObject& gameObject, ScriptingClass klass, uint64_t stamp)
{
    Component* answer = SearchFirstComponentOfClass(gameObject, klass);
    gameObject.GetComponentQueryMemo() = {klass, answer, stamp};
    return answer;
}

// Scripts ask the same game object for the same class frame after frame:
// its last answer (a component or none) is kept on the game object, which
// empties it whenever its component list changes; the stamp fails it when a
// script's class or the class tables change.
inline Component* FirstComponentOfClass(GameObject& gameObject, ScriptingClass klass)
{
    const GameObject::ComponentQueryMemo& memo = gameObject.GetComponentQueryMemo();
    const uint64_t stamp = GetComponentClassesStamp();
    if (memo.key == klass && memo.stamp == stamp) [[likely]]
        return memo.answer;
    return SearchAndKeepFirstComponentOfClass(gameObject, klass, stamp);
}

ScriptingClass ClassOfTypeObject(ScriptingObjectPtr type)
{
    // GetScriptingClassFromTypeObject's answer without the call: Type is
    // final, so a type object's class is Type's own. Its C++ type is
    // compared first (one load from its table); any other object asks.
    if (type == nullptr)
        return nullptr;
    if (&typeid(*type) != &typeid(managed::Type) && type->GetClass() != managed::Type::StaticClass())
        return nullptr;
    return static_cast<const managed::Type*>(type)->GetTypeClass();
}

void RaiseNullTypeArgument()
{
    RaiseManagedException(CreateArgumentException("Type cannot be null.").Get());
}
} // namespace

ScriptingObjectRef GetComponentByManagedType(GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingClass klass = ClassOfTypeObject(type);
    if (klass == nullptr)
        RaiseNullTypeArgument();
    Component* component = FirstComponentOfClass(gameObject, klass);
    return component != nullptr ? GetOrCreateScriptingWrapper(component) : nullptr;
}

void StoreComponentByManagedType(GameObject& gameObject, ScriptingObjectPtr type, ScriptingObjectRef& slot)
{
    ScriptingClass klass = ClassOfTypeObject(type);
    if (klass == nullptr)
    {
        slot = nullptr;
        RaiseNullTypeArgument();
    }
    Component* component = FirstComponentOfClass(gameObject, klass);
    if (component == nullptr)
    {
        slot = nullptr;
        return;
    }
    // A strongly bound wrapper is the one GetOrCreateScriptingWrapper would
    // answer; when the slot holds it already, the query takes and drops no
    // reference (each is an atomic count on the wrapper).
    const ScriptingObjectPtr bound = component->GetScriptingObjectHandle().GetStrongObject();
    if (bound != nullptr && bound == slot.Get())
        return;
    slot = GetOrCreateScriptingWrapper(component);
}
