/*
 * Sends a skin through the binary writer, the plain and the converting reader, the type tree
 * builder and the reference remapper, all by way of TransferManagedObject. FillStyle gives each
 * style recognisable values, and ExpectSameRecord compares two native records field by field, so a
 * lost, swapped or shifted field shows up. The fixture must have the style serialization installed
 * and the executors registered before a skin is transferred. The clip offset is not part of the
 * stored form, and the tests use it to tell filling a style in place from replacing it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/Public/IMGUIModule.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

// A skin's styles through the managed serialization's binary writer and
// reader, with the GUI module's style row in the executors.
namespace
{
using managed::Ref;
namespace ve = VeltoEngine;

// Supplies the managed style class through the module seam; the remaining overrides are inert
// replies required by the interface.
class StyleClassModule final : public IIMGUIModule
{
public:
    bool DoGUI(int32_t, ControlIDList&, int32_t, int32_t, ScriptingMethod, InstanceID) override { return false; }
    void AddBehaviour(ListNode<MonoBehaviour>&) override {}
    ScriptingClass GetGUIStyleClass() override { return const_cast<managed::Class*>(ve::GUIStyle::StaticClass()); }
    int32_t GetGUITargetDisplays(ScriptingClass) override { return 1; }
};

class GUISkinSerializationTest : public guitest::GUIApiTest
{
protected:
    void SetUp() override
    {
        GUIApiTest::SetUp();
        m_IMGUISeam.Install(&m_Module);
        // Installing comes before registering so that the executors are built with the style row
        // present. TearDown removes the row and registers again for the same reason, leaving
        // executors without it.
        InstallGUIStyleSerialization();
        RegisterBuiltinSerializationExecutors();
    }
    void TearDown() override
    {
        RemoveGUIStyleSerialization();
        RegisterBuiltinSerializationExecutors();
        GUIApiTest::TearDown();
    }

    StyleClassModule m_Module;
    // Members are destroyed in reverse order, so the override goes away while m_Module still
    // exists.
    Seam<IIMGUIModule>::ScopedOverride m_IMGUISeam;
};

::GUIStyle& Native(ve::GUIStyle* style)
{
    // The result refers to the style's own record, not a copy: writes through it change the
    // managed style, and it must not be used after that style is finalized.
    return *static_cast<::GUIStyle*>(GetManagedNativePart(style));
}

// Compares the stored fields only; m_ClipOffset is left out on purpose because it is not
// serialized. The index has no effect on the comparison and just labels failures. A new stored
// field needs a line here and a value in FillStyle, or its loss goes unnoticed.
void ExpectSameRecord(const ::GUIStyle& a, const ::GUIStyle& b, int index)
{
    SCOPED_TRACE(index);
    EXPECT_EQ(a.m_Name, b.m_Name);
    const ::GUIStyleState* statesA[] = {&a.m_Normal, &a.m_Hover, &a.m_Active, &a.m_Focused, &a.m_OnNormal, &a.m_OnHover, &a.m_OnActive, &a.m_OnFocused};
    const ::GUIStyleState* statesB[] = {&b.m_Normal, &b.m_Hover, &b.m_Active, &b.m_Focused, &b.m_OnNormal, &b.m_OnHover, &b.m_OnActive, &b.m_OnFocused};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(statesA[i]->m_Background.GetInstanceID(), statesB[i]->m_Background.GetInstanceID()) << i;
        // Compares the colours bit for bit. The binary form has to return exactly the same floats,
        // so no tolerance is allowed.
        EXPECT_EQ(std::memcmp(&statesA[i]->m_TextColor, &statesB[i]->m_TextColor, sizeof(ColorRGBAf)), 0) << i;
    }
    // One compare spans four RectOffset values starting at m_Border. It covers border, margin,
    // padding and overflow only while these lie next to each other in the record.
    EXPECT_EQ(std::memcmp(&a.m_Border, &b.m_Border, sizeof(RectOffset) * 4), 0);
    EXPECT_EQ(a.m_Font.GetInstanceID(), b.m_Font.GetInstanceID());
    EXPECT_EQ(a.m_Alignment, b.m_Alignment);
    EXPECT_EQ(a.m_WordWrap, b.m_WordWrap);
    EXPECT_EQ(a.m_RichText, b.m_RichText);
    EXPECT_EQ(a.m_TextClipping, b.m_TextClipping);
    EXPECT_EQ(a.m_ImagePosition, b.m_ImagePosition);
    EXPECT_EQ(a.m_ContentOffset.x, b.m_ContentOffset.x);
    EXPECT_EQ(a.m_ContentOffset.y, b.m_ContentOffset.y);
    EXPECT_EQ(a.m_FixedWidth, b.m_FixedWidth);
    EXPECT_EQ(a.m_FixedHeight, b.m_FixedHeight);
    EXPECT_EQ(a.m_FontSize, b.m_FontSize);
    EXPECT_EQ(a.m_FontStyle, b.m_FontStyle);
    EXPECT_EQ(a.m_StretchWidth, b.m_StretchWidth);
    EXPECT_EQ(a.m_StretchHeight, b.m_StretchHeight);
}

// Distinct values in every stored field of style i.
void FillStyle(::GUIStyle& style, int i)
{
    style.m_Name = core::string("style ") + std::to_string(i).c_str();
    ::GUIStyleState* states[] = {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused,
                                 &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    // Red and alpha identify the state, green the style. State 3 of style 2 gets (0.3, 0.02, 0.5,
    // 0.7), so two states stored in the wrong order would not compare equal.
    for (int s = 0; s < 8; ++s)
        states[s]->m_TextColor = ColorRGBAf(0.1f * s, 0.01f * i, 0.5f, 1.0f - 0.1f * s);
    // The style number goes into a different side of each rectangle, so mixed-up rectangles
    // differ. For i = 4 the border is {5, 2, 3, 4} and the margin {5, 10, 7, 8}.
    style.m_Border = {1 + i, 2, 3, 4};
    style.m_Margin = {5, 6 + i, 7, 8};
    style.m_Padding = {9, 10, 11 + i, 12};
    style.m_Overflow = {13, 14, 15, 16 + i};
    // The remainder keeps the value within 0 to 8 for any style number; style 40 gets 4 and style
    // 41 gets 5.
    style.m_Alignment = i % 9;
    // Word wrap takes bit 0 of i and rich text bit 1, so four consecutive styles cover every
    // combination of the two flags.
    style.m_WordWrap = static_cast<uint8_t>(i & 1);
    style.m_RichText = static_cast<uint8_t>((i >> 1) & 1);
    style.m_TextClipping = i & 1;
    style.m_ImagePosition = i % 4;
    style.m_ContentOffset = Vector2f(0.5f * i, -1.25f);
    // Not stored, so a reader must never deliver this 7; the round-trip test gives its target
    // another value to prove that.
    style.m_ClipOffset = Vector2f(7.0f, 7.0f);
    style.m_FixedWidth = 10.0f + i;
    style.m_FixedHeight = 20.5f + i;
    style.m_FontSize = 11 + i;
    style.m_FontStyle = i % 4;
    // Remainder 0 turns on width stretching, 1 height stretching and 2 neither. Style 40 stretches
    // in height, style 41 not at all.
    style.m_StretchWidth = static_cast<uint8_t>(i % 3 == 0);
    style.m_StretchHeight = static_cast<uint8_t>(i % 3 == 1);
}

TEST_F(GUISkinSerializationTest, ASkinWrittenAndReadBackKeepsEveryStyleField)
{
    Ref<ve::GUISkin> written = MakeSkin();
    for (int i = 0; i < ve::GUISkin::kBuiltinStyleCount; ++i)
        FillStyle(Native(written->GetBuiltinStyle(i).Get()), i);
    Ref<managed::Array<Ref<ve::GUIStyle>>> custom = managed::Array<Ref<ve::GUIStyle>>::Create(2);
    (*custom)[0] = ve::GUIStyle::Create();
    (*custom)[1] = ve::GUIStyle::Create();
    // The numbers 40 and 41 lie beyond the built-in indices, so a custom style cannot be mistaken
    // for a built-in one.
    FillStyle(Native((*custom)[0].Get()), 40);
    FillStyle(Native((*custom)[1].Get()), 41);
    written->set_customStyles(custom.Get());

    const std::vector<uint8_t> bytes =
        WriteBinaryWith([&](StreamBinaryWriter& writer) { TransferManagedObject(writer, written.Get(), written->GetClass(), nullptr); });

    // Twenty-two style records, each well over a hundred bytes.
    EXPECT_GT(bytes.size(), 22u * 150u);

    Ref<ve::GUISkin> read = MakeSkin();
    ::GUIStyle& before = Native(read->get_button().Get());
    // The written styles all have a clip offset of 7, so finding 3 after the read shows that the
    // transfer left this field alone.
    before.m_ClipOffset = Vector2f(3.0f, 4.0f);
    // Kept to compare identity afterwards: the read has to fill this very object, since a script
    // may already hold a reference to it.
    ve::GUIStyle* buttonBefore = read->get_button().Get();
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    TransferManagedObject(reader, read.Get(), read->GetClass(), nullptr);
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    // The read has to end exactly at the end of the data. Stopping short would mean that the
    // writer and reader disagree about a field's size, even if the earlier fields looked right.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());

    for (int i = 0; i < ve::GUISkin::kBuiltinStyleCount; ++i)
        ExpectSameRecord(Native(written->GetBuiltinStyle(i).Get()), Native(read->GetBuiltinStyle(i).Get()), i);
    // The existing style object is filled in place; its clip offset is its own.
    EXPECT_EQ(read->get_button().Get(), buttonBefore);
    EXPECT_EQ(Native(buttonBefore).m_ClipOffset.x, 3.0f);
    ASSERT_TRUE(read->get_customStyles());
    // These are assertions because the lines below index the array; a null or shorter one must
    // stop the test first.
    ASSERT_EQ(read->get_customStyles()->GetLength(), 2);
    ExpectSameRecord(Native((*custom)[0].Get()), Native((*read->get_customStyles())[0].Get()), 40);
    ExpectSameRecord(Native((*custom)[1].Get()), Native((*read->get_customStyles())[1].Get()), 41);
}

TEST_F(GUISkinSerializationTest, TheStyleRecordsTreeHasTheStoredFieldsInOrder)
{
    // Builds the tree from a default style, since only the field names matter here. Just the
    // direct children are listed; the insides of states and rectangles are not checked.
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    ::GUIStyle style;
    builder.TransferWithTypeString(style, "m_box", "GUIStyle", kNoFieldMetaFlags);
    const TypeTreeIterator root = tree.Root();
    ASSERT_TRUE(root);
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {
        "m_Name", "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused",
        "m_Border", "m_Margin", "m_Padding", "m_Overflow", "m_Font", "m_FontSize", "m_FontStyle", "m_Alignment", "m_WordWrap",
        "m_RichText", "m_TextClipping", "m_ImagePosition", "m_ContentOffset", "m_FixedWidth", "m_FixedHeight", "m_StretchWidth",
        "m_StretchHeight"};
    // Comparing vectors checks order and count as well as names, so inserting, dropping or moving
    // a stored field fails. Data already stored in the plain binary form depends on this order.
    EXPECT_EQ(names, expected);
}
class GUISkinStoredFormTest : public GUISkinSerializationTest
{
protected:
    // Hands the custom array back through the parameter so that a test can reach its elements
    // directly, besides returning the skin that uses it.
    Ref<ve::GUISkin> FilledSkin(Ref<managed::Array<Ref<ve::GUIStyle>>>& custom);
};

// A skin with distinct values in every style and two custom styles.
Ref<ve::GUISkin> GUISkinStoredFormTest::FilledSkin(Ref<managed::Array<Ref<ve::GUIStyle>>>& custom)
{
    Ref<ve::GUISkin> skin = MakeSkin();
    for (int i = 0; i < ve::GUISkin::kBuiltinStyleCount; ++i)
        FillStyle(Native(skin->GetBuiltinStyle(i).Get()), i);
    custom = managed::Array<Ref<ve::GUIStyle>>::Create(2);
    (*custom)[0] = ve::GUIStyle::Create();
    (*custom)[1] = ve::GUIStyle::Create();
    FillStyle(Native((*custom)[0].Get()), 40);
    FillStyle(Native((*custom)[1].Get()), 41);
    // The only references FilledSkin sets itself. They are bare IDs with no object created for
    // them, and they are distinct so that the remap test can follow each one.
    Native((*custom)[1].Get()).m_Normal.m_Background = PPtr<Texture2D>::FromInstanceID(77);
    Native((*custom)[1].Get()).m_Font = PPtr<TextRendering::Font>::FromInstanceID(78);
    skin->set_customStyles(custom.Get());
    return skin;
}

// The assertions inside return from this helper only, so a caller continues after a failure. Both
// skins need two custom styles; the built-in ones are compared first.
void ExpectSameSkin(ve::GUISkin* written, ve::GUISkin* read)
{
    for (int i = 0; i < ve::GUISkin::kBuiltinStyleCount; ++i)
        ExpectSameRecord(Native(written->GetBuiltinStyle(i).Get()), Native(read->GetBuiltinStyle(i).Get()), i);
    ASSERT_TRUE(read->get_customStyles());
    ASSERT_EQ(read->get_customStyles()->GetLength(), 2);
    for (int i = 0; i < 2; ++i)
        ExpectSameRecord(Native((*written->get_customStyles())[i].Get()), Native((*read->get_customStyles())[i].Get()), 40 + i);
}

// The converting read (data stored under its own type tree) gives every
// stored field back, the custom array's elements included.
TEST_F(GUISkinStoredFormTest, AConvertingReadOfAStoredSkinKeepsEveryStyleField)
{
    Ref<managed::Array<Ref<ve::GUIStyle>>> custom;
    Ref<ve::GUISkin> written = FilledSkin(custom);
    // Written without the "Base" level: the plain binary form holds values only, and names and
    // nesting come from the tree built below.
    const std::vector<uint8_t> bytes =
        WriteBinaryWith([&](StreamBinaryWriter& writer) { TransferManagedObject(writer, written.Get(), written->GetClass(), nullptr); });
    // The tree as a script component stores it: the fields under "Base".
    TypeTree tree;
    {
        // The inner scope ends the builder before the tree is read. EnterField and LeaveField must
        // pair up around the transfer so that all the skin's fields become children of "Base".
        TypeTreeBuilder builder(tree, kNoTransferFlags);
        builder.SetNativeRange(written.Get(), 16);
        builder.SetManagedRange(written.Get(), written->GetClass()->GetInstanceSize());
        builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
        TransferManagedObject(builder, written.Get(), written->GetClass(), nullptr);
        builder.LeaveField();
    }

    Ref<ve::GUISkin> read = MakeSkin();
    // With no array to start from, the two custom styles checked at the end can only come from the
    // data.
    read->set_customStyles(nullptr);
    BytesCache cache(bytes);
    // Unlike the plain reader, this one is given the tree's root as well as the byte range,
    // because it finds fields through the stored description.
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    // Steps into the level the tree was built with; without it the skin's fields would be looked
    // up beside "Base" instead of under it. SafeReadLeaveField below closes it again.
    SafeReadEnterField(reader, "Base", "MonoBehaviour", nullptr, kSafeReadAcceptAnyType);
    // The tree calls the type of "Base" MonoBehaviour, so the frame is given the skin's class name
    // before its fields are transferred.
    SafeReadSetFrameTypeName(reader, read->GetClass()->GetName());
    TransferManagedObject(reader, read.Get(), read->GetClass(), nullptr);
    SafeReadLeaveField(reader);
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    ExpectSameSkin(written.Get(), read.Get());
}

// Records every ID it is asked about and answers with one shifted by 1000, so 5 becomes 1005. Zero
// stays zero, which keeps an empty reference empty, but it is still recorded and therefore counts
// in the totals.
class ReplacingFunctor final : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
    {
        seen.push_back(instanceID);
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
    std::vector<int32_t> seen;
};

// A remap hands each style's nine references to the functor (the eight
// backgrounds, then the font) and, writing back, the styles keep the answers.
TEST_F(GUISkinStoredFormTest, ARemapRewritesTheStylesBackgroundsAndFont)
{
    Ref<managed::Array<Ref<ve::GUIStyle>>> custom;
    Ref<ve::GUISkin> skin = FilledSkin(custom);
    // Puts a reference in a built-in style and in a state other than the normal one, so the test
    // doesn't rest on the custom styles alone.
    Native(skin->get_button().Get()).m_Hover.m_Background = PPtr<Texture2D>::FromInstanceID(5);
    ReplacingFunctor functor;
    PPtrRemapTransfer transfer(kNoTransferFlags, true);
    transfer.SetGenerateIDFunctor(&functor);
    TransferManagedObject(transfer, skin.Get(), skin->GetClass(), nullptr);
    EXPECT_EQ(Native(skin->get_button().Get()).m_Hover.m_Background.GetInstanceID(), 1005);
    EXPECT_EQ(Native((*custom)[1].Get()).m_Normal.m_Background.GetInstanceID(), 1077);
    EXPECT_EQ(Native((*custom)[1].Get()).m_Font.GetInstanceID(), 1078);
    // Seen exactly once: the reference is neither visited twice nor handed back to the functor
    // after its replacement.
    EXPECT_EQ(std::count(functor.seen.begin(), functor.seen.end(), 77), 1);
    // The skin's font, then twenty-two styles of nine references each.
    EXPECT_EQ(functor.seen.size(), 1u + 22u * 9u);

    // Without write-back the styles keep their references.
    PPtrRemapTransfer look(kNoTransferFlags, false);
    look.SetGenerateIDFunctor(&functor);
    TransferManagedObject(look, skin.Get(), skin->GetClass(), nullptr);
    // The functor is asked about 1005 and answers 2005, but the field must still hold 1005.
    EXPECT_EQ(Native(skin->get_button().Get()).m_Hover.m_Background.GetInstanceID(), 1005);
}

} // namespace
