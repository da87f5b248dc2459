#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceWorkerTestSupport.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Matrix4x4.h"

// Display lists of the threaded client: recorded once, replayed at each call
// with the values that depend on the caller patched in.
namespace
{
// A property sheet as the patching reads it: named values of a kind at byte
// offsets of one value block.
struct TestSheet
{
    struct Property
    {
        int32_t kind;
        int32_t nameID;
        int32_t offset;
        int32_t arraySize;
    };
    std::vector<Property> properties;
    std::vector<uint8_t> bytes;

    template <class T> int32_t Add(int32_t kind, int32_t nameID, const std::vector<T>& values)
    {
        const int32_t offset = static_cast<int32_t>(bytes.size());
        bytes.resize(bytes.size() + values.size() * sizeof(T));
        std::memcpy(bytes.data() + offset, values.data(), values.size() * sizeof(T));
        static const size_t kElementSizes[5] = {4, 16, 64, 24, 4};
        properties.push_back({kind, nameID, offset, static_cast<int32_t>(values.size() * sizeof(T) / kElementSizes[kind])});
        return offset;
    }
    const ShaderPropertySheet* AsSheet() const { return reinterpret_cast<const ShaderPropertySheet*>(this); }
};

const TestSheet& SheetOf(const ShaderPropertySheet* sheet)
{
    return *reinterpret_cast<const TestSheet*>(sheet);
}

bool FindTestProperty(const ShaderPropertySheet* sheet, int32_t kind, int32_t nameID, int32_t* outOffset, int32_t* outArraySize)
{
    if (sheet == nullptr)
        return false;
    for (const TestSheet::Property& property : SheetOf(sheet).properties)
    {
        if (property.kind == kind && property.nameID == nameID)
        {
            *outOffset = property.offset;
            *outArraySize = property.arraySize;
            return true;
        }
    }
    return false;
}

const uint8_t* TestSheetBytes(const ShaderPropertySheet* sheet, size_t* outSize)
{
    *outSize = sheet != nullptr ? SheetOf(sheet).bytes.size() : 0;
    return sheet != nullptr ? SheetOf(sheet).bytes.data() : nullptr;
}

void InstallTestSheetServices(GfxDeviceServices& services)
{
    services.findShaderSheetProperty = &FindTestProperty;
    services.shaderSheetValueBytes = &TestSheetBytes;
}

GpuProgramPatchEntry MakeEntry(uint64_t position, int32_t nameID, int32_t sourcePosition, uint16_t known, uint16_t count)
{
    GpuProgramPatchEntry entry{};
    entry.position = position;
    entry.nameID = nameID;
    entry.sourcePosition = sourcePosition;
    entry.availableCount = known;
    entry.declaredCount = count;
    return entry;
}

std::vector<uint8_t> FloatBytes(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> MatrixBytes(const std::vector<Matrix4x4f>& matrices)
{
    std::vector<uint8_t> bytes(matrices.size() * sizeof(Matrix4x4f));
    std::memcpy(bytes.data(), matrices.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> WordBytes(const std::vector<int32_t>& words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

Matrix4x4f Scale(float s)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = s;
    return m;
}

constexpr int32_t kFloatsName = 101;
constexpr int32_t kVectorName = 102;
constexpr int32_t kMatricesName = 103;
constexpr int32_t kMissingName = 199;
constexpr int32_t kIntegerName = 104;
constexpr int32_t kBuiltinVector = 0x40000000;
constexpr int32_t kBuiltinMatrix = static_cast<int32_t>(0x80000000u);
constexpr int32_t kBuiltinTexture = static_cast<int32_t>(0xC0000000u);
} // namespace

// The values one entry gets for the caller's sheet: what the sheet holds,
// up to the elements the recorded command expects; floats and vectors 0 and
// matrices identity for the rest; built-in references from the built-in
// values whatever the sheet holds; missing names and places outside the
// sheet or the built-in tables give the defaults.
TEST(ThreadedDisplayListTest, PatchValuesComeFromTheSheetOrTheBuiltinValues)
{
    ScopedGfxDeviceEnvironment environment;
    Seam<GfxDeviceServices>::ScopedOverride services;
    InstallTestSheetServices(*services);

    TestSheet sheet;
    sheet.Add<float>(kGpuPatchFloats, kFloatsName, {1.5f, 2.5f});
    sheet.Add<float>(kGpuPatchVectors, kVectorName, {1, 2, 3, 4});
    sheet.Add<Matrix4x4f>(kGpuPatchMatrices, kMatricesName, {Scale(2)});
    const int32_t knownFloats = sheet.Add<float>(kGpuPatchFloats, 105, {7, 8, 9});
    const int32_t textureAt = sheet.Add<int32_t>(kGpuPatchTextures, 106, {41, 2, 1, 0, 1, -1});
    sheet.Add<int32_t>(kGpuPatchBuffers, kIntegerName, {77});
    const int32_t integerAt = sheet.Add<int32_t>(kGpuPatchBuffers, 107, {88});

    BuiltinShaderValues builtins;
    builtins.vectors[5] = Vector4f(5, 6, 7, 8);
    builtins.vectors[6] = Vector4f(9, 10, 11, 12);
    builtins.matrices[1] = Scale(3);
    builtins.textures[2].textureID = 55;
    builtins.textures[2].multisampled = 1;

    struct Case
    {
        const char* what;
        int kind;
        GpuProgramPatchEntry entry;
        std::vector<uint8_t> expected;
    };
    GpuProgramPatchEntry builtinTexture = MakeEntry(0, kBuiltinTexture | 2, 2, 1, 1);
    builtinTexture.parameterIndex = 3;
    builtinTexture.samplerIndex = 4;
    GpuProgramPatchEntry sheetTexture = MakeEntry(0, 106, textureAt, 1, 1);
    sheetTexture.parameterIndex = 6;
    sheetTexture.samplerIndex = 7;
    const std::vector<uint8_t> zeros16(16, 0);
    const Case cases[] = {
        {"a float array short of its tail", kGpuPatchFloats, MakeEntry(0, kFloatsName, -1, 0, 4), FloatBytes({1.5f, 2.5f, 0, 0})},
        {"a matrix array short of its tail", kGpuPatchMatrices, MakeEntry(0, kMatricesName, -1, 0, 2),
         MatrixBytes({Scale(2), Matrix4x4f::identity})},
        {"a vector more than the sheet holds", kGpuPatchVectors, MakeEntry(0, kVectorName, -1, 0, 2), FloatBytes({1, 2, 3, 4, 0, 0, 0, 0})},
        {"a missing float", kGpuPatchFloats, MakeEntry(0, kMissingName, -1, 0, 2), FloatBytes({0, 0})},
        {"a missing vector", kGpuPatchVectors, MakeEntry(0, kMissingName, -1, 0, 1), FloatBytes({0, 0, 0, 0})},
        {"a missing matrix", kGpuPatchMatrices, MakeEntry(0, kMissingName, -1, 0, 1), MatrixBytes({Matrix4x4f::identity})},
        {"a missing texture", kGpuPatchTextures, MakeEntry(0, kMissingName, -1, 1, 1), zeros16},
        {"a missing integer", kGpuPatchBuffers, MakeEntry(0, kMissingName, -1, 1, 1), WordBytes({0})},
        {"floats at a known offset, as many as known", kGpuPatchFloats, MakeEntry(0, 105, knownFloats, 2, 3), FloatBytes({7, 8, 0})},
        {"built-in vectors", kGpuPatchVectors, MakeEntry(0, kBuiltinVector | 5, 5, 0, 2), FloatBytes({5, 6, 7, 8, 9, 10, 11, 12})},
        {"a built-in matrix whatever the sheet holds", kGpuPatchMatrices, MakeEntry(0, kBuiltinMatrix | 1, 1, 0, 1),
         MatrixBytes({Scale(3)})},
        {"built-in vectors past the table's end", kGpuPatchVectors, MakeEntry(0, kBuiltinVector | 120, 120, 0, 2),
         FloatBytes({0, 0, 0, 0, 0, 0, 0, 0})},
        {"a built-in index outside the table", kGpuPatchMatrices, MakeEntry(0, kBuiltinMatrix | 500, 500, 0, 1),
         MatrixBytes({Matrix4x4f::identity})},
        {"a known offset outside the sheet", kGpuPatchFloats, MakeEntry(0, 105, 100000, 2, 2), FloatBytes({0, 0})},
        {"a built-in texture", kGpuPatchTextures, builtinTexture, WordBytes({3, 4, 1, 55})},
        {"a texture of the sheet", kGpuPatchTextures, sheetTexture, WordBytes({6, 7, 1, 41})},
        {"an integer by name", kGpuPatchBuffers, MakeEntry(0, kIntegerName, -1, 1, 1), WordBytes({77})},
        {"an integer at a known offset", kGpuPatchBuffers, MakeEntry(0, 107, integerAt, 1, 1), WordBytes({88})},
    };
    for (const Case& c : cases)
    {
        RecordingContext context;
        context.patches.entries[c.kind].push_back(c.entry);
        const std::vector<uint8_t> data(c.expected.size(), 0xEE);
        ThreadedDisplayList* list = ThreadedDisplayList::Create(kMemGfxDevice, data.data(), static_cast<uint32_t>(data.size()), context);
        ASSERT_EQ(list->GetPatchBlockSize(c.kind), c.expected.size()) << c.what;
        std::vector<uint8_t> block(c.expected.size(), 0xCD);
        list->WritePatchValues(c.kind, sheet.AsSheet(), builtins, block.data());
        EXPECT_EQ(block, c.expected) << c.what;
        // The call's block lands at the entry's place in the recorded bytes.
        list->ApplyPatchValues(c.kind, block.data());
        EXPECT_EQ(std::vector<uint8_t>(list->GetData().begin(), list->GetData().end()), c.expected) << c.what;
        list->Release();
    }
}

// Without a sheet every looked-up value takes its default; a place past the
// recorded bytes is not written.
TEST(ThreadedDisplayListTest, WithoutASheetNamesTakeTheirDefaultsAndPlacesOutsideTheBytesAreLeft)
{
    ScopedGfxDeviceEnvironment environment;
    Seam<GfxDeviceServices>::ScopedOverride services;
    InstallTestSheetServices(*services);
    RecordingContext context;
    context.patches.entries[kGpuPatchMatrices].push_back(MakeEntry(0, kMatricesName, -1, 0, 1));
    context.patches.entries[kGpuPatchFloats].push_back(MakeEntry(60, kFloatsName, -1, 0, 2));
    const std::vector<uint8_t> data(64, 0xEE);
    ThreadedDisplayList* list = ThreadedDisplayList::Create(kMemGfxDevice, data.data(), 64, context);
    BuiltinShaderValues builtins;
    std::vector<uint8_t> block(64);
    list->WritePatchValues(kGpuPatchMatrices, nullptr, builtins, block.data());
    EXPECT_EQ(block, MatrixBytes({Matrix4x4f::identity}));
    list->ApplyPatchValues(kGpuPatchMatrices, block.data());
    std::vector<uint8_t> floats(8, 0x11);
    list->ApplyPatchValues(kGpuPatchFloats, floats.data());
    EXPECT_EQ(std::vector<uint8_t>(list->GetData().begin(), list->GetData().end()), MatrixBytes({Matrix4x4f::identity}));
    list->Release();
}

namespace
{
// The client of the fixture as the main-thread device, which display lists
// call through.
class DisplayListTest : public GfxDeviceWorkerTest
{
protected:
    void SetUp() override
    {
        GfxDeviceWorkerTest::SetUp();
        m_SavedDevice = HasGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(m_Client);
    }
    void TearDown() override
    {
        SetGfxDevice(m_SavedDevice);
        GfxDeviceWorkerTest::TearDown();
    }

    // Performs what the live stream holds.
    void RunAll()
    {
        ThreadedStreamBuffer& live = *m_Client->GetLiveStream();
        live.WriteSubmitData();
        while (live.GetReadPosition() != live.GetWritePosition())
            m_Worker->RunCommand(live);
        GfxDeviceWorker::PublishReadPosition(live);
    }

    GfxDevice* m_SavedDevice = nullptr;
};

const uint8_t kTexels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The commands of the lists below, as the back end receives them.
void StateCommands(GfxDevice& device)
{
    device.SetViewport(RectInt(1, 2, 30, 40));
    device.Clear(1, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
}

void UploadCommands(GfxDevice& device)
{
    device.SetViewport(RectInt(3, 4, 5, 6));
    // By pointer (bit 0 of the flags), so that the back end sees the same data.
    device.UploadTexture2D(TextureID(12), kTexDim2D, kTexels, sizeof(kTexels), 2, 2, static_cast<GraphicsFormat>(4), 1, 1, 0);
}
} // namespace

// A list of replayable commands: recorded once into the list (nothing reaches
// the back end while it is recorded), then performed at its first call by
// EndRecording and at every later call, each time the same calls as made
// directly; every call's reference is dropped once the render thread has
// replayed it.
TEST_F(DisplayListTest, AListIsPerformedAtEachCallAsTheDirectCalls)
{
    StateCommands(*m_Backend);
    const std::vector<std::string> direct = Calls();
    m_Backend->ClearLog();

    ASSERT_TRUE(m_Client->BeginRecording());
    EXPECT_TRUE(m_Client->IsRecording());
    EXPECT_EQ(m_Client->GetRecordingDepth(), 1);
    StateCommands(*m_Client);
    RunAll();
    EXPECT_TRUE(Calls().empty());
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(m_Client->IsRecording());
    EXPECT_EQ(m_Client->GetRecordingDepth(), 0);
    EXPECT_EQ(m_Client->GetCurrentStream(), m_Client->GetLiveStream());
    EXPECT_EQ(list->GetRefCount(), 2);
    RunAll();
    EXPECT_EQ(Calls(), direct);
    EXPECT_EQ(list->GetRefCount(), 1);

    m_Backend->ClearLog();
    list->Call(nullptr);
    list->Call(nullptr);
    RunAll();
    std::vector<std::string> twice = direct;
    twice.insert(twice.end(), direct.begin(), direct.end());
    EXPECT_EQ(Calls(), twice);
    EXPECT_EQ(list->GetRefCount(), 1);
    list->Release();
}

// A recording that holds a command which cannot be replayed (a texture
// upload) is performed once by EndRecording, which then answers false and
// gives no list: with a render thread and without one (mode 1, where the
// list is performed at once).
TEST_F(DisplayListTest, EndRecordingAfterAnUploadPerformsItOnceAndGivesNoList)
{
    UploadCommands(*m_Backend);
    const std::vector<std::string> direct = Calls();
    m_Backend->ClearLog();

    ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(0x10));
    ASSERT_TRUE(m_Client->BeginRecording());
    UploadCommands(*m_Client);
    EXPECT_FALSE(m_Client->EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    RunAll();
    EXPECT_EQ(Calls(), direct);

    // Mode 1: a client without a render thread.
    m_Backend->ClearLog();
    SetThreadingMode(1);
    GfxDeviceClient* single = new GfxDeviceClient(kMemGfxDevice, GfxDeviceClient::kCreationFlagNoWait, kRingSize, nullptr);
    single->GetWorker()->m_Device = m_Backend;
    single->SetRealGfxDevice(m_Backend);
    SetGfxDevice(single);
    m_Backend->ClearLog();
    list = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(0x10));
    ASSERT_TRUE(single->BeginRecording());
    UploadCommands(*single);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(single->EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(Calls(), direct);
    SetGfxDevice(m_Client);
    GfxDeviceWorker* singleWorker = single->GetWorker();
    delete single;
    // The back end is the fixture's.
    singleWorker->m_Device = nullptr;
    delete singleWorker;
    SetThreadingMode(2);
}

// While a list is recorded the stencil reference and the active stages are
// the list's; a call leaves the client with the ones the list ended with.
TEST_F(DisplayListTest, TheListsStencilReferenceAndStagesAreTheClientsAfterACall)
{
    m_Client->StoreStencilRef(3);
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->StoreStencilRef(9);
    EXPECT_EQ(m_Client->GetStencilRef(), 3);
    EXPECT_EQ(m_Client->GetCurrentRecordingContext().stencilRef, 9);
    const bool stages[kGfxShaderStageCount] = {true, false, false, false, true, false};
    m_Client->RestoreActiveShaderStages(stages);
    EXPECT_TRUE(m_Client->IsShaderStageActive(4));
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    RunAll();
    EXPECT_EQ(m_Client->GetStencilRef(), 9);
    // The list set no shaders: the live stages are left as they were.
    EXPECT_FALSE(m_Client->IsShaderStageActive(4));
    list->Release();
}

namespace
{
std::vector<std::vector<float>> s_SeenValues;
bool s_WriterNotReplayable = false;

// Stage 0 has a program; its values are two floats (a name the caller's
// sheet gives at each call) after a 4-byte header.
bool OneStageProgram(const GfxShaderStageEntry*, int stage, GpuProgram** outProgram, GpuProgramParameters** outParameters, int32_t* outKind)
{
    *outProgram = stage == 0 ? reinterpret_cast<GpuProgram*>(uintptr_t(0x5000)) : nullptr;
    *outParameters = stage == 0 ? reinterpret_cast<GpuProgramParameters*>(uintptr_t(0x6000)) : nullptr;
    *outKind = 1;
    return *outProgram != nullptr;
}

void OneStageValues(const GfxShaderStageEntry*, int, const ShaderPropertySheet*, dynamic_array<uint8_t>& buffer, uint64_t patchBase,
                    GpuProgramPatchList* patches, bool* notReplayable)
{
    const uint32_t header = 0x00020000u;
    const float recorded[2] = {-1.0f, -1.0f};
    const size_t at = buffer.size();
    buffer.resize_uninitialized(at + 12);
    std::memcpy(buffer.data() + at, &header, 4);
    std::memcpy(buffer.data() + at + 4, recorded, 8);
    if (patches != nullptr)
    {
        patches->entries[kGpuPatchFloats].push_back(MakeEntry(patchBase + at + 4, kFloatsName, -1, 0, 2));
        patches->totals[kGpuPatchFloats] += 2;
    }
    if (notReplayable != nullptr)
        *notReplayable = s_WriterNotReplayable;
}

void SeeFloats(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint8_t* const* values = call.Get<const uint8_t* const*>(2);
    std::vector<float> floats(2);
    std::memcpy(floats.data(), values[0] + 4, 8);
    s_SeenValues.push_back(floats);
}
} // namespace

// Shader values recorded in a list are patched at each call from the sheet
// that call gives: a sheet lacking the array's tail gives 0 for it, one
// without the name 0 throughout. A value writer that says its values cannot
// be replayed makes EndRecording drop the list.
TEST_F(DisplayListTest, RecordedShaderValuesArePatchedFromEachCallsSheet)
{
    Seam<GfxDeviceServices>::ScopedOverride services;
    InstallTestSheetServices(*services);
    services->getShaderStageProgram = &OneStageProgram;
    services->writeShaderStageValues = &OneStageValues;
    m_Backend->SetHook(kGfxOpSetShadersThreadable, &SeeFloats, nullptr);
    s_SeenValues.clear();
    s_WriterNotReplayable = false;
    TestSheet full;
    full.Add<float>(kGpuPatchFloats, kFloatsName, {4.0f, 5.0f});
    TestSheet shortOne;
    shortOne.Add<float>(kGpuPatchFloats, kFloatsName, {6.0f});
    const TestSheet empty;

    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetShadersMainThread(reinterpret_cast<const GfxShaderStageEntry*>(uintptr_t(0x8000)), nullptr, nullptr);
    EXPECT_EQ(m_Client->GetCurrentRecordingContext().patches.entries[kGpuPatchFloats].size(), 1u);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, full.AsSheet()));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->HasShadersSet());
    EXPECT_TRUE(m_Client->IsShaderStageActive(0));
    EXPECT_EQ(list->GetPatches().totals[kGpuPatchFloats], 2u);
    // A call is its id, the list (8-byte aligned) and one block per kind
    // with entries: here the two floats.
    RunAll();
    const uint32_t before = Stream().GetWritePosition();
    list->Call(shortOne.AsSheet());
    EXPECT_EQ(Stream().GetWritePosition(), ((before + 4 + 7) & ~7u) + 8 + 8);
    list->Call(empty.AsSheet());
    RunAll();
    EXPECT_EQ(s_SeenValues, (std::vector<std::vector<float>>{{4.0f, 5.0f}, {6.0f, 0.0f}, {0.0f, 0.0f}}));

    // Performed at once while this thread holds the device.
    s_SeenValues.clear();
    m_Client->BeginThreadAccess();
    RunAll();
    list->Call(full.AsSheet());
    m_Client->EndThreadAccess();
    RunAll();
    EXPECT_EQ(s_SeenValues, (std::vector<std::vector<float>>{{4.0f, 5.0f}}));
    list->Release();

    s_SeenValues.clear();
    s_WriterNotReplayable = true;
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetShadersMainThread(reinterpret_cast<const GfxShaderStageEntry*>(uintptr_t(0x8000)), nullptr, nullptr);
    list = nullptr;
    EXPECT_FALSE(m_Client->EndRecording(&list, full.AsSheet()));
    EXPECT_EQ(list, nullptr);
    RunAll();
    EXPECT_EQ(s_SeenValues, (std::vector<std::vector<float>>{{4.0f, 5.0f}}));
}

// The command table: a call carries the list and its values after it, the
// end of a list has no payload.
TEST(ThreadedDisplayListTest, TheListCommandsAreInTheTable)
{
    EXPECT_STREQ(GetGfxCommandName(kGfxCommandCallDisplayList), "CallDisplayList");
    EXPECT_EQ(static_cast<int>(kGfxCommandCallDisplayList), 10136);
    EXPECT_EQ(static_cast<int>(kGfxCommandEndDisplayList), 10137);
}

// The device's hand-over while a list is recorded goes through the live ring
// (in the list the render thread would never see it and the caller would
// wait for ever); what the caller does while it holds the device is
// performed at once, and the list records again after it.
TEST_F(DisplayListTest, AHandOverWhileAListIsRecordedGoesThroughTheLiveRing)
{
    ASSERT_TRUE(m_Client->BeginRecording());
    ThreadedStreamBuffer* listStream = m_Client->GetCurrentStream();
    ASSERT_NE(listStream, m_Client->GetLiveStream());
    const uint32_t listBefore = listStream->GetWritePosition();
    const uint32_t liveBefore = m_Client->GetLiveStream()->GetWritePosition();
    m_Client->BeginThreadAccess();
    EXPECT_GT(m_Client->GetLiveStream()->GetWritePosition(), liveBefore);
    EXPECT_EQ(listStream->GetWritePosition(), listBefore);
    RunAll();
    m_Backend->ClearLog();
    m_Client->SetViewport(RectInt(1, 1, 2, 2));
    EXPECT_EQ(Calls(), std::vector<std::string>{"SetViewport(1,1,2,2)"});
    m_Client->EndThreadAccess();
    EXPECT_EQ(m_Client->GetCurrentStream(), listStream);
    EXPECT_EQ(listStream->GetWritePosition(), listBefore);
    RunAll();
    m_Backend->ClearLog();
    m_Client->SetViewport(RectInt(3, 3, 4, 4));
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    EXPECT_TRUE(m_Client->IsRecordingCommands());
    RunAll();
    EXPECT_EQ(Calls(), std::vector<std::string>{"SetViewport(3,3,4,4)"});
    list->Release();
}

// Every command whose effect a list cannot replay (uploads, copies, names,
// program and parameter destruction, compute data) makes
// EndRecording drop the list; state and draws do not.
TEST_F(DisplayListTest, CommandsThatCannotBeReplayedDropTheList)
{
    static const uint8_t bytes[64] = {};
    GfxBuffer* buffer = MakeBuffer(64);
    RunAll();
    struct Case
    {
        const char* what;
        std::function<void()> call;
        bool replayable;
    };
    const Case cases[] = {
        {"a viewport and a clear", [&] { StateCommands(*m_Client); }, true},
        {"a 2D upload", [&] { m_Client->UploadTexture2D(TextureID(12), kTexDim2D, bytes, 16, 2, 2, GraphicsFormat(4), 1, 0, 0); }, false},
        {"a sub-image upload", [&] { m_Client->UploadTextureSubData2D(TextureID(12), bytes, 16, 0, 0, 0, 2, 2, GraphicsFormat(4), 0); },
         false},
        {"a cube upload", [&] { m_Client->UploadTextureCube(TextureID(12), bytes, 24, 4, 1, GraphicsFormat(4), 1, 0); }, false},
        {"a 3D upload", [&] { m_Client->UploadTexture3D(TextureID(12), bytes, 8, 1, 2, 1, GraphicsFormat(4), 1, 0); }, false},
        {"a 2D-array upload", [&] { m_Client->UploadTexture2DArray(TextureID(12), bytes, 8, 1, 2, 2, GraphicsFormat(4), 1, 0); }, false},
        {"a cube-array upload", [&] { m_Client->UploadTextureCubeArray(TextureID(12), bytes, 4, 1, 1, GraphicsFormat(4), 1, 0); }, false},
        {"a sparse tile", [&] { m_Client->UploadSparseTextureTile(TextureID(12), 0, 0, 0, bytes, 16, 8); }, false},
        {"a texture copy", [&] { m_Client->CopyTexture(TextureID(12), TextureID(13)); }, false},
        {"an element copy", [&] { m_Client->CopyTextureElement(TextureID(12), 0, 0, TextureID(13), 0, 0); }, false},
        {"a region copy", [&] { m_Client->CopyTextureRegion(TextureID(12), 0, 0, 0, 0, 1, 1, TextureID(13), 0, 0, 0, 0); }, false},
        {"a texture name", [&] { m_Client->SetTextureName(TextureID(12), "name"); }, false},
        {"a buffer name", [&] { m_Client->SetBufferName(buffer, "name"); }, false},
        {"a program name", [&] { m_Client->SetGpuProgramName(reinterpret_cast<GpuProgram*>(uintptr_t(0x5000)), "name"); }, false},
        {"compute buffer data", [&] { m_Client->SetComputeBufferData(buffer, bytes, 16, 0); }, false},
        {"a parameter block's destruction",
         [&] { m_Client->DestroyGpuProgramParameters(reinterpret_cast<GpuProgramParameters*>(uintptr_t(0x6000))); }, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_Client->BeginRecording()) << c.what;
        c.call();
        ThreadedDisplayList* list = nullptr;
        EXPECT_EQ(m_Client->EndRecording(&list, nullptr), c.replayable) << c.what;
        EXPECT_EQ(list != nullptr, c.replayable) << c.what;
        RunAll();
        if (list != nullptr)
            list->Release();
    }
    m_Client->DeleteBuffer(buffer);
    RunAll();
}

namespace
{
// A back end's compute objects as the tests below see them: programs it
// made, the program its resources were resolved for, and one compute
// buffer's bytes, which reads copy out.
struct ComputeStore
{
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0);
    GfxComputeProgram* resolved = nullptr;
    int resolves = 0;
};
ComputeStore s_Compute;

void StoreComputeData(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint8_t* data = static_cast<const uint8_t*>(call.Get<const void*>(1));
    const uint64_t size = call.Get<uint64_t>(2);
    const uint64_t offset = call.Get<uint64_t>(3);
    for (uint64_t i = 0; data != nullptr && i < size && offset + i < s_Compute.bytes.size(); ++i)
        s_Compute.bytes[static_cast<size_t>(offset + i)] = data[i];
}

void ReadComputeData(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    uint8_t* destination = static_cast<uint8_t*>(call.Get<void*>(1));
    const uint64_t size = call.Get<uint64_t>(2);
    const uint64_t offset = call.Get<uint64_t>(3);
    for (uint64_t i = 0; i < size && offset + i < s_Compute.bytes.size(); ++i)
        destination[i] = s_Compute.bytes[static_cast<size_t>(offset + i)];
}

void SeeResolvedProgram(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_Compute.resolved = call.Get<ComputeProgramHandle>(0);
    ++s_Compute.resolves;
}

// The operation names of the back end's calls, in order.
std::vector<std::string> NamesOf(const std::vector<std::string>& calls)
{
    std::vector<std::string> names;
    for (const std::string& call : calls)
        names.push_back(call.substr(0, call.find('(')));
    return names;
}

// A client without a render thread (mode 1) over the fixture's back end, as
// the main-thread device for its lifetime.
class SingleThreadClient
{
public:
    SingleThreadClient(RecordingGfxDevice& backend, GfxDevice* restore, uint32_t ringSize) : m_Restore(restore)
    {
        SetThreadingMode(1);
        client = new GfxDeviceClient(kMemGfxDevice, GfxDeviceClient::kCreationFlagNoWait, ringSize, nullptr);
        client->GetWorker()->m_Device = &backend;
        client->SetRealGfxDevice(&backend);
        SetGfxDevice(client);
    }
    ~SingleThreadClient()
    {
        SetGfxDevice(m_Restore);
        GfxDeviceWorker* worker = client->GetWorker();
        delete client;
        // The back end is the fixture's.
        worker->m_Device = nullptr;
        delete worker;
        SetThreadingMode(2);
    }
    SingleThreadClient(const SingleThreadClient&) = delete;
    SingleThreadClient& operator=(const SingleThreadClient&) = delete;

