#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"

#include "Runtime/Mono/MonoScriptCache.h"

namespace
{
std::atomic<const ManagedSerializationScriptQueries*> s_ScriptQueries{nullptr};
}

std::atomic<SerializationCommandCache*>* ScriptCacheCommandSlot(MonoScriptCache* cache)
{
    return &cache->serializationCommands;
}

void SetManagedSerializationScriptQueries(const ManagedSerializationScriptQueries* queries)
{
    s_ScriptQueries.store(queries, std::memory_order_release);
}

std::atomic<SerializationCommandCache*>* GetCommandCacheSlot(MonoScriptCache* cache)
{
    const ManagedSerializationScriptQueries* queries = s_ScriptQueries.load(std::memory_order_acquire);
    if (cache == nullptr || queries == nullptr || queries->commandCacheSlot == nullptr)
        return nullptr;
    return queries->commandCacheSlot(cache);
}

bool IsScriptImage(ScriptingImage image)
{
    const ManagedSerializationScriptQueries* queries = s_ScriptQueries.load(std::memory_order_acquire);
    return image != nullptr && queries != nullptr && queries->isScriptImage != nullptr && queries->isScriptImage(image);
}

InstanceID GetScriptInstanceIDForClass(ScriptingClass klass)
{
    const ManagedSerializationScriptQueries* queries = s_ScriptQueries.load(std::memory_order_acquire);
    if (klass == nullptr || queries == nullptr || queries->scriptInstanceIDForClass == nullptr)
        return kInstanceIDNone;
    return queries->scriptInstanceIDForClass(klass);
}
