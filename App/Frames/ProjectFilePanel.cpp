// The frame editors' project file panel: the mode's built-in and saved
// projects listed in rows, the picked one opened, the animation saved under
// an entered name (kept inside the mode folder), a date-and-time name or the
// autosave name, with a bracketed number when the name is taken.
#include "App/Frames/ProjectFilePanel.h"

#include <charconv>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/FileSystem.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/EventCalls.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Text.h"
#include "App/Frames/EditorSceneServices.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
namespace PanelTexts = ProjectPanelTexts;

namespace
{
// Converts through c_str(), so the text ends at its first NUL byte.
Ref<String> PanelText(const std::string& text)
{
    return String::Create(text.c_str());
}

// A null string reads as empty text, so callers can pass a field or a getter's result without
// testing it first.
std::string PanelUtf8(String* text)
{
    return text != nullptr ? std::string(String::ToUTF8(text).c_str()) : std::string();
}

std::string PanelPersistent()
{
    return PanelUtf8(VeltoEngine::Application::get_persistentDataPath().Get());
}

// Raises here, with a message about the panel, instead of failing inside the get_transform call.
// Callers can therefore use the result straight away.
Ref<VeltoEngine::Transform> PanelTransformOf(GameObject* gameObject)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException("The panel's object is missing.");
    return managed::Cast<VeltoEngine::Transform>(gameObject->get_transform().Get());
}

// Replaces every occurrence in place, from left to right. The search resumes after the inserted
// text, so a replacement that itself contains the searched text is not replaced again and the loop
// ends.
void PanelReplaceAll(std::string& text, const std::string& what, const std::string& by)
{
    // An empty search text matches at every position, so the loop below could never finish with
    // it.
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
}

// What the panel does through the active scene's editor.
struct PanelEditor
{
    // PanelEditorOf fills exactly one of these two. The methods below test a alone and take b as
    // set whenever a is empty, so a PanelEditor must not be used without going through
    // PanelEditorOf.
    Ref<FrameEditorA> a;
    Ref<FrameEditorB> b;

    // Gives a reference to the editor's own counter, so ++editor.Count() and
    // LowerPanelCount(editor.Count()) change the editor and not a copy.
    int32_t& Count() { return a ? a->openPanelCount : b->openPanelCount; }
    void RefreshBlocker()
    {
        if (a)
            a->RefreshPanelBlocker();
        else
            b->UpdateBlocker();
    }
    bool QuitUp()
    {
        // The second editor has no query of its own for this, so the state is read from its escape
        // panel. A panel that is not set counts as not showing.
        if (a)
            return a->IsQuitQuestionUp();
        return b->escapePanel && b->escapePanel->get_activeSelf();
    }
    void SetTextEntry(bool open)
    {
        // Text entry is tracked by the first editor alone; with the second editor the call does
        // nothing.
        if (a)
            a->textEntryOpen = open;
    }
    void CloseSideObjects()
    {
        if (a)
            a->SetSideObjects(false);
    }
    void ShowMessage(const char* key)
    {
        if (a)
            a->ShowTableMessage(key);
        else
            b->ShowTableMessage(key);
    }
};

// Finds the editor that serves the active scene. The methods here call it afresh on each run and
// keep no result in a field, so the answer follows the scene that is active at that moment. The
// scene decides which component is asked for, and a host that carries just the other editor
// raises.
PanelEditor PanelEditorOf(GameObject* host)
{
    if (host == nullptr)
        managed::RaiseNullReferenceException("The project panel has no editor host.");
    PanelEditor editor;
    if (FrameEditorA::IsActiveSceneFirstEditors())
        editor.a = host->GetComponent<FrameEditorA>();
    else
        editor.b = host->GetComponent<FrameEditorB>();
    if (!editor.a && !editor.b)
        managed::RaiseNullReferenceException("The editor host carries no frame editor of this scene.");
    return editor;
}
} // namespace

