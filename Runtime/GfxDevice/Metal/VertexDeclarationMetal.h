#pragma once

#include "Runtime/GfxDevice/VertexDeclaration.h"

// The Metal device's vertex declarations: a copy of the channel layout, from
// which pipeline creation builds its vertex input layout.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsInfo& channels) : VertexDeclaration(channels) {}
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDecl(const VertexChannelsInfo& channels) override;
    void DestroyVertexDecl(VertexDeclaration* declaration) override;
};
