/*
 * Checks which GL calls a draw or a vertex binding makes and, just as much, which it leaves out
 * because the state is already in place. The fixture provides a device and one vertex buffer; a
 * test sets up its state, clears the fake's call log, makes the call in question and then reads
 * the log, the device's own records or its frame statistics. The moment of clearing matters, since
 * the log also holds the calls of the setup. The tests of repeated draws change one input at a
 * time, so that a stale binding shows up as a missing call.
 */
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
// Turns a channel number into its bit in a channel mask: Bit(0) | Bit(1) | Bit(4) is 0x13. The
// channel must be from 0 to 31, since a wider shift of a 32-bit value is undefined.
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}

// Owns one vertex buffer for the length of a test and hands the driver profile on to its base, so
// a derived fixture can use the same helpers on another driver. The helpers turn the call log into
// lists of attribute locations in call order, which the tests compare as whole vectors.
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
        // Creating and updating the buffer may reach GL, so the log is emptied here. A test that
        // does not clear it before its first call still sees its own calls alone.
        fake->ClearLog();
    }
    // A derived destructor runs before that of its base, so the device is still there to delete
    // the buffer.
    ~GfxDeviceGLESDrawsTest() override { device->DeleteBuffer(vertices); }

    // The attribute locations pointed at a buffer since the log was cleared.
    std::vector<int> PointedLocations()
    {
        // Argument 0 of glVertexAttribPointer is the attribute location. An empty list means that
        // no attribute was pointed anew, not that none is in use.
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
    // Packs the listed channels one after another, 8 bytes each, in the order given: Layout({0, 1,
    // 4}) puts them at offsets 0, 8 and 16. Channels that are not listed stay zeroed, which the
    // device takes as not present.
    static VertexChannelsInfo Layout(std::vector<int> channels, uint8_t stream = 0)
    {
        VertexChannelsInfo layout{};
        uint8_t offset = 0;
        for (int channel : channels)
        {
            layout.channels[channel] = ChannelInfo{stream, offset, 0, 2};
            // The offset is a uint8_t and would wrap to 0 after 32 channels; the longest list used
            // here has nine and ends at 72.
            offset += 8;
        }
        return layout;
    }

    // Created in the constructor and deleted in the destructor; tests put it in their streams but
    // must not delete it.
    GfxBuffer* vertices = nullptr;
};

// Each bit of the mask uses up a location, lowest bit first, whether or not the layout has that
// channel. Bits 0, 1 and 4 take locations 0, 1 and 2, so channel 4 stays at location 2 even when
// channel 1 is absent.
TEST_F(GfxDeviceGLESDrawsTest, EachMaskBitTakesTheNextLocationAndUnboundOnesAreDisabled)
{
    const VertexStreamSource stream{vertices, 32};
    const VertexChannelsInfo withNormal = Layout({0, 1, 4});
    device->BindVertexInputs(Bit(0) | Bit(1) | Bit(4), withNormal.channels, &stream, 1, 0, 0);
    EXPECT_EQ(PointedLocations(), (std::vector<int>{0, 1, 2}));

    fake->ClearLog();
    // Without channel 1 the layout packs channel 4 at offset 8 instead of 16. Location 2 must
    // therefore be pointed again and location 1 disabled, while location 0 keeps its offset 0 and
    // needs no call.
    const VertexChannelsInfo withoutNormal = Layout({0, 4});
    device->BindVertexInputs(Bit(0) | Bit(1) | Bit(4), withoutNormal.channels, &stream, 1, 0, 0);
    EXPECT_EQ(PointedLocations(), (std::vector<int>{2})) << "position is unchanged at 0, UV0 moves to 2";
    EXPECT_EQ(DisabledLocations(), (std::vector<int>{1}));
    EXPECT_EQ(device->GetApi().GetVertexAttribute(2).offset, 8u);

    // The first vertex moves every offset by whole strides; location 0 is never disabled.
    fake->ClearLog();
    // With bit 4 alone in the mask, that channel takes location 0. Its offset is 8 from the layout
    // plus 3 vertices of 32 bytes, 104 in all.
    device->BindVertexInputs(Bit(4), withoutNormal.channels, &stream, 1, 3, 0);
    EXPECT_EQ(device->GetApi().GetVertexAttribute(0).offset, 8u + 3 * 32);
    for (int location : DisabledLocations())
        EXPECT_NE(location, 0);
}

