/*
 * Writes a managed skin to JSON text and reads it back, checking the stored field names, how
 * references appear and what happens to fields the text omits. The fixture puts a small IMGUI
 * module behind the IIMGUIModule seam, adds the style serialization and rebuilds the executors, so
 * a skin's styles are handled by the GUI module's own row. ToJson and FromJson then run the same
 * TransferManagedObject call, and only the transfer object decides the direction. The tests
 * compare text, so they depend on the writer's field order and number format.
 */
#include <gtest/gtest.h>

#include <string>

#include "Host/ManagedRuntime/Array.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/Public/IMGUIModule.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Serialize/Managed/JsonSerializationModule.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

// A skin's styles through the managed JSON writer and reader.
namespace
{
using managed::Ref;
namespace ve = VeltoEngine;

// Stands in for the GUI module during the tests. Only GetGUIStyleClass gives a real answer, the
// managed style class; the other overrides are fixed replies that let the class be instantiated.
class JsonStyleClassModule final : public IIMGUIModule
{
public:
    bool DoGUI(int32_t, ControlIDList&, int32_t, int32_t, ScriptingMethod, InstanceID) override { return false; }
    void AddBehaviour(ListNode<MonoBehaviour>&) override {}
    ScriptingClass GetGUIStyleClass() override { return const_cast<managed::Class*>(ve::GUIStyle::StaticClass()); }
    int32_t GetGUITargetDisplays(ScriptingClass) override { return 1; }
};

class GUISkinJsonTest : public guitest::GUIApiTest
{
protected:
    void SetUp() override
    {
        GUIApiTest::SetUp();
        m_IMGUISeam.Install(&m_Module);
        // The style serialization is installed before the executors are registered, and the JSON
        // executors are created last, on top of that registration. Keep the three calls in this
        // order.
        InstallGUIStyleSerialization();
        RegisterBuiltinSerializationExecutors();
        CreateJsonExecutors();
    }
    void TearDown() override
    {
        // Undoes SetUp: the style serialization goes first, then both executor sets are built
        // again without it, so later tests in the process don't inherit this fixture's setup.
        RemoveGUIStyleSerialization();
        RegisterBuiltinSerializationExecutors();
        CreateJsonExecutors();
        GUIApiTest::TearDown();
    }
    static std::string ToJson(ve::GUISkin* skin)
    {
        JsonTransferWriter writer;
        TransferManagedObject(writer, skin, skin->GetClass(), nullptr);
        core::string text;
        writer.OutputToString(text);
        // Going through c_str() copies the characters into a std::string, so the result outlives
        // the local core::string.
        return text.c_str();
    }
    static void FromJson(const std::string& text, ve::GUISkin* skin)
    {
        JsonTransferReader reader(text.c_str());
        TransferManagedObject(reader, skin, skin->GetClass(), nullptr);
    }
    ve::Texture2D* MakeTexture()
    {
        ::Texture2D* texture = CreateObjectFromCode<::Texture2D>();
        m_Made.push_back(texture->GetInstanceID());
        return static_cast<ve::Texture2D*>(GetOrCreateScriptingWrapper(texture).Get());
    }

