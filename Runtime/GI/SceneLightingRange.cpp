/*
 * Keeps scene ranges in a flat array: appending adds at the end without looking for an existing
 * entry, and the lookup scans from the front, so the oldest entry of a scene wins.
 */
#include "Runtime/GI/SceneLightingRange.h"

void AppendSceneLightingRange(dynamic_array<SceneLightingRange>& ranges, SceneHandle scene, int32_t firstA, int32_t countA,
                              int32_t firstB, int32_t countB)
{
    SceneLightingRange range;
    range.scene = scene;
    range.firstA = firstA;
    range.countA = countA;
    range.firstB = firstB;
    range.countB = countB;
    ranges.push_back(range);
}

int32_t FindSceneLightingRange(const dynamic_array<SceneLightingRange>& ranges, SceneHandle scene)
{
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].scene == scene)
            return static_cast<int32_t>(i);
    return -1;
}
