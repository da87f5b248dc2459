/*
 * Draws one texture onto another as a textured quad in a render pass of its own. Prepare must come
 * first with a destination: it stores that texture and builds a pipeline for its format, and Blit
 * quietly returns when either is absent. Blit checks the source, ends the device's open encoding,
 * works out the target rectangle and records the draw through the device's MetalEncodingContext.
 * BlitTextureId only looks up the source and calls Blit.
 */
#include "Runtime/GfxDevice/Metal/MetalFinalBlit.h"

#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalLibrary.h"
#include "Runtime/GfxDevice/Metal/MetalRenderStates.h"
#include "Runtime/GfxDevice/Metal/MetalTextureState.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// One float4 per vertex carries the position in xy and the texture coordinate in zw. Clamping
// keeps linear filtering at the border from mixing in the opposite edge. The names vprog and
// fshader must match the lookups in Prepare.
const char kBlitSource[] = "#include <metal_stdlib>\n"
                           "using namespace metal;\n"
                           "struct BlitInput { float4 data [[attribute(0)]]; };\n"
                           "struct BlitVertex { float4 position [[position]]; float2 uv; };\n"
                           "vertex BlitVertex vprog(BlitInput in [[stage_in]])\n"
                           "{\n"
                           "    BlitVertex out;\n"
                           "    out.position = float4(in.data.xy, 0.0, 1.0);\n"
                           "    out.uv = in.data.zw;\n"
                           "    return out;\n"
                           "}\n"
                           "fragment half4 fshader(BlitVertex in [[stage_in]], texture2d<half> source [[texture(0)]])\n"
                           "{\n"
                           "    constexpr sampler linearClamp(address::clamp_to_edge, filter::linear);\n"
                           "    return source.sample(linearClamp, in.uv);\n"
                           "}\n";

// Positions (x, y) and texture coordinates (z, w) of the quad, and its two
// triangles.
const float kQuad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// Corners run top left, bottom left, bottom right, top right, so both triangles share the diagonal
// from corner 0 to corner 2. The 16-bit type must match IndexType::UInt16 in Blit's draw.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
} // namespace

bool MetalFinalBlitter::Prepare(mtl::Device& device, mtl::Texture* destination)
{
    // The vertex function marks the set-up as done, so a failed compile is tried again on the next
    // call.
    if (!m_VertexFunction)
    {
        mtl::Ref<mtl::Library> library = CompileMetalLibrary(device, kBlitSource, sizeof(kBlitSource) - 1, kMetalNoFragmentRemap);
        if (library)
        {
            m_VertexFunction = GetMetalEntryPoint(*library, "vprog");
            m_FragmentFunction = GetMetalEntryPoint(*library, "fshader");
        }
        m_Vertices = device.newBuffer(kQuad, sizeof(kQuad), 0);
        m_Indices = device.newBuffer(kQuadIndices, sizeof(kQuadIndices), 0);
        m_VertexDescriptor = mtl::VertexDescriptor();
        m_VertexDescriptor.attributes[0] = {mtl::VertexFormat::Float4, 0, 0};
        // The stride of 16 bytes is four floats of four bytes, so the 64 bytes of kQuad hold four
        // vertices.
        m_VertexDescriptor.layouts[0] = {16, mtl::VertexStepFunction::PerVertex, 1};
    }
    // A null destination only warms up the shared objects and leaves the earlier destination and
    // pipeline as they are.
    if (destination == nullptr)
        return static_cast<bool>(m_VertexFunction);
    if (m_Pipeline && destination->pixelFormat() == m_PipelineFormat)
    {
        m_Destination = mtl::Ref<mtl::Texture>::Retain(destination);
        return static_cast<bool>(m_VertexFunction);
    }
    m_Destination = mtl::Ref<mtl::Texture>::Retain(destination);
    // Dropping the old pipeline first means a failed build leaves none, rather than one for the
    // wrong format; the next call then tries again even for the same format.
    m_Pipeline.reset();
    m_PipelineFormat = destination->pixelFormat();
    if (!m_VertexFunction || !m_FragmentFunction)
        return static_cast<bool>(m_VertexFunction);
    mtl::RenderPipelineDescriptor descriptor;
    descriptor.sampleCount = 1;
    descriptor.colorAttachments[0].pixelFormat = destination->pixelFormat();
    descriptor.vertexFunction = m_VertexFunction;
    descriptor.fragmentFunction = m_FragmentFunction;
    descriptor.vertexDescriptor = m_VertexDescriptor;
    descriptor.label = "Final Blit";
    std::string error;
    m_Pipeline = device.newRenderPipelineState(descriptor, &error);
    if (!m_Pipeline)
        PrintConsole("%s", ("Metal: Error creating pipeline state: " + error + "\n\n").c_str());
    return static_cast<bool>(m_VertexFunction);
}

