#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderNodeQueue;
class Shader;
struct RenderNode;
class ShaderPassContext;

// The depth and replacement passes: nodes drawn again for a camera's
// auxiliary textures, one sortable entry per (node, material slot), sorted
// in a job and drawn in chunks through the device's asynchronous command.
// The depth pass draws opaque slots (queue at most 2500) with their
// shadow-caster pass; the replacement pass draws every pass of the
// replacement shader's subshader the tag lookup chooses.

// One object of a list pass: its node, material slot and sort distance.
struct DepthPassObject
{
    uint32_t nodeIndex;
    int32_t slot;
    float distance;
};

// A replacement shader (or none) and its tag.
struct DepthReplacementDescription
{
    Shader* shader = nullptr;
    ShaderTagID tag = 0;
};

struct DepthPassEntry
{
    uint64_t sortKey;
    int32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    int32_t slot;
};

struct ReplacementPassEntry
{
    uint64_t sortKey;
    int32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    int32_t slot;
    float lodFade;
    uint32_t sortingKey;
    uint32_t sortingGroup;
    uint16_t orderValue;
};

// The sort key of both passes (geometry, static batch, material, distance,
// subshader).
uint64_t CalculateDepthPassSortKey(const RenderNode& node, uint32_t materialInstanceID, float distance, int32_t subShaderIndex);

// The entries a pass draws, in their sorted order (public for tests).
void BuildDepthPassEntries(const RenderNodeQueue& queue, const DepthPassObject* objects, size_t count, const DepthReplacementDescription& replacement,
                           dynamic_array<DepthPassEntry>& out);
void SortDepthPassEntries(dynamic_array<DepthPassEntry>& entries);
void BuildReplacementPassEntries(const RenderNodeQueue& queue, const DepthPassObject* objects, size_t count, Shader* replacement, ShaderTagID tag,
                                 dynamic_array<ReplacementPassEntry>& out);
void SortReplacementPassEntries(dynamic_array<ReplacementPassEntry>& entries);

// Depth pass over a list (nothing for an empty one) or over every node of
// the queue whose renderer is not shadows-only (distance = view depth).
// mergeDraws is the build's "enableDynamicBatching" without the caller's
// no-merge flag. The queue stays unchanged until the device has run the
// chunks.
void RenderDepthPass(const RenderNodeQueue& queue, const DepthPassObject* objects, size_t count, const DepthReplacementDescription& replacement,
                     bool mergeDraws, ShaderPassContext& keywordState, const Matrix4x4f& worldToCamera, int32_t shadowProjection);
void RenderSceneDepthPass(const RenderNodeQueue& queue, const DepthReplacementDescription& replacement, bool mergeDraws,
                          ShaderPassContext& keywordState, const Matrix4x4f& worldToCamera, int32_t shadowProjection);
// Replacement pass over a list or every node; the tag name becomes its id.
void RenderReplacementPass(const RenderNodeQueue& queue, const DepthPassObject* objects, size_t count, Shader* replacement, const char* tagName,
                           bool mergeDraws, ShaderPassContext& keywordState, const Matrix4x4f& worldToCamera);
void RenderSceneReplacementPass(const RenderNodeQueue& queue, Shader* replacement, const char* tagName, bool mergeDraws,
                                ShaderPassContext& keywordState, const Matrix4x4f& worldToCamera);

// What the last pass did (for tests): its chunk count.
int32_t GetLastDepthOrReplacementChunkCount();
