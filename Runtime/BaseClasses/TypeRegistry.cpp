/*
 * Keeps the type records that classes hand in, filed by persistent id and class name, then numbers
 * them so that a subtree of classes becomes a range of indices. RegisterType fills the caller's
 * record and files it; Initialize later walks the base links and writes an index and a count into
 * each class it reaches. FindAllDerivedTypes depends on those two fields, so it answers only after
 * numbering, while lookups by id and name work as soon as a record is filed. The free functions at
 * the end forward to the one registry that GetTypeRegistry returns.
 */
#include "Runtime/BaseClasses/TypeRegistry.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/ObjectRegistryInternal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/Word.h"

// Keys are compared by address, so the key must be the very record the attribute was declared
// with. The result points into this type's own attribute table.
const TypeAttribute* Type::FindAttribute(const Type* key) const
{
    for (uint32_t i = 0; i < attributeCount; ++i)
        if (attributes[i].key == key)
            return &attributes[i];
    return nullptr;
}

namespace
{
bool TypeClassNameLess(const Type* a, const Type* b)
{
    return strcmp(a->GetName(), b->GetName()) < 0;
}
} // namespace

TypeRegistry::TypeRegistry(Type* root)
    : m_Root(root), m_Types(kMemBaseObject), m_TypesByName(kMemBaseObject), m_TypesByID(kMemBaseObject), m_Hooks(kMemBaseObject),
      m_ByRuntimeIndex(kMemBaseObject), m_Placeholders(kMemBaseObject)
{
    // The root is filed like any class, so id 0 is taken from here on and a second registration
    // under it is a conflict.
    TypeRegistrationDesc desc;
    desc.type = root;
    desc.init.className = "Object";
    desc.init.moduleName = "Core";
    desc.init.persistentTypeID = 0;
    desc.init.isAbstract = true;
    RegisterType(desc);
}

TypeRegistry::~TypeRegistry()
{
    // Only placeholders are owned here; registered records belong to their callers. They were
    // built by placement new, hence the explicit destructor call before the memory goes back under
    // the same label.
    for (auto& entry : m_Placeholders)
    {
        entry.value->~Type();
        FreeMemory(entry.value, kMemBaseObject);
    }
}

