/*
 * Checks how anchors, pivot, size delta and anchored position become a rect and a local position,
 * and how a written position is turned back into an anchored one. The fixture builds rects on test
 * game objects and destroys the roots after the test, which takes their children along. Setters,
 * position writes and getters that update the layout are interleaved on purpose, so the order of
 * calls is part of what is checked. The last test stores a rect transform as bytes and reads it
 * back under a parent of another size.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
// Steps through neighbouring floats by adding to the bit pattern: 0.25f is 0x3E800000, so 5 steps
// give 0x3E800005. This holds for finite values as long as the sum does not run into the sign bit;
// for a negative value, positive steps lead away from zero.
float UlpsAway(float value, int ulps)
{
    int32_t bits;
    // Copying the bytes is the defined way to see a float's bits; reading it through an int
    // pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof(bits));
    bits += ulps;
    float out;
    std::memcpy(&out, &bits, sizeof(out));
    return out;
}

class RectTransformTest : public testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Roots)
            DestroyObjectChecked(gameObject);
    }

    // Swaps the transform that the test object came with for a fresh RectTransform, resets it, and
    // then attaches it. The reset comes before the parenting, so the rect enters the hierarchy
    // with its default values.
    RectTransform& MakeRect(const char* name, RectTransform* parent)
    {
        GameObject& gameObject = MakeTestGameObject(name);
        RectTransform* rect = CreateObjectFromCode<RectTransform>();
        gameObject.ReplaceTransform(rect);
        rect->Reset();
        if (parent != nullptr)
            rect->SetParent(parent, kLocalPositionStays);
        else
            m_Roots.push_back(&gameObject);
        return *rect;
    }

    // Holds parentless objects only. A child is destroyed with its root, so listing it here too
    // would have TearDown destroy it twice.
    std::vector<GameObject*> m_Roots;
};

TEST_F(RectTransformTest, RectComesFromSizeAndPivot)
{
    RectTransform& rect = MakeRect("Panel", nullptr);
    rect.SetSizeDelta(Vector2f(100, 50));
    Rectf r = rect.GetRect();
    // The rect's corner is minus the pivot times the size. The pivot starts at (0.5, 0.5), so 100
    // x 50 gives (-50, -25); with the pivot at (0, 1) below, it becomes (0, -50).
    EXPECT_EQ(-50.0f, r.x);
    EXPECT_EQ(-25.0f, r.y);
    EXPECT_EQ(100.0f, r.width);
    EXPECT_EQ(50.0f, r.height);
    rect.SetPivot(Vector2f(0, 1));
    r = rect.GetRect();
    EXPECT_EQ(0.0f, r.x);
    EXPECT_EQ(-50.0f, r.y);
}

TEST_F(RectTransformTest, ChildRectStretchesWithItsAnchorsAndPositionsItsPivot)
{
    RectTransform& parent = MakeRect("Canvas", nullptr);
    parent.SetSizeDelta(Vector2f(400, 200));
    RectTransform& child = MakeRect("Stretch", &parent);
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 0.5f));
    child.SetSizeDelta(Vector2f(-20, 10));
    child.SetAnchoredPosition(Vector2f(5, 7));
    Rectf r = child.GetRect();
    // The size is the anchors' span in the parent plus the size delta: 1 * 400 - 20 = 380 wide and
    // 0.5 * 200 + 10 = 110 high.
    EXPECT_EQ(380.0f, r.width);
    EXPECT_EQ(110.0f, r.height);
    // The anchors span x -200..200 and y -100..0 in the parent; the pivot sits
    // in the middle of that span, then moves by the anchored position.
    Vector3f local = child.GetLocalPosition();
    EXPECT_EQ(5.0f, local.x);
    EXPECT_EQ(-43.0f, local.y);
    EXPECT_EQ(Vector2f(5, 7).x, child.GetAnchoredPosition().x);

    // The child is not touched here, yet its next rect must use the new width: 600 - 20 = 580.
    parent.SetSizeDelta(Vector2f(600, 200));
    EXPECT_EQ(580.0f, child.GetRect().width) << "a parent's change reaches its children";
}

TEST_F(RectTransformTest, SettersIgnoreChangesWithinTenUlps)
{
    RectTransform& rect = MakeRect("Panel", nullptr);
    ASSERT_TRUE(rect.SetAnchorMin(Vector2f(0.25f, 0.25f)));
    // Five steps lie within the tolerance, so the setter answers false and keeps the stored value.
    // The 11 steps below are therefore counted from 0.25 itself, not from the refused value.
    EXPECT_FALSE(rect.SetAnchorMin(Vector2f(UlpsAway(0.25f, 5), 0.25f)));
    EXPECT_EQ(0.25f, rect.GetAnchorMin().x);
    EXPECT_TRUE(rect.SetAnchorMin(Vector2f(UlpsAway(0.25f, 11), 0.25f)));
    // The two zeros are far apart as bit patterns but equal as numbers. The tiny values below lie
    // just either side of zero, and their different signs are enough to keep them apart.
    EXPECT_TRUE(CompareApproximatelyULP(0.0f, -0.0f));
    EXPECT_FALSE(CompareApproximatelyULP(1e-45f, -1e-45f));
    EXPECT_EQ(0, RectTransform::GetReentrancyCount());
}

TEST_F(RectTransformTest, SizeChangesAreReportedToTheGameObject)
{
    static int s_Reports;
    s_Reports = 0;
    // The static initialiser registers the callback once per process, so repeating the test does
    // not count a change twice. The counter is static because a lambda passed as a plain function
    // pointer can capture nothing.
    static const bool registered = []
    {
        GetMessageHandler().RegisterMessageCallback(TypeOf<TestPlainComponent>(), kOnRectTransformDimensionsChange,
                                                    [](void*, Object&, int32_t, MessageData&) { ++s_Reports; });
        GetMessageHandler().BuildSupportTable();
        return true;
    }();
    (void)registered;
    RectTransform& rect = MakeRect("Reporter", nullptr);
    AddTestComponent<TestPlainComponent>(rect.GetGameObject());
    // Runs the first layout now, so that a size report from it falls before the counter is reset
    // and not into the count below.
    rect.GetRect();
    s_Reports = 0;
    rect.SetSizeDelta(Vector2f(10, 10));
    EXPECT_EQ(1, s_Reports);
    rect.SetAnchoredPosition(Vector2f(3, 3));
    EXPECT_EQ(1, s_Reports) << "moving keeps the size";
}
TEST_F(RectTransformTest, WrittenLocalPositionMovesTheAnchoredPositionAndSurvivesLayout)
{
    RectTransform& parent = MakeRect("Viewport", nullptr);
    parent.SetSizeDelta(Vector2f(400, 200));
    RectTransform& child = MakeRect("Content", &parent);
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(0, 0));
    child.SetPivot(Vector2f(0, 1));
    child.SetSizeDelta(Vector2f(50, 20));
    child.SetAnchoredPosition(Vector2f(10, 10));
    // The anchors meet at the parent's bottom-left corner (-200, -100).
    EXPECT_EQ(-190.0f, child.GetLocalPosition().x);
    EXPECT_EQ(-90.0f, child.GetLocalPosition().y);

    // Writing a local position moves the anchored one: (-150, -60) less the corner (-200, -100)
    // gives (50, 40). The update that follows must lay the child out at the same place and leave z
    // alone.
    child.SetLocalPosition(Vector3f(-150, -60, 3));
    Vector2f anchored = child.GetAnchoredPosition();
    EXPECT_EQ(50.0f, anchored.x);
    EXPECT_EQ(40.0f, anchored.y);
    child.UpdateRectTransform(true);
    Vector3f local = child.GetLocalPosition();
    EXPECT_EQ(-150.0f, local.x);
    EXPECT_EQ(-60.0f, local.y);
    EXPECT_EQ(3.0f, local.z);

    // A world position write, then a parent resize: the child keeps its new
    // offset from the moved corner (-300, -100).
    child.SetPosition(Vector3f(-100, -50, 3));
    // Nothing reads the child between the position write and this resize. The offset must still be
    // taken from the old corner, -100 + 200 = 100; taken from the new one it would be 200.
    parent.SetSizeDelta(Vector2f(600, 200));
    anchored = child.GetAnchoredPosition();
    EXPECT_EQ(100.0f, anchored.x);
    EXPECT_EQ(50.0f, anchored.y);
    local = child.GetLocalPosition();
    EXPECT_EQ(-200.0f, local.x);
    EXPECT_EQ(-50.0f, local.y);

    // A setter brings the layout up to date first: moving the pivot keeps
    // the written position's offset.
    child.SetLocalPosition(Vector3f(-250, -40, 3));
    // Both anchors are the same point, so the reference point does not depend on the pivot and the
    // offset stays (-250 + 300, -40 + 100) = (50, 60).
    child.SetPivot(Vector2f(0, 0));
    EXPECT_EQ(50.0f, child.GetAnchoredPosition().x);
    EXPECT_EQ(60.0f, child.GetAnchoredPosition().y);
    EXPECT_EQ(-250.0f, child.GetLocalPosition().x);
    EXPECT_EQ(-40.0f, child.GetLocalPosition().y);

    // Unmoved, an anchored position reads back as set even where the sum
    // with the reference point rounds.
    child.SetAnchoredPosition(Vector2f(0.3f, 0.1f));
    // Floats near 300 lie about 0.00003 apart, so subtracting the corner from the local position
    // would not give 0.3f back. The getter has to answer the stored value while the transform has
    // not moved.
    EXPECT_EQ(0.3f, child.GetAnchoredPosition().x);
    EXPECT_EQ(0.1f, child.GetAnchoredPosition().y);
    EXPECT_EQ(-300.0f + 0.3f, child.GetLocalPosition().x);
}

TEST_F(RectTransformTest, StoredFormKeepsTheRectAndAReadCopyIsPlacedFromItsAnchoredPosition)
{
    // Written under a 400 x 200 parent, read under a 200 x 100 one.
    RectTransform& wide = MakeRect("Wide", nullptr);
    wide.SetSizeDelta(Vector2f(400, 200));
    RectTransform& source = MakeRect("Source", &wide);
    source.SetAnchorMin(Vector2f(0, 0));
    source.SetAnchorMax(Vector2f(1, 0.5f));
    source.SetPivot(Vector2f(0.25f, 1));
    source.SetSizeDelta(Vector2f(-20, 10));
    source.SetAnchoredPosition(Vector2f(5, 7));
    // The pivot picks the reference point within the anchors' span: -200 + 0.25 * 400 = -100, and
    // the anchored 5 makes -95.
    EXPECT_EQ(-95.0f, source.GetLocalPosition().x);
    RectTransform& narrow = MakeRect("Narrow", nullptr);
    narrow.SetSizeDelta(Vector2f(200, 100));

    TypeTree tree;
    // The same flag goes to the tree, the writer and both readers; the bytes and the fields
    // expected from them would not line up otherwise.
    GenerateTypeTree(source, tree, kIgnoreGameObjectField);
    std::vector<std::string> fields;
    for (TypeTreeIterator field = tree.Root().FirstChild(); !field.IsNull(); field = field.Next())
        fields.push_back(std::string(field.Name()) + ":" + field.Type());
    const std::vector<std::string> expectedFields = {
        "m_LocalRotation:Quaternionf", "m_LocalPosition:Vector3f", "m_LocalScale:Vector3f", "m_Children:vector",
        "m_Father:PPtr<Transform>",    "m_AnchorMin:Vector2f",     "m_AnchorMax:Vector2f",  "m_AnchoredPosition:Vector2f",
        "m_SizeDelta:Vector2f",        "m_Pivot:Vector2f",
    };
    EXPECT_EQ(fields, expectedFields);
    EXPECT_STREQ(tree.Root().Type(), "RectTransform");

    const std::vector<uint8_t> bytes =
        WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); }, kIgnoreGameObjectField);
    for (bool safe : {false, true})
    {
        SCOPED_TRACE(safe ? "type tree reader" : "binary reader");
        RectTransform& copy = MakeRect("Copy", &narrow);
        BytesCache blocks(bytes);
        uint64_t end;
        if (safe)
        {
            SafeReader reader(kIgnoreGameObjectField, kMemDefault, tree.Root(), 0, bytes.size());
            reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
            copy.DispatchTransferSafeRead(reader);
            end = reader.GetCachedReader().End();
        }
        else
        {
            StreamBinaryReader reader(kIgnoreGameObjectField, kMemDefault);
            reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
            copy.DispatchTransferRead(reader);
            end = reader.GetCachedReader().End();
        }
        // The reader must stop exactly at the end of the data; a field skipped or read twice would
        // show here.
        EXPECT_EQ(end, bytes.size());
        EXPECT_EQ(copy.GetAnchorMin(), Vector2f(0, 0));
        EXPECT_EQ(copy.GetAnchorMax(), Vector2f(1, 0.5f));
        EXPECT_EQ(copy.GetPivot(), Vector2f(0.25f, 1));
        EXPECT_EQ(copy.GetSizeDelta(), Vector2f(-20, 10));
        // The read local position (-95, 7) was laid out under the wide
        // parent; the anchors' span here is x -100..100, y -50..0.
        const Rectf r = copy.GetRect();
        // The anchors span 200 x 50 here, so the size is 200 - 20 = 180 by 50 + 10 = 60, and the
        // corner is (-0.25 * 180, -1 * 60).
        EXPECT_EQ(-45.0f, r.x);
        EXPECT_EQ(-60.0f, r.y);
        EXPECT_EQ(180.0f, r.width);
        EXPECT_EQ(60.0f, r.height);
        EXPECT_EQ(copy.GetAnchoredPosition(), Vector2f(5, 7));
        // The reference point is now -100 + 0.25 * 200 = -50, so x is -45. Had the stored -95 been
        // taken for a move, the anchored x would have come out as -45 instead of 5.
        EXPECT_EQ(-45.0f, copy.GetLocalPosition().x);
        EXPECT_EQ(7.0f, copy.GetLocalPosition().y);
    }

    // A local position written after the last layout is stored as the
    // anchored position the next layout would take from it.
    source.SetLocalPosition(Vector3f(-80, 20, 0));
    const std::vector<uint8_t> moved =
        WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); }, kIgnoreGameObjectField);
    RectTransform& copy = MakeRect("Moved", &wide);
    BytesCache blocks(moved);
    StreamBinaryReader reader(kIgnoreGameObjectField, kMemDefault);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, moved.size());
    copy.DispatchTransferRead(reader);
    // No layout runs between the write to source and its storing: (-80, 20) less the reference
    // point (-100, 0) gives (20, 20).
    EXPECT_EQ(copy.GetAnchoredPosition(), Vector2f(20, 20));
    EXPECT_EQ(-80.0f, copy.GetLocalPosition().x);
    EXPECT_EQ(source.GetAnchoredPosition(), Vector2f(20, 20));
}
} // namespace
