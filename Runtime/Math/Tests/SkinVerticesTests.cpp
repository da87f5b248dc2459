/*
 * Checks the vertex skinning loops, picked from a table by bone count and vertex layout, in their
 * portable and SIMD forms. Small cases with hand-worked results run on both forms and fix the
 * meaning of matrices, weights and copied data. A randomised test then requires the two forms to
 * give identical bytes, which ties the SIMD loops to the portable ones. Buffers there have exact
 * sizes, so their ends matter as much as their contents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SkinVertices.h"

namespace
{
// The position in this array is the first index of m_Kernels: 1, 2 and 4 bones are rows 0, 1 and
// 2. There is no row for 3 bones.
const int kBoneCounts[3] = {1, 2, 4};
const SkinVertexLayout kLayouts[3] = {kSkinPositionNormal, kSkinPositionNormalTangent, kSkinPosition};

// The portable table always comes first; the SIMD one joins when its getter returns non-null. The
// pointers are borrowed, not owned.
std::vector<const SkinVerticesKernels*> AllSkinKernels()
{
    std::vector<const SkinVerticesKernels*> all{&GetPortableSkinVerticesKernels()};
    if (GetSIMDSkinVerticesKernels() != nullptr)
        all.push_back(GetSIMDSkinVerticesKernels());
    return all;
}

// A single bone has a bare 4-byte index and no weight. Two and four bones use structs with weights
// followed by indices.
size_t InfluenceBytes(int bones)
{
    return bones == 1 ? 4 : (bones == 2 ? sizeof(BoneWeights2) : sizeof(BoneWeights4));
}

// Gives the raw bits for comparison, so 0 and -0 differ and equal NaN patterns match. The caller
// must supply 4 * count readable bytes.
std::vector<uint32_t> Words(const void* p, size_t count)
{
    std::vector<uint32_t> words(count);
    memcpy(words.data(), p, 4 * count);
    return words;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetPosition(Vector3f(x, y, z));
    return m;
}

// Skins the given vertices with one kernel into an exact-size output block.
std::vector<float> Skin(SkinVerticesFunc kernel, const Matrix4x4f* matrices, const std::vector<float>& vertices, const void* influences)
{
    // The output has the size of the input because skinning keeps the layout. The fill value makes
    // a float that was never written stand out.
    std::vector<float> out(vertices.size(), -123.0f);
    kernel(matrices, vertices.data(), vertices.data() + vertices.size(), influences, out.data());
    return out;
}
} // namespace

TEST(SkinVertices, TablesAndStrides)
{
    const SkinVerticesKernels& portable = GetPortableSkinVerticesKernels();
    EXPECT_EQ(portable.Get(1, kSkinPositionNormal), portable.m_Kernels[0][0]);
    EXPECT_EQ(portable.Get(2, kSkinPosition), portable.m_Kernels[1][2]);
    EXPECT_EQ(portable.Get(4, kSkinPositionNormalTangent), portable.m_Kernels[2][1]);
    // Unsupported bone counts and a layout equal to the enum's count give a null pointer, so
    // callers have to stay within the supported combinations.
    EXPECT_EQ(portable.Get(3, kSkinPosition), nullptr);
    EXPECT_EQ(portable.Get(0, kSkinPosition), nullptr);
    EXPECT_EQ(portable.Get(4, kSkinVertexLayoutCount), nullptr);
    // Strides are in bytes: 6 floats for position and normal, 10 with a four-component tangent, 3
    // for position alone.
    EXPECT_EQ(GetSkinVertexStride(kSkinPositionNormal), 24);
    EXPECT_EQ(GetSkinVertexStride(kSkinPositionNormalTangent), 40);
    EXPECT_EQ(GetSkinVertexStride(kSkinPosition), 12);
#if defined(__x86_64__) || defined(__i386__)
    ASSERT_NE(GetSIMDSkinVerticesKernels(), nullptr);
    EXPECT_EQ(&GetSkinVerticesKernels(), GetSIMDSkinVerticesKernels());
#else
    EXPECT_EQ(&GetSkinVerticesKernels(), &portable);
#endif
}

// All nine loops on random matrices, weights, indices and vertices, with vertex
// counts that do and do not take the last-vertex path alone. Source, influences
// and output are exact-size heap blocks, so the sanitizer build also proves
// that the 16-byte accesses never leave them.
TEST(SkinVertices, SIMDMatchesPortableBitForBit)
{
    const SkinVerticesKernels* simd = GetSIMDSkinVerticesKernels();
    if (simd == nullptr)
        GTEST_SKIP() << "no SIMD forms in this build";
    const SkinVerticesKernels& portable = GetPortableSkinVerticesKernels();

    std::mt19937 engine(4321);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-8, 8);
    // Values stay within ±256, so sums and products stay finite and a mismatch can't come from
    // overflow or NaN.
    auto randomFloat = [&] { return std::ldexp(unit(engine), exponent(engine)); };

    const int kBones = 9;
    std::vector<Matrix4x4f> matrices(kBones);
    for (Matrix4x4f& m : matrices)
    {
        for (float& f : m.m_Data)
            f = randomFloat();
    }

    // Each round feeds the same source, influences and matrices to both forms, and the portable
    // result serves as the expected one.
    for (int b = 0; b < 3; ++b)
    {
        const int bones = kBoneCounts[b];
        for (SkinVertexLayout layout : kLayouts)
        {
            for (size_t count : {size_t(1), size_t(2), size_t(3), size_t(41)})
            {
                SCOPED_TRACE(testing::Message() << "bones " << bones << " layout " << layout << " count " << count);
                const size_t stride = GetSkinVertexStride(layout);
                const size_t bytes = stride * count;
                std::unique_ptr<uint8_t[]> source(new uint8_t[bytes]);
                for (size_t i = 0; i < bytes; i += 4)
                {
                    // The tangent's w is arbitrary bits (it is copied, never computed).
                    uint32_t bits = engine();
                    // Offset 36 within the 40-byte vertex is the tenth word, the tangent's w. It
                    // keeps the raw engine bits, while the other words become finite floats.
                    if (!(layout == kSkinPositionNormalTangent && i % stride == 36))
                    {
                        const float f = randomFloat();
                        memcpy(&bits, &f, 4);
                    }
                    memcpy(source.get() + i, &bits, 4);
                }

                const size_t influenceBytes = InfluenceBytes(bones) * count;
                std::unique_ptr<uint8_t[]> influences(new uint8_t[influenceBytes]);
                for (size_t v = 0; v < count; ++v)
                {
                    uint8_t* p = influences.get() + v * InfluenceBytes(bones);
                    for (int k = 0; k < bones; ++k)
                    {
                        // The modulo keeps the index within 0 to 8, as it selects one of the nine
                        // matrices.
                        const int32_t index = static_cast<int32_t>(engine() % kBones);
                        // Weights are not scaled to sum to 1, so the two forms must agree without
                        // relying on that.
                        const float weight = std::fabs(unit(engine));
                        if (bones == 1)
                            memcpy(p, &index, 4);
                        else
                        {
                            memcpy(p + 4 * k, &weight, 4);
                            // The indices start after the last weight: at byte 8 for two bones and
                            // at byte 16 for four.
                            memcpy(p + 4 * bones + 4 * k, &index, 4);
                        }
                    }
                }

                std::unique_ptr<uint8_t[]> expected(new uint8_t[bytes]);
                std::unique_ptr<uint8_t[]> actual(new uint8_t[bytes]);
                portable.Get(bones, layout)(matrices.data(), source.get(), source.get() + bytes, influences.get(), expected.get());
                simd->Get(bones, layout)(matrices.data(), source.get(), source.get() + bytes, influences.get(), actual.get());
                // Byte equality leaves no room for rounding differences, so both forms have to do
                // their arithmetic with the same results. The first mismatch ends the test, and
                // the trace names the combination.
                ASSERT_EQ(memcmp(expected.get(), actual.get(), bytes), 0);
            }
        }
    }
}

TEST(SkinVertices, OneBoneUsesItsMatrix)
{
    // Column-major quarter turn about z: x -> y, y -> -x.
    const Matrix4x4f quarterTurn(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const Matrix4x4f matrices[3] = {Matrix4x4f::identity, Translation(1, 2, 3), quarterTurn};
    // The first vertex uses the translation and the second the quarter turn. Matrix 0 stays
    // unused, so ignoring the index would show.
    const int32_t influences[2] = {1, 2};
    const std::vector<float> vertices = {
        1, 1, 1, 0, 1, 0, 1, 0, 0, -1, //
        1, 0, 0, 0, 1, 0, 1, 0, 0, -1, //
    };
    // The translation moves (1, 1, 1) to (2, 3, 4) but leaves normal and tangent alone. The
    // quarter turn rotates all three, and w = -1 passes through.
    const std::vector<float> expected = {
        2, 3, 4, 0,  1, 0, 1, 0, 0, -1, //
        0, 1, 0, -1, 0, 0, 0, 1, 0, -1, //
    };
    for (const SkinVerticesKernels* kernels : AllSkinKernels())
        EXPECT_EQ(Words(Skin(kernels->Get(1, kSkinPositionNormalTangent), matrices, vertices, influences).data(), 20),
                  Words(expected.data(), 20));
}

TEST(SkinVertices, WeightsSummingToOneBlendTheMatrices)
{
    const Matrix4x4f matrices[4] = {Translation(4, 0, 0), Translation(0, 4, 0), Translation(0, 0, 4), Translation(4, 4, 4)};
    const BoneWeights2 two[1] = {{{0.5f, 0.5f}, {0, 1}}};
    const BoneWeights4 four[1] = {{{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}}};
    const std::vector<float> vertex = {1, -1, 0.5f, 0, 0, 1};
    for (const SkinVerticesKernels* kernels : AllSkinKernels())
    {
        // Half of each translation adds up to (2, 2, 0), moving (1, -1, 0.5) to (3, 1, 0.5). With
        // four bones a quarter of each gives (2, 2, 2). These fractions are exact in float, so
        // exact comparison works.
        EXPECT_EQ(Skin(kernels->Get(2, kSkinPositionNormal), matrices, vertex, two), (std::vector<float>{3, 1, 0.5f, 0, 0, 1}));
        EXPECT_EQ(Skin(kernels->Get(4, kSkinPositionNormal), matrices, vertex, four), (std::vector<float>{3, 1, 2.5f, 0, 0, 1}));
        // The layout without normals must blend the position in the same way.
        const std::vector<float> position(vertex.begin(), vertex.begin() + 3);
        EXPECT_EQ(Skin(kernels->Get(4, kSkinPosition), matrices, position, four), (std::vector<float>{3, 1, 2.5f}));
    }
}

TEST(SkinVertices, NormalsAndTangentsAreNotRenormalised)
{
    // 0.75 x scale 2 + 0.25 x identity = scale 1.75; the tangent's w is copied.
    Matrix4x4f scale = Matrix4x4f::identity;
    // Entries 0, 5 and 10 are the diagonal of the upper 3x3 part.
    scale.m_Data[0] = scale.m_Data[5] = scale.m_Data[10] = 2.0f;
    const Matrix4x4f matrices[2] = {scale, Matrix4x4f::identity};
    const BoneWeights2 two[1] = {{{0.75f, 0.25f}, {0, 1}}};
    const std::vector<float> vertex = {1, 2, 4, 1, 0, 0, 0, 0, 1, 0.5f};
    const std::vector<float> expected = {1.75f, 3.5f, 7, 1.75f, 0, 0, 0, 0, 1.75f, 0.5f};
    for (const SkinVerticesKernels* kernels : AllSkinKernels())
        EXPECT_EQ(Skin(kernels->Get(2, kSkinPositionNormalTangent), matrices, vertex, two), expected);
}

TEST(SkinVertices, EmptyRangeWritesNothing)
{
    const Matrix4x4f matrices[1] = {Matrix4x4f::identity};
    const int32_t influence = 0;
    // Two floats are less than one 12-byte position, so not even one whole vertex fits between
    // source and its end.
    const float source[2] = {1, 2};
    for (const SkinVerticesKernels* kernels : AllSkinKernels())
    {
        float out[2] = {-1, -1};
        kernels->Get(1, kSkinPosition)(matrices, source, source, &influence, out);
        kernels->Get(1, kSkinPosition)(matrices, source, source + 2, &influence, out); // a partial vertex
        EXPECT_EQ(out[0], -1.0f);
        EXPECT_EQ(out[1], -1.0f);
    }
}
