/*
 * Drives the project save and load of the frame editor through its own methods and through the
 * text functions beneath them, and checks the file text, the frames and the side effects that
 * result. A project text is a frame count, an entry count, a sound line and then one line for each
 * entry after the start pose. The frame and text lists run in parallel, and entry 0, the start
 * pose, is never written. Hooks put in the place of the navigation services log each effect into
 * one list, so the tests can check its order. Several tests load into an editor that already holds
 * frames, because a refused text has to leave them as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameProjectText.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/File/AtomicFileWriter.h"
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

// Lies at file scope, so it outlives each fixture and has to be emptied in SetUp. Tests compare
// the whole vector, so one more logged call, or the same calls in another order, fails them.
std::vector<std::string> s_ProjectAsked;

// Stands in for the editor's surroundings and logs what it is asked. Interface calls without an
// override here, such as the restore of a stored animation, leave no entry in the list.
class ProjectHooks final : public Frames::FrameNavigationServices
{
public:
    // Logs the frame number only; the bool is dropped, so these tests cannot tell the two kinds of
    // apply apart.
    void ApplyFrame(FrameEditorA&, int32_t frame, bool) override { s_ProjectAsked.push_back("apply " + std::to_string(frame)); }
    void RefreshTimelines(FrameEditorA&) override { s_ProjectAsked.push_back("refresh"); }
    // Answers from the field and logs nothing, so that asking about the clip does not disturb the
    // exact comparisons of the list.
    bool HasBackgroundClip(FrameEditorA&) override { return clip; }
    void PlayBackgroundSound(FrameEditorA&, managed::String* name) override { s_ProjectAsked.push_back("play " + Utf8(name)); }
    void ClearBackgroundClip(FrameEditorA&) override { s_ProjectAsked.push_back("no clip"); }
    void ClearUndoHistory(FrameEditorA&) override { s_ProjectAsked.push_back("clear undo"); }
    void CloseSideObjects(FrameEditorA&) override { s_ProjectAsked.push_back("close side"); }
    // Off, a save writes NoSound as the sound line; on, it writes the name stored under the mode's
    // sound key.
    bool clip = false;
};

// A frame line of two bones, two part positions, one part rotation, the
// reference rotation and the edited flag, as the capture writes it.
const char* const kCapturedText = "(1.00000, 2.00000, 3.00000)(10.00000, 20.00000, 30.00000)*(-4.50000, 0.00000, 0.25000)(0.00000, "
                                  "90.00000, 0.00000)#(0.50000, 1.50000, 2.50000)(3.00000, 4.00000, 5.00000)#(0.00000, 0.70711, "
                                  "0.00000, 0.70711)#(0.00000, 0.00000, 0.00000, 1.00000)#1";
// The same values after cleaning: the brackets and blanks go, and the two triples of a bone join
// into six numbers, so "(1.00000, 2.00000, 3.00000)(10.00000, ..." becomes
// "1.00000,2.00000,3.00000,10.00000,...". The "*" between bones, the "#" between sections and the
// flag stay in place.
const char* const kCleanText = "1.00000,2.00000,3.00000,10.00000,20.00000,30.00000*-4.50000,0.00000,0.25000,0.00000,90.00000,0.00000#"
                               "0.50000,1.50000,2.50000,3.00000,4.00000,5.00000#0.00000,0.70711,0.00000,0.70711#0.00000,0.00000,"
                               "0.00000,1.00000#1";

// Reads in binary so that line ends are compared byte for byte. A file that cannot be opened gives
// an empty string and no error of its own.
std::string ProjectFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A quaternion and its negative are the same rotation, hence the absolute value of the dot
// product. Both sides need unit length. The tolerance lets about 1.6 degrees pass, since a dot of
// 0.9999 is the cosine of half that angle.
void ExpectRotation(Quaternion actual, Quaternion expected, const std::string& what)
{
    EXPECT_NEAR(std::abs(Quaternion::Dot(actual, expected)), 1.0f, 1e-4f) << what;
}

// Gives each test one editor in app mode 4 with its two initial entries, the logging hooks and a
// path in the persistent data folder. No test here has to create the lists first.
class FrameEditorAProjectTest : public framestest::ComponentTest
{
protected:
    Seam<Frames::FrameNavigationServices>::ScopedOverride m_FrameNavigationServicesSeam;
    void SetUp() override
    {
        // The base fixture comes first because game objects are made below. The log is emptied and
        // the hooks are installed before the editor is added, so anything it asks from then on is
        // recorded.
        ComponentTest::SetUp();
        s_ProjectAsked.clear();
        m_FrameNavigationServicesSeam.Install(&m_Hooks);
        m_Editor = AddComponent<FrameEditorA>(MakeGameObject("Editor"));
        // The sound preference is named by the mode number followed by "Sound", which is why the
        // tests read and write "4Sound".
        m_Editor->appMode = 4;
        m_Path = Utf8(VeltoEngine::Application::get_persistentDataPath().Get()) + "/project.txt";
    }
    void TearDown() override
    {
        // Drops the managed reference while the base fixture is still standing.
        m_Editor = nullptr;
        ComponentTest::TearDown();
    }
    // Index 0 is the start pose; the first frame of a project is at 1.
    FrameSnapshot& FrameAt(int32_t index) { return *m_Editor->frames->GetItem(index).Get(); }
    std::string TextAt(int32_t index) { return Utf8(m_Editor->frameTexts->GetItem(index).Get()); }
    // Loads the text as a built-in project; the class of what it raised.
    std::string Load(const std::string& text)
    {
        // Passes the length along with the data, so a NUL inside the text reaches the parser
        // instead of ending the string early. An empty result means that nothing was raised.
        return RaisedClass([&] { m_Editor->LoadProjectText(managed::String::Create(text.data(), text.size()).Get()); });
    }

    // Installed by address, so it has to live as long as the override is in use.
    ProjectHooks m_Hooks;
    Ref<FrameEditorA> m_Editor;
    std::string m_Path;
};

TEST_F(FrameEditorAProjectTest, AFrameTextIsWrittenAsPlainNumbers)
{
    EXPECT_EQ(Utf8(Frames::CleanFrameText(Text(kCapturedText).Get()).Get()), kCleanText);
    // An empty text stays empty and gains no separator.
    EXPECT_EQ(Utf8(Frames::CleanFrameText(Text("").Get()).Get()), "");
}

TEST_F(FrameEditorAProjectTest, SavingWritesTheCountsTheSoundAndEveryFrameLine)
{
    m_Editor->frameTexts->SetItem(1, Text(kCapturedText));
    // The two lists are parallel, so an added snapshot needs an added text. The editor now has
    // three entries while its frame count is still 1, and the file records both numbers.
    m_Editor->frames->Add(managed::New<FrameSnapshot>());
    // A line with fewer sections than a full capture: it is cleaned like the others and not filled
    // up to five sections.
    m_Editor->frameTexts->Add(Text("(0.00000, 1.00000, 0.00000)#"));
    m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get());

    // Two frame lines follow an entry count of 3, because the count includes the start pose and
    // the lines do not.
    EXPECT_EQ(ProjectFileText(m_Path), std::string("1\n3\nNoSound\n") + kCleanText + "\n0.00000,1.00000,0.00000#\n");
    EXPECT_EQ(TextAt(1), kCleanText) << "the cleaned text is kept";
    EXPECT_EQ(s_ProjectAsked, std::vector<std::string>{"close side"});

    // With a clip playing, the stored sound of the mode names it.
    m_Hooks.clip = true;
    PlayerPrefs::SetString(Text("4Sound").Get(), Text("Waves").Get());
    m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get());
    // Ten characters cover the three header lines: two for each count line and six for "Waves"
    // with its line end.
    EXPECT_EQ(ProjectFileText(m_Path).substr(0, 10), "1\n3\nWaves\n");
}

TEST_F(FrameEditorAProjectTest, ASavedProjectLoadsBackIntoTheFrames)
{
    m_Editor->frameTexts->SetItem(1, Text(kCapturedText));
    m_Editor->frameCount = 1;
    m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get());
    // Stored so that the load has a key to remove; without it the check for the absent key below
    // would pass whether or not the load touched it.
    PlayerPrefs::SetString(Text("4Sound").Get(), Text("Old").Get());

    // A second editor in the same mode reads the file, so nothing found there can be left over
    // from the one that saved. Its bone at 9 in entry 0 shows whether the load overwrites the
    // start pose.
    Ref<FrameEditorA> other = AddComponent<FrameEditorA>(MakeGameObject("Other"));
    other->appMode = 4;
    other->currentFrame = 1;
    (*other->frames->GetItem(0)->bonePositions)[0] = Vector3(9.0f, 9.0f, 9.0f);
    // Drops the "close side" which the save logged, leaving only what the load asks.
    s_ProjectAsked.clear();
    other->LoadProjectFile(Text(m_Path.c_str()).Get());

    ASSERT_EQ(other->frames->GetCount(), 2);
    EXPECT_EQ((*other->frames->GetItem(0)->bonePositions)[0].x, 9.0f) << "the start pose stays";
    FrameSnapshot& frame = *other->frames->GetItem(1).Get();
    EXPECT_EQ((*frame.bonePositions)[0].z, 3.0f);
    EXPECT_EQ((*frame.bonePositions)[1].x, -4.5f);
    // Bone rotations are stored as Euler angles in degrees, the last three of the six numbers, and
    // are turned into quaternions on loading. Part rotations are stored as four quaternion
    // components and arrive unchanged, so 0.70711 can be compared exactly below.
    ExpectRotation((*frame.boneRotations)[0], Quaternion::Euler(10.0f, 20.0f, 30.0f), "bone 0");
    ExpectRotation((*frame.boneRotations)[1], Quaternion::Euler(0.0f, 90.0f, 0.0f), "bone 1");
    EXPECT_EQ((*frame.partPositions)[1].z, 5.0f);
    EXPECT_EQ((*frame.partRotations)[0].y, 0.70711f);
    // A project loaded from a file keeps its reference rotation as written, unlike a built-in
    // text, which the next test covers.
    EXPECT_EQ(frame.referenceRotation.w, 1.0f);
    EXPECT_TRUE(frame.edited);
    EXPECT_EQ(Utf8(other->frameTexts->GetItem(1).Get()), kCapturedText) << "the frame's text is rebuilt as captured";
    EXPECT_EQ(other->frameCount, 1);
    EXPECT_EQ(other->currentFrame, 1);
    EXPECT_TRUE(other->captureOnLeave);
    EXPECT_TRUE(other->ghostsDirty);
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("4Sound").Get())) << "no sound: the mode's sound key goes";
    // The full order of a load: the sound is settled, the current frame applied, the undo history
    // emptied and the timelines refreshed last.
    EXPECT_EQ(s_ProjectAsked, (std::vector<std::string>{"no clip", "apply 1", "clear undo", "refresh"}));
}

TEST_F(FrameEditorAProjectTest, ABuiltInProjectPlaysItsSoundAndTurnsItsReferenceYaw)
{
    ASSERT_EQ(Load("1\n2\nWaves\n1,2,3,0,0,0#1,1,1#0,0,0,1#0,0,0,1#0\n"), "");
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("4Sound").Get()).Get()), "Waves");
    EXPECT_EQ(s_ProjectAsked.front(), "play Waves");
    // The text holds the identity here, so the 270 degrees about y come from the load itself.
    // LoadProjectText adds this turn and LoadProjectFile does not.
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
    // A flag of 2 raises nothing and is dropped from the rebuilt text, while its section stays as
    // an empty one. That is why the text then ends in the bracket of the reference rotation and a
    // bare "#".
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
        // List entries left afterwards (a refused text changes none).
        int32_t entries;
    };
    // One line with all five sections: a bone of six numbers, a part position of three, a part
    // rotation and the reference rotation of four each, and the flag.
    const std::string good = "0,0,0,0,0,0#0,0,0#0,0,0,1#0,0,0,1#1\n";
    std::string tooManyBones = "1\n2\nNoSound\n";
    // Joins 101 bones with "*", one more than the largest count the generator further down makes.
    for (int i = 0; i < 101; ++i)
        tooManyBones += i == 0 ? "0,0,0,0,0,0" : "*0,0,0,0,0,0";
    tooManyBones += "#\n";
    // Each text breaks one rule. An entry count of 3 needs two frame lines and finds one;
    // 2147483648 is one past the largest 32-bit number; a bone needs six numbers and gets five;
    // the reference needs four and gets three. Empty sections are no error, so "###0,0,0,1#yes"
    // gets as far as its flag before it fails.
    const Case cases[] = {
        {"empty", "", "System.IndexOutOfRangeException", 2},
        {"count not a number", "x\n2\nNoSound\n" + good, "System.FormatException", 2},
        {"entries past 32 bits", "1\n2147483648\nNoSound\n", "System.OverflowException", 2},
        {"a frame line missing", "2\n3\nNoSound\n" + good, "System.IndexOutOfRangeException", 2},
        {"an item of five numbers", "1\n2\nNoSound\n0,0,0,0,0#\n", "System.IndexOutOfRangeException", 2},
        {"a reference of three numbers", "1\n2\nNoSound\n#0,0,0#0,0,0,1#0,0,1#1\n", "System.IndexOutOfRangeException", 2},
        {"a word among the numbers", "1\n2\nNoSound\n#0,zero,0#\n", "System.FormatException", 2},
        {"a flag that is no number", "1\n2\nNoSound\n###0,0,0,1#yes\n", "System.FormatException", 2},
        {"more bones than a frame holds", tooManyBones, "System.IndexOutOfRangeException", 2},
    };
    // The cases share one editor, so entries that a refused text left behind would show in the
    // counts of the following cases too.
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
    // The error is raised before the lists are touched, so both initial entries are still there.
    EXPECT_EQ(RaisedClass([&] { m_Editor->LoadProjectFile(Text((m_Path + ".missing").c_str()).Get()); }), "System.IO.IOException");
    EXPECT_EQ(m_Editor->frames->GetCount(), 2);
}

// Mended: a text the editor cannot keep is refused whole, and the frames,
// the counts and the sound stay as they were.
TEST_F(FrameEditorAProjectTest, ATextTheEditorCannotKeepIsRefusedAndChangesNothing)
{
    const std::string good = "0,0,0,0,0,0#0,0,0#0,0,0,1#0,0,0,1#1\n";
    std::string fiveFrames;
    // Five lines go with an entry count of 6, which makes 5 the largest frame count that fits.
    for (int i = 0; i < 5; ++i)
        fiveFrames += good;
    std::string thousandAndOne = "1\n1001\nNoSound\n";
    // A thousand lines and the start pose make 1001 entries, one past the limit.
    for (int i = 0; i < 1000; ++i)
        thousandAndOne += good;
    struct Case
    {
        const char* name;
        std::string text;
    };
    // The frame count has to lie between 1 and one less than the entry count. The texts with a NUL
    // give their length because a plain literal would end at it: 47 characters precede the first
    // NUL, so 49 takes in the NUL and one character more, and 13 covers the three header lines of
    // the other.
    const Case cases[] = {
        {"a frame count past the stored frames", "2147483647\n6\nNoSound\n" + fiveFrames},
        {"a frame count of one more than stored", "6\n6\nNoSound\n" + fiveFrames},
        {"a frame count of 0", "0\n6\nNoSound\n" + fiveFrames},
        {"a negative frame count", "-1\n6\nNoSound\n" + fiveFrames},
        {"no stored frame", "1\n1\nNoSound\n"},
        {"more entries than the editor keeps", thousandAndOne},
        {"a NUL after a number", std::string("1\n2\nNoSound\n0,0,0,0,0,0#0,0,0#0,0,0,1#0,0,0,1#1\0junk\n", 49)},
        {"a NUL in the count", std::string("1\0\n2\nNoSound\n", 13) + good},
        {"a control byte in a frame line", "1\n2\nNoSound\n0,0,0,0,0,0#0,0\x01,0#0,0,0,1#0,0,0,1#1\n"},
        {"an escape in the sound line", "1\n2\nWa\x1bves\n" + good},
        {"a delete byte", "1\n2\nNoSound\n0,0,0,0,0,0#0,0,0#0,0,0,1#0,0,0,1#1\x7f\n"},
    };
    for (const Case& c : cases)
    {
        // Loads a known project of 3 frames and 4 entries before each case. The part moved to 7
        // after it exists only in the snapshot and not in any text, so a frame rebuilt from its
        // text would lose it.
        ASSERT_EQ(Load("3\n4\nWaves\n" + good + good + good), "");
        (*FrameAt(2).partPositions)[0] = Vector3(7.0f, 0.0f, 0.0f);
        s_ProjectAsked.clear();
        EXPECT_EQ(Load(c.text), "System.FormatException") << c.name;
        EXPECT_EQ(m_Editor->frames->GetCount(), 4) << c.name;
        EXPECT_EQ(m_Editor->frameTexts->GetCount(), 4) << c.name;
        EXPECT_EQ((*FrameAt(2).partPositions)[0].x, 7.0f) << c.name;
        EXPECT_EQ(m_Editor->frameCount, 3) << c.name;
        EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("4Sound").Get()).Get()), "Waves") << c.name;
        // A refusal must come before the first side effect: no sound call, no frame applied, no
        // undo history emptied.
        EXPECT_TRUE(s_ProjectAsked.empty()) << c.name;
    }
    // The most the editor keeps still opens.
    std::string thousand = "999\n1000\nNoSound\n";
    // 999 lines and the start pose are exactly 1000 entries, and all 999 frames may be in use.
    for (int i = 0; i < 999; ++i)
        thousand += good;
    EXPECT_EQ(Load(thousand), "");
    EXPECT_EQ(m_Editor->frameCount, 999);
}

// Mended: a frame line's text holds as many sections as the line, so saving
// and opening again never grows it (a line without sections gained a "#" at
// every save and open, and a four-section line became unreadable).
TEST_F(FrameEditorAProjectTest, AFrameLineKeepsItsSectionsThroughSavesAndOpens)
{
    // From no section at all up to five, with empty sections in the middle and a flag of 2, which
    // a save drops while keeping its "#".
    for (const char* line : {"", "0,0,0,0,0,0", "0,0,0,0,0,0#1,2,3#0,0,0,1#0,0,0,1", "0,0,0,0,0,0#1,2,3#0,0,0,1#0,0,0,1#2", "#1,2,3##0,0,0,1#0"})
    {
        SCOPED_TRACE(line);
        ASSERT_EQ(Load(std::string("1\n2\nNoSound\n") + line + "\n"), "");
        m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get());
        // The file after the first load and save is the yardstick, not the input line, because the
        // numbers are rewritten with five decimals. Each later round has to give the same bytes.
        const std::string first = ProjectFileText(m_Path);
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_EQ(RaisedClass([&] { m_Editor->LoadProjectFile(Text(m_Path.c_str()).Get()); }), "");
            m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get());
            EXPECT_EQ(ProjectFileText(m_Path), first);
        }
        // The header lines contain no "#", so counting over the whole file counts the frame line
        // alone.
        const size_t hashes = static_cast<size_t>(std::count(first.begin(), first.end(), '#'));
        EXPECT_EQ(hashes, static_cast<size_t>(std::count(line, line + std::strlen(line), '#')));
    }
}

TEST_F(FrameEditorAProjectTest, AFolderIsNoProjectFile)
{
    const std::string folder = m_Path + ".d";
    std::filesystem::create_directory(folder);
    std::string message;
    EXPECT_EQ(RaisedClass([&] {
                  // Copies the message out and throws again, so that RaisedClass still sees the
                  // exception and reports its class.
                  try
                  {
                      m_Editor->LoadProjectFile(Text(folder.c_str()).Get());
                  }
                  catch (const managed::ManagedException& e)
                  {
                      message = Utf8(e.GetException()->GetMessage().Get());
                      throw;
                  }
              }),
              "System.IO.IOException");
    // The message has to carry both the system's reason and the path, since the class alone does
    // not tell a folder from an absent file.
    EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;
    EXPECT_NE(message.find(folder), std::string::npos) << message;
    EXPECT_EQ(m_Editor->frames->GetCount(), 2);
}

// Mended: a sound line that leads out of the app's folders is neither stored
// nor played; the project opens without a sound.
TEST_F(FrameEditorAProjectTest, ASoundOutsideTheAppFoldersIsNotTaken)
{
    const std::string persistent = Utf8(VeltoEngine::Application::get_persistentDataPath().Get());
    struct Case
    {
        std::string sound;
        bool taken;
    };
    // A step up is allowed as long as the path stays inside, so "sounds/../Waves.ogg" is taken and
    // "sounds/../../Waves" is not. Backslashes count as separators as well. The last case merely
    // begins with the folder's name, which a plain prefix comparison would let through.
    const Case cases[] = {
        {"Waves", true},
        {"sounds/../Waves.ogg", true},
        {persistent + "/Sounds/Waves.ogg", true},
        {"../../../../etc/passwd", false},
        {"..", false},
        {"sounds/../../Waves", false},
        {"..\\..\\x", false},
        {"/etc/passwd", false},
        {persistent + "/../Library/x", false},
        {persistent + "x/Waves", false},
    };
    for (const Case& c : cases)
    {
        // An earlier sound is stored each time, so a refused line has to remove it and not just
        // leave it alone.
        PlayerPrefs::SetString(Text("4Sound").Get(), Text("Old").Get());
        s_ProjectAsked.clear();
        framestest::LogCapture log;
        ASSERT_EQ(Load("1\n2\n" + c.sound + "\n0,0,0,0,0,0#0,0,0#0,0,0,1#0,0,0,1#1\n"), "") << c.sound;
        EXPECT_EQ(m_Editor->frameCount, 1);
        if (c.taken)
        {
            EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("4Sound").Get()).Get()), c.sound);
            EXPECT_EQ(s_ProjectAsked.front(), "play " + c.sound);
        }
        else
        {
            EXPECT_FALSE(PlayerPrefs::HasKey(Text("4Sound").Get())) << c.sound;
            EXPECT_EQ(s_ProjectAsked.front(), "no clip") << c.sound;
            bool warned = false;
            // The load itself raises nothing, so this warning is what tells of the refusal, and it
            // has to quote the line.
            for (const framestest::LoggedRecord& record : log.records)
                warned = warned || (record.type == kLogTypeWarning && record.message.find(c.sound) != std::string::npos);
            EXPECT_TRUE(warned) << c.sound;
        }
    }
}

// Mended: a save that fails keeps the earlier file whole and the frames as
// they are, and raises the input-output error without finishing the save.
TEST_F(FrameEditorAProjectTest, ASaveOnAFullDiskKeepsTheEarlierFile)
{
    m_Editor->frameTexts->SetItem(1, Text(kCapturedText));
    m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get());
    const std::string earlier = ProjectFileText(m_Path);
    m_Editor->frames->Add(managed::New<FrameSnapshot>());
    m_Editor->frameTexts->Add(Text(kCapturedText));
    m_Editor->frameCount = 2;
    s_ProjectAsked.clear();
    // The second project has one more frame line than the first, so a limit one byte below the
    // earlier size is sure to stop the write before its end. The limit is lifted again right after
    // the attempt, ahead of the checks and of later saves.
    AtomicFileWriter::SetWriteLimitForTesting(earlier.size() - 1);
    EXPECT_EQ(RaisedClass([&] { m_Editor->SaveProjectFile(Text(m_Path.c_str()).Get()); }), "System.IO.IOException");
    AtomicFileWriter::SetWriteLimitForTesting(UINT64_MAX);
    EXPECT_EQ(ProjectFileText(m_Path), earlier);
    EXPECT_TRUE(s_ProjectAsked.empty()) << "the save does not finish";
    // A failed write must not leave its temporary file beside the project either.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(m_Path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_EQ(m_Editor->frames->GetCount(), 3);
}

// A project as the editor holds it: frame texts in the captured form (bone
// items, part positions, part rotations, the reference rotation, the flag),
// entries past the frame count too, numbers of every size.
struct GeneratedProject
{
    // At least 1 and at most the number of texts; entries beyond it are stored frames that are not
    // in use.
    int32_t frameCount = 1;
    std::vector<std::string> texts; // entries 1..
    std::string sound;
};

// Five decimals, as in a captured text. Small values lose digits here: -0.000004 becomes
// "-0.00000", so the reader also meets negative zeros.
std::string Fixed5(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", static_cast<double>(value));
    return text;
}

// Draws everything from the one generator passed in, so adding, removing or moving a draw changes
// each project that follows. The standard leaves the distributions' algorithms open, so another
// library may build other projects from the same seed.
GeneratedProject Generate(std::mt19937& random)
{
    // Both ends are included.
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    auto number = [&]() {
        // Picks the size first, so exact zeros, tiny fractions and values up to 10000 all turn up
        // often.
        const float scales[] = {0.0f, 1e-4f, 1.0f, 360.0f, 1e4f};
        return std::uniform_real_distribution<float>(-1.0f, 1.0f)(random) * scales[pick(0, 4)];
    };
    auto vector = [&](int count) {
        std::string text = "(";
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? ", " : "") + Fixed5(number());
        return text + ")";
    };
    GeneratedProject project;
    const int entries = pick(1, 12);
    project.frameCount = pick(1, entries);
    const char* sounds[] = {"NoSound", "Waves", "sounds/Rain.ogg"};
    project.sound = sounds[pick(0, 2)];
    for (int f = 0; f < entries; ++f)
    {
        std::string text;
        // About one text in ten has 0 to 4 sections; the others have all five.
        const int sections = pick(0, 9) == 0 ? pick(0, 4) : 5;
        for (int s = 0; s < sections; ++s)
        {
            // The mark stands between sections, so five sections have four marks and a text
            // without sections has none.
            if (s > 0)
                text += '#';
            // The reference rotation in section 3 is exactly one item. The other counts may be 0,
            // which gives empty sections. For the flag section the loop below adds nothing.
            const int items = s == 3 ? 1 : pick(0, s == 0 ? 100 : 50);
            for (int k = 0; k < items; ++k)
            {
                if (s == 0)
                    text += (k > 0 ? "*" : "") + vector(3) + vector(3);
                else if (s == 1)
                    text += vector(3);
                else if (s == 2 || s == 3)
                    text += vector(4);
            }
            // Includes 2, which the reader accepts without setting or clearing the mark.
            if (s == 4)
                text += std::to_string(pick(0, 2));
        }
        project.texts.push_back(text);
    }
    return project;
}

// Every project the writer writes opens again with the same frames, and
// writing what was opened gives a text that opens with them again.
TEST_F(FrameEditorAProjectTest, EveryWrittenProjectOpensAgainWithTheSameFrames)
{
    // The fixed seed makes a failing round repeatable, and the trace names the round.
    std::mt19937 random(20240611);
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        const GeneratedProject project = Generate(random);
        auto frames = managed::New<FrameEditorA::SnapshotList>();
        auto texts = managed::New<FrameEditorA::TextList>();
        // Entry 0 is put in by hand, as the editor has it. Its text is no valid frame line, so
        // writing it out by mistake would break the read that follows.
        frames->Add(managed::New<FrameSnapshot>());
        texts->Add(Text("start"));
        for (const std::string& text : project.texts)
        {
            frames->Add(managed::New<FrameSnapshot>());
            texts->Add(Text(text.c_str()));
        }
        const Ref<managed::String> written = Frames::WriteProjectText(project.frameCount, frames.Get(), texts.Get(), Text(project.sound.c_str()).Get());

        // Reads into new lists that hold only a start entry. A failed check inside a lambda does
        // not stop the test, so the caller looks at HasFailure before it uses the lists.
        auto opened = [&](const Ref<managed::String>& text, Ref<FrameEditorA::SnapshotList>& into, Ref<FrameEditorA::TextList>& intoTexts) {
            into = managed::New<FrameEditorA::SnapshotList>();
            intoTexts = managed::New<FrameEditorA::TextList>();
            into->Add(managed::New<FrameSnapshot>());
            intoTexts->Add(Text("start"));
            Frames::ProjectTextHeader header;
            EXPECT_EQ(RaisedClass([&] { header = Frames::ReadProjectText(text.Get(), false, into.Get(), intoTexts.Get()); }), "");
            EXPECT_EQ(header.frameCount, project.frameCount);
            EXPECT_EQ(header.entryCount, static_cast<int32_t>(project.texts.size()) + 1);
            EXPECT_EQ(Utf8(header.sound.Get()), project.sound);
            EXPECT_EQ(into->GetCount(), static_cast<int32_t>(project.texts.size()) + 1);
        };
        Ref<FrameEditorA::SnapshotList> first, second;
        Ref<FrameEditorA::TextList> firstTexts, secondTexts;
        opened(written, first, firstTexts);
        if (HasFailure())
            return;
        // Written from the texts that the first read rebuilt, not from the generated ones, so this
        // round tests the reader's own output.
        const Ref<managed::String> rewritten = Frames::WriteProjectText(project.frameCount, first.Get(), firstTexts.Get(), Text(project.sound.c_str()).Get());
        opened(rewritten, second, secondTexts);
        if (HasFailure())
            return;
        // The read appends after entry 0 and leaves that entry's text alone.
        EXPECT_EQ(Utf8(firstTexts->GetItem(0).Get()), "start");
        for (int32_t f = 1; f < first->GetCount(); ++f)
        {
            const FrameSnapshot& a = *first->GetItem(f).Get();
            const FrameSnapshot& b = *second->GetItem(f).Get();
            EXPECT_EQ(a.edited, b.edited) << f;
            for (int32_t k = 0; k < a.bonePositions->GetLength(); ++k)
            {
                const Vector3 p = (*a.bonePositions)[k], q = (*b.bonePositions)[k];
                // The tolerance grows with the position: 0.00001 at the origin and about 0.1 at a
                // distance of 10000.
                EXPECT_NEAR(Vector3::Distance(p, q), 0.0f, 1e-5f * (1.0f + p.get_magnitude())) << f << " bone " << k;
                const Quaternion r = (*a.boneRotations)[k], t = (*b.boneRotations)[k];
                // Equal components need no further check. The dot product is only meaningful for
                // unit rotations; two equal all-zero ones would give 0 and fail.
                if (r.x != t.x || r.y != t.y || r.z != t.z || r.w != t.w)
                    ExpectRotation(r, t, "bone rotation " + std::to_string(k));
            }
            for (int32_t k = 0; k < a.partPositions->GetLength(); ++k)
            {
                EXPECT_EQ((*a.partPositions)[k].x, (*b.partPositions)[k].x) << f << " part " << k;
                EXPECT_EQ((*a.partRotations)[k].w, (*b.partRotations)[k].w) << f << " part " << k;
            }
            EXPECT_EQ(a.referenceRotation.y, b.referenceRotation.y) << f;
            // The frame keeps its sections.
            const std::string opened = Utf8(firstTexts->GetItem(f).Get());
            // The generated list has no start entry, so frame f is at f - 1 there.
            EXPECT_EQ(std::count(opened.begin(), opened.end(), '#'), std::count(project.texts[f - 1].begin(), project.texts[f - 1].end(), '#')) << f;
        }
    }
}
} // namespace