// Registers the fields and methods under their managed names. Helpers such as LoadSelected,
// SanitiseEnteredName and NextCollisionName are left out and are plain C++ calls. A renamed member
// needs its string here looked at too, since the two are not tied together.
void ProjectFilePanel::Describe(managed::ClassBuilder<ProjectFilePanel>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "ProjectFilePanel", kAppAssembly).Flags(kTypeSealed);
    d.Field("editorHost", &ProjectFilePanel::editorHost, kFieldPublic);
    d.Field("builtInProjects", &ProjectFilePanel::builtInProjects, kFieldPublic);
    d.Field("builtInCount", &ProjectFilePanel::builtInCount, kFieldPublic);
    d.Field("modeFolder", &ProjectFilePanel::modeFolder, kFieldPublic);
    d.Field("appMode", &ProjectFilePanel::appMode, kFieldPublic);
    d.Field("flags", &ProjectFilePanel::flags, kFieldPublic);
    d.Field("filePaths", &ProjectFilePanel::filePaths, kFieldPublic);
    d.Field("fileNames", &ProjectFilePanel::fileNames, kFieldPublic);
    d.Field("listItems", &ProjectFilePanel::listItems, kFieldPublic);
    d.Field("selectedIndex", &ProjectFilePanel::selectedIndex, kFieldPublic);
    d.Field("isLoading", &ProjectFilePanel::isLoading, kFieldPublic);
    d.Field("fileName", &ProjectFilePanel::fileName, kFieldPublic);
    d.Field("saveAsAutosave", &ProjectFilePanel::saveAsAutosave, kFieldPublic);
    d.Field("loadingOverlay", &ProjectFilePanel::loadingOverlay, kFieldPublic);
    d.Field("savingOverlay", &ProjectFilePanel::savingOverlay, kFieldPublic);
    d.Field("modeSwitchRecord", &ProjectFilePanel::modeSwitchRecord, kFieldPublic);
    d.Field("guiBox", &ProjectFilePanel::guiBox, kFieldPublic);
    d.Field("listContent", &ProjectFilePanel::listContent, kFieldPublic);
    d.Field("listPanel", &ProjectFilePanel::listPanel, kFieldPublic);
    d.Field("rowTemplate", &ProjectFilePanel::rowTemplate, kFieldPublic);
    d.Field("entryField", &ProjectFilePanel::entryField, kFieldPublic);
    d.Method<&ProjectFilePanel::Start>("Start", kMethodPrivate);
    d.Method<&ProjectFilePanel::SetUp>("SetUp");
    d.Method<&ProjectFilePanel::ToggleProjectList>("ToggleProjectList");
    d.Method<&ProjectFilePanel::BuildProjectList>("BuildProjectList");
    d.Method<&ProjectFilePanel::OpenListedProject>("OpenListedProject").Params({"index"});
    d.Method<&ProjectFilePanel::CloseProjectList>("CloseProjectList").Params({"panel"});
    d.Method<&ProjectFilePanel::OpenEntryPanel>("OpenEntryPanel").Params({"panel"});
    d.Method<&ProjectFilePanel::SaveWithEnteredName>("SaveWithEnteredName").Params({"panel"});
    d.Method<&ProjectFilePanel::CancelEntryPanel>("CancelEntryPanel").Params({"panel"});
    d.Method<&ProjectFilePanel::SaveAutosave>("SaveAutosave");
    // The managed name differs from the C++ one: the runtime knows this method as OnGUI.
    d.Method<&ProjectFilePanel::DrawGui>("OnGUI", kMethodPrivate);
    d.Method<&ProjectFilePanel::LoadProjectRoutine>("LoadProjectRoutine", kMethodPrivate);
    d.Method<&ProjectFilePanel::SaveProjectRoutine>("SaveProjectRoutine", kMethodPrivate);
    d.Method<&ProjectFilePanel::ToggleFlagLater>("ToggleFlagLater", kMethodPrivate).Params({"index"});
}
MANAGED_CLASS_DEFINE(ProjectFilePanel)

void ProjectListRow::Describe(managed::ClassBuilder<ProjectListRow>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "ProjectListRow", kAppAssembly).Flags(kTypeSealed);
    d.Field("panel", &ProjectListRow::panel, kFieldPublic);
    d.Field("index", &ProjectListRow::index, kFieldPublic);
    d.Method<&ProjectListRow::Open>("Open");
}
MANAGED_CLASS_DEFINE(ProjectListRow)

void ProjectListRow::Open()
{
    if (!panel)
        managed::RaiseNullReferenceException("The row has no project panel.");
    // The index is the row's place in the whole list, built-in projects first, which is the
    // numbering OpenListedProject expects.
    panel->OpenListedProject(index);
}

ProjectFilePanel::ProjectFilePanel()
{
    modeFolder = String::Create("");
    // Flag 1 is the open state of the project list. Flag 0 is raised by a save under an entered
    // name, and DrawGui clears flags 0 and 2.
    flags = managed::NewArray<bool>(7);
    filePaths = managed::New<NameList>();
    fileNames = managed::New<NameList>();
    listItems = managed::New<ObjectList>();
    fileName = String::Create("");
}

