#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalRenderStates.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"

namespace
{
// Programs are only compared by address here.
alignas(8) char s_Programs[2];
// Two addresses that differ and are not null are enough, as the services below never look behind
// the pointer.
GpuProgram* const kVertexProgram = reinterpret_cast<GpuProgram*>(&s_Programs[0]);
GpuProgram* const kFragmentProgram = reinterpret_cast<GpuProgram*>(&s_Programs[1]);

// The programs' side: functions from one library, and the vertex program's
// pipeline cache as a map that keeps null results too.
struct FakePrograms
{
    mtl::Ref<mtl::Library> library;
    // Keys compared by length, then by bytes, as the device's own byte keys.
    struct ByteKeyLess
    {
        bool operator()(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const
        {
            // Shorter keys sort first, and memcmp decides between equal lengths. The empty test
            // keeps a possibly null data pointer away from memcmp and makes two empty keys equal.
            if (a.size() != b.size())
                return a.size() < b.size();
            return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
        }
    };
    // The map owns its pipelines as raw pointers, which TearDown releases. A null value records a
    // failed creation.
    std::map<std::vector<uint8_t>, mtl::RenderPipelineState*, ByteKeyLess> pipelines;
    // Counts cache misses, failed creations included.
    int creations = 0;
    bool failFragment = false;
};
// Lets the service functions, which take no context, reach the fixture's programs.
FakePrograms* s_Programs_ = nullptr;

mtl::Function* ProgramFunction(GpuProgram* program, uint64_t)
{
    // detach passes the reference on to the caller. A program other than the vertex one gets "fs",
    // so a source used for drawing has to declare both names.
    return s_Programs_->library->newFunction(program == kVertexProgram ? "vs" : "fs").detach();
}

const char* ProgramName(GpuProgram* program)
{
    return program == kVertexProgram ? "Vertex" : "Fragment";
}

// Runs create on a miss only. The program argument is ignored because the tests use a single
// vertex program, so the key alone identifies a pipeline.
mtl::RenderPipelineState* CachedPipeline(GpuProgram*, const metal::PipeKey& key, mtl::RenderPipelineState* (*create)(const metal::PipeKey&))
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&key);
    // The key is compared as raw bytes, padding included, so equal keys match only if their
    // padding was cleared as well.
    std::vector<uint8_t> text(bytes, bytes + sizeof(key));
    auto found = s_Programs_->pipelines.find(text);
    if (found != s_Programs_->pipelines.end())
        return found->second;
    ++s_Programs_->creations;
    mtl::RenderPipelineState* state = create(key);
    // Null is stored too, so a failing key is not tried again.
    s_Programs_->pipelines.emplace(std::move(text), state);
    return state;
}

class MetalRenderStatesTest : public metal_test::MetalDeviceTest
{
protected:
    void SetUp() override
    {
        // The base comes first, and the program services are in place before any test creates the
        // device through Make.
        MetalDeviceTest::SetUp();
        s_Programs_ = &programs;
        MetalGpuProgramServices& services = *m_ProgramsSeam;
        services.function = &ProgramFunction;
        services.name = &ProgramName;
        services.cachedPipeline = &CachedPipeline;
    }

    void TearDown() override
    {
        // The map's references have to go before the base TearDown, whose leak report would list
        // the pipelines otherwise.
        for (auto& entry : programs.pipelines)
            if (entry.second != nullptr)
                entry.second->release();
        programs.pipelines.clear();
        programs.library.reset();
        s_Programs_ = nullptr;
        MetalDeviceTest::TearDown();
    }

    // Sources passed in by a test replace the functions the program services look up by name. As
    // in Make, a failed assertion returns from this helper only.
    void MakeWithPrograms(const char* source = "vertex float4 vs(uint v [[vertex_id]]) {}\nfragment half4 fs() {}\n")
    {
        Make();
        std::string error;
        programs.library = display.device->newLibrary(source, &error);
        ASSERT_TRUE(programs.library) << error;
        metal->SetBoundPrograms(kVertexProgram, kFragmentProgram, 0, false);
    }

