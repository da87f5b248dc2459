// The second editor's project files, resets, mode switch and project dialog
// commands, over the procedural biped with its scene made in code, a
// temporary persistent data folder, the preference store, a scene-load
// double and recording doubles of the collaborators.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <optional>

#include "App/Frames/EditorPartDragServices.h"
#include "App/Frames/FrameEditorAServices.h"
#include "App/Frames/FrameEditorBProjectText.h"
#include "App/Frames/Tests/NativePickerDouble.h"
#include "Runtime/File/AtomicFileWriter.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/ProjectFilePanel.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "App/Media/Sharing/FilePicker.h"
#include "App/Media/Sharing/NativeSharingBridge.h"
#include "App/Media/Sharing/SharingNames.h"
#include "Host/ManagedRuntime/Statics.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "Runtime/BaseClasses/TagManager.h"

namespace
{
using framestest::FrameEditorSceneTest;
using framestest::RaisedClass;
using framestest::Text;
using framestest::TransformOf;
using framestest::Utf8;
using framestest::Utf8Line;
using managed::Ref;
using GameObjectShell = VeltoEngine::GameObject;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Vector3;

// Binary mode hands the line ends back byte for byte, which the line counts below rely on. A file
// that can't be opened gives an empty string.
std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes when the function returns, so the text is
// complete before a caller imports it.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// Empty pieces are kept: n separators give n + 1 pieces, so "a\n" gives "a" and "", and an empty
// text gives one empty piece. The tests count on that to see a final line end or an empty section.
std::vector<std::string> SplitText(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

// The audio source on the service object: its clip and what was asked.
class ClipSource final : public Frames::EditorAudioSource
{
public:
    bool HasClip(GameObjectShell*) override { return clip; }
    void RemoveClip(GameObjectShell*) override
    {
        // The flag really drops, so a later HasClip answers as it would after a true removal.
        clip = false;
        calls.push_back("remove clip");
    }
    bool clip = false;
    std::vector<std::string> calls;
};

// Only notes the names it is asked for and loads nothing, so the editor, the dialog and the switch
// record survive a mode switch and a test can play the return on the same objects.
class SceneLoads final : public Frames::EditorSceneLoader
{
public:
    bool LoadScene(managed::String* name) override
    {
        loaded.push_back(Utf8(name));
        return !refuse;
    }
    std::vector<std::string> loaded;
    // Answers as the engine does for a scene the build lacks.
    bool refuse = false;
};

// The timelines' set-value and reset calls; the strokes' clearing.
class ResetWidgets final : public Frames::FrameDisplayWidgets
{
public:
    // Both timelines write to one list under different words, so a test can check the order of
    // calls across the two.
    void TimelineSetValue(GameObjectShell*, int32_t frame) override { calls.push_back("value " + std::to_string(frame)); }
    void TimelineBSetValue(GameObjectShell*, int32_t frame) override { calls.push_back("valueB " + std::to_string(frame)); }
    void TimelineResetFlags(GameObjectShell*) override { calls.push_back("reset"); }
    void TimelineBResetFlags(GameObjectShell*) override { calls.push_back("resetB"); }
    std::vector<std::string> calls;
};

// Notes whether the overlay was enabled at the moment of clearing. One entry of true, with the
// overlay disabled afterwards, shows the order enable, clear, disable.
class Strokes final : public Frames::EditorSketchOverlay
{
public:
    bool IsEnabled(GameObjectShell*) override { return enabled; }
    void SetEnabled(GameObjectShell*, bool value) override { enabled = value; }
    void ClearAllStrokes(GameObjectShell*) override { cleared.push_back(enabled); }
    bool enabled = false;
    std::vector<bool> cleared;
};

class DraggingMarks final : public Frames::PartDragServices
{
public:
    void MarkDragging(GameObjectShell* target) override { marked.push_back(Utf8(target->get_name().Get())); }
    std::vector<std::string> marked;
};

// Adds to the base scene what project import, export, reset and mode switch touch: panels, reset
// targets, the project dialog and a project path in the persistent data folder. The editor runs as
// mode 3 throughout, which is why the tests look for the preference "3Sound".
class FrameEditorBProjectTest : public FrameEditorSceneTest
{
protected:
    Seam<Frames::EditorSceneLoader>::ScopedOverride m_EditorSceneLoaderSeam;
    void SetUp() override
    {
        // The base comes first, because the lines below fill in its editor and install doubles
        // into its seams.
        FrameEditorSceneTest::SetUp();
        m_EditorSceneLoaderSeam.Install(&scenes);
        m_FrameDisplayWidgetsSeam.Install(&widgets);
        // The mode is held twice, in the editor's field and in the preference. Both are set to 3
        // so they agree; the mode switch tests read the preference back.
        editor->appMode = 3;
        PlayerPrefs::SetInt(Text(ContentNames::kAppModeKey).Get(), 3);
        folder = Utf8(VeltoEngine::Application::get_persistentDataPath().Get());
        path = folder + "/project.vprj";
        // This makes the persistent data folder itself as well, which WriteText needs because an
        // output stream creates no folders.
        std::filesystem::create_directories(folder + "/Autosaves");
        editor->modeSwitchPanel = MakeObject("ModeSwitchPanel");
        // The panels start inactive, so a test that finds one active knows the call under test
        // opened it.
        editor->modeSwitchPanel->SetActive(false);
        editor->requestedFramePanel = MakeObject("RequestedFramePanel");
        editor->requestedFramePanel->SetActive(false);
        editor->figureRoot = MakeObject("FigureRoot");
        // Each name carries its index, so the reset test can tell by name which of the eight were
        // marked.
        editor->resetTargets = managed::NewArray<Ref<GameObjectShell>>(8);
        for (int32_t t = 0; t < 8; ++t)
            (*editor->resetTargets)[t] = MakeObject(("Target" + std::to_string(t)).c_str());
        editor->resetTargetB = MakeObject("TargetB");
        editor->modeDialog = MakeObject("ModeDialog");
        dialog = AddTo<Frames::ProjectFilePanel>(editor->modeDialog);
        dialog->set_enabled(false);
        // The dialog points back at the editor's object and shares the editor's switch record, so
        // a pending switch set on one side is seen on the other.
        dialog->editorHost = editor->get_gameObject();
        dialog->modeSwitchRecord = record;
        dialog->listContent = MakeLabel("ProjectListContent");
    }
    void TearDown() override
    {
        // The widgets double belongs to this class and is destroyed before the base's seam, so the
        // seam goes back to the base's own double first.
        m_FrameDisplayWidgetsSeam.Install(&seams);
        dialog = nullptr;
        FrameEditorSceneTest::TearDown();
    }

    // Starts at index 0, so a comparison covers the start pose's line as well as the animation's
    // frames.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < editor->frameLines->GetCount(); ++i)
            lines.push_back(Utf8Line(editor, i));
        return lines;
    }
    // The x of the first positioned part as it stands in the scene. MakeDistinctFrames gives frame
    // n the x value n, so this tells which frame is applied, while MarkOf reads what a frame has
    // stored.
    float PartX() { return TransformOf((*editor->positionParts)[0])->get_position().x; }
    // Uses the same path as the exports, so it overwrites an earlier exported project.
    void Import(const std::string& text)
    {
        WriteText(path, text);
        editor->ImportProjectFile(Text(path.c_str()).Get());
    }

    ClipSource audio;
    // Declared after the double it installs: members are destroyed in reverse order, so the
    // service is withdrawn while the double still exists.
    Frames::ScopedEditorService<Frames::EditorAudioSource> audioInstall{audio};
    SceneLoads scenes;
    ResetWidgets widgets;
    Ref<Frames::ProjectFilePanel> dialog;
    std::string folder;
    std::string path;
};

TEST_F(FrameEditorBProjectTest, AnExportedProjectIsBareNumbersAndImportsBackAsStoreFrameWroteIt)
{
    MakeDistinctFrames(4, 2);
    // The count drops to 3 while five records remain (0 to 4). The header must therefore show 3
    // and 5 separately, and the export still writes all four records after record 0.
    editor->frameCount = 3;
    // Taken before the export, which strips brackets and spaces from the editor's own lines and
    // leaves them stripped.
    const std::vector<std::string> stored = Lines();
    editor->ExportProject(Text(path.c_str()).Get());

    const std::vector<std::string> lines = SplitText(FileText(path), '\n');
    ASSERT_EQ(lines.size(), 8u) << "3 header lines, 4 frame lines and the final line end";
    EXPECT_EQ(lines[0], "3");
    EXPECT_EQ(lines[1], "5");
    EXPECT_EQ(lines[2], "NoSound") << "no clip on the service object";
    EXPECT_EQ(lines[7], "");
    for (size_t i = 3; i < 7; ++i)
    {
        EXPECT_EQ(lines[i].find_first_of("() "), std::string::npos) << lines[i];
        // A frame line has five sections: items of six numbers joined by '*', three numbers for
        // each positioned part, four for each rotated part, four more numbers, and the edited
        // flag.
        const std::vector<std::string> sections = SplitText(lines[i], '#');
        ASSERT_EQ(sections.size(), 5u) << lines[i];
        const std::vector<std::string> items = SplitText(sections[0], '*');
        EXPECT_EQ(items.size(), 100u) << "every bone item and the fillers";
        for (const std::string& item : items)
            EXPECT_EQ(SplitText(item, ',').size(), 6u) << item;
        EXPECT_EQ(SplitText(sections[1], ',').size(), 12u) << "four positioned parts";
        EXPECT_EQ(SplitText(sections[2], ',').size(), 12u) << "three rotated parts";
        EXPECT_EQ(SplitText(sections[3], ',').size(), 4u);
        EXPECT_EQ(sections[4], "1");
    }
    // Record 0 is not written and the header takes three lines, so record n stands at index n + 2
    // of the split text.
    EXPECT_EQ(Utf8Line(editor, 1), lines[3]) << "the editor's lines stay cleaned";

    // Values the file doesn't hold, so the 3 and the 1 expected below can only come from the
    // import.
    editor->frameCount = 1;
    editor->scrubFirst = 2;
    editor->ImportProjectFile(Text(path.c_str()).Get());
    EXPECT_EQ(editor->frames->GetCount(), 5);
    EXPECT_EQ(editor->frameCount, 3);
    EXPECT_EQ(editor->scrubFirst, 1);
    EXPECT_EQ(editor->currentFrame, 1);
    EXPECT_FLOAT_EQ(PartX(), 1.0f) << "frame 1 applied";
    EXPECT_EQ(Lines(), stored) << "every imported line is the line StoreFrame wrote";
    EXPECT_FLOAT_EQ(MarkOf(3), 3.0f);
}

// The picker's kind goes to the sharing kit's file picker; the document it
// hands back is imported, and a cancelled pick (no path: the import's read
// fails and is logged) imports nothing.
TEST_F(FrameEditorBProjectTest, APickedFileOfThePickersKindIsImportedAndACancelledPickImportsNothing)
{
    MakeDistinctFrames(4, 2);
    editor->frameCount = 3;
    editor->ExportProject(Text(path.c_str()).Get());
    // Differs from the exported 3, so the count alone shows whether an import took place.
    editor->frameCount = 1;
    Seam<Sharing::NativePickerEntries>::ScopedOverride nativePicker;
    nativePicker.Install(&NativePickerDouble::kEntries);
    // The list is static and may hold picks from an earlier test.
    NativePickerDouble::asked.clear();
    // The persistent helper that receives the native picker's answer, as the
    // first pick of a run makes it.
    Sharing::FilePickerCallbackHelperStatics& pickerStatics = *managed::GetStatics<Sharing::FilePickerCallbackHelperStatics>();
    pickerStatics.instance = AddTo<Sharing::FilePickerCallbackHelper>(MakeObject(sharenames::kFilePickerHelperObject));
    pickerStatics.isBusy = false;

    editor->OpenFilePicker(Text("project").Get());
    EXPECT_TRUE(NativePickerDouble::asked.empty()) << "opening only keeps the kind";
    editor->PickFile();
    EXPECT_EQ(NativePickerDouble::asked, std::vector<std::string>{"project"});
    // The native answer is played by calling the helper directly. The second PickFile below also
    // reaches the native side, so a cancelled pick doesn't block the next one.
    pickerStatics.instance->OnOperationCancelled();
    EXPECT_EQ(editor->frameCount, 1) << "a cancelled pick imports nothing";

    editor->PickFile();
    pickerStatics.instance->OnFilePicked(Text(path.c_str()).Get());
    EXPECT_EQ(editor->frameCount, 3) << "the picked document was imported";
    EXPECT_EQ(editor->frames->GetCount(), 5);
    EXPECT_EQ(NativePickerDouble::asked, (std::vector<std::string>{"project", "project"}));
    // The statics outlive this test but the helper object belongs to its scene, so the reference
    // is dropped here.
    pickerStatics.instance = nullptr;
}

// Follows the header's third line both ways. Export writes the name kept in the mode's preference;
// importing "NoSound" deletes that preference and removes the clip; importing a name stores it.
TEST_F(FrameEditorBProjectTest, TheSoundLineNamesTheModesSoundOrRemovesIt)
{
    MakeDistinctFrames(1, 1);
    const Ref<managed::String> key = Text("3Sound");
    PlayerPrefs::SetString(key.Get(), Text("Waves.ogg").Get());
    // A source without a clip exports as "NoSound", as the first test shows, so the clip must be
    // present for the name to be written.
    audio.clip = true;
    editor->ExportProject(Text(path.c_str()).Get());
    EXPECT_EQ(SplitText(FileText(path), '\n')[2], "Waves.ogg");

    std::string project = FileText(path);
    // The 9 is the length of "Waves.ogg", and the 7 further down is the length of "NoSound".
    project.replace(project.find("Waves.ogg"), 9, "NoSound");
    Import(project);
    EXPECT_FALSE(PlayerPrefs::HasKey(key.Get()));
    EXPECT_EQ(audio.calls, std::vector<std::string>{"remove clip"});

    project.replace(project.find("NoSound"), 7, "Rain.ogg");
    Import(project);
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(key.Get()).Get()), "Rain.ogg");
}