// Asks the editor on each call, so it raises as PanelEditorOf does when the host or its editor is
// missing.
bool ProjectFilePanel::QuitQuestionUp()
{
    return PanelEditorOf(editorHost.Get()).QuitUp();
}

// Guided mode holds while the mode switch record is pending. Without a record object in the scene
// the answer is false.
bool ProjectFilePanel::GuidedMode()
{
    return modeSwitchRecord && modeSwitchRecord->pending;
}

// Prepares the panel: finds the scene objects that were not assigned, reads the mode, and brings
// the flags, folders and overlays to their starting state. An object already set is kept, so an
// assigned field wins over the lookup by name. The list content has to come first, because the
// list panel is derived from it.
void ProjectFilePanel::SetUp()
{
    if (!listContent)
        listContent = GameObject::Find(String::Create(PanelTexts::kListContentName).Get());
    if (!listContent)
        managed::RaiseNullReferenceException("The project panel has no list content.");
    if (!listPanel)
    {
        Ref<VeltoEngine::Transform> ancestor = PanelTransformOf(listContent.Get());
        // Starts at the content itself and climbs three parents, so the panel is the content's
        // great-grandparent. The loop stops early when the hierarchy ends, and the test below then
        // raises. Putting another layer between the content and its panel changes which object is
        // hidden.
        for (int32_t up = 0; up < 3 && ancestor; ++up)
            ancestor = ancestor->get_parent();
        if (!ancestor)
            managed::RaiseNullReferenceException("The list content has no third ancestor.");
        listPanel = ancestor->get_gameObject();
    }
    listPanel->SetActive(false);
    if (!rowTemplate)
        rowTemplate = GameObject::Find(String::Create(PanelTexts::kRowTemplateName).Get());
    if (!entryField)
        entryField = GameObject::Find(String::Create(PanelTexts::kEntryFieldName).Get());
    // An absent key gives 0, which lies outside the known modes 1 to 7.
    appMode = VeltoEngine::PlayerPrefs::GetInt(String::Create(ContentNames::kAppModeKey).Get(), 0);
    const bool known = appMode >= 1 && appMode <= 7;
    builtInCount = BuiltInRowCount(appMode);
    // Modes count from 1 and the folder table from 0: mode 1 takes entry 0 and mode 7 takes entry
    // 6. For an unknown mode the folder keeps the value it had.
    if (known)
        modeFolder = String::Create(PanelTexts::kAppFolders[appMode - 1]);
    for (int32_t f = 0; f < flags->GetLength(); ++f)
        (*flags)[f] = false;
    if (!editorHost)
        editorHost = GameObject::FindWithTag(String::Create(FramesTexts::kFrameEditorTag).Get());
    if (!modeSwitchRecord)
        if (Ref<GameObject> holder = GameObject::Find(String::Create(ContentNames::kModeSwitchRecordObjectName).Get()))
            modeSwitchRecord = holder->GetComponent<ModeSwitchRecord>();
    const std::string root = PanelPersistent();
    // Creates the folders of every mode, not just the current one. A folder that already exists is
    // no error, and a failure is passed over here; it shows later, when ToggleProjectList cannot
    // list the folder and raises.
    for (const char* folder : PanelTexts::kAppFolders)
    {
        std::error_code ignored;
        std::filesystem::create_directories(root + PanelTexts::kSeparator + folder, ignored);
    }
    // The overlays are the scene's (or the first editor's, which finds them
    // by name at its start).
    if (loadingOverlay)
        loadingOverlay->SetActive(false);
    if (savingOverlay)
        savingOverlay->SetActive(false);
    const float width = static_cast<float>(VeltoEngine::Screen::get_width());
    const float height = static_cast<float>(VeltoEngine::Screen::get_height());
    // Left, top, width and height as shares of the screen: a 1000 by 600 screen gives (300, 180,
    // 350, 210). It is worked out once here and does not follow a later change of screen size.
    guiBox = VeltoEngine::Rect(width * 0.3f, height * 0.3f, width * 0.35f, height * 0.35f);
}