    // Describes plain overwriting: all four channels written, source factor 1 (one) and
    // destination factor 0 (zero). The memset also clears padding, so two results are equal byte
    // for byte.
    static GfxBlendState DefaultBlend()
    {
        GfxBlendState blend;
        std::memset(&blend, 0, sizeof(blend));
        for (GfxBlendTargetState& target : blend.renderTargets)
        {
            target.writeMask = 15;
            target.srcBlend = target.srcBlendAlpha = 1;
        }
        return blend;
    }

    // Gives the first colorCount attachments the same format and leaves the rest, depth and
    // stencil at 0, with one sample.
    static MetalPassFormatKey Pass(int colorCount, mtl::PixelFormat format)
    {
        MetalPassFormatKey pass;
        std::memset(&pass, 0, sizeof(pass));
        for (int i = 0; i < colorCount; ++i)
            pass.colorFormats[i] = static_cast<uint16_t>(format);
        pass.sampleCount = 1;
        pass.colorCount = static_cast<uint8_t>(colorCount);
        return pass;
    }

    metal::PipeKey Key(const DeviceBlendState* blend) const
    {
        metal::PipeKey key;
        std::memset(&key, 0, sizeof(key));
        key.vertexProgram = kVertexProgram;
        key.fragmentProgram = kFragmentProgram;
        // Only the pointer goes into the key. Two equal descriptions therefore share a pipeline
        // only because CreateBlendState returns the same object for both.
        key.blendState = blend;
        key.fragmentRemapKey = kMetalNoFragmentRemap;
        return key;
    }

    Seam<MetalGpuProgramServices>::ScopedOverride m_ProgramsSeam;
    FakePrograms programs;
};

TEST_F(MetalRenderStatesTest, EqualDescriptionsGiveOneStateObjectAndOnePipeline)
{
    MakeWithPrograms();
    GfxBlendState blend = DefaultBlend();
    // Any value other than the default 1 will do; it makes this state differ from DefaultBlend,
    // compared below.
    blend.renderTargets[0].srcBlend = 5;
    const DeviceBlendState* first = metal->CreateBlendState(blend);
    const DeviceBlendState* second = metal->CreateBlendState(blend);
    EXPECT_EQ(first, second);
    EXPECT_NE(metal->CreateBlendState(DefaultBlend()), first);
    const GfxDepthState depth = {1, 2};
    EXPECT_EQ(metal->CreateDepthState(depth), metal->CreateDepthState(depth));
    const GfxRasterState raster = {2, 0, 0.0f, 1, {}};
    EXPECT_EQ(metal->CreateRasterState(raster), metal->CreateRasterState(raster));

    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    // Opens the pass whose encoder receives the state calls.
    metal->EnsureRenderEncoding();
    metal->SetBlendState(first);
    EXPECT_TRUE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    // The second state is the same object as the first, so the pipeline key does not change: no
    // new creation and no second call.
    metal->SetBlendState(second);
    EXPECT_TRUE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    EXPECT_EQ(programs.creations, 1);
    EXPECT_EQ(Calls("setRenderPipelineState:").size(), 1u) << "the same pipeline is not sent twice";
    metal->FlushCommands();
}

