#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

// A fixed-depth stack of matrices: 16 slots and the number in use (at least
// 1; the top is slot depth - 1). A new stack holds identity in slot 0; the
// other slots keep whatever they held.
struct MatrixStack
{
    static constexpr int kSlotCount = 16;

    MatrixStack()
    {
        depth = 1;
        slots[0] = Matrix4x4f::identity;
    }

    const Matrix4x4f& GetTop() const { return slots[depth - 1]; }

    Matrix4x4f slots[kSlotCount];
    int32_t depth;
};

// The graphics unit's stacks, made at start-up: three single stacks and an
// array of six.
struct GraphicsMatrixStacks
{
    MatrixStack first;
    MatrixStack second;
    MatrixStack third;
    MatrixStack array[6];
};
GraphicsMatrixStacks& GetGraphicsMatrixStacks();
