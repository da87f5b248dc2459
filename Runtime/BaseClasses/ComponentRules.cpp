/*
 * Decides which components a game object may gain or lose, and carries out additions. Requirement
 * and conflict pairs are spread over derived types once, on building, so that a later check is a
 * lookup by exact type. An addition first runs through CollectComponentsToAdd, which recurses into
 * missing requirements and fills an ordered list; AddComponent creates from that list only after
 * the whole collection succeeded. Removal reads the same requirement table from the other side,
 * looking for components that would lose what they need. The tables are shared static state that
 * fills on the first lookup after registration is done.
 */
#include "Runtime/BaseClasses/ComponentRules.h"

#include <map>

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

// Declarations are enough here, since these classes serve only as names for TypeOf; their
// definitions are not needed.
class MonoBehaviour;
class MeshFilter;
class MeshRenderer;
class SpriteRenderer;
class TextMesh;
class Rigidbody;
class Collider;
class Joint;
class FixedJoint;
class Collider2D;
class AudioSource;
class BoxCollider;
class SphereCollider;
class CapsuleCollider;
class MeshCollider;
class BoxCollider2D;

namespace
{
using ComponentTypeTable = std::map<const Type*, dynamic_array<const Type*>>;

// In the two maps inheritance is already worked into the entries, so a lookup never climbs to base
// types. The multipleInstance list is matched exactly instead: a type derived from one of its
// members is not a member itself.
struct ComponentRuleTables
{
    ComponentTypeTable required;
    ComponentTypeTable conflicting;
    dynamic_array<const Type*> multipleInstance{kMemDynamicArray};
    bool built = false;
};

// Gives the tables in whatever state they are. BuildComponentRuleTables must use this and not
// BuiltRuleTables, which would call back into the build while the built flag is still false.
ComponentRuleTables& RuleTables()
{
    static ComponentRuleTables s_Tables;
    return s_Tables;
}

// Lookups return references, so the answer for a type without an entry has to be an object that
// outlives the call.
const dynamic_array<const Type*>& EmptyTypeList()
{
    static const dynamic_array<const Type*> s_Empty(kMemDynamicArray);
    return s_Empty;
}

// The record the object was made as (a class without code of its own is made
// from its record's factory).
const Type* ExactTypeOf(const Object& object)
{
    const Type* type = GetTypeRegistry().GetTypeByRuntimeIndex(object.GetRuntimeTypeIndex());
    return type != nullptr ? type : object.GetType();
}

// A record without a valid runtime index has not been registered. Pairs that name one are skipped,
// so a rule simply does not exist while either of its types is absent.
bool IsRegisteredType(const Type* type)
{
    return type != nullptr && type->HasValidRuntimeTypeIndex();
}

// The entry of the type and of every registered type derived from it gets the
// other type; the type's own entry gets it once more.
void EnterPropagatedPair(ComponentTypeTable& table, const Type* type, const Type* other)
{
    if (!IsRegisteredType(type) || !IsRegisteredType(other))
        return;
    // An entry may hold the same type more than once. That changes no result: a requirement
    // already pending is passed over, and the conflict and dependent searches stop at their first
    // match.
    dynamic_array<const Type*> derived(kMemTempAlloc);
    FindAllDerivedTypes(type, derived, false);
    for (const Type* each : derived)
        table[each].push_back(other);
    table[type].push_back(other);
}

template <class First, class Second> constexpr EngineModuleTypePair Pair()
{
    return {TypeOf<First>(), TypeOf<Second>()};
}

// Each exclusion is listed in both directions, because a pair only fills the entries of its first
// type and the checks only read the list of the type being added. With just MeshFilter to
// TextMesh, adding a MeshFilter beside a TextMesh would be refused, but adding a TextMesh beside a
// MeshFilter would pass.
const EngineModuleTypePair kConflictPairs[] = {
    Pair<MeshFilter, TextMesh>(),     Pair<TextMesh, MeshFilter>(),     Pair<MeshFilter, SpriteRenderer>(),
    Pair<MeshRenderer, SpriteRenderer>(), Pair<SpriteRenderer, MeshFilter>(), Pair<SpriteRenderer, MeshRenderer>(),
    Pair<Rigidbody, Collider2D>(),    Pair<Collider, Collider2D>(),     Pair<Joint, Collider2D>(),
    Pair<Collider2D, Rigidbody>(),    Pair<Collider2D, Collider>(),     Pair<Collider2D, Joint>(),
};

const Type* const kMultipleInstanceTypes[] = {
    TypeOf<FixedJoint>(),    TypeOf<AudioSource>(),     TypeOf<MonoBehaviour>(), TypeOf<BoxCollider>(),
    TypeOf<SphereCollider>(), TypeOf<CapsuleCollider>(), TypeOf<MeshCollider>(),  TypeOf<BoxCollider2D>(),
};

ComponentRuleTables& BuiltRuleTables()
{
    ComponentRuleTables& tables = RuleTables();
    if (!tables.built)
    {
        // Until both conditions hold, the empty tables are returned and the flag stays false, so
        // the next lookup tries again and no incomplete set of rules is kept.
        EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
        if (callbacks.registrationDone && GetTypeRegistry().IsInitialized())
            BuildComponentRuleTables(callbacks.typeTables.data(), callbacks.typeTables.size());
    }
    return tables;
}

const dynamic_array<const Type*>& LookUpTypeList(const ComponentTypeTable& table, const Type* type)
{
    auto found = table.find(type);
    return found != table.end() ? found->second : EmptyTypeList();
}

bool HasComponentDerivedFrom(const GameObject& gameObject, const Type* type)
{
    for (const GameObject::ComponentPair& pair : gameObject.GetComponents())
        if (Type::IsDerivedFromRuntimeTypeIndex(pair.typeIndex, type))
            return true;
    return false;
}

// Does for the types still to be added what HasComponentDerivedFrom does for those present, so one
// planned component can meet the requirements of several others.
bool IsPendingDerivedFrom(const ComponentAddList& pending, const Type* type)
{
    for (const ComponentToAdd& entry : pending)
        if (entry.type->IsDerivedFrom(type))
            return true;
    return false;
}

void SetError(core::string* error, const core::string& message)
{
    if (error != nullptr)
        *error = message;
}
} // namespace

