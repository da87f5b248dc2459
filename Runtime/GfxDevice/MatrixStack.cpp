#include "Runtime/GfxDevice/MatrixStack.h"

static_assert(sizeof(MatrixStack) == 16 * 64 + 4);

// Constructed by the unit's static initialiser, before any frame.
static GraphicsMatrixStacks s_GraphicsMatrixStacks;

GraphicsMatrixStacks& GetGraphicsMatrixStacks()
{
    return s_GraphicsMatrixStacks;
}
