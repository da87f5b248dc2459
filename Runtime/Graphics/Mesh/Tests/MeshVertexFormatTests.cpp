/*
 * Exercises how a mesh's channel table (stream, offset, format and dimension per channel) becomes
 * a shared vertex format, and how that format answers a mask of requested channels with a device
 * declaration. Channels the mesh lacks are pointed either at a default stream placed after the
 * mesh's own streams or at a texture coordinate the mesh does have. The tests read the resulting
 * tables directly or from the log of a recording device, which also shows how often the device was
 * asked. The test on static handles works on global state instead, which is resolved before use
 * and cleared at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxRecordedCall.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

namespace
{
// Masks carry one bit per channel. The expected values below also use raw bits: 0x10 to 0x80 are
// TexCoord0 to TexCoord3, and 0xE is Normal, Tangent and Color together.
constexpr uint32_t ChannelBit(int channel)
{
    return 1u << channel;
}

// Both channels are interleaved in stream 0: three floats take 12 bytes, so the texture coordinate
// starts at offset 12. Entries left zeroed count as absent, which lets the tests ask this layout
// for channels it lacks.
VertexChannelsInfo PositionAndTexCoord0()
{
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat, 3};
    channels.channels[kVertexChannelTexCoord0] = {0, 12, kVertexFormatFloat, 2};
    return channels;
}

// The tables the device was asked to make declarations for, in order.
std::vector<VertexChannelsInfo> RequestedDeclarations(const RecordingGfxDevice& device)
{
    std::vector<VertexChannelsInfo> tables;
    // The operation is checked before the argument is read, because argument 0 is a channel table
    // only for this kind of call. push_back copies the table, so the result does not depend on the
    // log afterwards.
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpGetVertexDeclaration)
            tables.push_back(call.Get<const VertexChannelsInfo&>(0));
    return tables;
}

// Uses EXPECT rather than ASSERT so that one wrong entry reports all four fields. The failure is
// located in this helper, so the text in what is needed to tell which channel was wrong.
void ExpectEntry(const ChannelInfo& actual, const ChannelInfo& expected, const char* what)
{
    EXPECT_EQ(expected.stream, actual.stream) << what;
    EXPECT_EQ(expected.offset, actual.offset) << what;
    EXPECT_EQ(expected.format, actual.format) << what;
    EXPECT_EQ(expected.dimension, actual.dimension) << what;
}
} // namespace

// Pointer equality is the contract here. The tables a and b are separate objects with equal
// contents, so the lookup has to go by contents and not by address. The final count of 2 shows
// that the repeated lookup added no format.
TEST(MeshVertexFormat, ByteIdenticalTablesShareOneFormat)
{
    MeshVertexFormatManager manager;
    VertexChannelsInfo a = PositionAndTexCoord0();
    VertexChannelsInfo b = PositionAndTexCoord0();
    MeshVertexFormat* first = manager.GetMeshVertexFormat(a);
    EXPECT_EQ(first, manager.GetMeshVertexFormat(b));
    b.channels[kVertexChannelTexCoord0].dimension = 0x22; // only the widening nibble differs
    EXPECT_NE(first, manager.GetMeshVertexFormat(b));
    EXPECT_EQ(2u, manager.GetFormatCount());
    EXPECT_EQ(ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelTexCoord0), first->GetChannelMask());
    EXPECT_EQ(1, first->GetStreamCount());
}

TEST(MeshVertexFormat, SlotAndSlotMaskByRequest)
{
    const MeshVertexFormat format(PositionAndTexCoord0());
    const uint32_t own = ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelTexCoord0);
    struct Case
    {
        const char* name;
        uint32_t requested;
        int slot;
        uint32_t slotMask;
    };
    // The slot is a sum. Missing Normal, Tangent or Color adds 1; the highest missing texture
    // coordinate adds 2 for TexCoord1, 4 up to TexCoord3 and 6 above that; requested bone channels
    // add 8. The documented case lacks Normal (1) and TexCoord2 (4), giving 5, and asking for
    // everything gives 1 + 6 + 8 = 15.
    const Case cases[] = {
        {"nothing missing", own, 0, own},
        {"TexCoord1 missing", own | ChannelBit(kVertexChannelTexCoord1), 2, own | 0x30},
        {"TexCoord2 missing", own | ChannelBit(kVertexChannelTexCoord2), 4, own | 0xF0},
        {"TexCoord5 missing", ChannelBit(kVertexChannelTexCoord5), 6, own | 0xFF0},
        {"Normal missing", own | ChannelBit(kVertexChannelNormal), 1, own | 0xE},
        {"the documented case", ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelNormal) | 0x70, 5, own | 0xE | 0xF0},
        {"bones asked", ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelBlendWeights), 8, own},
        {"everything", kVertexChannelMaskAll, 15, own | 0xFFE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.slot, format.GetDeclarationCacheSlot(c.requested)) << c.name;
        // A slot's mask depends on the slot alone, so it can cover more than was asked: the
        // TexCoord5 request does not name Position, yet its slot includes it. Different requests
        // can share one declaration because of this.
        EXPECT_EQ(c.slotMask, format.GetSlotChannelMask(c.slot)) << c.name;
    }

    VertexChannelsInfo skinned = PositionAndTexCoord0();
    skinned.channels[kVertexChannelBlendWeights] = {1, 0, kVertexFormatFloat, 4};
    const MeshVertexFormat skinnedFormat(skinned);
    // Bones the mesh owns still stay out of slot 0 and appear only from slot 8 on. In the table
    // above, slot 8 added nothing because that format had no bones to add.
    EXPECT_EQ(own, skinnedFormat.GetSlotChannelMask(0));
    EXPECT_EQ(own | ChannelBit(kVertexChannelBlendWeights), skinnedFormat.GetSlotChannelMask(8));
    EXPECT_EQ(2, skinnedFormat.GetStreamCount());
    EXPECT_EQ(1, skinnedFormat.GetStreamCount(own));
    EXPECT_EQ(0, skinnedFormat.GetStreamCount(ChannelBit(kVertexChannelColor)));
}

TEST(MeshVertexFormat, DeclarationFillsDefaultStreamAndAliasesTexCoords)
{
    RecordingGfxDevice device;
    MeshVertexFormat format(PositionAndTexCoord0());
    const uint32_t requested = ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelNormal) | 0x70;
    format.GetVertexDeclaration(device, requested);
    // Cached: the same slot asks the device nothing more.
    format.GetVertexDeclaration(device, requested);
    // A different request that lands in the same slot: Tangent is missing (1) and so is TexCoord2
    // (4), which gives 5 as before. The single recorded table therefore has to serve both
    // requests, including the Color that neither asked for.
    format.GetVertexDeclaration(device, ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelTangent) | ChannelBit(kVertexChannelTexCoord2));

    const std::vector<VertexChannelsInfo> tables = RequestedDeclarations(device);
    ASSERT_EQ(1u, tables.size());
    const VertexChannelsInfo& t = tables[0];
    ExpectEntry(t.channels[kVertexChannelPosition], {0, 0, kVertexFormatFloat, 3}, "Position");
    // The mesh uses stream 0 only, so the default stream becomes stream 1. Its entries take four
    // bytes each, which puts Normal, Tangent and Color at offsets 0, 4 and 8.
    ExpectEntry(t.channels[kVertexChannelNormal], {1, 0, kVertexFormatColor, 4}, "Normal");
    ExpectEntry(t.channels[kVertexChannelTangent], {1, 4, kVertexFormatColor, 4}, "Tangent");
    ExpectEntry(t.channels[kVertexChannelColor], {1, 8, kVertexFormatColor, 4}, "Color");
    for (int uv = kVertexChannelTexCoord0; uv <= kVertexChannelTexCoord3; ++uv)
        ExpectEntry(t.channels[uv], {0, 12, kVertexFormatFloat, 2}, "TexCoord0-3");
    for (int rest = kVertexChannelTexCoord4; rest < kVertexChannelCount; ++rest)
        EXPECT_FALSE(IsChannelPresent(t.channels[rest])) << rest;
}

TEST(MeshVertexFormat, ForgottenDeclarationsAreAskedOfTheNextDevice)
{
    MeshVertexFormatManager manager;
    MeshVertexFormat& format = *manager.GetMeshVertexFormat(PositionAndTexCoord0());
    const uint32_t requested = ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelTexCoord0);
    RecordingGfxDevice first;
    format.GetVertexDeclaration(first, requested);
    // Drops the cached declarations but keeps the formats, so the reference taken above stays
    // usable and the format count is still 1 at the end. A declaration belongs to the device that
    // made it and must not be carried over to the next.
    manager.ForgetDeviceDeclarations();
    RecordingGfxDevice second;
    format.GetVertexDeclaration(second, requested);
    format.GetVertexDeclaration(second, requested);
    EXPECT_EQ(1u, RequestedDeclarations(first).size());
    EXPECT_EQ(1u, RequestedDeclarations(second).size()) << "made again once, then cached";
    EXPECT_EQ(1u, manager.GetFormatCount());
}

TEST(MeshVertexFormat, MissingTexCoordWithoutAnyGoesToTheDefaultStream)
{
    VertexChannelsInfo positions{};
    positions.channels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat, 3};
    const MeshVertexFormat format(positions);
    const VertexChannelsInfo t = format.BuildDeclarationChannels(ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelTexCoord0), nullptr);
    // With no texture coordinate to alias, TexCoord0 falls back to the default stream. It sits
    // behind the three four-byte entries for Normal, Tangent and Color, hence offset 12, even
    // though none of those was requested.
    ExpectEntry(t.channels[kVertexChannelTexCoord0], {1, 12, kVertexFormatColor, 4}, "TexCoord0");
}

TEST(MeshVertexFormat, AdditionalStreamsFollowAndThoseBeyondStreamThreeAreDropped)
{
    VertexChannelsInfo own{};
    own.channels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat, 3};
    own.channels[kVertexChannelNormal] = {1, 0, kVertexFormatFloat, 3};
    own.channels[kVertexChannelTangent] = {2, 0, kVertexFormatFloat, 4};
    MeshVertexFormat format(own);
    VertexChannelsInfo extra{};
    extra.channels[kVertexChannelColor] = {0, 0, kVertexFormatColor, 4};
    extra.channels[kVertexChannelTexCoord1] = {1, 0, kVertexFormatFloat, 2};
    const MeshVertexFormat additional(extra);

    // The mesh's own channels fill streams 0 to 2, so the additional streams are renumbered from
    // 3. Color moves from stream 0 to 3 and is kept; TexCoord1 moves from 1 to 4, is past the last
    // allowed stream and ends up absent.
    const uint32_t requested = ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelNormal) | ChannelBit(kVertexChannelTangent) |
                               ChannelBit(kVertexChannelColor) | ChannelBit(kVertexChannelTexCoord1);
    RecordingGfxDevice device;
    format.GetVertexDeclaration(device, requested, &additional);
    format.GetVertexDeclaration(device, requested, &additional);
    const std::vector<VertexChannelsInfo> tables = RequestedDeclarations(device);
    ASSERT_EQ(1u, tables.size()); // the device's own cache answers the second
    ExpectEntry(tables[0].channels[kVertexChannelColor], {3, 0, kVertexFormatColor, 4}, "Color in stream 3");
    EXPECT_FALSE(IsChannelPresent(tables[0].channels[kVertexChannelTexCoord1])) << "stream 4 dropped";

    // Within a smaller mask the additional streams start lower.
    const VertexChannelsInfo t = format.BuildDeclarationChannels(ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelTexCoord1), &additional);
    // Only Position is taken from the mesh here, which leaves one own stream. The additional
    // streams then start at 1, and TexCoord1 moves from stream 1 to 2, within the limit.
    ExpectEntry(t.channels[kVertexChannelTexCoord1], {2, 0, kVertexFormatFloat, 2}, "TexCoord1 after stream 0");
}

TEST(MeshVertexFormat, DefaultChannelsDeclarationWithSeparateFrame)
{
    VertexChannelsInfo positions{};
    positions.channels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat, 3};
    const uint32_t mask = ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelNormal) | ChannelBit(kVertexChannelTangent) | ChannelBit(kVertexChannelColor) |
                          ChannelBit(kVertexChannelTexCoord0);

    const VertexChannelsInfo shared = BuildDefaultChannelsTable(positions, mask, 1, false);
    ExpectEntry(shared.channels[kVertexChannelNormal], {1, 0, kVertexFormatColor, 4}, "Normal");
    ExpectEntry(shared.channels[kVertexChannelTangent], {1, 4, kVertexFormatColor, 4}, "Tangent");
    ExpectEntry(shared.channels[kVertexChannelTexCoord0], {1, 12, kVertexFormatColor, 4}, "TexCoord0");

    // With a separate frame, Normal and Tangent become full floats in a stream of their own,
    // Tangent starting after the 12 bytes of Normal. The other defaults move one stream up but
    // keep their offsets, so Color stays at 8 although nothing in that stream's first 8 bytes is
    // used by this table.
    const VertexChannelsInfo separate = BuildDefaultChannelsTable(positions, mask, 1, true);
    ExpectEntry(separate.channels[kVertexChannelNormal], {1, 0, kVertexFormatFloat, 3}, "Normal");
    ExpectEntry(separate.channels[kVertexChannelTangent], {1, 12, kVertexFormatFloat, 4}, "Tangent");
    ExpectEntry(separate.channels[kVertexChannelColor], {2, 8, kVertexFormatColor, 4}, "Color");

    RecordingGfxDevice device;
    BuildDefaultChannelsDeclaration(positions, device, mask, 1, true);
    const std::vector<VertexChannelsInfo> tables = RequestedDeclarations(device);
    ASSERT_EQ(1u, tables.size());
    // Compares whole tables, so the device must receive exactly what the table builder returns,
    // entries for absent channels included.
    EXPECT_EQ(0, std::memcmp(&separate, &tables[0], sizeof(separate)));
}

TEST(MeshVertexFormat, DefaultStreamNeeds)
{
    const uint32_t p = ChannelBit(kVertexChannelPosition);
    struct Case
    {
        const char* name;
        uint32_t requested;
        uint32_t provided;
        bool needs;
        uint32_t missingDefaults;
    };
    // The two results are checked separately because they can disagree. In the uv3 row the
    // provided uv2 can be aliased, so no stream is needed, yet TexCoord0 (0x10) is still reported
    // as a missing default. A requested uv below every provided one, such as uv1 with only uv2,
    // does need the stream. Missing bones never ask for it.
    const Case cases[] = {
        {"nothing missing", p, p, false, 0},
        {"colour missing", p | ChannelBit(kVertexChannelColor), p, true, ChannelBit(kVertexChannelColor)},
        {"uv with TexCoord0 present", p | 0x20, p | 0x10, false, 0},
        {"uv without any", p | 0x10, p, true, 0x10},
        {"uv1 below the provided uv2", p | 0x20, p | 0x40, true, 0x10},
        {"uv3 aliases the provided uv2", p | 0x80, p | 0x40, false, 0x10},
        {"bones only", p | kVertexChannelMaskBlend, p, false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.needs, NeedsDefaultVertexStream(c.requested, c.provided)) << c.name;
        EXPECT_EQ(c.missingDefaults, GetMissingDefaultChannels(c.requested, c.provided)) << c.name;
    }
}

TEST(MeshVertexFormat, DefaultStreamsAreAppendedOncePerKind)
{
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    TestBufferStore buffers(device);
    const uint32_t p = ChannelBit(kVertexChannelPosition);
    const uint32_t frame = ChannelBit(kVertexChannelNormal) | ChannelBit(kVertexChannelTangent);

    VertexStreamSource streams[4] = {};
    // The count is both input and output: it says how many entries are already in use, and new
    // streams are written from there on. Setting it back to 1 before each later case makes that
    // case overwrite the entries of the one before.
    uint32_t count = 1;
    AddDefaultVertexStream(device, streams, count, 8, p, p);
    EXPECT_EQ(1u, count);
    AddDefaultVertexStream(device, streams, count, 8, p | ChannelBit(kVertexChannelColor), p);
    ASSERT_EQ(2u, count);
    EXPECT_EQ(16u, streams[1].stride);
    EXPECT_NE(nullptr, streams[1].buffer);

    count = 1;
    AddDefaultVertexStreams(device, streams, count, 8, p | frame | ChannelBit(kVertexChannelColor), p, true);
    ASSERT_EQ(3u, count);
    // 28 bytes are three floats for Normal plus four for Tangent. The 16 bytes of the other stream
    // are four entries of four bytes.
    EXPECT_EQ(28u, streams[1].stride); // Normal first: the float frame stream
    EXPECT_EQ(16u, streams[2].stride);

    count = 1;
    // Without the separate frame the same request is met by one 16-byte stream that holds Normal,
    // Tangent and Color together.
    AddDefaultVertexStreams(device, streams, count, 8, p | frame | ChannelBit(kVertexChannelColor), p, false);
    ASSERT_EQ(2u, count);
    EXPECT_EQ(16u, streams[1].stride);
}

TEST(MeshVertexFormat, StaticHandlesResolveAfterGraphicsStartAndClearAtShutdown)
{
    const StaticVertexFormatHandle* handle = DeclareStaticVertexFormat(ChannelBit(kVertexChannelPosition) | ChannelBit(kVertexChannelColor));
    const StaticVertexFormatHandle* explicitHandle = DeclareStaticVertexFormatFromChannels(PositionAndTexCoord0());
    ASSERT_NE(nullptr, handle);
    ASSERT_NE(nullptr, explicitHandle);
    // Declaring only registers the request. The handle exists at once but has no format until the
    // resolve step, so code holding a handle must not use its format earlier.
    EXPECT_EQ(nullptr, handle->GetFormat());

    ResolveStaticVertexFormats();
    ASSERT_NE(nullptr, handle->GetFormat());
    const VertexChannelsInfo& channels = handle->GetFormat()->GetChannels();
    ExpectEntry(channels.channels[kVertexChannelPosition], {0, 0, kVertexFormatFloat, 3}, "Position");
    // A handle declared from a mask gets a packed layout in stream 0: Position takes 12 bytes, so
    // Color follows at offset 12.
    ExpectEntry(channels.channels[kVertexChannelColor], {0, 12, kVertexFormatColor, 4}, "Color");
    // Resolving goes through the global manager, so an equal table looked up there yields the same
    // object, not a second format.
    EXPECT_EQ(GetMeshVertexFormatManager().GetMeshVertexFormat(PositionAndTexCoord0()), explicitHandle->GetFormat());

    ClearStaticVertexFormats();
    // The handles themselves outlive the clear and can still be queried; only their formats are
    // gone.
    EXPECT_EQ(nullptr, handle->GetFormat());
    EXPECT_EQ(nullptr, explicitHandle->GetFormat());
}
