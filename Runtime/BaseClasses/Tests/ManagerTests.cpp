/*
 * Checks the table of manager slots and the tag, layer and sorting layer lookups of TagManager.
 * The fixture registers the object model and then empties the slots before each test, so a test
 * sees just the managers it creates. Managers are created and deleted inside the test body, and
 * deletion is expected to clear the slot that held the object.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class ManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        InitializeManagerContext();
    }
    void TearDown() override { InitializeManagerContext(); }
};

TEST_F(ManagerTest, AllSlotsStartEmptyAndHoldWhatIsSet)
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(GetManagerFromSlot(slot), nullptr) << slot;
    // Any Object will do here: the slot stores the pointer without asking for a time manager.
    // Reading back through the literal 7 pins the number behind kTimeManagerSlot.
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    SetManagerInSlot(kTimeManagerSlot, asset);
    EXPECT_EQ(GetManagerFromSlot(7), asset);
    SetManagerInSlot(kTimeManagerSlot, nullptr);
    EXPECT_EQ(GetManagerFromSlot(7), nullptr);
    Object::DeleteInstance(asset);

    LogCapture log;
    // Slot 23 is the last one, so 24 is just past the end and -1 just before the start. A bad read
    // and a bad write each log one error, which makes 2.
    EXPECT_EQ(GetManagerFromSlot(24), nullptr);
    SetManagerInSlot(-1, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError), 2u);
}

TEST_F(ManagerTest, SlotsKnowTheirExpectedTypes)
{
    EXPECT_EQ(GetManagerSlotType(kTagManagerSlot), TypeOf<TagManager>());
    EXPECT_EQ(GetManagerSlotType(kPlayerSettingsSlot), nullptr) << "not part of this test build";
    // These numbers pin the slot order: a slot inserted in the middle would shift the later names.
    EXPECT_STREQ(GetManagerSlotClassName(0), "PlayerSettings");
    EXPECT_STREQ(GetManagerSlotClassName(19), "VFXManager");
    EXPECT_STREQ(GetManagerSlotClassName(20), "OcclusionCullingSettings");
    EXPECT_STREQ(GetManagerSlotClassName(23), "NavMeshSettings");
}

TEST_F(ManagerTest, GlobalManagerEntersItsSlotAndLeavesItWhenDestroyed)
{
    // Creating the manager is enough to fill its slot; nothing here calls SetManagerInSlot for it.
    TagManager* tags = CreateObjectFromCode<TagManager>();
    EXPECT_EQ(GetManagerFromSlot(kTagManagerSlot), tags);
    EXPECT_EQ(GetTagManager(), tags);
    EXPECT_TRUE(tags->BoolClassQuery());
    Object::DeleteInstance(tags);
    EXPECT_EQ(GetManagerFromSlot(kTagManagerSlot), nullptr);
    EXPECT_EQ(GetTagManager(), nullptr);

    // This one is placed by hand, yet deleting it must still empty the slot, or the slot would
    // keep a dangling pointer.
    LevelGameManager* level = CreateObjectFromCode<LevelGameManager>();
    SetManagerInSlot(kRenderSettingsSlot, level);
    Object::DeleteInstance(level);
    EXPECT_EQ(GetManagerFromSlot(kRenderSettingsSlot), nullptr);
}

TEST_F(ManagerTest, TagManagerKnowsMainCameraAsTag5)
{
    TagManager* tags = CreateObjectFromCode<TagManager>();
    EXPECT_EQ(tags->StringToTag("MainCamera"), 5);
    EXPECT_EQ(tags->TagToName(5), core::string("MainCamera"));
    EXPECT_EQ(tags->StringToTag("maincamera"), -1);
    EXPECT_EQ(tags->StringToTag("Player"), -1);
    EXPECT_TRUE(tags->TagToName(6).empty());

    tags->SetTag(20000, "Limb");
    EXPECT_EQ(tags->StringToTag("Limb"), 20000);
    // An empty name removes the tag, so its old name is no longer found.
    tags->SetTag(20000, "");
    EXPECT_EQ(tags->StringToTag("Limb"), -1);
    {
        LogCapture log;
        tags->SetTag(70000, "TooBig");
        EXPECT_EQ(log.Count(kLogTypeError), 1u);
    }

    tags->SetLayerName(8, "Figure");
    EXPECT_EQ(tags->StringToLayer("Figure"), 8);
    EXPECT_EQ(tags->StringToLayer("figure"), -1);
    EXPECT_EQ(tags->StringToLayer(""), -1);
    EXPECT_EQ(tags->LayerToString(8), core::string("Figure"));
    EXPECT_TRUE(tags->LayerToString(40).empty());
    Object::DeleteInstance(tags);
}

TEST_F(ManagerTest, SortingLayerValuesCountFromTheDefaultLayer)
{
    TagManager* tags = CreateObjectFromCode<TagManager>();
    // With no layers set, both directions fall back to 0.
    EXPECT_EQ(tags->GetSortingLayerValueFromID(77), 0) << "empty list";
    EXPECT_EQ(tags->GetSortingLayerIDFromValue(0), 0u);

    dynamic_array<TagManager::SortingLayerEntry> layers(kMemTempAlloc);
    layers.push_back({core::string("Background"), 77});
    layers.push_back({core::string("Default"), 0});
    layers.push_back({core::string("Front"), 91});
    layers.push_back({core::string("Overlay"), 3});
    tags->SetSortingLayers(layers);

    struct Case
    {
        uint32_t id;
        int value;
    };
    // A value is the position in the list minus the position of the Default entry, which is 1
    // here. Background gives 0 - 1 = -1 and Overlay gives 3 - 1 = 2. The unknown id 12345 gives 0,
    // the same as Default, so only IsSortingLayerIDValid can tell the two apart.
    const Case cases[] = {{77, -1}, {0, 0}, {91, 1}, {3, 2}, {12345, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(tags->GetSortingLayerValueFromID(c.id), c.value) << c.id;
    EXPECT_EQ(tags->GetSortingLayerIDFromValue(-1), 77u);
    EXPECT_EQ(tags->GetSortingLayerIDFromValue(2), 3u);
    // The four layers cover values -1 to 2; 3 and -2 lie just outside and give the default id 0.
    EXPECT_EQ(tags->GetSortingLayerIDFromValue(3), 0u) << "outside the list";
    EXPECT_EQ(tags->GetSortingLayerIDFromValue(-2), 0u);
    EXPECT_TRUE(tags->IsSortingLayerIDValid(91));
    EXPECT_FALSE(tags->IsSortingLayerIDValid(92));
    Object::DeleteInstance(tags);
}
} // namespace
