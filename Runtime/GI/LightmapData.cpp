/*
 * Keeps a flat array of lightmap sets and the list of per-scene ranges over it in step. Appending
 * puts a scene's sets at the end and records where they start; removal cuts them out, moves the
 * later ranges down and returns the packed remap that lightmap indices behind the gap need.
 */
#include "Runtime/GI/LightmapData.h"

#include "Runtime/Logging/LogAssert.h"
#include <algorithm>

#include "Runtime/Utilities/StringFormat.h"

bool AppendSceneLightmaps(dynamic_array<LightmapData>& lightmaps, dynamic_array<SceneLightingRange>& ranges, SceneHandle scene,
                          const dynamic_array<LightmapData>& appended)
{
    if (appended.empty())
        return false;
    const int64_t oldCount = static_cast<int64_t>(lightmaps.size());
    const int64_t count = static_cast<int64_t>(appended.size());
    // Tested before the first push, so a refusal leaves both arrays as they were.
    if (oldCount + count > kMaxLightmapCount)
    {
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", static_cast<int>(count),
                           static_cast<int>(kMaxLightmapCount))
                        .c_str());
        return false;
    }
    for (const LightmapData& data : appended)
        lightmaps.push_back(data);
    AppendSceneLightingRange(ranges, scene, static_cast<int32_t>(oldCount), static_cast<int32_t>(count), 0, 0);
    return true;
}

uint64_t RemoveSceneLightmaps(dynamic_array<LightmapData>& lightmaps, dynamic_array<SceneLightingRange>& ranges, SceneHandle scene)
{
    const int32_t index = FindSceneLightingRange(ranges, scene);
    if (index < 0)
        return kNoLightingIndexRemap;
    const int64_t size = static_cast<int64_t>(lightmaps.size());
    // Clamped because SetLightmaps can replace the sets without touching the ranges: first 3,
    // count 4 over 5 sets erases 2.
    const int64_t first = std::min<int64_t>(std::max<int32_t>(ranges[index].firstA, 0), size);
    const int64_t count = std::min<int64_t>(std::max<int32_t>(ranges[index].countA, 0), size - first);
    lightmaps.erase(lightmaps.begin() + first, lightmaps.begin() + first + count);
    const bool wasLast = index + 1 == static_cast<int32_t>(ranges.size());
    ranges.erase(ranges.begin() + index);
    for (size_t i = index; i < ranges.size(); ++i)
        ranges[i].firstA -= static_cast<int32_t>(count);
    if (wasLast)
        return kNoLightingIndexRemap;
    // With ranges {0, 2} and {2, 3}, removing the first returns (2, -2), so index 3 becomes 1.
    return MakeLightingIndexRemap(static_cast<int32_t>(first + count), -static_cast<int32_t>(count));
}