// Gives an empty string when no concrete type is registered.
core::string FormatConcreteComponentChoices(const Type* type)
{
    dynamic_array<const Type*> concrete(kMemTempAlloc);
    FindAllDerivedTypes(type, concrete, true);
    core::string choices;
    for (const Type* each : concrete)
    {
        if (!choices.empty())
            choices += " or ";
        choices += Format("'%s'", each->GetName());
    }
    return choices;
}

namespace
{
// Plans what the type needs and the game object lacks. A component of a derived type meets a
// requirement, whether it is already present or only pending.
bool CollectRequiredEngineTypes(GameObject& gameObject, const Type* type, ComponentAddList& addList, ComponentAddList& pending,
                                core::string* error)
{
    const dynamic_array<const Type*>& required = GetRequiredComponentTypes(type);
    for (const Type* requirement : required)
    {
        if (HasComponentDerivedFrom(gameObject, requirement) || IsPendingDerivedFrom(pending, requirement))
            continue;
        // No concrete type can be chosen on the caller's behalf, so the message lists the
        // candidates. This is reached only when no component derived from the abstract type is
        // present or pending.
        if (requirement->IsAbstract())
        {
            SetError(error, Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                                   FormatConcreteComponentChoices(requirement).c_str(), gameObject.GetName()));
            return false;
        }
        // The requirement passes through the full set of checks, including its own requirements,
        // so a refusal deep in the chain refuses the whole addition and its message names the type
        // that failed there.
        if (!CollectComponentsToAdd(gameObject, requirement, nullptr, addList, pending, error))
            return false;
    }
    return true;
}

// The component counts itself, so for an attached one the result is at least 1, and 2 means
// another of its kind would remain. Script hosts share one engine type and therefore must also run
// the same script; without a sameScript rule a script host counts only itself.
size_t CountComponentsOfKind(const GameObject& gameObject, Component& component)
{
    size_t count = 0;
    const bool scriptHost = IsScriptComponentTypeIndex(component.GetRuntimeTypeIndex());
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& other = gameObject.GetComponentAtIndex(i);
        if (other.GetRuntimeTypeIndex() != component.GetRuntimeTypeIndex())
            continue;
        if (!scriptHost || &other == &component || (GetScriptComponentAddRules().sameScript != nullptr && GetScriptComponentAddRules().sameScript(other, component)))
            ++count;
    }
    return count;
}

