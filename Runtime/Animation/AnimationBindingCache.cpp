/*
 * Turns a curve's binding and a transform into a BoundProperty, then moves sampled values through
 * that record. Bind picks the route: a registered custom binding, a field of a script's managed
 * instance, the game object's active flag, or a field of a native component. Field routes look the
 * attribute hash up in a table that is built from a type tree the first time a class is bound, and
 * kept in the cache. The read and write functions at the end work from the BoundProperty alone and
 * do not consult the cache. The cache must be created before classes register bindings, because a
 * registration that finds no cache is dropped.
 */
#include "Runtime/Animation/AnimationBindingCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Type-tree meta flag of a field that animation must leave alone.
constexpr uint32_t kNotAnimatableFieldFlag = 0x800000;
// The top bit of a type-tree byte offset says that the field lies in the managed instance; the
// lower 31 bits are the offset itself. So 0x80000018 means byte 0x18 of the instance.
constexpr uint32_t kManagedFieldOffsetMarker = 0x80000000u;
// As an unsigned value this has every bit set, the managed marker included, so it must be ruled
// out before the marker is tested.
constexpr int32_t kUnaddressableOffset = -1;
constexpr float kBooleanThreshold = 0.001f;
// The element kinds of a managed field's type that the tables read.
constexpr uint32_t kManagedValueTypeKind = 0x11;
constexpr uint32_t kManagedClassKind = 0x12;

// Null outside the span between CreateAnimationBindingCache and DestroyAnimationBindingCache. The
// registration callbacks below test for that and then do nothing.
AnimationBindingCache* s_Cache = nullptr;

// The entries sit in the table's own block, so one free releases both. No destructor runs; the
// table holds plain values only.
void FreeTable(FieldBindingTable* table)
{
    VELTO_FREE(kMemAnimation, table);
}

// Copies the entries into a single block, laid out as the table header followed directly by the
// entry array, so the builder's temporary array may go away afterwards. With no entries the
// pointer still marks the end of the header, and Find gets an empty range.
FieldBindingTable* MakeTable(ScriptingClass managedClass, const Type* engineType, const dynamic_array<FieldBindingEntry>& entries)
{
    const size_t bytes = sizeof(FieldBindingTable) + entries.size() * sizeof(FieldBindingEntry);
    void* block = VELTO_MALLOC(kMemAnimation, bytes);
    auto* table = new (block) FieldBindingTable{managedClass, engineType, uint32_t(entries.size()), nullptr};
    table->entries = reinterpret_cast<FieldBindingEntry*>(table + 1);
    if (!entries.empty())
        std::memcpy(table->entries, entries.data(), entries.size() * sizeof(FieldBindingEntry));
    return table;
}

// ---- Table building ----

BoundValueKind AnimatableKindFromTypeTreeNode(const TypeTreeIterator& node)
{
    // Tested before the type name, so a flagged float or bool stays unbound as well.
    if ((node.MetaFlags() & kNotAnimatableFieldFlag) != 0)
        return kBoundUnbound;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBoundFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBoundBool;
    // A byte field counts as a boolean only when its flags ask for that; a plain byte gets no
    // kind.
    if (std::strcmp(type, "UInt8") == 0 && (node.MetaFlags() & kTreatIntegerValueAsBoolean) != 0)
        return kBoundBool;
    if (std::strcmp(type, "int") == 0)
        return kBoundInt;
    // Structures and other compound nodes end here too. They get no kind of their own, but Visit
    // still descends to their children.
    return kBoundUnbound;
}

// The managed field a chain of names leads to from the class, outermost
// first; null when a link is missing.
ScriptingField FindManagedFieldByChain(ScriptingClass klass, const dynamic_array<const char*>& chain)
{
    ScriptingField field = nullptr;
    for (const char* name : chain)
    {
        if (klass == nullptr)
            return nullptr;
        field = GetScriptingFieldByName(klass, name);
        if (field == nullptr)
            return nullptr;
        // The next name is looked up in the class of this field's type. For the chain "a", "b",
        // the name "b" is searched in the class of a's type. The class found after the last name
        // is not tested, so a leaf field needs none.
        klass = GetScriptingClassFromType(GetScriptingFieldType(field));
    }
    return field;
}

