/*
 * Places declarations in memory taken under the device's label and hands that memory back the same
 * way.
 */
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"

#include <new>

#include "Runtime/Allocator/Memory.h"

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDecl(const VertexChannelsInfo& channels)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(VertexDeclarationGLES), alignof(VertexDeclarationGLES));
    return memory != nullptr ? new (memory) VertexDeclarationGLES(channels) : nullptr;
}

void VertexDeclarationCacheGLES::DestroyVertexDecl(VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return;
    // The memory came from an aligned allocation, not new, so destroying and freeing are separate
    // steps.
    declaration->~VertexDeclaration();
    VELTO_FREE(kMemGfxDevice, declaration);
}
