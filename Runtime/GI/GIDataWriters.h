#pragma once

#include <cstdint>

#include "Host/GIKit/GIDataObjects.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

struct GITexelIdMap;
struct ProbeSetPositions;

// The GI data files in the form their readers take (GIDataReaders.h,
// GISceneDataLoading.h), little-endian, appended to out: the data-block
// files with the magic, their version, the object's fixed part and its
// blocks (type, platform, length, bytes); the other kinds with their counts.
// Used by the data maker; the player only reads these files.
void WriteInputWorkspace(const Enlighten::InputWorkspace& workspace, dynamic_array<uint8_t>& out);
void WriteRadSystemCore(const Enlighten::RadSystemCore& core, dynamic_array<uint8_t>& out);
void WriteRadProbeSetCore(const Enlighten::RadProbeSetCore& core, dynamic_array<uint8_t>& out);
void WriteClusterAlbedoWorkspaceMaterialData(const Enlighten::ClusterAlbedoWorkspaceMaterialData& data, dynamic_array<uint8_t>& out);
// "vis": the length, then the bytes.
void WriteVisibilityData(const void* data, int32_t length, dynamic_array<uint8_t>& out);
// "rgb": width, height, then width x height texels of 4 bytes.
void WriteRGBXTexture(int32_t width, int32_t height, const uint8_t* texels, dynamic_array<uint8_t>& out);
// "ecm" and "pos".
void WriteGITexelIdMap(const GITexelIdMap& map, dynamic_array<uint8_t>& out);
void WriteProbeSetPositions(const ProbeSetPositions& positions, dynamic_array<uint8_t>& out);