// Opens the list when flag 1 is down and closes it when flag 1 is up. Opening reads the folder
// again each time, so files saved since the last opening appear. While the quit question is up the
// call does nothing.
void ProjectFilePanel::ToggleProjectList()
{
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    if (editor.QuitUp())
        return;
    if ((*flags)[1])
    {
        (*flags)[1] = false;
        if (listPanel)
            listPanel->SetActive(false);
        // Takes back the one that opening added. OpenListedProject and CloseProjectList do the
        // same for the other two ways the list closes.
        LowerPanelCount(editor.Count());
        editor.RefreshBlocker();
        return;
    }
    ++editor.Count();
    // The two lists run in parallel: entry i of both describes the same file. They are cleared and
    // filled together.
    filePaths->Clear();
    fileNames->Clear();
    const std::filesystem::path folder = std::filesystem::path(PanelPersistent()) / PanelUtf8(modeFolder.Get());
    std::error_code failure;
    std::vector<std::string> found;
    // The error-code forms are used so that a failure ends the loop and is reported below as a
    // managed exception, not as a C++ filesystem one. Subfolders are not searched, and the
    // extension has to match exactly, including its case.
    for (std::filesystem::directory_iterator entry(folder, failure), end; !failure && entry != end; entry.increment(failure))
        if (entry->path().extension() == PanelTexts::kExtension)
            found.push_back(entry->path().generic_string());
    if (failure)
        managed::Raise<managed::IOException>("The mode folder cannot be listed.");
    // The directory iterator promises no order, so the paths are sorted to keep the rows the same
    // from one opening to the next. The order is by byte value: "10" comes before "9", and "B"
    // before "a".
    std::sort(found.begin(), found.end());
    for (const std::string& path : found)
    {
        filePaths->Add(PanelText(path));
        // Keeps what follows the last slash of either kind, so "x/y/name" gives "name".
        const size_t cut = path.find_last_of("/\\");
        fileNames->Add(PanelText(cut == std::string::npos ? path : path.substr(cut + 1)));
    }
    (*flags)[1] = true;
    // The row count is taken from fileNames, so this has to follow the filling of the lists above.
    BuildProjectList();
    if (listPanel)
        listPanel->SetActive(true);
    editor.RefreshBlocker();
}

