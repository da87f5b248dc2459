#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

// Values by a non-zero 32-bit key, walked in the order they were inserted:
// one dense array of entries and a hash index into it. The persistent
// manager's activation queue: a file's objects enter it in path-id order with
// ascending instance ids, so walking it in that order hands the awake queue
// lists that are sorted already.
//
// An erased entry keeps its place (key 0) until the map is cleared or the
// erased places outnumber the live ones, when the array is packed. A pointer
// Find answers lasts until the next Insert, Erase or Clear.
template <class Value> class InsertionOrderedMap32
{
public:
    struct Entry
    {
        int32_t key;
        Value value;
    };

    explicit InsertionOrderedMap32(MemLabelId label) : m_Entries(label), m_Index(label) {}

    size_t size() const { return m_Index.size(); }
    // How many entries were ever added (Clear and Erase leave it): unchanged
    // since a look-up that found a key absent, the key is still absent.
    uint64_t AddedCount() const { return m_Added; }
    bool empty() const { return m_Index.empty(); }
    void Reserve(size_t count)
    {
        m_Entries.reserve(count);
        m_Index.Reserve(count);
    }

    // Null when absent.
    Entry* Find(int32_t key)
    {
        const auto found = m_Index.Find(key);
        return found != m_Index.end() ? &m_Entries[found->value] : nullptr;
    }
    // The entry of the key, looked for first at the place a caller kept
    // (PlaceOf) from an earlier answer: keys are unique and an erased place
    // holds key 0, so a place that still holds the key is its entry, however
    // the map changed since; else the index is asked. Null when absent.
    Entry* FindAt(size_t place, int32_t key)
    {
        if (key != 0 && place < m_Entries.size() && m_Entries[place].key == key)
            return &m_Entries[place];
        return Find(key);
    }
    // The place of an entry this map answered, for FindAt.
    size_t PlaceOf(const Entry& entry) const { return static_cast<size_t>(&entry - m_Entries.data()); }
    // Inserts at the end; a present key keeps its value (the answer is its entry).
    Entry& Insert(int32_t key, const Value& value)
    {
        const auto [place, added] = m_Index.Insert(key, static_cast<uint32_t>(m_Entries.size()));
        if (!added)
            return m_Entries[place->value];
        m_Entries.push_back(Entry{key, value});
        ++m_Added;
        return m_Entries.back();
    }
    void Erase(Entry* entry)
    {
        m_Index.Erase(entry->key);
        entry->key = 0;
        entry->value = Value{};
        if (m_Index.empty())
            m_Entries.clear();
        else if (m_Entries.size() - m_Index.size() > m_Index.size() && m_Entries.size() > 64)
            Pack();
    }
    void Clear()
    {
        m_Entries.clear();
        m_Index.Clear();
    }
    // Every live entry in insertion order. The function must not insert or erase.
    template <class Function> void ForEach(Function&& function)
    {
        for (Entry& entry : m_Entries)
        {
            if (entry.key != 0)
                function(entry);
        }
    }

private:
    void Pack()
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_Entries.size(); ++i)
        {
            if (m_Entries[i].key == 0)
                continue;
            m_Entries[kept] = m_Entries[i];
            m_Index.Find(m_Entries[kept].key)->value = static_cast<uint32_t>(kept);
            ++kept;
        }
        m_Entries.resize_initialized(kept);
    }

    dynamic_array<Entry> m_Entries;
    HashMap32<uint32_t> m_Index;
    uint64_t m_Added = 0;
};