// Mended: a sound line that leads out of the app's folders is not taken.
TEST_F(FrameEditorBProjectTest, ASoundLineOutsideTheAppFoldersIsNotTaken)
{
    // Such a line is handled like "NoSound": the project still opens, but the mode's preference is
    // deleted and the clip removed.
    const Ref<managed::String> key = Text("3Sound");
    for (const char* sound : {"../../../../etc/passwd", "/etc/passwd", "a/../../b.ogg"})
    {
        SCOPED_TRACE(sound);
        // Set anew on each pass, because the import before it deleted the key; otherwise the check
        // below would pass without the import doing anything.
        PlayerPrefs::SetString(key.Get(), Text("Waves.ogg").Get());
        audio.calls.clear();
        Import(std::string("1\n2\n") + sound + "\n1,2,3,0,90,0#0.5,1,1.5#0,0,0,1#0,0,0,1#1\n");
        ASSERT_EQ(editor->frames->GetCount(), 2) << "the project opens";
        EXPECT_FALSE(PlayerPrefs::HasKey(key.Get()));
        EXPECT_EQ(audio.calls, std::vector<std::string>{"remove clip"});
    }
    // What counts is where the path ends, not whether it contains "..". This one goes down one
    // folder and up one, so it stays inside and is stored as written, while "a/../../b.ogg" goes
    // down one and up two.
    Import("1\n2\nsounds/../Rain.ogg\n1,2,3,0,90,0#0.5,1,1.5#0,0,0,1#0,0,0,1#1\n");
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(key.Get()).Get()), "sounds/../Rain.ogg");
}

