/*
 * Builds small parsed shaders in memory and checks which variant of a program a keyword set
 * selects, and what is used instead when variants give no working GPU program. Selection starts at
 * a pass state, which asks the program in a slot for its best variant, creates the GPU program and
 * remembers the answer in a keyword cache. Tests that need GPU programs first switch to OpenGL ES,
 * where a factory in the fixture decides by the code text whether a program works and counts its
 * calls. The last test drives the keyword cache by itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
// GLSL programs on an OpenGL ES device (type 5): code "bad" compiles to an
// unsupported program, code "frag" to a fragment-only GLSL program.
class ShaderProgramTest : public RuntimeShaderTest
{
protected:
    // The counter is static and outlives a fixture, so it restarts here; otherwise a test would
    // begin with the count of the one before it.
    void SetUp() override
    {
        RuntimeShaderTest::SetUp();
        s_Created = 0;
        SetGpuProgramFactory(kGpuProgramBackendGLES, &MakeProgram);
    }

    // Has to run before BuildShader in tests whose variants are made with type 5, the one type
    // listed here.
    void UseOpenGLES() { UseRenderer(kGfxRendererOpenGLES3x, {5}); }

    // The code comes as bytes with a length, so the text is built from both and not read up to a
    // terminator. An exact match with "bad" marks the program unsupported; "good" and "frag" both
    // leave it supported.
    static GpuProgram* MakeProgram(int32_t, const uint8_t* code, uint32_t size, GpuProgramCreationRecord&)
    {
        ++s_Created;
        GpuProgram* program = new GpuProgram();
        const std::string text(reinterpret_cast<const char*>(code), size);
        program->m_Unsupported = text == "bad" ? 1 : 0;
        program->m_KindWord = kGpuProgramKindGLSL;
        return program;
    }

    // Lets a test tell a selection served from the cache from one that created programs again. It
    // is static because the factory is a plain function without a fixture object.
    static int s_Created;
};
int ShaderProgramTest::s_Created = 0;

ShaderKeywordSet Keywords(std::initializer_list<const char*> names)
{
    ShaderKeywordSet set;
    for (const char* name : names)
        set.Enable(ShaderKeyword::Create(name, kShaderKeywordTypeUser));
    return set;
}

// Indexes without a check, so the shader must have kept at least one subshader with one pass. The
// reference points into the shader's own parsed data.
Prismal::Pass& FirstPass(Shader* shader)
{
    return shader->GetParsedShader()->GetSubShader(0).GetPass(0);
}

// For KW_A and KW_B, variant 0 has one match and no extra, while variant 1 has two matches but
// KW_C as an extra. Variant 0 wins, so an extra costs at least as much as a match gains. For KW_D
// nothing matches, and the variant without keywords wins because it has no extras.
TEST_F(ShaderProgramTest, BestVariantScoresMatchesAgainstExtras)
{
    Shader* shader = BuildShader(MakeParsedShader(
        "Scored", {MakeSubShader({MakePass("P", nullptr, true, true, {MakeVariant(9, {"KW_A"}), MakeVariant(9, {"KW_A", "KW_B", "KW_C"}), MakeVariant(9)})})}));
    Prismal::Program& program = *FirstPass(shader).GetState().GetProgram(kShaderSlotVertex);
    ASSERT_EQ(program.GetVariantCount(), 3u);
    EXPECT_EQ(program.FindBestVariant(Keywords({"KW_A", "KW_B"})), program.GetVariant(0));
    EXPECT_EQ(program.FindBestVariant(Keywords({"KW_D"})), program.GetVariant(2));
}

// Each variant matches one requested keyword and has no extras, so the scores are equal. A
// comparison that let an equal score replace the best so far would return variant 1.
TEST_F(ShaderProgramTest, TiesKeepTheEarlierVariant)
{
    Shader* shader = BuildShader(
        MakeParsedShader("Tied", {MakeSubShader({MakePass("P", nullptr, true, true, {MakeVariant(9, {"KW_X"}), MakeVariant(9, {"KW_Y"})})})}));
    Prismal::Program& program = *FirstPass(shader).GetState().GetProgram(kShaderSlotVertex);
    EXPECT_EQ(program.FindBestVariant(Keywords({"KW_X", "KW_Y"})), program.GetVariant(0));
}

TEST_F(ShaderProgramTest, NullDeviceCountsEveryVariantUsableAndCachesIt)
{
    Shader* shader = BuildShader(MakeParsedShader("Cached", {MakeSubShader({MakePass("P", nullptr, true, true, {MakeVariant(9, {"KW_A"})})})}));
    Prismal::Pass& pass = FirstPass(shader);
    Prismal::SubProgram* out[kShaderProgramSlotCount];
    EXPECT_EQ(pass.GetState().SelectPrograms(shader, &pass, out, Keywords({"KW_A"})), Prismal::kSelectProgramsOK);
    ASSERT_NE(out[kShaderSlotVertex], nullptr);
    // Selection succeeds although no GPU program exists: on this device a variant without one
    // still counts as usable.
    EXPECT_EQ(out[kShaderSlotVertex]->GetGpuProgram(), nullptr);
    Prismal::Program& program = *pass.GetState().GetProgram(kShaderSlotVertex);
    EXPECT_EQ(program.GetCache().GetCount(), 1u);

    // A cache hit does not look at the unsupported list.
    program.AddMissingVariant(Keywords({"KW_A"}));
    // Starts at a value that is not expected back, so the check below proves that SelectVariant
    // wrote the status on the cache path too.
    int32_t status = -1;
    EXPECT_EQ(program.SelectVariant(shader, &pass, Keywords({"KW_A"}), 6, nullptr, status), out[kShaderSlotVertex]);
    EXPECT_EQ(status, Prismal::kVariantSelectOK);
    // The direct search does honour the unsupported list. Its single variant is now listed, so
    // nothing is left to return.
    EXPECT_EQ(program.FindBestVariant(Keywords({"KW_A"})), nullptr);
}

// KW_A first leads to the "bad" variant, which has the one match. Its program comes back
// unsupported, so the variant is dropped and a second round settles on the variant without
// keywords.
TEST_F(ShaderProgramTest, UnusableVariantIsRecordedAndTheNextBestChosen)
{
    UseOpenGLES();
    Shader* shader = BuildShader(MakeParsedShader(
        "Retry", {MakeSubShader({MakePass("P", nullptr, true, true, {MakeVariant(5, {"KW_A"}, "bad"), MakeVariant(5, {}, "good")})})}));
    Prismal::Pass& pass = FirstPass(shader);
    Prismal::SubProgram* out[kShaderProgramSlotCount];
    EXPECT_EQ(pass.GetState().SelectPrograms(shader, &pass, out, Keywords({"KW_A"})), Prismal::kSelectProgramsOK);
    ASSERT_NE(out[kShaderSlotVertex], nullptr);
    EXPECT_TRUE(out[kShaderSlotVertex]->GetKeywords().IsEmpty());
    ASSERT_NE(out[kShaderSlotVertex]->GetGpuProgram(), nullptr);
    EXPECT_TRUE(out[kShaderSlotVertex]->GetGpuProgram()->IsSupported());
    EXPECT_TRUE(out[kShaderSlotVertex]->GetCode().empty()) << "code is released once the program exists";
    Prismal::Program& vertex = *pass.GetState().GetProgram(kShaderSlotVertex);
    EXPECT_EQ(vertex.GetVariantCount(), 1u) << "the failed variant is removed";

    // Taken after the first selection, so programs created by the failed round do not disturb the
    // comparison.
    const int created = s_Created;
    EXPECT_EQ(pass.GetState().SelectPrograms(shader, &pass, out, Keywords({"KW_A"})), Prismal::kSelectProgramsOK);
    EXPECT_EQ(s_Created, created) << "the second selection is served from the cache";
}

TEST_F(ShaderProgramTest, ProgramWhoseVariantsAllFailIsNotStored)
{
    UseOpenGLES();
    SerializedProgram empty;
    Prismal::Program* program = Prismal::Program::Create(empty, kShaderSlotVertex, -1, nullptr, nullptr);
    Prismal::SubProgram* failing = Prismal::SubProgram::Create(MakeVariant(5, {}, "bad"), nullptr, nullptr);
    ASSERT_NE(failing, nullptr);
    // The GPU program is made before the variant is added, so AddSubProgram already sees the
    // failure: it records the keyword set as unsupported and the program stays invalid.
    failing->CreateGpuProgram();
    program->AddSubProgram(failing);
    EXPECT_FALSE(program->IsValid());
    {
        // The unsupported list is read under the program's read lock, and the block ends the lock
        // before the program is handed on.
        ReadWriteSpinLock::AutoReadLock lock(program->GetLock());
        EXPECT_EQ(program->GetUnsupportedVariants().size(), 1u);
    }
    Prismal::PassState state;
    // SetProgram turns an invalid program away and marks the state invalid. The test still holds
    // the reference from Create and releases it itself.
    state.SetProgram(kShaderSlotVertex, program);
    EXPECT_EQ(state.GetProgram(kShaderSlotVertex), nullptr);
    EXPECT_TRUE(state.IsInvalid());
    program->Release();

    ShaderLogCapture capture;
    SerializedSubProgram wrongTier = MakeVariant(9);
    // This tier keeps the variant out of the program, so the vertex slot ends up empty and the
    // whole shader unsupported. The capture is opened before the build because the message is
    // logged during it.
    wrongTier.m_ShaderHardwareTier = -1;
    Shader* shader = BuildShader(MakeParsedShader("NoVariants", {MakeSubShader({MakePass("P", nullptr, true, true, {wrongTier})})}));
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_NE(capture.Console().find("Pass 'P' has no vertex shader"), std::string::npos);
}

// The error shader's first pass, built first so that it can serve the others.
class ShaderProgramFallbackTest : public ShaderProgramTest
{
protected:
    // The error shader is built before the loader is replaced, since the loader just hands out
    // s_Error. That pointer is static because the loader lambda captures nothing.
    void SetUp() override
    {
        ShaderProgramTest::SetUp();
        UseOpenGLES();
        s_Error = BuildShader(MakeParsedShader("Hidden/Error", {MakeSubShader({MakePass("ErrorPass", nullptr, true, true, {MakeVariant(5, {}, "good")})})}));
        m_BuiltinShaderServicesSeam->load = [](const char*) { return s_Error; };
        ASSERT_NE(Shader::GetErrorShader(), nullptr);
    }
    static Shader* s_Error;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};
Shader* ShaderProgramFallbackTest::s_Error = nullptr;

// The KW_0 variant matches and is tried first, then the others follow as failures are removed.
// After ten rounds selection gives up with one variant untried and fills both slots from the error
// shader's pass.
TEST_F(ShaderProgramFallbackTest, TenFailedRoundsEndOnTheErrorShader)
{
    std::vector<SerializedSubProgram> variants;
    // One more variant than rounds: every one fails.
    const char* names[] = {"KW_0", "KW_1", "KW_2", "KW_3", "KW_4", "KW_5", "KW_6", "KW_7", "KW_8", "KW_9", "KW_10"};
    for (const char* name : names)
        variants.push_back(MakeVariant(5, {name}, "bad"));
    Shader* shader = BuildShader(MakeParsedShader("Failing", {MakeSubShader({MakePass("P", nullptr, true, true, variants)})}));
    Prismal::Pass& pass = FirstPass(shader);
    Prismal::SubProgram* out[kShaderProgramSlotCount];
    EXPECT_EQ(pass.GetState().SelectPrograms(shader, &pass, out, Keywords({"KW_0"})), Prismal::kSelectProgramsRecheck);
    Prismal::Pass& errorPass = FirstPass(s_Error);
    EXPECT_EQ(out[kShaderSlotVertex], errorPass.GetState().GetProgram(kShaderSlotVertex)->GetVariant(0));
    EXPECT_EQ(out[kShaderSlotFragment], errorPass.GetState().GetProgram(kShaderSlotFragment)->GetVariant(0));
    ASSERT_NE(out[kShaderSlotVertex]->GetGpuProgram(), nullptr);

    // A failed selection only queues the re-check, so the shader still reports itself supported
    // until ProcessPendingUnsupported runs.
    ASSERT_TRUE(shader->IsSupported());
    Shader::ProcessPendingUnsupported();
    EXPECT_FALSE(shader->IsSupported()) << "the queued re-check finds nothing left";
}

TEST_F(ShaderProgramFallbackTest, FragmentOnlyGLSLPassUsesTheDefaultShader)
{
    ShaderLogCapture capture;
    Shader* shader = BuildShader(MakeParsedShader("FragmentOnly", {MakeSubShader({MakePass("P", nullptr, false, true, {MakeVariant(5, {}, "frag")})})}));
    // The pass would be dropped as unsupported at build; select on it directly.
    SerializedPass serialized = MakePass("P", nullptr, false, true, {MakeVariant(5, {}, "frag")});
    // Made outside the shader's own pass list, so the test owns this pass and releases it at the
    // end.
    Prismal::Pass* pass = Prismal::Pass::Create(serialized, shader);
    ASSERT_NE(pass, nullptr);
    Prismal::SubProgram* out[kShaderProgramSlotCount];
    EXPECT_EQ(pass->GetState().SelectPrograms(shader, pass, out, ShaderKeywordSet()), Prismal::kSelectProgramsUseDefault);
    EXPECT_EQ(out[kShaderSlotVertex], FirstPass(s_Error).GetState().GetProgram(kShaderSlotVertex)->GetVariant(0));
    pass->Release();
}

// The table starts with 32 buckets and 17 entries are more than half of them, so it doubles to 64.
// Finding all 17 afterwards shows that growth carries the old entries over.
TEST_F(ShaderProgramTest, VariantCacheGrowsPastHalf)
{
    Prismal::VariantCache cache;
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    std::vector<ShaderKeywordSet> keys;
    for (int i = 0; i < 17; ++i)
    {
        ShaderKeywordSet key;
        // The keys spread over four words and stay distinct: i = 0 and i = 4 both use word 0 but
        // store 1 and 5.
        key.words[i % 4] = uint64_t(i + 1);
        keys.push_back(key);
        // Made-up addresses that are stored and compared but not followed. They start at 16, so
        // none equals the null that a miss returns.
        cache.Insert(key, reinterpret_cast<Prismal::SubProgram*>(static_cast<uintptr_t>(16 * (i + 1))));
    }
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(cache.Find(keys[i]), reinterpret_cast<Prismal::SubProgram*>(static_cast<uintptr_t>(16 * (i + 1))));
    cache.Clear();
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(cache.Find(keys[0]), nullptr);
}
} // namespace
