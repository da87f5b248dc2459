#include <gtest/gtest.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"

namespace
{
InputEventData MakeGUIEvent(int64_t type, int32_t display = 0, int32_t clickCount = 0)
{
    InputEventData event(display);
    event.type = type;
    event.clickCount = clickCount;
    return event;
}

TEST(GUIEventManager, QueuesOnlyKeptTypesInOrder)
{
    GUIEventManager queue;
    for (int64_t type : {9, 10, 11, 15, 16, 20, 21})
        queue.QueueEvent(MakeGUIEvent(type));
    EXPECT_EQ(queue.GetEventCount(), 0u);
    for (int64_t type : {22, 0, 9, 4, 12})
        queue.QueueEvent(MakeGUIEvent(type));
    ASSERT_EQ(queue.GetEventCount(), 4u);
    EXPECT_EQ(queue.GetEvent(0).type, 22);
    EXPECT_EQ(queue.GetEvent(3).type, 12);

    InputEventData out(7);
    out.SetCommandName("kept");
    GUIEventManager empty;
    EXPECT_FALSE(empty.PopEvent(out));
    EXPECT_EQ(out.displayIndex, 7);
    EXPECT_STREQ(out.GetCommandName(), "kept");

    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.type, 22);
    EXPECT_EQ(out.GetCommandName(), nullptr);
    queue.Clear();
    EXPECT_EQ(queue.GetEventCount(), 0u);
}

TEST(GUIEventManager, TwoHundredEventsKeepOrderAndFreeTheirBlocks)
{
    const MemLabelId label = CreateMemLabel("GUIEventQueueTest");
    {
        GUIEventManager queue(label);
        for (int32_t i = 0; i < 200; ++i)
            queue.QueueEvent(MakeGUIEvent(0, 0, i));
        EXPECT_EQ(queue.GetBlockCount(), 4u);
        InputEventData out;
        for (int32_t i = 0; i < 200; ++i)
        {
            ASSERT_TRUE(queue.PopEvent(out));
            ASSERT_EQ(out.clickCount, i);
        }
        // Blocks go once two whole blocks lie before the front.
        EXPECT_EQ(queue.GetBlockCount(), 2u);
        queue.Clear();
        EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 0);
    }
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 0);
}

TEST(GUIEventManager, RemoveAndFindLastKeepTheOrder)
{
    GUIEventManager queue;
    for (int32_t i = 0; i < 10; ++i)
        queue.QueueEvent(MakeGUIEvent(0, i % 3, i));
    queue.RemoveEvent(1); // front side moves
    queue.RemoveEvent(7); // back side moves
    int32_t expected[] = {0, 2, 3, 4, 5, 6, 7, 9};
    ASSERT_EQ(queue.GetEventCount(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(queue.GetEvent(i).clickCount, expected[i]);
    ASSERT_NE(queue.FindLastEvent(1), nullptr);
    EXPECT_EQ(queue.FindLastEvent(1)->clickCount, 7);
    EXPECT_EQ(queue.FindLastEvent(5), nullptr);
    EXPECT_EQ(&GetGUIEventManager(), &GetGUIEventManager());
}

TEST(GUIEventManager, DefaultCursorAndNamedValues)
{
    EnsureObjectModelForTests();
    TestAsset* texture = CreateObjectFromCode<TestAsset>();
    DefaultCursorState& state = SetDefaultCursor(texture, Vector2f(2.0f, 3.0f));
    EXPECT_TRUE(state.changed);
    EXPECT_EQ(state.defaultCursor.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(state.currentCursor.hotspot.y, 3.0f);
    // Without a texture the default stays.
    DefaultCursorState& again = SetDefaultCursor(nullptr, Vector2f(9.0f, 9.0f));
    EXPECT_EQ(&again, &state);
    EXPECT_EQ(state.defaultCursor.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(state.defaultCursor.hotspot.x, 2.0f);
    Object::DeleteInstance(texture);

    NamedValueRegistry registry;
    EXPECT_EQ(registry.FindOrAdd(nullptr, true), -1);
    EXPECT_EQ(registry.FindOrAdd("grip", false), -1);
    const int32_t grip = registry.FindOrAdd("grip", true);
    EXPECT_EQ(registry.FindOrAdd("trigger", true), grip + 1);
    EXPECT_EQ(registry.FindOrAdd("grip", false), grip);
    EXPECT_EQ(registry.GetValue(grip), 1);
    registry.SetValueByName("grip", 5);
    EXPECT_EQ(registry.GetValue(grip), 5);
    EXPECT_EQ(registry.GetValue(grip + 1), 1);
    EXPECT_EQ(GetOrAddName("global name"), GetOrAddName("global name"));
}
} // namespace