// Accepts a null field, which lets IsEnumerationAttribute pass on a failed name lookup. The
// value-type test comes first, and only then is the class asked whether it is an enumeration.
bool IsEnumerationField(ScriptingField field)
{
    if (field == nullptr)
        return false;
    ScriptingType type = GetScriptingFieldType(field);
    if (type == nullptr || GetScriptingTypeKind(type) != kManagedValueTypeKind)
        return false;
    ScriptingClass klass = GetScriptingClassFromType(type);
    return klass != nullptr && IsScriptingClassEnum(klass);
}

// Walks a type tree depth first and collects an entry for each field that can be animated. A null
// managedClass means a table of native fields, otherwise one of managed fields. The chain holds
// the names from the root down to the current node and borrows their text, so the tree must
// outlive the builder.
struct TableBuilder
{
    const TypeTree& tree;
    ScriptingClass managedClass;
    dynamic_array<FieldBindingEntry> entries{kMemTempAlloc};
    dynamic_array<const char*> chain{kMemTempAlloc};

    // A script object-reference field: a root child whose managed field holds
    // an engine object other than a script component or the object base.
    bool AddObjectReference(const TypeTreeIterator& node, uint32_t hash)
    {
        // The field is looked up by its bare name in the script's class, which is right only for a
        // direct child of the root. One name in the chain means exactly that; a nested node has
        // two or more.
        if (chain.size() != 1)
            return false;
        ScriptingField field = GetScriptingFieldByName(managedClass, node.Name());
        if (field == nullptr)
            return false;
        ScriptingType type = GetScriptingFieldType(field);
        if (type == nullptr || GetScriptingTypeKind(type) != kManagedClassKind)
            return false;
        const Type* engineType = FindEngineTypeOfManagedClass(GetScriptingClassFromType(type));
        if (engineType == nullptr || engineType == TypeOf<MonoBehaviour>() || engineType == TypeOf<Object>())
            return false;
        // This offset comes from the scripting runtime, not from the type tree. A negative one is
        // refused because the entry stores it unsigned.
        const int32_t offset = GetScriptingFieldOffset(field);
        if (offset < 0)
            return false;
        // The engine class is kept so that Lookup can answer with a reference value type of that
        // class.
        entries.push_back({hash, uint32_t(offset), kBoundScriptObjectReference, engineType});
        return true;
    }

    // Adds at most one entry for the node, under the hash of its full path. The chain must already
    // end with this node's name, since the managed lookups start from it.
    void Consider(const TypeTreeIterator& node, uint32_t hash)
    {
        const int32_t offset = tree.GetByteOffset(node.GetIndex());
        if (offset == kUnaddressableOffset)
            return;
        const bool managedField = (uint32_t(offset) & kManagedFieldOffsetMarker) != 0;
        // A table serves one base address: the managed instance for a script, the component itself
        // otherwise. A field from the other side is left out, because its offset would point into
        // the wrong memory.
        if (managedField != (managedClass != nullptr))
            return;
        const uint32_t plainOffset = uint32_t(offset) & ~kManagedFieldOffsetMarker;
        BoundValueKind kind = AnimatableKindFromTypeTreeNode(node);
        if (managedClass == nullptr)
        {
            if (kind != kBoundUnbound)
                entries.push_back({hash, plainOffset, kind, nullptr});
            return;
        }
        // The type tree shows an enumeration as a plain "int", so the managed field's type has to
        // tell the two apart. An integer whose field cannot be reached by the chain of names gets
        // no entry.
        if (kind == kBoundInt)
        {
            ScriptingField field = FindManagedFieldByChain(managedClass, chain);
            if (field == nullptr)
                return;
            if (IsEnumerationField(field))
                kind = kBoundScriptEnum;
        }
        if (kind != kBoundUnbound)
        {
            entries.push_back({hash, plainOffset, kind, nullptr});
            return;
        }
        // An unbound kind can mean a flagged field or merely a type that is not a number or
        // boolean. Only the second may still be an object reference, hence the second look at the
        // flag.
        if ((node.MetaFlags() & kNotAnimatableFieldFlag) == 0)
            AddObjectReference(node, hash);
    }

