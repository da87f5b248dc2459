/*
 * Checks the registry that turns property names into integer ids, both in its normal state and
 * before start-up. Once started, a new text takes the next number, while texts in the built-in
 * tables get tagged ids. Before start-up a name object gets -1 and is remembered by its address,
 * and InitializeShaderPropertyNames later writes the id into it, so such an object must stay alive
 * and in place until then. The death tests at the end run code in that early state and look for
 * writes into stack memory that is gone.
 */
#include <cstring>
#include <memory>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/PropertyNameLookup.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Shaders/Tests/PropertyNamesBeforeStartUpTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
using ShaderPropertyNamesTest = FreshPropertyNamesTest;

// Three cases that are easy to mix up: the empty text is a real name with id 0, "<noninit>" is no
// name and gives -1, and the first new name comes after the constant buffers' names, which hold
// the ids from 1 on.
TEST_F(ShaderPropertyNamesTest, EmptyNameIsZeroAndNewNamesCountFromOne)
{
    EXPECT_EQ(ShaderPropertyIdFromName(""), 0);
    EXPECT_STREQ(PropertyIdName(ShaderPropertyIdFromName("")), "");
    EXPECT_EQ(ShaderPropertyIdFromName("<noninit>"), -1);
    EXPECT_EQ(ShaderPropertyIdFromName("_FirstRegistered"), 1 + kWellKnownConstantBufferCount);
}

TEST_F(ShaderPropertyNamesTest, NoninitRegistersNothing)
{
    EXPECT_EQ(ShaderPropertyIdFromName("<noninit>"), -1);
    const int first = ShaderPropertyIdFromName("_AfterNoninit");
    const int second = ShaderPropertyIdFromName("_AfterThat");
    // Consecutive ids show that asking for "<noninit>" used up no number.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(FindPropertyIdByNameHash(GetPropertyNameHash("<noninit>")), -1);
}

TEST_F(ShaderPropertyNamesTest, InterningTwiceAdvancesTheCounterOnce)
{
    const int first = ShaderPropertyIdFromName("_Twice");
    EXPECT_EQ(ShaderPropertyIdFromName("_Twice"), first);
    EXPECT_EQ(ShaderPropertyIdFromName("_Next"), first + 1);
    FastPropertyName name("_Twice");
    EXPECT_STREQ(name.GetName(), "_Twice");
}

TEST_F(ShaderPropertyNamesTest, BuiltinNamesCarryTheirTableTag)
{
    // The top bits select a built-in table and the low bits the entry, here entry 1. The cast is
    // needed because the set top bit makes the id negative as an int.
    EXPECT_EQ(static_cast<uint32_t>(ShaderPropertyIdFromName("velto_MatrixV")), 0x80000001u);
    EXPECT_EQ(ShaderPropertyIdFromName("velto_LightColor0"), 0x40000000);
    EXPECT_EQ(ShaderPropertyIdFromName("glstate_light0_diffuse"), 0x40000000);
    EXPECT_EQ(ShaderPropertyIdFromName("velto_LightColor"), 0x40000000);
    // Three spellings share one id, so the text an alias was made from is lost and GetName gives
    // the table's own spelling.
    FastPropertyName alias("glstate_light0_diffuse");
    EXPECT_TRUE(alias.IsBuiltin());
    EXPECT_STREQ(alias.GetName(), "velto_LightColor0");

    // A per-draw matrix is not one of the three tables.
    FastPropertyName objectToWorld("velto_ObjectToWorld");
    EXPECT_FALSE(objectToWorld.IsBuiltin());
    EXPECT_GT(objectToWorld.index, 0);
    EXPECT_STREQ(objectToWorld.GetName(), "velto_ObjectToWorld");
}

TEST_F(ShaderPropertyNamesTest, IdsThatNameNothingGiveNoninit)
{
    FastPropertyName name;
    EXPECT_STREQ(name.GetName(), "<noninit>");
    // The vector table ends at entry 120, so 121 is the first index past it. GetName has to check
    // the range before it looks up the text.
    name.index = FastPropertyName::kBuiltinVectorTag + 121;
    EXPECT_STREQ(name.GetName(), "<noninit>");
    name.index = FastPropertyName::kBuiltinVectorTag + 120;
    EXPECT_STRNE(name.GetName(), "<noninit>");
    // "_Last" holds the newest id, so one more is a number not yet given out.
    name.index = ShaderPropertyIdFromName("_Last") + 1;
    EXPECT_STREQ(name.GetName(), "<noninit>");
    name.index = -5;
    EXPECT_STREQ(name.GetName(), "<noninit>");
}