// Lays out one row per project: the built-in ones first, then the files in list order. Row objects
// are kept and reused between builds, and those not needed this time are hidden. With 3 built-in
// projects and 2 files there are 5 rows; after one file goes, row 4 is hidden and waits for the
// next build.
void ProjectFilePanel::BuildProjectList()
{
    if (!listContent)
        managed::RaiseNullReferenceException("The project panel has no list content.");
    const int32_t rows = builtInCount + fileNames->GetCount();
    const Ref<VeltoEngine::Transform> content = PanelTransformOf(listContent.Get());
    for (int32_t row = 0; row < rows; ++row)
    {
        // Rows are made just when the list is longer than ever before, and are added at the end.
        // Item n therefore always has the handler whose index is n, and a reused row needs neither
        // a new handler nor a second listener.
        if (row >= listItems->GetCount())
        {
            if (!rowTemplate)
                managed::RaiseNullReferenceException("The project panel has no row template.");
            Ref<GameObject> made = VeltoEngine::Object::Instantiate<GameObject>(rowTemplate.Get());
            // The false keeps the row's local layout values from the template instead of
            // preserving its world position.
            PanelTransformOf(made.Get())->SetParent(content.Get(), false);
            Ref<ProjectListRow> handler = managed::New<ProjectListRow>();
            handler->panel = Ref<ProjectFilePanel>(this);
            handler->index = row;
            if (Ref<VeltoEngine::UI::Button> button = made->GetComponent<VeltoEngine::UI::Button>())
            {
                button->get_onClick()->AddListener(VeltoEngine::Events::EventCallback<>::Create(handler.Get(), &ProjectListRow::Open).Get());
            }
            listItems->Add(made);
        }
        const Ref<GameObject> item = listItems->GetItem(row);
        item->set_name(managed::Strings::ToString(row).Get());
        item->SetActive(true);
        if (Ref<VeltoEngine::UI::Text> label = item->GetComponentInChildren<VeltoEngine::UI::Text>())
        {
            if (row < builtInCount)
            {
                // A built-in project that is missing from the array still takes its row, with a
                // blank label, so the numbers of the rows after it do not shift.
                Ref<VeltoEngine::TextAsset> asset =
                    builtInProjects && row < builtInProjects->GetLength() ? (*builtInProjects)[row] : Ref<VeltoEngine::TextAsset>();
                label->set_text(asset ? asset->get_name().Get() : String::Create("").Get());
                label->set_color(VeltoEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
            }
            else
                label->set_text(fileNames->GetItem(row - builtInCount).Get());
        }
    }
    // Covers the rows left over from a longer earlier list.
    for (int32_t row = rows; row < listItems->GetCount(); ++row)
        listItems->GetItem(row)->SetActive(false);
    const Ref<VeltoEngine::RectTransform> rect = managed::Cast<VeltoEngine::RectTransform>(content.Get());
    // The offsets go back to zero before the height is read. Otherwise the bottom offset set at
    // the end of the previous build would be part of the measured height.
    rect->set_offsetMin(VeltoEngine::Vector2(0.0f, 0.0f));
    rect->set_offsetMax(VeltoEngine::Vector2(0.0f, 0.0f));
    // The space left below the rows, negative when they do not fit. With a height of 600, rows
    // taking 400 in all give 200: the bottom edge moves up by 200 and scrolling is off. Rows
    // taking 800 give -200: the content reaches 200 further down and scrolling is on. An exact fit
    // gives 0 and does not scroll.
    const float excess = rect->get_rect().get_height() - static_cast<float>(rows) * kRowHeight;
    // The list is built while its panel is hidden, so the view is looked
    // for on the content's ancestors whether they are active or not (a
    // parent search of active objects would never find it, and the view
    // would scroll, and move, a list shorter than itself).
    for (Ref<VeltoEngine::Transform> up = rect->get_parent(); up; up = up->get_parent())
        if (Ref<VeltoEngine::UI::ScrollRect> view = up->GetComponent<VeltoEngine::UI::ScrollRect>())
        {
            view->set_vertical(excess < 0.0f);
            break;
        }
    rect->set_offsetMin(VeltoEngine::Vector2(0.0f, excess));
}

// Notes the choice, closes the list and puts up the overlay; the load itself runs in
// LoadProjectRoutine. The row number travels there through selectedIndex, since the routine takes
// no argument.
void ProjectFilePanel::OpenListedProject(int32_t index)
{
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    if (editor.QuitUp())
        return;
    if (!loadingOverlay && editor.a)
        loadingOverlay = editor.a->loadingOverlay;
    editor.ShowMessage(FrameEditorATexts::kWaitKey);
    isLoading = true;
    // In guided mode the first row stands for the built-in entry just past the listed ones. With
    // builtInCount 3, row 0 selects index 3, which LoadSelected then takes from builtInProjects
    // because guided mode is on. The array must therefore hold at least one entry more than
    // builtInCount.
    selectedIndex = GuidedMode() && index == 0 ? builtInCount : index;
    LowerPanelCount(editor.Count());
    if (listPanel)
        listPanel->SetActive(false);
    editor.RefreshBlocker();
    (*flags)[1] = false;
    if (loadingOverlay)
        loadingOverlay->SetActive(true);
    StartCoroutine(LoadProjectRoutine().Get());
}

// Loads the selection at once, without waiting, and raises a managed exception when the row leads
// to nothing. LoadProjectRoutine catches it, so this is the way for a failure to be reported and
// the frames put back.
void ProjectFilePanel::LoadSelected()
{
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    // Guided mode counts as built-in whatever the index is, since its selection may equal
    // builtInCount, which would otherwise mean the first file.
    const bool builtIn = selectedIndex < builtInCount || GuidedMode();
    if (builtIn)
    {
        if (!builtInProjects || selectedIndex >= builtInProjects->GetLength() || !(*builtInProjects)[selectedIndex])
            managed::RaiseNullReferenceException("The built-in project is missing.");
        if (editor.a)
            editor.a->LoadProjectText((*builtInProjects)[selectedIndex]->get_text().Get());
        else
            editor.b->ImportProjectText((*builtInProjects)[selectedIndex]->get_text().Get());
        return;
    }
    // Rows after the built-in ones map to files: with 3 built-in projects, row 4 is file 1, the
    // second in the list.
    const int32_t file = selectedIndex - builtInCount;
    if (file < 0 || file >= fileNames->GetCount())
        managed::RaiseArgumentException("The row holds no listed file.", "index");
    // The path is put together from the mode folder and the bare name, not taken from filePaths,
    // so modeFolder has to be the same as when the list was read.
    const Ref<String> path = PanelText(PanelPersistent() + PanelTexts::kSeparator + PanelUtf8(modeFolder.Get()) + PanelTexts::kSeparator +
                                       PanelUtf8(fileNames->GetItem(file).Get()));
    if (editor.a)
        editor.a->LoadProjectFile(path.Get());
    else
        editor.b->ImportProjectFile(path.Get());
}

// Runs the load one short wait after the click, and takes the overlay down after a second one. The
// first wait hands control back to the engine, which gives the overlay a chance to be drawn before
// the load occupies the thread.
Ref<managed::IEnumerator> ProjectFilePanel::LoadProjectRoutine()
{
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.01f);
    // A load that fails (the file went away, the reader refuses it) keeps
    // the animation as it was, and the overlay never stays up.
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    // The entries are kept in lists of their own, because a load may change the editor's lists in
    // place and a reference to those would change with them. This is done for the first editor
    // alone; nothing is kept for the second.
    Ref<FrameEditorA::SnapshotList> keptFrames;
    Ref<FrameEditorA::TextList> keptTexts;
    int32_t keptCount = 0, keptFrame = 0, keptStart = 0;
    if (editor.a)
    {
        keptFrames = managed::New<FrameEditorA::SnapshotList>();
        keptTexts = managed::New<FrameEditorA::TextList>();
        for (int32_t i = 0; i < editor.a->frames->GetCount(); ++i)
            keptFrames->Add(editor.a->frames->GetItem(i));
        for (int32_t i = 0; i < editor.a->frameTexts->GetCount(); ++i)
            keptTexts->Add(editor.a->frameTexts->GetItem(i));
        keptCount = editor.a->frameCount;
        keptFrame = editor.a->currentFrame;
        keptStart = editor.a->rangeStart;
    }
    bool failed = false;
    try
    {
        LoadSelected();
    }
    catch (const managed::ManagedException& exception)
    {
        // The flag carries the failure out of the handler; the frames are put back after it.
        failed = true;
        Ref<managed::Exception> error = exception.GetException();
        VeltoEngine::Debug::LogError(
            managed::Strings::Concat(String::Create(PanelTexts::kLoadFailedLog).Get(), error ? error->GetMessage().Get() : String::Create("").Get()).Get());
    }
    if (failed && editor.a)
    {
        // The editor's own list objects are emptied and refilled, not swapped for the kept ones,
        // so whatever else refers to them sees the restored frames.
        editor.a->frames->Clear();
        editor.a->frameTexts->Clear();
        for (int32_t i = 0; i < keptFrames->GetCount(); ++i)
            editor.a->frames->Add(keptFrames->GetItem(i));
        for (int32_t i = 0; i < keptTexts->GetCount(); ++i)
            editor.a->frameTexts->Add(keptTexts->GetItem(i));
        editor.a->frameCount = keptCount;
        editor.a->currentFrame = keptFrame;
        editor.a->rangeStart = keptStart;
        // Comes last, once the frames, texts and counters it may draw on are back.
        editor.a->ApplyFrame(keptFrame, false);
    }
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.01f);
    // Reached after a successful load and after a caught failure alike.
    isLoading = false;
    if (loadingOverlay)
        loadingOverlay->SetActive(false);
}

