/*
 * Remembers the result of by-name method lookups in a hash map keyed by class and name.
 * FindMethodCached probes with the caller's text and, on a miss, stores its own copy of the name
 * with the result. The clearing function is registered while the map exists, and destruction
 * unregisters it before freeing the names and the map.
 */
#include "Runtime/Mono/ScriptMethodNameCache.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
// The name points at the cache's own copy for a stored key and at the
// caller's text for a lookup key.
struct ScriptMethodNameKey
{
    ScriptingClass klass;
    uint32_t nameHash;
    const char* name;

    bool operator==(const ScriptMethodNameKey& other) const
    {
        // Comparing the hashes first spares the string comparison for most differing names.
        return klass == other.klass && nameHash == other.nameHash && std::strcmp(name, other.name) == 0;
    }
};

struct ScriptMethodNameKeyHasher
{
    // Mixing in the class spreads one name used on many classes over different buckets.
    uint32_t operator()(const ScriptMethodNameKey& key) const { return key.nameHash ^ PointerHasher{}(key.klass); }
};

using ScriptMethodNameTable = HashMap<ScriptMethodNameKey, ScriptingMethod, ScriptMethodNameKeyHasher>;

ScriptMethodNameTable* s_ScriptMethodNameCache = nullptr;

void ClearScriptMethodNameCache()
{
    if (s_ScriptMethodNameCache == nullptr)
        return;
    // The keys hold raw pointers to the copied names, so these are freed while the buckets can
    // still be walked; clearing the map alone would leak them.
    for (auto& bucket : *s_ScriptMethodNameCache)
        VELTO_FREE(kMemLazyScriptCache, const_cast<char*>(bucket.key.name));
    s_ScriptMethodNameCache->Clear();
}

ScriptingMethod FindScriptMethodUncached(ScriptingClass klass, const char* name)
{
    return FindScriptingMethodWithFlags(klass, name, -1, kScriptingMethodInstanceOnly);
}
} // namespace

void CreateScriptMethodNameCache()
{
    if (s_ScriptMethodNameCache != nullptr)
        return;
    s_ScriptMethodNameCache = new ScriptMethodNameTable(kMemLazyScriptCache);
    GetGlobalCallbacks().clearScriptMethodNameCache.Register(ClearScriptMethodNameCache);
}

void DestroyScriptMethodNameCache()
{
    if (s_ScriptMethodNameCache == nullptr)
        return;
    GetGlobalCallbacks().clearScriptMethodNameCache.Unregister(ClearScriptMethodNameCache);
    ClearScriptMethodNameCache();
    delete s_ScriptMethodNameCache;
    s_ScriptMethodNameCache = nullptr;
}

ScriptingMethod FindMethodCached(ScriptingClass klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    if (s_ScriptMethodNameCache == nullptr)
        return FindScriptMethodUncached(klass, name);

    const size_t length = std::strlen(name);
    // This key borrows the caller's text, so a hit allocates nothing.
    const ScriptMethodNameKey key{klass, ComputeXXHash32(name, length, kXXHashDefaultSeed), name};
    auto found = s_ScriptMethodNameCache->Find(key);
    if (found != s_ScriptMethodNameCache->end())
        return found->value;

    ScriptingMethod method = FindScriptMethodUncached(klass, name);
    // The extra byte holds the terminator that strcmp needs.
    char* storedName = static_cast<char*>(VELTO_MALLOC(kMemLazyScriptCache, length + 1));
    std::memcpy(storedName, name, length + 1);
    // A null method is stored as well, so repeating a failed lookup costs one probe instead of
    // another search.
    s_ScriptMethodNameCache->Insert(ScriptMethodNameKey{klass, key.nameHash, storedName}, method);
    return method;
}