    // `running` is the unfinished CRC of the parent's path; kCrc32Start for
    // the root's children, which start without a dot.
    void Visit(const TypeTreeIterator& parent, uint32_t running, bool isRoot)
    {
        // Each child continues its parent's unfinished CRC, so a prefix is not hashed again. A
        // root child "a" hashes as "a", and its child "b" adds "." and "b" to the same state,
        // giving the hash of "a.b".
        for (TypeTreeIterator child = parent.FirstChild(); child; child = child.Next())
        {
            const char* name = child.Name();
            uint32_t state = running;
            if (!isRoot)
                state = Crc32Update(state, ".", 1);
            state = Crc32Update(state, name, std::strlen(name));
            chain.push_back(name);
            // The entry takes a finished hash while the unfinished state goes on to the children.
            // The name is pushed before both calls and popped after them, so the chain matches the
            // path at every depth.
            Consider(child, Crc32Finish(state));
            Visit(child, state, false);
            chain.pop_back();
        }
    }
};

// Needs a live object of the class, since the type tree is generated from it. A null managedClass
// selects the native fields.
FieldBindingTable* BuildFieldBindingTable(Object& object, ScriptingClass managedClass)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree, kNoTransferFlags);
    TableBuilder builder{tree, managedClass};
    builder.Visit(tree.Root(), kCrc32Start, true);
    // Find does a binary search, so the entries must be in hash order. Should two paths share a
    // hash, their order is unspecified and Find returns whichever comes first.
    std::sort(builder.entries.begin(), builder.entries.end(),
              [](const FieldBindingEntry& a, const FieldBindingEntry& b) { return a.attributeHash < b.attributeHash; });
    return MakeTable(managedClass, object.GetType(), builder.entries);
}

// The array is indexed by the runtime type index and grows with null gaps for types not bound so
// far. The reference returned is to the table's own block, so it stays valid when the array grows
// later.
const FieldBindingTable& ClassTable(AnimationBindingCache& cache, Object& component)
{
    const uint32_t index = component.GetType()->GetRuntimeTypeIndex();
    if (index >= cache.classTables.size())
        cache.classTables.resize_initialized(index + 1, nullptr);
    if (cache.classTables[index] == nullptr)
        cache.classTables[index] = BuildFieldBindingTable(component, nullptr);
    return *cache.classTables[index];
}

// Keyed by the exact class of the component's instance, not by the class the binding names. A
// component of a derived class therefore gets a table that includes its own fields and offsets.
const FieldBindingTable& ScriptTable(AnimationBindingCache& cache, MonoBehaviour& behaviour)
{
    ScriptingClass klass = behaviour.GetClass();
    for (FieldBindingTable* table : cache.scriptTables)
        if (table->managedClass == klass)
            return *table;
    cache.scriptTables.push_back(BuildFieldBindingTable(behaviour, klass));
    return *cache.scriptTables.back();
}

// ---- Targets ----

bool IsScriptComponentType(const Type* type)
{
    return type != nullptr && type->IsDerivedFrom(TypeOf<MonoBehaviour>());
}

// Null when the script id leads to no object, and also when the script has no class at present;
// callers treat both as nothing to bind.
ScriptingClass ScriptClassOf(InstanceID script)
{
    PPtr<MonoScript> reference;
    reference.SetInstanceID(script);
    MonoScript* asset = reference.Get();
    return asset != nullptr ? asset->GetScriptCacheClass() : nullptr;
}

