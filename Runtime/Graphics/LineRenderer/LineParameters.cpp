/*
 * Creates, resets, clamps and copies the reference-counted blocks that hold a line's parameters
 * and points. A writer calls Unshare first and goes on with the pointer it returns, since its
 * reference on the block passed in may be gone.
 */
#include "Runtime/Graphics/LineRenderer/LineParameters.h"

#include <new>

LineParameters::LineParameters(MemLabelId label) : ThreadSharedObject<LineParameters>(label), widthCurve(label)
{
    // The plain fields have no initialisers, so Reset gives them their first values. A new field
    // needs a line there and in the copying constructor.
    Reset();
}

// The base takes only the label, so the copy starts its own reference count instead of inheriting
// the source's.
LineParameters::LineParameters(MemLabelId label, const LineParameters& source)
    : ThreadSharedObject<LineParameters>(label), widthMultiplier(source.widthMultiplier), widthCurve(label),
      colorGradient(source.colorGradient), numCornerVertices(source.numCornerVertices), numCapVertices(source.numCapVertices),
      alignment(source.alignment), textureMode(source.textureMode), shadowBias(source.shadowBias),
      generateLightingData(source.generateLightingData)
{
    // The keys go into a new array under the new block's label.
    widthCurve = source.widthCurve;
}

LineParameters* LineParameters::Create(MemLabelId label)
{
    return new (VELTO_MALLOC_ALIGNED(label, sizeof(LineParameters), alignof(LineParameters))) LineParameters(label);
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    const AnimationCurve::KeyframeType key(0.0f, 1.0f);
    widthCurve.SetKeys(&key, 1);
    colorGradient = Gradient();
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = 0;
    textureMode = 0;
    shadowBias = 0.5f;
    generateLightingData = false;
}

namespace
{
int32_t ClampCount(int32_t value)
{
    if (value < 0)
        return 0;
    return value > LineParameters::kMaxCornerOrCapVertices ? LineParameters::kMaxCornerOrCapVertices : value;
}
} // namespace

void LineParameters::CheckConsistency()
{
    // Written as a negated test because any comparison with NaN is false; widthMultiplier <= 0
    // would let NaN through.
    if (!(widthMultiplier > 0.0f))
        widthMultiplier = 0.0f;
    numCornerVertices = ClampCount(numCornerVertices);
    numCapVertices = ClampCount(numCapVertices);
    if (!(shadowBias > 0.0f))
        shadowBias = 0.0f;
}

LineParameters* LineParameters::Unshare(LineParameters* block)
{
    if (block->GetRefCount() == 1)
        return block;
    const MemLabelId label = block->GetMemoryLabel();
    LineParameters* copy = new (VELTO_MALLOC_ALIGNED(label, sizeof(LineParameters), alignof(LineParameters))) LineParameters(label, *block);
    // Dropped only after the copy has read the block: other holders may have released theirs
    // meanwhile, making this the last reference.
    block->Release();
    return copy;
}

LinePositions* LinePositions::Create(MemLabelId label)
{
    return new (VELTO_MALLOC_ALIGNED(label, sizeof(LinePositions), alignof(LinePositions))) LinePositions(label);
}

LinePositions* LinePositions::Unshare(LinePositions* block)
{
    if (block->GetRefCount() == 1)
        return block;
    const MemLabelId label = block->GetMemoryLabel();
    LinePositions* copy = new (VELTO_MALLOC_ALIGNED(label, sizeof(LinePositions), alignof(LinePositions))) LinePositions(label);
    copy->points.assign(block->points.begin(), block->points.end());
    block->Release();
    return copy;
}
