/*
 * Runs the program's entry with good and bad argument lists and checks three things together: the
 * exit code, which stream got the text, and what is on the disk afterwards. The codes seen here
 * are 0 for help or a made folder, 1 for a description that is refused or cannot be read, and 2
 * for a bad command line. The description tests write a JSON file into the test's own folder, run
 * the entry on it, and expect one line of error and no output folder.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/BundleMaker/Tests/BundleMakerCommandLineTestSupport.h"

namespace
{
TEST_F(BundleMakerCommandLineTest, HelpPrintsTheUsageAndEveryOptionOnStandardOutputAndMakesNothing)
{
    for (const char* help : {"--help", "-h"})
    {
        // Help is asked for alone and again after a valid --out, where it must win: the second
        // form would otherwise make the folder.
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{help}, {"--out", DataFolder(), help}})
        {
            EXPECT_EQ(Run(arguments), 0) << help;
            // Searching backwards from position 0 can match at the very start alone, so this is a
            // "starts with" check.
            EXPECT_EQ(m_Output.rfind("usage: BundleMaker --out DIR", 0), 0u) << m_Output;
            // The newline and two spaces in front, and the space behind, make sure that each
            // option opens its own line of the list. The "--out DIR" of the usage line would not
            // satisfy this.
            for (const char* option : {"--out DIR", "--description FILE", "--archive MODE", "--force", "-h, --help"})
                EXPECT_NE(m_Output.find("\n  " + std::string(option) + " "), std::string::npos) << option << " in " << m_Output;
            EXPECT_EQ(m_Errors, "") << help;
            EXPECT_FALSE(Exists(DataFolder())) << help;
        }
    }
}

TEST_F(BundleMakerCommandLineTest, BadCommandLinesExitTwoWithTheUsageLine)
{
    // In order: no arguments, an option without its value, an option given twice, an unknown
    // archive mode and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--out"}, {"--out", "a", "--out", "b"}, {"--out", "a", "--archive", "zip"}, {"--out", "a", "--colour"},
    };
    for (const auto& arguments : cases)
    {
        EXPECT_EQ(Run(arguments), 2);
        EXPECT_NE(m_Errors.find("usage: BundleMaker --out DIR"), std::string::npos) << m_Errors;
        EXPECT_EQ(m_Output, "");
    }
    // The name is relative, so a folder made in spite of the bad arguments would be in the working
    // directory.
    EXPECT_FALSE(Exists("a"));
}

TEST_F(BundleMakerCommandLineTest, RefusedDescriptionsExitOneNamingFilePathAndReasonAndLeaveNothing)
{
    struct Case
    {
        // The description's text, then the place and the reason that its error line has to name.
        const char* text;
        const char* where;
        const char* reason;
    };
    // The first text breaks off after 12 characters, so the error is at column 13, one past the
    // end. The others are well-formed JSON and are refused for their content, with the place given
    // as a member path whose indices count from zero.
    const Case cases[] = {
        {"{\"scenes\": [", "line 1, column 13", "Invalid value"},
        {"{\"scenes\": [{\"path\": \"Assets/A.velto\", \"objects\": [{\"name\": \"A\", \"colour\": 1}]}]}", "scenes[0].objects[0].colour",
         "\"name\", \"tag\", \"layer\""},
        {"{\"scenes\": [{\"path\": \"Assets/A.velto\", \"objects\": []}]}", "scenes[0].objects", "at least one object"},
        {"{\"scenes\": [{\"path\": \"Assets/A.velto\", \"objects\": [{\"name\": \"A\", \"tag\": \"Nope\"}]}]}", "scenes[0].objects[0].tag",
         "no tag is named \"Nope\""},
        {"{\"scenes\": [{\"path\": \"Assets/A.velto\", \"objects\": [{\"components\": [{\"class\": \"Nope\"}]}]}]}",
         "scenes[0].objects[0].components[0].class", "not a component class"},
    };
    const std::string description = Path("description.json");
    for (const Case& entry : cases)
    {
        WriteText(description, entry.text);
        EXPECT_EQ(Run({"--out", DataFolder(), "--description", description}), 1) << entry.text;
        EXPECT_NE(m_Errors.find(description + ": " + entry.where + ": "), std::string::npos) << m_Errors;
        EXPECT_NE(m_Errors.find(entry.reason), std::string::npos) << m_Errors;
        // The first newline is also the last character, so the message is one line. Empty errors
        // would pass here too, since both sides would then be npos, but the searches above have
        // already ruled that out.
        EXPECT_EQ(m_Errors.find('\n'), m_Errors.size() - 1) << "one line: " << m_Errors;
        EXPECT_FALSE(Exists(DataFolder()));
        // The name with ".making" added must be gone as well, so a refused run leaves no partly
        // made folder beside the real one.
        EXPECT_FALSE(Exists(DataFolder() + ".making"));
    }
    // A description file that does not exist counts as a refused description, with code 1, and not
    // as a bad command line, with code 2.
    EXPECT_EQ(Run({"--out", DataFolder(), "--description", Path("missing.json")}), 1);
    EXPECT_FALSE(Exists(DataFolder()));
}

// The lit scene's own description, with one of its meshes named wrongly: by
// a mesh filter, and by its entry's generator.
TEST_F(BundleMakerCommandLineTest, ALitSceneNamingAMeshThatDoesNotExistExitsOneAndLeavesNothing)
{
    std::stringstream text;
    text << std::ifstream(VELTO_LIT_SCENE_DESCRIPTION).rdbuf();
    const std::string lit = text.str();
    // The unchanged description has to succeed first. Otherwise the failures below could come from
    // something other than the replaced text.
    ASSERT_EQ(Run({"--out", DataFolder(), "--description", VELTO_LIT_SCENE_DESCRIPTION}), 0) << m_Errors;
    EXPECT_TRUE(Exists(DataFolder() + "/data.velto3d"));

    struct Case
    {
        const char* from;
        const char* to;
        const char* where;
        const char* reason;
    };
    // The places depend on the order of entries in the lit scene's file: assets[13] is the
    // fourteenth asset, counting from zero. Moving objects or assets there means changing these
    // paths.
    const Case cases[] = {
        {R"({"asset": "Lit Sphere"})", R"({"asset": "Lit Torus"})",
         "scenes[0].objects[0].children[0].children[2].components[0].fields.m_Mesh", "no asset is named \"Lit Torus\""},
        {R"("generator": "sphere")", R"("generator": "torus")", "assets[13]", "\"generator\" must be one of"},
    };
    const std::string description = Path("lit.json");
    // A folder of its own, because the good run above has already made DataFolder() and a check
    // that it is absent would fail.
    const std::string out = Path("Lit");
    for (const Case& entry : cases)
    {
        std::string changed = lit;
        // The first match alone is replaced. If the file no longer spells the text in exactly this
        // way, the assertion below stops the test before an unchanged description is run.
        const size_t at = changed.find(entry.from);
        ASSERT_NE(at, std::string::npos) << entry.from;
        changed.replace(at, std::string(entry.from).size(), entry.to);
        WriteText(description, changed);
        EXPECT_EQ(Run({"--out", out, "--description", description}), 1) << entry.to;
        EXPECT_NE(m_Errors.find(description + ": " + entry.where + ": " + entry.reason), std::string::npos) << m_Errors;
        EXPECT_EQ(m_Errors.find('\n'), m_Errors.size() - 1) << "one line: " << m_Errors;
        EXPECT_FALSE(Exists(out));
        EXPECT_FALSE(Exists(out + ".making"));
    }
}

} // namespace
