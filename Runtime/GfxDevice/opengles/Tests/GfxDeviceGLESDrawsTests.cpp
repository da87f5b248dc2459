#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"

// Vertex inputs and draws of the OpenGL ES device on the fake GL.
namespace
{
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}

class GfxDeviceGLESDrawsTest : public GfxDeviceGLESFakeTest
{
protected:
    explicit GfxDeviceGLESDrawsTest(const fakegl::DriverProfile& profile = fakegl::MesaLlvmpipeES32()) : GfxDeviceGLESFakeTest(profile)
    {
        GfxBufferDesc desc;
        desc.size = 4096;
        desc.target = kGfxBufferTargetVertex;
        vertices = device->CreateBuffer(desc);
        device->UpdateBuffer(vertices, nullptr, 0);
        fake->ClearLog();
    }
    ~GfxDeviceGLESDrawsTest() override { device->DeleteBuffer(vertices); }

    // The attribute locations pointed at a buffer since the log was cleared.
    std::vector<int> PointedLocations()
    {
        std::vector<int> locations;
        for (const fakegl::Call& call : fake->CallsOf("glVertexAttribPointer"))
            locations.push_back(static_cast<int>(call.args[0]));
        return locations;
    }
    std::vector<int> DisabledLocations()
    {
        std::vector<int> locations;
        for (const fakegl::Call& call : fake->CallsOf("glDisableVertexAttribArray"))
            locations.push_back(static_cast<int>(call.args[0]));
        return locations;
    }
    static VertexChannelsInfo Layout(std::vector<int> channels, uint8_t stream = 0)
    {
        VertexChannelsInfo layout{};
        uint8_t offset = 0;
        for (int channel : channels)
        {
            layout.channels[channel] = ChannelInfo{stream, offset, 0, 2};
            offset += 8;
        }
        return layout;
    }

    GfxBuffer* vertices = nullptr;
};

TEST_F(GfxDeviceGLESDrawsTest, EachMaskBitTakesTheNextLocationAndUnboundOnesAreDisabled)
{
    const VertexStreamSource stream{vertices, 32};
    const VertexChannelsInfo withNormal = Layout({0, 1, 4});
    device->BindVertexInputs(Bit(0) | Bit(1) | Bit(4), withNormal.channels, &stream, 1, 0, 0);
    EXPECT_EQ(PointedLocations(), (std::vector<int>{0, 1, 2}));

    fake->ClearLog();
    const VertexChannelsInfo withoutNormal = Layout({0, 4});
    device->BindVertexInputs(Bit(0) | Bit(1) | Bit(4), withoutNormal.channels, &stream, 1, 0, 0);
    EXPECT_EQ(PointedLocations(), (std::vector<int>{2})) << "position is unchanged at 0, UV0 moves to 2";
    EXPECT_EQ(DisabledLocations(), (std::vector<int>{1}));
    EXPECT_EQ(device->GetApi().GetVertexAttribute(2).offset, 8u);

    // The first vertex moves every offset by whole strides; location 0 is never disabled.
    fake->ClearLog();
    device->BindVertexInputs(Bit(4), withoutNormal.channels, &stream, 1, 3, 0);
    EXPECT_EQ(device->GetApi().GetVertexAttribute(0).offset, 8u + 3 * 32);
    for (int location : DisabledLocations())
        EXPECT_NE(location, 0);
}

TEST_F(GfxDeviceGLESDrawsTest, TheDefaultStreamIsReadOnlyWithADefaultCount)
{
    const VertexStreamSource stream{vertices, 32};
    VertexChannelsInfo layout = Layout({0});
    layout.channels[3] = ChannelInfo{1, 0, 2, 4}; // colour from the stream after the last
    device->BindVertexInputs(Bit(0) | Bit(3), layout.channels, &stream, 1, 0, 0);
    EXPECT_EQ(PointedLocations(), (std::vector<int>{0}));

    fake->ClearLog();
    device->BindVertexInputs(Bit(0) | Bit(3), layout.channels, &stream, 1, 0, 5);
    EXPECT_EQ(PointedLocations(), (std::vector<int>{1}));
    EXPECT_EQ(device->GetApi().GetVertexAttribute(1).stride, 16);
}

class GfxDeviceGLESEightAttributesTest : public GfxDeviceGLESDrawsTest
{
protected:
    static fakegl::DriverProfile EightAttributes()
    {
        fakegl::DriverProfile profile = fakegl::MesaLlvmpipeES32();
        profile.integers[GL_MAX_VERTEX_ATTRIBS] = 8;
        return profile;
    }
    GfxDeviceGLESEightAttributesTest() : GfxDeviceGLESDrawsTest(EightAttributes()) {}
};