TEST_F(MetalRenderStatesTest, BlendEntriesDecideEachAttachmentsBlending)
{
    MakeWithPrograms();
    // A write mask alone turns blending on with one/zero factors.
    GfxBlendState maskOnly = DefaultBlend();
    // In Metal's mask 8 is red alone, so the three other channels must keep the destination's
    // values.
    maskOnly.renderTargets[0].writeMask = 8;
    // Called directly, past the device's cache, so each call makes a new pipeline that the Ref
    // owns.
    mtl::Ref<mtl::RenderPipelineState> state =
        CreateMetalRenderPipelineState(*display.device, Key(metal->CreateBlendState(maskOnly)), Pass(1, mtl::PixelFormat::RGBA8Unorm));
    ASSERT_TRUE(state);
    const mtl::RenderPipelineColorAttachment& masked = state->descriptor().colorAttachments[0];
    EXPECT_TRUE(masked.blendingEnabled);
    EXPECT_EQ(masked.writeMask, 8u);
    EXPECT_EQ(masked.sourceRGBBlendFactor, mtl::BlendFactor::One);
    EXPECT_EQ(masked.destinationRGBBlendFactor, mtl::BlendFactor::Zero);
    // The pipeline is labelled with the fragment program's name, while the error message in the
    // next test carries the vertex program's.
    EXPECT_EQ(state->label(), "Fragment");

    // Separate blending off: attachment 3 takes entry 0's factors.
    GfxBlendState shared = DefaultBlend();
    shared.renderTargets[0].srcBlend = 5;  // source alpha
    shared.renderTargets[0].dstBlend = 10; // one minus source alpha
    state = CreateMetalRenderPipelineState(*display.device, Key(metal->CreateBlendState(shared)), Pass(4, mtl::PixelFormat::RGBA8Unorm));
    ASSERT_TRUE(state);
    // The last of the four attachments. Its own entry still holds the defaults, one and zero, so
    // the source alpha factors below can only come from entry 0.
    const mtl::RenderPipelineColorAttachment& third = state->descriptor().colorAttachments[3];
    EXPECT_TRUE(third.blendingEnabled);
    EXPECT_EQ(third.sourceRGBBlendFactor, mtl::BlendFactor::SourceAlpha);
    EXPECT_EQ(third.destinationRGBBlendFactor, mtl::BlendFactor::OneMinusSourceAlpha);

    // A format that cannot blend renders without blending and says so.
    testing::internal::CaptureStdout();
    state = CreateMetalRenderPipelineState(*display.device, Key(metal->CreateBlendState(shared)), Pass(1, mtl::PixelFormat::R32Uint));
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->descriptor().colorAttachments[0].blendingEnabled);
    // 53 is the raw value of R32Uint. The pipeline is still made, just with blending off.
    EXPECT_NE(printed.find("Metal: Blending not supported for format 53\n"), std::string::npos) << printed;
}

TEST_F(MetalRenderStatesTest, APipelineThatCannotBeMadeIsCachedAsNullAndSkipsTheDraw)
{
    // "fs" exists but is a kernel, so the function lookup succeeds and it is the creation of the
    // render pipeline that fails.
    MakeWithPrograms("vertex float4 vs(uint v [[vertex_id]]) {}\nkernel void fs() {}\n");
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    metal->EnsureRenderEncoding();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    // The second call finds the cached null, so it returns false again without another creation.
    EXPECT_FALSE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(programs.creations, 1) << "the null result is kept";
    EXPECT_NE(printed.find("Metal: Error creating pipeline state (Vertex): "), std::string::npos) << printed;
    EXPECT_EQ(Calls("setRenderPipelineState:").size(), 0u);
    metal->FlushCommands();
}

