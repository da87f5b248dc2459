#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/Mono/MonoManager.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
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
    std::vector<const char*> objectNames;
    std::vector<const char*> tags;
    std::vector<const char*> resources;
};

const std::vector<SceneUnderCheck>& ScenesUnderCheck()
{
    static const std::vector<SceneUnderCheck> scenes = {
        {"FrameEditor",
         &MakeFrameEditorDataFolderDescription,
         {Names::kModeSwitchRecordObjectName, Names::kDimBackgroundName,   Names::kSequenceHostName,      Names::kLeavingOverlayName,
          Names::kMessageLabelName,           Names::kLoadingOverlayName,  Names::kSavingOverlayName,     Names::kButtonParentName,
          Names::kSelectionHudObjectName,     Names::kOrientationHolderName, Names::kHandleRootName,      Names::kFigureName,
          Names::kFrameLabelName,             Names::kBackdropName,        Names::kBlockerName,           Names::kFreePartName,
          Names::kGhostFigureNames[0],        Names::kGhostFigureNames[1], Names::kGhostFigureNames[2],   Names::kGhostFigureNames[3],
          Names::kGhostLabelName,             Names::kSketchOverlayName,   Names::kFrameTimelineName,     Names::kFrameTimelineBName,
          Names::kPopupNames[0],              Names::kPopupNames[1],       Names::kPopupNames[2],         Names::kPopupNames[3],
          Names::kPoseStripName,              Names::kLibraryPanelName,    Names::kDeletePanelLabelName,  Names::kGuideSwitchName,
          Names::kKeyToggleObjectName,        Names::kHandleButtonTName,   Names::kHandleButtonRName,     Names::kFeedbackGraphicTName,
          Names::kFeedbackGraphicRName,       Names::kAlternateGraphicTName, Names::kAlternateGraphicRName, Names::kProjectPanelObjectName,
          Names::kMaxReachedPopupName,        Names::kSettingsObjectName,  Names::kEscapePanelName,       Names::kDragFeedbackObjectName,
          Names::kPivotReferenceName,         Names::kTurnHandleName,      Names::kMoveHandleName,        Names::kRigJointAName,
          Names::kRigJointBName,              Names::kRigJointCName,       Names::kRigJointDName,         Names::kRigJointLastName,
          Names::kLeftFootGoalName,           Names::kRightFootGoalName,   Names::kLeftHandGoalName,      Names::kRightHandGoalName,
          Names::kSpineGoalName,              Names::kBodyGoalName,        Names::kResetGoalsName},
         {Names::kFrameEditorTag, Names::kMainCameraTag, Names::kFigureRigTag, Names::kRootHandleTag, Names::kPosedFigureTag,
          Names::kGoalBoxCameraTag, Names::kGoalReferenceBodyTag, Names::kPartHandleTag, Names::kFigureHandleGroupTag},
         {Names::kFrameEditorTextsResource, Names::kHighlightMaterialPath, Names::kSelectionHighlightMaterialPath}},
        {"MainMenu", &MakeMainMenuDataFolderDescription, {Names::kLoadingIndicatorAName, Names::kLoadingIndicatorBName}, {Names::kMainCameraTag}, {}},
    };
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
    static const char* const kFaultMarks[] = {"error", "Error", "ERROR", "xception", "has no ", "missing", "Missing", "not found", "Unable to find"};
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

player_tests::ProgramRun RunPlayer(const std::string& data, const std::string& home, const std::string& folder)
{
    return player_tests::RunProgram(VELTO_PLAYER_PROGRAM, "--home '" + home + "' --data '" + data + "' --headless --api none --frames 30", folder);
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
    const player_tests::ProgramRun run = RunPlayer(DataFolder(), Path("home"), Path("."));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The player's own lines, on the cube folder.
    ASSERT_EQ(MakeDataFolder(MakeCubeDataFolderDescription(), "test", Path("Cube"), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    const player_tests::ProgramRun plain = RunPlayer(Path("Cube"), Path("cube-home"), Path("."));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::vector<std::string> faults = FaultLines(run.out + run.err, LinesOf(plain.out + plain.err));
    EXPECT_TRUE(faults.empty()) << scene.title << ": " << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0])
                                << "\n" << run.err;
}

TEST_P(ContentCheckTest, EveryNameTheScenesScriptsLookUpIsInIt)
{
    const SceneUnderCheck& scene = ScenesUnderCheck()[GetParam()];
    const DataFolderDescription description = scene.describe();
    std::set<std::string> names;
    std::set<std::string> tags;
    for (const SceneDescription& made : description.scenes)
        CollectNames(made.roots, names, tags);
    for (const char* name : scene.objectNames)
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

INSTANTIATE_TEST_SUITE_P(MadeScenes, ContentCheckTest, ::testing::Range<size_t>(0, 2),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(ScenesUnderCheck()[info.param].title); });
} // namespace