// The first script component of the game object whose instance's class is
// the script's class or derives from it.
MonoBehaviour* FindScriptComponent(GameObject& gameObject, InstanceID script)
{
    ScriptingClass scriptClass = ScriptClassOf(script);
    if (scriptClass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(TypeOf<MonoBehaviour>()))
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(component);
        ScriptingClass klass = behaviour.GetClass();
        // Without a managed instance there is no memory for a field address to point into, so such
        // a component is passed over and the search goes on to the next.
        if (klass == nullptr || !behaviour.GetInstance())
            continue;
        if (klass == scriptClass || IsScriptingSubclassOf(klass, scriptClass))
            return &behaviour;
    }
    return nullptr;
}

// For a script component the engine type says too little, as different scripts share it, so the
// script id decides. Other types are found by the type alone.
Component* FindTargetComponent(GameObject& gameObject, const Type* type, InstanceID script)
{
    if (type == nullptr)
        return nullptr;
    if (IsScriptComponentType(type))
        return FindScriptComponent(gameObject, script);
    return gameObject.QueryComponentByType(type);
}

// Clears whatever was filled in so far, so that a failed bind leaves kind 0 and null pointers,
// which the read and write functions take as nothing to do.
AnimationValueType Fail(BoundProperty& property)
{
    property = BoundProperty();
    return AnimationValueType();
}

AnimationValueType BindCustom(AnimationBindingCache& cache, const GenericBinding& binding, GameObject& gameObject, const Type* type,
                              BoundProperty& out)
{
    // The index comes from the binding's data and must be checked before it is used on the array
    // of 40 slots.
    if (binding.customType >= kAnimationCustomBindingCount)
        return Fail(out);
    IAnimationBinding* custom = cache.customBindings[binding.customType];
    Component* target = FindTargetComponent(gameObject, type, binding.script.GetInstanceID());
    if (custom == nullptr || target == nullptr)
        return Fail(out);
    int32_t boundIndex = 0;
    const AnimationValueType valueType = custom->GetBindingValueType(target, binding, boundIndex);
    if (valueType.IsNone())
        return Fail(out);
    // The address field carries a small number here, not a pointer: index 3 is stored as address 3
    // and comes back as 3 through GetCustomIndex. It must not be dereferenced.
    out.address = reinterpret_cast<void*>(intptr_t(boundIndex));
    // The kind is the custom index itself. Index 25, for instance, matches no field case in the
    // read and write switches, so it reaches the default branch that calls the custom binding.
    out.kind = BoundValueKind(binding.customType);
    out.customBinding = custom;
    out.target = target;
    return valueType;
}

// Finds the field and checks that it suits the curve. A float curve takes integer, enumeration,
// boolean and float entries, and an object-reference curve takes reference entries. A mismatch,
// such as a reference curve on a boolean field, fails just like an unknown hash.
AnimationValueType Lookup(const FieldBindingTable& table, const GenericBinding& binding, Object& target, uint8_t* base,
                          bool objectReference, BoundProperty& out)
{
    const FieldBindingEntry* entry = table.Find(binding.attribute);
    if (entry == nullptr)
        return Fail(out);
    AnimationValueType valueType;
    if (!objectReference)
    {
        if (entry->kind == kBoundInt || entry->kind == kBoundScriptEnum)
            valueType = AnimationValueType::Int();
        else if (entry->kind == kBoundBool)
            valueType = AnimationValueType::Bool();
        else if (entry->kind == kBoundFloat)
            valueType = AnimationValueType::Float();
    }
    else if (entry->kind == kBoundScriptObjectReference)
        valueType = AnimationValueType::Reference(entry->referenceClass);
    if (valueType.IsNone())
        return Fail(out);
    // A raw address: base 0x1000 with offset 0x18 gives 0x1018. The record does not keep the
    // memory alive, so the caller may use it only while the target stays in place.
    out.address = base + entry->offset;
    out.kind = entry->kind;
    out.customBinding = nullptr;
    out.target = &target;
    return valueType;
}