    GfxDeviceClient* client = nullptr;

private:
    GfxDevice* m_Restore;
};
} // namespace

// An operation that waits for the render thread while a list is recorded
// comes after what the recording holds before it: those commands are
// performed first, in order, then the operation, then what the recording
// goes on with, each once, and EndRecording gives no list. So a compute
// program made in the recording is the back end's when its resources are
// resolved, and data set in the recording is what a read after it gets.
// With a render thread and without one.
TEST_F(DisplayListTest, AWaitInsideARecordingComesAfterWhatWasRecordedBeforeIt)
{
    m_Backend->SetAnswer(kGfxOpCreateComputeProgram, reinterpret_cast<GfxComputeProgram*>(uintptr_t(0x7000)));
    m_Backend->SetHook(kGfxOpSetComputeBufferData, &StoreComputeData, nullptr);
    m_Backend->SetHook(kGfxOpGetComputeBufferData, &ReadComputeData, nullptr);
    m_Backend->SetHook(kGfxOpResolveComputeProgramResources, &SeeResolvedProgram, nullptr);
    GfxBuffer* buffer = MakeBuffer(4);
    RunAll();
    static const uint8_t kCode[4] = {1, 2, 3, 4};
    static const uint8_t kData[4] = {5, 6, 7, 8};
    const std::vector<std::string> expected = {"SetViewport",          "CreateComputeProgram", "ResolveComputeProgramResources",
                                               "SetComputeBufferData", "GetComputeBufferData", "FinishCommands",
                                               "SetViewport",          "DestroyComputeProgram"};

    struct Case
    {
        const char* what;
        bool threaded;
    };
    const Case cases[] = {{"with a render thread", true}, {"without a render thread (mode 1)", false}};
    for (const Case& c : cases)
    {
        std::unique_ptr<SingleThreadClient> single;
        if (!c.threaded)
            single = std::make_unique<SingleThreadClient>(*m_Backend, m_Client, kRingSize);
        GfxDeviceClient& client = c.threaded ? *m_Client : *single->client;
        s_Compute = ComputeStore();
        m_Backend->ClearLog();

        ASSERT_TRUE(client.BeginRecording()) << c.what;
        client.SetViewport(RectInt(1, 2, 3, 4));
        ComputeProgramHandle program = client.CreateComputeProgram(kCode, sizeof(kCode), "program");
        client.ResolveComputeProgramResources(program, reinterpret_cast<ComputeShaderKernel*>(uintptr_t(0x3500)), nullptr, nullptr, false);
        // The rest of the recording goes live: nothing waits for the list.
        EXPECT_EQ(client.GetCurrentStream(), client.GetLiveStream()) << c.what;
        EXPECT_EQ(client.GetRecordingDepth(), 1) << c.what;
        client.SetComputeBufferData(buffer, kData, sizeof(kData), 0);
        uint8_t read[4] = {};
        client.GetComputeBufferData(buffer, read, sizeof(read), 0);
        client.FinishCommands();
        client.SetViewport(RectInt(5, 6, 7, 8));
        ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(0x10));
        EXPECT_FALSE(client.EndRecording(&list, nullptr)) << c.what;
        EXPECT_EQ(list, nullptr) << c.what;
        EXPECT_EQ(client.GetRecordingDepth(), 0) << c.what;
        EXPECT_EQ(client.IsRecordingCommands(), c.threaded) << c.what;
        RunAll();
        client.DestroyComputeProgram(program);
        RunAll();

        EXPECT_EQ(s_Compute.resolved, reinterpret_cast<GfxComputeProgram*>(uintptr_t(0x7000))) << c.what;
        EXPECT_EQ(s_Compute.resolves, 1) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(read, read + 4), std::vector<uint8_t>(kData, kData + 4)) << c.what;
        EXPECT_EQ(NamesOf(Calls()), expected) << c.what;
    }
    m_Client->DeleteBuffer(buffer);
    RunAll();
}