// A last section of 1 marks the frame edited. With 2 the record keeps the flag it was created
// with, and the rebuilt line ends right after its last '#'.
TEST_F(FrameEditorBProjectTest, AFifthSectionOfTwoLeavesTheEditedFlagAndWritesNoFlag)
{
    Import("1\n2\nNoSound\n1,2,3,0,90,0#0.5,1,1.5#0,0,0,1#0,0,0,1#2\n");
    ASSERT_EQ(editor->frames->GetCount(), 2);
    EXPECT_FALSE(editor->frames->GetItem(1)->edited) << "a new record's flag, unchanged";
    const std::string line = Utf8Line(editor, 1);
    EXPECT_EQ(line.back(), '#') << line;
    // The import rebuilds the bracketed form with five decimals: the item's six numbers become two
    // triples, the part one triple, and the rotations groups of four.
    EXPECT_EQ(line, "(1.00000, 2.00000, 3.00000)(0.00000, 90.00000, 0.00000)#(0.50000, 1.00000, 1.50000)#(0.00000, 0.00000, 0.00000, "
                    "1.00000)#(0.00000, 0.00000, 0.00000, 1.00000)#");

    // The three '#' in a row leave the positioned and rotated sections empty. That is accepted,
    // and the 1 at the end still sets the flag.
    Import("1\n2\nNoSound\n1,2,3,0,90,0###0,0,0,1#1\n");
    EXPECT_TRUE(editor->frames->GetItem(1)->edited);
}

