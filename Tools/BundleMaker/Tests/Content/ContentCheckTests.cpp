#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorBProjectText.h"
#include "App/Frames/FrameProjectText.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/ProjectFilePanel.h"
#include "Host/ManagedRuntime/New.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppSplashScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The content check: each scene the data maker makes for the app runs in the
// built player without a renderer for 30 frames, every script's Start and
// Update with it, and logs no error, no exception and no missing name; and
// every name the scene's scripts look up is in the made scene.
namespace
{
namespace Names = ContentNames;

// A made scene and the names its scripts find it by.
struct SceneUnderCheck
{
    const char* title;
    DataFolderDescription (*describe)();
    std::vector<std::string> objectNames;
    std::vector<const char*> tags;
    std::vector<const char*> resources;
    // The app mode the scene opens in (the menu stores it before loading
    // the scene); 0 for none.
    int appMode;
    // Scripted touches of a second run (the player's events), empty for
    // none.
    std::string (*touches)();
};

// The player's screen in the checks: 900 x 600 points at scale 1.
constexpr const char* kCheckScreen = "900x600@1";
const Vector2f kCheckScreenSize(900.0f, 600.0f);

// A tap at the centre of the frame editor's button `index` (screen points
// from the top left corner).
std::string TapFrameEditorButton(size_t index, float at)
{
    const Vector2f centre = FrameEditorButtonCentre(index, kCheckScreenSize);
    const std::string x = std::to_string(static_cast<int>(centre.x));
    const std::string y = std::to_string(static_cast<int>(centre.y));
    return std::to_string(at) + " touch began id=1 x=" + x + " y=" + y + "\n" + std::to_string(at + 0.1f) + " touch ended id=1 x=" + x +
           " y=" + y + "\n";
}

size_t FrameEditorButtonIndex(const char* handler)
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == handler)
            return i;
    return kFrameEditorButtonCount;
}

// A finger on the part's middle moving `rise` points up in 20 steps of 0.05 s.
std::string DragFigurePart(const char* bone, float at, float rise)
{
    const Vector2f start = FrameEditorScreenPoint(PosableFigurePartCentre(bone), kCheckScreenSize);
    const auto point = [&](float y)
    { return " x=" + std::to_string(static_cast<int>(start.x)) + " y=" + std::to_string(static_cast<int>(y)) + "\n"; };
    std::string feed = std::to_string(at) + " touch began id=1" + point(start.y);
    for (int step = 1; step <= 20; ++step)
        feed += std::to_string(at + 0.05f * static_cast<float>(step)) + " touch moved id=1" +
                point(start.y - rise * static_cast<float>(step) / 20.0f);
    return feed + std::to_string(at + 1.1f) + " touch ended id=1" + point(start.y - rise);
}

// A part turned about its pivot and a segment turned about its own axes,
// next frame twice and previous once: the editor steps, stores and shows its
// ghosts.
std::string FrameEditorSteps()
{
    return DragFigurePart("LeftUpperLeg", 0.3f, 60.0f) + DragFigurePart("RightForearm", 1.6f, 40.0f) +
           TapFrameEditorButton(FrameEditorButtonIndex("GoToNextFrame"), 2.9f) +
           TapFrameEditorButton(FrameEditorButtonIndex("GoToNextFrame"), 3.2f) +
           TapFrameEditorButton(FrameEditorButtonIndex("GoToPreviousFrame"), 3.5f);
}

// The tour scenes of modes 1, 3 and 4 are the mode-2 one with their own
// sequence in place of sequence 2 (sequence 1 with its second pointer), and
// those of modes 6 and 7 the mode-2 one without a sequence: they are checked
// for the same names.
std::vector<SceneUnderCheck> WithModeOneTour(std::vector<SceneUnderCheck> scenes)
{
    for (const SceneUnderCheck& scene : scenes)
        if (std::string(scene.title) == "PoseModeTwo")
        {
            SceneUnderCheck one = scene;
            one.title = "PoseModeOne";
            one.describe = &MakeModeOneTourDataFolderDescription;
            one.objectNames.push_back(kTourSecondPointerName);
            one.appMode = 1;
            SceneUnderCheck three = scene;
            three.title = "PoseModeThree";
            three.describe = &MakeModeThreeTourDataFolderDescription;
            three.appMode = 3;
            SceneUnderCheck four = scene;
            four.title = "PoseModeFour";
            four.describe = &MakeModeFourTourDataFolderDescription;
            four.appMode = 4;
            // The scenes of modes 6 and 7 carry no tour member.
            SceneUnderCheck six = scene;
            six.title = "PoseModeSix";
            six.describe = &MakeModeSixDataFolderDescription;
            six.appMode = 6;
            SceneUnderCheck seven = scene;
            seven.title = "PoseModeSeven";
            seven.describe = &MakeModeSevenDataFolderDescription;
            seven.appMode = 7;
            scenes.push_back(one);
            scenes.push_back(three);
            scenes.push_back(four);
            scenes.push_back(six);
            scenes.push_back(seven);
            break;
        }
    return scenes;
}

