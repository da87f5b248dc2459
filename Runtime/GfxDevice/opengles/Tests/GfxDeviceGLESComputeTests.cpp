/*
 * Runs compute work on a GLES device over a fake GL and checks the logged calls. The barrier tests
 * share one path: a dispatch writes a buffer, a later bind reads it, SetRelevantBarriers says
 * which kinds of barrier matter to the coming draw, and IssuePendingBarriers emits what is due.
 * Other tests cover uniform sizes, write slot limits, append counters kept in one shared buffer,
 * views for sRGB images, and reading back. The fixture deletes the buffers it hands out, while
 * programs and textures are left to the tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ComputeKernelResources.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"

// Compute on the fake GL at level 3 (the shell's API 4): barriers, uniforms,
// random-write slots, the shared counter buffer and image views.
namespace
{
// The GL bits for texture fetch and command barriers. They are doubles like the logged arguments,
// so both sides are cast to uint32_t before masking.
constexpr double kTextureFetchBit = 0x8;
constexpr double kCommandBit = 0x40;

// The Mesa profile with the vendor names its texture-buffer and texture-view
// extensions export.
fakegl::DriverProfile ComputeProfile()
{
    // The tests look for glTexBufferEXT and glTextureViewOES by these exact names in the log, so
    // the profile has to offer these spellings.
    fakegl::DriverProfile profile = fakegl::MesaLlvmpipeES32();
    profile.variants.insert("glTexBufferEXT");
    profile.variants.insert("glTextureViewOES");
    return profile;
}

// Builds its own device because the API selector must be replaced before the device is created.
// The fake GL is a member, so it is still alive when the destructor body deletes the buffers and
// the device.
class GfxDeviceGLESComputeTest : public ::testing::Test
{
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;

protected:
    GfxDeviceGLESComputeTest() : fake(ComputeProfile())
    {
        // Has to come before the creation call below; the first test confirms that the device
        // reaches the ES 3.1 level.
        m_GfxDeviceSetupServicesSeam->selectedRenderingAPI = &ShellAPI4;
        GLESConsoleCapture console;
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    }
    ~GfxDeviceGLESComputeTest() override
    {
        // Buffers go before the device, since deleting them is a call on the device. A test must
        // therefore not delete a buffer it got from ComputeBuffer, or it would be deleted twice.
        for (GfxBuffer* buffer : buffers)
            device->DeleteBuffer(buffer);
        DeleteGfxDevice(device);
        m_GfxDeviceSetupServicesSeam->selectedRenderingAPI = m_SavedApi;
    }
    // Static, so that its address fits the plain function pointer in the services.
    static int ShellAPI4() { return 4; }

    // A compute buffer (kind 0x10, with an append counter for 0x40, holding
    // indirect arguments for 0x100) registered under a fresh id.
    BufferGLES* ComputeBuffer(uint32_t kinds, uint64_t size = 64)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = kinds;
        desc.stride = 4;
        // The tests bind the buffer by this id rather than by pointer, so each buffer needs one of
        // its own.
        desc.computeBufferID = device->NextComputeBufferID();
        GfxBuffer* buffer = device->CreateBuffer(desc);
        device->UpdateBuffer(buffer, nullptr, 0);
        buffers.push_back(buffer);
        return static_cast<BufferGLES*>(buffer);
    }
    ComputeProgramHandle Program()
    {
        const char text[] = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() {}\n";
        // sizeof counts the terminating zero too, so the program receives the text with its end
        // mark. The result is null when linking fails, and a program that was made must be
        // destroyed by the test.
        return device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(text), sizeof(text), "Test.kernel");
    }
    // Binds a buffer as the kernel's written output, then dispatches.
    void DispatchWriting(ComputeProgramHandle program, BufferGLES* buffer)
    {
        ComputeBufferID id = buffer->GetDesc().computeBufferID;
        const uint32_t binding = 0;
        // All bits set means that no counter is attached. A real value has the byte offset in the
        // upper 32 bits, as in the counter test below.
        const uint64_t noCounter = ~uint64_t(0);
        ComputeResourceBindings bindings = {};
        bindings.randomWriteCount = 1;
        // The arrays run in parallel, one entry per written resource, so a count of 1 lets each
        // point at a single local. The locals only have to live through the calls in this
        // function.
        bindings.randomWriteBufferIDs = &id;
        // A default texture id marks the entry as a buffer and not a texture.
        const TextureID none;
        bindings.randomWriteTextureIDs = &none;
        bindings.randomWriteBindings = &binding;
        bindings.randomWriteCounterData = &noCounter;
        device->UpdateComputeResources(bindings);
        device->DispatchComputeProgram(program, 1, 1, 1);
    }
    std::vector<double> Barriers()
    {
        std::vector<double> bits;
        for (const fakegl::Call& call : fake->CallsOf("glMemoryBarrier"))
            bits.push_back(call.args[0]);
        return bits;
    }

    fakegl::ScopedFakeGL fake;
    GLESCapsFixture fixture;
    // The initializer runs before the constructor body installs ShellAPI4, so this keeps the
    // earlier selector for the destructor to put back.
    int (*m_SavedApi)() = GetGfxDeviceSetupServices().selectedRenderingAPI;
    GfxDeviceGLES* device = nullptr;
    std::vector<GfxBuffer*> buffers;
};

TEST_F(GfxDeviceGLESComputeTest, ALevel3DeviceHasComputeAndMakesPrograms)
{
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetBackendLevel(), kGLContextLevelES31);
    EXPECT_TRUE(device->HasCompute());
    ComputeProgramHandle program = Program();
    ASSERT_NE(program, nullptr);
    device->DestroyComputeProgram(program);
    // DestroyComputeProgram takes the handle by reference and clears it, so the variable cannot be
    // used again by mistake.
    EXPECT_EQ(program, nullptr);

    // Only changed after the first program was made, so the same source now fails at the link step
    // alone.
    fake->profile.linkSucceeds = false;
    GLESLogCapture log;
    EXPECT_EQ(Program(), nullptr);
    EXPECT_TRUE(log.Contains("ERROR: Unable to link compute shader!"));
}

TEST_F(GfxDeviceGLESComputeTest, ADrawReadingWhatADispatchWroteAsATextureBufferIssuesOneFetchBarrier)
{
    ComputeProgramHandle program = Program();
    BufferGLES* buffer = ComputeBuffer(0x10);
    DispatchWriting(program, buffer);

    fake->ClearLog();
    // Nothing is written between the two draws, so the barrier of the first also covers the
    // second. The texture over the buffer is likewise made once and reused, hence a single
    // glTexBufferEXT.
    for (int draw = 0; draw < 2; ++draw)
    {
        // The top bit is set in addition to the number 3, which makes the argument negative as an
        // int32_t; the barrier and glTexBufferEXT checks below depend on this form of binding.
        device->BindComputeBuffer(buffer->GetDesc().computeBufferID, static_cast<int32_t>(0x80000000u | 3), ~uint64_t(0), true, false);
        device->SetRelevantBarriers(DeviceStateRecordGLES::kDrawBarrierBits);
        device->IssuePendingBarriers();
    }
    ASSERT_EQ(Barriers().size(), 1u);
    EXPECT_NE(static_cast<uint32_t>(Barriers()[0]) & static_cast<uint32_t>(kTextureFetchBit), 0u);
    EXPECT_EQ(fake->Count("glTexBufferEXT"), 1);
    device->DestroyComputeProgram(program);
}

TEST_F(GfxDeviceGLESComputeTest, AnIndirectDrawAfterADispatchWroteItsArgumentsIncludesTheCommandBarrier)
{
    ComputeProgramHandle program = Program();
    // 0x110 combines the compute kind 0x10 with 0x100 for indirect arguments.
    BufferGLES* arguments = ComputeBuffer(0x110);
    DispatchWriting(program, arguments);
    fake->ClearLog();
    // A plain draw never waits for commands.
    device->BindComputeBuffer(arguments->GetDesc().computeBufferID, 0x7FFFFFFF, ~uint64_t(0), true, false);
    device->SetRelevantBarriers(DeviceStateRecordGLES::kDrawBarrierBits);
        device->IssuePendingBarriers();
    ASSERT_EQ(Barriers().size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(Barriers()[0]) & 0x40u, 0u);

    // The buffer is written again so that the second half also starts with an unsynchronized
    // write. The bind is the same as before; only the mask passed to SetRelevantBarriers differs,
    // and that alone brings in the command bit.
    DispatchWriting(program, arguments);
    fake->ClearLog();
    device->BindComputeBuffer(arguments->GetDesc().computeBufferID, 0x7FFFFFFF, ~uint64_t(0), true, false);
    device->SetRelevantBarriers(DeviceStateRecordGLES::kIndirectDrawBarrierBits);
    device->IssuePendingBarriers();
    ASSERT_EQ(Barriers().size(), 1u);
    EXPECT_NE(static_cast<uint32_t>(Barriers()[0]) & static_cast<uint32_t>(kCommandBit), 0u);
    device->DestroyComputeProgram(program);
}

TEST_F(GfxDeviceGLESComputeTest, AnIndirectDispatchNeedsARegisteredArgumentBuffer)
{
    ComputeProgramHandle program = Program();
    EXPECT_EQ(device->FindComputeBuffer(ComputeBufferID(12345)), nullptr);
    fake->ClearLog();
    // An id that finds no buffer ends the dispatch without a GL call.
    device->DispatchComputeProgramIndirect(program, ComputeBufferID(12345), 0);
    EXPECT_EQ(fake->Count("glDispatchComputeIndirect"), 0);
    BufferGLES* arguments = ComputeBuffer(0x110, 12);
    EXPECT_EQ(device->FindComputeBuffer(arguments->GetDesc().computeBufferID), arguments);
    device->DispatchComputeProgramIndirect(program, arguments->GetDesc().computeBufferID, 4);
    ASSERT_EQ(fake->Count("glDispatchComputeIndirect"), 1);
    // The offset reaches GL unchanged: it is in bytes and is not multiplied by the size of an
    // argument.
    EXPECT_EQ(fake->CallsOf("glDispatchComputeIndirect")[0].args[0], 4);
    device->DestroyComputeProgram(program);
}

TEST_F(GfxDeviceGLESComputeTest, UniformsWarnAboutExcessDataAndRefuseTooLittle)
{
    ComputeProgramHandle program = Program();
    ComputeShaderUniform matrix;
    matrix.name = 7;
    matrix.location = 2;
    matrix.rows = 4;
    matrix.columns = 4;
    float values[20] = {};
    GLESLogCapture log;
    fake->ClearLog();
    // Sizes are given in bytes but reported in elements of 4 bytes: 80 bytes are 20 elements, of
    // which the 4 by 4 matrix takes 16. Too much data is a warning and the uniform is still set.
    device->SetComputeUniform(program, &matrix, sizeof(values), values);
    EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 20 elements whereas only 16 were expected. The excess data is being discarded."));
    EXPECT_EQ(fake->Count("glProgramUniformMatrix4fv"), 1);
    fake->ClearLog();
    device->SetComputeUniform(program, &matrix, 12 * sizeof(float), values);
    EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 12 elements whereas 16 were expected. Could not set uniform."));
    // With 48 bytes, or 12 elements, the call is refused before it reaches GL, so no partly filled
    // matrix is uploaded.
    EXPECT_EQ(fake->TotalCalls(), 0);

    struct Case
    {
        int baseType, rows, columns;
        const char* entry;
    };
    // One row means a vector with as many components as columns; more rows mean a matrix. GL names
    // matrices by columns first, so 3 rows and 2 columns become Matrix2x3. Base types 0, 1 and 5
    // select the fv, iv and uiv entry points.
    for (const Case& c : {Case{0, 1, 3, "glProgramUniform3fv"}, Case{1, 1, 2, "glProgramUniform2iv"}, Case{5, 1, 1, "glProgramUniform1uiv"},
                          Case{0, 3, 2, "glProgramUniformMatrix2x3fv"}, Case{0, 3, 3, "glProgramUniformMatrix3fv"}})
    {
        ComputeShaderUniform uniform;
        uniform.baseType = c.baseType;
        uniform.rows = c.rows;
        uniform.columns = c.columns;
        fake->ClearLog();
        device->SetComputeUniform(program, &uniform, 16 * sizeof(float), values);
        EXPECT_EQ(fake->Count(c.entry), 1) << c.entry;
        // The glProgramUniform calls name the program directly, so the one in use does not have to
        // be switched.
        EXPECT_EQ(fake->Count("glUseProgram"), 0);
    }
    device->DestroyComputeProgram(program);
}

TEST_F(GfxDeviceGLESComputeTest, RandomWriteSlotEightWarnsAndChangesNothing)
{
    GLESLogCapture log;
    // Valid slots are 0 to 7, so 8 and -1 test just past either end, each giving one message. The
    // test makes no resource with id 5: setting a slot records the id without needing the buffer
    // to exist.
    device->SetRandomWriteTargetTexture(8, TextureID(5));
    device->SetRandomWriteTargetBuffer(-1, ComputeBufferID(5));
    EXPECT_EQ(log.entries.size(), 2u);
    EXPECT_TRUE(log.Contains("Random write target index out of bounds"));
    EXPECT_FALSE(device->HasRandomWriteTargets());
    device->SetRandomWriteTargetBuffer(7, ComputeBufferID(5));
    EXPECT_TRUE(device->HasRandomWriteTargets());
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasRandomWriteTargets());
}

TEST_F(GfxDeviceGLESComputeTest, ACounterTakesItsSlotAndASecondBufferAtTheSameOffsetCopiesTheFirstValueBack)
{
    BufferGLES* first = ComputeBuffer(0x40);
    BufferGLES* second = ComputeBuffer(0x40);
    // The upper 32 bits hold the byte offset 8 and the low bit is set. Counters are 4 bytes each,
    // so offset 8 is slot 2 of the shared buffer.
    const uint64_t atOffset8 = (uint64_t(8) << 32) | 1;
    fake->ClearLog();
    device->BindComputeBuffer(first->GetDesc().computeBufferID, 0, atOffset8, true, false);
    EXPECT_EQ(first->GetComputeRecord()->sharedCounterSlot, 2);
    const GLuint shared = device->GetSharedCounterBuffer();
    ASSERT_NE(shared, 0u);
    std::vector<fakegl::Call> copies = fake->CallsOf("glCopyBufferSubData");
    // In glCopyBufferSubData, argument 2 is the read offset and argument 3 the write offset.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args[3], 8); // into slot 2

    fake->ClearLog();
    device->BindComputeBuffer(second->GetDesc().computeBufferID, 1, atOffset8, true, false);
    copies = fake->CallsOf("glCopyBufferSubData");
    // The order matters: the first buffer's value must leave slot 2 before the second's is copied
    // in, or it would be overwritten and lost. The evicted buffer then has slot -1, so its own
    // counter holds the current value again.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].args[2], 8); // the first buffer's value out of slot 2
    EXPECT_EQ(copies[0].args[3], 0); // into its own counter
    EXPECT_EQ(copies[1].args[3], 8); // the second buffer's value into slot 2
    EXPECT_EQ(first->GetComputeRecord()->sharedCounterSlot, -1);
    EXPECT_EQ(second->GetComputeRecord()->sharedCounterSlot, 2);
}

TEST_F(GfxDeviceGLESComputeTest, AnSRGBTextureBoundAsAnImageUsesItsLinearView)
{
    const TextureID texture = device->CreateTextureID();
    const uint8_t texels[4 * 4 * 4] = {};
    device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 4, 4, kFormatRGBA8_SRGB, 1, 0, 0);
    fake->ClearLog();
    // GLES has no sRGB formats for image units, so the binding goes through a view of the same
    // texels as GL_RGBA8. Binding twice shows that the view is kept in secondName and not made
    // anew.
    device->BindImage(texture, 1, 0);
    device->BindImage(texture, 1, 0);
    ASSERT_EQ(fake->Count("glTextureViewOES"), 1);
    EXPECT_EQ(fake->CallsOf("glTextureViewOES")[0].args[3], GL_RGBA8);
    const std::vector<fakegl::Call> images = fake->CallsOf("glBindImageTexture");
    ASSERT_EQ(images.size(), 2u);
    const GLuint view = GetTextureRecord(texture)->secondName;
    EXPECT_NE(view, 0u);
    EXPECT_EQ(images[0].args[1], view);
    EXPECT_EQ(images[0].args[6], GL_RGBA8);
    device->DeleteTexture(texture);
}

TEST_F(GfxDeviceGLESComputeTest, AnImagesViewFollowsTheTextureRegisteredUnderItsIdAndGoesWithTheRegistration)
{
    // Made-up names standing for textures created outside the device, which the device must not
    // delete.
    constexpr GLuint kFirst = 0x3A00;
    constexpr GLuint kSecond = 0x3B00;
    const TextureID texture = device->CreateTextureID();
    const uint8_t texels[4 * 4 * 4] = {};
    device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 4, 4, kFormatRGBA8_SRGB, 1, 0, 0);
    device->BindImage(texture, 1, 0);
    ASSERT_NE(GetTextureRecord(texture)->secondName, 0u);

    // Each texture registered over the id: the view of the texture it
    // replaces goes (the device made it), and the image binds a view of the
    // new one. The first replaces the upload's texture, the second a
    // registered one.
    for (const GLuint registered : {kFirst, kSecond})
    {
        // Read before registering, because the record's view is replaced afterwards and could no
        // longer be compared.
        const GLuint replacedView = GetTextureRecord(texture)->secondName;
        fake->ClearLog();
        device->RegisterNativeTexture(texture, reinterpret_cast<void*>(uintptr_t{registered}), kTexDim2D);
        // On the first pass the view and the uploaded texture both belong to the device, so there
        // are two deletions. On the second the replaced texture is the registered 0x3A00, so only
        // its view is deleted.
        EXPECT_EQ(fake->Count("glDeleteTextures"), registered == kFirst ? 2 : 1) << std::hex << registered;
        device->BindImage(texture, 1, 0);
        const std::vector<fakegl::Call> views = fake->CallsOf("glTextureViewOES");
        ASSERT_EQ(views.size(), 1u) << std::hex << registered;
        // Argument 2 of glTextureView is the original texture, which shows that the new view was
        // made from the texture just registered and not from the replaced one.
        EXPECT_EQ(views[0].args[2], registered);
        const std::vector<fakegl::Call> images = fake->CallsOf("glBindImageTexture");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_NE(images[0].args[1], replacedView) << std::hex << registered;
        EXPECT_EQ(images[0].args[1], GetTextureRecord(texture)->secondName);
    }

    // The view is the device's own: it goes with the registration, the
    // registered texture stays.
    fake->ClearLog();
    device->UnregisterNativeTexture(texture);
    EXPECT_EQ(fake->Count("glDeleteTextures"), 1) << "the view, not the registered texture";
}

TEST_F(GfxDeviceGLESComputeTest, AFailedMapForReadingCopiesNothingAndLogsAnError)
{
    BufferGLES* buffer = ComputeBuffer(0x10, 16);
    uint8_t destination[16];
    // Fills the destination with a known byte, so that any write during the failed read would
    // show.
    std::memset(destination, 0x5A, sizeof(destination));
    fake->mapFails = true;
    GLESLogCapture log;
    device->GetComputeBufferData(buffer, destination, sizeof(destination), 0);
    EXPECT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].type, kLogTypeError);
    for (uint8_t value : destination)
        EXPECT_EQ(value, 0x5A);
    fake->mapFails = false;
    device->GetComputeBufferData(buffer, destination, sizeof(destination), 0);
    // Any value other than 0x5A shows that this time bytes were copied.
    EXPECT_EQ(destination[0], 0xCD);
    // The capture still holds the message from the failed map, so it is emptied before counting
    // again. Reading 16 bytes from offset 8 would end at 24 in a 16 byte buffer, which gives one
    // new message.
    log.entries.clear();
    device->GetComputeBufferData(buffer, destination, sizeof(destination), 8);
    EXPECT_EQ(log.entries.size(), 1u);
}
} // namespace
