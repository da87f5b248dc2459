/*
 * Checks procedural draws, direct and indirect: which device call each becomes, what the frame
 * counters add and which error a refusal logs. The fixture makes a recording device the global one
 * and sets capabilities under which quads have to be emulated; each test then switches single
 * capabilities to reach another path. Neither the log nor the counters are cleared within a test,
 * so later expectations are running totals. A refused draw must leave both unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsHelper/ProceduralDraws.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class ProceduralDrawsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        // Without native quads, a quad draw has to go through an index buffer unless a test says
        // otherwise.
        caps.hasNativeQuad = false;
        caps.has32BitIndexBuffer = true;
        caps.shaderCaps = kShaderCapsInstancing | kShaderCapsIndirectDraws;
    }
    void TearDown() override { SetGfxDevice(nullptr); }

    const GfxFrameStats& Counters() const { return m_Device.GetFrameStats(); }
    std::vector<std::string> Errors() const { return m_Log.Messages(kLogTypeError); }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    // Built on the device, so it must be declared after it.
    TestBufferStore m_Store{m_Device};
    LogCapture m_Log;
};
} // namespace

TEST_F(ProceduralDrawsTest, QuadsAreEmulatedThroughTheSharedIndexBuffer)
{
    // Six vertices hold one whole quad (6 / 4 = 1); the two left over are dropped. That quad
    // becomes two triangles, hence the 6 indices expected below.
    DrawProcedural(kProceduralTopologyQuads, 6, 1);
    ASSERT_EQ(1, m_Device.CountCalls(kGfxOpDrawIndexedNullGeometry));
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpDrawNullGeometry));
    const GfxRecordedCall* draw = nullptr;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpDrawIndexedNullGeometry)
            draw = &call;
    ASSERT_NE(nullptr, draw);
    EXPECT_EQ(0, draw->Get<int>(0));  // triangles
    EXPECT_EQ(6, draw->Get<int>(2));  // one quad
    EXPECT_EQ(1, draw->Get<int>(3));  // instances
    EXPECT_EQ(0, draw->Get<int>(4));  // first index
    EXPECT_EQ(1, Counters().draws);
    EXPECT_EQ(1, Counters().drawOperations);
    EXPECT_EQ(6, Counters().vertices); // the caller's count
    EXPECT_EQ(6, Counters().primitives);
    EXPECT_TRUE(Errors().empty());

    // 16384 quads fit the 16-bit buffer; fewer than 4 vertices draw nothing.
    GetGraphicsCaps().has32BitIndexBuffer = false;
    // 65536 / 4 = 16384 quads, whose highest vertex index is 65535, the last one 16 bits can hold.
    DrawProcedural(kProceduralTopologyQuads, 65536, 1);
    EXPECT_EQ(2, m_Device.CountCalls(kGfxOpDrawIndexedNullGeometry));
    DrawProcedural(kProceduralTopologyQuads, 3, 1);
    EXPECT_EQ(2, m_Device.CountCalls(kGfxOpDrawIndexedNullGeometry));
    EXPECT_EQ(2, Counters().draws);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ProceduralDrawsTest, RefusalsLogAndDrawNothing)
{
    GetGraphicsCaps().has32BitIndexBuffer = false;
    // One quad more than fits: 65540 / 4 = 16385, so without 32-bit indices the draw is refused.
    DrawProcedural(kProceduralTopologyQuads, 65540, 1);
    // Takes instancing away, which only matters for the draw of 2 instances that follows.
    GetGraphicsCaps().shaderCaps = kShaderCapsIndirectDraws;
    DrawProcedural(0, 3, 2);
    EXPECT_EQ((std::vector<std::string>{"Too much quads for DrawProcedural (platform does not support 32bits index buffer)",
                                        "Can't do instanced Graphics.DrawProcedural"}),
              Errors());
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpDrawNullGeometry));
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpDrawIndexedNullGeometry));
    EXPECT_EQ(0, Counters().draws);
    for (const LogCapture::Entry& entry : m_Log.Records())
        EXPECT_EQ("", entry.file);

    // Without instancing, 1 and 0 instances still draw, passed unchanged.
    DrawProcedural(0, 3, 1);
    DrawProcedural(0, 3, 0);
    ASSERT_EQ(2, m_Device.CountCalls(kGfxOpDrawNullGeometry));
    // The draw with 0 instances still counts as a draw, although it adds no vertices.
    EXPECT_EQ(2, Counters().draws);
    EXPECT_EQ(3, Counters().vertices); // 1 x 3 + 0 x 3
}

TEST_F(ProceduralDrawsTest, NativeQuadsAndTessellationPassQuadsThrough)
{
    GetGraphicsCaps().hasNativeQuad = true;
    DrawProcedural(kProceduralTopologyQuads, 8, 3);
    GetGraphicsCaps().hasNativeQuad = false;
    // Makes the device report an active shader stage, the second condition under which quads are
    // passed on unchanged.
    m_Device.SetAnswer(kGfxOpIsShaderStageActive, true);
    DrawProcedural(kProceduralTopologyQuads, 8, 3);
    EXPECT_EQ(2, m_Device.CountCalls(kGfxOpDrawNullGeometry));
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpDrawIndexedNullGeometry));
    // Each of the two draws adds 8 x 3 = 24.
    EXPECT_EQ(48, Counters().vertices);
}

TEST_F(ProceduralDrawsTest, AnInstancedDrawCountsVerticesTimesInstancesInEveryGeometryCounter)
{
    DrawProcedural(0, 6, 2);
    ASSERT_EQ(1, m_Device.CountCalls(kGfxOpDrawNullGeometry));
    EXPECT_EQ(1, Counters().draws);
    EXPECT_EQ(1, Counters().drawOperations);
    // Primitives are counted as vertices times instances too, 6 x 2 = 12, and not as the 4
    // triangles that gives.
    EXPECT_EQ(12, Counters().primitives);
    EXPECT_EQ(12, Counters().primitivesSent);
    EXPECT_EQ(12, Counters().vertices);
}

TEST_F(ProceduralDrawsTest, IndirectDrawsAndTheirRefusals)
{
    // The real vertex count sits in the argument buffer, so each geometry counter adds just 1.
    DrawProceduralIndirect(0, 7, 16);
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpDrawNullGeometryIndirect));
    EXPECT_EQ(1, Counters().draws);
    EXPECT_EQ(1, Counters().drawOperations);
    EXPECT_EQ(1, Counters().vertices);
    EXPECT_EQ(1, Counters().primitives);

    m_Device.SetAnswer(kGfxOpIsShaderStageActive, true); // tessellation changes nothing
    // Three refusals in the order of the messages below: quads without native support, buffer 0,
    // then missing capabilities. Each later call avoids the earlier reasons, so it reaches its own
    // check.
    DrawProceduralIndirect(kProceduralTopologyQuads, 7, 0);
    DrawProceduralIndirect(0, 0, 0);
    // The capability mask needs both of its bits; testing for any overlap would let this draw
    // through.
    GetGraphicsCaps().shaderCaps = 1u << 14; // one of the two bits only
    DrawProceduralIndirect(0, 7, 0);
    EXPECT_EQ((std::vector<std::string>{"DrawProceduralIndirect can't draw quads if platform does not support quad topology",
                                        "Graphics.DrawProceduralIndirect with invalid buffer", "Can't do indirect Graphics.DrawProcedural"}),
              Errors());
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpDrawNullGeometryIndirect));
    EXPECT_EQ(1, Counters().draws);
}