// Mended: nothing of a project the reader refuses reaches the editor.
TEST_F(FrameEditorBProjectTest, ARefusedProjectChangesNothing)
{
    MakeDistinctFrames(3, 2);
    const std::vector<std::string> before = Lines();
    // The smallest complete frame line: one item, one positioned part, one rotated part, the four
    // extra numbers and the flag.
    const std::string good = "1,2,3,0,90,0#0.5,1,1.5#0,0,0,1#0,0,0,1#1";
    // One item over the limit of 100, joined by '*' with none at the end, so the number of items
    // is the only thing wrong.
    std::string items101;
    for (int i = 0; i < 101; ++i)
        items101 += std::string(i ? "*" : "") + "0,0,0,0,0,0";
    // 51 triples, 153 numbers in all, one part over the limit of 50.
    std::string parts51;
    for (int i = 0; i < 51; ++i)
        parts51 += std::string(i ? "," : "") + "1,2,3";
    struct Case
    {
        const char* what;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"a header that is no integer", "three\n3\nNoSound\n" + good + "\n", 1},
        {"a record count below 2", "1\n1\nNoSound\n", 2},
        {"more records than an animation holds", "1\n1001\nNoSound\n" + good + "\n", 2},
        {"a frame count past the records", "4\n3\nNoSound\n" + good + "\n" + good + "\n", 1},
        {"a value that is no number", "2\n3\nNoSound\n" + good + "\n1,2,x,0,90,0#0.5,1,1.5#0,0,0,1#0,0,0,1#1\n", 5},
        {"an item of five values", "1\n3\nNoSound\n" + good + "\n1,2,3,0,90#0.5,1,1.5#0,0,0,1#0,0,0,1#1\n", 5},
        {"more than 100 items", "1\n2\nNoSound\n" + items101 + "#0.5,1,1.5#0,0,0,1#0,0,0,1#1\n", 4},
        {"more than 50 parts", "1\n2\nNoSound\n1,2,3,0,90,0#" + parts51 + "#0,0,0,1#0,0,0,1#1\n", 4},
        {"a missing frame line", "2\n3\nNoSound\n" + good + "\n", 5},
    };
    // Most cases carry "NoSound" in a valid header ahead of the fault. The sound surviving shows
    // that the header isn't acted on before the whole text has been accepted.
    PlayerPrefs::SetString(Text("3Sound").Get(), Text("Waves.ogg").Get());
    for (const Case& c : cases)
    {
        // A new capture for each case, so the last record can't be left over from the case before.
        framestest::LogCapture log;
        Import(c.text);
        EXPECT_EQ(Lines(), before) << c.what;
        EXPECT_EQ(editor->frameCount, 3) << c.what;
        EXPECT_EQ(editor->currentFrame, 2) << c.what;
        EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("3Sound").Get()).Get()), "Waves.ogg") << c.what;
        ASSERT_FALSE(log.records.empty()) << c.what;
        EXPECT_NE(log.records.back().message.find("(line " + std::to_string(c.line) + ")"), std::string::npos)
            << c.what << ": " << log.records.back().message;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(RaisedClass([&] { editor->ImportProjectFile(Text(path.c_str()).Get()); }), "") << "a missing file is logged";
    EXPECT_EQ(Lines(), before);
    EXPECT_TRUE(audio.calls.empty());
}

