#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryLabels.h"

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDecl(const VertexChannelsInfo& channels)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(VertexDeclarationMetal), 8);
    return new (memory) VertexDeclarationMetal(channels);
}

void VertexDeclarationCacheMetal::DestroyVertexDecl(VertexDeclaration* declaration)
{
    if (!declaration)
        return;
    declaration->~VertexDeclaration();
    VELTO_FREE(kMemGfxDevice, declaration);
}
