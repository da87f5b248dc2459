#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameProjectText.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/PlayerPrefs.h"

namespace
{
using Frames::FrameEditorA;
using Frames::FrameSnapshot;
using framestest::RaisedClass;
using framestest::Text;
using framestest::Utf8;
using managed::Ref;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

std::vector<std::string> s_ProjectAsked;

class ProjectHooks final : public Frames::FrameNavigationServices
{
public:
    void ApplyFrame(FrameEditorA&, int32_t frame, bool) override { s_ProjectAsked.push_back("apply " + std::to_string(frame)); }
    void RefreshTimelines(FrameEditorA&) override { s_ProjectAsked.push_back("refresh"); }
    bool HasBackgroundClip(FrameEditorA&) override { return clip; }
    void PlayBackgroundSound(FrameEditorA&, managed::String* name) override { s_ProjectAsked.push_back("play " + Utf8(name)); }
    void ClearBackgroundClip(FrameEditorA&) override { s_ProjectAsked.push_back("no clip"); }
    void ClearUndoHistory(FrameEditorA&) override { s_ProjectAsked.push_back("clear undo"); }
    void CloseSideObjects(FrameEditorA&) override { s_ProjectAsked.push_back("close side"); }
    bool clip = false;
};

// A frame line of two bones, two part positions, one part rotation, the
// reference rotation and the edited flag, as the capture writes it.
const char* const kCapturedText = "(1.00000, 2.00000, 3.00000)(10.00000, 20.00000, 30.00000)*(-4.50000, 0.00000, 0.25000)(0.00000, "
                                  "90.00000, 0.00000)#(0.50000, 1.50000, 2.50000)(3.00000, 4.00000, 5.00000)#(0.00000, 0.70711, "
                                  "0.00000, 0.70711)#(0.00000, 0.00000, 0.00000, 1.00000)#1";
const char* const kCleanText = "1.00000,2.00000,3.00000,10.00000,20.00000,30.00000*-4.50000,0.00000,0.25000,0.00000,90.00000,0.00000#"
                               "0.50000,1.50000,2.50000,3.00000,4.00000,5.00000#0.00000,0.70711,0.00000,0.70711#0.00000,0.00000,"
                               "0.00000,1.00000#1";

std::string ProjectFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void ExpectRotation(Quaternion actual, Quaternion expected, const std::string& what)
{
    EXPECT_NEAR(std::abs(Quaternion::Dot(actual, expected)), 1.0f, 1e-4f) << what;
}

class FrameEditorAProjectTest : public framestest::ComponentTest
{
protected:
    Seam<Frames::FrameNavigationServices>::ScopedOverride m_FrameNavigationServicesSeam;
    void SetUp() override
    {
        ComponentTest::SetUp();
        s_ProjectAsked.clear();
        m_FrameNavigationServicesSeam.Install(&m_Hooks);
        m_Editor = AddComponent<FrameEditorA>(MakeGameObject("Editor"));
        m_Editor->appMode = 4;
        m_Path = Utf8(VeltoEngine::Application::get_persistentDataPath().Get()) + "/project.txt";
    }
    void TearDown() override
    {
        m_Editor = nullptr;
        ComponentTest::TearDown();
    }
    FrameSnapshot& FrameAt(int32_t index) { return *m_Editor->frames->GetItem(index).Get(); }
    std::string TextAt(int32_t index) { return Utf8(m_Editor->frameTexts->GetItem(index).Get()); }
    // Loads the text as a built-in project; the class of what it raised.
    std::string Load(const std::string& text)
    {
        return RaisedClass([&] { m_Editor->LoadProjectText(Text(text.c_str()).Get()); });
    }