namespace
{
// A back end's constant-buffer upload frees the blocks it is given, as the
// device's own does.
void FreeConstantBlocks(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const int count = call.Get<int>(1);
    void* const* blocks = call.Get<void* const*>(2);
    for (int i = 0; i < count; ++i)
        FreeMemory(blocks[i], kMemTempAlloc);
}
} // namespace

// A recording that frees or releases an object cannot be replayed (a second
// call would free it again): EndRecording performs it once and gives no
// list, and the release reaches the back end once.
TEST_F(DisplayListTest, ARecordingThatReleasesAnObjectPerformsItOnceAndGivesNoList)
{
    m_Backend->SetAnswer(kGfxOpCreateComputeProgram, reinterpret_cast<GfxComputeProgram*>(uintptr_t(0x7000)));
    m_Backend->SetHook(kGfxOpUpdateConstantBuffers, &FreeConstantBlocks, nullptr);
    static const uint8_t kCode[4] = {1, 2, 3, 4};
    GfxBuffer* buffer = nullptr;
    RenderSurfaceBase* surface = nullptr;
    ComputeProgramHandle program = nullptr;
    ConstantBufferHandle constantBuffers[2] = {};
    ThreadedDisplayList* called = nullptr;
    GPUFence fence;
    fence.AddRef();
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> release;
        GfxOperation operation;
    };
    const Case cases[] = {
        {"a texture's deletion", [] {}, [&] { m_Client->DeleteTexture(TextureID(12)); }, kGfxOpDeleteTexture},
        {"a buffer's deletion", [&] { buffer = MakeBuffer(16); }, [&] { m_Client->DeleteBuffer(buffer); }, kGfxOpDeleteBuffer},
        {"a surface's resources", [&] { surface = m_Client->AllocRenderSurface(true); },
         [&] { m_Client->DestroySurfaceResources(surface); }, kGfxOpDestroySurfaceResources},
        {"a surface's release", [] {}, [&] { m_Client->DeallocRenderSurface(surface); }, kGfxOpDeallocRenderSurface},
        {"a compute program's destruction", [&] { program = m_Client->CreateComputeProgram(kCode, sizeof(kCode), "program"); },
         [&] { m_Client->DestroyComputeProgram(program); }, kGfxOpDestroyComputeProgram},
        {"compute constant buffers' destruction",
         [&]
         {
             const uint32_t sizes[2] = {16, 32};
             m_Client->CreateComputeConstantBuffers(2, sizes, constantBuffers);
         },
         [&] { m_Client->DestroyComputeConstantBuffers(2, constantBuffers); }, kGfxOpDestroyComputeConstantBuffers},
        {"a constant-buffer upload, which frees its blocks", [] {},
         [&]
         {
             void* blocks[1] = {};
             const uint64_t sizes[1] = {16};
             m_Client->AllocConstantBufferMemory(blocks, sizes, 1);
             const ConstantBufferHandle handles[1] = {reinterpret_cast<ConstantBufferHandle>(uintptr_t(0x3000))};
             JobFence jobFence;
             m_Client->UpdateConstantBuffers(jobFence, 1, blocks, handles, sizes);
         },
         kGfxOpUpdateConstantBuffers},
        {"shared mesh data", [] {}, [&] { m_Client->ReleaseSharedMeshData(reinterpret_cast<SharedMeshData*>(uintptr_t(0x3100))); },
         kGfxOpReleaseSharedMeshData},
        {"shared texture data", [] {}, [&] { m_Client->ReleaseSharedTextureData(reinterpret_cast<SharedTextureData*>(uintptr_t(0x3200))); },
         kGfxOpReleaseSharedTextureData},
        // (The back end's release of a null object does nothing.)
        {"a thread-shared object", [] {}, [&] { m_Client->ReleaseThreadSharedObject(nullptr); }, kGfxOpReleaseThreadSharedObject},
        {"a skin pose buffer", [] {}, [&] { m_Client->DeleteGPUSkinPoseBuffer(reinterpret_cast<GPUSkinPoseBuffer*>(uintptr_t(0x3400))); },
         kGfxOpDeleteGPUSkinPoseBuffer},
        {"a native texture's unregistration", [] {}, [&] { m_Client->UnregisterNativeTexture(TextureID(12)); },
         kGfxOpUnregisterNativeTexture},
        {"a GPU fence wait, which carries a reference", [] {}, [&] { m_Client->WaitOnGPUFence(&fence, 1); }, kGfxOpWaitOnGPUFence},
        {"a GPU fence, which carries a reference", [] {}, [&] { m_Client->InsertGPUFence(&fence, 1); }, kGfxOpInsertGPUFence},
        {"a list's call, which carries a reference",
         [&]
         {
             ASSERT_TRUE(m_Client->BeginRecording());
             m_Client->SetViewport(RectInt(1, 2, 3, 4));
             ASSERT_TRUE(m_Client->EndRecording(&called, nullptr));
         },
         [&] { called->Call(nullptr); }, kGfxOpSetViewport},
    };
    for (const Case& c : cases)
    {
        c.prepare();
        RunAll();
        m_Backend->ClearLog();
        ASSERT_TRUE(m_Client->BeginRecording()) << c.what;
        c.release();
        ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(0x10));
        EXPECT_FALSE(m_Client->EndRecording(&list, nullptr)) << c.what;
        EXPECT_EQ(list, nullptr) << c.what;
        RunAll();
        EXPECT_EQ(m_Backend->CountCalls(c.operation), 1) << c.what;
    }
    EXPECT_EQ(fence.refCount.load(), 1);
    ASSERT_NE(called, nullptr);
    EXPECT_EQ(called->GetRefCount(), 1);
    called->Release();
}