core::string ComponentDisplayName(Component& component)
{
    if (IsScriptComponentTypeIndex(component.GetRuntimeTypeIndex()) && GetScriptComponentAddRules().scriptClassName != nullptr)
        return Format("%s (Script)", GetScriptComponentAddRules().scriptClassName(component));
    return ExactTypeOf(component)->GetName();
}
} // namespace

void BuildComponentRuleTables(const EngineModuleTypeTable* const* tables, size_t count)
{
    ComponentRuleTables& rules = RuleTables();
    // Clearing frees the old lists, so a reference from an earlier lookup must not be kept across
    // a rebuild.
    rules.required.clear();
    rules.conflicting.clear();
    rules.multipleInstance.clear();
    for (size_t t = 0; t < count; ++t)
        if (tables[t] != nullptr)
            for (size_t p = 0; p < tables[t]->count; ++p)
                EnterPropagatedPair(rules.required, tables[t]->pairs[p].first, tables[t]->pairs[p].second);
    for (const EngineModuleTypePair& pair : kConflictPairs)
        EnterPropagatedPair(rules.conflicting, pair.first, pair.second);
    for (const Type* type : kMultipleInstanceTypes)
        rules.multipleInstance.push_back(type);
    // From here on lookups leave the tables alone; otherwise the first one would replace the given
    // lists with those of module registration.
    rules.built = true;
}

const dynamic_array<const Type*>& GetRequiredComponentTypes(const Type* type)
{
    return LookUpTypeList(BuiltRuleTables().required, type);
}

const dynamic_array<const Type*>& GetConflictingComponentTypes(const Type* type)
{
    return LookUpTypeList(BuiltRuleTables().conflicting, type);
}

bool IsMultipleInstanceType(const Type* type)
{
    for (const Type* each : BuiltRuleTables().multipleInstance)
        if (each == type)
            return true;
    return false;
}

// Only the conflict list of the given type is read, never those of the components present.
Component* FindConflictingComponent(const GameObject& gameObject, const Type* type)
{
    const dynamic_array<const Type*>& conflicts = GetConflictingComponentTypes(type);
    if (conflicts.empty())
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        for (const Type* conflict : conflicts)
            if (component.IsDerivedFrom(conflict))
                return &component;
    }
    return nullptr;
}

bool CanAddAnotherComponentOfType(const GameObject& gameObject, const Type* type)
{
    if (type == nullptr)
        return false;
    // A present component blocks its own type and the bases of its type, but not types derived
    // from it. With a B derived from A present, a second A is refused; with only an A present, B
    // may still be added.
    if (HasComponentDerivedFrom(gameObject, type) && !IsMultipleInstanceType(type))
        return false;
    return FindConflictingComponent(gameObject, type) == nullptr;
}

// Needs a non-null type. The type enters pending before its requirements are collected and addList
// after them. If A requires B and B requires C, pending grows as A, B, C and addList as C, B, A.
// Should C require A, the pending A already meets it, which ends the recursion. After a refusal
// both lists may hold entries of the abandoned plan and must not be used.
bool CollectComponentsToAdd(GameObject& gameObject, const Type* type, const managed::Class* scriptClass, ComponentAddList& addList,
                            ComponentAddList& pending, core::string* error)
{
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!type->IsDerivedFrom(TypeOf<Component>()))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", type->GetName()));
        return false;
    }
    if (Component* existing = FindConflictingComponent(gameObject, type))
    {
        SetError(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                               type->GetName(), gameObject.GetName(), ExactTypeOf(*existing)->GetName()));
        return false;
    }
    // Planned components are not on the game object yet, so FindConflictingComponent cannot see
    // them. Without this loop, two requirements that exclude each other would both be accepted.
    for (const ComponentToAdd& entry : pending)
        for (const Type* conflict : GetConflictingComponentTypes(type))
            if (entry.type->IsDerivedFrom(conflict))
            {
                SetError(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                       type->GetName(), gameObject.GetName(), conflict->GetName()));
                return false;
            }
    if (!CanAddAnotherComponentOfType(gameObject, type))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                               type->GetName(), gameObject.GetName()));
        return false;
    }
    if (type->IsAbstract())
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                               type->GetName(), type->GetName()));
        return false;
    }
    pending.push_back({type, scriptClass});
    if (!CollectRequiredEngineTypes(gameObject, type, addList, pending, error))
        return false;
    // A script's own requirements come after those of its engine type, but still before the script
    // host itself enters addList.
    if (IsScriptComponentTypeIndex(type->GetRuntimeTypeIndex()) && GetScriptComponentAddRules().collectScriptRequirements != nullptr &&
        !GetScriptComponentAddRules().collectScriptRequirements(gameObject, scriptClass, addList, pending, error))
        return false;
    addList.push_back({type, scriptClass});
    return true;
}

