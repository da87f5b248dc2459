/*
 * Draws and drives a control panel for two movie views, in two alternating entry points. Update
 * handles keys and brings the scene in line with the chosen view, while OnGUI draws the bar, the
 * buttons and the shown windows through the service returned by GetMovieDemoGUIServices. Window
 * contents come back through DrawWindow, which picks the drawing method by window id. The widgets
 * are redrawn from the fields on each call and their results are written straight back, so the
 * fields are the only state. The options object is shared by the file browser and the connect
 * form, so whatever one of them sets also travels with the other's next load or connect.
 */
#include "App/Media/Movies/MovieDemoPanel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "App/Media/Movies/AudioTrackDecoder.h"
#include "App/Media/Movies/AviLayout.h"
#include "App/Media/Movies/Riff.h"
#include "App/Media/Movies/VideoTrackDecoder.h"
#include "App/Media/Movies/MovieDemoTexts.h"
#include "Host/ManagedRuntime/ClassLibrary/FileSystem.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/KeyCode.h"

namespace MovieKit
{
namespace
{
using VeltoEngine::Rect;

std::string Utf8(managed::String* text)
{
    // A null string reads as empty here, so callers that must tell the two apart have to test the
    // pointer themselves.
    return text ? std::string(text->ToUTF8().c_str()) : std::string();
}

// Compares by content, since a string is often recreated with the same characters. The pointer
// test comes first because Utf8 gives the same result for null and for an empty string.
bool SameText(managed::String* a, managed::String* b)
{
    return (a == nullptr) == (b == nullptr) && Utf8(a) == Utf8(b);
}

// The cast relies on the key codes of the letters being equal to their lowercase character codes,
// so pass lowercase letters only.
bool KeyReleased(char key)
{
    return VeltoEngine::Input::GetKeyUp(static_cast<VeltoEngine::KeyCode>(key));
}

// The whole text as a float; false for anything else (empty, trailing text,
// out of range).
bool ParseFloat(const std::string& text, float& value)
{
    // Each failing return leaves value untouched, so a caller may keep a default in it.
    if (text.empty())
        return false;
    // strtof reports an out-of-range number only through errno and never clears it, so an older
    // error would otherwise reject a good text.
    errno = 0;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    // Blanks after the number are allowed: "10 " gives 10, while "10s" stops at the s and is
    // refused.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    value = parsed;
    return true;
}

// A view that was not assigned is skipped, so the panel also runs with only one of the two.
void SetActive(MovieViewBase* view, bool active)
{
    if (view)
        view->get_gameObject()->SetActive(active);
}
} // namespace

// The text fields get real strings here because the drawing code turns them into widget text from
// the first event on. The options object is made once and then changed in place, never replaced.
MovieDemoPanel::MovieDemoPanel()
    : folder(managed::String::Create(PanelTexts::kDefaultFolder))
    , url(managed::String::Create(PanelTexts::kDefaultUrl))
    , listedFolder(managed::String::Create(""))
    , timeoutText(managed::String::Create(PanelTexts::kDefaultTimeout))
    , options(MovieLoadOptions::CreateDefault())
{
}

// Index 0 is the file view and any other value the stream view. The result is borrowed and may be
// null, so callers test it; a non-null result also proves that the matching fileView or streamView
// can be used. Both arms are cast because the conditional needs one common type.
MovieViewBase* MovieDemoPanel::SelectedView() const
{
    return selectedView == 0 ? static_cast<MovieViewBase*>(fileView.Get()) : static_cast<MovieViewBase*>(streamView.Get());
}

// Returns a reference so that OnGUI can store the moved rectangle back into the field. An id
// outside the enum falls to the information window, as it does in WindowShown, so a new window
// needs a case in both.
VeltoEngine::Rect& MovieDemoPanel::WindowRect(int32_t id)
{
    switch (id)
    {
        case kSourceWindow: return sourceWindowRect;
        case kStatisticsWindow: return statisticsWindowRect;
        case kControlsWindow: return controlsWindowRect;
        default: return informationWindowRect;
    }
}

// Also a reference: the keys in Update and the buttons in OnGUI flip the same flag through it.
bool& MovieDemoPanel::WindowShown(int32_t id)
{
    switch (id)
    {
        case kSourceWindow: return showSource;
        case kStatisticsWindow: return showStatistics;
        case kControlsWindow: return showControls;
        default: return showInformation;
    }
}

void MovieDemoPanel::Update()
{
    // OnGUI only changes selectedView; the game objects are switched here, once per change. While
    // both fields hold the same value, as they do at their starting value of 0, the views keep
    // whatever active state the scene gave them.
    if (selectedView != appliedView)
    {
        SetActive(fileView.Get(), selectedView == 0);
        SetActive(streamView.Get(), selectedView == 1);
        appliedView = selectedView;
    }
    if (KeyReleased('l'))
        WindowShown(kSourceWindow) = !WindowShown(kSourceWindow);
    if (KeyReleased('s'))
        WindowShown(kStatisticsWindow) = !WindowShown(kStatisticsWindow);
    if (KeyReleased('c'))
        WindowShown(kControlsWindow) = !WindowShown(kControlsWindow);
    if (KeyReleased('i'))
        WindowShown(kInformationWindow) = !WindowShown(kInformationWindow);
    // Hiding leaves the flags of the single windows alone, so the same windows come back
    // afterwards.
    if (KeyReleased('h'))
        hideAll = !hideAll;
    // Tested after the 'h' key, so a press in the same frame as the release of 'h' leaves the
    // panel visible.
    if (hideAll && VeltoEngine::Input::GetMouseButtonDown(0))
        hideAll = false;
    if (VeltoEngine::Input::GetKey(VeltoEngine::KeyCode::Escape))
        VeltoEngine::Application::Quit();
}

void MovieDemoPanel::OnGUI()
{
    if (hideAll)
        return;
    MovieDemoGUIServices& gui = GetMovieDemoGUIServices();
    const float width = static_cast<float>(gui.ScreenWidth());
    const float height = static_cast<float>(gui.ScreenHeight());
    // The loop counter is the window id, so it must run over the same values as the Window enum
    // and the order of the title array.
    for (int32_t id = 0; id < 4; ++id)
    {
        // The returned rectangle carries the drag made by DragWindow; without storing it the
        // window would jump back at the next event. The contents run after OnGUI has returned, so
        // the lambda captures this and takes the id as an argument instead of referring to locals.
        if (WindowShown(id))
            WindowRect(id) = gui.Window(id, WindowRect(id), PanelTexts::kWindowTitles[id], [this](int32_t shown) { DrawWindow(shown); });
    }
    DrawBottomBar(width, height);
    gui.Label(Rect(width - 150, 10, 200, 70), PanelTexts::kHint);
    // The grid returns the index of the pressed name, or the old index when nothing was pressed,
    // which makes the name order the meaning of selectedView. On a screen 800 wide the grid starts
    // at x = 650.
    selectedView = gui.SelectionGrid(Rect(width - 150, 66, 138, 22), selectedView, {PanelTexts::kViewNames[0], PanelTexts::kViewNames[1]}, 2);
    gui.BeginArea(Rect(width - 150, height - 150, 150, 150));
    for (int32_t id = 0; id < 4; ++id)
    {
        if (gui.Button(PanelTexts::kWindowButtons[id], 0))
            WindowShown(id) = !WindowShown(id);
    }
    if (gui.Button(PanelTexts::kHideButton, 0))
        hideAll = true;
    gui.EndArea();
}

// Draws the play button for either view, then a seek slider for a file or two lines of text for a
// stream. A file view without an opened movie or a video track gets the button alone.
void MovieDemoPanel::DrawBottomBar(float width, float height)
{
    MovieDemoGUIServices& gui = GetMovieDemoGUIServices();
    MovieViewBase* view = SelectedView();
    if (!view)
        return;
    if (gui.Button(Rect(0, height - 40, 40, 40), view->play ? PanelTexts::kPause : PanelTexts::kPlay))
        view->play = !view->play;
    if (selectedView == 0)
    {
        Ref<VideoTrackInfo> track = fileView->movie ? fileView->VideoTrack() : nullptr;
        if (!track)
            return;
        // The slider is loaded from the view's frame before each draw, so it follows playback as
        // well as the mouse.
        sliderValue = static_cast<float>(fileView->videoFrame);
        sliderValue = gui.HorizontalSlider(Rect(50, height - 20, width - 60, 20), sliderValue, 0, static_cast<float>(track->frameCount));
        // The cast drops the fraction, so a slider position of 12.7 selects frame 12. Without a
        // drag the same frame number is written back.
        fileView->videoFrame = static_cast<int32_t>(sliderValue);
        return;
    }
    char received[64];
    // The cast makes the argument match %lld whatever the width of the counter. The longest 64-bit
    // number has 20 characters, which with the fixed words stays well within the 64 bytes.
    std::snprintf(received, sizeof received, PanelTexts::kReceivedFormat, static_cast<long long>(streamView->bytesReceived));
    gui.Label(Rect(50, height - 40, 200, 20), received);
    gui.Label(Rect(50, height - 20, width - 60, 20), Utf8(streamView->status.Get()).c_str());
}

void MovieDemoPanel::DrawWindow(int32_t id)
{
    // A folder that cannot be listed ends the source window at its message.
    if (id == kSourceWindow && !SourceWindow())
        return;
    if (id == kControlsWindow)
        ControlsWindow();
    else if (id == kInformationWindow)
        InformationWindow();
    else if (id == kStatisticsWindow)
        StatisticsWindow();
    // Comes after the contents so that buttons and text fields get the mouse first and only what
    // they leave over drags the window. The rectangle is far larger than the windows' starting
    // sizes, so the whole surface acts as a handle.
    GetMovieDemoGUIServices().DragWindow(Rect(0, 0, 4000, 4000));
}

bool MovieDemoPanel::SourceWindow()
{
    if (selectedView != 0)
    {
        ConnectForm();
        return true;
    }
    return FileBrowser();
}

// Fills subfolders and files together, or leaves both null and keeps the error's message, so the
// browser never shows half a listing.
void MovieDemoPanel::ListFolder()
{
    subfolders = nullptr;
    files = nullptr;
    folderError = nullptr;
    try
    {
        subfolders = managed::Directory::GetDirectories(folder.Get());
        files = managed::Directory::GetFiles(folder.Get());
    }
    catch (const managed::ManagedException& error)
    {
        // GetFiles can throw after GetDirectories has succeeded, so the folders already found are
        // dropped too.
        subfolders = nullptr;
        files = nullptr;
        folderError = error.GetException()->GetMessage();
    }
    // Recorded after a failure as well. Otherwise FileBrowser would see a difference at each event
    // and try the bad folder again and again.
    listedFolder = folder;
}

// Shows the folder text, the listing and the load options. Typing and clicking both just change
// folder; the comparison with listedFolder then decides when the disk is read again.
bool MovieDemoPanel::FileBrowser()
{
    MovieDemoGUIServices& gui = GetMovieDemoGUIServices();
    gui.LayoutLabel(PanelTexts::kFolderLabel);
    const std::string typed = gui.TextArea(Utf8(folder.Get()), 36);
    // A new string is made only for a real edit, so an idle event leaves the field alone.
    if (typed != Utf8(folder.Get()))
        folder = managed::String::Create(typed);
    if (!SameText(folder.Get(), listedFolder.Get()))
        ListFolder();
    // Returns before the scroll view is opened, so no group is left without its end. The folder
    // text above stays editable, which is the way out of a bad folder. An error with an empty
    // message falls through to a list holding only the parent entry.
    if (folderError && folderError->GetLength() > 0)
    {
        gui.LayoutLabel(Utf8(folderError.Get()).c_str());
        return false;
    }
    scrollPosition = gui.BeginScrollView(scrollPosition);
    // A click is kept here until the scroll view is closed, so folder and the listing stay as they
    // are while the loops run. The new folder is listed at the next call.
    Ref<managed::String> next;
    if (gui.ListButton(PanelTexts::kParentFolder))
        next = managed::Directory::GetParentFullPath(folder.Get());
    const int32_t folderCount = subfolders ? subfolders->GetLength() : 0;
    for (int32_t i = 0; i < folderCount; ++i)
    {
        managed::String* path = (*subfolders)[i].Get();
        // The trailing separator tells a folder from a file: Clips is shown as "Clips/".
        const std::string label = Utf8(managed::Path::GetFileName(path).Get()) + PanelTexts::kFolderSeparator;
        if (gui.ListButton(label.c_str()))
        {
            // Where the platform separator is a backslash, C:\Movies\Clips becomes
            // C:/Movies/Clips. Replacing single bytes is correct in UTF-8, since the bytes of a
            // multi-byte character never equal an ASCII character.
            std::string full = Utf8(path);
            for (char& c : full)
            {
                if (c == static_cast<char>(managed::Path::DirectorySeparatorChar))
                    c = PanelTexts::kFolderSeparator[0];
            }
            next = managed::String::Create(full);
        }
    }
    const int32_t fileCount = files ? files->GetLength() : 0;
    for (int32_t i = 0; i < fileCount; ++i)
    {
        managed::String* path = (*files)[i].Get();
        if (!gui.ListButton(Utf8(managed::Path::GetFileName(path).Get()).c_str()))
            continue;
        // Each click puts a fresh preset with the MJPG codec into the shared options before the
        // load, even when there is no file view to load into. The preset stays there for later
        // loads and connects.
        Ref<VideoTrackInfo> preset = managed::New<VideoTrackInfo>();
        preset->codec = MakeFourCC("MJPG");
        options->presetVideoTrack = preset;
        if (selectedView == 0 && fileView)
            fileView->LoadFile(path, options.Get());
    }
    gui.EndScrollView();
    // A null parent path leaves the folder as it was.
    if (next)
        folder = next;
    gui.BeginHorizontal();
    // These toggles edit the shared options in place, so they count for the next load or connect
    // and not for a movie already opened. The fixed width of 120 lines up the second toggle of
    // both rows.
    options->skipAudio = gui.Toggle(options->skipAudio, PanelTexts::kSkipAudio, 120);
    options->preloadAudio = gui.Toggle(options->preloadAudio, PanelTexts::kPreloadAudio, 0);
    gui.EndHorizontal();
    gui.BeginHorizontal();
    options->skipVideo = gui.Toggle(options->skipVideo, PanelTexts::kSkipVideo, 120);
    options->firstFlag = gui.Toggle(options->firstFlag, PanelTexts::kFirstFlag, 0);
    gui.EndHorizontal();
    return true;
}

// Uses the text fields as they stand when Connect is pressed; editing the URL or the timeout does
// not touch a running connection.
void MovieDemoPanel::ConnectForm()
{
    MovieDemoGUIServices& gui = GetMovieDemoGUIServices();
    gui.LayoutLabel(PanelTexts::kUrlLabel);
    url = managed::String::Create(gui.TextArea(Utf8(url.Get()), 36));
    gui.BeginHorizontal();
    gui.LayoutLabel(PanelTexts::kTimeoutLabel);
    timeoutText = managed::String::Create(gui.TextArea(Utf8(timeoutText.Get()), 0));
    gui.EndHorizontal();
    gui.Space(10);
    // One button slot serves both actions. In the else branch the button is called before
    // streamView is tested, so it is still drawn, without effect, when no stream view is assigned.
    if (streamView && streamView->IsConnected())
    {
        if (gui.Button(PanelTexts::kDisconnect, 36))
            streamView->Disconnect();
    }
    else if (gui.Button(PanelTexts::kConnect, 36) && streamView)
    {
        float timeout = kDefaultConnectTimeout;
        // "2.5" gives 2.5 seconds, while "abc" puts both the shown text and the number back to the
        // default. The two defaults are separate constants and have to agree.
        if (!ParseFloat(Utf8(timeoutText.Get()), timeout))
        {
            timeoutText = managed::String::Create(PanelTexts::kDefaultTimeout);
            timeout = kDefaultConnectTimeout;
        }
        options->connectTimeout = timeout;
        streamView->Connect(url.Get(), options.Get());
        streamView->play = true;
    }
    gui.Space(10);
    gui.LayoutLabel(PanelTexts::kStatusLabel);
    // Edits of the status are discarded.
    (void)gui.TextArea(Utf8(streamView ? streamView->status.Get() : nullptr), 0);
}

namespace
{
// The format must take exactly one double. Text beyond 63 characters is cut off, not overrun.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Number(int64_t value)
{
    return std::to_string(value);
}

// %g keeps six significant digits and drops trailing zeros: 25.0 reads "25" and 1234567 reads
// "1.23457e+06".
std::string Decimal(double value)
{
    return Format("%g", value);
}

// Gives the name of the object's own class at run time, so a reader or decoder held through its
// base type shows which kind was chosen.
std::string ClassName(const managed::Object* object)
{
    return object ? object->GetClass()->GetName() : std::string();
}
} // namespace

// Edits the selected view directly: time, frame, loop and mute for a file, then the drawing
// settings common to both kinds of view.
void MovieDemoPanel::ControlsWindow()
{
    MovieDemoGUIServices& gui = GetMovieDemoGUIServices();
    MovieViewBase* view = SelectedView();
    if (!view)
        return;
    constexpr float kLabelWidth = 100;
    if (selectedView == 0)
    {
        float parsed = 0;
        gui.BeginHorizontal();
        gui.RowLabel(PanelTexts::kVideoTime, kLabelWidth);
        // The field is refilled from the view at each event, so a text that does not parse is
        // dropped and the view keeps its value.
        if (ParseFloat(gui.TextField(Decimal(fileView->videoTime)), parsed))
            fileView->videoTime = parsed;
        gui.EndHorizontal();
        gui.BeginHorizontal();
        gui.RowLabel(PanelTexts::kVideoFrame, kLabelWidth);
        // Parsed as a float and then cut to a whole frame: "12.9" goes to frame 12.
        if (ParseFloat(gui.TextField(Number(fileView->videoFrame)), parsed))
            fileView->videoFrame = static_cast<int32_t>(parsed);
        gui.EndHorizontal();
        gui.BeginHorizontal();
        gui.RowLabel(PanelTexts::kLoop, kLabelWidth);
        fileView->loop = gui.Toggle(fileView->loop, "", 0);
        gui.EndHorizontal();
        MovieAudioServices& audio = GetMovieAudioServices();
        // The mute row appears only when an audio source is found on the file view's game object.
        if (Ref<managed::Object> source = audio.FindSource(fileView->get_gameObject().Get()))
        {
            gui.BeginHorizontal();
            gui.RowLabel(PanelTexts::kMute, kLabelWidth);
            const bool muted = audio.GetMute(source.Get());
            const bool wanted = gui.Toggle(muted, "", 0);
            // Written only on a change, so drawing the row does not disturb the source.
            if (wanted != muted)
                audio.SetMute(source.Get(), wanted);
            gui.EndHorizontal();
        }
    }
    else
        gui.LayoutLabel(PanelTexts::kStreamControls);
    view->drawToScreen = gui.Toggle(view->drawToScreen, PanelTexts::kDrawToScreen, 0);
    // The index in the grid is stored as the display mode itself, so the order of the names
    // carries meaning.
    if (view->drawToScreen)
        view->displayMode = gui.LayoutSelectionGrid(view->displayMode, {std::begin(PanelTexts::kDisplayModes), std::end(PanelTexts::kDisplayModes)}, 4);
}

// Tells three cases apart: no movie, a movie without a reader, and a reader whose tracks are
// listed. Either track may be absent and then gets one line of its own.
void MovieDemoPanel::InformationWindow()
{
    MovieDemoGUIServices& gui = GetMovieDemoGUIServices();
    MovieViewBase* view = SelectedView();
    if (!view || !view->movie)
    {
        gui.LayoutLabel(PanelTexts::kNoMovie);
        return;
    }
    constexpr float kLabelWidth = 100;
    OpenedMovie* movie = view->movie.Get();
    ContainerReader* reader = movie->reader.Get();
    if (!reader)
    {
        Row(PanelTexts::kReader, PanelTexts::kNoReader, kLabelWidth);
        return;
    }
    Row(PanelTexts::kReader, ClassName(reader), kLabelWidth);
    if (Ref<VideoTrackInfo> video = reader->GetVideoTrack())
    {
        Row(PanelTexts::kCodec, Utf8(FourCC::ToText(video->codec).Get()), kLabelWidth);
        Row(PanelTexts::kDecoder, movie->videoDecoder ? ClassName(movie->videoDecoder.Get()) : PanelTexts::kNoDecoder, kLabelWidth);
        Row(PanelTexts::kBitsPerPixel, Number(video->bitsPerPixel), kLabelWidth);
        Row(PanelTexts::kFrames, Number(video->frameCount), kLabelWidth);
        char size[64];
        std::snprintf(size, sizeof size, PanelTexts::kSizeFormat, video->width, video->height);
        Row(PanelTexts::kSize, size, kLabelWidth);
        Row(PanelTexts::kFrameRate, Decimal(video->frameRate), kLabelWidth);
        Row(PanelTexts::kTotalBytes, Number(video->totalBytes), kLabelWidth);
        // Frames divided by frames per second: 300 frames at 25 per second read 12.
        Row(PanelTexts::kLength, Decimal(static_cast<double>(video->frameCount) / video->frameRate), kLabelWidth);
    }
    else
        gui.LayoutLabel(PanelTexts::kNoVideo);
    if (Ref<AudioTrackInfo> audio = reader->GetAudioTrack())
    {
        Row(PanelTexts::kCodec, Utf8(FourCC::ToText(audio->codec).Get()), kLabelWidth);
        Row(PanelTexts::kDecoder, movie->audioDecoder ? ClassName(movie->audioDecoder.Get()) : PanelTexts::kNoDecoder, kLabelWidth);
        char tag[32];
        // The tag is padded to four hexadecimal digits, so 85 reads 0x0055. The cast gives %X the
        // unsigned argument it needs.
        std::snprintf(tag, sizeof tag, PanelTexts::kFormatTagFormat, static_cast<unsigned>(audio->formatTag));
        Row(PanelTexts::kFormatTag, tag, kLabelWidth);
        Row(PanelTexts::kChannels, Number(audio->channels), kLabelWidth);
        Row(PanelTexts::kSampleFrames, Number(audio->sampleFrameCount), kLabelWidth);
        Row(PanelTexts::kBytesPerSampleFrame, Number(audio->bytesPerSampleFrame), kLabelWidth);
        Row(PanelTexts::kSampleRate, Number(audio->sampleRate), kLabelWidth);
        Row(PanelTexts::kTotalBytes, Number(audio->totalBytes), kLabelWidth);
        // The cast keeps the fraction: 66150 sample frames at a rate of 44100 read 1.5.
        Row(PanelTexts::kLength, Decimal(static_cast<double>(audio->sampleFrameCount) / audio->sampleRate), kLabelWidth);
    }
    else
        gui.LayoutLabel(PanelTexts::kNoAudio);
}

// Asks for a reader as well as a movie, unlike the information window, which reports a missing
// reader in a row. Each decoder has its own block, so a movie with sound alone still shows its
// audio time.
void MovieDemoPanel::StatisticsWindow()
{
    MovieDemoGUIServices& gui = GetMovieDemoGUIServices();
    MovieViewBase* view = SelectedView();
    if (!view || !view->movie || !view->movie->reader)
    {
        gui.LayoutLabel(PanelTexts::kNoMovie);
        return;
    }
    constexpr float kLabelWidth = 120;
    OpenedMovie* movie = view->movie.Get();
    if (VideoTrackDecoder* decoder = movie->videoDecoder.Get())
    {
        // The share of a frame's display time spent on decoding it: 0.01 s at 25 frames per second
        // is 0.01 * 25 * 100 = 25 %. Above 100 the last frame took longer to decode than it is
        // shown.
        const double load = static_cast<double>(decoder->LastFrameDecodeTime()) * view->FrameRate() * 100.0;
        Row(PanelTexts::kDecodingLoad, Format(PanelTexts::kLoadFormat, load) + PanelTexts::kLoadSuffix, kLabelWidth);
        Row(PanelTexts::kDroppedFrames, Number(view->FramesDropped()), kLabelWidth);
        Row(PanelTexts::kAudioResyncs, Number(view->AudioResyncs()), kLabelWidth);
        // Decode times are in seconds, so 0.004 reads "4 ms".
        Row(PanelTexts::kLastDecode, Decimal(decoder->LastFrameDecodeTime() * 1000.0) + PanelTexts::kMilliseconds, kLabelWidth);
        Row(PanelTexts::kTotalDecode, Decimal(decoder->TotalDecodeTime() * 1000.0) + PanelTexts::kMilliseconds, kLabelWidth);
        Row(PanelTexts::kLastFrameSize, Number(decoder->LastFrameSize()) + PanelTexts::kBytes, kLabelWidth);
    }
    if (AudioTrackDecoder* decoder = movie->audioDecoder.Get())
        Row(PanelTexts::kAudioDecode, Decimal(decoder->TotalDecodeTime() * 1000.0) + PanelTexts::kMilliseconds, kLabelWidth);
}

// The fixed label width puts the values of successive rows in one column. The group is opened and
// closed here, so callers must not be left with one to end.
void MovieDemoPanel::Row(const char* label, const std::string& value, float labelWidth)
{
    MovieDemoGUIServices& gui = GetMovieDemoGUIServices();
    gui.BeginHorizontal();
    gui.RowLabel(label, labelWidth);
    gui.LayoutLabel(value.c_str());
    gui.EndHorizontal();
}

// Tells the managed runtime the class's name, fields and methods. A field added to the class needs
// a line here to be known there, and the access given here is the managed one: several fields are
// public in C++ but private to scripts.
void MovieDemoPanel::Describe(managed::ClassBuilder<MovieDemoPanel>& d)
{
    using namespace managed;
    d.Name(kNamespace, "MovieDemoPanel", kAppAssemblyFileName).Flags(kTypeSealed);
    d.Field("selectedView", &MovieDemoPanel::selectedView, kFieldPublic);
    d.Field("fileView", &MovieDemoPanel::fileView, kFieldPublic);
    d.Field("streamView", &MovieDemoPanel::streamView, kFieldPublic);
    d.Field("folder", &MovieDemoPanel::folder, kFieldPublic);
    d.Field("url", &MovieDemoPanel::url, kFieldPublic);
    d.Field("sliderValue", &MovieDemoPanel::sliderValue, kFieldPrivate);
    d.Field("sourceWindowRect", &MovieDemoPanel::sourceWindowRect, kFieldPrivate);
    d.Field("informationWindowRect", &MovieDemoPanel::informationWindowRect, kFieldPrivate);
    d.Field("statisticsWindowRect", &MovieDemoPanel::statisticsWindowRect, kFieldPrivate);
    d.Field("controlsWindowRect", &MovieDemoPanel::controlsWindowRect, kFieldPrivate);
    d.Field("appliedView", &MovieDemoPanel::appliedView, kFieldPrivate);
    d.Field("scrollPosition", &MovieDemoPanel::scrollPosition, kFieldPrivate);
    d.Field("listedFolder", &MovieDemoPanel::listedFolder, kFieldPrivate);
    d.Field("folderError", &MovieDemoPanel::folderError, kFieldPrivate);
    d.Field("timeoutText", &MovieDemoPanel::timeoutText, kFieldPrivate);
    d.Field("subfolders", &MovieDemoPanel::subfolders, kFieldPrivate);
    d.Field("files", &MovieDemoPanel::files, kFieldPrivate);
    d.Field("options", &MovieDemoPanel::options, kFieldPrivate);
    d.Field("hideAll", &MovieDemoPanel::hideAll, kFieldPrivate);
    d.Field("showSource", &MovieDemoPanel::showSource, kFieldPrivate);
    d.Field("showStatistics", &MovieDemoPanel::showStatistics, kFieldPrivate);
    d.Field("showControls", &MovieDemoPanel::showControls, kFieldPrivate);
    d.Field("showInformation", &MovieDemoPanel::showInformation, kFieldPrivate);
    // Update and OnGUI are registered under the names by which the engine calls a script, so the
    // strings must not change with a C++ rename.
    d.Method<&MovieDemoPanel::Update>("Update", kMethodPrivate);
    d.Method<&MovieDemoPanel::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MovieDemoPanel)

void RegisterMovieDemoPanelClasses(managed::Image& image)
{
    image.Register<MovieDemoPanel>();
}
} // namespace MovieKit
