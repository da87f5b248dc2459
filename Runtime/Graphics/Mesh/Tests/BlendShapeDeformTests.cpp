/*
 * Checks two steps of blend-shape deformation: which frames of a channel a weight selects, and
 * what the selected frames add to the vertices. The frame tests build a channel from a list of
 * full weights and read back frame indices and weights from GetActiveBlendShapeFrames. The apply
 * tests take a two-vertex fixture, run ApplyBlendShapes or its four-vertex counterpart, and
 * compare the result with values worked out by hand. Inputs are mostly halves, quarters and small
 * integers, which floats hold exactly, so many comparisons are exact.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Passed as the maximum, and negated as the minimum, where a case wants no clamping at all.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Interleaved vertex handed over as raw memory. The fixture gives the deformation a stride and two
// presence flags but no offsets, so the order position, normal, tangent matters.
struct PackedVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};
// Ten floats of 4 bytes with no padding, so a memcmp of two vertices compares nothing but their
// values.
static_assert(sizeof(PackedVertex) == 40);

// One channel over the given full weights (one frame each, one delta each on
// vertex 0 moving x by 1).
BlendShapeData MakeChannel(std::initializer_list<float> fullWeights)
{
    BlendShapeData data;
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = static_cast<int32_t>(fullWeights.size());
    data.channels.push_back(channel);
    for (float full : fullWeights)
    {
        data.fullWeights.push_back(full);
        // The shape is added before its delta, so the current size of the vertex list is the
        // position of that delta. For full weights {50, 100} the shapes start at 0 and 1.
        data.shapes.push_back(MeshBlendShape{static_cast<uint32_t>(data.vertices.size()), 1, false, false});
        data.vertices.push_back(BlendShapeVertex{0, Vector3f(1, 0, 0), Vector3f::zero, Vector3f::zero});
    }
    return data;
}

// Runs the selection for a single channel, which is why the address of one float and a count of 1
// are enough, and copies the result out of the temporary array so that the caller can keep it.
std::vector<BlendShapeFrameWeight> ActiveFrames(const BlendShapeData& data, float weight, float minWeight, float maxWeight)
{
    dynamic_array<BlendShapeFrameWeight> out(kMemTempAlloc);
    GetActiveBlendShapeFrames(out, data, 1, &weight, minWeight, maxWeight);
    return std::vector<BlendShapeFrameWeight>(out.begin(), out.end());
}

TEST(BlendShapeFramesTest, WeightsSelectFramesAndTheirOwnWeights)
{
    struct Case
    {
        const char* name;
        std::initializer_list<float> fullWeights;
        float weight;
        float maxWeight;
        // Pairs of frame index and frame weight, in the order in which they must come back.
        std::vector<std::pair<int32_t, float>> expected;
    };
    // At 75 between full weights 50 and 100 the position is (75 - 50) / (100 - 50) = 0.5, so frame
    // 1 gets 0.5 and frame 0 the rest. At 25, below the first full weight, frame 0 alone gets 25 /
    // 50 = 0.5. At 150 the last segment is continued, (150 - 50) / 50 = 2, unless the maximum of 1
    // holds it back. Weight 0 gives an empty list, not a frame of weight 0.
    const Case cases[] = {
        {"one frame of 100 at 50", {100}, 50, kInfinity, {{0, 0.5f}}},
        {"one frame of 100 at 0", {100}, 0, kInfinity, {}},
        {"frames at 50 and 100, weight 75", {50, 100}, 75, kInfinity, {{0, 0.5f}, {1, 0.5f}}},
        {"frames at 50 and 100, weight 150, maximum 1", {50, 100}, 150, 1.0f, {{1, 1.0f}}},
        {"frames at 50 and 100, weight 25 (first-frame rule)", {50, 100}, 25, kInfinity, {{0, 0.5f}}},
        {"frames at 50 and 100, weight 150 unclamped extrapolates", {50, 100}, 150, kInfinity, {{1, 2.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const BlendShapeData data = MakeChannel(c.fullWeights);
        const std::vector<BlendShapeFrameWeight> frames = ActiveFrames(data, c.weight, -kInfinity, c.maxWeight);
        // Stops the case on a wrong count, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(frames.size(), c.expected.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_EQ(frames[i].frameIndex, c.expected[i].first);
            EXPECT_FLOAT_EQ(frames[i].weight, c.expected[i].second);
        }
    }
}

TEST(BlendShapeFramesTest, TheMinimumClampsTheWeightFirst)
{
    const BlendShapeData data = MakeChannel({100});
    EXPECT_TRUE(ActiveFrames(data, -50, 0.0f, 1.0f).empty()) << "a negative weight under the legacy clamp selects nothing";
    // Without a lower bound the same weight gives -50 / 100 = -0.5, so the frame is applied
    // backwards.
    const std::vector<BlendShapeFrameWeight> unclamped = ActiveFrames(data, -50, -kInfinity, kInfinity);
    ASSERT_EQ(unclamped.size(), 1u);
    EXPECT_FLOAT_EQ(unclamped[0].weight, -0.5f);
}

// Two vertices; a frame moving vertex 1 by (1, 2, 3) with normal and tangent
// deltas, applied with weight 0.5.
struct BlendFixture
{
    // The tangent w values differ in sign, so a w that was changed or taken from the other vertex
    // would show.
    PackedVertex source[2] = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0, 1}}, {{1, 1, 1}, {0, 0, 1}, {0, 1, 0, -1}}};
    BlendShapeData data;
    // Half of the full weight 100 stored below, which makes the frame weight 0.5.
    float weight = 50.0f;

    // The one flag switches normals and tangents together. The delta carries both in either case,
    // so the flag on the shape, not the content of the delta, decides whether they are used.
    explicit BlendFixture(bool frameNormals)
    {
        MeshBlendShapeChannel channel;
        channel.frameIndex = 0;
        channel.frameCount = 1;
        data.channels.push_back(channel);
        data.fullWeights.push_back(100.0f);
        data.shapes.push_back(MeshBlendShape{0, 1, frameNormals, frameNormals});
        data.vertices.push_back(BlendShapeVertex{1, Vector3f(1, 2, 3), Vector3f(0, 2, 0), Vector3f(4, 0, 0)});
    }
    // The result points at source, data and weight of this fixture, so the fixture must outlive
    // it. Changes made to data before the deformation is applied are seen through the pointer.
    BlendShapeDeformation Deformation(uint32_t vertexCount = 2)
    {
        BlendShapeDeformation deformation;
        deformation.sourceVertices = source;
        deformation.vertexCount = vertexCount;
        deformation.stride = sizeof(PackedVertex);
        deformation.hasNormals = true;
        deformation.hasTangents = true;
        deformation.blendShapes = &data;
        deformation.weights = &weight;
        deformation.weightCount = 1;
        deformation.minWeight = -kInfinity;
        deformation.maxWeight = kInfinity;
        // This name has to appear in the error text that the test with broken data expects.
        deformation.meshName = "Blended";
        deformation.meshInstanceID = 424242;
        return deformation;
    }
};

TEST(BlendShapeApplyTest, AFrameAddsItsDeltasTimesItsWeight)
{
    BlendFixture fixture(true);
    PackedVertex out[2];
    ApplyBlendShapes(fixture.Deformation(), out);
    // The destination starts uninitialised, so this also proves that vertices without a delta are
    // copied from the source.
    EXPECT_EQ(std::memcmp(&out[0], &fixture.source[0], sizeof(PackedVertex)), 0) << "vertex 0 has no delta";
    // Position (1, 1, 1) + 0.5 * (1, 2, 3), normal (0, 0, 1) + 0.5 * (0, 2, 0), tangent (0, 1, 0)
    // + 0.5 * (4, 0, 0). The sums stay as they are: neither normal nor tangent is brought back to
    // unit length.
    const PackedVertex expected = {{1.5f, 2.0f, 2.5f}, {0, 1, 1}, {2, 1, 0, -1}};
    EXPECT_EQ(std::memcmp(&out[1], &expected, sizeof(PackedVertex)), 0) << "tangent w untouched";
}

TEST(BlendShapeApplyTest, AFrameWithoutNormalsMovesPositionsOnly)
{
    BlendFixture fixture(false);
    PackedVertex out[2];
    ApplyBlendShapes(fixture.Deformation(), out);
    const PackedVertex expected = {{1.5f, 2.0f, 2.5f}, {0, 0, 1}, {0, 1, 0, -1}};
    EXPECT_EQ(std::memcmp(&out[1], &expected, sizeof(PackedVertex)), 0);
}

TEST(BlendShapeApplyTest, TheFourVertexFormEqualsTheFullFormAtThoseVertices)
{
    BlendFixture fixture(true);
    // Moves the existing delta to vertex 0 and adds a second one for vertex 1, so that both
    // vertices change and a mix-up between lanes would be noticed.
    fixture.data.vertices[0].index = 0;
    fixture.data.shapes[0].vertexCount = 2;
    fixture.data.vertices.push_back(BlendShapeVertex{1, Vector3f(-1, 0.25f, 7), Vector3f(0.5f, 0, 0), Vector3f::zero});
    PackedVertex full[2];
    ApplyBlendShapes(fixture.Deformation(), full);

    // Out of order and with repeats: two lanes naming the same vertex must each receive its delta.
    const uint32_t indices[4] = {1, 0, 1, 0};
    float px[4], py[4], pz[4], nx[4], ny[4], nz[4];
    for (int i = 0; i < 4; ++i)
    {
        // The four-vertex form works in place on separate component arrays, so they have to hold
        // the source values before the call.
        const PackedVertex& v = fixture.source[indices[i]];
        px[i] = v.position[0];
        py[i] = v.position[1];
        pz[i] = v.position[2];
        nx[i] = v.normal[0];
        ny[i] = v.normal[1];
        nz[i] = v.normal[2];
    }
    ApplyBlendShapesToFourVertices(fixture.Deformation(), indices, px, py, pz, nx, ny, nz);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const PackedVertex& v = full[indices[i]];
        // Compared for equality, not nearness: both forms must arrive at the same floats.
        EXPECT_EQ(px[i], v.position[0]);
        EXPECT_EQ(py[i], v.position[1]);
        EXPECT_EQ(pz[i], v.position[2]);
        EXPECT_EQ(nx[i], v.normal[0]);
        EXPECT_EQ(ny[i], v.normal[1]);
        EXPECT_EQ(nz[i], v.normal[2]);
    }
}

// Mesh data from a file may point past the vertices or past its own delta
// list: such deltas and frames are left out, one error names the mesh, and a
// sound frame of the same mesh still applies. The destination is an exact
// heap block, so a stray write is caught by AddressSanitizer.
TEST(BlendShapeApplyTest, DeltasOutsideTheMeshAndFramesPastTheirListAreNotApplied)
{
    BlendFixture fixture(true);
    MeshBlendShapeChannel second;
    second.frameIndex = 1;
    second.frameCount = 1;
    MeshBlendShapeChannel third;
    third.frameIndex = 2;
    third.frameCount = 1;
    fixture.data.channels.push_back(second);
    fixture.data.channels.push_back(third);
    fixture.data.fullWeights.push_back(100.0f);
    fixture.data.fullWeights.push_back(100.0f);
    // Frame 1: a delta on vertex 0, then one on vertex 2 of a two-vertex mesh.
    fixture.data.vertices.push_back(BlendShapeVertex{0, Vector3f(0, 0, 8), Vector3f::zero, Vector3f::zero});
    fixture.data.vertices.push_back(BlendShapeVertex{2, Vector3f(100, 0, 0), Vector3f::zero, Vector3f::zero});
    fixture.data.shapes.push_back(MeshBlendShape{1, 2, false, false});
    // Frame 2 runs past the delta list.
    fixture.data.shapes.push_back(MeshBlendShape{2, 5, false, false});
    // One weight per channel. The second and third are at their full weight, so their deltas count
    // once.
    const float weights[3] = {50.0f, 100.0f, 100.0f};

    LogCapture log;
    BlendShapeDeformation deformation = fixture.Deformation();
    deformation.weights = weights;
    deformation.weightCount = 3;
    std::unique_ptr<PackedVertex[]> out(new PackedVertex[2]);
    ApplyBlendShapes(deformation, out.get());
    EXPECT_EQ(out[1].position[0], 1.5f) << "the sound frame applies";
    EXPECT_EQ(out[0].position[2], 8.0f) << "the sound delta of the broken frame applies";
    EXPECT_EQ(out[0].position[0], 0.0f);

    const uint32_t indices[4] = {0, 1, 0, 1};
    // The lanes start at zero instead of the source values, so a lane shows the plain sum of what
    // was added.
    float px[4] = {}, py[4] = {}, pz[4] = {}, nx[4] = {}, ny[4] = {}, nz[4] = {};
    ApplyBlendShapesToFourVertices(deformation, indices, px, py, pz, nx, ny, nz);
    EXPECT_EQ(pz[0], 8.0f);

    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    // Two kinds of damage and two calls that both meet them still lead to a single message.
    ASSERT_EQ(errors.size(), 1u) << "one error per mesh";
    EXPECT_EQ(errors[0], "Mesh 'Blended' has blend-shape deltas outside its vertices or its delta list; they are not applied.");
}
} // namespace
