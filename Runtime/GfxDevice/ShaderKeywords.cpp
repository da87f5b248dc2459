/*
 * Maps shader keyword names to small indices, and keyword sets to and from text. One registry owns
 * a copy of each name; a keyword's index is the registry's count when it was inserted and stays
 * the same until the registry is destroyed. Look-ups take the read side of one spin lock; an
 * insertion or type upgrade comes after that side is released, takes the write side and checks
 * again what was seen before. InitBuiltinKeywords has to run before keywords are created, so that
 * built-in names get their table positions as indices.
 */
#include "Runtime/GfxDevice/ShaderKeywords.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/stl_allocator.h"

namespace
{
// Orders by text, not by address, so a caller's own string finds the registry's copy of the same
// name.
struct KeywordNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; } // strcmp compares bytes as unsigned
};

struct KeywordEntry
{
    int32_t index;
    int32_t type;
};

// Keys are the entries' private name copies, freed by CleanupKeywords.
typedef std::map<const char*, KeywordEntry, KeywordNameLess, stl_allocator<std::pair<const char* const, KeywordEntry>, kMemShaderId>>
    KeywordMap;

struct KeywordRegistry
{
    KeywordMap map;
    // Both the number of entries and the next free index; it grows with each insertion and never
    // shrinks.
    int32_t count = 0;
};

struct BuiltinKeyword
{
    const char* name;
    int32_t type;
};

// Row order is index order.
constexpr BuiltinKeyword kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    {"SPOT", 2},
    {"DIRECTIONAL", 2},
    {"DIRECTIONAL_COOKIE", 2},
    {"POINT", 2},
    {"POINT_COOKIE", 2},
    {"SHADOWS_DEPTH", 2},
    {"SHADOWS_SCREEN", 2},
    {"SHADOWS_CUBE", 2},
    {"SHADOWS_SOFT", 2},
    {"SHADOWS_SPLIT_SPHERES", 2},
    {"SHADOWS_SINGLE_CASCADE", 2},
    {"LIGHTMAP_ON", 10},
    {"DIRLIGHTMAP_COMBINED", 10},
    {"DYNAMICLIGHTMAP_ON", 10},
    {"LIGHTMAP_SHADOW_MIXING", 10},
    {"SHADOWS_SHADOWMASK", 10},
    {"LIGHTPROBE_SH", 2},
    {"FOG_LINEAR", 10},
    {"FOG_EXP", 10},
    {"FOG_EXP2", 10},
    {"_EMISSION", 2},
    {"VERTEXLIGHT_ON", 2},
    {"SOFTPARTICLES_ON", 2},
    {"VELTO_HDR_ON", 2},
    {"LOD_FADE_CROSSFADE", 2},
    {"INSTANCING_ON", 10},
    {"PROCEDURAL_INSTANCING_ON", 10},
    {"VELTO_SINGLE_PASS_STEREO", 10},
    {"ETC1_EXTERNAL_ALPHA", 2},
    {"STEREO_INSTANCING_ON", 10},
    {"STEREO_MULTIVIEW_ON", 10},
    {"STEREO_CUBEMAP_RENDER_ON", 10},
    {"EDITOR_VISUALIZATION", 2},
};

// Given for a null name, a missing registry or a full one. It is an index within the valid range,
// so callers can use the result without a separate failure test.
constexpr int32_t kIgnoredKeywordIndex = kMaxShaderKeywords - 1;

// Created and destroyed only while no other thread uses keywords.
KeywordRegistry* s_KeywordRegistry = nullptr;
// Guards the map, the count and the entries' types. It lives outside the registry, so it can still
// be unlocked after CleanupKeywords has destroyed that.
ReadWriteSpinLock s_KeywordLock;

char* CopyKeywordName(const char* name)
{
    const size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(VELTO_MALLOC_ALIGNED(kMemShader, size, 16));
    std::memcpy(copy, name, size);
    return copy;
}

// The caller holds the write side. A user keyword requested as a module keyword changes; every
// other combination keeps the stored type.
void UpgradeKeywordType(KeywordEntry& entry, int32_t requestType)
{
    if (requestType == kShaderKeywordTypeModule && entry.type == kShaderKeywordTypeUser)
        entry.type = kShaderKeywordTypeModule;
}