// Mended: the export replaces the file only once the new one is written.
TEST_F(FrameEditorBProjectTest, AnInterruptedWriteLeavesTheEarlierFile)
{
    editor->ExportProject(Text(path.c_str()).Get());
    const std::string earlier = FileText(path);
    MakeDistinctFrames(3, 1);
    // The disk fills half-way through the new text.
    AtomicFileWriter::SetWriteLimitForTesting(earlier.size() / 2);
    // The failure reaches the caller as a managed exception, unlike a failed import, which is only
    // logged.
    EXPECT_EQ(RaisedClass([&] { editor->ExportProject(Text(path.c_str()).Get()); }), "System.IO.IOException");
    // The limit is static, so it must be lifted before the export below and before later tests
    // write files.
    AtomicFileWriter::SetWriteLimitForTesting(UINT64_MAX);
    EXPECT_EQ(FileText(path), earlier);
    // Looks in the project's own folder, where a leftover temporary file would sit beside the
    // project.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path() << ": the temporary file goes";
    editor->ExportProject(Text(path.c_str()).Get());
    EXPECT_EQ(SplitText(FileText(path), '\n')[0], "3");
}

TEST_F(FrameEditorBProjectTest, ResetPoseIsUndoneAndOnlyStopsARunningPlayback)
{
    MakeDistinctFrames(3, 2);
    // The flag starts false, so the test can see both the reset setting it and the undo putting it
    // back.
    editor->frames->GetItem(2)->edited = false;
    editor->playing = true;
    // While playing, even a confirmed reset only stops the playback: the pose undo stack stays
    // empty.
    editor->ResetCurrentPose(true);
    EXPECT_EQ(seams.Only("stop playback").size(), 1u);
    EXPECT_EQ(editor->poseUndoStack->GetCount(), 0);
    editor->playing = false;

    // The argument is the user's confirmation; false must leave the pose and the undo list alone.
    editor->ResetCurrentPose(false);
    EXPECT_EQ(services.UndoCount(), 0) << "unconfirmed";
    editor->ResetCurrentPose(true);
    EXPECT_EQ(services.UndoCount(), 1);
    EXPECT_TRUE(editor->frames->GetItem(2)->edited) << "the link marks the frame edited";
    EXPECT_NE(PartX(), 2.0f) << "the start pose is applied";
    // The undo restores the stored pose, so frame 2 carries its mark of 2 again, along with the
    // edited flag from before the reset.
    services.RunUndo();
    EXPECT_FLOAT_EQ(MarkOf(2), 2.0f);
    EXPECT_FALSE(editor->frames->GetItem(2)->edited) << "the mark is taken back";
}