const std::vector<SceneUnderCheck>& ScenesUnderCheck()
{
    static const std::vector<SceneUnderCheck> scenes = WithModeOneTour({
        {"FrameEditor",
         &MakeFrameEditorDataFolderDescription,
         {Names::kModeSwitchRecordObjectName, Names::kDimBackgroundName, Names::kSequenceHostName, Names::kLeavingOverlayName,
          Names::kMessageLabelName, Names::kLoadingOverlayName, Names::kSavingOverlayName, Names::kButtonParentName,
          Names::kSelectionHudObjectName, Names::kOrientationHolderName, Names::kHandleRootName, Names::kFigureName, Names::kFrameLabelName,
          Names::kBackdropName, Names::kBlockerName, Names::kFreePartName, Names::kGhostFigureNames[0], Names::kGhostFigureNames[1],
          Names::kGhostFigureNames[2], Names::kGhostFigureNames[3], Names::kGhostLabelName, Names::kSketchOverlayName,
          Names::kFrameTimelineName, Names::kFrameTimelineBName, Names::kPopupNames[0], Names::kPopupNames[1], Names::kPopupNames[2],
          Names::kPopupNames[3], Names::kPoseStripName, Names::kLibraryPanelName, Names::kDeletePanelLabelName, Names::kGuideSwitchName,
          Names::kKeyToggleObjectName, Names::kHandleButtonTName, Names::kHandleButtonRName, Names::kFeedbackGraphicTName,
          Names::kFeedbackGraphicRName, Names::kAlternateGraphicTName, Names::kAlternateGraphicRName, Names::kProjectPanelObjectName,
          Names::kMaxReachedPopupName, Names::kSettingsObjectName, Names::kEscapePanelName, Names::kDragFeedbackObjectName,
          Names::kPivotReferenceName, Names::kTurnHandleName, Names::kMoveHandleName, Names::kRigJointAName, Names::kRigJointBName,
          Names::kRigJointCName, Names::kRigJointDName, Names::kRigJointLastName, Names::kLeftFootGoalName, Names::kRightFootGoalName,
          Names::kLeftHandGoalName, Names::kRightHandGoalName, Names::kSpineGoalName, Names::kBodyGoalName, Names::kResetGoalsName,
          // The objects the data maker hands the scripts through their
          // fields, and the buttons' listeners' target.
          Names::kFrameEditorObjectName, Names::kEditorCanvasName, Names::kRecordIndicatorName, Names::kIkGoalsObjectName,
          Names::kRigPointsObjectName, Names::kSelectionFrameName, Names::kSelectionIndicatorTName, Names::kSelectionIndicatorRName,
          Names::kRangeBarObjectName, Names::kPreviousFrameButtonName, Names::kNextFrameButtonName, Names::kPlayFrameButtonName,
          Names::kExportButtonName, Names::kRecordButtonName, Names::kUndoButtonName, Names::kInsertFrameButtonName,
          Names::kDeleteFrameButtonName, Names::kResetPoseButtonName, Names::kEditorMenuButtonName, Names::kProjectsButtonName,
          std::string(Names::kRigPointNamePrefix) + "1", std::string(Names::kRigPointNamePrefix) + "5",
          std::string("LeftUpperLeg") + Names::kPartHandleSuffix},
         {Names::kFrameEditorTag, Names::kMainCameraTag, Names::kFigureRigTag, Names::kRootHandleTag, Names::kPosedFigureTag,
          Names::kGoalBoxCameraTag, Names::kGoalReferenceBodyTag, Names::kPartHandleTag, Names::kFigureHandleGroupTag,
          // The camera rig's pivot and the touch orbit camera's object.
          Names::kFigurePivotTag, Names::kSecondCameraTag},
         {Names::kFrameEditorTextsResource, Names::kHighlightMaterialPath, Names::kSelectionHighlightMaterialPath},
         5,
         &FrameEditorSteps},
        {"PoseModeTwo",
         &MakeSecondEditorTourDataFolderDescription,
         {Names::kModeSwitchRecordObjectName,
          Names::kMenuButtonNames[0],
          Names::kMenuButtonNames[1],
          Names::kMenuButtonNames[2],
          Names::kModalOverlayName,
          Names::kBusyObjectName,
          Names::kSketchModeObjectName,
          Names::kMenuPanelObjectName,
          Names::kFigurePivotName,
          Names::kSelectablesRootName,
          Names::kSelectionHudObjectName,
          Names::kDemoPointerName,
          Names::kEditingPanelName,
          Names::kFigureName,
          Names::kFrameLabelName,
          Names::kBackdropName,
          Names::kBlockerName,
          Names::kFollowerName,
          Names::kMarkerName,
          Names::kGhostFigureNames[0],
          Names::kGhostFigureNames[1],
          Names::kGhostFigureNames[2],
          Names::kGhostFigureNames[3],
          Names::kGhostLabelName,
          Names::kSketchOverlayName,
          Names::kKeyToggleObjectName,
          Names::kFrameTimelineName,
          Names::kFrameTimelineBName,
          Names::kPopupNames[0],
          Names::kPopupNames[1],
          Names::kPopupNames[2],
          Names::kPopupNames[3],
          Names::kPoseStripName,
          Names::kLibraryPanelName,
          Names::kHandleButtonTName,
          Names::kHandleButtonRName,
          Names::kFeedbackGraphicTName,
          Names::kFeedbackGraphicRName,
          Names::kAlternateGraphicTName,
          Names::kAlternateGraphicRName,
          Names::kModeDialogName,
          Names::kEscapePanelName,
          Names::kSequenceHostName},
         {Names::kFrameEditorTag, Names::kMainCameraTag, Names::kPosedFigureTag, Names::kMenuTag, Names::kFigurePivotTag},
         {Names::kFrameEditorTextsResource, Names::kHighlightMaterialPath},
         2,
         nullptr},
        {"MainMenu",
         &MakeMainMenuDataFolderDescription,
         {Names::kLoadingIndicatorAName, Names::kLoadingIndicatorBName, Names::kMenuCanvasName, Names::kMovieScreenName,
          Names::kModeButtonNames[1], Names::kModeButtonNames[2], Names::kModeButtonNames[3], Names::kModeButtonNames[4],
          Names::kModeButtonNames[5]},
         {Names::kMainCameraTag},
         {},
         0,
         nullptr},
        {"Splash",
         &MakeSplashDataFolderDescription,
         {Names::kSplashCanvasName, Names::kSplashScreenAName, Names::kSplashScreenBName, Names::kSplashScreenCName},
         {Names::kMainCameraTag},
         {},
         0,
         nullptr},
    });
    return scenes;
}

