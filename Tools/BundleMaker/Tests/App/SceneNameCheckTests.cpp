#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Frames/FramesTexts.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/Tests/BundleMakerCommandLineTestSupport.h"

// Every scene the app's code loads by name is a scene of the made build: the
// check reads the app's sources (outside their tests) for the calls that load
// a scene by name, reads each call's name down to the names table it comes
// from, and asks the made build settings for it with the engine's own
// look-up. A mode scene (the mode table) is asked for wherever the made app
// opens that mode: a mode button of the made menu, or a target of the
// editors' mode switch (the tours' modes, whose hand-overs return to the
// mode they were asked from). A call whose name the check cannot read fails,
// naming the file and line: a scene name must come from the names table.
namespace
{
namespace Names = ContentNames;

// The calls that load a scene by name: the engine's, and the editors' loader
// and its guard, which hand their name on.
const std::regex kLoadCall(R"(\b(LoadLevelByName|LoadSceneByNameAndMode|LoadScene|LoadSceneOrStay)\s*\()");
// The texts that wrap a name without changing it.
const std::regex kWrapper(R"(^(?:managed::)?(?:String::Create|MenuText|SplashText|TouchText)\s*\((.*)\)$)");
const std::regex kModeTable(R"(^(?:ContentNames::|Names::)?ModeSceneName\s*\(.*\)$)");
const std::regex kLiteral(R"re(^"([^"\\]*)"$)re");
const std::regex kQualifiedName(R"(^(?:\w+::)*(k\w+)$)");
const std::regex kLocalName(R"(^[a-z]\w*$)");
// The mode table's entries stand for the modes the made app opens.
constexpr const char* kModeTableMark = "(mode table)";

// The named constants a scene name is spelled by in the app, by their last
// name.
const std::map<std::string, std::string>& KnownSceneConstants()
{
    static const std::map<std::string, std::string> known = {
        {"kMainMenuSceneName", Names::kMainMenuSceneName},
        {"kDelayedSceneName", Frames::FrameEditorBTexts::kDelayedSceneName},
        {"kFrameEditorTourSceneName", Names::kFrameEditorTourSceneName},
    };
    return known;
}

struct SceneAsk
{
    std::string where;
    // A scene name, or kModeTableMark.
    std::string scene;
};

std::string WithoutLineComments(const std::string& text)
{
    std::string out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        bool quoted = false;
        for (size_t i = 0; i + 1 < line.size(); ++i)
        {
            if (line[i] == '"' && (i == 0 || line[i - 1] != '\\'))
                quoted = !quoted;
            if (!quoted && line[i] == '/' && line[i + 1] == '/')
            {
                line.erase(i);
                break;
            }
        }
        out += line + "\n";
    }
    return out;
}

std::string Trimmed(std::string text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    return text.substr(first);
}

// The call's first argument: the text from `open` (just after the opening
// bracket) to the top-level comma or the closing bracket.
std::string FirstArgument(const std::string& text, size_t open)
{
    int depth = 0;
    bool quoted = false;
    for (size_t i = open; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"' && text[i - 1] != '\\')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == '(')
            ++depth;
        else if (c == ')' && depth-- == 0)
            return Trimmed(text.substr(open, i - open));
        else if (c == ',' && depth == 0)
            return Trimmed(text.substr(open, i - open));
    }
    return "";
}

size_t LineAt(const std::string& text, size_t offset)
{
    return static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n')) + 1;
}

// Reads the name of `expression` (met at `offset` of `text`) down to scene
// names; false when it cannot. A parameter a loader hands on adds nothing:
// its callers are calls of their own.
bool ResolveScene(const std::string& expression, const std::string& text, size_t offset, std::vector<std::string>& scenes, int depth = 0)
{
    std::string e = Trimmed(expression);
    if (e.size() > 6 && e.compare(e.size() - 6, 6, ".Get()") == 0)
        e = Trimmed(e.substr(0, e.size() - 6));
    std::smatch match;
    if (depth > 8)
        return false;
    if (std::regex_match(e, match, kWrapper))
        return ResolveScene(match[1].str(), text, offset, scenes, depth + 1);
    if (std::regex_match(e, kModeTable))
    {
        scenes.push_back(kModeTableMark);
        return true;
    }
    if (std::regex_match(e, match, kLiteral))
    {
        scenes.push_back(match[1].str());
        return true;
    }
    if (std::regex_match(e, match, kQualifiedName))
    {
        const auto known = KnownSceneConstants().find(match[1].str());
        if (known == KnownSceneConstants().end())
            return false;
        scenes.push_back(known->second);
        return true;
    }
    if (!std::regex_match(e, kLocalName))
        return false;
    // A loader's own parameter, handed on.
    const std::regex parameter("\\b(?:LoadScene|LoadSceneOrStay)\\s*\\([^;{)]*\\*\\s*" + e + "\\s*\\)");
    if (std::regex_search(text, parameter))
        return true;
    // A local: its last assignment before the call.
    const std::regex assigned("\\b" + e + "\\s*=\\s*([^;=][^;]*);");
    std::string initial;
    for (auto it = std::sregex_iterator(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), assigned);
         it != std::sregex_iterator(); ++it)
        initial = (*it)[1].str();
    return !initial.empty() && ResolveScene(initial, text, offset, scenes, depth + 1);
}

// The scene loads of the app's sources outside their tests, each with the
// names it asks for; the calls whose names the check cannot read in
// `unread`.
std::vector<SceneAsk> AppSceneAsks(const std::filesystem::path& root, std::vector<std::string>& unread)
{
    std::vector<SceneAsk> asks;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        const std::string path = entry.path().generic_string();
        if (entry.is_regular_file() && (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") &&
            path.find("/Tests/") == std::string::npos)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files)
    {
        std::ifstream in(file);
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string text = WithoutLineComments(whole.str());
        const std::string name = "App/" + std::filesystem::relative(file, root).generic_string();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), kLoadCall); it != std::sregex_iterator(); ++it)
        {
            const size_t open = static_cast<size_t>(it->position() + it->length());
            const std::string argument = FirstArgument(text, open);
            const std::string where = name + ":" + std::to_string(LineAt(text, open));
            // A declaration or definition of a loader, not a call.
            if (argument.empty() || std::regex_match(argument, std::regex(R"(^(?:const\s+)?[\w:]+\s*\*\s*\w+$)")))
                continue;
            std::vector<std::string> scenes;
            if (!ResolveScene(argument, text, open, scenes))
            {
                unread.push_back(where + " loads the scene named by `" + argument + "`");
                continue;
            }
            for (const std::string& scene : scenes)
                asks.push_back({where, scene});
        }
    }
    return asks;
}