// Channel 3 names stream 1 while only stream 0 is passed, so it falls to the device's default
// stream. That stream is used only when the last argument, its count, is not zero: with 0 the
// channel is left out, with 5 it is pointed at location 1 with a stride of 16.
TEST_F(GfxDeviceGLESDrawsTest, TheDefaultStreamIsReadOnlyWithADefaultCount)
{
    const VertexStreamSource stream{vertices, 32};
    VertexChannelsInfo layout = Layout({0});
    layout.channels[3] = ChannelInfo{1, 0, 2, 4}; // colour from the stream after the last
    device->BindVertexInputs(Bit(0) | Bit(3), layout.channels, &stream, 1, 0, 0);
    EXPECT_EQ(PointedLocations(), (std::vector<int>{0}));

    fake->ClearLog();
    device->BindVertexInputs(Bit(0) | Bit(3), layout.channels, &stream, 1, 0, 5);
    // Location 0 was set the same way by the first bind, so location 1 is the single new pointer.
    EXPECT_EQ(PointedLocations(), (std::vector<int>{1}));
    EXPECT_EQ(device->GetApi().GetVertexAttribute(1).stride, 16);
}

// Runs on a driver with room for eight attributes, so that a mask of nine channels goes one over
// the limit.
class GfxDeviceGLESEightAttributesTest : public GfxDeviceGLESDrawsTest
{
protected:
    // Static because it is called to build the argument of the base constructor, when no part of
    // the object exists yet.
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
    // Nine channels of 8 bytes take 72 bytes, within the stride of 128, and the mask 0x1FF sets
    // bits 0 to 8. Channels 0 to 7 fill locations 0 to 7; channel 8 would need location 8, one
    // past the last.
    const VertexChannelsInfo layout = Layout({0, 1, 2, 3, 4, 5, 6, 7, 8});
    GLESConsoleCapture console;
    device->BindVertexInputs(0x1FF, layout.channels, &stream, 1, 0, 0);
    // The text is compared as a whole, so the refusal must be reported once and with nothing else
    // beside it. The eight inputs that fit are still bound.
    EXPECT_EQ(console.text, "OpenGL warning: Trying to bind too many vertex attributes (got 8 max is 8).\n");
    EXPECT_EQ(PointedLocations(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// An indirect draw has to find its argument buffer before it touches GL. With no buffer behind the
// ID not even the vertex inputs may be bound, which is why the total of all calls is checked and
// not the draw calls alone.
TEST_F(GfxDeviceGLESDrawsTest, IndirectDrawsWithoutAnArgumentBufferIssueNothing)
{
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({0}));
    ASSERT_NE(declaration, nullptr);
    // Equal layouts share one declaration object, so a second request returns the same pointer.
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
    // The first range reads 6 indices of 2 bytes, bytes 0 to 11, and the second range goes on from
    // byte 12 with 3 more.
    ranges[0].indexCount = 6;
    ranges[0].vertexCount = 4;
    ranges[1].firstIndexByte = 12;
    ranges[1].indexCount = 3;
    ranges[1].vertexCount = 3;
    fake->ClearLog();
    device->DrawBuffers(indices, 2, &stream, 1, ranges, 2, declaration);
    // A range may go out through either GL function, so the two counts are added; what matters is
    // one GL draw for each range.
    EXPECT_EQ(fake->Count("glDrawElements") + fake->Count("glDrawElementsBaseVertex"), 2);
    EXPECT_EQ(device->GetFrameStats().draws, 2);

    fake->ClearLog();
    // A null declaration drops the whole draw before anything reaches GL, the buffer bindings
    // included.
    device->DrawBuffers(indices, 2, &stream, 1, ranges, 2, nullptr);
    EXPECT_EQ(fake->TotalCalls(), 0) << "no declaration, no draw";
    device->DeleteBuffer(indices);
}

TEST_F(GfxDeviceGLESDrawsTest, DrawsUploadChangedConstantBuffersAndBindTheBoundOnes)
{
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({0}));
    GLConstantBufferList& list = device->GetConstantBuffers();
    const float values[4] = {1, 2, 3, 4};
    // Both buffers get their values before the log is cleared, so the glBufferSubData calls
    // counted further down show that the upload waits for the draw.
    device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(21), values, 16);
    device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(22), values, 16);
    // A constant buffer is looked up by its ID and size together, here 21 and four floats, which
    // are 16 bytes. Buffer 22 gets no binding point and must not show up among the binds.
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

