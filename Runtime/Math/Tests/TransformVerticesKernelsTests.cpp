/*
 * Checks the loops that transform vertex streams by a matrix: positions alone, with normals, with
 * tangents, and the sprite variants. Random inputs go through the portable and SIMD tables and
 * must give identical bytes, and small hand-worked cases run on both to fix what is transformed
 * and what is copied. Guarded output blocks show writes past the end, and source blocks without a
 * tail leave over-reads to the sanitizer. The last test covers rejected strides, absent extra data
 * and ranges without a whole vertex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/TransformVerticesKernels.h"

namespace
{
// Heap block of exactly the bytes asked for plus a guard tail, so that the
// sanitizer build catches over-reads and every build catches over-writes.
class Block
{
public:
    static constexpr size_t kGuard = 16;
    static constexpr uint8_t kGuardByte = 0xCD;

    // The data and the tail get the same fill. With the default guard of 0 the block ends right
    // after the data, which is what a source needs for over-reads to be caught.
    explicit Block(size_t size, size_t guard = 0) : m_Size(size), m_Data(new uint8_t[size + guard])
    {
        memset(m_Data.get(), kGuardByte, size + guard);
    }
    uint8_t* data() { return m_Data.get(); }
    // Points past the requested bytes and before any guard, so it can serve as the end of a vertex
    // range.
    const uint8_t* end() const { return m_Data.get() + m_Size; }
    size_t size() const { return m_Size; }
    // Needs a block made with at least kGuard tail bytes; with a smaller guard it would read past
    // the allocation.
    bool GuardIntact() const
    {
        for (size_t i = 0; i < kGuard; ++i)
        {
            if (m_Data[m_Size + i] != kGuardByte)
                return false;
        }
        return true;
    }

private:
    size_t m_Size;
    std::unique_ptr<uint8_t[]> m_Data;
};

class RandomInput
{
public:
    // A fixed seed makes the sequence repeatable. Each call advances the one engine, so adding or
    // moving a draw changes the values that follow.
    explicit RandomInput(uint32_t seed) : m_Engine(seed) {}

    // Finite values over a wide range of magnitudes, with some signed zeros.
    float Float()
    {
        // One draw in 16 on average gives a zero, with the sign taken from another draw. Signed
        // zeros matter because the results are compared as bits.
        const uint32_t pick = m_Engine() % 16;
        if (pick == 0)
            return (m_Engine() & 1) ? -0.0f : 0.0f;
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int> exponent(-12, 12);
        // The exponent spreads magnitudes up to 4096, small enough for products and sums to stay
        // finite.
        return std::ldexp(unit(m_Engine), exponent(m_Engine));
    }
    uint32_t Bits() { return m_Engine(); }
    // Overwrites every byte, so the data may form NaN patterns when read as floats. Use it for
    // words that are copied, then FillFloats for those that are computed with.
    void FillBits(uint8_t* p, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            p[i] = static_cast<uint8_t>(m_Engine());
    }
    void FillFloats(uint8_t* p, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const float f = Float();
            memcpy(p + 4 * i, &f, 4);
        }
    }
    // Fills all 16 entries, including the last row, so the matrices are generally not plain scale,
    // rotation and translation.
    Matrix4x4f Matrix()
    {
        Matrix4x4f m;
        for (float& f : m.m_Data)
            f = Float();
        return m;
    }

private:
    std::mt19937 m_Engine;
};

// Channels 0, 1 and 2 stand for positions, positions with normals, and those with tangents. The
// returned table is indexed by the number of extra words.
const TransformVerticesFunc* Table(const TransformVerticesKernels& kernels, int channels)
{
    switch (channels)
    {
    case 0:
        return kernels.m_Positions;
    case 1:
        return kernels.m_PositionsNormals;
    default:
        return kernels.m_PositionsNormalsTangents;
    }
}

// Bytes read per vertex before any extra words: 3, 6 or 10 floats.
int ReadBytes(int channels)
{
    return channels == 0 ? 12 : (channels == 1 ? 24 : 40);
}

std::vector<const TransformVerticesKernels*> AllTransformKernels()
{
    std::vector<const TransformVerticesKernels*> all{&GetPortableTransformVerticesKernels()};
    if (GetSIMDTransformVerticesKernels() != nullptr)
        all.push_back(GetSIMDTransformVerticesKernels());
    return all;
}

std::vector<uint32_t> Words(const uint8_t* p, size_t count)
{
    std::vector<uint32_t> words(count);
    memcpy(words.data(), p, 4 * count);
    return words;
}

// Copies the bits, which keeps the sign of zero and allows exact expected words.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}
} // namespace

TEST(TransformVerticesKernels, EngineKernelsAreTheSIMDFormsOnX86)
{
#if defined(__x86_64__) || defined(__i386__)
    ASSERT_NE(GetSIMDTransformVerticesKernels(), nullptr);
    EXPECT_EQ(&GetTransformVerticesKernels(), GetSIMDTransformVerticesKernels());
    // The SIMD table must hold a different function here, otherwise the comparison tests would
    // check the portable code against itself.
    EXPECT_NE(GetSIMDTransformVerticesKernels()->m_Positions[0], GetPortableTransformVerticesKernels().m_Positions[0]);
#else
    EXPECT_EQ(&GetTransformVerticesKernels(), &GetPortableTransformVerticesKernels());
#endif
}

// Every table entry, every extra-word count, interleaved and separate extra data,
// tight and padded strides, and vertex counts that do and do not take the
// last-vertex path alone, or (packed positions) leave groups of four and eight
// with and without a rest.
TEST(TransformVerticesKernels, SIMDMatchesPortableBitForBit)
{
    const TransformVerticesKernels* simd = GetSIMDTransformVerticesKernels();
    if (simd == nullptr)
        GTEST_SKIP() << "no SIMD forms in this build";
    const TransformVerticesKernels& portable = GetPortableTransformVerticesKernels();

    RandomInput random(1234);
    // For groups of four, 4, 8 and 12 come out even, while 5, 6 and 17 leave a rest. Counts 1 to 3
    // never fill a group.
    const size_t counts[] = {1, 2, 3, 4, 5, 6, 8, 12, 17};
    const int paddings[] = {0, 4, 12};
    for (int channels = 0; channels < 3; ++channels)
    {
        for (int words = 0; words < kTransformVerticesExtraWordTableSize; ++words)
        {
            for (int padding : paddings)
            {
                for (int interleaved = 0; interleaved < 2; ++interleaved)
                {
                    for (size_t count : counts)
                    {
                        SCOPED_TRACE(testing::Message() << "channels " << channels << " words " << words << " padding " << padding
                                                        << " interleaved " << interleaved << " count " << count);
                        const int read = ReadBytes(channels);
                        // With normals, two interleaved words and padding 4 the stride is 24 + 8 +
                        // 4 = 36. The output has neither padding nor gaps, so it takes 32 bytes
                        // per vertex.
                        const int stride = read + (interleaved ? 4 * words : 0) + padding;
                        const size_t outBytes = (read + 4 * words) * count;
                        Block source(stride * count);
                        // Random bits go in first and floats are laid over the parts that are
                        // computed with. Padding and extra words thus hold arbitrary patterns that
                        // would show if they were mixed up.
                        random.FillBits(source.data(), source.size());
                        for (size_t v = 0; v < count; ++v)
                            random.FillFloats(source.data() + v * stride, channels == 2 ? 9 : read / 4); // tangent w keeps random bits
                        // Separate extra data advances by the source stride, so the block ends
                        // right after the words of the last vertex. For two words, stride 28 and
                        // three vertices that is 2 * 28 + 8 = 64 bytes. Without extra words one
                        // unused byte is allocated.
                        Block separate(words > 0 ? (count - 1) * stride + 4 * words : 1);
                        random.FillBits(separate.data(), separate.size());
                        // The extra pointer may be null as long as no words are requested; the
                        // last test covers the opposite case.
                        const uint8_t* extra = words == 0 ? nullptr : (interleaved ? source.data() + read : separate.data());
                        const Matrix4x4f matrix = random.Matrix();
                        // The flags go with the table: 0 for positions, 1 with normals, 3 with
                        // tangents as well.
                        const uint32_t flags = channels == 0 ? 0u : (channels == 1 ? 1u : 3u);

                        Block expected(outBytes, Block::kGuard);
                        Block actual(outBytes, Block::kGuard);
                        Table(portable, channels)[words](source.data(), source.end(), extra, matrix, expected.data(), stride, flags);
                        Table(*simd, channels)[words](source.data(), source.end(), extra, matrix, actual.data(), stride, flags);
                        // The guards are left out here and checked after it, so a write past the
                        // end is reported apart from a wrong result.
                        ASSERT_EQ(memcmp(expected.data(), actual.data(), outBytes), 0);
                        EXPECT_TRUE(expected.GuardIntact());
                        EXPECT_TRUE(actual.GuardIntact());
                    }
                }
            }
        }
    }
}

TEST(TransformVerticesKernels, SpriteSIMDMatchesPortableBitForBit)
{
    const TransformVerticesKernels* simd = GetSIMDTransformVerticesKernels();
    if (simd == nullptr)
        GTEST_SKIP() << "no SIMD forms in this build";
    const TransformVerticesKernels& portable = GetPortableTransformVerticesKernels();

    RandomInput random(99);
    // Position, colour and UVs take 12 + 4 + 8 = 24 bytes. A normal adds 12 and a tangent 16 more.
    const int outBytes[] = {24, 36, 52};
    for (int routine = 0; routine < 3; ++routine)
    {
        for (size_t count : {size_t(1), size_t(2), size_t(5), size_t(33)})
        {
            SCOPED_TRACE(testing::Message() << "routine " << routine << " count " << count);
            Block source(kSpriteVertexStride * count);
            random.FillBits(source.data(), source.size());
            // The three position floats replace random bits. The rest of each vertex stays
            // arbitrary, as it is copied.
            for (size_t v = 0; v < count; ++v)
                random.FillFloats(source.data() + v * kSpriteVertexStride, 3);
            const Matrix4x4f matrix = random.Matrix();
            const uint32_t constant = random.Bits();

            Block expected(outBytes[routine] * count, Block::kGuard);
            Block actual(outBytes[routine] * count, Block::kGuard);
            portable.m_Sprite[routine](source.data(), source.end(), matrix, expected.data(), constant);
            simd->m_Sprite[routine](source.data(), source.end(), matrix, actual.data(), constant);
            ASSERT_EQ(memcmp(expected.data(), actual.data(), expected.size()), 0);
            EXPECT_TRUE(expected.GuardIntact());
            EXPECT_TRUE(actual.GuardIntact());
        }
    }
}

TEST(TransformVerticesKernels, IdentityCopiesPositionsAndExtraWords)
{
    // Two vertices: position, then two interleaved extra words (colour, packed uv).
    const uint32_t source[] = {FloatBits(1.5f), FloatBits(-2.0f),  FloatBits(0.25f), 0xFF8040C0u, 0x7FC00001u,
                               FloatBits(4.0f), FloatBits(1e-30f), FloatBits(3e30f), 0x00000000u, 0xFFFFFFFFu};
    for (const TransformVerticesKernels* kernels : AllTransformKernels())
    {
        uint32_t out[10] = {};
        // The extra pointer starts at the fourth word of the first vertex and moves on by the same
        // 20-byte stride. Both vertices come out packed as they went in.
        kernels->m_Positions[2](source, source + 10, source + 3, Matrix4x4f::identity, out, 20, 0);
        // Comparing words instead of floats shows that the extra data isn't altered by a trip
        // through float arithmetic.
        EXPECT_EQ(Words(reinterpret_cast<const uint8_t*>(out), 10), Words(reinterpret_cast<const uint8_t*>(source), 10));
    }
}

TEST(TransformVerticesKernels, TranslationMovesPositionsOnly)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // Position, normal, tangent (w = -1), one separate extra word.
    const float source[10] = {0.5f, -1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    const uint32_t extra = 0xDEADBEEFu;
    const float expected[10] = {1.5f, 1.0f, 5.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    for (const TransformVerticesKernels* kernels : AllTransformKernels())
    {
        // Room for 40 transformed bytes and the one extra word that follows them.
        uint8_t out[44] = {};
        // With a single vertex the separate extra data is read once, so one word is enough.
        kernels->m_PositionsNormalsTangents[1](source, source + 10, &extra, matrix, out, 40, 3);
        EXPECT_EQ(Words(out, 10), Words(reinterpret_cast<const uint8_t*>(expected), 10));
        EXPECT_EQ(Words(out + 40, 1)[0], 0xDEADBEEFu);
    }
}

TEST(TransformVerticesKernels, NormalsAndTangentsUseTheMatrixWithoutRenormalising)
{
    // Scale x by 2, then move by (10, 0, 0).
    Matrix4x4f matrix = Matrix4x4f::identity;
    // Entry 0 scales x and entry 12 moves along x.
    matrix.m_Data[0] = 2.0f;
    matrix.m_Data[12] = 10.0f;
    const float source[10] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 3.0f, 1.0f};
    // The position becomes 1 * 2 + 10 = 12 in x. The normal (1, 1, 0) becomes (2, 1, 0): it takes
    // the matrix itself, without translation, and an inverse transpose would have given 0.5. The
    // tangent's x goes from 0.5 to 1, and its w is kept.
    const float expected[10] = {12.0f, 1.0f, 1.0f, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 3.0f, 1.0f};
    for (const TransformVerticesKernels* kernels : AllTransformKernels())
    {
        uint8_t out[40] = {};
        kernels->m_PositionsNormalsTangents[0](source, source + 10, nullptr, matrix, out, 40, 3);
        EXPECT_EQ(Words(out, 10), Words(reinterpret_cast<const uint8_t*>(expected), 10));

        uint8_t normalsOnly[24] = {};
        // The same vertex with a stride of 24 must give the same first six floats, so the tangent
        // has no influence on them.
        kernels->m_PositionsNormals[0](source, source + 6, nullptr, matrix, normalsOnly, 24, 1);
        EXPECT_EQ(Words(normalsOnly, 6), Words(reinterpret_cast<const uint8_t*>(expected), 6));
    }
}

TEST(TransformVerticesKernels, SpriteWritesConstantFrameColourAndUVs)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetPosition(Vector3f(0.0f, 0.0f, 4.0f));
    const uint32_t source[5] = {FloatBits(1.0f), FloatBits(2.0f), FloatBits(3.0f), 0x3F000000u, 0x3E800000u};
    const uint32_t colour = 0x80FF00FFu;
    // The translation by 4 shows in z, 3 + 4 = 7, and must not reach the normal or the tangent.
    const uint32_t p[3] = {FloatBits(1.0f), FloatBits(2.0f), FloatBits(7.0f)};
    // The zeros are negative. The comparison is on bits, so a kernel that writes +0 here would
    // fail.
    const uint32_t n[3] = {FloatBits(-0.0f), FloatBits(-0.0f), FloatBits(-1.0f)};
    const uint32_t t[4] = {FloatBits(1.0f), FloatBits(0.0f), FloatBits(0.0f), FloatBits(-1.0f)};
    // The three routines differ in what sits between the position and the colour: nothing, a
    // normal, or a normal and a tangent. The colour comes from the argument, while the UVs are
    // copied from the source.
    const std::vector<uint32_t> expected[3] = {
        {p[0], p[1], p[2], colour, 0x3F000000u, 0x3E800000u},
        {p[0], p[1], p[2], n[0], n[1], n[2], colour, 0x3F000000u, 0x3E800000u},
        {p[0], p[1], p[2], n[0], n[1], n[2], t[0], t[1], t[2], t[3], colour, 0x3F000000u, 0x3E800000u},
    };
    for (const TransformVerticesKernels* kernels : AllTransformKernels())
    {
        for (int routine = 0; routine < 3; ++routine)
        {
            uint8_t out[52] = {};
            kernels->m_Sprite[routine](source, source + 5, matrix, out, colour);
            EXPECT_EQ(Words(out, expected[routine].size()), expected[routine]) << "routine " << routine;
        }
    }
}

TEST(TransformVerticesKernels, BadInputLogsAndWritesNothing)
{
    const float source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const TransformVerticesKernels* kernels : AllTransformKernels())
    {
        uint8_t out[64];
        // A known fill in the whole buffer lets the loop at the end show that none of the calls
        // wrote to it.
        memset(out, 0xAB, sizeof(out));
        {
            LogCapture capture;
            // A normal needs 24 bytes per vertex, so a stride of 12 is refused with a single error
            // for the whole call.
            kernels->m_PositionsNormals[0](source, source + 12, nullptr, Matrix4x4f::identity, out, 12, 1);
            const std::vector<std::string> errors = capture.Messages(kLogTypeError);
            // Stops here if nothing was logged, as reading the first message would then be out of
            // bounds.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "Vertex kernel: source stride 12 is shorter than the 24 bytes a vertex reads");
        }
        {
            LogCapture capture;
            // A stride of 0 would never get to the end of the range, so it is refused as well.
            kernels->m_Positions[0](source, source + 12, nullptr, Matrix4x4f::identity, out, 0, 0);
            EXPECT_EQ(capture.Count(kLogTypeError), 1u);
        }
        {
            LogCapture capture;
            // The stride of 20 has room for a 12-byte position, so the null extra pointer is what
            // makes this call fail.
            kernels->m_Positions[2](source, source + 12, nullptr, Matrix4x4f::identity, out, 20, 0);
            const std::vector<std::string> errors = capture.Messages(kLogTypeError);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "Vertex kernel: 2 extra words per vertex requested without extra data");
        }
        {
            // An empty or reversed range, and a trailing partial vertex, are not read.
            LogCapture capture;
            kernels->m_Positions[0](source, source, nullptr, Matrix4x4f::identity, out, 12, 0);
            kernels->m_Positions[0](source + 3, source, nullptr, Matrix4x4f::identity, out, 12, 0);
            kernels->m_Positions[0](source, source + 2, nullptr, Matrix4x4f::identity, out, 12, 0);
            // Such ranges count as nothing to do and not as errors, so they stay silent.
            EXPECT_EQ(capture.Count(kLogTypeError), 0u);
        }
        for (uint8_t b : out)
            ASSERT_EQ(b, 0xAB);
    }
}
