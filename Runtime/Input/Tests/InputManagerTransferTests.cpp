/*
 * Sends an InputManager's axes through type tree generation, the streamed binary write and read,
 * and the type-converting read, and checks what arrives. The fixture's m_Input is the source in
 * the round trips and the target when data of another layout is read. StoredManager and StoredAxis
 * supply that other layout with a version the test can choose. ManagerBytes gives the form for
 * comparing whole managers: a copy matches its source when both write the same bytes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace inputtests;

namespace
{
// An axis as older or foreign data stored it: a few of the fields, buttons by
// name.
struct StoredAxis
{
    core::string name;
    core::string positiveButton;
    core::string altPositiveButton;
    // The version test builds its axis from three strings only, so this initializer supplies the
    // 2.5 it later expects in m_Sensitivity.
    float sensitivity = 2.5f;

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Equal to the version the live axis reports in the type tree test, so in the version test
        // only the manager's version decides whether axes are added.
        transfer.SetVersion(3);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(positiveButton, "positiveButton");
        transfer.Transfer(altPositiveButton, "altPositiveButton");
        transfer.Transfer(sensitivity, "sensitivity");
    }
};

struct StoredManager
{
    // A field rather than a constant in Transfer, so the same object can be written first as
    // version 1 and then as version 2.
    int version = 1;
    dynamic_array<StoredAxis> axes{kMemDefault};

    static const char* GetTypeString() { return "InputManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(axes, "m_Axes");
    }
};

std::vector<uint8_t> ManagerBytes(InputManager& manager)
{
    return WriteBinaryWith([&manager](StreamBinaryWriter& writer) { manager.DispatchTransferWrite(writer); });
}

// Walks the direct children only, in tree order, until the iterator tests false. Nested fields
// don't show up, which is why the root yields just "m_Axes".
std::vector<std::string> FieldNames(TypeTreeIterator parent)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = parent.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    return names;
}

using InputManagerTransferTest = InputManagerFixture;

TEST_F(InputManagerTransferTest, TypeTreeListsTheAxisFieldsInStoredOrder)
{
    TypeTree tree;
    GenerateTypeTree(*m_Input, tree, kNoTransferFlags);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "InputManager");
    EXPECT_EQ(root.Version(), 2);
    EXPECT_EQ(FieldNames(root), (std::vector<std::string>{"m_Axes"}));
    // The list's element type sits below its Array node, so one path reaches the description of an
    // axis however many axes the manager holds.
    TypeTreeIterator axis = root.FindByPath("m_Axes.Array.data");
    ASSERT_TRUE(axis);
    EXPECT_STREQ(axis.Type(), "InputAxis");
    EXPECT_EQ(axis.Version(), 3);
    EXPECT_EQ(FieldNames(axis), (std::vector<std::string>{"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton",
                                                          "positiveButton", "altNegativeButton", "altPositiveButton", "gravity",
                                                          "dead", "sensitivity", "snap", "invert", "type", "axis", "joyNum"}));
    EXPECT_STREQ(axis.FindByPath("positiveButton").Type(), "string");
    // The flag is on invert but not on its neighbour snap, so the two stay packed together and
    // alignment comes after the second. Moving it would shift the fields that follow in the
    // stream.
    EXPECT_NE(axis.FindByPath("invert").MetaFlags() & kAlignBytesFlag, 0u);
    EXPECT_EQ(axis.FindByPath("snap").MetaFlags() & kAlignBytesFlag, 0u);
}

TEST_F(InputManagerTransferTest, BinaryRoundTripKeepsTheAxesWithKeysAsNames)
{
    InputAxis& horizontal = Axis(kKeyHorizontal);
    horizontal.m_DescriptiveName = "Steer";
    // Joystick 16, button 19 is 350 + 15 * 20 + 19 = 669, the code expected after the read.
    horizontal.m_AltNegativeButton = JoystickButtonKeyCode(16, 19);
    horizontal.m_JoyNum = 4;
    horizontal.m_Value = 0.75f; // live, not stored
    const std::vector<uint8_t> bytes = ManagerBytes(*m_Input);

    // The button names are in the bytes.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("joystick 16 button 19"), std::string::npos);
    EXPECT_NE(text.find("left ctrl"), std::string::npos);

    InputManager* copy = CreateObjectFromCode<InputManager>();
    // A newly created manager already has the default axes. If they stayed, the size check below
    // could pass without anything having been read.
    copy->GetAxes().clear();
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    // The read must end exactly at the last byte; a field skipped or read twice would leave the
    // position elsewhere.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    ASSERT_EQ(copy->GetAxes().size(), InputManager::kDefaultAxisCount);
    const InputAxis& read = copy->GetAxes()[kKeyHorizontal];
    EXPECT_STREQ(read.m_DescriptiveName.c_str(), "Steer");
    EXPECT_EQ(read.m_AltNegativeButton, 669);
    // A default this test doesn't touch: 275 is the code of the key named "right".
    EXPECT_EQ(read.m_PositiveButton, 275);
    EXPECT_EQ(read.m_JoyNum, 4);
    EXPECT_EQ(read.m_Value, 0.0f);
    // The hash isn't among the stored fields, so the read has to derive it again from the name.
    EXPECT_EQ(read.GetNameHash(), HashInputAxisName("Horizontal"));
    EXPECT_EQ(ManagerBytes(*copy), bytes);
    Object::DeleteInstance(copy);
}

// One stored axis plus the added Submit, Submit and Cancel make four. The added ones go behind the
// stored one, so the indices of stored axes don't change.
TEST_F(InputManagerTransferTest, VersionOneDataGetsTheSubmitAndCancelAxes)
{
    StoredManager stored;
    stored.axes.push_back({"Only", "space", "no such key"});
    SafeReadInto(stored, *m_Input);
    ASSERT_EQ(m_Input->GetAxes().size(), 4u);
    const InputAxis& only = Axis(0);
    EXPECT_STREQ(only.GetName().c_str(), "Only");
    EXPECT_EQ(only.GetNameHash(), HashInputAxisName("Only"));
    EXPECT_EQ(only.m_PositiveButton, kKeySpace);
    EXPECT_EQ(only.m_AltPositiveButton, 0); // an unknown name reads as no key
    EXPECT_EQ(only.m_Sensitivity, 2.5f);
    EXPECT_EQ(only.m_Dead, 0.001f); // not stored: a new axis's value
    EXPECT_STREQ(Axis(1).GetName().c_str(), "Submit");
    EXPECT_STREQ(Axis(2).GetName().c_str(), "Submit");
    EXPECT_STREQ(Axis(3).GetName().c_str(), "Cancel");
    EXPECT_EQ(Axis(1).m_PositiveButton, kKeyReturn);
    EXPECT_EQ(Axis(3).m_AltPositiveButton, kKeyJoystickButton0 + 1);

    // Version 2 data is taken as it is.
    stored.version = 2;
    // Reading into the same manager takes it from four axes to one, so a read replaces the list
    // instead of appending to it.
    SafeReadInto(stored, *m_Input);
    EXPECT_EQ(m_Input->GetAxes().size(), 1u);
}

TEST_F(InputManagerTransferTest, TypeConvertingReadOfItsOwnTreeMatchesTheBinaryRead)
{
    Axis(kJoystickVertical).m_Sensitivity = 0.5f;
    TypeTree tree;
    GenerateTypeTree(*m_Input, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes = ManagerBytes(*m_Input);
    InputManager* copy = CreateObjectFromCode<InputManager>();
    copy->GetAxes().clear();
    BytesCache blocks(bytes);
    // The reader is given the tree of the very layout that wrote the bytes, so the result must
    // equal that of the plain binary read, down to the bytes written again.
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    copy->DispatchTransferSafeRead(reader);
    EXPECT_EQ(copy->GetAxes().size(), InputManager::kDefaultAxisCount);
    EXPECT_EQ(copy->GetAxes()[kJoystickVertical].m_Sensitivity, 0.5f);
    EXPECT_EQ(ManagerBytes(*copy), bytes);
    Object::DeleteInstance(copy);
}
} // namespace