// After a confirmed reset two records remain: record 0 with its start line unchanged and frame 1
// with an empty line. Count, current frame and scrub range all return to 1.
TEST_F(FrameEditorBProjectTest, ResetProjectLeavesOneFrameAndPutsEverythingBack)
{
    Strokes strokes;
    Frames::ScopedEditorService<Frames::EditorSketchOverlay> strokesInstall(strokes);
    DraggingMarks marks;
    Seam<Frames::PartDragServices>::ScopedOverride guard(&marks);
    MakeDistinctFrames(40, 12);
    // Two pushed actions make the emptied undo list visible: unconfirmed it stays at 2, confirmed
    // it drops to 0.
    editor->PushUndoAction(Frames::FrameUndoAction::NextStep);
    editor->PushUndoAction(Frames::FrameUndoAction::NextStep);
    const std::string start = Utf8Line(editor, 0);

    editor->ResetProject(false);
    EXPECT_EQ(editor->frameCount, 40) << "unconfirmed";
    EXPECT_EQ(services.UndoCount(), 2);

    editor->ResetProject(true);
    EXPECT_EQ(editor->frameCount, 1);
    EXPECT_EQ(editor->currentFrame, 1);
    EXPECT_EQ(editor->scrubFirst, 1);
    EXPECT_EQ(editor->scrubLast, 1);
    EXPECT_EQ(editor->frames->GetCount(), 2);
    EXPECT_EQ(editor->frameLines->GetCount(), 2);
    EXPECT_EQ(Utf8Line(editor, 0), start);
    EXPECT_EQ(Utf8Line(editor, 1), "");
    EXPECT_EQ(services.UndoCount(), 0);
    // Both timelines are moved to frame 1 before the flags of either are reset.
    EXPECT_EQ(widgets.calls, (std::vector<std::string>{"value 1", "valueB 1", "reset", "resetB"}));
    EXPECT_EQ(marks.marked, (std::vector<std::string>{"Target3", "Target4"}));
    EXPECT_NEAR(TransformOf((*editor->resetTargets)[7])->get_localEulerAngles().y, 180.0f, 1e-3f);
    EXPECT_EQ(services.Only("stored view").size(), 1u);
    EXPECT_EQ(strokes.cleared, std::vector<bool>{true}) << "cleared while enabled";
    EXPECT_FALSE(strokes.enabled) << "and disabled again";
}