void TypeRegistry::RegisterType(const TypeRegistrationDesc& desc)
{
    DebugAssertMsg(desc.type != nullptr, "a registration names the record it fills");
    // Checked before anything is written, so a conflict leaves the caller's record untouched. The
    // same record registered twice in one registry conflicts too.
    const Type* taken = FindTypeByPersistentTypeID(desc.init.persistentTypeID);
    if (taken != nullptr)
    {
        // The log stops the process: two classes behind one id would load each
        // other's data.
        core::string message = Format("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                                      desc.init.persistentTypeID, desc.init.GetName(), taken->GetName());
        EmitLog(message.c_str(), kLogModeError | kLogModeFatal, __FILE__, __LINE__);
        return;
    }

    Type* type = desc.type;
    // Saved first because the assignment below overwrites the whole record, index fields included.
    const uint32_t keptIndex = type->runtimeTypeIndex;
    const uint32_t keptCount = type->descendantCount;
    *type = desc.init;
    // A class without a factory counts as abstract whatever its description says, so
    // onlyNonAbstract searches leave it out.
    if (type->factory == nullptr)
        type->isAbstract = true;
    // A record registered again into a fresh registry keeps its old numbers
    // until that registry initialises.
    type->runtimeTypeIndex = keptIndex;
    type->descendantCount = keptCount;
    FileType(type);

    // Types without a hook get no entry. Inserting at the lower bound keeps the list in id order
    // whatever the registration order: ids 20, 1, 4 end up as 1, 4, 20.
    if (desc.initCallback != nullptr || desc.graphicsInitCallback != nullptr || desc.cleanupCallback != nullptr)
    {
        ClassHooks hooks{type->persistentTypeID, desc.initCallback, desc.graphicsInitCallback, desc.cleanupCallback};
        auto position = std::lower_bound(m_Hooks.begin(), m_Hooks.end(), hooks,
                                         [](const ClassHooks& a, const ClassHooks& b) { return a.persistentTypeID < b.persistentTypeID; });
        m_Hooks.insert(position, hooks);
    }
    // Runs last, when the type can already be found by id; its index in this registry comes only
    // with the next Initialize.
    if (desc.afterRegistration != nullptr)
        desc.afterRegistration(type);
}

void TypeRegistry::RegisterPseudoType(int32_t persistentTypeID, Type* record, const char* name, const char* classNamespace)
{
    TypeRegistrationDesc desc;
    desc.type = record;
    desc.init.className = name;
    desc.init.classNamespace = classNamespace != nullptr ? classNamespace : "";
    desc.init.persistentTypeID = persistentTypeID;
    // Keeps the type out of the numbering: it can be found by id and name but gets no runtime
    // index.
    desc.init.isPseudoType = true;
    RegisterType(desc);
}

void TypeRegistry::FileType(Type* type)
{
    m_Types.push_back(type);
    m_TypesByID.Insert(type->persistentTypeID, type);
    // A stripped type stays reachable by id and still takes part in the numbering, but a search by
    // name doesn't find it.
    if (!type->isStripped && type->className != nullptr)
    {
        // The upper bound puts a record after those of the same name, so among equal names the
        // first registered stays in front.
        auto position = std::upper_bound(m_TypesByName.begin(), m_TypesByName.end(), type, TypeClassNameLess);
        m_TypesByName.insert(position, type);
    }
}

void TypeRegistry::Initialize()
{
    // Objects store their type's index: those alive when the classes are
    // numbered again (a class registered late, as tests do) get the new
    // indices of their types, or they would test as another class.
    dynamic_array<const Type*> byOldIndex(kMemTempAlloc);
    // Copied now because AssignRuntimeIndices clears the table. On the first run there is no
    // earlier numbering to translate, and a registry other than the engine's leaves objects alone.
    if (this == &GetTypeRegistry() && m_Initialized)
        byOldIndex.assign(m_ByRuntimeIndex.begin(), m_ByRuntimeIndex.end());
    AssignRuntimeIndices();
    if (!byOldIndex.empty())
        RenumberRegisteredObjectTypes(byOldIndex.data(), byOldIndex.size());
    if (this == &GetTypeRegistry())
    {
        // The sets hold runtime indices, which the new numbering has made stale, so they are
        // emptied before being filled again.
        for (AttributeTypeSet* set = AttributeTypeSet::GetFirst(); set != nullptr; set = set->GetNext())
            set->Clear();
        for (const Type* type : m_ByRuntimeIndex)
        {
            if (type->isStripped)
                continue;
            for (uint32_t i = 0; i < type->attributeCount; ++i)
                for (AttributeTypeSet* set = AttributeTypeSet::GetFirst(); set != nullptr; set = set->GetNext())
                    if (set->GetAttribute() == type->attributes[i].key)
                        set->Add(type->runtimeTypeIndex);
        }
    }
    m_Initialized = true;
}

// Depth first from the root, each class before its descendants and siblings by
// class name: every class's descendants follow it in one run of indices.
void TypeRegistry::AssignRuntimeIndices()
{
    // Every record is reset first, so the undefined index can serve below as the mark of a class
    // not yet visited.
    dynamic_array<Type*> classes(kMemTempAlloc);
    for (Type* type : m_Types)
    {
        type->runtimeTypeIndex = kUndefinedRuntimeTypeIndex;
        type->descendantCount = 0;
        if (!type->isPseudoType && type != m_Root)
            classes.push_back(type);
    }
    // Sorting once is enough: each frame scans this list from front to back and so meets its
    // children in name order. Equal names keep their registration order.
    std::stable_sort(classes.begin(), classes.end(), TypeClassNameLess);

    // One level of the walk, kept on an explicit stack instead of by recursion. nextChild is the
    // position in classes where the scan for this type's children resumes.
    struct Frame
    {
        Type* type;
        size_t nextChild;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    m_ByRuntimeIndex.clear();
    m_Root->runtimeTypeIndex = 0;
    m_ByRuntimeIndex.push_back(m_Root);
    stack.push_back(Frame{m_Root, 0});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        Type* child = nullptr;
        while (frame.nextChild < classes.size())
        {
            Type* candidate = classes[frame.nextChild++];
            if (candidate->base == frame.type && candidate->runtimeTypeIndex == kUndefinedRuntimeTypeIndex)
            {
                child = candidate;
                break;
            }
        }
        if (child == nullptr)
        {
            // All descendants are numbered by now. The count includes the type itself: with Object
            // 0, A 1, A's child 2 and B 3, A closes when the table holds 3 entries and gets 3 - 1
            // = 2, while a leaf gets 1.
            frame.type->descendantCount = static_cast<uint32_t>(m_ByRuntimeIndex.size()) - frame.type->runtimeTypeIndex;
            stack.pop_back();
            continue;
        }
        // The index is the position the child takes in the table on the next line, so the two must
        // stay together. The push onto the stack may move its storage, so frame must not be used
        // after it.
        child->runtimeTypeIndex = static_cast<uint32_t>(m_ByRuntimeIndex.size());
        m_ByRuntimeIndex.push_back(child);
        stack.push_back(Frame{child, 0});
    }

    for (const Type* type : classes)
        if (type->runtimeTypeIndex == kUndefinedRuntimeTypeIndex)
            ErrorString(Format("The class %s (%d) does not derive from a registered class and gets no type index.", type->GetName(),
                               type->persistentTypeID)
                            .c_str());
    // Objects keep the index in 11 bits, the attribute sets in 1024 bits.
    if (m_ByRuntimeIndex.size() > kAttributeTypeSetCapacity)
        ErrorString(Format("%u classes are registered; type indices must stay below %u.", static_cast<unsigned>(m_ByRuntimeIndex.size()),
                           kAttributeTypeSetCapacity)
                        .c_str());
}

const Type* TypeRegistry::FindTypeByName(const char* name, bool caseInsensitive) const
{
    if (name == nullptr)
        return nullptr;
    if (caseInsensitive)
    {
        // The list is ordered by strcmp, which tells cases apart, so a binary search can't be used
        // here. Of names that differ only in case, the first in strcmp order wins.
        for (const Type* type : m_TypesByName)
            if (StrICmp(type->GetName(), name) == 0)
                return type;
        return nullptr;
    }
    auto position = std::lower_bound(m_TypesByName.begin(), m_TypesByName.end(), name,
                                     [](const Type* type, const char* text) { return strcmp(type->GetName(), text) < 0; });
    if (position != m_TypesByName.end() && strcmp((*position)->GetName(), name) == 0)
        return *position;
    return nullptr;
}

const Type* TypeRegistry::FindTypeByPersistentTypeID(int32_t persistentTypeID) const
{
    auto it = m_TypesByID.Find(persistentTypeID);
    return it == m_TypesByID.end() ? nullptr : it->value;
}

const Type* TypeRegistry::LookupOrPlaceholderTypeByID(int32_t persistentTypeID)
{
    if (const Type* registered = FindTypeByPersistentTypeID(persistentTypeID))
        return registered;
    // The lock spans both the search and the insertion, so two threads asking for the same unknown
    // id get the same record. Each record has its own allocation, so the pointer stays valid as
    // the map grows, until the registry is destroyed.
    Mutex::AutoUnlock lock(m_PlaceholderMutex);
    auto it = m_Placeholders.Find(persistentTypeID);
    if (it != m_Placeholders.end())
        return it->value;
    Type* placeholder = new (VELTO_MALLOC(kMemBaseObject, sizeof(Type))) Type();
    placeholder->className = "[UNREGISTERED]";
    placeholder->classNamespace = "undefined";
    placeholder->persistentTypeID = persistentTypeID;
    placeholder->isAbstract = true;
    placeholder->isPseudoType = true;
    // Kept apart from the registered types: FindTypeByPersistentTypeID still answers null for this
    // id, and a class registered under it later takes precedence.
    m_Placeholders.Insert(persistentTypeID, placeholder);
    return placeholder;
}

void TypeRegistry::FindAllDerivedTypes(const Type* type, dynamic_array<const Type*>& out, bool onlyNonAbstract) const
{
    if (type == nullptr || !type->HasValidRuntimeTypeIndex())
        return;
    // Starts at offset 0, the type itself: index 1 with count 2 visits indices 1 and 2. Results
    // are appended, so what out already holds stays.
    for (uint32_t i = 0; i < type->descendantCount; ++i)
    {
        const Type* derived = GetTypeByRuntimeIndex(type->runtimeTypeIndex + i);
        if (derived != nullptr && !(onlyNonAbstract && derived->isAbstract))
            out.push_back(derived);
    }
}

const Type* TypeRegistry::GetTypeByRuntimeIndex(uint32_t index) const
{
    return index < m_ByRuntimeIndex.size() ? m_ByRuntimeIndex[index] : nullptr;
}

void TypeRegistry::CallInitializeClassHooks() const
{
    for (const ClassHooks& hooks : m_Hooks)
        if (hooks.init != nullptr)
            hooks.init();
}

void TypeRegistry::CallInitializeClassGraphicsHooks() const
{
    for (const ClassHooks& hooks : m_Hooks)
        if (hooks.graphicsInit != nullptr)
            hooks.graphicsInit();
}

void TypeRegistry::CallCleanupClassHooks() const
{
    // The test comes before the decrement, so the unsigned index never wraps inside the loop:
    // three hooks run as 2, 1, 0, and an empty list ends at once.
    for (size_t i = m_Hooks.size(); i-- > 0;)
        if (m_Hooks[i].cleanup != nullptr)
            m_Hooks[i].cleanup();
}

TypeRegistry& GetTypeRegistry()
{
    // Built on the first call, so code running during static initialisation can register types
    // whatever the order of the source files.
    static TypeRegistry registry;
    return registry;
}

void RegisterEngineType(const TypeRegistrationDesc& desc)
{
    GetTypeRegistry().RegisterType(desc);
}

void RegisterPseudoType(int32_t persistentTypeID, Type* record, const char* name, const char* classNamespace)
{
    GetTypeRegistry().RegisterPseudoType(persistentTypeID, record, name, classNamespace);
}

// May run only once per process, since a second run would find its ids taken and end in the
// conflict error.
void RegisterMessageParameterTypes()
{
    struct PseudoTypeEntry
    {
        int32_t persistentTypeID;
        Type* record;
        const char* name;
    };
    const PseudoTypeEntry entries[] = {
        {100000, MutableTypeOf<int>(), "int"},
        {100001, MutableTypeOf<bool>(), "bool"},
        {100002, MutableTypeOf<float>(), "float"},
        {100011, MutableTypeOf<void>(), "void"},
        {100010, MutableTypeOf<Polygon2D>(), "Polygon2D"},
        {100005, MutableTypeOf<Vector3f>(), "Vector3f"},
        {100009, MutableTypeOf<AudioMixerLiveUpdateBool>(), "AudioMixerLiveUpdateBool"},
        {100008, MutableTypeOf<AudioMixerLiveUpdateFloat>(), "AudioMixerLiveUpdateFloat"},
        {100004, MutableTypeOf<Collision>(), "Collision"},
        {100007, MutableTypeOf<Collision2D>(), "Collision2D"},
        {100003, MutableTypeOf<MonoObject>(), "MonoObject"},
        {100006, MutableTypeOf<RootMotionData>(), "RootMotionData"},
    };
    for (const PseudoTypeEntry& entry : entries)
        RegisterPseudoType(entry.persistentTypeID, entry.record, entry.name, "");
}

// Belongs after the registrations: a class registered later has no index in this registry until
// this runs again.
void InitializeTypeRegistry()
{
    GetTypeRegistry().Initialize();
}

const Type* FindTypeByName(const char* name, bool caseInsensitive)
{
    return GetTypeRegistry().FindTypeByName(name, caseInsensitive);
}

const Type* FindTypeByPersistentTypeID(int32_t persistentTypeID)
{
    return GetTypeRegistry().FindTypeByPersistentTypeID(persistentTypeID);
}

const Type* LookupOrPlaceholderTypeByID(int32_t persistentTypeID)
{
    return GetTypeRegistry().LookupOrPlaceholderTypeByID(persistentTypeID);
}

void FindAllDerivedTypes(const Type* type, dynamic_array<const Type*>& out, bool onlyNonAbstract)
{
    GetTypeRegistry().FindAllDerivedTypes(type, out, onlyNonAbstract);
}
