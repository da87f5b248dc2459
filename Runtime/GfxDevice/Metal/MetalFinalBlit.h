#pragma once

#include <cstdint>

#include "Host/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceMetal;

// Copies a texture into another through a fixed pipeline (a full-screen
// quad sampling the source with linear filtering): what shows a rendered
// image on a destination of any pixel format. The pipeline is built for the
// destination's pixel format and kept while the format stays.
class MetalFinalBlitter
{
public:
    // Makes the blit functions, quad buffers and vertex layout on first use
    // and the pipeline for the destination's format; whether the vertex
    // function exists.
    bool Prepare(mtl::Device& device, mtl::Texture* destination);
    // Draws the source (its slice and level, through a 2D view when it is
    // not a plain 2D texture at level 0) into the prepared destination's
    // slice and level in a pass of its own (any open pass is ended first).
    // With `fit` the image keeps its aspect ratio and the uncovered part is
    // cleared to opaque black. Nothing happens for a source that cannot be
    // viewed or without a pipeline.
    void Blit(GfxDeviceMetal& device, mtl::Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, uint32_t destinationSlice,
              uint32_t destinationLevel, bool fit);
    // The texture of the id (its resolved texture when it has one) blitted
    // from slice 0, level 0 without fitting.
    void BlitTextureId(GfxDeviceMetal& device, TextureID texture);

    mtl::RenderPipelineState* Pipeline() const { return m_Pipeline.get(); }

private:
    mtl::Ref<mtl::Function> m_VertexFunction;
    mtl::Ref<mtl::Function> m_FragmentFunction;
    mtl::Ref<mtl::Buffer> m_Vertices;
    mtl::Ref<mtl::Buffer> m_Indices;
    mtl::Ref<mtl::RenderPipelineState> m_Pipeline;
    mtl::VertexDescriptor m_VertexDescriptor;
    mtl::Ref<mtl::Texture> m_Destination;
    mtl::PixelFormat m_PipelineFormat = mtl::PixelFormat::Invalid;
};