    JsonStyleClassModule m_Module;
    // Declared after m_Module, so it is destroyed before the module it was given.
    Seam<IIMGUIModule>::ScopedOverride m_IMGUISeam;
};

// The styles' members under their stored names, references as
// {"instanceID": id}; read into another skin and written again, the text is
// the same.
TEST_F(GUISkinJsonTest, ASkinsStylesGoThroughJsonWithTheirReferencesAsInstanceIDs)
{
    Ref<ve::GUISkin> written = MakeSkin();
    ve::Texture2D* texture = MakeTexture();
    written->get_button()->get_normal()->set_background(texture);
    written->get_button()->set_fontSize(17);
    written->get_button()->set_stretchHeight(true);
    // Only slot 0 gets a style. Slot 1 stays null when the skin is written, and the length check
    // after the read expects 2, so an empty slot must not shorten the array.
    Ref<managed::Array<Ref<ve::GUIStyle>>> custom = managed::Array<Ref<ve::GUIStyle>>::Create(2);
    (*custom)[0] = ve::GUIStyle::Create();
    (*custom)[0]->set_name(managed::String::Create("first custom").Get());
    written->set_customStyles(custom.Get());
    const std::string json = ToJson(written.Get());
    // With a texture ID of 42 the fragment is "m_Normal":{"m_Background":{"instanceID":42}. Its
    // last brace closes the reference, not m_Normal, whose text colour follows.
    const std::string background =
        "\"m_Normal\":{\"m_Background\":{\"instanceID\":" + std::to_string(GetInstanceIDFromScriptingObject(texture)) + "}";
    EXPECT_NE(json.find(background), std::string::npos) << json.substr(0, 600);
    EXPECT_NE(json.find("\"m_FontSize\":17"), std::string::npos);
    // No font was assigned, so a reference to nothing is written as ID 0 instead of being left
    // out.
    EXPECT_NE(json.find("\"m_Font\":{\"instanceID\":0}"), std::string::npos);
    EXPECT_NE(json.find("\"m_Name\":\"first custom\""), std::string::npos);

    Ref<ve::GUISkin> read = MakeSkin();
    // Clearing the array first means that whatever the getter returns after the read came from the
    // text.
    read->set_customStyles(nullptr);
    FromJson(json, read.Get());
    ASSERT_TRUE(read->get_customStyles());
    EXPECT_EQ(read->get_customStyles()->GetLength(), 2);
    // Comparing the whole text covers every written field at once, including those without a check
    // of their own.
    EXPECT_EQ(ToJson(read.Get()), json);
}

// A style member with few children takes the stored form's defaults for the
// rest (not the style's previous values); a reference without its id reads
// as none; a missing member leaves the style as it was.
TEST_F(GUISkinJsonTest, MissingChildrenTakeTheStoredFormsDefaults)
{
    Ref<ve::GUISkin> skin = MakeSkin();
    // The button starts with a font size and a background that differ from the defaults, so values
    // left over from before the read would show. The box gets 31 to mark a style that the text
    // never mentions.
    skin->get_button()->set_fontSize(30);
    skin->get_button()->get_normal()->set_background(MakeTexture());
    skin->get_box()->set_fontSize(31);
    // Three levels of omission in one text: m_button lacks most of its fields, m_Normal lacks its
    // text colour, and m_Background is an object without an ID.
    FromJson(R"({"m_button": {"m_Name": "short", "m_Normal": {"m_Background": {}}}})", skin.Get());
    EXPECT_EQ(managed::String::ToUTF8(skin->get_button()->get_name().Get()), "short");
    const std::string json = ToJson(skin.Get());
    const size_t button = json.find("\"m_button\":");
    ASSERT_NE(button, std::string::npos);
    // Cuts out the button's part so that another style cannot satisfy the checks. It relies on
    // m_toggle being written right after m_button: with the names at 300 and 900, the piece is 600
    // characters long.
    const std::string style = json.substr(button, json.find("\"m_toggle\":") - button);
    // The defaults are not all zero: the text colour is opaque black, and rich text and width
    // stretching are on. The font size must be 0 here, not the 30 set earlier.
    for (const char* expected :
         {"\"m_Normal\":{\"m_Background\":{\"instanceID\":0},\"m_TextColor\":{\"r\":0.0,\"g\":0.0,\"b\":0.0,\"a\":1.0}}",
          "\"m_FontSize\":0", "\"m_RichText\":true", "\"m_StretchWidth\":true", "\"m_StretchHeight\":false",
          "\"m_Border\":{\"m_Left\":0,\"m_Right\":0,\"m_Top\":0,\"m_Bottom\":0}"})
        EXPECT_NE(style.find(expected), std::string::npos) << expected << "\n" << style;
    EXPECT_NE(json.find("\"m_FontSize\":31"), std::string::npos) << "the box was not in the text";
}
} // namespace