// The channels the active program reads, as the GLSL programs would answer.
uint32_t s_ProgramChannels = 0;
// Installed as a plain function pointer, which cannot capture, so the answer lives in a variable
// that outlasts a single test; a test must set it before it draws. The argument is ignored, so any
// address can serve as the program.
uint32_t ProgramChannels(GpuProgram*)
{
    return s_ProgramChannels;
}

// A draw repeating the one before it binds nothing again; every input its
// vertex binding is made of, changed between two such draws, reaches GL in
// the second: the declaration, the program's channels, the stream's buffer
// and stride, and the GL layer's attribute state changed by other code.
TEST_F(GfxDeviceGLESDrawsTest, ARepeatedDrawRebindsWhicheverVertexInputChanged)
{
    Seam<GLProgramServices>::ScopedOverride programServicesSeam;
    programServicesSeam->vertexChannelMask = &ProgramChannels;
    // Only its address is needed, as a program pointer that is not null.
    int dummyProgram = 0;
    device->GetState().activeProgram = reinterpret_cast<GpuProgram*>(&dummyProgram);
    GfxBuffer* other = nullptr;
    {
        GfxBufferDesc desc;
        desc.size = 4096;
        desc.target = kGfxBufferTargetVertex;
        other = device->CreateBuffer(desc);
        // Both buffers with GL storage, so each has a GL name.
        const std::vector<uint8_t> bytes(4096, 0);
        device->UpdateBuffer(other, bytes.data(), 0);
        device->UpdateBuffer(vertices, bytes.data(), 0);
    }
    const GLuint verticesName = static_cast<BufferGLES*>(vertices)->GetDataBuffer()->name;
    const GLuint otherName = static_cast<BufferGLES*>(other)->GetDataBuffer()->name;
    // If the names were equal, the case that swaps the stream's buffer could not tell the two
    // apart.
    ASSERT_NE(verticesName, otherName);
    VertexDeclaration* positionUV = device->GetVertexDeclaration(Layout({0, 4}));
    VertexChannelsInfo shifted = Layout({0, 4});
    // Moves channel 4 from offset 8 to 24, where its 8 bytes still end within the stride of 32.
    shifted.channels[4].offset = 24;
    VertexDeclaration* positionShiftedUV = device->GetVertexDeclaration(shifted);
    DrawBuffersRange range{};
    range.vertexCount = 3;

    // A row either changes one input of the baseline draw (positionUV, channels 0 and 4, the
    // vertices buffer, stride 32) or runs its hook and repeats the baseline. The fields from
    // location onwards describe the attribute record expected after that draw.
    struct Case
    {
        const char* change;
        VertexDeclaration* declaration;
        uint32_t channels;
        GfxBuffer* buffer;
        uint32_t stride;
        // Run between the two draws (GL state changed behind the draws).
        void (*between)(GfxDeviceGLES& device, GfxBuffer* buffer);
        int location; // the attribute that must now read as below
        GLuint name;
        // A disabled attribute is recorded with buffer name 0 and a stride of -1, as the row for
        // the program's channels expects.
        int32_t attributeStride;
        uint64_t offset;
        bool disabled;
    };
    const Case cases[] = {
        {"the declaration", positionShiftedUV, Bit(0) | Bit(4), vertices, 32, nullptr, 1, verticesName, 32, 24, false},
        {"the program's channels", positionUV, Bit(0), vertices, 32, nullptr, 1, 0, -1, 0, true},
        {"the stream's buffer", positionUV, Bit(0) | Bit(4), other, 32, nullptr, 0, otherName, 32, 0, false},
        {"the stream's stride", positionUV, Bit(0) | Bit(4), vertices, 48, nullptr, 1, verticesName, 48, 8, false},
        {"an attribute pointed elsewhere",
         positionUV,
         Bit(0) | Bit(4),
         vertices,
         32,
         [](GfxDeviceGLES& device, GfxBuffer* buffer)
         {
             // The hook is handed the other buffer, so location 0 now points there with a stride
             // of 16. The next draw has the same arguments as the one before the hook and must
             // still notice, putting back vertices and 32.
             const VertexStreamSource stream{buffer, 16};
             const VertexChannelsInfo layout = Layout({0});
             device.BindVertexInputs(Bit(0), layout.channels, &stream, 1, 0, 0);
         },
         0, verticesName, 32, 0, false},
        {"the cache reset", positionUV, Bit(0) | Bit(4), vertices, 32, [](GfxDeviceGLES& device, GfxBuffer*) { device.InvalidateState(); }, 1,
         verticesName, 32, 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        // The same draw three times: the third repeats a binding that
        // changed nothing.
        s_ProgramChannels = Bit(0) | Bit(4);
        const VertexStreamSource stream{vertices, 32};
        for (int i = 0; i < 3; ++i)
            device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, positionUV);
        ASSERT_EQ(device->GetApi().GetVertexAttribute(1).offset, 8u);
        // The hook runs before the log is cleared, so its own GL calls are not mistaken for those
        // of the draw.
        if (c.between != nullptr)
            c.between(*device, other);
        fake->ClearLog();
        s_ProgramChannels = c.channels;
        const VertexStreamSource changed{c.buffer, c.stride};
        device->DrawBuffers(nullptr, 2, &changed, 1, &range, 1, c.declaration);
        // The record is the device's view and the location lists below are what GL was sent. Both
        // are checked, since a record changed without a call would leave GL on the old binding.
        const GLVertexAttributeRecord& attribute = device->GetApi().GetVertexAttribute(c.location);
        EXPECT_EQ(attribute.buffer, c.name);
        EXPECT_EQ(attribute.stride, c.attributeStride);
        EXPECT_EQ(attribute.offset, c.offset);
        if (c.disabled)
            EXPECT_EQ(DisabledLocations(), (std::vector<int>{c.location}));
        else
            EXPECT_EQ(PointedLocations().empty(), false) << "GL got the new binding";
        // Drawn again as it was, everything goes back.
        s_ProgramChannels = Bit(0) | Bit(4);
        device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, positionUV);
        EXPECT_EQ(device->GetApi().GetVertexAttribute(0).buffer, verticesName);
        EXPECT_EQ(device->GetApi().GetVertexAttribute(1).offset, 8u);
        EXPECT_EQ(device->GetApi().GetVertexAttribute(1).stride, 32);
    }
    // The pointer refers to a local of this test, while the device lives on until the fixture is
    // destroyed, so it is cleared here.
    device->GetState().activeProgram = nullptr;
    device->DeleteBuffer(other);
}

