#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The project's tags, layer names and sorting layers (manager slot 2).
//
// Tags are 16-bit numbers with a name; tag 5 is the built-in "MainCamera".
// There are 32 layers, each with an optional name. Sorting layers are an
// ordered list of (name, unique id); a renderer stores its sorting layer as a
// value: the layer's position in the list minus the position of the default
// layer (the one whose unique id is 0).
class TagManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int kMainCameraTag = 5;
    static constexpr int kLayerCount = 32;

    struct SortingLayerEntry
    {
        core::string name;
        uint32_t uniqueID = 0;

        static const char* GetTypeString() { return "SortingLayerEntry"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "name");
            transfer.Transfer(uniqueID, "uniqueID");
        }
    };

    TagManager(MemLabelId label, ObjectCreationMode mode);

    bool BoolClassQuery() const override { return true; }

    // The tag's number; -1 for a name no tag has.
    int StringToTag(const char* name) const;
    // The tag's name; empty for a number without a tag.
    core::string TagToName(int tag) const;
    // Names a tag number (an empty name removes it); numbers outside
    // 0..65535 are refused with an error.
    void SetTag(int tag, const char* name);

    // The layer with exactly that name; -1 when none.
    int StringToLayer(const char* name) const;
    // Empty for an unnamed layer or a number outside 0..31.
    core::string LayerToString(int layer) const;
    // Layers outside 0..31 are refused with an error.
    void SetLayerName(int layer, const char* name);

    void SetSortingLayers(const dynamic_array<SortingLayerEntry>& layers);
    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    // 0 for id 0, an empty list or an id no layer has; else the layer's
    // position minus the default layer's position.
    int GetSortingLayerValueFromID(uint32_t uniqueID) const;
    // The id of the layer at value + the default layer's position; 0 outside
    // the list.
    uint32_t GetSortingLayerIDFromValue(int value) const;
    bool IsSortingLayerIDValid(uint32_t uniqueID) const;

private:
    struct TagEntry
    {
        int tag = 0;
        core::string name;

        static const char* GetTypeString() { return "TagEntry"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(tag, "tag");
            transfer.Transfer(name, "name");
        }
    };

    int FindSortingLayerIndex(uint32_t uniqueID) const;
    int GetDefaultSortingLayerIndex() const;

    dynamic_array<TagEntry> m_Tags; // ascending tag number
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
};

// Stored: "tags" (number and name, ascending), "layers" (the 32 names) and
// "m_SortingLayers" in order. Reading replaces each one read: tags go through
// SetTag (numbers outside 0..65535 are refused), names past the 32nd layer
// are ignored; a list the data leaves out (JSON) stays as it is.
template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    dynamic_array<TagEntry> tags(kMemTempAlloc);
    dynamic_array<core::string> layers(kMemTempAlloc);
    tags = m_Tags;
    layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
    transfer.Transfer(tags, "tags");
    const bool readTags = transfer.DidReadLastField();
    transfer.Transfer(layers, "layers");
    const bool readLayers = transfer.DidReadLastField();
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    if constexpr (TransferFunction::kIsReading)
    {
        if (readTags)
        {
            m_Tags.clear();
            for (const TagEntry& entry : tags)
                SetTag(entry.tag, entry.name.c_str());
        }
        if (readLayers)
            for (int layer = 0; layer < kLayerCount; ++layer)
                m_LayerNames[layer] = static_cast<size_t>(layer) < layers.size() ? layers[layer] : core::string();
    }
}

// The tag manager of manager slot 2; null while the slot is empty.
TagManager* GetTagManager();