TEST_F(GfxDeviceGLESEightAttributesTest, ANinthInputIsRefusedWithAWarning)
{
    const VertexStreamSource stream{vertices, 128};
    const VertexChannelsInfo layout = Layout({0, 1, 2, 3, 4, 5, 6, 7, 8});
    GLESConsoleCapture console;
    device->BindVertexInputs(0x1FF, layout.channels, &stream, 1, 0, 0);
    EXPECT_EQ(console.text, "OpenGL warning: Trying to bind too many vertex attributes (got 8 max is 8).\n");
    EXPECT_EQ(PointedLocations(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(GfxDeviceGLESDrawsTest, IndirectDrawsWithoutAnArgumentBufferIssueNothing)
{
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({0}));
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(device->GetVertexDeclaration(Layout({0})), declaration);
    const VertexStreamSource stream{vertices, 32};
    fake->ClearLog();
    device->DrawBuffersIndirect(nullptr, &stream, 1, declaration, 0, ComputeBufferID(0), 0);
    device->DrawBuffersIndirect(nullptr, &stream, 1, declaration, 0, ComputeBufferID(12), 0);
    device->DrawNullGeometryIndirect(0, ComputeBufferID(0), 0);
    device->DrawIndexedNullGeometryIndirect(0, vertices, ComputeBufferID(0), 0);
    EXPECT_EQ(fake->TotalCalls(), 0);
}

TEST_F(GfxDeviceGLESDrawsTest, BufferDrawsBindTheirInputsAndDrawEachRange)
{
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({0}));
    GfxBufferDesc indexDesc;
    indexDesc.size = 64;
    indexDesc.target = kGfxBufferTargetIndex;
    GfxBuffer* indices = device->CreateBuffer(indexDesc);
    device->UpdateBuffer(indices, nullptr, 0);
    const VertexStreamSource stream{vertices, 32};
    DrawBuffersRange ranges[2] = {};
    ranges[0].indexCount = 6;
    ranges[0].vertexCount = 4;
    ranges[1].firstIndexByte = 12;
    ranges[1].indexCount = 3;
    ranges[1].vertexCount = 3;
    fake->ClearLog();
    device->DrawBuffers(indices, 2, &stream, 1, ranges, 2, declaration);
    EXPECT_EQ(fake->Count("glDrawElements") + fake->Count("glDrawElementsBaseVertex"), 2);
    EXPECT_EQ(device->GetFrameStats().draws, 2);

    fake->ClearLog();
    device->DrawBuffers(indices, 2, &stream, 1, ranges, 2, nullptr);
    EXPECT_EQ(fake->TotalCalls(), 0) << "no declaration, no draw";
    device->DeleteBuffer(indices);
}

TEST_F(GfxDeviceGLESDrawsTest, DrawsUploadChangedConstantBuffersAndBindTheBoundOnes)
{
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({0}));
    GLConstantBufferList& list = device->GetConstantBuffers();
    const float values[4] = {1, 2, 3, 4};
    device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(21), values, 16);
    device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(22), values, 16);
    list.SetBindingPoint(list.FindIndex(GLConstantBufferList::MakeKey(21, 16)), 1);
    const VertexStreamSource stream{vertices, 32};
    DrawBuffersRange range{};
    range.vertexCount = 3;
    fake->ClearLog();
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration);
    ASSERT_EQ(fake->Count("glBindBufferBase"), 1) << "only the bound buffer";
    EXPECT_EQ(fake->CallsOf("glBindBufferBase")[0].args[0], GL_UNIFORM_BUFFER);
    EXPECT_EQ(fake->CallsOf("glBindBufferBase")[0].args[1], 1);
    EXPECT_EQ(fake->CallsOf("glBindBufferBase")[0].args[2], list.GetRecord(list.FindIndex(GLConstantBufferList::MakeKey(21, 16))).buffer->name);

    // Unchanged, the buffer is not uploaded again.
    const int uploads = fake->Count("glBufferSubData");
    EXPECT_GE(uploads, 1);
    fake->ClearLog();
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration);
    EXPECT_EQ(fake->Count("glBufferSubData"), 0);
}

TEST_F(GfxDeviceGLESDrawsTest, NullGeometryDrawsFromVertexZero)
{
    device->DrawNullGeometry(0, 3, 1);
    const std::vector<fakegl::Call> arrays = fake->CallsOf("glDrawArrays");
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_EQ(arrays[0].args[1], 0.0);
    EXPECT_EQ(arrays[0].args[2], 3.0);

    GfxBufferDesc indexDesc;
    indexDesc.size = 64;
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.stride = 4;
    GfxBuffer* indices = device->CreateBuffer(indexDesc);
    device->UpdateBuffer(indices, nullptr, 0);
    fake->ClearLog();
    device->DrawIndexedNullGeometry(0, indices, 6, 1, 2);
    const std::vector<fakegl::Call> elements = fake->CallsOf("glDrawElements");
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].args[2], static_cast<double>(GL_UNSIGNED_INT));
    EXPECT_EQ(elements[0].args[3], 8.0) << "first index times the index size";
    device->DeleteBuffer(indices);
}

TEST_F(GfxDeviceGLESDrawsTest, TheStereoDrawBufferPicksTheEyesBackBuffer)
{
    device->DiscardBackBuffer(1);
    device->DiscardBackBuffer(0);
    const std::vector<fakegl::Call> calls = fake->CallsOf("glDrawBuffers");
    ASSERT_EQ(calls.size(), 2u);
}
} // namespace