AnimationValueType BindScriptField(AnimationBindingCache& cache, const GenericBinding& binding, GameObject& gameObject,
                                   bool objectReference, BoundProperty& out)
{
    MonoBehaviour* behaviour = FindScriptComponent(gameObject, binding.script.GetInstanceID());
    if (behaviour == nullptr)
        return Fail(out);
    ScriptingObjectRef instance = behaviour->GetInstance();
    if (!instance)
        return Fail(out);
    const FieldBindingTable& table = ScriptTable(cache, *behaviour);
    // The base is the managed instance, matching the offsets in a script table, while the recorded
    // target is the native component.
    return Lookup(table, binding, *behaviour, reinterpret_cast<uint8_t*>(instance.Get()), objectReference, out);
}

// The order of the tests matters. The property is reset first, so the early returns below can
// answer none without clearing it again.
AnimationValueType Bind(AnimationBindingCache& cache, const GenericBinding& binding, Transform& transform, bool objectReference,
                        BoundProperty& out)
{
    out = BoundProperty();
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return AnimationValueType();
    const Type* type = FindTypeByPersistentTypeID(binding.typeID);
    const bool humanoidCurve =
        binding.typeID == gestalo::kAnimatorPersistentTypeID && binding.customType == gestalo::kBindAnimatorHumanoidCurve;
    // Handled before the custom types, because these curves carry a custom type too and would
    // otherwise go to BindCustom. The property stays unbound although the answer is the float
    // type.
    if (humanoidCurve)
        return objectReference ? AnimationValueType() : AnimationValueType::Float();
    if (binding.customType != 0)
        return BindCustom(cache, binding, *gameObject, type, out);
    if (type == nullptr)
        return AnimationValueType();
    if (IsScriptComponentType(type))
        return BindScriptField(cache, binding, *gameObject, objectReference, out);
    // Past this point lie only the active flag, the Animator and native component fields, and none
    // of them takes an object reference.
    if (objectReference)
        return AnimationValueType();
    if (type == TypeOf<GameObject>())
    {
        // The animated root's own active flag is never bound.
        if (binding.attribute != cache.isActiveHash || binding.path == 0)
            return AnimationValueType();
        out.kind = kBoundGameObjectActive;
        out.target = gameObject;
        return AnimationValueType::Bool();
    }
    // Remaining Animator curves answer the float type with the property left unbound, so writing
    // through it has no effect.
    if (binding.typeID == gestalo::kAnimatorPersistentTypeID)
        return AnimationValueType::Float();
    Component* component = gameObject->QueryComponentByType(type);
    if (component == nullptr)
        return AnimationValueType();
    // Native offsets count from the start of the component object, so the component's own address
    // is the base.
    return Lookup(ClassTable(cache, *component), binding, *component, reinterpret_cast<uint8_t*>(component), false, out);
}

// ---- The custom bindings of the classes ----

// What the animation interface gives the classes that register bindings.
class AnimationBindingRegistrar final : public IAnimationInterface
{
public:
    void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        if (AnimationBindingCache* cache = GetAnimationBindingCache())
            RegisterAnimationBinding(*cache, type, kind, binding);
    }
};
// Installed by address at creation. Shut-down compares against that address and removes the
// registrar only if it is still the installed one.
AnimationBindingRegistrar s_Registrar;

// The script component's "m_Enabled", through its own property operations.
class MonoBehaviourEnabledBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& curve) const override
    {
        return MonoBehaviourPropertyBinding::GetFloatValue(static_cast<const MonoBehaviour&>(*curve.targetObject));
    }
    void SetFloatValue(const BoundCurve& curve, float value) const override
    {
        MonoBehaviourPropertyBinding::SetFloatValue(static_cast<MonoBehaviour&>(*curve.targetObject), value);
    }
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding&) const override
    {
        return MonoBehaviourPropertyBinding::BindsProperty(attribute.c_str(), isReference);
    }
    // Accepts only script components and only float curves. The casts in the value functions above
    // depend on this check. There is a single property, so the bound index is 0.
    AnimationValueType GetBindingValueType(Object* target, const GenericBinding& binding, int32_t& outBoundIndex) const override
    {
        outBoundIndex = 0;
        if (target == nullptr || !target->IsDerivedFrom(TypeOf<MonoBehaviour>()) || binding.isPPtrCurve != 0)
            return AnimationValueType();
        return AnimationValueType::Float();
    }
};
MonoBehaviourEnabledBinding s_MonoBehaviourEnabledBinding;

