#pragma once

#include <cstdint>
#include <string>

#include "App/Frames/ModeSwitchRecord.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Frames
{
// The frame editors' project file panel: lists the built-in and saved
// projects of the app mode, opens the one picked, and saves the animation
// under an entered name, a date-and-time name or the autosave name. Each
// operation reaches the active scene's editor (the first editor in its two
// scenes, the second elsewhere). Main thread only.
class ProjectFilePanel final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ProjectFilePanel, VeltoEngine::MonoBehaviour)

public:
    using TextAssetArray = managed::Array<managed::Ref<VeltoEngine::TextAsset>>;
    using NameList = managed::Collections::Generic::List<managed::Ref<managed::String>>;
    using ObjectList = managed::Collections::Generic::List<managed::Ref<VeltoEngine::GameObject>>;

    // Rows of the list are this high.
    // The built-in rows the list shows in app modes 1 to 7; none in any
    // other mode.
    static constexpr int32_t kBuiltInRowCounts[] = {2, 2, 2, 8, 2, 0, 0};
    static constexpr int32_t BuiltInRowCount(int32_t mode) { return mode >= 1 && mode <= 7 ? kBuiltInRowCounts[mode - 1] : 0; }
    static constexpr float kRowHeight = 76.8f;

    ProjectFilePanel();

    void SetUp();
    void ToggleProjectList();
    void BuildProjectList();
    void OpenListedProject(int32_t index);
    void CloseProjectList(VeltoEngine::GameObject* panel);
    void OpenEntryPanel(VeltoEngine::GameObject* panel);
    void SaveWithEnteredName(VeltoEngine::GameObject* panel);
    void CancelEntryPanel(VeltoEngine::GameObject* panel);
    void SaveAutosave();
    void DrawGui();
    managed::Ref<managed::IEnumerator> LoadProjectRoutine();
    managed::Ref<managed::IEnumerator> SaveProjectRoutine();
    managed::Ref<managed::IEnumerator> ToggleFlagLater(int32_t index);

    // The entered text as a file name inside the mode folder: path
    // separators, ".." and control characters replaced (empty stays empty).
    static std::string SanitiseEnteredName(const std::string& entered);
    // The date-and-time name, safe as a file name.
    static std::string DateTimeName();
    // `name` with the collision number: "(1)" put five characters before the
    // end the first time, "(i)" turned into "(i + 1)" afterwards.
    static std::string NextCollisionName(const std::string& name);

    managed::Ref<VeltoEngine::GameObject> editorHost;
    managed::Ref<TextAssetArray> builtInProjects;
    int32_t builtInCount = 0;
    managed::Ref<managed::String> modeFolder;
    int32_t appMode = 0;
    managed::Ref<managed::Array<bool>> flags;
    managed::Ref<NameList> filePaths;
    managed::Ref<NameList> fileNames;
    managed::Ref<ObjectList> listItems;
    int32_t selectedIndex = 0;
    bool isLoading = false;
    managed::Ref<managed::String> fileName;
    bool saveAsAutosave = false;
    managed::Ref<VeltoEngine::GameObject> loadingOverlay;
    managed::Ref<VeltoEngine::GameObject> savingOverlay;
    managed::Ref<ModeSwitchRecord> modeSwitchRecord;
    VeltoEngine::Rect guiBox{20.0f, 20.0f, 120.0f, 50.0f};
    // The list's content (its third ancestor is the list panel), the row
    // template and the name entry field.
    managed::Ref<VeltoEngine::GameObject> listContent;
    managed::Ref<VeltoEngine::GameObject> listPanel;
    managed::Ref<VeltoEngine::GameObject> rowTemplate;
    managed::Ref<VeltoEngine::GameObject> entryField;

private:
    void Start() { SetUp(); }
    bool QuitQuestionUp();
    bool GuidedMode();
    void LoadSelected();
};

// The handler of one row's button: opens the row's project.
class ProjectListRow final : public managed::Object
{
    MANAGED_CLASS(ProjectListRow, managed::Object)

public:
    void Open();

    managed::Ref<ProjectFilePanel> panel;
    int32_t index = 0;
};
} // namespace Frames