class GfxDeviceGLESNoBaseVertexTest : public GfxDeviceGLESDrawsTest
{
protected:
    GfxDeviceGLESNoBaseVertexTest() : GfxDeviceGLESDrawsTest(fakegl::Adreno3xxES3()) {}
};

// Without base-vertex draws each range binds its inputs with its base vertex
// in the offsets: a range repeating the one before binds nothing, one of
// another base vertex moves the offsets, and the next range moves them back.
TEST_F(GfxDeviceGLESNoBaseVertexTest, EachRangesBaseVertexReachesTheOffsets)
{
    ASSERT_FALSE(device->GetApi().GetCaps().gles.hasBaseVertexDraws);
    Seam<GLProgramServices>::ScopedOverride programServicesSeam;
    programServicesSeam->vertexChannelMask = &ProgramChannels;
    s_ProgramChannels = Bit(0);
    int dummyProgram = 0;
    device->GetState().activeProgram = reinterpret_cast<GpuProgram*>(&dummyProgram);
    const std::vector<uint8_t> bytes(4096, 0);
    device->UpdateBuffer(vertices, bytes.data(), 0);
    GfxBufferDesc indexDesc;
    indexDesc.size = 64;
    indexDesc.target = kGfxBufferTargetIndex;
    GfxBuffer* indices = device->CreateBuffer(indexDesc);
    device->UpdateBuffer(indices, bytes.data(), 0);
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({0}));
    const VertexStreamSource stream{vertices, 32};
    DrawBuffersRange ranges[4] = {};
    for (DrawBuffersRange& range : ranges)
    {
        range.indexCount = 3;
        range.vertexCount = 3;
    }
    // With a stride of 32, base vertex 5 puts the attribute offset at 160.
    ranges[2].baseVertex = 5;
    device->DrawBuffers(indices, 2, &stream, 1, ranges, 2, declaration);
    ASSERT_EQ(device->GetApi().GetVertexAttribute(0).offset, 0u);
    fake->ClearLog();
    // Starting at ranges + 1 gives the base vertices 0, 5 and 0. The first matches what the
    // previous draw left and needs no call, the second moves the offset to 160 and the third moves
    // it back, hence two pointer calls.
    device->DrawBuffers(indices, 2, &stream, 1, ranges + 1, 3, declaration);
    const std::vector<fakegl::Call> pointers = fake->CallsOf("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 2u) << "the moved range and the one after it";
    // Argument 5 of glVertexAttribPointer is its pointer, which GL reads as a byte offset while a
    // vertex buffer is bound.
    EXPECT_EQ(pointers[0].args[5], 5.0 * 32);
    EXPECT_EQ(pointers[1].args[5], 0.0);
    EXPECT_EQ(device->GetApi().GetVertexAttribute(0).offset, 0u);
    device->GetState().activeProgram = nullptr;
    device->DeleteBuffer(indices);
}

