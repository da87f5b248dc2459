/*
 * Tests that turn a particle stream list into a vertex layout and check the result against byte
 * counts worked out by hand. The helper Layout runs the two building steps in order: the first
 * resolves the active stream ids, the second derives channel formats, stride, mask and hash from
 * them. The expectations then read that one struct, and some cases pass its active list on to the
 * instance record calculation. The last test stands apart and checks the sizing rule of the
 * instance buffer. The cases share no state.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ParticleSystem/Renderer/ParticleVertexStreamLayout.h"

namespace
{
// Appends the end marker, so a list can be passed as a raw pointer and also compared with the
// front of activeStreams, terminator included.
std::vector<uint8_t> LayoutStreamIds(std::initializer_list<uint8_t> ids)
{
    std::vector<uint8_t> list(ids);
    list.push_back(kParticleStreamListEnd);
    return list;
}

// Passing null for custom selects the built-in list. The base returned by the first call has to
// reach the second one, so the two calls cannot be swapped or made alone.
ParticleVertexStreamLayout Layout(const uint8_t* custom, bool meshMode, bool instancing, const ParticleLayoutMeshChannels& mesh = {})
{
    ParticleVertexStreamLayout layout;
    const uint16_t base = BuildParticleActiveStreams(custom, meshMode, instancing, mesh, layout);
    ComputeParticleVertexChannels(custom != nullptr, instancing, base, layout);
    return layout;
}

constexpr int kTexCoord0 = kParticleVertexChannelTexCoord0;
} // namespace

TEST(ParticleVertexStreamLayoutTest, TheBuiltInQuadListIsThirtySixBytesWithOneTwoFloatCoordinate)
{
    const ParticleVertexStreamLayout layout = Layout(nullptr, false, false);
    // Four ids plus the end marker make five entries, so the comparison also proves that the list
    // stops there.
    EXPECT_EQ(std::vector<uint8_t>(layout.activeStreams, layout.activeStreams + 5), LayoutStreamIds({0, 1, 3, 4}));
    // 12 bytes for the position, 12 for channel 1, 4 for the packed colour and 8 for the two-float
    // coordinate.
    EXPECT_EQ(layout.stride, 36);
    EXPECT_EQ(layout.formats[kTexCoord0], kParticleChannelFloat2);
    EXPECT_EQ(layout.formats[0], kParticleChannelFloat3);
    EXPECT_EQ(layout.formats[3], kParticleChannelUNorm8x4);
    // 0x1B has bits 0, 1, 3 and 4 set, one per channel in use.
    EXPECT_EQ(layout.channelMask, 0x1B);
    EXPECT_EQ(layout.uvCount, 1);
    EXPECT_NE(layout.hash, 0u);
}

TEST(ParticleVertexStreamLayoutTest, CustomListsPackTheirStreamsIntoFourFloatCoordinates)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> list;
        uint16_t stride;
        uint16_t coordinate0;
        uint16_t coordinate1;
    };
    // The strides are plain sums: 12 + 4 + 8 + 12 + 4 = 40, then 12 + 8 + 16 = 36, then 12 + 4 =
    // 16. In the second case the four random floats split, two filling coordinate 0 behind UV0 and
    // two opening coordinate 1.
    const Case cases[] = {
        // UV0 and Center close coordinate 0; one float of Center and Size1 end as two.
        {"center and size", LayoutStreamIds({kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamCenter,
                                  kParticleStreamSize1}),
         40, kParticleChannelFloat4, kParticleChannelFloat2},
        // A four-float stream takes the next coordinate at once.
        {"random after UV0", LayoutStreamIds({kParticleStreamPosition, kParticleStreamTexCoord0, kParticleStreamSeedRandom4}), 36,
         kParticleChannelFloat4, kParticleChannelFloat2},
        {"one float alone", LayoutStreamIds({kParticleStreamPosition, kParticleStreamSheetBlend}), 16, 0x100, 0},
    };
    for (const Case& c : cases)
    {
        const ParticleVertexStreamLayout layout = Layout(c.list.data(), false, false);
        EXPECT_EQ(layout.stride, c.stride) << c.name;
        EXPECT_EQ(layout.formats[kTexCoord0], c.coordinate0) << c.name;
        EXPECT_EQ(layout.formats[kTexCoord0 + 1], c.coordinate1) << c.name;
        EXPECT_EQ(layout.formats[kTexCoord0 + 2], 0) << c.name;
    }
}

TEST(ParticleVertexStreamLayoutTest, ACustomListWithoutPositionIsLedByTheOneTheWritersWrite)
{
    const std::vector<uint8_t> list = LayoutStreamIds({kParticleStreamColor, kParticleStreamCenter});
    for (bool meshMode : {false, true})
    {
        const ParticleVertexStreamLayout layout = Layout(list.data(), meshMode, false, ParticleLayoutMeshChannels{true, false, false, 1});
        EXPECT_EQ(std::vector<uint8_t>(layout.activeStreams, layout.activeStreams + 4),
                  LayoutStreamIds({kParticleStreamPosition, kParticleStreamColor, kParticleStreamCenter}))
            << meshMode;
        EXPECT_EQ(layout.stride, 12 + 4 + 12) << meshMode;
        EXPECT_EQ(layout.formats[0], kParticleChannelFloat3) << meshMode;
        // Only Center counts as extra here; the position and the colour do not.
        EXPECT_EQ(layout.extraStreamBytes, 12) << meshMode;
    }
    // With instancing the same streams move into the record: 48 bytes of transform, 4 of colour
    // and 12 of Center, of which only Center is custom.
    const ParticleVertexStreamLayout instanced = Layout(list.data(), true, true, ParticleLayoutMeshChannels{true, false, false, 1});
    const ParticleInstanceRecordSize record = ComputeParticleInstanceRecordSize(instanced.activeStreams);
    EXPECT_EQ(record.stride, 48u + 4u + 12u) << "the records start with the transform";
    EXPECT_EQ(record.customBytes, 12u);

    // A listed position stays where it is; a full list without one gives up its last id.
    const std::vector<uint8_t> listed = LayoutStreamIds({kParticleStreamColor, kParticleStreamPosition});
    const ParticleVertexStreamLayout kept = Layout(listed.data(), false, false);
    EXPECT_EQ(std::vector<uint8_t>(kept.activeStreams, kept.activeStreams + 3), listed);
    // The list is filled to capacity with one-float streams. Putting the position in front pushes
    // the last one out, which leaves 44 of them: 12 + 44 * 4 = 188 bytes.
    std::vector<uint8_t> full(kParticleVertexStreamCount, kParticleStreamSize1);
    full.push_back(kParticleStreamListEnd);
    const ParticleVertexStreamLayout cut = Layout(full.data(), false, false);
    EXPECT_EQ(cut.activeStreams[0], kParticleStreamPosition);
    EXPECT_EQ(cut.activeStreams[kParticleVertexStreamCount - 1], kParticleStreamSize1);
    // The marker sits at index kParticleVertexStreamCount, so activeStreams needs one entry more
    // than the stream count.
    EXPECT_EQ(cut.activeStreams[kParticleVertexStreamCount], kParticleStreamListEnd);
    EXPECT_EQ(cut.stride, 12 + 44 * 4);
}

TEST(ParticleVertexStreamLayoutTest, NineOrMoreCoordinatesAllDescribeTheLast)
{
    // Ten four-float streams need ten coordinates, but only eight channels can describe them. The
    // stride still counts all 160 bytes.
    std::vector<uint8_t> list{kParticleStreamPosition};
    for (int i = 0; i < 10; ++i)
        list.push_back(kParticleStreamCustomA4);
    list.push_back(kParticleStreamListEnd);
    const ParticleVertexStreamLayout layout = Layout(list.data(), false, false);
    EXPECT_EQ(layout.stride, 12 + 160);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(layout.formats[kTexCoord0 + k], kParticleChannelFloat4) << k;
    EXPECT_EQ(layout.formats[12], 0) << "blend channels are never set";
}

TEST(ParticleVertexStreamLayoutTest, MeshListsFollowTheMeshChannelsAndInstancingKeepsOnlyPositionAndColour)
{
    ParticleLayoutMeshChannels mesh;
    mesh.present = true;
    mesh.normals = true;
    mesh.uvSets = 2;
    const ParticleVertexStreamLayout cpu = Layout(nullptr, true, false, mesh);
    EXPECT_EQ(std::vector<uint8_t>(cpu.activeStreams, cpu.activeStreams + 6), LayoutStreamIds({0, 1, 3, 4, 5}));
    // The built-in list is not packed: coordinate 0 keeps its two floats and the last stream gets
    // a four-float coordinate of its own, so 36 + 16 = 52.
    EXPECT_EQ(cpu.stride, 52);
    EXPECT_EQ(cpu.formats[kTexCoord0], kParticleChannelFloat2);
    EXPECT_EQ(cpu.formats[kTexCoord0 + 1], kParticleChannelFloat4);
    EXPECT_EQ(cpu.uvCount, 2);

    const ParticleVertexStreamLayout instanced = Layout(nullptr, true, true, mesh);
    EXPECT_EQ(std::vector<uint8_t>(instanced.activeStreams, instanced.activeStreams + 4),
              LayoutStreamIds({kParticleStreamPosition, kParticleStreamColor, kParticleStreamSheetFrame}));
    // 0x9 is bits 0 and 3, position and colour, which gives the 12 + 4 = 16 bytes checked next.
    EXPECT_EQ(instanced.channelMask, 0x9) << "the sheet frame goes to the instance record";
    EXPECT_EQ(instanced.stride, 16);
    EXPECT_EQ(instanced.uvCount, 2) << "the mesh's UV sets";
    const ParticleInstanceRecordSize record = ComputeParticleInstanceRecordSize(instanced.activeStreams);
    // 48 bytes of transform, 4 of colour and 4 for the sheet frame.
    EXPECT_EQ(record.stride, 56u);
    EXPECT_EQ(record.customBytes, 4u);

    // Default mesh channels describe no present mesh, so the list is just the end marker.
    const ParticleVertexStreamLayout none = Layout(nullptr, true, false, ParticleLayoutMeshChannels{});
    EXPECT_EQ(none.activeStreams[0], kParticleStreamListEnd);
    EXPECT_EQ(none.stride, 0);
}

TEST(ParticleVertexStreamLayoutTest, NoiseStreamsSetTheirFlagsEvenWhenInstancingSkipsThem)
{
    const std::vector<uint8_t> list = LayoutStreamIds({kParticleStreamPosition, kParticleStreamAccumulatedNoise1});
    for (bool instancing : {false, true})
    {
        const ParticleVertexStreamLayout layout = Layout(list.data(), true, instancing, ParticleLayoutMeshChannels{true, false, false, 1});
        EXPECT_TRUE(layout.noiseSum) << instancing;
        EXPECT_FALSE(layout.noiseImpulse) << instancing;
        // The noise float adds 4 bytes to the vertex only without instancing, while the flag
        // checked above is set either way.
        EXPECT_EQ(layout.stride, instancing ? 12 : 16) << instancing;
    }
    const std::vector<uint8_t> impulse = LayoutStreamIds({kParticleStreamCurrentNoise3});
    EXPECT_TRUE(Layout(impulse.data(), false, false).noiseImpulse);
}

TEST(ParticleVertexStreamLayoutTest, AnUnknownIdIsLoggedAndSkipped)
{
    const std::vector<uint8_t> list = LayoutStreamIds({kParticleStreamPosition, 200, kParticleStreamColor});
    // The capture has to exist before Layout runs, as that call logs the first error.
    LogCapture log;
    const ParticleVertexStreamLayout layout = Layout(list.data(), false, false);
    EXPECT_EQ(layout.stride, 16) << "the rest of the list still counts";
    // The unknown id is still in the active list, so this call meets it again and logs the second
    // error. The record is 48 + 4 bytes.
    EXPECT_EQ(ComputeParticleInstanceRecordSize(layout.activeStreams).stride, 52u);
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    // ASSERT rather than EXPECT, because the next lines index into the vector.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Unexpected Particle System vertex stream (200)");
    EXPECT_EQ(errors[1], errors[0]);
}

TEST(ParticleVertexStreamLayoutTest, TheSameListGivesTheSameHash)
{
    const ParticleVertexStreamLayout a = Layout(nullptr, false, false);
    const ParticleVertexStreamLayout b = Layout(nullptr, false, false);
    EXPECT_EQ(a.hash, b.hash);
    const std::vector<uint8_t> list = LayoutStreamIds({0, 3});
    EXPECT_NE(Layout(list.data(), false, false).hash, a.hash);
}

TEST(ParticleVertexStreamLayoutTest, TheInstanceBufferGrowsInThirtyTwosAndIsKeptWhileItFits)
{
    // Counts round up to a multiple of 32, and an exact multiple such as 32 is not raised further.
    EXPECT_EQ(ParticleInstanceBufferElements(40), 64u);
    EXPECT_EQ(ParticleInstanceBufferElements(70), 96u);
    EXPECT_EQ(ParticleInstanceBufferElements(32), 32u);
    // The arguments are whether a buffer exists, its elements and stride, then the wanted count
    // and stride. A missing buffer, too few elements or a different stride each force a new one.
    EXPECT_TRUE(ParticleInstanceBufferNeedsRecreate(false, 0, 0, 40, 56));
    EXPECT_FALSE(ParticleInstanceBufferNeedsRecreate(true, 64, 56, 40, 56));
    EXPECT_TRUE(ParticleInstanceBufferNeedsRecreate(true, 64, 56, 70, 56));
    EXPECT_FALSE(ParticleInstanceBufferNeedsRecreate(true, 96, 56, 30, 56)) << "shrinking keeps it";
    EXPECT_TRUE(ParticleInstanceBufferNeedsRecreate(true, 96, 56, 30, 60));
}