// Turns typed text into a single file name. Slashes of both kinds and the control bytes 0x00 to
// 0x1F and 0x7F are replaced, then each "..". With R as the replacement, "../x" first becomes
// "..Rx" and then "RRx". A single dot stays, and an empty text stays empty, which the caller
// answers with a date-and-time name.
std::string ProjectFilePanel::SanitiseEnteredName(const std::string& entered)
{
    std::string name;
    for (char c : entered)
    {
        // Bytes of multi-byte UTF-8 characters are 0x80 and above. As a signed char they would be
        // negative and fall under the 0x20 test, so accented letters would be lost.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            name += PanelTexts::kNameReplacement;
        else
            name += c;
    }
    PanelReplaceAll(name, "..", PanelTexts::kNameReplacement);
    return name;
}

// Gives the local time as a name, used when no text was entered. It counts whole seconds, so two
// saves within one second get the same name and the collision search in SaveProjectRoutine tells
// them apart.
std::string ProjectFilePanel::DateTimeName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // The text is 19 characters long, well within the buffer. The month comes first, so in the
    // sorted list these names are ordered by month before year.
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    std::string name = text;
    // Left in place, a separator would make the date read as nested folders once the name is
    // joined to a path.
    PanelReplaceAll(name, PanelTexts::kSeparator, PanelTexts::kDateSeparatorReplacement);
    PanelReplaceAll(name, " ", PanelTexts::kDateSpaceReplacement);
    PanelReplaceAll(name, PanelTexts::kDateColon, PanelTexts::kNamePrefix);
    return name;
}