// Between two draws that find their constant buffers uploaded and bound,
// each change of what those buffers are made of reaches GL in the second:
// a value, a binding point, the GL binding changed behind the device, the
// cache reset, and (through the list itself) the stereo eye.
TEST_F(GfxDeviceGLESDrawsTest, ARepeatedDrawUploadsAndBindsWhicheverConstantBufferChanged)
{
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({0}));
    GLConstantBufferList& list = device->GetConstantBuffers();
    const float values[4] = {1, 2, 3, 4};
    device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(21), values, 16);
    device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(22), values, 16);
    // One buffer starts with a binding point and the other without, so that uploads and binds can
    // be told apart.
    const int bound = list.FindIndex(GLConstantBufferList::MakeKey(21, 16));
    const int loose = list.FindIndex(GLConstantBufferList::MakeKey(22, 16));
    list.SetBindingPoint(bound, 1);
    const VertexStreamSource stream{vertices, 32};
    DrawBuffersRange range{};
    range.vertexCount = 3;
    auto draw = [&] { device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration); };
    auto nameOf = [&](int index) { return static_cast<double>(list.GetRecord(index).buffer->name); };
    // Filters by target and point because a draw may bind other points as well. The cases run in
    // order on one list, so the loose buffer still has point 2 when the cache reset comes.
    auto bindsOf = [&](int point)
    {
        std::vector<double> names;
        for (const fakegl::Call& call : fake->CallsOf("glBindBufferBase"))
            if (call.args[0] == GL_UNIFORM_BUFFER && call.args[1] == point)
                names.push_back(call.args[2]);
        return names;
    };

    struct Case
    {
        const char* change;
        void (*apply)(GfxDeviceGLES& device, int bound, int loose);
        int uploads; // glBufferSubData calls the draw makes
        int point;   // whose binding the draw makes (-1: none)
        bool loosePoint; // the point now held by the loose buffer
    };
    const Case cases[] = {
        {"a value of the bound buffer",
         [](GfxDeviceGLES& device, int, int)
         {
             // New contents need an upload but no bind, since the buffer keeps its GL name and
             // stays at its point.
             const float changed[4] = {5, 6, 7, 8};
             device.UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(21), changed, 16);
         },
         1, -1, false},
        {"a value written into the loose buffer",
         [](GfxDeviceGLES& device, int, int loose)
         {
             // Overwrites 4 bytes at offset 4, the second of the four floats. The buffer has no
             // binding point at this stage and is uploaded all the same.
             const float changed = 9;
             device.GetConstantBuffers().UpdateConstants(loose, 4, &changed, 4);
         },
         1, -1, false},
        {"a binding point given", [](GfxDeviceGLES& device, int, int loose) { device.GetConstantBuffers().SetBindingPoint(loose, 2); }, 0, 2,
         true},
        {"the point bound to another buffer behind the device",
         [](GfxDeviceGLES& device, int, int) { device.GetApi().BindBufferBase(kGLIndexedUniform, 1, 4242); }, 0, 1, false},
        {"the cache reset", [](GfxDeviceGLES& device, int, int) { device.InvalidateState(); }, 0, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        // The first draw takes in whatever the previous case left behind and the second repeats
        // it, so the change applied next is all that the third draw has to react to.
        draw();
        draw();
        c.apply(*device, bound, loose);
        fake->ClearLog();
        draw();
        EXPECT_EQ(fake->Count("glBufferSubData"), c.uploads);
        if (c.point >= 0)
        {
            EXPECT_EQ(bindsOf(c.point), (std::vector<double>{nameOf(c.loosePoint ? loose : bound)}));
        }
        // Whatever the row changed, point 1 must end up with the bound buffer in the API's own
        // record too.
        EXPECT_EQ(device->GetApi().GetBoundBufferBase(kGLIndexedUniform, 1), list.GetRecord(bound).buffer->name);
        fake->ClearLog();
        draw();
        EXPECT_EQ(fake->Count("glBufferSubData") + fake->Count("glBindBufferBase"), 0) << "the same draw again does nothing";
    }

    // The stereo eye picks the variant bound at the combined buffer's point.
    for (uint32_t id : {31u, 32u, 33u})
        device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(id), values, 16);
    // Buffers 31 and 32 are the variants for eye 0 and eye 1, and 33 is the combined one. Only 33
    // is given a binding point, and the current eye's variant is bound there in its place.
    list.LinkStereoVariants(31, 32, 33, 16);
    const int combined = list.FindIndex(GLConstantBufferList::MakeKey(33, 16));
    list.SetBindingPoint(combined, 3);
    list.UploadAndBind(0, false);
    list.UploadAndBind(0, false);
    fake->ClearLog();
    // Eye 0 has settled by now, so the eye is the only difference: 32 must be bound at point 3,
    // and going back to eye 0 binds 31 again.
    list.UploadAndBind(1, false);
    EXPECT_EQ(bindsOf(3), (std::vector<double>{nameOf(list.FindIndex(GLConstantBufferList::MakeKey(32, 16)))}));
    fake->ClearLog();
    list.UploadAndBind(0, false);
    EXPECT_EQ(bindsOf(3), (std::vector<double>{nameOf(list.FindIndex(GLConstantBufferList::MakeKey(31, 16)))}));
}

TEST_F(GfxDeviceGLESDrawsTest, NullGeometryDrawsFromVertexZero)
{
    // The fixture cleared the log last, so this draw needs no clearing of its own. Arguments 1 and
    // 2 of glDrawArrays are the first vertex and the vertex count.
    device->DrawNullGeometry(0, 3, 1);
    const std::vector<fakegl::Call> arrays = fake->CallsOf("glDrawArrays");
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_EQ(arrays[0].args[1], 0.0);
    EXPECT_EQ(arrays[0].args[2], 3.0);

    GfxBufferDesc indexDesc;
    indexDesc.size = 64;
    indexDesc.target = kGfxBufferTargetIndex;
    // The stride makes the indices 4 bytes wide, which gives GL_UNSIGNED_INT and, for a first
    // index of 2, a byte offset of 2 * 4 = 8.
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
    // The argument goes from 1 to 0 between the two discards, and each sends its own
    // glDrawBuffers, so the second is not dropped as a repeat.
    device->DiscardBackBuffer(1);
    device->DiscardBackBuffer(0);
    const std::vector<fakegl::Call> calls = fake->CallsOf("glDrawBuffers");
    ASSERT_EQ(calls.size(), 2u);
}
} // namespace