// A recording that makes an object of the back end into a client record
// cannot be replayed (a second call would make a second object over the
// same record): EndRecording performs it once and gives no list, and the
// creation reaches the back end once. Were a list given, it is called
// again, so that a creation made twice shows.
TEST_F(DisplayListTest, ARecordingThatMakesAnObjectPerformsItOnceAndGivesNoList)
{
    m_Backend->SetAnswer(kGfxOpCreateComputeProgram, reinterpret_cast<GfxComputeProgram*>(uintptr_t(0x7000)));
    static const uint8_t kCode[4] = {1, 2, 3, 4};
    RenderSurfaceBase* surface = nullptr;
    RenderSurfaceBase* madeSurface = nullptr;
    ComputeProgramHandle program = nullptr;
    ConstantBufferHandle constantBuffers[1] = {};
    // Descriptors no state cache of the client holds yet.
    auto descriptor = [](auto state)
    {
        std::memset(static_cast<void*>(&state), 0x5A, sizeof(state));
        return state;
    };
    struct Case
    {
        const char* what;
        std::function<void()> make;
        GfxOperation operation;
        std::function<void()> cleanUp;
    };
    const Case cases[] = {
        {"a blend state", [&] { m_Client->CreateBlendState(descriptor(GfxBlendState{})); }, kGfxOpCreateBlendState, [] {}},
        {"a depth state", [&] { m_Client->CreateDepthState(descriptor(GfxDepthState{})); }, kGfxOpCreateDepthState, [] {}},
        {"a stencil state", [&] { m_Client->CreateStencilState(descriptor(GfxStencilState{})); }, kGfxOpCreateStencilState, [] {}},
        {"a raster state", [&] { m_Client->CreateRasterState(descriptor(GfxRasterState{})); }, kGfxOpCreateRasterState, [] {}},
        {"a surface", [&] { surface = m_Client->AllocRenderSurface(true); }, kGfxOpAllocRenderSurface, [] {}},
        {"a surface's colour resources", [&] { m_Client->CreateColorSurfaceResources(surface, static_cast<GraphicsFormat>(4)); },
         kGfxOpCreateColorSurfaceResources, [] {}},
        {"a surface's depth resources", [&] { m_Client->CreateDepthSurfaceResources(surface, static_cast<GraphicsFormat>(4)); },
         kGfxOpCreateDepthSurfaceResources, [] {}},
        {"a surface's re-allocation", [&] { m_Client->ReallocRenderSurface(surface, 0.5f, 0.5f); }, kGfxOpReallocRenderSurface,
         [&] { m_Client->DeallocRenderSurface(surface); }},
        {"a colour surface with its resources",
         [&] { madeSurface = m_Client->CreateRenderColorSurface(TextureID(40), 8, 8, 1, 1, kTexDim2D, static_cast<GraphicsFormat>(4), 0); },
         kGfxOpAllocRenderSurface, [&] { m_Client->DestroyRenderSurface(madeSurface); }},
        {"a native texture's registration",
         [&] { m_Client->RegisterNativeTexture(TextureID(41), reinterpret_cast<void*>(uintptr_t(0x3600)), kTexDim2D); },
         kGfxOpRegisterNativeTexture, [&] { m_Client->UnregisterNativeTexture(TextureID(41)); }},
        {"compute constant buffers",
         [&]
         {
             const uint32_t sizes[1] = {16};
             m_Client->CreateComputeConstantBuffers(1, sizes, constantBuffers);
         },
         kGfxOpCreateComputeConstantBuffers, [&] { m_Client->DestroyComputeConstantBuffers(1, constantBuffers); }},
        {"a compute program", [&] { program = m_Client->CreateComputeProgram(kCode, sizeof(kCode), "program"); },
         kGfxOpCreateComputeProgram, [&] { m_Client->DestroyComputeProgram(program); }},
    };
    for (const Case& c : cases)
    {
        m_Backend->ClearLog();
        ASSERT_TRUE(m_Client->BeginRecording()) << c.what;
        c.make();
        ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(0x10));
        EXPECT_FALSE(m_Client->EndRecording(&list, nullptr)) << c.what;
        RunAll();
        if (list != nullptr && list != reinterpret_cast<ThreadedDisplayList*>(uintptr_t(0x10)))
        {
            list->Call(nullptr);
            RunAll();
            list->Release();
        }
        EXPECT_EQ(m_Backend->CountCalls(c.operation), 1) << c.what;
        c.cleanUp();
        RunAll();
    }
}

