#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Type;

// The engine's own assets that ship in the player's data (error and utility
// shaders, the default font, primitive meshes, the immediate-mode GUI skin),
// found by name and exact type and loaded on demand from the built-in
// resource file. One instance for the process; its table is filled when
// graphics start (InitializeBuiltinResources) and emptied when they stop
// (UnloadAll). Main thread.
class BuiltinResourceManager
{
public:
    // The persistent manager maps this name to the player's built-in file.
    static constexpr const char* kResourceFilePath = "Library/velto default resources";

    struct Entry
    {
        const char* name;
        const Type* type; // null when this build registers no such class
        int64_t localIdentifierInFile;
        InstanceID instanceID;
    };

    // Registers every row of the table with the persistent manager, sorts the
    // entries by name bytewise, then by persistent type id, and sets the
    // ready flag.
    void InitializeResources();
    bool IsReady() const { return m_Ready; }

    // The entry's instance id when its name is byte-equal and its type is the
    // type itself (a base class does not match); else 0.
    InstanceID GetInstanceID(const Type* type, const char* name) const;
    // The loaded object (loading it on a miss) when it derives from the type;
    // else null, logging "The resource <name> could not be loaded from the
    // resource file!". Before the table is ready only "Soft.psd" and
    // "Default-Material.mat" are looked up; other names give null silently.
    Object* GetResource(const Type* type, const char* name);
    template <class T> T* GetResource(const char* name) { return static_cast<T*>(GetResource(TypeOf<T>(), name)); }
    // Unloads the object from memory when loaded; a later GetResource loads
    // it again.
    void UnloadResource(const Type* type, const char* name);
    // Deletes every loaded built-in object and empties the table.
    void UnloadAll();

    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    const core::string& GetResourceFilePath() const { return m_ResourceFilePath; }

private:
    dynamic_array<Entry> m_Entries{kMemResource};
    core::string m_ResourceFilePath{kMemResource};
    bool m_Ready = false;
};

// The process's built-in resource manager, created on first use.
BuiltinResourceManager& GetBuiltinResourceManager();
// Fills the table (when graphics are initialised) and sets the global flag;
// the built-in shaders are then loaded through it unless another loader is
// installed.
void InitializeBuiltinResources();
// Empties the table (when graphics stop) and clears the global flag.
void CleanupBuiltinResources();
bool AreBuiltinResourcesInitialized();

// The rows of the table, as (local id, name, type name), in table order.
struct BuiltinResourceRow
{
    int64_t localIdentifierInFile;
    const char* name;
    const char* typeName;
};
constexpr size_t kBuiltinResourceCount = 62;
extern const BuiltinResourceRow kBuiltinResourceTable[kBuiltinResourceCount];
