/*
 * Runs the demo panel frame by frame against a scripted GUI and checks which windows, labels and
 * list entries it draws and what its buttons change. A test queues clicks and typed text in the
 * double, then calls Frame, which feeds the keys to Update and runs OnGUI. What the double has
 * recorded is cleared before each OnGUI, so checks see the latest frame alone. Some effects show
 * only one frame later, which is why several tests call Frame twice. Files for the folder browser
 * live in a temporary folder made for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "App/Media/Movies/AviLayout.h"
#include "App/Media/Movies/MovieDemoPanel.h"
#include "App/Media/Movies/MovieDemoTexts.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Media/Movies/Tests/TestFrameReader.h"
#include "App/Shared/Tests/SceneObjectTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"

namespace
{
using namespace movietest;
using MovieKit::MovieDemoPanel;
namespace PanelTexts = MovieKit::PanelTexts;

void WriteBytes(const std::string& path, std::initializer_list<uint8_t> bytes)
{
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.begin()), static_cast<std::streamsize>(bytes.size()));
}

std::string Text(managed::String* text)
{
    // A null string reads as "<null>", which keeps it apart from an empty one.
    return text ? std::string(text->ToUTF8().c_str()) : std::string("<null>");
}

// Answers as a user would: draws every window's contents, types the queued
// texts into the text areas in order, clicks the buttons named.
class ScriptedPanelGUI final : public MovieKit::MovieDemoGUIServices
{
public:
    int32_t ScreenWidth() override { return 800; }
    int32_t ScreenHeight() override { return 600; }
    VeltoEngine::Rect Window(int32_t id, VeltoEngine::Rect rect, const char*, const std::function<void(int32_t)>& contents) override
    {
        windows.push_back(id);
        // Runs the contents at once and hands the rectangle back unmoved, so whatever they draw is
        // recorded within the same OnGUI.
        contents(id);
        return rect;
    }
    void DragWindow(VeltoEngine::Rect) override { ++drags; }
    void LayoutLabel(const char* text) override { labels.push_back(text); }
    std::string TextArea(const std::string& text, float) override
    {
        // With nothing queued the text comes back unchanged, as if the user had left the area
        // alone.
        if (typed.empty())
            return text;
        std::string answer = typed.front();
        typed.pop_front();
        return answer;
    }
    std::string TextField(const std::string& text) override
    {
        fields.push_back(text);
        // Fields and areas take from one queue, so texts must be queued in the order in which the
        // panel draws the two kinds together.
        return TextArea(text, 0);
    }
    void RowLabel(const char* text, float) override { labels.push_back(text); }
    bool Button(const char* text, float) override { return Clicked(text); }
    bool Button(VeltoEngine::Rect, const char* text) override { return Clicked(text); }
    bool ListButton(const char* text) override
    {
        // Listed before the click is tested, so an entry that is clicked still appears in the
        // list.
        listed.push_back(text);
        return Clicked(text);
    }
    int32_t SelectionGrid(VeltoEngine::Rect, int32_t selected, const std::vector<std::string>&, int32_t) override
    {
        // A negative choose leaves the selection as the panel passed it in.
        return choose >= 0 ? choose : selected;
    }

    // A new pass: nothing drawn yet.
    void Pass()
    {
        // Clears only what was recorded. The queued texts, the click and choose are input for the
        // coming pass and have to survive.
        windows.clear();
        labels.clear();
        listed.clear();
        fields.clear();
        drags = 0;
    }

    std::vector<int32_t> windows;
    std::vector<std::string> labels;
    std::vector<std::string> listed;
    std::vector<std::string> fields;
    std::deque<std::string> typed;
    std::string click;
    int32_t choose = -1;
    int drags = 0;

private:
    bool Clicked(const char* text)
    {
        // The click is used up by the first control with its text, so one click presses one
        // button. A click that matches nothing stays pending for later frames.
        if (click != text)
            return false;
        click.clear();
        return true;
    }
};

class MovieDemoPanelTest : public MovieKitTest
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/velto-panel-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        MovieKitTest::SetUp();
        // Comes after the base SetUp, since the panel needs the fixture's scene and managed
        // runtime.
        m_Panel = MakePanel();
    }

    void TearDown() override
    {
        SetFrameInput({});
        // The order matters: the panel reference is dropped and the scene objects are destroyed
        // before the collection, so it does not find them still held, and the base fixture goes
        // down last.
        m_Panel = nullptr;
        apptest::DestroySceneObjects(m_Made);
        RunDelayedDestroys();
        managed::CollectGarbage();
        std::system(("rm -rf " + m_Folder).c_str());
        MovieKitTest::TearDown();
    }

    template <class T> Ref<T> AddScript(GameObject& object)
    {
        // The component is added to the native object first; what the caller gets is its managed
        // instance, cast to the script type.
        MonoBehaviour& behaviour = AddScriptComponentForTests(object, managed::ClassOf<T>::Get());
        return managed::Cast<T>(behaviour.GetInstance().Get());
    }

    Ref<MovieDemoPanel> MakePanel()
    {
        Ref<MovieDemoPanel> panel = AddScript<MovieDemoPanel>(apptest::MakeSceneObject(m_Made, "Panel", nullptr, Vector3f::zero));
        // Each view sits on a scene object of its own, so the panel can switch one off without
        // touching the other.
        panel->fileView = AddScript<MovieKit::MovieFileView>(apptest::MakeSceneObject(m_Made, "File view", nullptr, Vector3f::zero));
        panel->streamView = AddScript<MovieKit::MovieStreamView>(apptest::MakeSceneObject(m_Made, "Stream view", nullptr, Vector3f::zero));
        return panel;
    }

    // One frame: the update with this input, then the GUI pass.
    void Frame(std::initializer_list<int32_t> keysReleased = {}, uint32_t mouseButtonsPressed = 0)
    {
        // The input is there for Update alone and is cleared again before the GUI pass, so a key
        // counts for a single frame.
        SetFrameInput(keysReleased, {}, mouseButtonsPressed);
        m_Panel->Update();
        SetFrameInput({});
        m_GUI.Pass();
        m_Panel->OnGUI();
    }

    static bool Active(MovieKit::MovieViewBase* view) { return view->get_gameObject()->get_activeSelf(); }

    std::string m_Folder;
    std::vector<InstanceID> m_Made;
    Ref<MovieDemoPanel> m_Panel;
    ScriptedPanelGUI m_GUI;
    // Declared after m_GUI, so the override is removed before the double it points to is
    // destroyed.
    Seam<MovieKit::MovieDemoGUIServices>::ScopedOverride m_Seam{&m_GUI};
};

TEST_F(MovieDemoPanelTest, KeysShowAndHideTheWindowsAndAClickBringsTheHiddenPanelBack)
{
    Frame();
    EXPECT_TRUE(m_GUI.windows.empty()) << "no window at start";
    Frame({'l'});
    EXPECT_EQ(m_GUI.windows, std::vector<int32_t>{MovieDemoPanel::kSourceWindow});
    Frame({'s'});
    EXPECT_EQ(m_GUI.windows, (std::vector<int32_t>{MovieDemoPanel::kSourceWindow, MovieDemoPanel::kStatisticsWindow}));
    // Both keys are released in the same frame, and each toggles its own window.
    Frame({'l', 's'});
    EXPECT_TRUE(m_GUI.windows.empty()) << "a second release hides again";

    Frame({'i'});
    Frame({'h'});
    EXPECT_TRUE(m_GUI.windows.empty()) << "hidden: nothing drawn";
    EXPECT_TRUE(m_Panel->hideAll);
    Frame();
    EXPECT_TRUE(m_Panel->hideAll) << "stays hidden without a click";
    Frame({}, 1u);
    EXPECT_FALSE(m_Panel->hideAll);
    EXPECT_EQ(m_GUI.windows, std::vector<int32_t>{MovieDemoPanel::kInformationWindow}) << "the windows shown before come back";

    // The bottom bar's button toggles the selected view's play flag.
    m_GUI.click = PanelTexts::kPlay;
    Frame();
    EXPECT_TRUE(m_Panel->fileView->play);
    // The button's text follows the play flag, so the click that stops the view must look for the
    // pause text.
    m_GUI.click = PanelTexts::kPause;
    Frame();
    EXPECT_FALSE(m_Panel->fileView->play);

    // The area's buttons do what the keys do; its last one hides the panel.
    m_GUI.click = PanelTexts::kWindowButtons[MovieDemoPanel::kControlsWindow];
    // The first frame takes the click, and the second is the one whose windows are checked. The
    // information window is still open from before.
    Frame();
    Frame();
    EXPECT_EQ(m_GUI.windows, (std::vector<int32_t>{MovieDemoPanel::kControlsWindow, MovieDemoPanel::kInformationWindow}));
    m_GUI.click = PanelTexts::kHideButton;
    Frame();
    EXPECT_TRUE(m_Panel->hideAll);
}

TEST_F(MovieDemoPanelTest, TheViewSwitchReachesTheSceneAtTheNextFrameOnce)
{
    Frame();
    EXPECT_TRUE(Active(m_Panel->fileView.Get()));
    EXPECT_TRUE(Active(m_Panel->streamView.Get())) << "nothing applied while the selection is unchanged";
    // The choice is made in OnGUI, after this frame's Update has run, so the scene objects change
    // only in the next frame.
    m_GUI.choose = 1;
    Frame();
    EXPECT_EQ(m_Panel->selectedView, 1);
    EXPECT_TRUE(Active(m_Panel->fileView.Get())) << "not before the next frame";
    m_GUI.choose = -1;
    Frame();
    EXPECT_FALSE(Active(m_Panel->fileView.Get()));
    EXPECT_TRUE(Active(m_Panel->streamView.Get()));
    // Applied once: an object activated by someone else afterwards stays so.
    m_Panel->fileView->get_gameObject()->SetActive(true);
    Frame();
    EXPECT_TRUE(Active(m_Panel->fileView.Get()));
}

TEST_F(MovieDemoPanelTest, TheBrowserListsAFolderAndAnUnlistableFolderShowsItsErrorUntilTheTextChanges)
{
    ASSERT_EQ(mkdir((m_Folder + "/clips").c_str(), 0700), 0);
    WriteBytes(m_Folder + "/b.avi", {1});
    WriteBytes(m_Folder + "/a.avi", {1});
    m_Panel->folder = managed::String::Create(m_Folder.c_str());
    Frame({'l'});
    // The parent entry comes first, then folders, then files by name: a.avi precedes b.avi
    // although it was written second.
    EXPECT_EQ(m_GUI.listed, (std::vector<std::string>{PanelTexts::kParentFolder, std::string("clips") + PanelTexts::kFolderSeparator, "a.avi", "b.avi"}));
    // One DragWindow call shows that the window's contents ran through to their end.
    EXPECT_EQ(m_GUI.drags, 1);

    // A file opens in the file view as MJPEG; this one is no movie, which the view logs.
    {
        ErrorLogCapture log;
        m_GUI.click = "a.avi";
        Frame();
        ASSERT_TRUE(m_Panel->options->presetVideoTrack);
        EXPECT_EQ(m_Panel->options->presetVideoTrack->codec, MovieKit::MakeFourCC("MJPG"));
        // The file holds a single byte, so opening it fails with one logged error and leaves the
        // view without a movie.
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_FALSE(m_Panel->fileView->movie);
    }

    // Into the subfolder, and back up through the parent button.
    m_GUI.click = std::string("clips") + PanelTexts::kFolderSeparator;
    Frame();
    EXPECT_EQ(Text(m_Panel->folder.Get()), m_Folder + "/clips");
    // The click changed the folder during the previous pass; this one draws the list of the new
    // folder.
    Frame();
    EXPECT_EQ(m_GUI.listed, std::vector<std::string>{PanelTexts::kParentFolder});
    m_GUI.click = PanelTexts::kParentFolder;
    Frame();
    EXPECT_EQ(Text(m_Panel->folder.Get()), m_Folder);

    const std::string missing = m_Folder + "/missing";
    m_GUI.typed = {missing};
    Frame();
    ASSERT_FALSE(m_GUI.labels.empty());
    // The error is the last label drawn, because the window stops after it.
    const std::string error = m_GUI.labels.back();
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_TRUE(m_GUI.listed.empty()) << "the message instead of the list";
    EXPECT_EQ(m_GUI.drags, 0) << "the window ends at the message";
    // Removing the cause alone does not list again: the text has not changed.
    ASSERT_EQ(mkdir(missing.c_str(), 0700), 0);
    Frame();
    EXPECT_EQ(m_GUI.labels.back(), error);
    // The added slash names the same folder but is a different text, which is enough to make the
    // panel list again. The folder is empty, so only the parent entry shows.
    m_GUI.typed = {missing + "/"};
    Frame();
    EXPECT_EQ(m_GUI.listed, std::vector<std::string>{PanelTexts::kParentFolder});
    EXPECT_EQ(m_GUI.drags, 1);
}

TEST_F(MovieDemoPanelTest, AnUnparsableTimeoutConnectsWithTenSecondsAndTheDefaultTextComesBack)
{
    m_Panel->selectedView = 1;
    m_Panel->url = managed::String::Create("ftp://127.0.0.1/stream");
    // The row "3s" shows that the whole text has to parse: a number followed by other characters
    // falls back to 10 seconds like "soon" and the empty text do.
    struct Case
    {
        const char* typed;
        float timeout;
        const char* textAfter;
    } cases[] = {{"2.5", 2.5f, "2.5"}, {"soon", 10.0f, PanelTexts::kDefaultTimeout}, {"3s", 10.0f, PanelTexts::kDefaultTimeout}, {"", 10.0f, PanelTexts::kDefaultTimeout}};
    // Shown once outside the loop, since releasing the key again would hide the window.
    Frame({'l'});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Reset to a value that no case expects, so a 10 left over from the previous case cannot
        // pass for this one.
        m_Panel->options->connectTimeout = -1.0f;
        ErrorLogCapture log;
        // The URL area first, then the timeout's.
        m_GUI.typed = {"ftp://127.0.0.1/stream", c.typed};
        m_GUI.click = PanelTexts::kConnect;
        Frame();
        EXPECT_EQ(m_Panel->options->connectTimeout, c.timeout);
        EXPECT_EQ(Text(m_Panel->timeoutText.Get()), c.textAfter);
        EXPECT_TRUE(m_Panel->streamView->play) << "the connect sets the play flag";
        EXPECT_EQ(log.Errors().size(), 1u) << "no source for the scheme: the view logs it";
    }
}

TEST_F(MovieDemoPanelTest, TheControlsWindowTakesOnlyParsedNumbersAndTheOtherWindowsSayWhenNoMovieIsOpen)
{
    Frame({'c', 'i', 's'});
    // The windows come in a fixed order whatever the order of the keys: statistics, controls,
    // information.
    EXPECT_EQ(m_GUI.windows, (std::vector<int32_t>{MovieDemoPanel::kStatisticsWindow, MovieDemoPanel::kControlsWindow, MovieDemoPanel::kInformationWindow}));
    // One message each for the statistics and information windows; the controls window draws its
    // fields even without a movie.
    EXPECT_EQ(std::count(m_GUI.labels.begin(), m_GUI.labels.end(), std::string(PanelTexts::kNoMovie)), 2);
    EXPECT_EQ(m_GUI.fields, (std::vector<std::string>{"0", "0"})) << "the video time and frame";
    EXPECT_EQ(std::count(m_GUI.labels.begin(), m_GUI.labels.end(), std::string(PanelTexts::kMute)), 0) << "no audio source: no mute row";

    // The cases build on each other: "later" and "7x" leave the 2.5 and 7 of the first row in
    // place. The last row keeps the time for an empty text but takes frame 12, so the two fields
    // are judged separately.
    struct Case
    {
        const char* time;
        const char* frame;
        float timeAfter;
        int32_t frameAfter;
    } cases[] = {{"2.5", "7", 2.5f, 7}, {"later", "7x", 2.5f, 7}, {"", "12", 2.5f, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        // The time field is drawn before the frame field, so its text is queued first.
        m_GUI.typed = {c.time, c.frame};
        Frame();
        EXPECT_EQ(m_Panel->fileView->videoTime, c.timeAfter);
        EXPECT_EQ(m_Panel->fileView->videoFrame, c.frameAfter);
    }
    m_Panel->selectedView = 1;
    Frame();
    EXPECT_NE(std::find(m_GUI.labels.begin(), m_GUI.labels.end(), std::string(PanelTexts::kStreamControls)), m_GUI.labels.end());
    // The stream view's controls offer no time or frame to edit.
    EXPECT_TRUE(m_GUI.fields.empty());
}

} // namespace