// Gives the next name to try for one that is taken. A number in brackets right before the
// extension goes up by one, so 7 becomes 8; any other name gets a bracketed 1 there. The caller
// must pass the name with its extension, because the extension is cut off by length without being
// compared.
std::string ProjectFilePanel::NextCollisionName(const std::string& name)
{
    const size_t extension = std::string(PanelTexts::kExtension).size();
    if (name.size() < extension)
        return name;
    const size_t stem = name.size() - extension;
    const std::string open = PanelTexts::kOpenBracket, close = PanelTexts::kCloseBracket;
    if (stem >= close.size() && name.compare(stem - close.size(), close.size(), close) == 0)
    {
        // Searches backwards from the closing bracket, so in a name with several brackets the last
        // pair is the one that counts.
        const size_t start = name.rfind(open, stem - close.size());
        if (start != std::string::npos)
        {
            const std::string digits = name.substr(start + open.size(), stem - close.size() - start - open.size());
            // A number too large to count on is no collision number.
            int64_t number = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            // from_chars also accepts a leading minus sign and stops at the first character it
            // cannot use, so the digits are checked separately. Leading zeros are dropped: 007
            // becomes 8. The INT64_MAX test keeps number + 1 from overflowing; such a name gets a
            // further bracketed 1 instead.
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos && error == std::errc() &&
                end == digits.data() + digits.size() && number < INT64_MAX)
                return name.substr(0, start) + open + std::to_string(number + 1) + close + name.substr(stem);
        }
    }
    return name.substr(0, stem) + open + "1" + close + name.substr(stem);
}

// Raises the panel count by one. SaveWithEnteredName and CancelEntryPanel each lower it again, so
// one of them has to end every opening.
void ProjectFilePanel::OpenEntryPanel(GameObject* panel)
{
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    ++editor.Count();
    if (panel == nullptr)
        managed::RaiseNullReferenceException("The entry panel is missing.");
    panel->SetActive(true);
}

// Closes the entry panel, shows the saving overlay and works out the name; the file is written
// later by SaveProjectRoutine. While the quit question is up nothing happens and the panel stays
// open.
void ProjectFilePanel::SaveWithEnteredName(GameObject* panel)
{
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    if (editor.QuitUp())
        return;
    LowerPanelCount(editor.Count());
    editor.SetTextEntry(false);
    editor.RefreshBlocker();
    if (panel != nullptr)
        panel->SetActive(false);
    (*flags)[0] = true;
    if (!savingOverlay && editor.a)
        savingOverlay = editor.a->savingOverlay;
    editor.ShowMessage(PanelTexts::kSavingKey);
    if (savingOverlay)
        savingOverlay->SetActive(true);
    // Stays empty when the entry field or its input component is missing, which leads to a
    // date-and-time name as an empty entry does.
    std::string entered;
    if (entryField)
        if (Ref<VeltoEngine::UI::InputField> field = entryField->GetComponent<VeltoEngine::UI::InputField>())
            entered = PanelUtf8(field->get_text().Get());
    // The typed text never leaves the mode folder.
    const std::string safe = SanitiseEnteredName(entered);
    // The name carries neither folder nor extension; SaveProjectRoutine adds both.
    fileName = PanelText(safe.empty() ? DateTimeName() : std::string(PanelTexts::kNamePrefix) + safe);
    StartCoroutine(SaveProjectRoutine().Get());
}

// Passes its request through fileName and saveAsAutosave. The routine reads them after its first
// wait, so they have to keep their values until then.
void ProjectFilePanel::SaveAutosave()
{
    fileName = String::Create(PanelTexts::kAutosaveName);
    saveAsAutosave = true;
    StartCoroutine(SaveProjectRoutine().Get());
}

