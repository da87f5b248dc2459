/*
 * Checks how per-instance constant rows are filled from render nodes, from their property sheets
 * and material, and from the extra vector slots that follow each instance. Each test describes a
 * layout with Add, lists what is drawn with Instances and runs Fill, then reads the result back
 * through At. The buffer starts as 0xAB bytes, so a row that was left alone can be told from one
 * written with zeros. The fixture's nodes, batch, entries and material are shared state: a later
 * Fill in the same test sees whatever the earlier steps left.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderNodeQueue/InstancedPropertyFillFromNodes.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// The widest layout used here is ten float4 rows, 10 * 16 = 160 bytes; a test that adds rows
// beyond that has to raise it, or elements overlap.
constexpr uint32_t kStride = 160;
const char kSpriteWarning[] = "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.";

// Nodes whose instance id 100 + i marks them; ids of 200 and up are sprites
// with colour (i, 0, 0, 1) and flips taken from the id's low bits.
bool FakeSpriteValues(const RenderNode& node, SpriteInstanceValues& values)
{
    // False means "not a sprite", which is what the fixture's default ids 100 to 107 give.
    if (node.instanceID < 200)
        return false;
    values.color = ColorRGBAf(static_cast<float>(node.instanceID - 200), 0, 0, 1);
    // Id 201 gives flipX 201 & 1 = 1 and flipY 100 & 1 = 0; id 200 gives 0 for both.
    values.flipX = static_cast<uint8_t>(node.instanceID & 1);
    values.flipY = static_cast<uint8_t>((node.instanceID >> 1) & 1);
    return true;
}

class InstancedNodeFillTest : public ShaderRegistriesTest
{
protected:
    // Room for eight elements, 1280 bytes, and one node for each.
    InstancedNodeFillTest() : buffer(8 * kStride, 0xAB), material(kMemShader), nodes(8) {}

    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        RegisterBuiltinInstancedProperties();
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            // Zeroing leaves the fields a test does not set, such as the sheet pointer and the
            // material count, at null or 0.
            std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(RenderNode));
            nodes[i].worldMatrix = Matrix4x4f::identity;
            nodes[i].instanceID = static_cast<int32_t>(100 + i);
        }
        // The batch holds a bare pointer into the vector, so nodes must not be resized after this.
        batch.nodes = nodes.data();
    }
    void TearDown() override
    {
        // Drops the creator's reference of each sheet while the base fixture is still set up.
        // Nodes only borrow these pointers.
        for (ShaderPropertySheet* sheet : sheets)
            sheet->Release();
        ShaderRegistriesTest::TearDown();
    }

    void Add(const char* name, uint32_t offset, int32_t rows, int32_t columns, int32_t code = 0)
    {
        // A failed ASSERT leaves only this helper, not the calling test. Note that the type code
        // goes before rows and columns here, while Add takes it last.
        ASSERT_NE(nullptr, InsertInstancedPropertyEntry(entries, FastPropertyName(name).index, 0, code, rows, columns, kStride, offset));
    }
    // Instances drawing nodes[index[i]], sub-mesh 0.
    void Instances(std::initializer_list<uint32_t> indices, uint32_t slotsPerInstance = 1)
    {
        batch.slotsPerInstance = slotsPerInstance;
        batch.slots.clear();
        for (uint32_t index : indices)
        {
            // Each instance takes slotsPerInstance consecutive slots: the node reference first,
            // then vectors whose four components are all 10 * index + s. Node 5 has 51 in its slot
            // 1 and 52 in its slot 2, so a value read back names both its node and its slot.
            batch.slots.push_back(InstancingSlot::ForNode(index, 0));
            for (uint32_t s = 1; s < slotsPerInstance; ++s)
            {
                InstancingSlot slot{};
                for (int c = 0; c < 4; ++c)
                    slot.values[c] = static_cast<float>(10 * index + s);
                batch.slots.push_back(slot);
            }
        }
    }
    // Gives the node a single sheet without adding a reference; the one from Create stays with the
    // sheets list. Nodes given the same layoutHash claim equally laid out sheets.
    ShaderPropertySheet* Sheet(RenderNode& node, uint32_t layoutHash)
    {
        ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
        sheets.push_back(sheet);
        node.propertySheets = sheet;
        node.propertySheetValue = layoutHash;
        return sheet;
    }
    void Fill(uint32_t count, bool groups = true)
    {
        uint32_t bits = 0;
        // With groups false the bits stay 0 and no builtin group is announced to the fill, so a
        // test can ask for the same rows both ways.
        if (groups)
            DetectInstancedBuiltinGroups(entries.data(), entries.size(), bits);
        uint8_t* buffers[1] = {buffer.data()};
        FillInstancedPropertiesFromNodes(entries.data(), entries.size(), bits, buffers, 0, count, material, batch);
    }
    // The offset is in bytes, the result is indexed in floats: At(1, 16)[3] reads bytes 188 to
    // 191.
    const float* At(uint32_t element, uint32_t offset) const { return reinterpret_cast<const float*>(buffer.data() + element * kStride + offset); }

    std::vector<uint8_t> buffer;
    ShaderPropertySheet material;
    std::vector<RenderNode> nodes;
    std::vector<ShaderPropertySheet*> sheets;
    InstancedPropertyEntries entries;
    InstancingNodeBatch batch;
};

TEST_F(InstancedNodeFillTest, NodeValuesFillTheBuiltinRows)
{
    Add("velto_RenderingLayerArray", 0, 1, 1);
    Add("velto_LODFadeArray", 4, 1, 2);
    Add("velto_ObjectToWorldArray", 16, 4, 4);
    Add("velto_WorldToObjectArray", 80, 4, 4);
    const float fades[] = {0.5f, 1.0f, -0.25f, 0.03f};
    // The first value is the fade without its sign. The second fits rounding down to sixteenths,
    // capped at 15/16: 0.03 * 16 = 0.48 becomes 0, and 1.0 becomes 0.9375 instead of 1.
    const float expected[][2] = {{0.5f, 0.5f}, {1.0f, 0.9375f}, {0.25f, 0.25f}, {0.03f, 0.0f}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        nodes[i].lodFade = fades[i];
        // Both the top and the lowest bit are set. A float has 24 significant bits, so converting
        // the mask by value would lose the low one; the row has to carry the raw bits.
        nodes[i].renderingLayerMask = 0x80000001u + i;
        nodes[i].worldMatrix.SetTranslate(Vector3f(static_cast<float>(i), 0, 0));
    }
    nodes[3].worldMatrix(0, 0) = 1e-13f; // not invertible
    Instances({0, 1, 2, 3});
    Fill(4);
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        uint32_t mask;
        std::memcpy(&mask, At(i, 0), 4);
        EXPECT_EQ(0x80000001u + i, mask);
        EXPECT_FLOAT_EQ(expected[i][0], At(i, 4)[0]);
        EXPECT_FLOAT_EQ(expected[i][1], At(i, 4)[1]);
        EXPECT_EQ(0, std::memcmp(nodes[i].worldMatrix.GetPtr(), At(i, 16), 64));
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(nodes[i].worldMatrix, inverse);
        EXPECT_EQ(0, std::memcmp(inverse.GetPtr(), At(i, 80), 64));
    }
    // Node 3's matrix has no usable inverse, and its row must then be all zeros rather than stale
    // bytes or huge numbers.
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(0.0f, At(3, 80)[c]);
}

TEST_F(InstancedNodeFillTest, SpriteRowsNeedASpriteFirstNode)
{
    // Replaces the sprite lookup until the end of this test, when the override goes out of scope.
    Seam<InstancedSpriteServices>::ScopedOverride sprites(InstancedSpriteServices{&FakeSpriteValues});
    Add("velto_SpriteFlipArray", 0, 1, 2);
    Add("velto_SpriteRendererColorArray", 8, 1, 4);
    nodes[0].instanceID = 201; // flips (1, 0)
    nodes[1].instanceID = 200;
    Instances({0, 1});
    for (const bool merged : {true, false})
    {
        Fill(2, merged);
        // A set flip is stored as -1 and a clear one as 1, so id 201 gives (-1, 1).
        EXPECT_EQ(-1.0f, At(0, 0)[0]);
        EXPECT_EQ(1.0f, At(0, 0)[1]);
        EXPECT_EQ(1.0f, At(1, 0)[0]);
        EXPECT_EQ(1.0f, At(0, 8)[0]);
        EXPECT_EQ(1.0f, At(0, 8)[3]);
    }

    // A mesh renderer first: one warning per entry and chunk naming it,
    // nothing written.
    std::fill(buffer.begin(), buffer.end(), uint8_t{0xAB});
    // Node 2 keeps id 102, which is no sprite, while node 1 is still sprite 200. The first node
    // decides for both instances.
    Instances({2, 1});
    LogCapture log;
    // Handled without groups, the flip and the colour entry each report once, hence two records.
    Fill(2, false);
    const std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(2u, records.size());
    for (const LogCapture::Entry& record : records)
    {
        EXPECT_EQ(kSpriteWarning, record.message);
        EXPECT_EQ(kLogModeScriptingWarning, record.mode);
        EXPECT_EQ(102, record.instanceID);
    }
    // The second element belongs to a sprite, yet it stays untouched as well.
    EXPECT_EQ(0xABu, buffer[kStride]);
}

// Covers the sources of an ordinary property: a node's own sheet, a sheet picked from a
// per-material list, and the material when the node has no sheet.
TEST_F(InstancedNodeFillTest, OrdinaryValuesRunOverEqualLayouts)
{
    Add("_Color", 0, 1, 4);
    const FastPropertyName color("_Color");
    // Nodes 0 and 1 share layout value 5 but hold different colours, so each instance must still
    // read its own sheet.
    Sheet(nodes[0], 5)->SetVector(color, Vector4f(1, 0, 0, 0), 0);
    Sheet(nodes[1], 5)->SetVector(color, Vector4f(2, 0, 0, 0), 0);
    // nodes[2]: no sheet; nodes[3]: its own list of per-material records.
    RenderNodePropertySheet records[2] = {{nullptr, 0, 0}, {nullptr, 0, 9}};
    records[1].sheet = ShaderPropertySheet::Create(kMemShader);
    sheets.push_back(records[1].sheet);
    records[1].sheet->SetVector(color, Vector4f(4, 0, 0, 0), 0);
    // The node points at this local array, which therefore has to outlive both Fill calls. The
    // info value below marks the pointer as a list instead of a single sheet.
    nodes[3].propertySheets = records;
    nodes[3].propertySheetInfo = kRenderNodePropertySheetList;
    nodes[3].materialCount = 2;
    nodes[3].staticBatchFirstSubMesh = 3;
    Instances({0, 1, 2, 3});
    batch.slots[3] = InstancingSlot::ForNode(3, 4); // record 4 - 3 = 1

    Fill(4);
    EXPECT_EQ(1.0f, At(0, 0)[0]);
    EXPECT_EQ(2.0f, At(1, 0)[0]);
    EXPECT_EQ(0.0f, At(2, 0)[0]); // the material lacks it
    EXPECT_EQ(4.0f, At(3, 0)[0]);

    // Only node 2 changes to 7; node 1 keeps 2 because its sheet goes before the material.
    material.SetVector(color, Vector4f(7, 0, 0, 0), 0);
    Fill(4);
    EXPECT_EQ(7.0f, At(2, 0)[0]);
    EXPECT_EQ(2.0f, At(1, 0)[0]);
}

TEST_F(InstancedNodeFillTest, SlotsFeedProbeAndLightmapRows)
{
    const char* names[] = {"velto_SHArArray", "velto_SHAgArray", "velto_SHAbArray", "velto_SHBrArray", "velto_SHBgArray",
                           "velto_SHBbArray", "velto_SHCArray",  "velto_ProbesOcclusionArray", "velto_LightmapSTArray",
                           "velto_DynamicLightmapSTArray"};
    for (uint32_t i = 0; i < 10; ++i)
        Add(names[i], 16 * i, 1, 4);
    // Seven harmonics rows read slots 1 to 7, occlusion reads 8, and the two lightmap rows read 9
    // and 10. With the node reference in slot 0 that makes 11 slots per instance.
    batch.shSlot = 1;
    batch.occlusionSlot = 8;
    batch.lightmapSlot = 9;
    Instances({0, 5}, 11);
    for (const bool merged : {true, false})
    {
        Fill(2, merged);
        for (uint32_t row = 0; row < 10; ++row)
        {
            // Row r comes from slot 1 + r: row 9 holds 10 for node 0 and 60 for node 5.
            EXPECT_EQ(static_cast<float>(1 + row), At(0, 16 * row)[3]) << row;
            EXPECT_EQ(static_cast<float>(51 + row), At(1, 16 * row)[0]) << row;
        }
    }
}

// A builtin name with an unexpected type or size is reported by name, without its Array ending,
// and its bytes stay as they were. Neighbouring rows are still filled.
TEST_F(InstancedNodeFillTest, RowsWithoutAWriterAreReported)
{
    Add("velto_LODFadeArray", 0, 1, 3);        // float3
    Add("velto_LightmapSTArray", 16, 1, 4, 3); // half
    Add("velto_RenderingLayerArray", 32, 1, 1, 1);
    Add("velto_DynamicLightmapSTArray", 48, 1, 4); // float: filled
    Add("_Five", 64, 1, 5);
    // The static lightmap row would read slot 1, the dynamic one reads slot 2, whose value is 10 *
    // 0 + 2 = 2.
    batch.lightmapSlot = 1;
    Instances({0}, 3);
    LogCapture log;
    Fill(1);
    const std::vector<std::string> expected = {
        "Instancing: Unhandled property 'velto_LODFade'. Values are undefined.",
        "Instancing: Unhandled property 'velto_LightmapST'. Values are undefined.",
        "Instancing: Unhandled property 'velto_RenderingLayer'. Values are undefined.",
        "Instancing: Ignore property '_Five' because the data type is not supported. Values are undefined.",
    };
    EXPECT_EQ(expected, log.Messages());
    EXPECT_EQ(2.0f, At(0, 48)[0]);
    EXPECT_EQ(0xABu, buffer[0]);
    EXPECT_EQ(0xABu, buffer[16]);
}
} // namespace