void CollectNames(const std::vector<GameObjectDescription>& objects, std::set<std::string>& names, std::set<std::string>& tags)
{
    for (const GameObjectDescription& object : objects)
    {
        names.insert(object.name);
        if (!object.tag.empty())
            tags.insert(object.tag);
        CollectNames(object.children, names, tags);
    }
}

// A log line without the program's name and process number.
std::string WithoutProcess(const std::string& line)
{
    const size_t mark = line.find("] ");
    return line.rfind("velto-player[", 0) == 0 && mark != std::string::npos ? line.substr(mark + 2) : line;
}

std::set<std::string> LinesOf(const std::string& log)
{
    std::set<std::string> lines;
    std::istringstream stream(log);
    std::string line;
    while (std::getline(stream, line))
        lines.insert(WithoutProcess(line));
    return lines;
}

// The log lines that fail the check: errors, exceptions and what the app's
// scripts say when a name finds nothing, beyond what the player logs for a
// folder without the app's scenes (its own start-up's lines).
std::vector<std::string> FaultLines(const std::string& log, const std::set<std::string>& baseline)
{
    static const char* const kFaultMarks[] = {"error",   "Error",   "ERROR",     "xception",      "has no ",
                                              "missing", "Missing", "not found", "Unable to find"};
    std::vector<std::string> faults;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        if (baseline.count(WithoutProcess(line)) != 0)
            continue;
        for (const char* mark : kFaultMarks)
            if (line.find(mark) != std::string::npos)
            {
                faults.push_back(line);
                break;
            }
    }
    return faults;
}

