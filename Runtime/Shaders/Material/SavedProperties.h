#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/CoreString.h"

class ShaderPropertySheet;
class Texture;

// A saved texture property: scale and offset of its coordinates and the
// texture (stored texture first, then scale, then offset).
struct VeltoTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "VeltoTexEnv"; }
    static constexpr size_t kSerializedMinimumSize = 28;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Texture);
        TRANSFER(m_Scale);
        TRANSFER(m_Offset);
    }
};

// Saved values keyed by property id, ascending: one contiguous sorted array
// rather than a tree of nodes, so that the look-up of a property write reads
// a few adjacent keys. The operations of an ordered map that materials, the
// data maker and the readers use; an insertion moves the entries after it.
// Keys are not changed through iterators (only values are).
template <class Value> class SavedPropertyMap
{
public:
    using key_type = FastPropertyName;
    using mapped_type = Value;
    using value_type = std::pair<FastPropertyName, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    SavedPropertyMap() = default;
    SavedPropertyMap(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
    // A copy has entries of its own, and a map that gave its entries away
    // holds none: neither keeps a stamp.
    SavedPropertyMap(const SavedPropertyMap& other) : m_Entries(other.m_Entries) {}
    SavedPropertyMap(SavedPropertyMap&& other) noexcept : m_Entries(std::move(other.m_Entries)) { other.PlacesMoved(); }
    SavedPropertyMap& operator=(const SavedPropertyMap& other)
    {
        PlacesMoved();
        m_Entries = other.m_Entries;
        return *this;
    }
    SavedPropertyMap& operator=(SavedPropertyMap&& other) noexcept
    {
        PlacesMoved();
        other.PlacesMoved();
        m_Entries = std::move(other.m_Entries);
        return *this;
    }
    SavedPropertyMap& operator=(std::initializer_list<value_type> entries)
    {
        clear();
        insert(entries.begin(), entries.end());
        return *this;
    }

    // Where the entries are: a stamp (TakePropertyPlacesStamp) that stands
    // while no entry is added or removed, so that every entry stays at its
    // address; 0, which is no stamp, until one is set and after each such
    // change. Value writes keep it.
    uint64_t GetPlacesStamp() const { return m_PlacesStamp; }
    void SetPlacesStamp(uint64_t stamp) { m_PlacesStamp = stamp; }

    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    void clear()
    {
        PlacesMoved();
        m_Entries.clear();
    }

    iterator find(FastPropertyName key)
    {
        const iterator place = LowerBound(key);
        return place != m_Entries.end() && place->first == key ? place : m_Entries.end();
    }
    const_iterator find(FastPropertyName key) const { return const_cast<SavedPropertyMap&>(*this).find(key); }
    size_t count(FastPropertyName key) const { return find(key) != end() ? 1 : 0; }
    // The position of the key's entry in the ascending order; -1 when absent.
    int32_t IndexOf(FastPropertyName key) const
    {
        const const_iterator found = find(key);
        return found != end() ? static_cast<int32_t>(found - begin()) : -1;
    }
    // The value of the entry at `index` when that entry's key is `key` (a
    // position IndexOf gave, checked: entries move as others are added or
    // removed); null otherwise.
    // The byte offset of the entry at an index IndexOf gave, for
    // FindAtOffset; one no entry has for -1.
    static uint32_t OffsetOfIndex(int32_t index) { return index < 0 ? ~0u : static_cast<uint32_t>(index) * sizeof(value_type); }
    // FindAt by the entry's byte offset (no multiply on the way).
    Value* FindAtOffset(uint32_t offset, FastPropertyName key)
    {
        const char* first = reinterpret_cast<const char*>(m_Entries.data());
        const size_t bytes = static_cast<size_t>(reinterpret_cast<const char*>(m_Entries.data() + m_Entries.size()) - first);
        if (offset >= bytes)
            return nullptr;
        value_type& entry = *reinterpret_cast<value_type*>(reinterpret_cast<char*>(m_Entries.data()) + offset);
        return entry.first == key ? &entry.second : nullptr;
    }
    Value* FindAt(int32_t index, FastPropertyName key)
    {
        // Bytes compared, not entries: no division by the entry size (a
        // negative index is a huge one).
        const size_t bytes = static_cast<size_t>(reinterpret_cast<const char*>(m_Entries.data() + m_Entries.size()) -
                                                 reinterpret_cast<const char*>(m_Entries.data()));
        if (static_cast<size_t>(static_cast<uint32_t>(index)) * sizeof(value_type) >= bytes ||
            m_Entries[static_cast<size_t>(index)].first != key)
            return nullptr;
        return &m_Entries[static_cast<size_t>(index)].second;
    }
    Value& at(FastPropertyName key)
    {
        const iterator found = find(key);
        if (found == end())
            throw std::out_of_range("SavedPropertyMap::at");
        return found->second;
    }
    const Value& at(FastPropertyName key) const { return const_cast<SavedPropertyMap&>(*this).at(key); }
    Value& operator[](FastPropertyName key) { return emplace(key, Value{}).first->second; }

    // Adds the entry unless the key is present (which keeps its value).
    std::pair<iterator, bool> emplace(FastPropertyName key, const Value& value)
    {
        const iterator place = LowerBound(key);
        if (place != m_Entries.end() && place->first == key)
            return {place, false};
        PlacesMoved();
        return {m_Entries.insert(place, value_type(key, value)), true};
    }
    std::pair<iterator, bool> insert(const value_type& entry) { return emplace(entry.first, entry.second); }
    template <class Iterator> void insert(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
            emplace(first->first, first->second);
    }
    iterator erase(const_iterator place)
    {
        PlacesMoved();
        return m_Entries.erase(place);
    }
    size_t erase(FastPropertyName key)
    {
        const iterator found = find(key);
        if (found == end())
            return 0;
        PlacesMoved();
        m_Entries.erase(found);
        return 1;
    }

    // Takes the entries in any order; of entries with one key the first
    // stays, as emplace one by one keeps it (without moving the others each
    // time: a stored map may hold many).
    void assign_unsorted(std::vector<value_type> entries)
    {
        std::stable_sort(entries.begin(), entries.end(), [](const value_type& a, const value_type& b) { return a.first < b.first; });
        entries.erase(std::unique(entries.begin(), entries.end(), [](const value_type& a, const value_type& b) { return a.first == b.first; }),
                      entries.end());
        PlacesMoved();
        m_Entries = std::move(entries);
    }

    friend bool operator==(const SavedPropertyMap& a, const SavedPropertyMap& b) { return a.m_Entries == b.m_Entries; }

private:
    iterator LowerBound(FastPropertyName key)
    {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [](const value_type& entry, FastPropertyName wanted) { return entry.first < wanted; });
    }

    void PlacesMoved() { m_PlacesStamp = 0; }

    std::vector<value_type> m_Entries;
    uint64_t m_PlacesStamp = 0;
};