TEST_F(ShaderPropertyNamesTest, NamesInternedBeforeStartUpGetIdsInOrder)
{
    // Puts the registry back into its state before start-up. The ids below begin at 1 because
    // InitializeShaderPropertyNames by itself does not intern the constant buffers' names.
    CleanupShaderPropertyNames();
    FastPropertyName first("_PendingFirst");
    FastPropertyName second("_PendingSecond");
    FastPropertyName noName("<noninit>");
    // A second object with a pending text needs its own record to be filled in later, yet shares
    // the id and uses up no number.
    FastPropertyName again("_PendingFirst");
    EXPECT_EQ(first.index, -1);
    InitializeShaderPropertyNames();
    EXPECT_EQ(first.index, 1);
    EXPECT_EQ(second.index, 2);
    EXPECT_EQ(noName.index, -1);
    EXPECT_EQ(again.index, 1);
    EXPECT_STREQ(second.GetName(), "_PendingSecond");
}

TEST_F(ShaderPropertyNamesTest, NamesInternedBeforeStartUpKeepTheirOwnText)
{
    CleanupShaderPropertyNames();
    FastPropertyName fromTemporary;
    {
        // A text that is gone before start-up, as a parsed shader's names are.
        std::string text = "_GoneBeforeStartUp";
        fromTemporary.Init(text.c_str());
        // Overwrites the characters in place before the string goes away, so a registry that had
        // kept the pointer would not find the original text.
        text.assign(text.size(), 'x');
    }
    InitializeShaderPropertyNames();
    EXPECT_EQ(fromTemporary.index, 1);
    EXPECT_STREQ(fromTemporary.GetName(), "_GoneBeforeStartUp");
}

TEST_F(ShaderPropertyNamesTest, ATexturesNamesMadeFromItsNameBeforeStartUpGetTheirIdInTheRecordItself)
{
    CleanupShaderPropertyNames();
    // As the render loops keep their textures' names in statics made when
    // first reached, which may be before start-up; the record outlives it.
    auto names = std::make_unique<TexturePropertyNames>("_KeptBeforeStartUp");
    InitializeShaderPropertyNames();
    // Asking by text finds the name already registered. The field would still be -1 if the pending
    // record had been made for a temporary and then copied into it.
    EXPECT_EQ(names->texture.index, ShaderPropertyIdFromName("_KeptBeforeStartUp"));
    EXPECT_STREQ(names->texture.GetName(), "_KeptBeforeStartUp");
}

TEST_F(ShaderPropertyNamesTest, AnIdAskedForBeforeStartUpLeavesNoRecord)
{
    CleanupShaderPropertyNames();
    // Its temporary cannot take an id later; a record of it would be
    // written through at start-up.
    EXPECT_EQ(ShaderPropertyIdFromName("_AskedEarly"), -1);
    InitializeShaderPropertyNames();
    EXPECT_EQ(FindPropertyIdByNameHash(GetPropertyNameHash("_AskedEarly")), -1);
    // Id 1 is still free, so the early question neither registered the text nor used a number.
    EXPECT_EQ(ShaderPropertyIdFromName("_AskedLater"), 1);
}

