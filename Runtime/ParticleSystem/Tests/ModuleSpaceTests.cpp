/*
 * Covers three helpers of the particle modules: the matrices between a module's space and the
 * simulation's, the vector sine and cosine, and the global force field list with the reading of
 * stored influence references. The matrix tests use inputs whose results are diagonal, so they can
 * compare exactly. The sine tests measure the four-wide form against the standard library and then
 * hold the sixteen-wide form to the four-wide bits. The influence test writes one struct and reads
 * another with the same type name through a type tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/ParticleSystem/Modules/ModuleSpace.h"
#include "Runtime/ParticleSystem/Modules/ParticleForceFields.h"
#include "Runtime/ParticleSystem/ParticleSinCos.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Checks the upper 3x3 with exact equality; the fourth element of each column is not looked at, so
// a test that cares about it checks it separately.
void ExpectDiagonal(const ParticleDirectionMatrix& m, float a, float b, float c)
{
    const float d[3] = {a, b, c};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(m.columns[col][row], col == row ? d[col] : 0.0f) << col << "," << row;
}

// The rotation is the identity, which leaves translation (1, 2, 3) and scale (2, 3, 4). The 3x3 is
// therefore diag(2, 3, 4), and any translation leaking into a direction would show.
Matrix4x4f Rotated()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf::identity(), Vector3f(2.0f, 3.0f, 4.0f));
    return m;
}
} // namespace

TEST(ModuleSpaceTest, DirectionMatricesFollowTheTwoSpaces)
{
    ParticleDirectionMatrix m;
    // A world module in a local system: world-to-local times the scale.
    ModuleSpace::GetDirectionMatrix(m, false, true, Matrix4x4f::identity, Matrix4x4f::identity, Vector3f(2.0f, 1.0f, 1.0f));
    ExpectDiagonal(m, 2.0f, 1.0f, 1.0f);
    // With both sides local the result is the scale alone; had local-to-world been applied, the
    // diagonal would carry its 2, 3, 4 as well.
    ModuleSpace::GetDirectionMatrix(m, true, true, Rotated(), Matrix4x4f::identity, Vector3f(2.0f, 2.0f, 2.0f));
    ExpectDiagonal(m, 2.0f, 2.0f, 2.0f);
    // With both sides in world space neither the matrices nor the scale (5, 6, 7) may enter the
    // result.
    ModuleSpace::GetDirectionMatrix(m, false, false, Rotated(), Rotated(), Vector3f(5.0f, 6.0f, 7.0f));
    ExpectDiagonal(m, 1.0f, 1.0f, 1.0f);
    // A local module in a world system: local-to-world's 3x3, no translation.
    ModuleSpace::GetDirectionMatrix(m, true, false, Rotated(), Matrix4x4f::identity, Vector3f(9.0f, 9.0f, 9.0f));
    ExpectDiagonal(m, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(m.columns[0][3], 0.0f);
}

TEST(ModuleSpaceTest, EqualSpacesMakeThePairsIdentitiesAndFalse)
{
    ParticleDirectionMatrix to, from;
    ParticlePositionMatrix toP, fromP;
    for (bool world : {false, true})
    {
        // False reports that no conversion is needed, yet both outputs are still written, so a
        // caller that ignores the result gets identities rather than stale values.
        EXPECT_FALSE(ModuleSpace::GetDirectionMatrixPair(to, from, world, world, Rotated(), Rotated()));
        ExpectDiagonal(to, 1.0f, 1.0f, 1.0f);
        ExpectDiagonal(from, 1.0f, 1.0f, 1.0f);
        EXPECT_FALSE(ModuleSpace::GetPositionMatrixPair(toP, fromP, world, world, Rotated(), Rotated()));
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                EXPECT_EQ(toP.columns[c][r], c == r ? 1.0f : 0.0f);
                EXPECT_EQ(fromP.columns[c][r], c == r ? 1.0f : 0.0f);
            }
    }

    Matrix4x4f worldToLocal;
    // Deliberately not the inverse of Rotated(): an inverse would have -3 / 4 = -0.75 as its z
    // translation, so finding -3 below shows that the second matrix is taken from the argument and
    // not computed.
    worldToLocal.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    EXPECT_TRUE(ModuleSpace::GetPositionMatrixPair(toP, fromP, true, false, Rotated(), worldToLocal));
    // Column 3 holds the translation and the first three columns the axes, so [3][0] is the x
    // offset 1 and [0][0] the x scale 2.
    EXPECT_EQ(toP.columns[3][0], 1.0f);
    EXPECT_EQ(toP.columns[0][0], 2.0f);
    EXPECT_EQ(fromP.columns[3][2], -3.0f);
    // A local simulation swaps the two.
    EXPECT_TRUE(ModuleSpace::GetDirectionMatrixPair(to, from, false, true, Rotated(), Matrix4x4f::identity));
    ExpectDiagonal(to, 1.0f, 1.0f, 1.0f);
    ExpectDiagonal(from, 2.0f, 3.0f, 4.0f);
}

TEST(ParticleSinCosTest, ExactAtZeroAndCloseEverywhere)
{
    __m128 s, c;
    SinCos4(_mm_setzero_ps(), s, c);
    for (int i = 0; i < 4; ++i)
    {
        // Zero must come out exact, without the tolerance that the ranges below allow.
        EXPECT_EQ(Lane(s, i), 0.0f);
        EXPECT_EQ(Lane(c, i), 1.0f);
    }
    // Within a quarter turn the polynomial's own error; farther out the
    // rounding of the angle into turns adds to it.
    struct Range
    {
        float step;
        float bound;
    };
    // The steps are multiplied by up to about 2000: 0.0003926991 reaches about 0.785 radians
    // either side of zero, and 0.0123 reaches about 24.6, nearly four full turns.
    for (const Range range : {Range{0.0003926991f, 2.2e-7f}, Range{0.0123f, 2.5e-6f}})
    {
        float worst = 0.0f;
        // Advancing by four gives each lane its own multiple of the step, so k = -2000 covers
        // -2000 to -1997 and no angle is repeated.
        for (int k = -2000; k <= 2000; k += 4)
        {
            alignas(16) float angles[4];
            for (int e = 0; e < 4; ++e)
                angles[e] = static_cast<float>(k + e) * range.step;
            SinCos4(_mm_load_ps(angles), s, c);
            for (int e = 0; e < 4; ++e)
            {
                // The reference is computed in double and then rounded, which keeps its own error
                // well below the bounds being tested.
                worst = std::max(worst, std::fabs(Lane(s, e) - static_cast<float>(std::sin(static_cast<double>(angles[e])))));
                worst = std::max(worst, std::fabs(Lane(c, e) - static_cast<float>(std::cos(static_cast<double>(angles[e])))));
            }
        }
        EXPECT_LT(worst, range.bound) << range.step;
    }
}

// The attribute enables AVX-512 for this function alone, so the rest of the test can run on a
// processor without it. Passing plain arrays keeps the wide registers inside; call it only after
// the processor check.
[[gnu::target("avx512f")]] void SinCosSixteen(const float (&angles)[16], float (&sines)[16], float (&cosines)[16])
{
    __m512 s, c;
    SinCos16(_mm512_loadu_ps(angles), s, c);
    _mm512_storeu_ps(sines, s);
    _mm512_storeu_ps(cosines, c);
}

// Where the processor has AVX-512, the sixteen-wide form gives each lane the
// bits of the four-wide one, over angles of both signs up to about 70 radians
// and at the half and quarter turns.
TEST(ParticleSinCosTest, TheSixteenWideFormGivesTheFourWideBits)
{
    if (!__builtin_cpu_supports("avx512f"))
        GTEST_SKIP() << "no AVX-512 here";
    // The bound is extended by one step: passes up to k = 3984 use evenly spaced angles, and the
    // last, k = 4000, is kept for the special ones.
    for (int k = -4000; k < 4000 + 16; k += 16)
    {
        float angles[16], sines[16], cosines[16];
        for (int e = 0; e < 16; ++e)
            angles[e] = static_cast<float>(k + e) * 0.0173f;
        if (k == 4000)
        {
            const float special[16] = {0.0f, -0.0f, 1.5707964f, -1.5707964f, 3.1415927f, -3.1415927f, 4.712389f, 6.2831855f,
                                       1e-30f, -1e-30f, 1000.0f, -1000.0f, 0.7853982f, 2.3561945f, -0.7853982f, 12.566371f};
            std::copy(special, special + 16, angles);
        }
        SinCosSixteen(angles, sines, cosines);
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            __m128 s, c;
            SinCos4(_mm_loadu_ps(angles + 4 * quarter), s, c);
            alignas(16) float four[2][4];
            _mm_store_ps(four[0], s);
            _mm_store_ps(four[1], c);
            // Comparing bytes is stricter than comparing floats, since 0.0 and -0.0 are equal as
            // values but differ in their sign bit.
            EXPECT_EQ(std::memcmp(four[0], sines + 4 * quarter, 16), 0) << "sines from " << angles[4 * quarter];
            EXPECT_EQ(std::memcmp(four[1], cosines + 4 * quarter, 16), 0) << "cosines from " << angles[4 * quarter];
        }
    }
}

TEST(ParticleForceFieldsTest, TheListLivesBetweenCreateAndDestroy)
{
    // Starts from a known state, whatever ran earlier in the process.
    ParticleForceFields::Destroy();
    EXPECT_EQ(ParticleForceFields::Get(), nullptr);
    ParticleForceFields::Create();
    ParticleForceFieldList* list = ParticleForceFields::Get();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(list->get_memory_label().identifier, kMemParticles.identifier);
    // The null entry is a marker: a second Create that replaced the list would bring the size back
    // to 0.
    list->push_back(nullptr);
    ParticleForceFields::Create();
    EXPECT_EQ(ParticleForceFields::Get()->size(), 1u) << "a second Create keeps the list";
    ParticleForceFields::Destroy();
    EXPECT_EQ(ParticleForceFields::Get(), nullptr);
}

namespace
{
struct StoredInfluence
{
    dynamic_array<PPtr<Object>> influenceList{kMemDefault};
    int32_t after = 42;

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(influenceList, "influenceList");
        transfer.Transfer(after, "after");
    }
};

// Its value 5 differs from the 42 read before, so the final check proves that the second read took
// place.
struct WithoutInfluence
{
    int32_t after = 5;
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class T> void Transfer(T& transfer) { transfer.Transfer(after, "after"); }
};

// The reading side: its Transfer accepts a SafeReader alone, and the field after the list shows
// whether the list reader leaves the position right for what follows.
struct ReadInfluence
{
    dynamic_array<PPtr<Object>> influenceList{kMemDefault};
    int32_t after = 0;

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    void Transfer(SafeReader& reader)
    {
        TransferSafeReadInfluenceList(reader, influenceList);
        reader.Transfer(after, "after");
    }
};
} // namespace

TEST(ParticleForceFieldsTest, TheInfluenceListReadsItsStoredReferences)
{
    // The references' type name is the registered class's (a type tree built
    // before the registration would fix "PPtr<>" for the process).
    EnsureObjectModelClassesRegisteredForTests();
    StoredInfluence stored;
    for (int32_t id : {12, -4, 30})
        stored.influenceList.push_back(PPtr<Object>::FromInstanceID(id));
    TypeTree tree;
    BuildTypeTree(stored, tree);
    ReadInfluence read;
    // An entry already present must be replaced, not appended to; otherwise the size below would
    // be 4.
    read.influenceList.push_back(PPtr<Object>::FromInstanceID(99));
    SafeReadValue(WriteBinary(stored), tree, read);
    ASSERT_EQ(read.influenceList.size(), 3u);
    EXPECT_EQ(read.influenceList[0].GetInstanceID(), 12);
    EXPECT_EQ(read.influenceList[1].GetInstanceID(), -4);
    EXPECT_EQ(read.influenceList[2].GetInstanceID(), 30);
    EXPECT_EQ(read.after, 42) << "the fields after the list are read in place";

    // Data without the list keeps it.
    WithoutInfluence without;
    TypeTree bare;
    BuildTypeTree(without, bare);
    SafeReadValue(WriteBinary(without), bare, read);
    EXPECT_EQ(read.influenceList.size(), 3u);
    EXPECT_EQ(read.after, 5);
}