// Call it without holding the lock, since it takes the read side itself to list the names.
int32_t ReportKeywordLimit(const char* name)
{
    core::string message = Format("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to delete "
                                  "some shaders or make them use less keywords.\nKeywords used in project now:",
                                  kMaxShaderKeywords, name);
    {
        ReadWriteSpinLock::AutoReadLock lock(s_KeywordLock);
        for (const KeywordMap::value_type& item : s_KeywordRegistry->map)
        {
            message += ' ';
            message += item.first;
        }
    }
    // The read lock has ended with the block above, so other threads are not held up while the
    // message is logged.
    LogMessageOnce(message.c_str(), kLogModeScriptingError, 0);
    return kIgnoredKeywordIndex;
}

// Inserts under the write side; the count is checked again there, since
// another thread may have filled the last index since the caller looked.
int32_t InsertKeyword(const char* name, int32_t requestType)
{
    // Copied before locking to keep this allocation out of the locked section; the copy is freed
    // below if it is not inserted.
    char* copy = CopyKeywordName(name);
    // A find request is not a type of its own: a keyword first met that way is stored as a user
    // keyword.
    const int32_t storedType = requestType == kShaderKeywordRequestFind ? kShaderKeywordTypeUser : requestType;
    int32_t index;
    {
        ReadWriteSpinLock::AutoWriteLock lock(s_KeywordLock);
        // Another thread may have inserted the same name after the caller released the read side;
        // its index is then used, so a name never gets two.
        KeywordMap::iterator found = s_KeywordRegistry->map.find(name);
        if (found != s_KeywordRegistry->map.end())
        {
            UpgradeKeywordType(found->second, requestType);
            index = found->second.index;
        }
        else if (s_KeywordRegistry->count < kMaxShaderKeywords)
        {
            index = s_KeywordRegistry->count++;
            s_KeywordRegistry->map.emplace(copy, KeywordEntry{index, storedType});
            // The map now owns the copy, so this path must not reach the free below.
            return index;
        }
        else
        {
            index = -1;
        }
    }
    VELTO_FREE(kMemShader, copy);
    // Here -1 means the registry was full; the report runs once the write lock is released.
    return index >= 0 ? index : ReportKeywordLimit(name);
}
} // namespace

int32_t ShaderKeyword::Create(const char* name, int32_t type)
{
    CheckOrReturnValue(name != nullptr, kIgnoredKeywordIndex, "ShaderKeyword::Create: the name is null");
    CheckOrReturnValue(s_KeywordRegistry != nullptr, kIgnoredKeywordIndex, "Shader keywords are used before InitBuiltinKeywords");
    bool full;
    {
        s_KeywordLock.ReadLock();
        KeywordMap::iterator found = s_KeywordRegistry->map.find(name);
        if (found != s_KeywordRegistry->map.end())
        {
            // Read while still locked. The common case, a known name with nothing to upgrade, ends
            // without touching the write side.
            const int32_t index = found->second.index;
            const bool upgrade = type == kShaderKeywordTypeModule && found->second.type == kShaderKeywordTypeUser;
            // Must come before the write lock below, which would otherwise wait for this thread's
            // own read lock.
            s_KeywordLock.ReadUnlock();
            if (upgrade)
            {
                // Entries never move or go away while the registry exists.
                ReadWriteSpinLock::AutoWriteLock lock(s_KeywordLock);
                // Tests the stored type again, since another thread may have upgraded it between
                // the two locks.
                UpgradeKeywordType(found->second, type);
            }
            return index;
        }
        // The count never shrinks, so true stays true; false can go stale, which is why
        // InsertKeyword checks again.
        full = s_KeywordRegistry->count >= kMaxShaderKeywords;
        s_KeywordLock.ReadUnlock();
    }
    return full ? ReportKeywordLimit(name) : InsertKeyword(name, type);
}

// The map is ordered by name, so finding an index means walking the entries. The pointer returned
// is the registry's own copy and is valid until CleanupKeywords; an unknown index gives an empty
// string.
const char* ShaderKeyword::GetName(int32_t index)
{
    if (s_KeywordRegistry == nullptr)
        return "";
    ReadWriteSpinLock::AutoReadLock lock(s_KeywordLock);
    for (const KeywordMap::value_type& item : s_KeywordRegistry->map)
    {
        if (item.second.index == index)
            return item.first;
    }
    return "";
}

// Walks the entries as GetName does; 0 stands for an unknown index or no registry.
int32_t ShaderKeyword::GetType(int32_t index)
{
    if (s_KeywordRegistry == nullptr)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(s_KeywordLock);
    for (const KeywordMap::value_type& item : s_KeywordRegistry->map)
    {
        if (item.second.index == index)
            return item.second.type;
    }
    return 0;
}