TEST_F(ShaderPropertyNamesTest, PendingNamesAreNotCappedAtFiveHundred)
{
    CleanupShaderPropertyNames();
    std::vector<std::string> texts;
    for (int i = 0; i < 700; ++i)
        texts.push_back("_Pending" + std::to_string(i));
    // Sized before the first Init, because growing the vector later would move the names away from
    // the addresses the registry remembers.
    std::vector<FastPropertyName> names(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        names[i].Init(texts[i].c_str());
    InitializeShaderPropertyNames();
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(names[i].index, static_cast<int32_t>(i) + 1);
}

TEST_F(ShaderPropertyNamesTest, WellKnownConstantBuffersAreInternedWithTheirSizes)
{
    const ConstantBufferNameAndSize& stereo = GetWellKnownConstantBuffer(kStereoGlobalsConstantBuffer);
    EXPECT_EQ(stereo.nameID, ShaderPropertyIdFromName("VeltoStereoGlobals"));
    EXPECT_EQ(stereo.size, 1088);
    // Listed in the order of the enum, which is also the order of interning: entry i has id i + 1.
    const int32_t expectedSizes[kWellKnownConstantBufferCount] = {1088, 1088, 16, 16, 16, 32, 32, 16};
    for (int32_t i = 0; i < kWellKnownConstantBufferCount; ++i)
    {
        EXPECT_EQ(GetWellKnownConstantBuffer(static_cast<WellKnownConstantBuffer>(i)).size, expectedSizes[i]);
        EXPECT_EQ(GetWellKnownConstantBuffer(static_cast<WellKnownConstantBuffer>(i)).nameID, i + 1);
    }
    EXPECT_STREQ(PropertyIdName(GetWellKnownConstantBuffer(kDrawCallInfoConstantBuffer).nameID), "VeltoDrawCallInfo");
}

TEST_F(ShaderPropertyNamesTest, NameHashIsTheMaskedCrc)
{
    const char* name = "_MainTex";
    EXPECT_EQ(GetPropertyNameHash(name), ComputeCrc32(name, std::strlen(name)) & 0x0FFFFFFFu);
    // Looking up by hash does not register the name. It stays unknown until
    // ShaderPropertyIdFromName is called.
    EXPECT_EQ(FindPropertyIdByNameHash(GetPropertyNameHash(name)), -1);
    const int id = ShaderPropertyIdFromName(name);
    EXPECT_EQ(FindPropertyIdByNameHash(GetPropertyNameHash(name)), id);
    // The constant is not zero and lies within the 28 kept bits, so the result is a different hash
    // that still has the valid form.
    EXPECT_EQ(FindPropertyIdByNameHash(0x0ABCDEF1u ^ GetPropertyNameHash(name)), -1);
    // Built-in names count once interned.
    EXPECT_EQ(FindPropertyIdByNameHash(GetPropertyNameHash("velto_MatrixV")), -1);
    ShaderPropertyIdFromName("velto_MatrixV");
    EXPECT_EQ(static_cast<uint32_t>(FindPropertyIdByNameHash(GetPropertyNameHash("velto_MatrixV"))), 0x80000001u);
}

TEST_F(ShaderPropertyNamesTest, TheDeviceHookReachesTheRegistry)
{
    EXPECT_EQ(PropertyNameTextToID("_FromManaged"), ShaderPropertyIdFromName("_FromManaged"));
    // Clean-up also takes the device's function pointer away, so the device cannot call into a
    // registry that is gone.
    CleanupShaderPropertyNames();
    EXPECT_EQ(GetGfxDeviceServices().registerShaderPropertyName, nullptr);
}

// What the checks below rely on: a name made on the stack before start-up is
// seen as start-up's write into the gone stack.
TEST(PropertyNamesBeforeStartUpDeathTest, ANameMadeOnTheStackBeforeStartUpIsSeenWrittenInto)
{
    EXPECT_EXIT(RunBeforeStartUpAndExit([] { const FastPropertyName onTheStack("_OnTheStack"); (void)onTheStack; }),
                testing::ExitedWithCode(1), "start-up wrote into the gone stack");
}

// The shader code that names properties from the text it is given (program
// parameters, a texture's companion vectors) asks the registry without leaving
// a record when it runs before start-up.
TEST(PropertyNamesBeforeStartUpDeathTest, ParametersAndTextureCompanionsNamedBeforeStartUpLeaveNoRecordOnTheStack)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*run)();
    };
    const Case cases[] = {
        {"a vector parameter", [] { GpuProgramParameters().AddVectorParam("_EarlyVector", 0, 1, 0, 4, -1, -1, nullptr); }},
        {"a matrix parameter", [] { GpuProgramParameters().AddMatrixParam("_EarlyMatrix", 0, 1, 0, 4, 4, -1, -1, nullptr, 0); }},
        {"a texture parameter", [] { GpuProgramParameters().AddTextureParam("_EarlyTexture", 0, -1, false, 2, nullptr); }},
        {"a random-write parameter", [] { GpuProgramParameters().AddUAVParam("_EarlyUAV", 0, -1, nullptr); }},
        {"a buffer parameter", [] { GpuProgramParameters().AddBufferParam("_EarlyBuffer", 0, nullptr); }},
        {"a texture's companion vectors", []
         {
             // The record itself kept as the render loops keep theirs.
             static const TexturePropertyNames names("_EarlyTexture");
             ShaderPropertySheet sheet(kMemShader);
             // The static record may stay pending, so a write into the stack could come only from
             // names that this call derives for the companions.
             sheet.SetTexture(names, nullptr);
         }},
    };
    // Each case runs in a process of its own, so names left by one cannot affect the next.
    for (const Case& c : cases)
        EXPECT_EXIT(RunBeforeStartUpAndExit(c.run), testing::ExitedWithCode(0), "") << c.what;
}
} // namespace