// Writes the project for both kinds of save. The wait gives the overlay time to appear, then the
// target is chosen, the editor writes it, and the overlay goes down whether the save worked or
// not.
Ref<managed::IEnumerator> ProjectFilePanel::SaveProjectRoutine()
{
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.11f);
    std::string name;
    const std::string root = PanelPersistent();
    if (saveAsAutosave)
    {
        // An autosave takes a prefix in place of the mode folder and skips the search for a free
        // name, so a later autosave goes to the same target.
        name = std::string(GuidedMode() ? PanelTexts::kGuidedPrefix : PanelTexts::kAutosavePrefix) + PanelUtf8(fileName.Get()) + PanelTexts::kExtension;
        // Records the mode of the latest ordinary autosave. Guided saves and modes outside 1 to 7
        // leave the stored value as it was.
        if (!GuidedMode() && appMode >= 1 && appMode <= 7)
            VeltoEngine::PlayerPrefs::SetInt(String::Create(FrameEditorATexts::kLastModeKey).Get(), appMode);
    }
    else
    {
        name = PanelUtf8(modeFolder.Get()) + PanelTexts::kSeparator + PanelUtf8(fileName.Get()) + PanelTexts::kExtension;
        std::error_code ignored;
        // Goes on until a name is free: if the plain name and the one with 1 are taken, the one
        // with 2 is tried. When the check itself fails, exists answers false, so the loop ends and
        // the save reports the problem.
        while (std::filesystem::exists(root + PanelTexts::kSeparator + name, ignored))
        {
            name = NextCollisionName(name);
            VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(PanelTexts::kNameTakenLog).Get(), PanelText(name).Get()).Get());
        }
    }
    // Lowered once the target is known, so that the next save under an entered name is not taken
    // for an autosave.
    saveAsAutosave = false;
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    if (!savingOverlay && editor.a)
        savingOverlay = editor.a->savingOverlay;
    // A save that fails (a full disk, a folder that cannot be written) keeps
    // the file on disk as it was and the editor's frames as they are, and
    // stays in the editor instead of leaving or switching, so that the user
    // can try again.
    const Ref<String> target = PanelText(root + PanelTexts::kSeparator + name);
    try
    {
        // What a save killed half-way left beside the file.
        managed::File::RemoveLeftoverWrites(target.Get());
        if (editor.a)
            editor.a->SaveProjectFile(target.Get());
        else
            editor.b->ExportProject(target.Get());
    }
    catch (const managed::ManagedException& exception)
    {
        Ref<managed::Exception> error = exception.GetException();
        const std::string reason = error ? PanelUtf8(error->GetMessage().Get()) : std::string();
        VeltoEngine::Debug::LogError(PanelText(PanelTexts::kSaveFailedLog + reason).Get());
        // On screen the system's reason alone: the text after the error's
        // last ": " without its full stop.
        std::string shortReason = reason.substr(reason.rfind(": ") == std::string::npos ? 0 : reason.rfind(": ") + 2);
        // For "Cannot write: Disk full." the line above leaves "Disk full." and this loop leaves
        // "Disk full". A reason without ": " is used whole. The log keeps the complete text.
        while (!shortReason.empty() && shortReason.back() == '.')
            shortReason.pop_back();
        const Ref<String> shown = PanelText(PanelTexts::kSaveFailedMessage + shortReason + PanelTexts::kSaveFailedKeptMessage);
        if (editor.a)
            editor.a->SaveFailed(shown.Get());
        else
            editor.b->SaveFailed(shown.Get());
    }
    if (savingOverlay)
        savingOverlay->SetActive(false);
}

// Hides the panel the caller passes, not listPanel, and also closes the first editor's side
// objects, which ToggleProjectList does not do. A null panel is accepted.
void ProjectFilePanel::CloseProjectList(GameObject* panel)
{
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    if (editor.QuitUp())
        return;
    editor.CloseSideObjects();
    LowerPanelCount(editor.Count());
    (*flags)[1] = false;
    if (panel != nullptr)
        panel->SetActive(false);
    editor.RefreshBlocker();
}

// Closes the entry panel without saving; the typed text is neither read nor cleared here.
void ProjectFilePanel::CancelEntryPanel(GameObject* panel)
{
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    if (editor.QuitUp())
        return;
    editor.CloseSideObjects();
    LowerPanelCount(editor.Count());
    editor.SetTextEntry(false);
    if (panel != nullptr)
        panel->SetActive(false);
    editor.RefreshBlocker();
}

void ProjectFilePanel::DrawGui()
{
    PanelEditor editor = PanelEditorOf(editorHost.Get());
    // While the second editor's export runs, the pass ends here and the flags keep their values
    // until a later pass.
    if (editor.b && editor.b->exportRunning)
        return;
    // Depth 0; the skin stays the immediate-mode GUI's own until its skins
    // are reachable. The one-shot requests (flags 0 and 2) end with the pass.
    GetEditorService<EditorTextureDraw>().SetDepth(0);
    (*flags)[0] = false;
    (*flags)[2] = false;
}

// Flips the value the flag has when the wait is over, not the one it had at the call, so two
// overlapping calls for one flag cancel out. An index outside the array is ignored.
Ref<managed::IEnumerator> ProjectFilePanel::ToggleFlagLater(int32_t index)
{
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.15f);
    if (index >= 0 && index < flags->GetLength())
        (*flags)[index] = !(*flags)[index];
}
} // namespace Frames