namespace
{
// A client with a render thread that waits for its replies, over a back end
// of its own (the worker destroys it with the client), as the main-thread
// device for its lifetime.
class RenderThreadClient
{
public:
    RenderThreadClient(GfxDevice* restore, uint32_t ringSize) : m_Restore(restore)
    {
        void* memory =
            AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
        backend = new (memory) RecordingGfxDevice(kMemGfxDevice);
        client = new GfxDeviceClient(kMemGfxDevice, 0, ringSize, nullptr);
        client->GetWorker()->m_Device = backend;
        client->SetRealGfxDevice(backend);
        client->GetWorker()->StartThread();
        SetGfxDevice(client);
    }
    ~RenderThreadClient()
    {
        SetGfxDevice(m_Restore);
        delete client;
    }
    RenderThreadClient(const RenderThreadClient&) = delete;
    RenderThreadClient& operator=(const RenderThreadClient&) = delete;

    // Waits until the render thread has performed everything sent.
    void Drain()
    {
        client->BeginThreadAccess();
        client->EndThreadAccess();
    }

    RecordingGfxDevice* backend = nullptr;
    GfxDeviceClient* client = nullptr;

private:
    GfxDevice* m_Restore;
};

// The back end's calls by name, without the device's hand-overs.
std::vector<std::string> OperationsOf(const RecordingGfxDevice& backend)
{
    std::vector<std::string> names;
    for (const core::string& line : backend.GetOuterCallLines())
    {
        const std::string call = line.c_str();
        const std::string name = call.substr(0, call.find('('));
        if (name != "BeginThreadAccess" && name != "EndThreadAccess")
            names.push_back(name);
    }
    return names;
}
} // namespace