// A material's saved properties, keyed by property id. Files hold them keyed
// by name and sorted by name, so they never depend on the ids of one run.
class VeltoPropertySheet
{
public:
    using TexEnvMap = SavedPropertyMap<VeltoTexEnv>;
    using FloatMap = SavedPropertyMap<float>;
    using ColorMap = SavedPropertyMap<ColorRGBAf>;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "VeltoPropertySheet"; }
    static constexpr size_t kSerializedMinimumSize = 12;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Takes over a shader's defaults for the names not saved: its floats, its
    // vectors that are no texture's companions, and its textures (no
    // texture, the scale and offset of the texture's "_ST" vector, else
    // (1, 1, 0, 0)). True when anything was added.
    bool AddMissingFromSheet(const ShaderPropertySheet& defaults);
    // Copies in every entry of the other record whose name is not saved here.
    void AddMissingFrom(const VeltoPropertySheet& other);
    // The entries in the order they are written: by the names' text, byte
    // by byte.
    std::vector<std::pair<FastPropertyName, VeltoTexEnv>> GetSortedTexEnvs() const;
    std::vector<std::pair<FastPropertyName, float>> GetSortedFloats() const;
    std::vector<std::pair<FastPropertyName, ColorRGBAf>> GetSortedColors() const;
};

namespace material_detail
{
// The key of sheets stored before names were plain strings.
struct LegacyPropertyName
{
    core::string name;
    bool present = false;

    static const char* GetTypeString() { return "FastPropertyName"; }
    static constexpr size_t kSerializedMinimumSize = 4;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        present = transfer.DidReadLastField();
    }
};

