#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

// The engine type registry: every engine class and message parameter type,
// filed by persistent type id and by name, numbered so that each class's
// descendants hold one contiguous range of runtime indices.
//
// Lifetime: classes register at start-up (the class registration list), then
// Initialize numbers them. Lookups may come from any thread afterwards; only
// LookupOrPlaceholderTypeByID changes the registry later, under its own lock.
// Registration itself is not thread-safe and belongs to the main thread.

class TypeRegistry
{
public:
    // Registers the root record (persistent id 0, "Object", abstract).
    explicit TypeRegistry(Type* root = MutableTypeOf<Object>());
    ~TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // A persistent id that another class holds stops the process with
    // "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.".
    void RegisterType(const TypeRegistrationDesc& desc);
    // A named non-object type that messages take as their parameter.
    void RegisterPseudoType(int32_t persistentTypeID, Type* record, const char* name, const char* classNamespace);

    // Numbers every class reachable from the root (siblings ordered by class
    // name, so the numbering is the same in every run) and fills the attribute
    // type sets. May run again after more registrations.
    void Initialize();
    bool IsInitialized() const { return m_Initialized; }

    // Flag 0: exact name; otherwise ASCII case is ignored.
    const Type* FindTypeByName(const char* name, bool caseInsensitive = false) const;
    const Type* FindTypeByPersistentTypeID(int32_t persistentTypeID) const;
    // The registered type, or a placeholder made once per unregistered id
    // ("[UNREGISTERED]", namespace "undefined", no base, no factory).
    const Type* LookupOrPlaceholderTypeByID(int32_t persistentTypeID);
    // The type and its descendants in index order; with onlyNonAbstract the
    // abstract ones are left out.
    void FindAllDerivedTypes(const Type* type, dynamic_array<const Type*>& out, bool onlyNonAbstract) const;

    // Records filed: the root, the classes and the pseudo types.
    uint32_t GetRegisteredTypeCount() const { return static_cast<uint32_t>(m_Types.size()); }
    // Runtime indices handed out by the last Initialize: 0 .. count - 1.
    uint32_t GetRuntimeTypeCount() const { return static_cast<uint32_t>(m_ByRuntimeIndex.size()); }
    const Type* GetTypeByRuntimeIndex(uint32_t index) const;
    const Type* GetRootType() const { return m_Root; }

    // Class hooks: initialise and graphics-initialise by ascending persistent
    // id, clean-up by descending id.
    void CallInitializeClassHooks() const;
    void CallInitializeClassGraphicsHooks() const;
    void CallCleanupClassHooks() const;

private:
    struct ClassHooks
    {
        int32_t persistentTypeID;
        TypeCallback init;
        TypeCallback graphicsInit;
        TypeCallback cleanup;
    };

    void FileType(Type* type);
    void AssignRuntimeIndices();

    Type* m_Root;
    dynamic_array<Type*> m_Types;
    dynamic_array<Type*> m_TypesByName; // sorted by strcmp of the class name
    HashMap32<Type*> m_TypesByID;
    dynamic_array<ClassHooks> m_Hooks; // ascending persistent id
    dynamic_array<const Type*> m_ByRuntimeIndex;
    bool m_Initialized = false;

    mutable Mutex m_PlaceholderMutex;
    HashMap32<Type*> m_Placeholders;
};

// The engine's registry.
TypeRegistry& GetTypeRegistry();
