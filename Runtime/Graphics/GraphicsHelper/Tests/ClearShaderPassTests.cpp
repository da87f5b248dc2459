/*
 * Checks that clearing by drawing picks the right pass of the clear shader and applies that pass's
 * stencil state. The fixture builds a shader whose passes can be told apart by stencil reference
 * and serves it through an overridden loader. The tests then clear, and read the device log to see
 * which pass was set and what was drawn. The cached shader and the global pass context outlive a
 * single test, so SetUp drops the first and TearDown the second.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
Shader* s_TestClearShader = nullptr;

// The built-in clear shader as eight passes; pass i sets stencil reference i
// and reads the vertex channels of its record.
class ClearShaderPassTest : public RuntimeShaderTest
{
protected:
    void SetUp() override
    {
        RuntimeShaderTest::SetUp();
        // The clear shader is fetched once per engine run, a failed fetch
        // included; a test before this one may have fetched it without a
        // loader and not ended its run.
        Shader::CleanupClass();
        std::vector<SerializedPass> passes;
        for (int i = 0; i < 8; ++i)
        {
            SerializedSubProgram variant = MakeVariant(9);
            // A recognisable channel map: the same 0x11 must turn up in the immediate draw, which
            // proves the channels came from the pass.
            variant.m_Channels.m_SourceMap = 0x11;
            SerializedPass pass = MakePass("Clear", nullptr, true, true, {variant});
            pass.m_State.stencilRef.val = static_cast<float>(i);
            passes.push_back(pass);
        }
        s_TestClearShader = BuildShader(MakeParsedShader("Hidden/InternalClear", {MakeSubShader(passes)}));
        // The lambda captures nothing and reaches the shader through the namespace-level pointer,
        // which therefore has to be set first. Other names get null.
        m_BuiltinShaderServicesSeam->load = [](const char* name)
        { return std::string_view(name) == "Internal-Clear.shader" ? s_TestClearShader : nullptr; };
    }
    void TearDown() override
    {
        // Needed for the test that creates the global context; left alive, it would break the half
        // of that test that expects none.
        DestroyGlobalShaderPassContext();
        RuntimeShaderTest::TearDown();
    }
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

TEST_F(ClearShaderPassTest, EachClearFlagCombinationDrawsItsPassWithTheStencilStateApplied)
{
    // Fetches through the override before anything is drawn, and stops here if some other shader
    // is cached.
    ASSERT_EQ(Shader::GetClearShader(), s_TestClearShader);
    ShaderPassContext context(kMemShader);
    // Starts at 0 so that a stencil state in the log shows the clear turned the flag on for
    // itself, while the last check shows it was put back.
    context.applyStencil = 0;
    for (uint32_t flags = 0; flags < 8; ++flags)
    {
        device.ClearLog();
        ClearRenderTargetByDrawing(flags, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), &context);
        // Starts at -1 because 0 is a valid reference: with flags 0, a missing stencil call would
        // otherwise pass.
        int stencilRef = -1;
        uint32_t channels = 0;
        for (const GfxRecordedCall& call : device.GetLog())
        {
            if (call.GetOperation() == kGfxOpSetStencilState)
                stencilRef = call.Get<int>(1);
            // Only a begin recorded at depth 0 counts, so a nested one cannot replace the
            // channels.
            if (call.GetOperation() == kGfxOpImmediateBegin && call.GetDepth() == 0)
                channels = call.Get<uint32_t>(1);
        }
        EXPECT_EQ(stencilRef, static_cast<int>(flags)) << "pass (flags & 7), its stencil state set";
        EXPECT_EQ(device.CountCalls(kGfxOpStoreStencilRef), 0) << flags;
        EXPECT_EQ(channels, 0x11u) << flags;
        EXPECT_EQ(device.CountCalls(kGfxOpCountSetPassCall), 1) << flags;
        EXPECT_EQ(context.applyStencil, 0) << "the flag comes back";
    }
}

TEST_F(ClearShaderPassTest, ANullContextMeansTheGlobalOneAndWithoutItNothingIsDrawn)
{
    // Nothing has created a global context yet, so a null argument leaves the clear with no
    // context at all.
    device.ClearLog();
    ClearRenderTargetByDrawing(kClearTargetColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOpCountSetPassCall), 0);
    EXPECT_EQ(device.CountCalls(kGfxOpImmediateBegin), 0);

    CreateGlobalShaderPassContext();
    device.ClearLog();
    ClearRenderTargetByDrawing(kClearTargetColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOpCountSetPassCall), 1);
    EXPECT_GE(device.CountCalls(kGfxOpImmediateBegin), 1);
}
} // namespace
