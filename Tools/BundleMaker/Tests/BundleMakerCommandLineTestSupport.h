/*
 * Gives the command line tests a fixture that calls RunBundleMaker directly, with no child
 * process, and keeps the result where a test can check it. Run passes the entry two temporary
 * files in place of the standard streams, then reads them back into m_Output and m_Errors, so both
 * hold the text of the latest run. The static helpers look at the disk, which is how a test sees
 * what a run made or left behind.
 */
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tools/BundleMaker/BundleMakerCommandLine.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The program's entry run in the test's process, its output kept.
class BundleMakerCommandLineTest : public BundleMakerTest
{
protected:
    // Runs the program's entry; its standard output lands in m_Output, its
    // standard error in m_Errors.
    int Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "BundleMaker");
        // The pointers in argv point into the strings of arguments, so the program name has to be
        // inserted before they are taken. A later change to the vector could move the strings and
        // leave argv dangling.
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
        // The entry leaves the file position at the end of what it wrote; without the rewind the
        // first read would return nothing.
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
        // A missing file gives -1, which keeps it apart from an empty one, whose size is 0.
        return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
    }
    std::vector<std::string> FolderEntries(const std::string& folder) const
    {
        std::vector<std::string> names;
        // Names are looked up one by one, so the result follows this list's order whatever the
        // disk's order is. A file whose name is not in the list goes unreported.
        for (const char* name : {"boot.config", "data.velto3d", "globalgamemanagers", "globalgamemanagers.assets", "level0", "level1",
                                 "level2", "level3", "resources.assets", "sharedassets0.assets", "sharedassets1.assets",
                                 "sharedassets2.assets", "sharedassets3.assets", "velto default resources"})
            if (Exists(folder + "/" + name))
                names.push_back(name);
        return names;
    }

    std::string m_Output;
    std::string m_Errors;
};