// An operation without a command of its own, called while a list is
// recorded, goes to the back end at once (inside a thread-access round trip
// while a render thread holds it): it is in no list, so the recording cannot
// be replayed, and what the recording holds before it is performed first.
// So a native texture is asked for after the recorded upload, a tier after
// the recorded viewport, a multisampled surface's texture after the surface
// is made; the rest of the recording goes live. With a render thread and
// without one. The geometry and skin pose buffers always go to the back end
// at once and leave the list replayable.
TEST_F(DisplayListTest, AnOperationWithoutACommandComesAfterWhatWasRecordedBeforeIt)
{
    RenderSurfaceBase* surface = nullptr;
    struct Case
    {
        const char* what;
        std::function<void(GfxDeviceClient&)> record;
        std::vector<std::string> expected;
        bool replayable;
    };
    const Case cases[] = {
        {"a native texture pointer after an upload",
         [](GfxDeviceClient& client)
         {
             UploadCommands(client);
             client.GetNativeTexturePointer(TextureID(12));
             client.SetViewport(RectInt(5, 6, 7, 8));
         },
         {"SetViewport", "UploadTexture2D", "GetNativeTexturePointer", "SetViewport"},
         false},
        {"a tier after a viewport",
         [](GfxDeviceClient& client)
         {
             client.SetViewport(RectInt(1, 2, 3, 4));
             client.SetActiveTier(1);
             client.SetViewport(RectInt(5, 6, 7, 8));
         },
         {"SetViewport", "SetActiveTier", "SetViewport"},
         false},
        {"a multisampled surface's texture after the surface",
         [&](GfxDeviceClient& client)
         {
             surface = client.AllocRenderSurface(true);
             surface->samples = 2;
             client.CreateColorSurfaceResources(surface, static_cast<GraphicsFormat>(4));
         },
         {"AllocRenderSurface", "EnsureSurfaceTextureID", "CreateColorSurfaceResources"},
         false},
        {"a geometry buffer",
         [](GfxDeviceClient& client)
         {
             client.SetViewport(RectInt(1, 2, 3, 4));
             GeometryScratch* scratch = nullptr;
             client.CreateGeometryBuffer(&scratch, 64, 0, 0);
         },
         {"CreateGeometryBuffer", "SetViewport"},
         true},
        {"a skin pose buffer",
         [](GfxDeviceClient& client)
         {
             client.SetViewport(RectInt(1, 2, 3, 4));
             client.CreateGPUSkinPoseBuffer();
         },
         {"CreateGPUSkinPoseBuffer", "SetViewport"},
         true},
    };
    for (bool threaded : {true, false})
    {
        for (const Case& c : cases)
        {
            const std::string what = std::string(c.what) + (threaded ? ", with a render thread" : ", without a render thread (mode 1)");
            std::unique_ptr<RenderThreadClient> withThread;
            std::unique_ptr<SingleThreadClient> single;
            if (threaded)
                withThread = std::make_unique<RenderThreadClient>(m_Client, kRingSize);
            else
                single = std::make_unique<SingleThreadClient>(*m_Backend, m_Client, kRingSize);
            GfxDeviceClient& client = threaded ? *withThread->client : *single->client;
            RecordingGfxDevice& backend = threaded ? *withThread->backend : *m_Backend;
            if (threaded)
                withThread->Drain();
            backend.ClearLog();
            surface = nullptr;

            ASSERT_TRUE(client.BeginRecording()) << what;
            c.record(client);
            ThreadedDisplayList* list = nullptr;
            EXPECT_EQ(client.EndRecording(&list, nullptr), c.replayable) << what;
            EXPECT_EQ(list != nullptr, c.replayable) << what;
            EXPECT_EQ(client.GetRecordingDepth(), 0) << what;
            EXPECT_EQ(client.IsRecordingCommands(), threaded) << what;
            if (threaded)
                withThread->Drain();
            EXPECT_EQ(OperationsOf(backend), c.expected) << what;
            if (list != nullptr)
                list->Release();
            if (surface != nullptr)
                client.DeallocRenderSurface(surface);
            if (threaded)
                withThread->Drain();
        }
    }
}

