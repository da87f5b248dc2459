#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlendTree.h"
#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Data/ValueArray.h"

// The weights of a blend tree's leaves for the current parameter values: one
// record per leaf with a positive weight, with its time scale, mirror and
// cycle offset, and the duration the leaves give together. The records are
// made once per tree; an evaluation allocates nothing and keeps no state, so
// job threads evaluate different records at once. A node whose parameter is
// not among the controller's values gives each child weight 0.
namespace gestalo
{
struct BlendTreeLeafRecord
{
    float weight = 0.0f;
    int32_t clipIndex = 0;
    float timeScale = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    // Which leaf of the tree (in node order, zero-weight leaves counted).
    int32_t leafOrdinal = 0;
};

struct BlendTreeOutput
{
    BlendTreeLeafRecord* leaves = nullptr;
    uint32_t capacity = 0;
    float weightedDuration = 0.0f;
};

struct BlendTreeWorkspace
{
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    int32_t* childIntegers = nullptr;
    float2* childPoints = nullptr;
    uint32_t count = 0;
};

struct BlendTreeMemory
{
    void* reserved = nullptr;
    uintptr_t state = 0;
};

// The clips a tree's leaves name by index: their compiled constants (null
// for a missing clip or one without data), which give each leaf's length.
struct BlendTreeClips
{
    const ClipMuscleConstant* const* constants = nullptr;
    uint32_t count = 0;
};

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& allocator);
// count must be at least the tree's node count and its largest child count.
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, RuntimeBaseAllocator& allocator);
BlendTreeMemory* CreateBlendTreeMemory(RuntimeBaseAllocator& allocator);
void DestroyBlendTreeMemory(BlendTreeMemory* memory, RuntimeBaseAllocator& allocator);

// Leaves reachable from node 0 (once per path); 0 without nodes.
uint32_t CountBlendTreeLeaves(const BlendTreeConstant& tree);

// The weights of one node's children for the blend types 0 to 3 into
// childWeights (one per child); x and y are the node's parameter values.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y);

// Fills the output from the parameter values (the controller's layout and
// values). Records past the output's capacity are dropped; the list ends at
// the first record whose clip index is -1.
void EvaluateBlendTree(const BlendTreeConstant& tree, const ValueArrayConstant& parameters, const ValueArray& values, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClips& clips);
} // namespace gestalo