// `length` is the run's end: "--frames N" or "--seconds T".
player_tests::ProgramRun RunPlayer(const std::string& data, const std::string& home, const std::string& folder,
                                   const std::string& events = {}, const std::string& length = "--frames 30")
{
    return player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                    "--home '" + home + "' --data '" + data + "' --headless --api none " + length + " --screen " +
                                        kCheckScreen + (events.empty() ? std::string() : " --events '" + events + "'"),
                                    folder);
}

// The preference store the player keeps under its home, holding the app
// mode.
void StoreAppMode(const std::string& home, int mode)
{
    std::filesystem::create_directories(home + "/Library/Preferences");
    std::ofstream(home + "/Library/Preferences/velto-user-defaults.json")
        << R"({"format":"velto-user-defaults","version":1,"entries":{")" << Names::kAppModeKey << R"(":{"i":)" << mode << "}}}";
}

class ContentCheckTest : public BundleMakerTest, public ::testing::WithParamInterface<size_t>
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = VeltoApp::GetPlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
};

TEST_P(ContentCheckTest, TheSceneRunsThirtyFramesWithoutAnErrorOrAMissingName)
{
    const SceneUnderCheck& scene = ScenesUnderCheck()[GetParam()];
    std::string error;
    ASSERT_EQ(MakeDataFolder(scene.describe(), "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    if (scene.appMode != 0)
        StoreAppMode(Path("home"), scene.appMode);
    const player_tests::ProgramRun run = RunPlayer(DataFolder(), Path("home"), Path("."));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The player's own lines, on the cube folder.
    ASSERT_EQ(MakeDataFolder(MakeCubeDataFolderDescription(), "test", Path("Cube"), ArchiveMode::kNone, false, error),
              MakeFolderResult::kMade)
        << error;
    const player_tests::ProgramRun plain = RunPlayer(Path("Cube"), Path("cube-home"), Path("."));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::set<std::string> baseline = LinesOf(plain.out + plain.err);
    const std::vector<std::string> faults = FaultLines(run.out + run.err, baseline);
    EXPECT_TRUE(faults.empty()) << scene.title << ": " << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0])
                                << "\n"
                                << run.err;
    if (scene.touches == nullptr)
        return;
    // Again with the scene's scripted touches.
    const std::string events = Path("touches.txt");
    std::ofstream(events) << scene.touches();
    if (scene.appMode != 0)
        StoreAppMode(Path("touched-home"), scene.appMode);
    // Past the last touch on the run's virtual clock.
    const player_tests::ProgramRun touched = RunPlayer(DataFolder(), Path("touched-home"), Path("."), events, "--seconds 4");
    EXPECT_EQ(touched.exitCode, 0) << touched.err;
    const std::vector<std::string> touchFaults = FaultLines(touched.out + touched.err, baseline);
    EXPECT_TRUE(touchFaults.empty()) << scene.title << " touched: " << touchFaults.size()
                                     << " fault lines, the first: " << (touchFaults.empty() ? "" : touchFaults[0]) << "\n"
                                     << touched.err;
}

TEST_P(ContentCheckTest, EveryNameTheScenesScriptsLookUpIsInIt)
{
    const SceneUnderCheck& scene = ScenesUnderCheck()[GetParam()];
    const DataFolderDescription description = scene.describe();
    std::set<std::string> names;
    std::set<std::string> tags;
    for (const SceneDescription& made : description.scenes)
        CollectNames(made.roots, names, tags);
    for (const std::string& name : scene.objectNames)
        EXPECT_EQ(names.count(name), 1u) << scene.title << " has no object named " << name;
    for (const char* tag : scene.tags)
    {
        EXPECT_EQ(tags.count(tag), 1u) << scene.title << " has no object tagged " << tag;
        bool numbered = false;
        for (const Names::NumberedName& entry : Names::kTags)
            numbered = numbered || std::string(entry.name) == tag;
        EXPECT_TRUE(numbered) << "the made tag table lacks " << tag;
    }
    std::set<std::string> resources;
    for (const AssetDescription& asset : description.assets)
        if (!asset.resourcePath.empty())
            resources.insert(asset.resourcePath);
    for (const char* resource : scene.resources)
        EXPECT_EQ(resources.count(resource), 1u) << scene.title << " has no resource " << resource;
}

