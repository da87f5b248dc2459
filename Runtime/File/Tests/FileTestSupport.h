/*
 * Gives each test a temporary folder and a new file system, and can record what is printed to the
 * console. Set-up points HOME and the application's home folder into the folder, and tear-down
 * puts HOME back, clears the application folder and deletes the tree. Environment, file system and
 * console hook belong to the whole process, so tests using these helpers must not run side by side
 * in one process.
 */
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/File/FileSystem.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Logging/LogHooks.h"

// A temporary folder for one test, removed with everything in it afterwards.
// HOME and the application's home folder point into it while it lives, and
// the test starts with a fresh file system.
class FileTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name into this array, so it has to be writable and is copied
        // only afterwards.
        char pattern[] = "/tmp/velto-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Home = m_Root + "/home";
        ASSERT_EQ(mkdir(m_Home.c_str(), 0755), 0);
        const char* home = getenv("HOME");
        // Kept apart from the text, so that an unset HOME is unset again and not left as an empty
        // string. The copy is taken before setenv, which may invalidate the pointer.
        m_HadHome = home != nullptr;
        if (m_HadHome)
            m_SavedHome = home;
        setenv("HOME", m_Home.c_str(), 1);
        SetApplicationHomeFolder((m_Root + "/app").c_str());
        DestroyFileSystem();
    }

    void TearDown() override
    {
        DestroyFileSystem();
        SetApplicationHomeFolder(nullptr);
        if (m_HadHome)
            setenv("HOME", m_SavedHome.c_str(), 1);
        else
            unsetenv("HOME");
        // FTW_DEPTH visits contents before their folder, since remove needs an empty one. FTW_PHYS
        // does not follow links, so nothing outside the tree is deleted.
        ASSERT_EQ(nftw(m_Root.c_str(), &RemoveTreeEntry, 16, FTW_DEPTH | FTW_PHYS), 0);
    }

    std::string Path(const std::string& name) const { return m_Root + "/" + name; }

    static void WriteText(const std::string& path, const std::string& text)
    {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }

    // Uses plain stdio, so the check does not depend on the file system being tested.
    static std::string ReadText(const std::string& path)
    {
        std::string text;
        FILE* file = fopen(path.c_str(), "rb");
        if (file == nullptr)
            return "<missing>";
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, n);
        fclose(file);
        return text;
    }

    static bool Exists(const std::string& path)
    {
        struct stat status;
        // lstat looks at the link itself, so a dangling link counts as existing.
        return lstat(path.c_str(), &status) == 0;
    }

    static mode_t ModeOf(const std::string& path)
    {
        struct stat status;
        // The mask drops the file type: 0100644 becomes 0644. A missing file gives 0.
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    std::string m_Root;
    std::string m_Home;

private:
    static int RemoveTreeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

    bool m_HadHome = false;
    std::string m_SavedHome;
};

// Collects the console lines printed while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture() { SetConsoleHook(&Receive, this); }
    // Clears the hook and does not restore an earlier one, so two captures must not overlap.
    ~ConsoleCapture() { SetConsoleHook(nullptr, nullptr); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_Lines; }

private:
    static bool Receive(void* userData, const char* format, va_list args)
    {
        char buffer[4096];
        // Text beyond 4095 bytes is cut.
        vsnprintf(buffer, sizeof(buffer), format, args);
        static_cast<ConsoleCapture*>(userData)->m_Lines.push_back(buffer);
        return true;
    }

    std::vector<std::string> m_Lines;
};
