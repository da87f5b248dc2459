#pragma once

#include <cstdint>

// Every allocation, string and container carries a memory label. Ids 0..149
// are the engine's named labels; ids above 149 are custom labels made at run
// time. An engine object keeps its label in 12 bits, so labels that objects
// are created under stay below 4096.
//
// The fixed ids below are relied on by stored data and by other modules; the
// names of all 150 ids live in one table in MemoryLabels.cpp.
enum MemLabelIdentifier : uint32_t
{
    kMemTempAllocId = 1,
    kMemTempJobAllocId = 2,
    kMemDefaultId = 6,
    kMemPermanentId = 7,
    kMemNewDeleteId = 9,
    kMemThreadId = 11,
    kMemManagerId = 13,
    kMemTextureId = 21,
    kMemShaderId = 22,
    kMemGfxDeviceId = 25,
    kMemGfxThreadId = 26,
    kMemAudioId = 28,
    kMemPhysics2DId = 38,
    kMemSerializationId = 39,
    kMemBaseObjectId = 52,
    kMemResourceId = 53,
    kMemRendererId = 54,
    kMemFileId = 56,
    kMemProfilerId = 59,
    kMemStringId = 69,
    kMemDynamicArrayId = 71,
    kMemHashMapId = 72,
    kMemSceneManagerId = 93,
    kMemSceneLoadId = 98,
    kMemImageId = 107,

    kMemLabelCount = 150,
};

struct MemLabelId
{
    MemLabelIdentifier identifier;

    constexpr bool operator==(const MemLabelId& other) const { return identifier == other.identifier; }
};

constexpr MemLabelId MakeMemLabel(MemLabelIdentifier id) { return MemLabelId{id}; }

inline constexpr MemLabelId kMemTempAlloc{kMemTempAllocId};
inline constexpr MemLabelId kMemTempJobAlloc{kMemTempJobAllocId};
inline constexpr MemLabelId kMemDefault{kMemDefaultId};
inline constexpr MemLabelId kMemPermanent{kMemPermanentId};
inline constexpr MemLabelId kMemNewDelete{kMemNewDeleteId};
inline constexpr MemLabelId kMemThread{kMemThreadId};
inline constexpr MemLabelId kMemManager{kMemManagerId};
inline constexpr MemLabelId kMemTexture{kMemTextureId};
inline constexpr MemLabelId kMemShader{kMemShaderId};
inline constexpr MemLabelId kMemGfxDevice{kMemGfxDeviceId};
inline constexpr MemLabelId kMemGfxThread{kMemGfxThreadId};
inline constexpr MemLabelId kMemAudio{kMemAudioId};
inline constexpr MemLabelId kMemPhysics2D{kMemPhysics2DId};
inline constexpr MemLabelId kMemSerialization{kMemSerializationId};
inline constexpr MemLabelId kMemBaseObject{kMemBaseObjectId};
inline constexpr MemLabelId kMemResource{kMemResourceId};
inline constexpr MemLabelId kMemRenderer{kMemRendererId};
inline constexpr MemLabelId kMemFile{kMemFileId};
inline constexpr MemLabelId kMemProfiler{kMemProfilerId};
inline constexpr MemLabelId kMemString{kMemStringId};
inline constexpr MemLabelId kMemDynamicArray{kMemDynamicArrayId};
inline constexpr MemLabelId kMemHashMap{kMemHashMapId};
inline constexpr MemLabelId kMemSceneManager{kMemSceneManagerId};
inline constexpr MemLabelId kMemSceneLoad{kMemSceneLoadId};
inline constexpr MemLabelId kMemImage{kMemImageId};

// The label's name ("TempAlloc", "String", ...); custom labels answer "Custom".
const char* GetMemLabelName(MemLabelId label);