Component* AddComponent(GameObject& gameObject, const Type* type, const managed::Class* scriptClass, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    // Both lists are local, so what a refused collection left in them is dropped.
    ComponentAddList addList(kMemTempAlloc);
    ComponentAddList pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, type, scriptClass, addList, pending, error) || addList.empty())
        return nullptr;
    Component* last = nullptr;
    for (const ComponentToAdd& entry : addList)
    {
        // Each entry reports into a string of its own that is then appended, so the messages of
        // several entries are kept together.
        core::string entryError;
        last = AddComponentInternal(gameObject, entry.type, &entryError, entry.scriptClass);
        if (error != nullptr)
            *error += entryError;
    }
    // The requested type was appended after all its requirements, so the last result is the one
    // the caller asked for.
    return last;
}

Component* AddComponentUnchecked(GameObject& gameObject, const Type* type)
{
    Object* created = type != nullptr ? Object::CreateInstanceOfType(TypeOf<Component>(), type) : nullptr;
    if (created == nullptr)
        return nullptr;
    Component* component = static_cast<Component*>(created);
    component->Reset();
    gameObject.AddComponentInternal(component);
    // The id is taken before the steps that follow, so the check below can ask the registry
    // whether the component still exists and compare addresses without reading through the
    // pointer.
    InstanceID id = component->GetInstanceID();
    component->Reset();
    component->ResetExtra();
    if (InstanceIDToObjectIfLoaded(id) != component)
        return nullptr;
    component->AwakeAfterLoad(kAwakeCreatedFromCode);
    return component;
}

// A component that is not in its game object's list is refused without a message. On success the
// error string is emptied, so text from an earlier check does not remain.
bool CanRemoveComponentWithReplacement(Component& component, const Type* replacement, core::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    // Compares the exact type, so a component of a type derived from Transform passes this test
    // and goes on to the dependents check.
    if (ExactTypeOf(component) == TypeOf<Transform>())
    {
        SetError(error, Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on "
                               "the game object instead. Destroying the transform component is not allowed.",
                               gameObject->GetName()));
        return false;
    }
    core::string dependents;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& other = gameObject->GetComponentAtIndex(i);
        for (const Type* requirement : GetRequiredComponentTypes(ExactTypeOf(other)))
        {
            if (!component.IsDerivedFrom(requirement) || (replacement != nullptr && replacement->IsDerivedFrom(requirement)))
                continue;
            if (!dependents.empty())
                dependents += ", ";
            dependents += ExactTypeOf(other)->GetName();
            // One unmet requirement is enough; going on could name the same dependent twice in the
            // message.
            break;
        }
    }
    // With two AudioSource components and one dependent on AudioSource, the count is 2 and either
    // may go; once one is gone the count is 1 and the other is refused.
    if (!dependents.empty() && CountComponentsOfKind(*gameObject, component) < 2)
    {
        SetError(error, Format("Can't remove %s because %s depends on it", ComponentDisplayName(component).c_str(), dependents.c_str()));
        return false;
    }
    SetError(error, core::string());
    return true;
}

bool CanRemoveComponent(Component& component, core::string* error)
{
    // For a type derived from Transform, a plain Transform is taken as the replacement. Components
    // that require Transform then do not block the removal, while those that require the derived
    // type still do.
    const Type* replacement = component.IsDerivedFrom<Transform>() ? TypeOf<Transform>() : nullptr;
    return CanRemoveComponentWithReplacement(component, replacement, error);
}