TEST_F(MetalRenderStatesTest, DepthStencilStateFollowsTheDepthAttachment)
{
    MakeWithPrograms();
    // Depth writes on, with compare function 2, less.
    const GfxDepthState less = {1, 2};
    GfxStencilState stencil;
    std::memset(&stencil, 0, sizeof(stencil));
    stencil.readMask = stencil.writeMask = 0xFF;
    stencil.stencilFuncFront = 2; // less
    // Pass operation 2 is replace. The back-face fields stay 0, which matters for the face swap at
    // the end.
    stencil.stencilPassOpFront = 2;
    metal->SetDepthState(metal->CreateDepthState(less));
    metal->SetStencilState(metal->CreateStencilState(stencil), 7);

    // Without a depth attachment no state is set, but the reference is.
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    metal->EnsureRenderEncoding();
    // True even without a depth attachment: leaving out the depth state does not stop the draw.
    ASSERT_TRUE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    EXPECT_EQ(Calls("setDepthStencilState:").size(), 0u);
    EXPECT_EQ(Calls("setStencilReferenceValue:"), std::vector<std::string>{"setStencilReferenceValue: 7"});
    metal->FlushCommands();

    RenderTargetSetup withDepth = Targets(ColorSurface(), kLoadActionLoad);
    withDepth.depth = DepthSurface(mtl::PixelFormat::Depth32Float);
    metal->SetRenderTargets(withDepth);
    metal->EnsureRenderEncoding();
    ASSERT_TRUE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    ASSERT_EQ(Calls("setDepthStencilState:").size(), 1u);
    // Rebuilds the key for this pass by hand. The Create calls return the objects already made for
    // equal descriptions, so the pointers in the key match those the device was given.
    MetalDepthStencilKey key;
    std::memset(&key, 0, sizeof(key));
    key.depthState = metal->CreateDepthState(less);
    key.stencilState = metal->CreateStencilState(stencil);
    key.hasDepth = 1;
    mtl::DepthStencilState* state = metal->GetDepthStencilState(key);
    ASSERT_NE(state, nullptr);
    // With reverse Z nearer means a larger depth value, so a less test has to be sent as greater.
    EXPECT_EQ(state->descriptor().depthCompareFunction, mtl::CompareFunction::Greater) << "less under reverse Z";
    EXPECT_TRUE(state->descriptor().depthWriteEnabled);
    EXPECT_FALSE(state->descriptor().stencilEnabled) << "no stencil format: no stencil test";
    EXPECT_EQ(state->label(), "DepthState");
    metal->FlushCommands();

    // The stencil table is not reversed; old systems swap the faces under an
    // inverted projection.
    key.hasStencil = 1;
    key.invertProjection = 1;
    // The last argument says whether to swap the faces. With false the front face keeps less and
    // replace, although the projection is inverted.
    mtl::Ref<mtl::DepthStencilState> plain = CreateMetalDepthStencilState(*display.device, key, false);
    EXPECT_EQ(plain->descriptor().frontFaceStencil.stencilCompareFunction, mtl::CompareFunction::Less);
    EXPECT_EQ(plain->descriptor().frontFaceStencil.depthStencilPassOperation, mtl::StencilOperation::Replace);
    // With true the front description moves to the back face, and the front gets the untouched
    // back one, whose function 0 reads as always.
    mtl::Ref<mtl::DepthStencilState> swapped = CreateMetalDepthStencilState(*display.device, key, true);
    EXPECT_EQ(swapped->descriptor().backFaceStencil.stencilCompareFunction, mtl::CompareFunction::Less);
    EXPECT_EQ(swapped->descriptor().frontFaceStencil.stencilCompareFunction, mtl::CompareFunction::Always);
}

