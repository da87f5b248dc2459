#pragma once

#include "Host/Metal/MetalTypes.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

// The Metal vertex format of a channel (the engine's channel formats: 0
// float, 1 half, 2 colour, 3/4 unsigned/signed normalised bytes, 5/6
// normalised shorts, 7/8 bytes, 9/10 shorts, 11/12 32-bit integers) with its
// dimension; Invalid for a pair Metal has no format for.
mtl::VertexFormat GetMetalVertexFormat(const ChannelInfo& channel);
// The vertex format of a function attribute's data type (Invalid for types
// without one), and its byte size rounded up to a power of two (0 without a
// format).
mtl::VertexFormat GetMetalVertexFormatForDataType(mtl::DataType type);
uint32_t GetMetalDataTypeSize(mtl::DataType type);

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
