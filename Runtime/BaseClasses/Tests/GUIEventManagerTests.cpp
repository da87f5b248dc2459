/*
 * Checks the GUI event queue: which event types it keeps, their order through pops, removals and
 * clears, and how its storage blocks come and go. Events carry their serial number in clickCount,
 * so a lost or swapped one shows at once. Memory is checked by counting allocations under a label
 * before and after. The last test covers the default cursor and the registry of named values.
 */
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
    // Type 9 is dropped from the middle, which leaves 22, 0, 4, 12 and puts 12 at index 3.
    for (int64_t type : {22, 0, 9, 4, 12})
        queue.QueueEvent(MakeGUIEvent(type));
    ASSERT_EQ(queue.GetEventCount(), 4u);
    EXPECT_EQ(queue.GetEvent(0).type, 22);
    EXPECT_EQ(queue.GetEvent(3).type, 12);

    // Filled with marks beforehand, so that any write by a pop from the empty queue would show.
    InputEventData out(7);
    out.SetCommandName("kept");
    GUIEventManager empty;
    EXPECT_FALSE(empty.PopEvent(out));
    EXPECT_EQ(out.displayIndex, 7);
    EXPECT_STREQ(out.GetCommandName(), "kept");

    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.type, 22);
    // A successful pop replaces the whole record: the earlier name "kept" is gone because the
    // popped event had none.
    EXPECT_EQ(out.GetCommandName(), nullptr);
    queue.Clear();
    EXPECT_EQ(queue.GetEventCount(), 0u);
}

TEST(GUIEventManager, TwoHundredEventsKeepOrderAndFreeTheirBlocks)
{
    // A label of the test's own counts this queue's allocations alone; the inner scope destroys
    // the queue before the final count.
    const MemLabelId label = CreateMemLabel("GUIEventQueueTest");
    {
        GUIEventManager queue(label);
        for (int32_t i = 0; i < 200; ++i)
            queue.QueueEvent(MakeGUIEvent(0, 0, i));
        // Four blocks for 200 events, so a block holds at least 50.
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
        EXPECT_EQ(queue.GetBlockCount(), 1u) << "the first block stays for the next events";
        EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 2) << "that block and the block list";
    }
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 0);
}

// The player loop clears the queue every frame: the next frame's events go
// into the kept block, with no allocation, in order, and a frame of more
// than one block leaves only that one after its clear.
TEST(GUIEventManager, AClearedQueueTakesTheNextFramesEventsWithoutAllocating)
{
    const MemLabelId label = CreateMemLabel("GUIEventQueueReuseTest");
    {
        GUIEventManager queue(label);
        // A first fill and clear bring the queue to its resting state of one kept block; the count
        // taken after it is the baseline for the frames below.
        for (int32_t i = 0; i < 17; ++i)
            queue.QueueEvent(MakeGUIEvent(5, 0, i));
        queue.Clear();
        const int allocations = GetMemoryManager().GetAllocationCount(label);
        for (int32_t frame = 0; frame < 3; ++frame)
        {
            // Seventeen events fit into the kept block, so no frame should need a new one.
            for (int32_t i = 0; i < 17; ++i)
                queue.QueueNewEvent(5, 0, [i](InputEventData& event) { event.clickCount = i; });
            EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), allocations) << "frame " << frame;
            ASSERT_EQ(queue.GetEventCount(), 17u);
            for (int32_t i = 0; i < 17; ++i)
                EXPECT_EQ(queue.GetEvent(static_cast<size_t>(i)).clickCount, i);
            queue.Clear();
            EXPECT_EQ(queue.GetEventCount(), 0u);
        }
        for (int32_t i = 0; i < 150; ++i)
            queue.QueueEvent(MakeGUIEvent(5, 0, i));
        EXPECT_EQ(queue.GetBlockCount(), 3u);
        queue.Clear();
        EXPECT_EQ(queue.GetBlockCount(), 1u);
        // The clear gives back the two extra blocks, and the total returns to the baseline.
        EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), allocations);
    }
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 0);
}