    ProjectHooks m_Hooks;
    Ref<FrameEditorA> m_Editor;
    std::string m_Path;
};

TEST_F(FrameEditorAProjectTest, AFrameTextIsWrittenAsPlainNumbers)
{
    EXPECT_EQ(Utf8(Frames::CleanFrameText(Text(kCapturedText).Get()).Get()), kCleanText);
    EXPECT_EQ(Utf8(Frames::CleanFrameText(Text("").Get()).Get()), "");
}

TEST_F(FrameEditorAProjectTest, SavingWritesTheCountsTheSoundAndEveryFrameLine)
{
    m_Editor->frameTexts->SetItem(1, Text(kCapturedText));
    m_Editor->frames->Add(managed::New<FrameSnapshot>());
    m_Editor->frameTexts->Add(Text("(0.00000, 1.00000, 0.00000)#"));
    m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get());

    EXPECT_EQ(ProjectFileText(m_Path), std::string("1\n3\nNoSound\n") + kCleanText + "\n0.00000,1.00000,0.00000#\n");
    EXPECT_EQ(TextAt(1), kCleanText) << "the cleaned text is kept";
    EXPECT_EQ(s_ProjectAsked, std::vector<std::string>{"close side"});

    // With a clip playing, the stored sound of the mode names it.
    m_Hooks.clip = true;
    PlayerPrefs::SetString(Text("4Sound").Get(), Text("Waves").Get());
    m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get());
    EXPECT_EQ(ProjectFileText(m_Path).substr(0, 10), "1\n3\nWaves\n");
}

TEST_F(FrameEditorAProjectTest, ASavedProjectLoadsBackIntoTheFrames)
{
    m_Editor->frameTexts->SetItem(1, Text(kCapturedText));
    m_Editor->frameCount = 1;
    m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get());
    PlayerPrefs::SetString(Text("4Sound").Get(), Text("Old").Get());

    Ref<FrameEditorA> other = AddComponent<FrameEditorA>(MakeGameObject("Other"));
    other->appMode = 4;
    other->currentFrame = 1;
    (*other->frames->GetItem(0)->bonePositions)[0] = Vector3(9.0f, 9.0f, 9.0f);
    s_ProjectAsked.clear();
    other->LoadProjectFile(Text(m_Path.c_str()).Get());

    ASSERT_EQ(other->frames->GetCount(), 2);
    EXPECT_EQ((*other->frames->GetItem(0)->bonePositions)[0].x, 9.0f) << "the start pose stays";
    FrameSnapshot& frame = *other->frames->GetItem(1).Get();
    EXPECT_EQ((*frame.bonePositions)[0].z, 3.0f);
    EXPECT_EQ((*frame.bonePositions)[1].x, -4.5f);
    ExpectRotation((*frame.boneRotations)[0], Quaternion::Euler(10.0f, 20.0f, 30.0f), "bone 0");
    ExpectRotation((*frame.boneRotations)[1], Quaternion::Euler(0.0f, 90.0f, 0.0f), "bone 1");
    EXPECT_EQ((*frame.partPositions)[1].z, 5.0f);
    EXPECT_EQ((*frame.partRotations)[0].y, 0.70711f);
    EXPECT_EQ(frame.referenceRotation.w, 1.0f);
    EXPECT_TRUE(frame.edited);
    EXPECT_EQ(Utf8(other->frameTexts->GetItem(1).Get()), kCapturedText) << "the frame's text is rebuilt as captured";
    EXPECT_EQ(other->frameCount, 1);
    EXPECT_EQ(other->currentFrame, 1);
    EXPECT_TRUE(other->captureOnLeave);
    EXPECT_TRUE(other->ghostsDirty);
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("4Sound").Get())) << "no sound: the mode's sound key goes";
    EXPECT_EQ(s_ProjectAsked, (std::vector<std::string>{"no clip", "apply 1", "clear undo", "refresh"}));
}