// One stored element as it is read: reused for every element of a map, so a
// part the stored data lacks keeps what the element before it held.
template <class Value> struct SavedEntryRecord
{
    FastPropertyName id;
    Value value{};
    bool legacyKey = false;

    static const char* GetTypeString() { return "pair"; }
    static constexpr size_t kSerializedMinimumSize = 4 + SerializeTraits<Value>::kMinimumBinarySize;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if (legacyKey)
        {
            LegacyPropertyName key;
            transfer.Transfer(key, "first");
            if (key.present)
                id.Init(key.name.c_str());
        }
        else
        {
            core::string key;
            transfer.Transfer(key, "first");
            if (transfer.DidReadLastField())
                id.Init(key.c_str());
        }
        transfer.Transfer(value, "second");
    }
};

// Writing and describing: the entries keyed by name, sorted by strcmp.
template <class Value, class TransferFunction>
void WriteSavedMap(TransferFunction& transfer, const SavedPropertyMap<Value>& map, const char* name)
{
    std::vector<std::pair<core::string, Value>> entries;
    entries.reserve(map.size());
    for (const auto& [id, value] : map)
        entries.emplace_back(core::string(id.GetName()), value);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    transfer.TransferWithTypeString(entries, name, "map");
}

template <class Value> void ReadSavedMap(StreamBinaryReader& reader, SavedPropertyMap<Value>& map)
{
    uint32_t count = 0;
    reader.TransferBasicData(count);
    // A count the rest of the stream cannot hold fails the read as a short
    // stream does, before anything is sized by it.
    if (!reader.AcceptCount(count, SavedEntryRecord<Value>::kSerializedMinimumSize))
        count = 0;
    std::vector<std::pair<FastPropertyName, Value>> entries;
    SavedEntryRecord<Value> record;
    for (uint32_t i = 0; i < count && !reader.GetCachedReader().IsOutOfBounds(); ++i)
    {
        record.Transfer(reader);
        entries.emplace_back(record.id, record.value);
    }
    map.assign_unsorted(std::move(entries));
    reader.Align();
}

template <class Value> void ReadSavedMap(SafeReader& reader, SavedPropertyMap<Value>& map, const char* name, bool legacyKeys)
{
    const int found = SafeReadEnterField(reader, name, "map");
    if (found == kSafeReadNotFound)
        return;
    if (found < 0)
    {
        SafeReadLeaveField(reader);
        return;
    }
    int32_t count = 0;
    if (SafeReadEnterArray(reader, "Array", "Array", &count) != kSafeReadNotFound)
    {
        std::vector<std::pair<FastPropertyName, Value>> entries;
        SavedEntryRecord<Value> record;
        record.legacyKey = legacyKeys;
        for (int32_t i = 0; i < count && !reader.GetCachedReader().IsOutOfBounds(); ++i)
        {
            reader.Transfer(record, "data");
            entries.emplace_back(record.id, record.value);
        }
        map.assign_unsorted(std::move(entries));
        SafeReadLeaveArray(reader);
    }
    SafeReadLeaveField(reader);
}
} // namespace material_detail

template <class TransferFunction> void VeltoPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        for (auto& entry : m_TexEnvs)
            transfer.Transfer(entry.second.m_Texture, "m_Texture");
    }
    else if constexpr (std::is_same_v<TransferFunction, StreamBinaryReader>)
    {
        material_detail::ReadSavedMap(transfer, m_TexEnvs);
        material_detail::ReadSavedMap(transfer, m_Floats);
        material_detail::ReadSavedMap(transfer, m_Colors);
    }
    else if constexpr (std::is_same_v<TransferFunction, SafeReader>)
    {
        const bool legacyKeys = transfer.IsStoredVersionAtMost(2);
        material_detail::ReadSavedMap(transfer, m_TexEnvs, "m_TexEnvs", legacyKeys);
        material_detail::ReadSavedMap(transfer, m_Floats, "m_Floats", legacyKeys);
        material_detail::ReadSavedMap(transfer, m_Colors, "m_Colors", legacyKeys);
    }
    else
    {
        material_detail::WriteSavedMap(transfer, m_TexEnvs, "m_TexEnvs");
        material_detail::WriteSavedMap(transfer, m_Floats, "m_Floats");
        material_detail::WriteSavedMap(transfer, m_Colors, "m_Colors");
    }
}