namespace
{
std::atomic<int> s_Viewports{0};

void CountViewport(void*, RecordingGfxDevice&, const GfxRecordedCall&, void*)
{
    s_Viewports.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

// Stopping or destroying the client while a list is recorded: the stop goes
// through the live ring (in the list the render thread would never quit and
// the caller would wait for ever), and what the recording holds so far is
// performed once ahead of it, as before any wait for the render thread.
// After a stop the client forwards, and EndRecording has nothing left and
// gives no list.
TEST_F(DisplayListTest, StoppingOrDestroyingTheClientWhileAListIsRecordedQuitsThroughTheLiveRing)
{
    for (bool destroy : {false, true})
    {
        const std::string what = destroy ? "the client destroyed" : "the render thread stopped";
        auto rig = std::make_unique<RenderThreadClient>(m_Client, kRingSize);
        rig->Drain();
        s_Viewports = 0;
        rig->backend->SetHook(kGfxOpSetViewport, &CountViewport, nullptr);
        GfxDeviceClient& client = *rig->client;
        ASSERT_TRUE(client.BeginRecording()) << what;
        client.SetViewport(RectInt(1, 2, 3, 4));
        {
            HangGuard guard(what, 30);
            if (destroy)
                rig.reset();
            else
                client.StopRenderThread();
        }
        EXPECT_EQ(s_Viewports.load(), 1) << what;
        if (destroy)
            continue;
        EXPECT_FALSE(client.IsThreaded());
        ThreadedDisplayList* list = nullptr;
        EXPECT_FALSE(client.EndRecording(&list, nullptr));
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(client.GetRecordingDepth(), 0);
        client.SetViewport(RectInt(5, 6, 7, 8));
        EXPECT_EQ(s_Viewports.load(), 2);
        HangGuard guard("the stopped client destroyed", 30);
        rig.reset();
    }
}

namespace
{
// Stage 0's values: s_ManyFloats floats by one name after a 4-byte header;
// the back end's calls are seen whole.
size_t s_ManyFloats = 0;

void ManyStageValues(const GfxShaderStageEntry*, int, const ShaderPropertySheet*, dynamic_array<uint8_t>& buffer, uint64_t patchBase,
                     GpuProgramPatchList* patches, bool*)
{
    const uint32_t header = 0x00020000u;
    const size_t at = buffer.size();
    buffer.resize_initialized(at + 4 + s_ManyFloats * 4, 0xFF);
    std::memcpy(buffer.data() + at, &header, 4);
    if (patches != nullptr)
    {
        patches->entries[kGpuPatchFloats].push_back(MakeEntry(patchBase + at + 4, kFloatsName, -1, 0, static_cast<uint16_t>(s_ManyFloats)));
        patches->totals[kGpuPatchFloats] += static_cast<uint32_t>(s_ManyFloats);
    }
}

void SeeManyFloats(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const uint8_t* const* values = call.Get<const uint8_t* const*>(2);
    std::vector<float> floats(s_ManyFloats);
    std::memcpy(floats.data(), values[0] + 4, s_ManyFloats * 4);
    s_SeenValues.push_back(floats);
}
} // namespace

// A call whose patch values are longer than the live ring's in-place blocks
// (half the ring) sends them in pieces, as long uploads go: the render thread
// patches them all and the stream stays in step (a viewport after each call
// reaches the back end). Values from the sheet up to its end, 0 after it; a
// block between half the ring and the ring and one longer than the ring.
TEST_F(DisplayListTest, PatchValuesLongerThanHalfTheRingAreSentInPieces)
{
    Seam<GfxDeviceServices>::ScopedOverride services;
    InstallTestSheetServices(*services);
    services->getShaderStageProgram = &OneStageProgram;
    services->writeShaderStageValues = &ManyStageValues;
    LogCapture log;
    for (size_t floats : {size_t(kRingSize / 4 * 5 / 8), size_t(kRingSize / 4 * 3 / 2)})
    {
        const std::string what = std::to_string(floats * 4) + " bytes of values in a ring of " + std::to_string(kRingSize);
        s_ManyFloats = floats;
        std::vector<float> given(floats - 3);
        for (size_t i = 0; i < given.size(); ++i)
            given[i] = static_cast<float>(i + 1);
        TestSheet sheet;
        sheet.Add<float>(kGpuPatchFloats, kFloatsName, given);
        std::vector<float> expected = given;
        expected.resize(floats, 0.0f);

        RenderThreadClient rig(m_Client, kRingSize);
        ASSERT_GT(floats * 4, rig.client->GetLiveStream()->GetBlockLimit()) << what;
        rig.backend->SetHook(kGfxOpSetShadersThreadable, &SeeManyFloats, nullptr);
        s_Viewports = 0;
        rig.backend->SetHook(kGfxOpSetViewport, &CountViewport, nullptr);
        s_SeenValues.clear();
        HangGuard guard(what, 30);
        ASSERT_TRUE(rig.client->BeginRecording()) << what;
        rig.client->SetShadersMainThread(reinterpret_cast<const GfxShaderStageEntry*>(uintptr_t(0x8000)), nullptr, nullptr);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(rig.client->EndRecording(&list, sheet.AsSheet())) << what;
        ASSERT_NE(list, nullptr) << what;
        rig.client->SetViewport(RectInt(1, 2, 3, 4));
        list->Call(nullptr);
        rig.client->SetViewport(RectInt(1, 2, 3, 4));
        list->Call(sheet.AsSheet());
        rig.client->SetViewport(RectInt(1, 2, 3, 4));
        rig.Drain();
        EXPECT_EQ(s_Viewports.load(), 3) << what;
        ASSERT_EQ(s_SeenValues.size(), 3u) << what;
        EXPECT_EQ(s_SeenValues[0], expected) << what;
        EXPECT_EQ(s_SeenValues[1], std::vector<float>(floats, 0.0f)) << what;
        EXPECT_EQ(s_SeenValues[2], expected) << what;
        list->Release();
    }
    EXPECT_TRUE(log.Messages().empty());
}
