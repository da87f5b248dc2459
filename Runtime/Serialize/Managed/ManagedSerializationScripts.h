#pragma once

#include <atomic>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

class MonoScriptCache;
struct SerializationCommandCache;

// What managed serialization asks of the script manager: where a script
// cache keeps its command cache, whether an image is one of the script
// images, and the script asset of a class (the context of the depth
// warning). The script manager installs its answers; until it does, no
// script cache has a slot (every transfer builds a temporary list), no image
// holds scripts (no nested class serializes) and no class has a script.
struct ManagedSerializationScriptQueries
{
    std::atomic<SerializationCommandCache*>* (*commandCacheSlot)(MonoScriptCache* cache) = nullptr;
    bool (*isScriptImage)(ScriptingImage image) = nullptr;
    InstanceID (*scriptInstanceIDForClass)(ScriptingClass klass) = nullptr;
};

// The slot a script cache keeps its command lists in (the script manager's
// answer to commandCacheSlot).
std::atomic<SerializationCommandCache*>* ScriptCacheCommandSlot(MonoScriptCache* cache);

// The queries must outlive their installation; read on loading threads too.
VELTO_SEAM_SHARED(ManagedSerializationScriptQueries, GetManagedSerializationScriptQueries, "")

std::atomic<SerializationCommandCache*>* GetCommandCacheSlot(MonoScriptCache* cache);
bool IsScriptImage(ScriptingImage image);
InstanceID GetScriptInstanceIDForClass(ScriptingClass klass);
