#pragma once

#include <cstdint>

#include "Host/GIKit/GIDataObjects.h"

class VeltoGeoStream;

// The object readers of the GI data files. Each takes a stream at the start
// of a file and returns the new object (memory from the kit's allocator) or
// null: a wrong magic number or a short file is reported through the kit's
// log (type 16); a right magic number with another version gives null
// silently. A block whose section bit is not in the mask is skipped and
// left empty; a block longer than the rest of the file marks the data
// corrupt instead of being allocated.
Enlighten::InputWorkspace* ReadInputWorkspace(VeltoGeoStream& stream, uint32_t sectionMask);
Enlighten::RadSystemCore* ReadRadSystemCore(VeltoGeoStream& stream, uint32_t sectionMask);
Enlighten::RadProbeSetCore* ReadRadProbeSetCore(VeltoGeoStream& stream, uint32_t sectionMask);
Enlighten::ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(VeltoGeoStream& stream);
// The visibility blob ("vis": a length, then the bytes), or null silently.
void* ReadVisibilityData(VeltoGeoStream& stream);

// Reads one block, or skips it (type, platform and length read, the data
// seeked over) when the mask and the bit share no bit. False when the stream
// failed, the length runs past the file's end or no memory was given.
bool ReadDataBlock(Enlighten::GIDataBlock& block, VeltoGeoStream& stream, uint32_t sectionMask, uint32_t sectionBit);

// Frees a block's data and empties it; frees an object with its blocks.
void FreeDataBlock(Enlighten::GIDataBlock& block);
void FreeInputWorkspace(Enlighten::InputWorkspace* workspace);
void FreeRadSystemCore(Enlighten::RadSystemCore* core);
void FreeRadProbeSetCore(Enlighten::RadProbeSetCore* core);
void FreeClusterAlbedoWorkspaceMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData* data);
void FreeVisibilityData(void* blob);
