/*
 * Forwards managed serialization's questions about scripts to the installed query table, answering
 * null, false or kInstanceIDNone when the argument is null or the query is not set.
 */
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"

#include "Runtime/Mono/MonoScriptCache.h"

std::atomic<SerializationCommandCache*>* ScriptCacheCommandSlot(MonoScriptCache* cache)
{
    // Points into the cache itself, so the slot is valid only while the cache lives; cache must
    // not be null here, which GetCommandCacheSlot checks before it calls a query.
    return &cache->serializationCommands;
}

std::atomic<SerializationCommandCache*>* GetCommandCacheSlot(MonoScriptCache* cache)
{
    const ManagedSerializationScriptQueries& queries = GetManagedSerializationScriptQueries();
    if (cache == nullptr || queries.commandCacheSlot == nullptr)
        return nullptr;
    return queries.commandCacheSlot(cache);
}

bool IsScriptImage(ScriptingImage image)
{
    const ManagedSerializationScriptQueries& queries = GetManagedSerializationScriptQueries();
    // The order matters: the query is called last, so it never receives a null image.
    return image != nullptr && queries.isScriptImage != nullptr && queries.isScriptImage(image);
}

InstanceID GetScriptInstanceIDForClass(ScriptingClass klass)
{
    const ManagedSerializationScriptQueries& queries = GetManagedSerializationScriptQueries();
    if (klass == nullptr || queries.scriptInstanceIDForClass == nullptr)
        return kInstanceIDNone;
    return queries.scriptInstanceIDForClass(klass);
}