TEST_F(FrameEditorAProjectTest, ABuiltInProjectPlaysItsSoundAndTurnsItsReferenceYaw)
{
    ASSERT_EQ(Load("1\n2\nWaves\n1,2,3,0,0,0#1,1,1#0,0,0,1#0,0,0,1#0\n"), "");
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("4Sound").Get()).Get()), "Waves");
    EXPECT_EQ(s_ProjectAsked.front(), "play Waves");
    ExpectRotation(FrameAt(1).referenceRotation, Quaternion::Euler(0.0f, 270.0f, 0.0f), "reference");
    EXPECT_FALSE(FrameAt(1).edited);
    EXPECT_EQ(TextAt(1).back(), '0');
}

TEST_F(FrameEditorAProjectTest, TheEditedSectionSetsClearsOrLeavesTheFlag)
{
    struct Case
    {
        const char* flag;
        bool edited;
        const char* ending;
    };
    for (const Case& c : {Case{"1", true, "#1"}, Case{"0", false, "#0"}, Case{"2", false, ")#"}})
    {
        ASSERT_EQ(Load(std::string("1\n2\nNoSound\n0,0,0,0,0,0#0,0,0#0,0,0,1#0,0,0,1#") + c.flag + "\n"), "") << c.flag;
        EXPECT_EQ(FrameAt(1).edited, c.edited) << c.flag;
        const std::string text = TextAt(1);
        EXPECT_EQ(text.substr(text.size() - 2), c.ending) << c.flag;
    }
}

TEST_F(FrameEditorAProjectTest, BadProjectTextsEndTheLoadWithTheParseOrIndexError)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* raised;
        // List entries left afterwards.
        int32_t entries;
    };
    const std::string good = "0,0,0,0,0,0#0,0,0#0,0,0,1#0,0,0,1#1\n";
    std::string tooManyBones = "1\n2\nNoSound\n";
    for (int i = 0; i < 101; ++i)
        tooManyBones += i == 0 ? "0,0,0,0,0,0" : "*0,0,0,0,0,0";
    tooManyBones += "#\n";
    const Case cases[] = {
        {"empty", "", "System.IndexOutOfRangeException", 2},
        {"count not a number", "x\n2\nNoSound\n" + good, "System.FormatException", 2},
        {"entries past 32 bits", "1\n2147483648\nNoSound\n", "System.OverflowException", 2},
        {"a frame line missing", "2\n3\nNoSound\n" + good, "System.IndexOutOfRangeException", 3},
        {"an item of five numbers", "1\n2\nNoSound\n0,0,0,0,0#\n", "System.IndexOutOfRangeException", 2},
        {"a reference of three numbers", "1\n2\nNoSound\n#0,0,0#0,0,0,1#0,0,1#1\n", "System.IndexOutOfRangeException", 2},
        {"a word among the numbers", "1\n2\nNoSound\n#0,zero,0#\n", "System.FormatException", 2},
        {"a flag that is no number", "1\n2\nNoSound\n###0,0,0,1#yes\n", "System.FormatException", 2},
        {"more bones than a frame holds", tooManyBones, "System.IndexOutOfRangeException", 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Load(c.text), c.raised) << c.name;
        EXPECT_EQ(m_Editor->frames->GetCount(), c.entries) << c.name;
        EXPECT_EQ(m_Editor->frameTexts->GetCount(), c.entries) << c.name;
    }
    // Lines of a text with Windows line ends read the same.
    EXPECT_EQ(Load("1\r\n2\r\nNoSound\r\n0,0,0,0,0,0#1,2,3#0,0,0,1#0,0,0,1#1\r\n"), "");
    EXPECT_EQ((*FrameAt(1).partPositions)[0].z, 3.0f);
    EXPECT_TRUE(FrameAt(1).edited);
}

TEST_F(FrameEditorAProjectTest, AMissingProjectFileIsAnInputOutputError)
{
    EXPECT_EQ(RaisedClass([&] { m_Editor->LoadProjectFile(Text((m_Path + ".missing").c_str()).Get()); }), "System.IO.IOException");
    EXPECT_EQ(m_Editor->frames->GetCount(), 2);
}
} // namespace