void RegisterScriptComponentBinding(int32_t bindingKind, const void*)
{
    if (AnimationBindingCache* cache = GetAnimationBindingCache();
        cache != nullptr && bindingKind == MonoBehaviourPropertyBinding::kBindingKind)
        RegisterAnimationBinding(*cache, TypeOf<MonoBehaviour>(), bindingKind, &s_MonoBehaviourEnabledBinding);
}

// Undoes a registration in both places: the slot, which BindCustom reads, and the type records,
// which OfferToCustomBindings walks.
void UnregisterScriptComponentBinding(int32_t bindingKind)
{
    AnimationBindingCache* cache = GetAnimationBindingCache();
    if (cache == nullptr || bindingKind < 0 || bindingKind >= kAnimationCustomBindingCount)
        return;
    cache->customBindings[bindingKind] = nullptr;
    auto& registrations = cache->registrations;
    // Removal keeps the remaining records in their order, and that order decides which binding is
    // offered an attribute first.
    registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                       [bindingKind](const AnimationBindingCache::Registration& r) { return r.index == bindingKind; }),
                        registrations.end());
}

void FreeScriptTablesAtEngineCleanup()
{
    if (s_Cache != nullptr)
        s_Cache->FreeScriptTables();
}

} // namespace

// ---- The cache ----

const FieldBindingEntry* FieldBindingTable::Find(uint32_t attributeHash) const
{
    // The search stops at the first hash that is not smaller, so equality still has to be checked.
    // With hashes 10, 20 and 30, looking for 20 finds the second entry, 25 stops at 30 and gives
    // null, and 40 reaches the end and gives null.
    const FieldBindingEntry* first = entries;
    const FieldBindingEntry* end = entries + entryCount;
    const FieldBindingEntry* found = std::lower_bound(
        first, end, attributeHash, [](const FieldBindingEntry& entry, uint32_t hash) { return entry.attributeHash < hash; });
    return found != end && found->attributeHash == attributeHash ? found : nullptr;
}

AnimationBindingCache::AnimationBindingCache()
    : registrations(kMemAnimation), customBindings(kMemAnimation), classTables(kMemAnimation), scriptTables(kMemAnimation)
{
    // All slots exist from the start and hold null, so any index in range can be read before
    // something is registered there.
    customBindings.resize_initialized(kAnimationCustomBindingCount, nullptr);
    isActiveHash = ComputeCrc32("m_IsActive", 10);
}

AnimationBindingCache::~AnimationBindingCache()
{
    FreeScriptTables();
    // Types that were never bound left null gaps in this array, so each slot is tested before it
    // is freed.
    for (FieldBindingTable*& table : classTables)
    {
        if (table != nullptr)
            FreeTable(table);
        table = nullptr;
    }
}

// Clearing the array drops the dangling pointers, so a second call is harmless and ScriptTable
// builds anew at the next bind. Class tables stay, as they refer to no managed class.
void AnimationBindingCache::FreeScriptTables()
{
    for (FieldBindingTable* table : scriptTables)
        FreeTable(table);
    scriptTables.clear();
}

AnimationBindingCache* GetAnimationBindingCache()
{
    return s_Cache;
}

void CreateAnimationBindingCache()
{
    if (s_Cache != nullptr)
        return;
    // Built in place in memory from the engine's allocator, so it has to be destroyed by an
    // explicit destructor call and VELTO_FREE, not by delete. It must exist before the hooks below
    // are installed, since they reach it through GetAnimationBindingCache.
    s_Cache = new (VELTO_MALLOC(kMemAnimation, sizeof(AnimationBindingCache))) AnimationBindingCache();
    GetGlobalCallbacks().engineCleanup.Register(&FreeScriptTablesAtEngineCleanup);
    Seam<IAnimationInterface>::Install(&s_Registrar);
    ScriptComponentModules& modules = GetScriptComponentModules();
    modules.registerPropertyBinding = &RegisterScriptComponentBinding;
    modules.unregisterPropertyBinding = &UnregisterScriptComponentBinding;
}

