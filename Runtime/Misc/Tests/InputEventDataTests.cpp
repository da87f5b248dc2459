/*
 * Checks the default state of an input event record and its ownership of the command name, the one
 * member here held as separately allocated text. Copying, assigning and resetting must each leave
 * a record with its own text or none.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Misc/InputEventData.h"

namespace
{
TEST(InputEventData, FreshRecordIsTypeElevenWithItsDisplay)
{
    InputEventData event(3);
    EXPECT_EQ(event.type, InputEventData::kInitial);
    EXPECT_EQ(event.displayIndex, 3);
    EXPECT_EQ(event.mousePosition[0], 0.0f);
    EXPECT_EQ(event.delta[1], 0.0f);
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.modifiers, 0);
    EXPECT_EQ(event.pressure, 0.0f);
    EXPECT_EQ(event.clickCount, 0);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_EQ(event.GetCommandName(), nullptr);

    // Dirties the record first, so the checks after GuiInputEventInit show a real reset and not
    // values left from construction.
    event.type = InputEventData::kKeyDown;
    event.keyCode = 97;
    event.SetCommandName("Copy");
    GuiInputEventInit(event, 1);
    EXPECT_EQ(event.type, InputEventData::kInitial);
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_EQ(event.displayIndex, 1);
    EXPECT_EQ(event.GetCommandName(), nullptr);
}

TEST(InputEventData, CopiesOwnTheirCommandName)
{
    InputEventData* original = new InputEventData(0);
    original->type = InputEventData::kMouseDrag;
    original->SetCommandName("SelectAll");
    InputEventData copy(*original);
    // Different addresses prove a deep copy; deleting the original then shows that the copy's text
    // does not depend on it.
    EXPECT_NE(copy.GetCommandName(), original->GetCommandName());
    delete original;
    EXPECT_STREQ(copy.GetCommandName(), "SelectAll");
    EXPECT_EQ(copy.type, InputEventData::kMouseDrag);

    InputEventData plain(2);
    copy = plain; // the old text is freed, none is left
    EXPECT_EQ(copy.GetCommandName(), nullptr);
    EXPECT_EQ(copy.displayIndex, 2);

    copy.SetCommandName("Paste");
    // Self-assignment: if the old text were freed before the source was read, "Paste" would be
    // lost.
    const InputEventData& alias = copy;
    copy = alias;
    EXPECT_STREQ(copy.GetCommandName(), "Paste");
    // The argument is the record's own buffer, so the new copy has to be made before the old one
    // is freed.
    copy.SetCommandName(copy.GetCommandName());
    EXPECT_STREQ(copy.GetCommandName(), "Paste");
}
} // namespace