// The list the receiver's component is given.
class HandOver final : public Frames::FrameNavigationServices
{
public:
    void HandOverFrames(GameObjectShell* receiver, managed::Collections::Generic::List<Ref<Frames::FrameSnapshot>>* frames) override
    {
        receiverName = Utf8(receiver->get_name().Get());
        // Holds a reference, so the list can still be examined after the hand-over has returned.
        list = Ref<Frames::SnapshotList>(frames);
    }
    std::string receiverName;
    Ref<Frames::SnapshotList> list;
};

TEST_F(FrameEditorBProjectTest, TheReceiverGetsANewListOfTheSameRecords)
{
    HandOver handOver;
    // Held in an optional so the seam can be closed straight after the call, while the double and
    // the list it kept stay for the checks.
    std::optional<Seam<Frames::FrameNavigationServices>::ScopedOverride> frameNavigationServicesSeam(std::in_place, &handOver);
    constexpr int kReceiverTagNumber = 21;
    // The editor finds its receiver by tag, so the tag must be registered under a number before an
    // object can carry it.
    m_Tags->SetTag(kReceiverTagNumber, ContentNames::kFrameReceiverTag);
    SetTag(MakeObject("Receiver"), kReceiverTagNumber);
    MakeDistinctFrames(3, 2);
    editor->HandFramesToReceiver();
    frameNavigationServicesSeam.reset();
    EXPECT_EQ(handOver.receiverName, "Receiver");
    EXPECT_EQ(Utf8(editor->frameListReceiver->get_name().Get()), "Receiver");
    ASSERT_TRUE(handOver.list);
    EXPECT_NE(handOver.list.Get(), editor->frames.Get()) << "a list of its own";
    // Record 0 and three frames. Since the records are shared, a change made to one through either
    // list shows in both; only adding or removing entries stays separate.
    ASSERT_EQ(handOver.list->GetCount(), 4);
    EXPECT_EQ(handOver.list->GetItem(2).Get(), editor->frames->GetItem(2).Get()) << "the same records";
    EXPECT_EQ(editor->frames->GetItem(0)->frameCount, 3) << "frame 0 carries the frame count";
}

class FrameEditorBModeSwitchTest : public FrameEditorBProjectTest
{
protected:
    // The dialog's automatic save runs 0.11 s after it is asked.
    void RunSave() { Frames(10); }
};

// Plays a whole round trip. The switch notes mode 3 and frame 3 and autosaves, the visited mode
// ends with LoadPendingModeScene, and the next import on return opens frame 3 instead of frame 1.
TEST_F(FrameEditorBModeSwitchTest, AChoiceVisitsItsModeAndTheReturnReopensTheFrameLeft)
{
    MakeDistinctFrames(4, 3);
    editor->OpenModeSwitch(5);
    EXPECT_TRUE(editor->modeSwitchPanel->get_activeSelf());
    EXPECT_TRUE(record->pending);
    // The target is the mode to come back to, not the one about to be visited.
    EXPECT_EQ(record->targetMode, 3);
    EXPECT_EQ(record->requestedFrame, 3);
    RunSave();
    EXPECT_EQ(scenes.loaded, std::vector<std::string>{"PoseModeTwo"}) << "choice 5 visits mode 2";
    EXPECT_EQ(PlayerPrefs::GetInt(Text(ContentNames::kAppModeKey).Get(), 0), 2);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Autosaves/Guided_Latest.vprj"));

    // The visited scene's sequence ends.
    editor->LoadPendingModeScene();
    // The return trades one flag for the other: pending ends, and openFrame tells the next import
    // to open the requested frame.
    EXPECT_FALSE(record->pending);
    EXPECT_TRUE(record->openFrame);
    EXPECT_EQ(scenes.loaded.back(), "PoseModeThree");
    EXPECT_EQ(PlayerPrefs::GetInt(Text(ContentNames::kAppModeKey).Get(), 0), 3);

    // Back in this mode's scene, with its start-up's frames.
    editor->ResetProject(true);
    editor->PushUndoAction(Frames::FrameUndoAction::NextStep);
    // Makes PerFrameChecks do the import. The four frames come from the autosave, as the reset
    // above left only one.
    editor->pendingImport = true;
    editor->PerFrameChecks();
    EXPECT_EQ(editor->frameCount, 4);
    EXPECT_EQ(editor->currentFrame, 3) << "the frame the user was on";
    EXPECT_FLOAT_EQ(PartX(), 3.0f);
    // The import also empties the undo list, whose one action was pushed before these frames were
    // loaded.
    EXPECT_EQ(services.UndoCount(), 0);
    EXPECT_FALSE(record->openFrame);
    EXPECT_TRUE(editor->requestedFramePanel->get_activeSelf());

    // A plain import opens frame 1.
    editor->ImportProjectFile(Text((folder + "/Autosaves/Guided_Latest.vprj").c_str()).Get());
    // The same file now opens at frame 1, because the import before it used up openFrame.
    EXPECT_EQ(editor->currentFrame, 1);
}