class SceneNameCheckTest : public BundleMakerCommandLineTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = VeltoApp::GetPlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerCommandLineTest::SetUp();
    }
    void TearDown() override
    {
        BundleMakerCommandLineTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
};

TEST_F(SceneNameCheckTest, EverySceneTheAppLoadsByNameIsInTheMadeBuildSettings)
{
    std::vector<std::string> unread;
    const std::vector<SceneAsk> asks = AppSceneAsks(VELTO_APP_SOURCE_DIR, unread);
    for (const std::string& call : unread)
        ADD_FAILURE() << call << ", which the check cannot read: name the scene by the names table (ContentNames)";
    // The menu's, the splash's, the leave's and the mode switches' loads at
    // the least.
    ASSERT_GE(asks.size(), 6u) << "the check found too few scene loads in " << VELTO_APP_SOURCE_DIR;

    Make(MakeDefaultDataFolderDescription());
    ASSERT_FALSE(m_Manager->LoadFileCompletely("globalgamemanagers"));
    const BuildSettings* settings = LoadAt<BuildSettings>("globalgamemanagers", kBuildSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);

    // The modes the made app opens: the made menu's mode buttons and the
    // editors' switch targets.
    std::set<int> opened(std::begin(Names::kModeSwitchTargetModes), std::end(Names::kModeSwitchTargetModes));
    for (const GameObjectDescription& root : MakeMainMenuSceneDescription().roots)
        for (int mode = Names::kFirstAppMode; mode <= Names::kLastAppMode; ++mode)
            if (root.name == Names::kModeButtonNames[mode])
                opened.insert(mode);

    std::set<std::string> checked;
    for (const SceneAsk& ask : asks)
    {
        std::vector<std::pair<std::string, std::string>> scenes;
        if (ask.scene == kModeTableMark)
            for (int mode : opened)
                scenes.push_back({Names::ModeSceneName(mode), " (the scene of mode " + std::to_string(mode) + ", which the made app opens)"});
        else
            scenes.push_back({ask.scene, ""});
        for (const auto& [scene, why] : scenes)
        {
            checked.insert(scene);
            EXPECT_GE(settings->GetSceneIndex(scene.c_str()), 0)
                << "scene \"" << scene << "\"" << why << ", asked for by " << ask.where << ", is not in the made build settings";
        }
    }
    // The leave's scene is among them.
    EXPECT_EQ(checked.count(Frames::FrameEditorBTexts::kDelayedSceneName), 1u);
}
} // namespace
