/*
 * Runs the vertex transforms on small interleaved buffers and compares the output word by word.
 * Tables of hand-worked cases pin down the layouts, and seeded random input checks that
 * TransformVertices agrees with TransformVerticesGeneric. Sources and outputs are byte vectors in
 * which floats and raw 32-bit words are mixed, so the helpers convert between the two by copying
 * bits. Most outputs are followed by guard bytes that reveal a write past the last vertex.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Packs the values into raw bytes, four each, in the form in which the transforms take their
// vertices.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Reads the first `count` floats and ignores the guard behind them; `bytes` must hold at least
// count * 4 bytes.
std::vector<float> AsFloats(const std::vector<uint8_t>& bytes, size_t count)
{
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes.data(), count * 4);
    return values;
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Equal values (0 and -0 alike), or the same bits for words that are not
// numbers (colours copied verbatim).
bool SameValue(float a, float b)
{
    // The second test is needed for words such as 0xFFFFFFFF, which as a float is a NaN and never
    // equals itself.
    return a == b || FloatBits(a) == FloatBits(b);
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

// All 16 elements are random, so the matrix is in general neither a rotation nor free of shear and
// uneven scale.
Matrix4x4f RandomMatrix(std::mt19937& engine)
{
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = value(engine);
    return m;
}

std::vector<uint8_t> RandomBytesAsFloats(std::mt19937& engine, size_t bytes)
{
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<uint8_t> data(bytes);
    // Whole floats are written and a remainder stays 0: 46 bytes hold 11 floats and two zero
    // bytes.
    for (size_t i = 0; i + 4 <= bytes; i += 4)
    {
        const float f = value(engine);
        std::memcpy(data.data() + i, &f, 4);
    }
    return data;
}

// Outputs are filled with this value before the call. The byte right after the last vertex must
// still hold it, and the kGuard bytes of slack keep a small overrun inside the vector.
constexpr uint8_t kGuardByte = 0xCD;
constexpr size_t kGuard = 64;
} // namespace

// The edge cases of the batching transform, each through TransformVertices.
TEST(TransformVertices, EdgeCases)
{
    const uint32_t kWordA = 0x11223344;
    const uint32_t kWordB = 0x55667788;
    const float wordA = BitsFloat(kWordA);
    const float wordB = BitsFloat(kWordB);
    struct Case
    {
        const char* name;
        Matrix4x4f matrix;
        std::vector<uint8_t> source; // two vertices
        uint32_t stride;
        uint32_t extraOffset; // in the source, when extraSize != 0
        uint32_t extraSize;
        uint32_t flags;
        std::vector<float> expected; // the whole output, two vertices
    };
    // With Scale(2, 1, 1) the normal (1, 0, 0) becomes 2 through the 3x3 part but 0.5 through the
    // inverse transpose, and neither is normalised; (0, 1, 0) stays as it is. Flipping the
    // constant frame turns the normal into (0, 0, -1), while the tangent keeps (1, 0, 0) and gets
    // w = -1. An extra size of 6 is cut to whole words, 6 / 4 = 1, so each output vertex has 16
    // bytes.
    const Case cases[] = {
        {"identity copies positions and two extra words",
         Matrix4x4f::identity,
         Floats({1, 2, 3, wordA, wordB, 4, 5, 6, wordB, wordA}),
         20, 12, 8, 0,
         {1, 2, 3, wordA, wordB, 4, 5, 6, wordB, wordA}},
        {"mirror x negates every x",
         Matrix4x4f::identity, Floats({1, 2, 3, -4, 5, 6}), 12, 0, 0, kMirrorX, {-1, 2, 3, 4, 5, 6}},
        {"inverse transpose scales normals by the inverse",
         Scale(2, 1, 1), Floats({1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1}), 24, 0, 0, kTransformNormals | kInverseTransposeNormals,
         {2, 0, 0, 0.5f, 1, 0, 0, 1, 0, 0, 1, 1}},
        {"the 3x3 part scales normals without it",
         Scale(2, 1, 1), Floats({1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1}), 24, 0, 0, kTransformNormals, {2, 0, 0, 2, 1, 0, 0, 1, 0, 0, 1, 1}},
        {"flipped constant normal",
         Matrix4x4f::identity, Floats({1, 2, 3, 4, 5, 6}), 12, 0, 0, kWriteConstantNormal | kFlipConstantFrame,
         {1, 2, 3, 0, 0, -1, 4, 5, 6, 0, 0, -1}},
        {"flipped constant tangent",
         Matrix4x4f::identity, Floats({1, 2, 3, 4, 5, 6}), 12, 0, 0, kWriteConstantTangent | kFlipConstantFrame,
         {1, 2, 3, 1, 0, 0, -1, 4, 5, 6, 1, 0, 0, -1}},
        {"an extra size of 6 copies one word",
         Matrix4x4f::identity, Floats({1, 2, 3, wordA, wordB, 4, 5, 6, wordB, wordA}), 20, 12, 6, 0, {1, 2, 3, wordA, 4, 5, 6, wordB}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> output(c.expected.size() * 4 + kGuard, kGuardByte);
        // Cases without extra data pass null, to the transform and to the size computation alike.
        const void* extra = c.extraSize != 0 ? c.source.data() + c.extraOffset : nullptr;
        TransformVertices(output.data(), c.matrix, 2, c.source.data(), c.stride, extra, c.stride, c.extraSize, c.flags);
        const std::vector<float> written = AsFloats(output, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_PRED2(SameValue, c.expected[i], written[i]) << "float " << i;
        EXPECT_EQ(output[c.expected.size() * 4], kGuardByte) << "nothing past the output";
        // The expected list covers two vertices, hence the division: 10 floats are 40 bytes, or 20
        // per vertex.
        EXPECT_EQ(c.expected.size() * 4 / 2, GetTransformedVertexSize(c.flags, extra, c.extraSize));
    }
}

// Output order and source offsets of the generic loops: constant normal,
// tangent read at 12 or 24, constant colour, extra words and pad.
TEST(TransformVertices, GenericLayouts)
{
    const uint32_t kColor = 0xAABBCCDD;
    const float color = BitsFloat(kColor);
    const float word = BitsFloat(0x01020304);
    // Position, 3 floats (a normal or padding), tangent, one extra word.
    const std::vector<uint8_t> source = Floats({1, 2, 3, 7, 8, 9, 0, 1, 0, -1, word});
    struct Case
    {
        const char* name;
        uint32_t flags;
        std::vector<float> expected;
    };
    // The output order is position, normal, tangent, colour, extra word, pad. A tangent read at
    // byte 12 takes 7, 8, 9 and the following 0 as w; with kSourceTangentAfterNormal it is read at
    // byte 24 and gives 0, 1, 0, -1, even though the normal written is the constant one. The pad
    // adds two zero words.
    const Case cases[] = {
        {"tangent at 12 without normals", kTransformTangents | kWriteConstantColor | kWriteZeroPad,
         {1, 2, 3, 7, 8, 9, 0, color, word, 0, 0}},
        {"tangent at 24 after a skipped normal", kTransformTangents | kSourceTangentAfterNormal | kWriteConstantNormal,
         {1, 2, 3, 0, 0, 1, 0, 1, 0, -1, word}},
        {"normal and tangent with a constant colour", kTransformNormals | kTransformTangents | kWriteConstantColor,
         {1, 2, 3, 7, 8, 9, 0, 1, 0, -1, color, word}},
        {"constant frame unflipped", kWriteConstantNormal | kWriteConstantTangent, {1, 2, 3, 0, 0, 1, 1, 0, 0, 1, word}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> output(c.expected.size() * 4 + kGuard, kGuardByte);
        // Calls the generic loops directly, so the result does not depend on which routine
        // TransformVertices would choose. The extra word sits at byte 40 of the 44-byte vertex.
        TransformVerticesGeneric(output.data(), Matrix4x4f::identity, 1, source.data(), 44, source.data() + 40, 44, 4,
                                 MakeTransformVerticesFlags(c.flags, kColor));
        const std::vector<float> written = AsFloats(output, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_PRED2(SameValue, c.expected[i], written[i]) << "float " << i;
        EXPECT_EQ(output[c.expected.size() * 4], kGuardByte);
    }
}

// The vectorised routines stand in for the generic loops only where they give
// the same bits.
TEST(TransformVertices, VectorRoutinesEqualTheGenericLoopsBitForBit)
{
    // A fixed seed makes the same matrices, counts and data come up in each run, so a failure can
    // be repeated.
    std::mt19937 engine(1234);
    const uint32_t frames[] = {0, kTransformNormals, kTransformNormals | kTransformTangents};
    for (uint32_t frame : frames)
    {
        for (uint32_t extraSize = 0; extraSize < 24; ++extraSize)
        {
            SCOPED_TRACE("flags " + std::to_string(frame) + ", extra size " + std::to_string(extraSize));
            const uint32_t frameBytes = frame == 0 ? 12 : (frame == kTransformNormals ? 24 : 40);
            // Four unused bytes follow each source vertex, so stepping by the output size instead
            // of the stride would go wrong. With 24 frame bytes and 5 extra bytes the stride is
            // 33, and the second vertex starts unaligned.
            const uint32_t stride = frameBytes + extraSize + 4;
            // Between 1 and 37 vertices, so single vertices and odd counts come up too.
            const uint32_t count = 1 + engine() % 37;
            const std::vector<uint8_t> source = RandomBytesAsFloats(engine, stride * count);
            const Matrix4x4f matrix = RandomMatrix(engine);
            const void* extra = extraSize != 0 ? source.data() + frameBytes : nullptr;
            const uint32_t vertexSize = GetTransformedVertexSize(frame, extra, extraSize);
            std::vector<uint8_t> fast(vertexSize * count + kGuard, kGuardByte);
            std::vector<uint8_t> generic(fast.size(), kGuardByte);
            TransformVertices(fast.data(), matrix, count, source.data(), stride, extra, stride, extraSize, frame);
            TransformVerticesGeneric(generic.data(), matrix, count, source.data(), stride, extra, stride, extraSize, frame);
            // Compares raw bytes, guard included, so 0 and -0 count as different here. The check
            // below is still needed, since both routines could overrun in the same way.
            EXPECT_EQ(generic, fast);
            EXPECT_EQ(kGuardByte, fast[vertexSize * count]);
        }
    }
}

// The sprite routines equal the generic loops except where documented: they
// take the constant tangent from the mirrored matrix and the constant normal
// from the matrix's own third column, not from the normal matrix.
TEST(TransformVertices, SpriteRoutinesEqualTheGenericLoopsExceptTheDocumentedFrame)
{
    std::mt19937 engine(99);
    const uint32_t frames[] = {0, kWriteConstantNormal, kWriteConstantNormal | kWriteConstantTangent};
    for (uint32_t frame : frames)
    {
        // The three bits of `options` run through all 8 combinations of mirror x, mirror y and
        // inverse transpose.
        for (uint32_t options = 0; options < 8; ++options)
        {
            const uint32_t flags = kFlipConstantFrame | kWriteConstantColor | frame | ((options & 1) ? kMirrorX : 0) |
                                   ((options & 2) ? kMirrorY : 0) | ((options & 4) ? kInverseTransposeNormals : 0);
            SCOPED_TRACE("flags " + std::to_string(flags));
            const uint32_t count = 1 + engine() % 29;
            const std::vector<uint8_t> source = RandomBytesAsFloats(engine, 20 * count);
            const Matrix4x4f matrix = RandomMatrix(engine);
            const uint64_t flagWord = MakeTransformVerticesFlags(flags, engine());
            // Sizes 8 to 11 all amount to two whole words, the 8 bytes that follow the position in
            // the 20-byte source.
            const uint32_t extraSize = 8 + engine() % 4;
            const uint32_t vertexSize = GetTransformedVertexSize(flagWord, source.data() + 12, extraSize);
            std::vector<uint8_t> fast(vertexSize * count + kGuard, kGuardByte);
            std::vector<uint8_t> generic(fast.size(), kGuardByte);
            TransformVertices(fast.data(), matrix, count, source.data(), 20, source.data() + 12, 20, extraSize, flagWord);
            TransformVerticesGeneric(generic.data(), matrix, count, source.data(), 20, source.data() + 12, 20, extraSize, flagWord);
            EXPECT_EQ(kGuardByte, fast[vertexSize * count]);

            // The exceptions need both a flag that alters the matrix and a constant channel that
            // shows it. Without both, each word of the vertex is compared.
            const bool normalDiffers = (flags & kInverseTransposeNormals) && (frame & kWriteConstantNormal);
            const bool tangentDiffers = (flags & kMirrorX) && (frame & kWriteConstantTangent);
            for (uint32_t v = 0; v < count; ++v)
            {
                for (uint32_t word = 0; word < vertexSize / 4; ++word)
                {
                    const size_t at = v * vertexSize + word * 4;
                    // Words 0 to 2 are the position, 3 to 5 the normal, 6 to 8 the tangent and 9
                    // its w, which is still compared. The tangent's place is fixed because
                    // `frames` has no constant tangent without a constant normal.
                    const bool inNormal = (frame & kWriteConstantNormal) && word >= 3 && word < 6;
                    const bool inTangentXYZ = (frame & kWriteConstantTangent) && word >= 6 && word < 9;
                    if ((inNormal && normalDiffers) || (inTangentXYZ && tangentDiffers))
                        continue;
                    ASSERT_EQ(0, std::memcmp(fast.data() + at, generic.data() + at, 4)) << "vertex " << v << " word " << word;
                }
            }
            if (tangentDiffers)
            {
                // Byte 24 is word 6 of the first vertex, the tangent's x. Pinning both values
                // keeps the skipped words from hiding any other difference: -matrix[0] from the
                // sprite routine, matrix[0] from the generic loops.
                float fastX, genericX;
                std::memcpy(&fastX, fast.data() + 24, 4);
                std::memcpy(&genericX, generic.data() + 24, 4);
                EXPECT_EQ(FloatBits(-matrix[0]), FloatBits(fastX)) << "the mirrored x axis";
                EXPECT_EQ(FloatBits(matrix[0]), FloatBits(genericX)) << "the x axis before mirroring";
            }
        }
    }
}

// Layouts the sprite routines cannot write go through the generic loops: no
// extra data (they would copy two words nobody asked for), extra data in
// another block at the same stride (they read byte 12 of the source), and the
// zero pad (they know none).
TEST(TransformVertices, SpriteFlagsOnOtherLayoutsWriteTheirOwnLayout)
{
    const float a = BitsFloat(0xA0A0A0A0);
    const float b = BitsFloat(0xB0B0B0B0);
    const std::vector<uint8_t> source = Floats({1, 2, 3, a, b, 4, 5, 6, b, a});
    const std::vector<uint8_t> other = Floats({0, 0, 0, b, b, 0, 0, 0, a, a});
    const float color = BitsFloat(0xFFFFFFFF);
    struct Case
    {
        const char* name;
        const void* extra;
        uint32_t extraSize;
        uint32_t flags;
        std::vector<float> expected;
    };
    const uint32_t sprite = kFlipConstantFrame | kWriteConstantColor | kMirrorX;
    // A null pointer means no extra words even though the size says 8, so each vertex is x, y, z
    // and colour. In the second case the expected words are b, b and a, a from `other`; reading
    // the source at byte 12 would give a, b and b, a instead. The zero pad adds two words after
    // the extra data.
    const Case cases[] = {
        {"no extra data", nullptr, 8, sprite, {-1, 2, 3, color, -4, 5, 6, color}},
        {"extra data in another block", other.data() + 12, 8, sprite, {-1, 2, 3, color, b, b, -4, 5, 6, color, a, a}},
        {"zero pad", source.data() + 12, 8, sprite | kWriteZeroPad, {-1, 2, 3, color, a, b, 0, 0, -4, 5, 6, color, b, a, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> output(c.expected.size() * 4 + kGuard, kGuardByte);
        TransformVertices(output.data(), Matrix4x4f::identity, 2, source.data(), 20, c.extra, 20, c.extraSize,
                          MakeTransformVerticesFlags(c.flags, 0xFFFFFFFF));
        const std::vector<float> written = AsFloats(output, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_PRED2(SameValue, c.expected[i], written[i]) << "float " << i;
        EXPECT_EQ(kGuardByte, output[c.expected.size() * 4]) << "nothing past the vertices asked for";
    }
}

TEST(TransformVertices, AStrideShorterThanAVertexWritesNothing)
{
    LogCapture log;
    const std::vector<uint8_t> source(64, 0);
    std::vector<uint8_t> output(64, kGuardByte);
    // Position, normal and tangent need 12 + 12 + 16 = 40 bytes, twice the stride of 20 given
    // here.
    TransformVertices(output.data(), Matrix4x4f::identity, 2, source.data(), 20, nullptr, 0, 0, kTransformNormals | kTransformTangents);
    EXPECT_EQ(std::vector<uint8_t>(64, kGuardByte), output);
    // Must stop the test when it fails, since back() on an empty list is undefined.
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ("TransformVertices: source stride 20 is shorter than the 40 bytes a vertex reads", log.Entries().back().message);
}

// The device's batch transform over packed default-format streams.
TEST(TransformBatchVertexData, WritesTheRequestedChannels)
{
    const float white = BitsFloat(0xFFFFFFFF);
    const float red = BitsFloat(0xFF0000FF);
    const uint32_t P = 1u << kVertexChannelPosition, N = 1u << kVertexChannelNormal, T = 1u << kVertexChannelTangent,
                   C = 1u << kVertexChannelColor, UV0 = 1u << kVertexChannelTexCoord0, UV1 = 1u << kVertexChannelTexCoord1;
    struct Case
    {
        const char* name;
        uint32_t sourceMask;
        std::vector<uint8_t> source; // vertex 0 is skipped by firstVertex 1
        Matrix4x4f matrix;
        uint32_t mask;
        std::vector<float> expected;
    };
    // Channels missing from the source get defaults: normal (0, 0, 1), tangent (1, 0, 0, 1), white
    // colour, and zeros for a texture coordinate. Scale(-1, 1, 1) has determinant -1, so the
    // constant normal becomes (0, 0, -1) and the tangent's w -1, while its x is -1 from the
    // matrix. In the third case the colour and first uv are stepped over, so 7, 8 directly follow
    // the position.
    const Case cases[] = {
        {"position, normal and uv; constant tangent and colour", P | N | UV0,
         Floats({9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3, 0, 1, 0, 0.25f, 0.5f}), Matrix4x4f::identity, P | N | T | C | UV0,
         {1, 2, 3, 0, 1, 0, 1, 0, 0, 1, white, 0.25f, 0.5f}},
        {"a negative determinant flips the constant frame", P | UV0, Floats({9, 9, 9, 9, 9, 1, 2, 3, 0.25f, 0.5f}), Scale(-1, 1, 1),
         P | N | T | UV0, {-1, 2, 3, 0, 0, -1, -1, 0, 0, -1, 0.25f, 0.5f}},
        {"a source channel not asked for is skipped", P | C | UV0 | UV1, Floats({9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3, red, 0.25f, 0.5f, 7, 8}),
         Matrix4x4f::identity, P | UV1, {1, 2, 3, 7, 8}},
        {"a channel the source lacks is zero", P | C, Floats({9, 9, 9, 9, 1, 2, 3, red}), Matrix4x4f::identity, P | C | UV1,
         {1, 2, 3, red, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All source channels lie in the first stream. The 9s fill vertex 0, so one of them in the
        // output would mean firstVertex was ignored.
        VertexStreamsLayout layout{{c.sourceMask, 0, 0, 0}};
        std::vector<uint8_t> output(c.expected.size() * 4 + kGuard, kGuardByte);
        TransformBatchVertexData(c.source.data(), 1, 1, layout, c.matrix, c.mask, output.data());
        const std::vector<float> written = AsFloats(output, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_PRED2(SameValue, c.expected[i], written[i]) << "float " << i;
        EXPECT_EQ(kGuardByte, output[c.expected.size() * 4]);
    }
}