void DestroyAnimationBindingCache()
{
    if (s_Cache == nullptr)
        return;
    // The hooks are withdrawn before the cache is destroyed, so that no registration or cleanup
    // callback can reach a cache that is half gone.
    ScriptComponentModules& modules = GetScriptComponentModules();
    modules.registerPropertyBinding = nullptr;
    modules.unregisterPropertyBinding = nullptr;
    if (Seam<IAnimationInterface>::GetInstalled() == &s_Registrar)
        Seam<IAnimationInterface>::Install(nullptr);
    GetGlobalCallbacks().engineCleanup.Unregister(&FreeScriptTablesAtEngineCleanup);
    s_Cache->~AnimationBindingCache();
    VELTO_FREE(kMemAnimation, s_Cache);
    s_Cache = nullptr;
}

// Registering an index again replaces the binding in its slot but adds another type record. The
// types recorded earlier for that index then lead to the new binding.
bool RegisterAnimationBinding(AnimationBindingCache& cache, const Type* type, int32_t index, IAnimationBinding* binding)
{
    if (type == nullptr || index < 0 || index >= kAnimationCustomBindingCount)
        return false;
    cache.registrations.push_back({type, index});
    cache.customBindings[index] = binding;
    return true;
}

void CreateGenericBinding(AnimationBindingCache&, const core::string& path, const Type* type, InstanceID script,
                          const core::string& attribute, bool isObjectReference, GenericBinding& outBinding)
{
    PPtr<Object> scriptReference;
    scriptReference.SetInstanceID(script);
    outBinding = gestalo::CreateGenericBinding(path, type, scriptReference, attribute, isObjectReference);
}

AnimationValueType BindGenericBinding(AnimationBindingCache& cache, const GenericBinding& binding, Transform& transform,
                                      BoundProperty& outProperty)
{
    return Bind(cache, binding, transform, false, outProperty);
}

AnimationValueType BindObjectReferenceBinding(AnimationBindingCache& cache, const GenericBinding& binding, Transform& transform,
                                              BoundProperty& outProperty)
{
    return Bind(cache, binding, transform, true, outProperty);
}

bool OfferToCustomBindings(const Type& type, const core::string& attribute, bool isObjectReference, GenericBinding& binding)
{
    AnimationBindingCache* cache = GetAnimationBindingCache();
    if (cache == nullptr)
        return false;
    for (const AnimationBindingCache::Registration& registration : cache->registrations)
    {
        // Asks only bindings registered for this type or one of its bases. A binding that declines
        // does not end the search, and the custom type is written only after one accepts.
        if (!type.IsDerivedFrom(registration.type))
            continue;
        IAnimationBinding* custom = cache->customBindings[registration.index];
        if (custom != nullptr && custom->GenerateBinding(attribute, isObjectReference, binding))
        {
            binding.customType = uint8_t(registration.index);
            return true;
        }
    }
    return false;
}

bool IsEnumerationAttribute(InstanceID script, const core::string& attribute, const Type* type)
{
    if (!IsScriptComponentType(type))
        return false;
    ScriptingClass klass = ScriptClassOf(script);
    if (klass == nullptr)
        return false;
    // The attribute is looked up as one field name, not split at dots, so a path such as "a.b" is
    // not followed into the nested type.
    return IsEnumerationField(GetScriptingFieldByName(klass, attribute.c_str()));
}

// ---- Reading and writing ----

