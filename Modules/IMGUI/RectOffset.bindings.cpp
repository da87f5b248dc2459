/*
 * Implements the managed RectOffset calls over a native record of four integer sides. Each
 * accessor resolves the managed object to its record through SelfOffset, and Add and Remove share
 * one edge calculation, with Remove passing negated sides.
 */
#include "Modules/IMGUI/RectOffset.bindings.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"

namespace
{
const RectOffset& SelfOffset(ScriptingObjectPtr self)
{
    return GetPointerHolderSelf<RectOffset>(self);
}

// The rectangle from its four edges, each moved outward by the signed side.
Rectf GrowByEdges(const Rectf& rect, float left, float right, float top, float bottom)
{
    // Works on edges, then derives the size. Rect (10, 20, 100, 50) with left 1, right 2, top 3,
    // bottom 4 gives edges 9, 17, 112, 74, so the result is (9, 17, 103, 57).
    const float leftEdge = rect.x - left;
    const float topEdge = rect.y - top;
    const float rightEdge = rect.x + rect.width + right;
    const float bottomEdge = rect.y + rect.height + bottom;
    return Rectf(leftEdge, topEdge, rightEdge - leftEdge, bottomEdge - topEdge);
}
} // namespace

intptr_t RectOffset_InternalCreate()
{
    // The allocation label must match the one FreeMemory is given in RectOffset_InternalDestroy.
    void* memory = AllocateMemory(sizeof(RectOffset), alignof(RectOffset), kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    return reinterpret_cast<intptr_t>(new (memory) RectOffset());
}

void RectOffset_InternalDestroy(intptr_t record)
{
    if (record != 0)
        FreeMemory(reinterpret_cast<void*>(record), kMemDefault, __FILE__, __LINE__);
}

int32_t RectOffset_get_left(ScriptingObjectPtr self)
{
    return SelfOffset(self).left;
}

int32_t RectOffset_get_right(ScriptingObjectPtr self)
{
    return SelfOffset(self).right;
}

int32_t RectOffset_get_top(ScriptingObjectPtr self)
{
    return SelfOffset(self).top;
}

int32_t RectOffset_get_bottom(ScriptingObjectPtr self)
{
    return SelfOffset(self).bottom;
}

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffset& offset = SelfOffset(self);
    return offset.left + offset.right;
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffset& offset = SelfOffset(self);
    return offset.top + offset.bottom;
}

void RectOffset_Add_Injected(ScriptingObjectPtr self, const Rectf* rect, Rectf* result)
{
    // The result is computed in full before it is written, so rect and result may be the same
    // object.
    const RectOffset& offset = SelfOffset(self);
    *result = GrowByEdges(*rect, static_cast<float>(offset.left), static_cast<float>(offset.right), static_cast<float>(offset.top),
                          static_cast<float>(offset.bottom));
}

void RectOffset_Remove_Injected(ScriptingObjectPtr self, const Rectf* rect, Rectf* result)
{
    // Sides are negated after conversion to float, which cannot overflow as negating the smallest
    // int32 would. Nothing is clamped: width 10 with left 8 and right 8 gives width -6.
    const RectOffset& offset = SelfOffset(self);
    *result = GrowByEdges(*rect, -static_cast<float>(offset.left), -static_cast<float>(offset.right), -static_cast<float>(offset.top),
                          -static_cast<float>(offset.bottom));
}
