#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/BundleMaker/BundleMakerCommandLine.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
class BundleMakerCommandLineTest : public BundleMakerTest
{
protected:
    // Runs the program's entry; its standard output lands in m_Output, its
    // standard error in m_Errors.
    int Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "BundleMaker");
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = RunBundleMaker(static_cast<int>(argv.size()), argv.data(), out, err);
        m_Output = ReadAll(out);
        m_Errors = ReadAll(err);
        std::fclose(out);
        std::fclose(err);
        return code;
    }
    static std::string ReadAll(std::FILE* file)
    {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, count);
        return text;
    }
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
    static long SizeOf(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
    }
    std::vector<std::string> FolderEntries(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const char* name : {"boot.config", "data.velto3d", "globalgamemanagers", "globalgamemanagers.assets", "level0",
                                 "sharedassets0.assets", "velto default resources"})
            if (Exists(folder + "/" + name))
                names.push_back(name);
        return names;
    }

    std::string m_Output;
    std::string m_Errors;
};

// The default is the form the player mounts first; --archive none leaves
// every file loose.
TEST_F(BundleMakerCommandLineTest, DefaultFolderHoldsThePlayerDataArchiveAndNoneHoldsEveryFileLoose)
{
    ASSERT_EQ(Run({"--out", DataFolder()}), 0) << m_Errors;
    EXPECT_EQ(FolderEntries(DataFolder()), (std::vector<std::string>{"boot.config", "data.velto3d"}));
    EXPECT_FALSE(Exists(DataFolder() + ".making"));

    const std::string loose = Path("Loose");
    ASSERT_EQ(Run({"--out", loose, "--archive", "none"}), 0) << m_Errors;
    EXPECT_EQ(FolderEntries(loose), (std::vector<std::string>{"boot.config", "globalgamemanagers", "globalgamemanagers.assets", "level0",
                                                              "sharedassets0.assets", "velto default resources"}));
    for (const std::string& folder : {DataFolder(), loose})
        for (const std::string& name : FolderEntries(folder))
            EXPECT_GT(SizeOf(folder + "/" + name), 0) << folder << "/" << name;
}

TEST_F(BundleMakerCommandLineTest, HelpPrintsTheUsageAndEveryOptionOnStandardOutputAndMakesNothing)
{
    for (const char* help : {"--help", "-h"})
    {
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{help}, {"--out", DataFolder(), help}})
        {
            EXPECT_EQ(Run(arguments), 0) << help;
            EXPECT_EQ(m_Output.rfind("usage: BundleMaker --out DIR", 0), 0u) << m_Output;
            for (const char* option : {"--out DIR", "--description FILE", "--archive MODE", "--force", "-h, --help"})
                EXPECT_NE(m_Output.find("\n  " + std::string(option) + " "), std::string::npos) << option << " in " << m_Output;
            EXPECT_EQ(m_Errors, "") << help;
            EXPECT_FALSE(Exists(DataFolder())) << help;
        }
    }
}

TEST_F(BundleMakerCommandLineTest, BadCommandLinesExitTwoWithTheUsageLine)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--out"}, {"--out", "a", "--out", "b"}, {"--out", "a", "--archive", "zip"}, {"--out", "a", "--colour"},
    };
    for (const auto& arguments : cases)
    {
        EXPECT_EQ(Run(arguments), 2);
        EXPECT_NE(m_Errors.find("usage: BundleMaker --out DIR"), std::string::npos) << m_Errors;
        EXPECT_EQ(m_Output, "");
    }
    EXPECT_FALSE(Exists("a"));
}

TEST_F(BundleMakerCommandLineTest, NonEmptyFolderNeedsForce)
{
    ASSERT_EQ(mkdir(DataFolder().c_str(), 0755), 0);
    WriteText(DataFolder() + "/keep.txt", "mine");
    EXPECT_EQ(Run({"--out", DataFolder()}), 2);
    EXPECT_NE(m_Errors.find("--force"), std::string::npos) << m_Errors;
    EXPECT_TRUE(Exists(DataFolder() + "/keep.txt"));

    EXPECT_EQ(Run({"--out", DataFolder(), "--force"}), 0) << m_Errors;
    EXPECT_FALSE(Exists(DataFolder() + "/keep.txt"));
    EXPECT_TRUE(Exists(DataFolder() + "/data.velto3d"));
    EXPECT_FALSE(Exists(DataFolder() + ".previous"));
}

TEST_F(BundleMakerCommandLineTest, RefusedDescriptionsExitOneNamingFilePathAndReasonAndLeaveNothing)
{
    struct Case
    {
        const char* text;
        const char* where;
        const char* reason;
    };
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
        EXPECT_EQ(m_Errors.find('\n'), m_Errors.size() - 1) << "one line: " << m_Errors;
        EXPECT_FALSE(Exists(DataFolder()));
        EXPECT_FALSE(Exists(DataFolder() + ".making"));
    }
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
    ASSERT_EQ(Run({"--out", DataFolder(), "--description", VELTO_LIT_SCENE_DESCRIPTION}), 0) << m_Errors;
    EXPECT_TRUE(Exists(DataFolder() + "/data.velto3d"));

    struct Case
    {
        const char* from;
        const char* to;
        const char* where;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"asset": "Lit Sphere"})", R"({"asset": "Lit Torus"})",
         "scenes[0].objects[0].children[0].children[2].components[0].fields.m_Mesh", "no asset is named \"Lit Torus\""},
        {R"("generator": "sphere")", R"("generator": "torus")", "assets[13]", "\"generator\" must be one of"},
    };
    const std::string description = Path("lit.json");
    const std::string out = Path("Lit");
    for (const Case& entry : cases)
    {
        std::string changed = lit;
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

TEST_F(BundleMakerCommandLineTest, DefaultDescriptionIsByteIdenticalEachTime)
{
    for (ArchiveMode archive : {ArchiveMode::kNone, ArchiveMode::kLzma})
    {
        std::vector<MadeFile> first;
        std::vector<MadeFile> second;
        std::string error;
        ASSERT_TRUE(MakeDataFolderFiles(MakeDefaultDataFolderDescription(), "default", archive, first, error)) << error;
        ASSERT_TRUE(MakeDataFolderFiles(MakeDefaultDataFolderDescription(), "default", archive, second, error)) << error;
        ASSERT_EQ(first.size(), second.size());
        for (size_t i = 0; i < first.size(); ++i)
        {
            EXPECT_EQ(first[i].name, second[i].name);
            EXPECT_TRUE(first[i].bytes.size() == second[i].bytes.size() &&
                        std::equal(first[i].bytes.begin(), first[i].bytes.end(), second[i].bytes.begin()))
                << first[i].name;
        }
    }
}
} // namespace
