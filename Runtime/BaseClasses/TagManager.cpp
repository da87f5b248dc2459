/*
 * Answers name-to-number and number-to-name queries by walking small lists, the first match
 * winning. SetTag alone keeps the tag list ascending, and the transfer reads stored tags through
 * it as well. Sorting-layer ids and values convert both ways around the same default position, so
 * the two conversions undo each other for layers in the list.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_TRANSFER(TagManager)
VELTO_IMPLEMENT_OBJECT_JSON_READ(TagManager)

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode, kTagManagerSlot), m_Tags(label), m_SortingLayers(label)
{
    // Reading a stored tag list clears this entry with the rest, so it then lasts only if that
    // list names tag 5 too.
    SetTag(kMainCameraTag, "MainCamera");
}

int TagManager::StringToTag(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (const TagEntry& entry : m_Tags)
        if (strcmp(entry.name.c_str(), name) == 0)
            return entry.tag;
    return -1;
}

core::string TagManager::TagToName(int tag) const
{
    for (const TagEntry& entry : m_Tags)
        if (entry.tag == tag)
            return entry.name;
    return core::string();
}

void TagManager::SetTag(int tag, const char* name)
{
    CheckOrReturn(tag >= 0 && tag <= 0xFFFF, Format("Tag number %d is outside 0..65535.", tag).c_str());
    // Finds the entry itself or the place to insert it: with tags 5 and 9, tag 7 lands on 9, is
    // not present and goes in before it.
    auto position = std::lower_bound(m_Tags.begin(), m_Tags.end(), tag, [](const TagEntry& entry, int value) { return entry.tag < value; });
    const bool present = position != m_Tags.end() && position->tag == tag;
    if (name == nullptr || name[0] == '\0')
    {
        if (present)
            m_Tags.erase(position);
        return;
    }
    if (present)
        position->name.assign(name);
    else
        m_Tags.insert(position, TagEntry{tag, core::string(name, GetMemoryLabel())});
}

int TagManager::StringToLayer(const char* name) const
{
    if (name == nullptr)
        return -1;
    // Unnamed layers are skipped, so an empty name gives -1 and not the first unnamed layer.
    for (int layer = 0; layer < kLayerCount; ++layer)
        if (!m_LayerNames[layer].empty() && strcmp(m_LayerNames[layer].c_str(), name) == 0)
            return layer;
    return -1;
}

core::string TagManager::LayerToString(int layer) const
{
    if (layer < 0 || layer >= kLayerCount)
        return core::string();
    return m_LayerNames[layer];
}

void TagManager::SetLayerName(int layer, const char* name)
{
    CheckOrReturn(layer >= 0 && layer < kLayerCount, Format("Layer %d is outside 0..31.", layer).c_str());
    m_LayerNames[layer].assign(name != nullptr ? name : "");
}

void TagManager::SetSortingLayers(const dynamic_array<SortingLayerEntry>& layers)
{
    m_SortingLayers = layers;
}

int TagManager::FindSortingLayerIndex(uint32_t uniqueID) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int>(i);
    return -1;
}

int TagManager::GetDefaultSortingLayerIndex() const
{
    const int index = FindSortingLayerIndex(0);
    // With no layer of id 0 the first position stands in as the default.
    return index < 0 ? 0 : index;
}

int TagManager::GetSortingLayerValueFromID(uint32_t uniqueID) const
{
    if (uniqueID == 0 || m_SortingLayers.empty())
        return 0;
    const int index = FindSortingLayerIndex(uniqueID);
    if (index < 0)
        return 0;
    // With ids 7, 0, 9 in order, id 7 gives 0 - 1 = -1 and id 9 gives 2 - 1 = 1.
    return index - GetDefaultSortingLayerIndex();
}

uint32_t TagManager::GetSortingLayerIDFromValue(int value) const
{
    // Added in 64 bits, so a value near the int limit cannot overflow before the range test.
    const int64_t index = int64_t(value) + GetDefaultSortingLayerIndex();
    if (index < 0 || index >= int64_t(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<size_t>(index)].uniqueID;
}

bool TagManager::IsSortingLayerIDValid(uint32_t uniqueID) const
{
    return FindSortingLayerIndex(uniqueID) >= 0;
}

TagManager* GetTagManager()
{
    return GetManagerFromSlotAs<TagManager>(kTagManagerSlot);
}
