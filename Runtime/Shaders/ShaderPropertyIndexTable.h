#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

// One shader's property names, each resolved once to the place it takes in
// the sheets its materials build from the shader's defaults (its kind and its
// index within the kind) and to whether it drives the shader's render state
// (a state-block or shadow-caster value). Every material of the shader reads
// the same table, so a property write finds its value without searching the
// sheet and without searching the state names; the sheet still checks the
// name at that place (a material's sheet can hold more than the defaults).
//
// The runtime shader holds it; main thread, like the materials that read it.
//
// Every table version comes from one process-wide count, the property places
// stamp, which also moves whenever a shader's runtime shader is replaced and
// whenever shader services are installed. While the stamp keeps its value no
// table was built or invalidated, no shader changed its runtime shader and the
// same services answer, so a material may keep what a write found (the table
// entry, the runtime shader) with the stamp it read.
// docs/decisions/runtime-shaders-material.md#a-material-remembers-its-last-float
extern std::atomic<uint64_t> g_ShaderPropertyPlacesStamp;

class ShaderPropertyIndexTable
{
public:
    // The stamp (any thread; relaxed: the main thread moves it for every
    // change its materials see).
    static uint64_t GetPlacesStamp() { return g_ShaderPropertyPlacesStamp.load(std::memory_order_relaxed); }
    // Moves the stamp: what materials remembered of any shader's places is
    // to be found again.
    static void NotePlacesMoved() { TakeVersion(); }

    // The id of no name (an empty slot); built-in names have negative ids too.
    static constexpr int32_t kNoName = -1;

    struct Entry
    {
        int32_t name = kNoName;
        int32_t indexInKind = -1;
        int8_t kind = -1;
        bool drivesState = false;
    };

    // Built for the services that found the shadow caster; the runtime
    // shader invalidates it whenever its passes change (its defaults and
    // state names are made with them).
    bool IsBuiltFor(const void* services) const { return m_Built && m_Services == services; }
    void Invalidate()
    {
        m_Built = false;
        m_Version = TakeVersion();
    }
    // Changes at every build and invalidation, taken from the places stamp:
    // equal versions mean the same entries, even for a table of another
    // runtime shader at a freed one's address.
    uint64_t GetVersion() const { return m_Version; }
    // Built, for the services, and unchanged since the version was read.
    bool IsBuiltAt(uint64_t version, const void* services) const { return m_Built && m_Version == version && m_Services == services; }
    // The defaults' names and the state names (those of the shader and of its
    // shadow caster, null when it has none).
    void Build(const ShaderPropertySheet* defaults, const void* services, const dynamic_array<int32_t>& stateNames,
               const dynamic_array<int32_t>* shadowCasterStateNames);

    // The entry of the name; null when the shader neither has nor reads it.
    const Entry* Find(FastPropertyName name) const
    {
        if (m_Mask == 0 || name.index == kNoName)
            return nullptr;
        for (uint32_t slot = Hash(name.index) & m_Mask;; slot = (slot + 1) & m_Mask)
        {
            const Entry& entry = m_Slots[slot];
            if (entry.name == name.index)
                return &entry;
            if (entry.name == kNoName)
                return nullptr;
        }
    }
    // The index within the kind a sheet built from the defaults holds the
    // name at; -1 when the defaults hold it as another kind or not at all.
    int32_t FindIndexInKind(FastPropertyName name, ShaderPropertyKind kind) const
    {
        const Entry* entry = Find(name);
        return entry != nullptr && entry->kind == kind ? entry->indexInKind : -1;
    }
    bool DrivesState(FastPropertyName name) const
    {
        const Entry* entry = Find(name);
        return entry != nullptr && entry->drivesState;
    }

private:
    static uint32_t Hash(int32_t name) { return static_cast<uint32_t>(name) * 0x9E3779B1u >> 7; }
    static uint64_t TakeVersion();
    Entry& Place(int32_t name);

    dynamic_array<Entry> m_Slots{kMemShader};
    uint32_t m_Mask = 0;
    const void* m_Services = nullptr;
    uint64_t m_Version = TakeVersion();
    bool m_Built = false;
};