TEST_F(FrameEditorBModeSwitchTest, TheChoiceTableAndAReturnModeOutsideTheModes)
{
    // The choice is not the mode number less one: choice 2 opens mode four and choice 3 mode
    // three, so the order of this table matters.
    const std::pair<int32_t, const char*> table[] = {{0, "PoseModeOne"}, {1, "PoseModeTwo"}, {2, "PoseModeFour"},
                                                     {3, "PoseModeThree"}, {4, "FrameEditor"}};
    for (const auto& [choice, scene] : table)
    {
        scenes.loaded.clear();
        editor->OpenModeSwitch(choice);
        RunSave();
        EXPECT_EQ(scenes.loaded, std::vector<std::string>{scene}) << choice;
        // Cleared by hand, as no visited scene ends the switch here, so the next choice starts
        // without one pending.
        record->pending = false;
    }
    scenes.loaded.clear();
    // No mode has the number 9, so no scene is asked for, yet openFrame is still set.
    record->targetMode = 9;
    editor->LoadPendingModeScene();
    EXPECT_TRUE(scenes.loaded.empty());
    EXPECT_TRUE(record->openFrame);
}

TEST_F(FrameEditorBModeSwitchTest, TheProjectListWantsOneFingerUnlessASwitchIsPending)
{
    auto& touches = framestest::Doubles().touches;
    // Two fingers: without a pending switch the call is refused and the touch isn't taken. With
    // one pending, the same two fingers open the list.
    touches.assign(2, {});
    editor->ToggleProjectList();
    EXPECT_EQ(editor->openPanelCount, 0);
    EXPECT_FALSE(editor->touchTaken);

    record->pending = true;
    editor->ToggleProjectList();
    EXPECT_EQ(editor->openPanelCount, 1) << "the dialog opened its list";
    EXPECT_TRUE(editor->touchTaken);
    // The touch list is shared between tests, so it is emptied again.
    touches.clear();
}

TEST_F(FrameEditorBModeSwitchTest, TheSaveDialogStoresTheFrameAndLocksTheKeys)
{
    MakeDistinctFrames(2, 2);
    const Ref<GameObjectShell> panel = MakeObject("EntryPanel");
    panel->SetActive(false);
    // Moves the part away from the stored value of 2, so a 7 in frame 2 proves that opening the
    // dialog stored the pose.
    TransformOf((*editor->positionParts)[0])->set_position(Vector3(7.0f, 0.0f, 0.0f));
    editor->OpenSaveDialog(panel.Get());
    EXPECT_FALSE(panel->get_activeSelf()) << "no finger on the screen";
    framestest::Doubles().touches.assign(1, {});
    editor->OpenSaveDialog(panel.Get());
    EXPECT_TRUE(panel->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 1);
    EXPECT_TRUE(editor->inputLockB);
    EXPECT_FLOAT_EQ(MarkOf(2), 7.0f) << "the current frame stored";
    framestest::Doubles().touches.clear();
}

// Leaving uses the same delayed save as a mode switch, but switchAfterExport makes it end in a
// cleanup request instead of a scene load, and the file is "Autosave_Latest" rather than
// "Guided_Latest".
TEST_F(FrameEditorBModeSwitchTest, SaveAndLeaveEndsInTheCleanupRequest)
{
    framestest::Doubles().touches.assign(1, {});
    editor->SaveAndLeave();
    EXPECT_EQ(PlayerPrefs::GetInt(Text("ReturningToMenu").Get(), 0), 1);
    EXPECT_TRUE(editor->switchAfterExport);
    RunSave();
    EXPECT_TRUE(editor->cleanupRequested);
    EXPECT_FALSE(editor->switchAfterExport);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Autosaves/Autosave_Latest.vprj"));
    EXPECT_TRUE(scenes.loaded.empty());
    framestest::Doubles().touches.clear();
}
} // namespace