// Every stored listener of the scene's buttons names a method its target's
// class has: a listener whose method is missing calls nothing, silently.
void CollectListeners(const std::vector<GameObjectDescription>& objects, std::vector<std::pair<std::string, std::string>>& listeners)
{
    static const std::regex stored(R"re("m_TargetObject": \{"gameObject": "[^"]*", "component": "([^"]*)"\}, "m_TargetMethod": "([^"]*)")re");
    for (const GameObjectDescription& object : objects)
    {
        for (const ComponentDescription& component : object.components)
            for (std::sregex_iterator at(component.fields.begin(), component.fields.end(), stored), end; at != end; ++at)
                listeners.push_back({(*at)[1].str(), (*at)[2].str()});
        CollectListeners(object.children, listeners);
    }
}

TEST_P(ContentCheckTest, EveryButtonListenerCallsAMethodItsTargetsClassHas)
{
    const SceneUnderCheck& scene = ScenesUnderCheck()[GetParam()];
    const DataFolderDescription description = scene.describe();
    // The making registers the app's assemblies with the managed runtime.
    std::string error;
    ASSERT_EQ(MakeDataFolder(description, "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    std::vector<std::pair<std::string, std::string>> listeners;
    for (const SceneDescription& made : description.scenes)
        CollectListeners(made.roots, listeners);
    // The editors' scenes have buttons; the menu's buttons are objects, the
    // splash has none.
    if (std::string(scene.title) != Names::kMainMenuSceneName && std::string(scene.title) != Names::kSplashSceneName)
    {
        EXPECT_FALSE(listeners.empty()) << scene.title << " has no button listener";
    }
    for (const auto& [className, method] : listeners)
    {
        const size_t dot = className.rfind('.');
        if (dot == std::string::npos)
            continue;
        const managed::Class* klass = nullptr;
        for (const managed::AssemblyRegistration& assembly : VeltoApp::GetPlayerAssemblies())
            if (const managed::Image* image = managed::FindImage(assembly.fileName); image != nullptr && klass == nullptr)
                klass = image->FindClass(className.substr(0, dot).c_str(), className.substr(dot + 1).c_str());
        ASSERT_NE(klass, nullptr) << "no assembly holds " << className;
        const bool found = klass->FindMethodInHierarchy(method.c_str()) != nullptr;
        EXPECT_TRUE(found) << scene.title << ": a button's listener calls " << className << "." << method << ", which the class lacks";
    }
}

TEST_P(ContentCheckTest, TwoMakingsOfTheSceneGiveTheSameBytes)
{
    const SceneUnderCheck& scene = ScenesUnderCheck()[GetParam()];
    std::vector<MadeFile> first;
    std::vector<MadeFile> second;
    std::string error;
    ASSERT_TRUE(MakeDataFolderFiles(scene.describe(), "test", ArchiveMode::kNone, first, error)) << error;
    ASSERT_TRUE(MakeDataFolderFiles(scene.describe(), "test", ArchiveMode::kNone, second, error)) << error;
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_TRUE(first[i].bytes.size() == second[i].bytes.size() &&
                    std::equal(first[i].bytes.begin(), first[i].bytes.end(), second[i].bytes.begin()))
            << first[i].name << " differs between two makings";
    }
}

// The first editor's built-in projects, as the project file panel hands
// them to the editor: the editor's project reader takes each whole, one
// stored frame per line, each frame with a place and turn for every
// transform of the edited figure below it (the editor's bone list) and the
// editor's three positioned parts; the reference turn comes out as the
// figure's own (none) once the reader adds the built-in projects' 270
// degrees; the posed bones turn between the frames. The panel offers them
// in order.
using SampleProjectTest = ContentCheckTest;

size_t CountBelow(const GameObjectDescription& object)
{
    size_t count = 1;
    for (const GameObjectDescription& child : object.children)
        count += CountBelow(child);
    return count;
}

// The objects of a scene carrying a tag, each before its children, depth
// first (the order in which they activate).
void CollectTagged(const GameObjectDescription& object, const std::string& tag, std::vector<std::string>& names)
{
    if (object.tag == tag)
        names.push_back(object.name);
    for (const GameObjectDescription& child : object.children)
        CollectTagged(child, tag, names);
}

// The first editor's menu panel is its help screens, opened by the Help
// button alone; the message the editor shows as it opens the panel names
// what opened, the button's caption.
TEST(FrameEditorTextTableTest, TheMessageShownAsTheMenuPanelOpensIsTheHelpButtonsCaption)
{
    std::vector<std::string> openers;
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == "ToggleMenuPanel")
            openers.push_back(kFrameEditorButtons[i].caption);
    ASSERT_EQ(openers, std::vector<std::string>{"Help"}) << "the buttons that open the menu panel";
    std::istringstream table(FrameEditorTextTable());
    std::string line;
    std::vector<std::string> shown;
    const std::string key = std::string(Frames::FrameEditorATexts::kMenuOpenKey) + ":";
    while (std::getline(table, line))
        if (line.compare(0, key.size(), key) == 0)
            shown.push_back(line.substr(key.size()));
    EXPECT_EQ(shown, openers) << "the text shown as the menu panel opens";
}

TEST_F(SampleProjectTest, TheEditorsProjectReaderTakesEveryBuiltInProjectWhole)
{
    // The making starts the managed runtime the reader runs on.
    std::string error;
    ASSERT_EQ(MakeDataFolder(MakeFrameEditorDataFolderDescription(), "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade)
        << error;
    const SceneDescription scene = MakeFrameEditorSceneDescription();
    const GameObjectDescription* holder = nullptr;
    for (const GameObjectDescription& root : scene.roots)
        if (root.name == Names::kOrientationHolderName)
            holder = &root;
    ASSERT_NE(holder, nullptr);
    const GameObjectDescription* figure = nullptr;
    for (const GameObjectDescription& child : holder->children)
        if (child.name == Names::kFigureName)
            figure = &child;
    ASSERT_TRUE(figure != nullptr && !figure->children.empty());
    // The editor's first positioned part, its bone list's first entry.
    ASSERT_EQ(figure->children.front().name, Frames::FramesTexts::kRootPartName);
    const size_t boneCount = CountBelow(figure->children.front());
    ASSERT_LE(boneCount, static_cast<size_t>(Frames::FrameSnapshot::kBoneCapacity));
    // The parts whose turns the second editor's frames hold, all of them the
    // figure's.
    std::vector<std::string> rotationParts;
    for (const GameObjectDescription& root : MakeSecondEditorTourSceneDescription().roots)
        CollectTagged(root, Names::kRotationPartTag, rotationParts);
    std::vector<std::string> figureParts;
    CollectTagged(*figure, Names::kRotationPartTag, figureParts);
    EXPECT_TRUE(figureParts.empty()) << "the first editor's scene tags " << figureParts.size() << " parts";
    ASSERT_GE(rotationParts.size(), 10u);
    ASSERT_LE(rotationParts.size(), static_cast<size_t>(Frames::FrameSnapshot::kPartCapacity));

    const std::vector<FrameEditorSampleProject> samples = MakeFrameEditorSampleProjects();
    // As many as the longest list shows (mode 4's).
    int32_t rows = 0;
    for (int mode = Names::kFirstAppMode; mode <= Names::kLastAppMode; ++mode)
        rows = std::max(rows, Frames::ProjectFilePanel::BuiltInRowCount(mode));
    ASSERT_EQ(samples.size(), static_cast<size_t>(rows)) << "every built-in row of every mode's list holds a project";
    for (const FrameEditorSampleProject& sample : samples)
    {
        SCOPED_TRACE(sample.name);
        managed::Ref<Frames::FrameEditorA::SnapshotList> frames = managed::New<Frames::FrameEditorA::SnapshotList>();
        managed::Ref<Frames::FrameEditorA::TextList> texts = managed::New<Frames::FrameEditorA::TextList>();
        frames->Add(managed::New<Frames::FrameSnapshot>());
        texts->Add(managed::String::Create(""));
        const Frames::ProjectTextHeader header = Frames::ReadProjectText(managed::String::Create(sample.text).Get(), true, frames.Get(), texts.Get());
        ASSERT_GE(header.frameCount, 2);
        EXPECT_EQ(header.entryCount, header.frameCount + 1);
        EXPECT_EQ(managed::String::ToUTF8(header.sound.Get()), Frames::FramesTexts::kNoSoundMarker);
        ASSERT_EQ(frames->GetCount(), header.entryCount);
        const std::string firstLine = managed::String::ToUTF8(texts->GetItem(1).Get()).c_str();
        EXPECT_EQ(static_cast<size_t>(std::count(firstLine.begin(), firstLine.begin() + static_cast<std::ptrdiff_t>(firstLine.find('#')), '*')) + 1,
                  boneCount);
        bool turned = false;
        for (int32_t f = 1; f < frames->GetCount(); ++f)
        {
            Frames::FrameSnapshot& frame = *frames->GetItem(f);
            EXPECT_TRUE(frame.edited);
            const VeltoEngine::Quaternion reference = frame.referenceRotation;
            EXPECT_NEAR(std::fabs(reference.w), 1.0f, 1e-4f) << "frame " << f << "'s reference turn is the figure's own";
            // The figure's root stands where the made scene has it.
            EXPECT_NEAR((*frame.partPositions)[0].y, (*frame.bonePositions)[0].y, 1e-4f);
            for (size_t b = 0; b < boneCount && f > 1; ++b)
            {
                const VeltoEngine::Quaternion a = (*frames->GetItem(1)->boneRotations)[static_cast<int32_t>(b)];
                const VeltoEngine::Quaternion c = (*frame.boneRotations)[static_cast<int32_t>(b)];
                turned = turned || std::fabs(a.x * c.x + a.y * c.y + a.z * c.z + a.w * c.w) < 0.999f;
            }
        }
        EXPECT_TRUE(turned) << "the frames pose the figure differently";

        // The second editor (the scenes of modes 1 to 4) reads it whole too.
        const Frames::ProjectTextB second = Frames::ReadProjectTextB(sample.text, managed::New<Frames::FrameSnapshot>().Get(),
                                                                     managed::String::Create("").Get());
        EXPECT_EQ(second.error, "") << "line " << second.errorLine;
        EXPECT_EQ(second.frameCount, header.frameCount);
        EXPECT_EQ(second.frames ? second.frames->GetCount() : 0, header.entryCount);
        // Each frame line holds a turn for every one of its tagged parts,
        // and the frames turn them differently.
        // The text's fourth line is its first frame's.
        std::istringstream textLines(sample.text);
        std::string line;
        for (int k = 0; k < 4; ++k)
            std::getline(textLines, line);
        std::vector<std::string> sections;
        std::istringstream split(line);
        for (std::string section; std::getline(split, section, '#');)
            sections.push_back(section);
        ASSERT_EQ(sections.size(), 5u) << line;
        EXPECT_EQ(static_cast<size_t>(std::count(sections[2].begin(), sections[2].end(), ',')) + 1, 4 * rotationParts.size())
            << sections[2];
        bool partTurned = false;
        for (int32_t f = 2; second.frames && f < second.frames->GetCount(); ++f)
            for (size_t j = 0; j < rotationParts.size(); ++j)
            {
                const VeltoEngine::Quaternion a = (*second.frames->GetItem(1)->partRotations)[static_cast<int32_t>(j)];
                const VeltoEngine::Quaternion c = (*second.frames->GetItem(f)->partRotations)[static_cast<int32_t>(j)];
                partTurned = partTurned || std::fabs(a.x * c.x + a.y * c.y + a.z * c.z + a.w * c.w) < 0.999f;
            }
        EXPECT_TRUE(partTurned) << "the frames turn the second editor's parts differently";
    }

    // The made folder holds them under the resources, beside the text table.
    std::set<std::string> resources;
    for (const AssetDescription& asset : MakeFrameEditorDataFolderDescription().assets)
        resources.insert(asset.resourcePath);
    for (const FrameEditorSampleProject& sample : samples)
        EXPECT_EQ(resources.count(std::string("Projects/FrameEditor/") + sample.name), 1u) << sample.name;
}

INSTANTIATE_TEST_SUITE_P(MadeScenes, ContentCheckTest, ::testing::Range<size_t>(0, ScenesUnderCheck().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(ScenesUnderCheck()[info.param].title); });
// The second editor's scene of app mode 2, on its own (no tour pending, the
// view camera at rest), through the player with the OpenGL ES device: the
// free part's tethered handle rests on its tether's end, so no tether shows;
// a finger drags the handle 60 points up and holds it, and the tether runs
// from the handle down to the end; after the release it stays (the line
// follows the handle every frame).
using TetherPlayerTest = ContentCheckTest;

struct Shot
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

Shot ReadShot(const std::string& path)
{
    Shot shot;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return shot;
    image.format = PNG_FORMAT_RGBA;
    shot.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, shot.rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return Shot{};
    }
    shot.width = image.width;
    shot.height = image.height;
    return shot;
}

// The tether is unlit and bright in red and blue; the lit figure, the knob
// and the blue background are not.
bool TetherAt(const Shot& shot, int x, int y)
{
    if (x < 0 || y < 0 || x >= static_cast<int>(shot.width) || y >= static_cast<int>(shot.height))
        return false;
    const uint8_t* at = &shot.rgba[(static_cast<size_t>(y) * shot.width + static_cast<size_t>(x)) * 4];
    return at[0] > 240 && at[2] > 240;
}

bool TetherNear(const Shot& shot, const Vector2f& point)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (TetherAt(shot, static_cast<int>(point.x) + dx, static_cast<int>(point.y) + dy))
                return true;
    return false;
}

TEST_F(TetherPlayerTest, DraggingTheTetheredHandleDrawsItsTetherToTheEnd)
{
    std::string error;
    ASSERT_EQ(MakeDataFolder(MakeSecondEditorTourDataFolderDescription(), "test", DataFolder(), ArchiveMode::kNone, false, error),
              MakeFolderResult::kMade)
        << error;
    const Vector2f rest = FrameEditorScreenPoint(PosableFigureTetherHandlePosition(), kCheckScreenSize);
    const Vector2f held(rest.x, rest.y - 60.0f);
    const auto touch = [](float at, const char* phase, const Vector2f& point)
    {
        char line[96];
        std::snprintf(line, sizeof(line), "%.3f touch %s id=1 x=%ld y=%ld\n", at, phase, std::lround(point.x), std::lround(point.y));
        return std::string(line);
    };
    std::string feed = touch(1.0f, "began", rest);
    for (int tick = 1; tick <= 20; ++tick)
        feed += touch(1.0f + static_cast<float>(tick) / 30.0f, "moved", Vector2f(rest.x, rest.y - 3.0f * static_cast<float>(tick)));
    feed += touch(2.5f, "ended", held) + "3.500 quit\n";
    std::ofstream(Path("tether.txt")) << feed;
    const player_tests::ProgramRun run = player_tests::RunProgram(
        VELTO_PLAYER_PROGRAM,
        "--home '" + Path("home") + "' --data '" + DataFolder() + "' --headless --api gles3 --screen " + kCheckScreen + " --events '" +
            Path("tether.txt") + "' --screenshot-every 15 --out '" + Path("shots") + "'",
        Path("."));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("xception"), std::string::npos) << run.err;
    // Frame 15 (0.5 s) before the press, 60 (2 s) while the finger holds the
    // handle, 90 (3 s) after the release.
    const Shot before = ReadShot(Path("shots/frame_000015.png"));
    const Shot holding = ReadShot(Path("shots/frame_000060.png"));
    const Shot released = ReadShot(Path("shots/frame_000090.png"));
    for (const Shot* shot : {&before, &holding, &released})
        ASSERT_EQ(shot->width, static_cast<uint32_t>(kCheckScreenSize.x));
    // Between the handle's two places, clear of the knob at either end, and
    // nowhere beside them.
    for (float along : {0.35f, 0.5f, 0.65f})
    {
        const Vector2f point = rest + (held - rest) * along;
        EXPECT_FALSE(TetherNear(before, point)) << "before the press, at y " << point.y;
        EXPECT_TRUE(TetherNear(holding, point)) << "while held, at y " << point.y;
        EXPECT_TRUE(TetherNear(released, point)) << "after the release, at y " << point.y;
        EXPECT_FALSE(TetherNear(holding, point + Vector2f(30.0f, 0.0f))) << "beside the tether, at y " << point.y;
        EXPECT_FALSE(TetherNear(holding, point - Vector2f(30.0f, 0.0f))) << "beside the tether, at y " << point.y;
    }
}
} // namespace
