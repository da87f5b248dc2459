#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class EnlightenSceneMapping;
class GIDataStore;
class Hash128SortedSet;
class VeltoGeoStream;
struct GIProbeSetData;
struct GISystemData;

// A system's texel ids, row by row ("ecm": width, height, the ids).
struct GITexelIdMap
{
    dynamic_array<uint32_t> texels;
    int32_t width = 0;
    int32_t height = 0;
};
GITexelIdMap* CreateGITexelIdMap(int32_t width, int32_t height);
// True when every texel arrived; a map of no texels is complete at once.
bool ReadGITexelIdMap(GITexelIdMap& map, VeltoGeoStream& stream);
void DestroyGITexelIdMap(GITexelIdMap* map);

// A probe set's positions ("pos": a count, then 16-byte positions).
struct ProbeSetPositions
{
    dynamic_array<Vector4f> positions;
};
ProbeSetPositions* CreateProbeSetPositions();
bool ReadProbeSetPositions(ProbeSetPositions& positions, VeltoGeoStream& stream);
void DestroyProbeSetPositions(ProbeSetPositions* positions);

// Frees a record's texel map and RGBX texture (held untyped by the record).
void ReleaseGISystemDataExtras(GISystemData& record);
void ReleaseGIProbeSetDataExtras(GIProbeSetData& record);

// Reads the six files of a system ("iws", "vis", "rsc", "rgb", "ecm",
// "caw"), always all six, into the record; true when all succeeded. A file
// that opens but does not read logs "Failed reading from: '%s'.\n".
bool ReadGISystemDataFiles(const char* folder, const Hash128& hash, GISystemData& record);
// Reads "rpc" then "pos", both always; true when both succeeded.
bool ReadGIProbeSetDataFiles(const char* folder, const Hash128& hash, GIProbeSetData& record);

// Reads every system and probe set the mapping names from the scene's GI
// data folder; complete records go to the store as the scene's pending
// records, the others are released and the rest load on.
void LoadSceneGIData(GIDataStore& store, SceneHandle scene, const char* folder, const EnlightenSceneMapping& mapping);