int32_t AnimatedValueToInt(float value)
{
    // Non-finite and out-of-range values clamp instead of overflowing.
    if (std::isnan(value))
        return 0;
    // The sum is made in double. In float, 0.49999997 + 0.5 would round to 1 and give 1 instead of
    // 0. Halves go upwards: 2.5 gives 3 and -2.5 gives -2.
    const double rounded = std::floor(double(value) + 0.5);
    // Both limits are checked before the cast, because converting a double outside the integer's
    // range is undefined. Infinities end here as well.
    if (rounded >= double(INT32_MAX))
        return INT32_MAX;
    if (rounded <= double(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

bool WriteBoundFloat(const BoundProperty& property, float value)
{
    switch (property.kind)
    {
    case kBoundBool:
    {
        auto* byte = static_cast<uint8_t*>(property.address);
        // The limit itself is still false: 0.001 and 0.0005 store 0, while -0.5 stores 1. NaN
        // fails both comparisons and stores 0.
        const uint8_t stored = (value < -kBooleanThreshold || value > kBooleanThreshold) ? 1 : 0;
        // Compares the raw byte, so a stored 2 that becomes 1 is reported as a change although
        // both mean true.
        const bool changed = *byte != stored;
        *byte = stored;
        return changed;
    }
    case kBoundFloat:
    {
        auto* slot = static_cast<float*>(property.address);
        // NaN is unequal to everything, so writing it reports a change each time. Replacing 0 by
        // -0 is stored but reported as no change.
        const bool changed = *slot != value;
        *slot = value;
        return changed;
    }
    // Enumeration entries are made only from "int" nodes of the type tree, so both kinds are
    // written as 32-bit integers.
    case kBoundInt:
    case kBoundScriptEnum:
    {
        auto* slot = static_cast<int32_t*>(property.address);
        const int32_t stored = AnimatedValueToInt(value);
        const bool changed = *slot != stored;
        *slot = stored;
        return changed;
    }
    // This kind has no address; the value goes through the game object's own SetActive.
    case kBoundGameObjectActive:
        static_cast<GameObject*>(property.target)->SetActive(std::fabs(value) > kBooleanThreshold);
        return false;
    // Custom kinds arrive here, and so does an unbound property, whose custom binding is null and
    // which is therefore left alone.
    default:
        if (property.customBinding != nullptr)
            property.customBinding->SetFloatValue(property.AsBoundCurve(), value);
        return false;
    }
}

float ReadBoundFloat(const BoundProperty& property)
{
    switch (property.kind)
    {
    case kBoundFloat:
        return *static_cast<const float*>(property.address);
    case kBoundBool:
        return *static_cast<const uint8_t*>(property.address) != 0 ? 1.0f : 0.0f;
    case kBoundGameObjectActive:
        return static_cast<GameObject*>(property.target)->IsSelfActive() ? 1.0f : 0.0f;
    // Floats hold integers exactly only up to 16777216 in magnitude; 16777217 reads back as
    // 16777216.
    case kBoundInt:
    case kBoundScriptEnum:
        return float(*static_cast<const int32_t*>(property.address));
    default:
        return property.customBinding != nullptr ? property.customBinding->GetFloatValue(property.AsBoundCurve()) : 0.0f;
    }
}

bool WriteBoundObjectReference(const BoundProperty& property, InstanceID value)
{
    if (property.kind != kBoundScriptObjectReference)
    {
        if (property.customBinding != nullptr)
            property.customBinding->SetPPtrValue(property.AsBoundCurve(), value);
        return false;
    }
    auto& slot = *static_cast<ScriptingObjectRef*>(property.address);
    // The field holds a managed wrapper, not an id, so the id is first resolved to its object and
    // then to that object's wrapper. Change is judged by whether the wrapper is a different one.
    ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(PPtr<Object>::Resolve(value));
    const bool changed = slot.Get() != wrapper.Get();
    slot = wrapper;
    return changed;
}

InstanceID ReadBoundObjectReference(const BoundProperty& property)
{
    if (property.kind != kBoundScriptObjectReference)
        return property.customBinding != nullptr ? property.customBinding->GetPPtrValue(property.AsBoundCurve()) : kInstanceIDNone;
    const auto& slot = *static_cast<const ScriptingObjectRef*>(property.address);
    // Goes the other way, from wrapper to native object to id. An empty field and a wrapper
    // without a native object both read as no object.
    Object* native = slot ? GetCachedNativePointer(slot.Get()) : nullptr;
    return native != nullptr ? native->GetInstanceID() : kInstanceIDNone;
}
