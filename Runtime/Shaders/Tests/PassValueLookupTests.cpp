/*
 * Checks how a property name is turned into the value a pass uses. A value can come from the first
 * sheet, the second sheet, the device's built-in values or a default, and the result's source
 * number tells which one answered. The fixture installs a recording device and two empty sheets,
 * and replaces the lookup of default texture ids so that the expected ids can be worked out by
 * hand. The last test drives a time manager with a clock it moves itself, then reads the time
 * vectors back from the device's built-in values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/PassApplication.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// A unique_ptr would delete its object by default; a sheet has to be given back through Release()
// instead.
struct LookupSheetRelease
{
    void operator()(ShaderPropertySheet* sheet) const { sheet->Release(); }
};
using LookupSheetPtr = std::unique_ptr<ShaderPropertySheet, LookupSheetRelease>;

// Gives every dimension its own id, so a result shows both that the default was taken and for
// which dimension. The ids 42 and 7 that the texture test sets itself then stand for a sheet's
// texture and a built-in one.
int32_t LookupDefaultTextureID(int32_t dimension)
{
    return 100 + dimension;
}

// Kept at file scope because the clock is handed over as a plain function, which cannot capture a
// test's local. A test has to set it before use, since the value outlives the test.
double s_LookupClockNow = 0.0;
double LookupClock()
{
    return s_LookupClockNow;
}

class PassValueLookupTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        SetGfxDevice(&device);
        m_DefaultTextureIDServicesSeam->textureID = &LookupDefaultTextureID;
        first.reset(ShaderPropertySheet::Create(kMemShader));
        second.reset(ShaderPropertySheet::Create(kMemShader));
    }
    void TearDown() override
    {
        // The device is a member and dies only after TearDown, so the global pointer to it is
        // cleared here. The two sheets also live past this point and are released with the
        // fixture.
        SetGfxDevice(nullptr);
        ShaderRegistriesTest::TearDown();
    }

    RecordingGfxDevice device;
    LookupSheetPtr first;
    LookupSheetPtr second;
    Seam<DefaultTextureIDServices>::ScopedOverride m_DefaultTextureIDServicesSeam;
};

TEST_F(PassValueLookupTest, LookUpsAsATable)
{
    // "_Both" holds a different value in each sheet, so the float read back tells which sheet won;
    // "_Second" is missing from the first sheet, so the lookup has to go on to the second.
    first->SetFloat(FastPropertyName("_Both"), 0, 1.0f);
    second->SetFloat(FastPropertyName("_Both"), 0, 2.0f);
    second->SetFloat(FastPropertyName("_Second"), 0, 3.0f);
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    // The slots are written by number but looked up by name below: 75 has to be the slot of
    // "_Time" and 1 that of "velto_MatrixV", or the tagged cases do not read back 5 and 9.
    builtins.vectors[75] = Vector4f(5.0f, 6.0f, 7.0f, 8.0f);
    builtins.matrices[1].m_Data[0] = 9.0f;

    struct Case
    {
        const char* what;
        PropertyValueRef ref;
        int32_t source;
        float firstFloat;
    };
    const int32_t time = FastPropertyName("_Time").index;
    const int32_t view = FastPropertyName("velto_MatrixV").index;
    // The tag bits inside a name's index mark it as a built-in vector or matrix. The cases that
    // pass no sheets at all depend on them, as nothing else could lead to source 2.
    ASSERT_EQ(time & FastPropertyName::kBuiltinTagMask, FastPropertyName::kBuiltinVectorTag);
    ASSERT_EQ(view & FastPropertyName::kBuiltinTagMask, FastPropertyName::kBuiltinMatrixTag);
    const Case cases[] = {
        {"both sheets: the first wins", ResolvePropertyFloat(first.get(), second.get(), FastPropertyName("_Both").index), 0, 1.0f},
        {"second sheet", ResolvePropertyFloat(first.get(), second.get(), FastPropertyName("_Second").index), 1, 3.0f},
        {"name -1", ResolvePropertyVector(first.get(), second.get(), -1), 3, 0.0f},
        {"absent float", ResolvePropertyFloat(first.get(), second.get(), FastPropertyName("_Absent").index), 4, 0.0f},
        {"absent matrix: the default matrix", ResolvePropertyMatrix(first.get(), second.get(), FastPropertyName("_Absent").index), 4, 1.0f},
        {"tagged vector", ResolvePropertyVector(nullptr, nullptr, time), 2, 5.0f},
        {"float of a tagged vector", ResolvePropertyFloat(nullptr, nullptr, time), 2, 5.0f},
        {"tagged matrix", ResolvePropertyMatrix(nullptr, nullptr, view), 2, 9.0f},
        {"absent buffer", ResolvePropertyBuffer(first.get(), second.get(), FastPropertyName("_Absent").index), 4, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.ref.source, c.source) << c.what;
        // Reading one float fits every kind in the table: the float itself, a vector's x, a
        // matrix's first element (1 for the default matrix), and the start of the value given for
        // an absent buffer.
        EXPECT_FLOAT_EQ(*static_cast<const float*>(c.ref.value), c.firstFloat) << c.what;
    }
}

TEST_F(PassValueLookupTest, TexturesByDimension)
{
    first->SetTextureID(FastPropertyName("_Flat"), 42, kTexDim2D, 0);
    TexturePropertyDefault whiteDefault;
    whiteDefault.defaultTextureName = "white";
    // This property has a default name but no texture of its own, so a 2D request goes on to the
    // built-in "white" (source 2, id 7), while a cube request does not match that texture's
    // dimension and ends at the default, 100 + kTexDimCube.
    first->AddTextureProperty(TexturePropertyNames(FastPropertyName("_Unset")), &whiteDefault);
    TexturePropertyDefault plainDefault;
    first->AddTextureProperty(TexturePropertyNames(FastPropertyName("_Plain")), &plainDefault);
    const int32_t white = FastPropertyName("white").index;
    ASSERT_EQ(white & FastPropertyName::kBuiltinTagMask, FastPropertyName::kBuiltinTextureTag);
    // Without its tag bits the name's index is the slot in the built-in texture array.
    BuiltinShaderTexture& builtinWhite = device.GetBuiltinShaderValues().textures[white & FastPropertyName::kBuiltinIndexMask];
    builtinWhite.textureID = 7;
    builtinWhite.dimension = kTexDim2D;

    struct Case
    {
        const char* name;
        int32_t dimension;
        int32_t source;
        int32_t textureID;
    };
    const Case cases[] = {
        {"_Flat", kTexDimAny, 0, 42},
        {"_Flat", kTexDim2D, 0, 42},
        {"_Flat", kTexDimCube, 4, 100 + kTexDimCube},
        {"_Unset", kTexDim2D, 2, 7},
        {"_Unset", kTexDimCube, 4, 100 + kTexDimCube},
        {"_Plain", kTexDim3D, 4, 100 + kTexDim3D},
        {"white", kTexDimAny, 2, 7},
        {"white", kTexDim3D, 4, 100 + kTexDim3D},
        {"_Missing", kTexDim2D, 4, 100 + kTexDim2D},
    };
    for (const Case& c : cases)
    {
        // The second sheet stays empty in this test, so no row expects source 1. A texture is
        // accepted when the dimension asked for is its own or kTexDimAny; otherwise the default
        // for the requested dimension is returned.
        const PropertyValueRef ref = ResolvePropertyTexture(first.get(), second.get(), FastPropertyName(c.name).index, c.dimension);
        EXPECT_EQ(ref.source, c.source) << c.name << " " << c.dimension;
        EXPECT_EQ(static_cast<const ResolvedTexture*>(ref.value)->textureID, c.textureID) << c.name << " " << c.dimension;
    }
}

TEST_F(PassValueLookupTest, BothMultisampleMismatchesBindTheDefaultTexture)
{
    struct Case
    {
        int32_t textureMultisampled;
        bool samplerMultisampled;
        int32_t textureID;
        const char* error;
        int32_t boundID;
        int32_t boundMultisampled;
    };
    // On a mismatch the default texture replaces 42, yet the binding keeps the texture's own
    // multisampled flag, not the sampler's. The last row has no mismatch: id 0 also ends in the
    // default texture, but without a message.
    const Case cases[] = {
        {1, false, 42,
         "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use "
         "Texture2DMS in the shader.",
         100 + kTexDim2D, 1},
        {0, true, 42,
         "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. Please enable the "
         "bindMS flag on the texture.",
         100 + kTexDim2D, 0},
        {1, true, 42, nullptr, 42, 1},
        {0, false, 0, nullptr, 100 + kTexDim2D, 0},
    };
    for (const Case& c : cases)
    {
        const ResolvedTexture texture{c.textureID, kTexDim2D, kTexDimAny, 0, c.textureMultisampled, -1};
        GpuTextureBinding binding{};
        // Made anew for each row, so the comparison below sees that row's messages alone and also
        // fails on an unexpected extra one.
        LogCapture log;
        ValidateSamplerMultisampling(texture, 3, 5, c.samplerMultisampled, binding);
        EXPECT_EQ(binding.unit, 3);
        EXPECT_EQ(binding.sampler, 5);
        EXPECT_EQ(binding.textureID, c.boundID);
        EXPECT_EQ(binding.multisampled, c.boundMultisampled);
        EXPECT_EQ(log.Messages(), c.error != nullptr ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    }
}

TEST_F(PassValueLookupTest, TextureIndexAndDefaultBinding)
{
    EXPECT_EQ(first->FindTextureIndex(FastPropertyName("_MainTex")), -1);
    first->SetFloat(FastPropertyName("_Glossiness"), 0, 0.5f);
    first->SetTextureID(FastPropertyName("_MainTex"), 1, kTexDim2D, 0);
    first->SetTextureID(FastPropertyName("_BumpMap"), 2, kTexDim2D, 0);
    // The index counts textures only: "_Glossiness" was set first, yet "_MainTex" is 0 and
    // "_BumpMap" 1. A name that is absent or belongs to a float gives -1.
    EXPECT_EQ(first->FindTextureIndex(FastPropertyName("_MainTex")), 0);
    EXPECT_EQ(first->FindTextureIndex(FastPropertyName("_BumpMap")), 1);
    EXPECT_EQ(first->FindTextureIndex(FastPropertyName("_Glossiness")), -1);

    SerializedTextureProperty declared;
    declared.m_DefaultName = "bump";
    declared.m_TexDim = kTexDimCube;
    const TexturePropertyDefault binding = MakeDefaultTextureBinding(declared);
    EXPECT_EQ(binding.dimension, kTexDimCube);
    EXPECT_STREQ(binding.defaultTextureName, "bump");
    const int32_t offset = second->AddTextureProperty(TexturePropertyNames(FastPropertyName("_Cube")), &binding);
    const TextureBindingRecord& record = second->GetTextureRecordAtOffset(offset);
    // The new record has no texture yet, just the expected dimension and the default's name,
    // stored as a property name index and not as text.
    EXPECT_EQ(record.textureID, 0);
    EXPECT_EQ(record.expectedDimension, kTexDimCube);
    EXPECT_EQ(record.defaultTextureName, FastPropertyName("bump").index);
}

TEST_F(PassValueLookupTest, TimeValuesWithDeltaTimesBelowInsideAndAboveTheClamp)
{
    EnsureShaderClassesForTests();
    TimeManager* manager = CreateObjectFromCode<TimeManager>();
    manager->Reset();
    // The clock has to stand at its start value before ResetTime, so that the first frame is
    // measured from 50 and not from whatever was left there.
    s_LookupClockNow = 50.0;
    manager->SetRealtimeClock(&LookupClock);
    manager->ResetTime();
    // SetBuiltinTimeValues takes no manager, so the one under test has to be the global one for
    // its delta times to be used.
    ASSERT_EQ(GetTimeManager(), manager);
    const BuiltinShaderValues& values = device.GetBuiltinShaderValues();
    const auto vector = [&values](const char* name)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return values.vectors[index];
    };
    // The expected limits, worked out apart from the tested code: 0.001 becomes 0.005 (inverse
    // 200), 0.1 stays (inverse 10), and 0.3 becomes 0.2 (inverse 5).
    const auto clamp = [](float delta) { return delta < 0.005f ? 0.005f : (delta > 0.2f ? 0.2f : delta); };
    std::vector<float> deltas;
    for (const double frame : {0.001, 0.1, 0.3})
    {
        s_LookupClockNow += frame;
        manager->Update();
        const float dt = manager->GetDeltaTime();
        const float smooth = manager->GetSmoothDeltaTime();
        deltas.push_back(dt);
        // Cleared first, so that a true flag afterwards can only come from the call below.
        device.GetBuiltinShaderValues().isDirty = false;
        SetBuiltinTimeValues(10.0f);
        EXPECT_TRUE(values.isDirty);
        const Vector4f time = vector("_Time");
        EXPECT_EQ((std::vector<float>{time.x, time.y, time.z, time.w}), (std::vector<float>{0.5f, 10.0f, 20.0f, 30.0f}));
        // The previous time uses the delta before clamping: a frame of 0.3 gives 9.7, not 9.8.
        EXPECT_FLOAT_EQ(vector("_LastTime").y, 10.0f - dt);
        EXPECT_FLOAT_EQ(vector("_SinTime").x, std::sin(10.0f / 8.0f));
        EXPECT_FLOAT_EQ(vector("_CosTime").w, std::cos(10.0f));
        // These are remainders by pi: 10 - 3 * pi is about 0.5752, and 40 - 12 * pi about 2.3009.
        // The subtraction loses float digits, hence the tolerance.
        EXPECT_NEAR(vector("_PiTime").x, 10.0f - 3.0f * 3.1415927f, 1e-5f);
        EXPECT_NEAR(vector("_PiTime").w, std::fmod(40.0f, 3.1415927f), 1e-5f);
        const Vector4f delta = vector("velto_DeltaTime");
        EXPECT_FLOAT_EQ(delta.x, clamp(dt)) << frame;
        EXPECT_FLOAT_EQ(delta.y, 1.0f / clamp(dt)) << frame;
        EXPECT_FLOAT_EQ(delta.z, clamp(smooth)) << frame;
        EXPECT_FLOAT_EQ(delta.w, 1.0f / clamp(smooth)) << frame;
    }
    // Proves that the three frames really fell below, inside and above the limits; if the manager
    // had changed a delta on its own, the clamp checks above could pass without reaching every
    // branch.
    ASSERT_EQ(deltas.size(), 3u);
    EXPECT_LT(deltas[0], 0.005f);
    EXPECT_GT(deltas[1], 0.005f);
    EXPECT_LT(deltas[1], 0.2f);
    EXPECT_GT(deltas[2], 0.2f);
    // A negative time asks for the manager's current time, so "_Time" must not hold -1.
    SetBuiltinTimeValues(-1.0f);
    EXPECT_FLOAT_EQ(vector("_Time").y, static_cast<float>(manager->GetCurTime()));
    Object::DeleteInstance(manager);
}
} // namespace
