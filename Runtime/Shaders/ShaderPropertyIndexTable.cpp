/*
 * Builds the hash table that maps a shader's property names to their place in the default sheet
 * and marks the names that drive render state. A build sizes the slots, places the defaults, then
 * flags the state names on the same entries, and finally takes a new version from the process-wide
 * stamp.
 */
#include "Runtime/Shaders/ShaderPropertyIndexTable.h"

#include <atomic>

constinit std::atomic<uint64_t> g_ShaderPropertyPlacesStamp{0};

// The added one gives the value after this call's own increment, so concurrent callers get
// different versions.
uint64_t ShaderPropertyIndexTable::TakeVersion()
{
    // Runtime shaders are made on loading threads too.
    return g_ShaderPropertyPlacesStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Finds the name's slot or claims the first empty one. The loop ends only if the table has a free
// slot or already holds the name, which the sizing in Build ensures.
ShaderPropertyIndexTable::Entry& ShaderPropertyIndexTable::Place(int32_t name)
{
    for (uint32_t slot = Hash(name) & m_Mask;; slot = (slot + 1) & m_Mask)
    {
        Entry& entry = m_Slots[slot];
        if (entry.name == name || entry.name == kNoName)
        {
            entry.name = name;
            return entry;
        }
    }
}

void ShaderPropertyIndexTable::Build(const ShaderPropertySheet* defaults, const void* services, const dynamic_array<int32_t>& stateNames,
                                     const dynamic_array<int32_t>* shadowCasterStateNames)
{
    const int32_t defaultCount = defaults != nullptr ? defaults->GetPropertyCount() : 0;
    const size_t nameCount =
        static_cast<size_t>(defaultCount) + stateNames.size() + (shadowCasterStateNames != nullptr ? shadowCasterStateNames->size() : 0);
    // At most half full, so that a miss ends after a probe or two.
    uint32_t capacity = 8;
    // Five names give 16 slots, four give 8. Repeated names are counted as well, which only leaves
    // more room.
    while (capacity < 2 * nameCount)
        capacity *= 2;
    m_Slots.clear();
    m_Slots.resize_initialized(capacity, Entry{});
    m_Mask = capacity - 1;
    for (int32_t kind = 0; kind < kShaderPropKindCount && defaults != nullptr; ++kind)
    {
        const int32_t begin = defaults->GetKindBegin(static_cast<ShaderPropertyKind>(kind));
        const int32_t end = defaults->GetKindEnd(static_cast<ShaderPropertyKind>(kind));
        for (int32_t position = begin; position < end; ++position)
        {
            const int32_t name = defaults->GetName(position).index;
            // Storing this id would leave the slot looking empty.
            if (name == kNoName)
                continue;
            Entry& entry = Place(name);
            // A name the defaults hold twice keeps its first kind; the sheet
            // searches for the other.
            if (entry.kind >= 0)
                continue;
            entry.kind = static_cast<int8_t>(kind);
            entry.indexInKind = position - begin;
        }
    }
    const auto markState = [this](const dynamic_array<int32_t>& names)
    {
        for (int32_t name : names)
        {
            // A state name missing from the defaults still gets an entry, with kind -1, so it is
            // found as driving state but has no index in any kind.
            if (name != kNoName)
                Place(name).drivesState = true;
        }
    };
    markState(stateNames);
    if (shadowCasterStateNames != nullptr)
        markState(*shadowCasterStateNames);
    m_Services = services;
    m_Version = TakeVersion();
    m_Built = true;
}