// An event made in its slot is queued as the same record copied in would
// be, and dropped types make nothing.
TEST(GUIEventManager, AnEventMadeInItsSlotIsQueuedAsACopyWouldBe)
{
    GUIEventManager queue;
    // The type is passed as an argument and not set by the callback, so a dropped type can be
    // turned away before a slot is made.
    for (int64_t type : {9, 10, 11, 15, 16, 20, 21})
        queue.QueueNewEvent(type, 0, [](InputEventData& event) { event.keyCode = 7; });
    EXPECT_EQ(queue.GetEventCount(), 0u);

    InputEventData copied(3);
    copied.type = InputEventData::kKeyUp;
    copied.keyCode = 338;
    copied.character = u'x';
    queue.QueueEvent(copied);
    // Type and display come from the arguments; the callback fills in only what differs from a
    // fresh record.
    queue.QueueNewEvent(InputEventData::kKeyUp, 3, [](InputEventData& event) {
        event.keyCode = 338;
        event.character = u'x';
    });
    ASSERT_EQ(queue.GetEventCount(), 2u);
    const InputEventData& a = queue.GetEvent(0);
    const InputEventData& b = queue.GetEvent(1);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.displayIndex, b.displayIndex);
    EXPECT_EQ(a.keyCode, b.keyCode);
    EXPECT_EQ(a.character, b.character);
    // Neither way sets the click count, pressure or mouse position, so these compare the defaults
    // of a constructed slot with those of a copied record.
    EXPECT_EQ(a.clickCount, b.clickCount);
    EXPECT_EQ(a.pressure, b.pressure);
    EXPECT_EQ(a.mousePosition[0], b.mousePosition[0]);
    EXPECT_EQ(b.GetCommandName(), nullptr);
}

// A clear destroys every record left, from a front inside the first block
// through the last block: each record's command name is freed.
TEST(GUIEventManager, AClearFreesTheCommandNamesOfEveryRecordLeft)
{
    // Command names are counted under this general label, which other code uses too, so the test
    // compares against a starting count and not against zero.
    const int64_t namesBefore = GetMemoryManager().GetAllocationCount(kMemNewDelete);
    {
        GUIEventManager queue;
        for (int32_t i = 0; i < 150; ++i)
        {
            // The local event frees its own name at the end of each pass, so one name per queued
            // record remains.
            InputEventData event = MakeGUIEvent(0, 0, i);
            event.SetCommandName("Copy");
            queue.QueueEvent(event);
        }
        {
            // Scoped so that the last popped name is freed before the count; otherwise 81 names
            // would be found and not 150 - 70 = 80.
            InputEventData out;
            for (int32_t i = 0; i < 70; ++i)
                ASSERT_TRUE(queue.PopEvent(out));
        }
        ASSERT_EQ(queue.GetEventCount(), 80u);
        ASSERT_EQ(queue.GetBlockCount(), 3u);
        EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemNewDelete), namesBefore + 80) << "a name a record left";
        queue.Clear();
        EXPECT_EQ(queue.GetEventCount(), 0u);
        EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemNewDelete), namesBefore);
    }
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemNewDelete), namesBefore);
}

TEST(GUIEventManager, RemoveAndFindLastKeepTheOrder)
{
    GUIEventManager queue;
    // Displays cycle 0, 1, 2, so display 1 gets events 1, 4 and 7.
    for (int32_t i = 0; i < 10; ++i)
        queue.QueueEvent(MakeGUIEvent(0, i % 3, i));
    queue.RemoveEvent(1); // front side moves
    // Indices count from the current front: with event 1 gone, index 7 is event 8.
    queue.RemoveEvent(7); // back side moves
    int32_t expected[] = {0, 2, 3, 4, 5, 6, 7, 9};
    ASSERT_EQ(queue.GetEventCount(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(queue.GetEvent(i).clickCount, expected[i]);
    ASSERT_NE(queue.FindLastEvent(1), nullptr);
    // Event 7 is the newest one left for display 1.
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
    // Setting the default also reached the current cursor, whose hotspot is the one just given.
    EXPECT_EQ(state.currentCursor.hotspot.y, 3.0f);
    // Without a texture the default stays.
    DefaultCursorState& again = SetDefaultCursor(nullptr, Vector2f(9.0f, 9.0f));
    EXPECT_EQ(&again, &state);
    EXPECT_EQ(state.defaultCursor.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(state.defaultCursor.hotspot.x, 2.0f);
    Object::DeleteInstance(texture);

    NamedValueRegistry registry;
    // A null name is refused even when adding is allowed.
    EXPECT_EQ(registry.FindOrAdd(nullptr, true), -1);
    // A lookup without adding leaves the registry unchanged for an unknown name.
    EXPECT_EQ(registry.FindOrAdd("grip", false), -1);
    const int32_t grip = registry.FindOrAdd("grip", true);
    // Indices are handed out in sequence, so the second name follows the first directly.
    EXPECT_EQ(registry.FindOrAdd("trigger", true), grip + 1);
    EXPECT_EQ(registry.FindOrAdd("grip", false), grip);
    // A newly added name starts with the value 1.
    EXPECT_EQ(registry.GetValue(grip), 1);
    registry.SetValueByName("grip", 5);
    EXPECT_EQ(registry.GetValue(grip), 5);
    // Setting "grip" by name leaves the value of "trigger" as it was.
    EXPECT_EQ(registry.GetValue(grip + 1), 1);
    // The shared registry gives the same name the same index on both calls.
    EXPECT_EQ(GetOrAddName("global name"), GetOrAddName("global name"));
}
} // namespace
