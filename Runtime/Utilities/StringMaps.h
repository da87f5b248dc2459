#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/stl_allocator.h"
#include "Runtime/Utilities/xxHash.h"

// Maps whose keys or values are engine strings.

struct StringHasher
{
    uint32_t operator()(const core::string& key) const { return ComputeXXHash32(key.data(), key.size(), kXXHashDefaultSeed); }
};

// Hash map keyed by engine strings; a stored key is a copy of the caller's
// (keeping that string's label).
template <class Value> using StringHashMap = HashMap<core::string, Value, StringHasher>;

// True when the key was new; a present key keeps its value.
template <class Value> bool StringHashMapInsert(StringHashMap<Value>& map, const core::string& key, const Value& value)
{
    return map.Insert(key, value).second;
}

// Destroys every key and value and frees the buckets.
template <class Value> void StringKeyHashMapDestroy(StringHashMap<Value>& map)
{
    map.ClearDealloc();
}

// Ordered map from a 32-bit identifier to the text behind it.
template <MemLabelIdentifier LabelId = kMemDefaultId>
using IdToStringMap =
    std::map<uint32_t, core::string, std::less<uint32_t>, stl_allocator<std::pair<const uint32_t, core::string>, LabelId>>;

// Destroys every node and its string.
template <MemLabelIdentifier LabelId> void StringMapDestroyTree(IdToStringMap<LabelId>& map)
{
    map.clear();
}