void MetalFinalBlitter::Blit(GfxDeviceMetal& device, mtl::Texture* source, uint32_t sourceSlice, uint32_t sourceLevel,
                             uint32_t destinationSlice, uint32_t destinationLevel, bool fit)
{
    if (source == nullptr || !m_Destination || !m_Pipeline)
        return;
    mtl::Ref<mtl::Texture> view = mtl::Ref<mtl::Texture>::Retain(source);
    if (sourceSlice != 0 || sourceLevel != 0 || source->textureType() != mtl::TextureType::Type2D)
    {
        const mtl::TextureType type = source->textureType();
        const bool viewable = type == mtl::TextureType::Type2D || type == mtl::TextureType::Type2DArray || type == mtl::TextureType::TypeCube;
        if (!viewable || !GetGraphicsCaps().metal.hasTextureViews)
            return;
        view = source->newTextureView2D(source->pixelFormat(), sourceLevel, sourceSlice);
        if (!view)
            return;
    }
    // Comes after the source checks, so a source that cannot be drawn leaves the open pass
    // undisturbed.
    device.EndRenderEncoding(true);

    const int targetWidth = static_cast<int>(m_Destination->levelWidth(destinationLevel));
    const int targetHeight = static_cast<int>(m_Destination->levelHeight(destinationLevel));
    RectInt rect(0, 0, targetWidth, targetHeight);
    if (fit)
        rect = CalculateAspectFitRect(static_cast<int>(view->width()), static_cast<int>(view->height()), targetWidth, targetHeight);
    // With a 200x100 target, a 100x100 rectangle at x 50 fails the first test, so the bars beside
    // it must be cleared. Only when every pixel is overwritten may the old contents be left
    // undefined with DontCare.
    const bool covers = rect.x <= 0 && rect.y <= 0 && rect.x + rect.width >= targetWidth && rect.y + rect.height >= targetHeight;

    mtl::RenderPassDescriptor pass;
    mtl::RenderPassColorAttachment& color = pass.colorAttachments[0];
    color.texture = m_Destination;
    color.slice = destinationSlice;
    color.level = destinationLevel;
    color.loadAction = covers ? mtl::LoadAction::DontCare : mtl::LoadAction::Clear;
    color.clearColor = {0.0, 0.0, 0.0, 1.0};
    color.storeAction = mtl::StoreAction::Store;
    MetalEncodingContext& context = device.EncodingContext();
    context.EnsureCommandBuffer();
    // Passing null as the back buffer makes this pass choose m_Queue, never the second queue.
    mtl::RenderCommandEncoder* encoder = context.BeginPass(pass, nullptr);
    if (encoder == nullptr)
        return;
    device.InvalidateState();
    // The quad spans the whole clip space, so the viewport alone places the image; Metal's default
    // viewport is the full attachment.
    if (!covers)
        encoder->setViewport({static_cast<double>(rect.x), static_cast<double>(rect.y), static_cast<double>(rect.width),
                              static_cast<double>(rect.height), 0.0, 1.0});
    encoder->setRenderPipelineState(m_Pipeline.get());
    encoder->setCullMode(mtl::CullMode::None);
    device.BindBuffer(1, 0, m_Vertices.get(), 0, true);
    encoder->setFragmentTexture(view.get(), 0);
    encoder->drawIndexedPrimitives(mtl::PrimitiveType::Triangle, 6, mtl::IndexType::UInt16, m_Indices.get(), 0);
    context.EndPass();
}

void MetalFinalBlitter::BlitTextureId(GfxDeviceMetal& device, TextureID texture)
{
    MetalTextureEntry* entry = static_cast<MetalTextureEntry*>(GetTextureResourceMap().GetResourceReportingRange(texture.m_ID));
    if (entry == nullptr)
        return;
    mtl::Texture* source = entry->alternate ? entry->alternate.get() : entry->texture.get();
    Blit(device, source, 0, 0, 0, 0, false);
}