int32_t ShaderKeyword::GetCount()
{
    if (s_KeywordRegistry == nullptr)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(s_KeywordLock);
    return s_KeywordRegistry->count;
}

int32_t ShaderKeywordSet::Count() const
{
    return __builtin_popcountll(words[0]) + __builtin_popcountll(words[1]) + __builtin_popcountll(words[2]) +
           __builtin_popcountll(words[3]);
}

// Splits at blanks and enables each piece. For "FOG_EXP  SPOT" the built-in indices 18 and 0 are
// set, and the empty piece between the two blanks is skipped. Null or empty text gives the set as
// constructed.
ShaderKeywordSet ShaderKeywordSet::FromString(const char* text)
{
    ShaderKeywordSet set;
    if (text == nullptr)
        return set;
    const size_t length = std::strlen(text);
    constexpr size_t kStackScratchSize = 1999;
    char stackScratch[kStackScratchSize];
    // The scratch buffer has to hold the longest possible piece, the whole text, and its
    // terminator: 1998 characters still fit on the stack, 1999 go to the heap.
    ScopedAllocation heapScratch(length + 1 > kStackScratchSize ? VELTO_MALLOC(kMemTempAlloc, length + 1) : nullptr, kMemTempAlloc);
    char* scratch = heapScratch.pointer != nullptr ? static_cast<char*>(heapScratch.pointer) : stackScratch;
    const char* piece = text;
    const char* const end = text + length;
    while (piece < end)
    {
        const char* blank = static_cast<const char*>(std::memchr(piece, ' ', static_cast<size_t>(end - piece)));
        const char* pieceEnd = blank != nullptr ? blank : end;
        if (pieceEnd != piece)
        {
            const size_t pieceLength = static_cast<size_t>(pieceEnd - piece);
            // The look-up needs a terminated string and the input is const, so each piece is
            // copied out first.
            std::memcpy(scratch, piece, pieceLength);
            scratch[pieceLength] = '\0';
            set.Enable(ShaderKeyword::Find(scratch));
        }
        // After the last piece this lies just past the text's terminator, and the loop test ends
        // the walk.
        piece = pieceEnd + 1;
    }
    return set;
}

void ShaderKeywordSet::GetNames(const ShaderKeywordSet& set, dynamic_array<core::string>& names)
{
    names.clear();
    names.reserve(static_cast<size_t>(set.Count()));
    for (int32_t index = 0; index < kMaxShaderKeywords; ++index)
    {
        if (set.IsEnabled(index))
            names.emplace_back(ShaderKeyword::GetName(index));
    }
    // Sorting makes the result independent of registration order: with SPOT (0) and FOG_EXP (18)
    // enabled, FOG_EXP comes first.
    std::sort(names.begin(), names.end());
}

core::string ShaderKeywordSet::ToString(const ShaderKeywordSet& set)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    GetNames(set, names);
    size_t capacity = 0;
    // One extra character a name covers the blanks: FOG_EXP and SPOT reserve 13 for the 12
    // characters of "FOG_EXP SPOT".
    for (const core::string& name : names)
        capacity += name.size() + 1;
    core::string text;
    text.reserve(capacity);
    for (const core::string& name : names)
    {
        if (!text.empty())
            text += ' ';
        text += name;
    }
    return text;
}

void InitBuiltinKeywords()
{
    // A second call keeps the existing registry and its indices.
    if (s_KeywordRegistry != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemShader, sizeof(KeywordRegistry), alignof(KeywordRegistry));
    // Assigned before the loop, because Create refuses to work without a registry. The loop then
    // numbers the rows from 0: SPOT is 0, DIRECTIONAL 1.
    s_KeywordRegistry = new (memory) KeywordRegistry();
    for (const BuiltinKeyword& keyword : kBuiltinKeywords)
        ShaderKeyword::Create(keyword.name, keyword.type);
}

void CleanupKeywords()
{
    if (s_KeywordRegistry == nullptr)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(s_KeywordLock);
    // The map stores bare pointers and its destructor does not free the names, so they are
    // released here. Pointers obtained from GetName end with them.
    for (KeywordMap::value_type& item : s_KeywordRegistry->map)
        VELTO_FREE(kMemShader, const_cast<char*>(item.first));
    s_KeywordRegistry->~KeywordRegistry();
    VELTO_FREE(kMemShader, s_KeywordRegistry);
    // With the pointer null, GetName, GetType and GetCount give their empty answers, and
    // InitBuiltinKeywords can build a new registry.
    s_KeywordRegistry = nullptr;
}