TEST_F(MetalRenderStatesTest, RasterStateIsSentWhenDirtyWithTheDevicesOverrides)
{
    MakeWithPrograms();
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    metal->EnsureRenderEncoding();
    const GfxRasterState back = {2, 1, 2.0f, 1, {}};
    metal->SetRasterState(metal->CreateRasterState(back));
    // The raster state asks for cull mode 2, so 1 in the recorded call can only come from the
    // forced mode.
    metal->SetForcedCullMode(1);
    metal->SetInvertedWinding(true);
    metal->SetInvertProjectionMatrix(true);
    metal->SetDepthBias(3.0f, 4.0f);
    ASSERT_TRUE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    EXPECT_EQ(Calls("setCullMode:"), std::vector<std::string>{"setCullMode: 1"}) << "the forced mode wins";
    // 0 is clockwise in Metal, the result with both inverted winding and inverted projection set.
    EXPECT_EQ(Calls("setFrontFacingWinding:"), std::vector<std::string>{"setFrontFacingWinding: 0"});
    ASSERT_EQ(Calls("setDepthBias:").size(), 1u);
    // The state's bias and the device's are added, then negated for reverse Z: -(1 + 3) = -4 for
    // the constant part and -(2 + 4) = -6 for the slope, with clamp 0.
    EXPECT_NE(Calls("setDepthBias:")[0].find("-4 -6 0"), std::string::npos) << Calls("setDepthBias:")[0];
    ASSERT_TRUE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    EXPECT_EQ(Calls("setCullMode:").size(), 1u) << "nothing changed: nothing sent";
    // -1 lifts the forced mode, so the state's own mode 2 must be sent again although the raster
    // state itself did not change.
    metal->SetForcedCullMode(-1);
    ASSERT_TRUE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    // The log keeps growing through the pass, so back() picks the latest call.
    EXPECT_EQ(Calls("setCullMode:").back(), "setCullMode: 2");
    metal->SetWireframe(true);
    ASSERT_TRUE(metal->ApplyPipelineAndState(nullptr, nullptr, 0, false));
    // Fill mode 1 draws lines.
    EXPECT_EQ(Calls("setTriangleFillMode:").back(), "setTriangleFillMode: 1");
    metal->FlushCommands();
}

TEST_F(MetalRenderStatesTest, PassesWithTheSameFormatsShareAnId)
{
    Make();
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    metal->EnsureRenderEncoding();
    const int first = metal->PassFormatId();
    // A new surface with a new texture but the same format: the id depends on formats, not on the
    // textures.
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    metal->EnsureRenderEncoding();
    EXPECT_EQ(metal->PassFormatId(), first);
    RenderTargetSetup withDepth = Targets(ColorSurface(), kLoadActionLoad);
    withDepth.depth = DepthSurface(mtl::PixelFormat::Depth32Float);
    metal->SetRenderTargets(withDepth);
    metal->EnsureRenderEncoding();
    // A combination not seen before takes the next number, and the id looks its key up again
    // below.
    EXPECT_EQ(metal->PassFormatId(), first + 1);
    const MetalPassFormatKey* key = metal->GetPassFormatKey(static_cast<uint16_t>(first + 1));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->colorFormats[0], static_cast<uint16_t>(mtl::PixelFormat::RGBA8Unorm));
    EXPECT_EQ(key->depthFormat, static_cast<uint16_t>(mtl::PixelFormat::Depth32Float));
    EXPECT_EQ(key->colorCount, 1);
    metal->FlushCommands();
}
TEST_F(MetalRenderStatesTest, ComputePipelinesAreMadeOncePerKeyFailuresIncluded)
{
    // This source has no "vs", which does no harm as the test never draws and so never asks for
    // the bound functions.
    MakeWithPrograms("kernel void k(device float* out [[buffer(0)]]) {}\nfragment half4 fs() {}\n");
    mtl::Ref<mtl::Function> kernel = programs.library->newFunction("k");
    mtl::Ref<mtl::Function> fragment = programs.library->newFunction("fs");
    ComputePipelineKey key;
    std::memset(&key, 0, sizeof(key));
    // The key holds a raw pointer, so the kernel and fragment references above must outlive its
    // use.
    key.kernel = kernel.get();
    mtl::ComputePipelineState* state = metal->GetComputePipelineState(key);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(metal->GetComputePipelineState(key), state);
    testing::internal::CaptureStdout();
    // A fragment function cannot become a compute pipeline, so this key fails both times.
    key.kernel = fragment.get();
    EXPECT_EQ(metal->GetComputePipelineState(key), nullptr);
    EXPECT_EQ(metal->GetComputePipelineState(key), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Compares the whole output, so a second attempt at creation would show as a repeated message.
    EXPECT_EQ(printed, "Metal: Error creating compute pipeline state: a compute pipeline needs a kernel function\n\n")
        << "printed once: the null result is kept";
}
} // namespace
