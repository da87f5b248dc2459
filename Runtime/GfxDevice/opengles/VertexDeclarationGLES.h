#pragma once

#include "Runtime/GfxDevice/VertexDeclaration.h"

// The OpenGL ES device's vertex declaration: the 14 channel descriptors of
// its layout (stream, byte offset, vertex format, dimension in the low four
// bits), read by the vertex-input binding; a descriptor of all zero bits is
// an absent channel.
class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsInfo& channels) : VertexDeclaration(channels) {}

    const ChannelInfo* GetChannelDescriptors() const { return GetChannels().channels; }
};

// Makes and frees the device's declarations under the device's label.
class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDecl(const VertexChannelsInfo& channels) override;
    void DestroyVertexDecl(VertexDeclaration* declaration) override;
};
