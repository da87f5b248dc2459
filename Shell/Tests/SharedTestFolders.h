#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

// Folders that many tests read and that take long to make (a made Data
// folder, above all): each made once and shared. Where the test run names a
// folder for them (VELTO_SHARED_TEST_FOLDERS: ctest does for every test
// executable's shards, cmake/Velto.cmake), once per ctest run for every
// process it starts, in the folder's subfolder named after the ctest
// process (the test process's parent), which the run's first test clears
// and its last removes: two runs at once in one build folder share nothing.
// Else once per process, in a temporary folder removed at its exit. The
// first process that asks for a key makes its folder while it holds the
// key's lock; the others wait for it and read what it made.
//
// A shared folder is read-only to those that share it: a test that writes
// into its Data folder copies it first (CopyTestFolder). What was made is
// listed (each file's size and change time) when it is made, and every later
// look-up compares the folder against that list, so that a test that wrote
// into a shared folder fails the next one that reads it, naming the file,
// instead of handing it changed data.
namespace player_tests
{
namespace shared_folders
{
// How long a process waits for another that is making the same folder: more
// than any making takes on a loaded machine, less than a test's bound.
constexpr std::chrono::seconds kMakingWait(600);

inline bool ProcessOwnsRoot()
{
    const char* named = std::getenv("VELTO_SHARED_TEST_FOLDERS");
    return named == nullptr || *named == '\0';
}

// The process's own folder goes when the process ends (a test executable run
// by hand; a death test's child that re-runs the executable has its own).
struct ProcessRoot
{
    std::filesystem::path path;
    pid_t owner = 0;
    ~ProcessRoot()
    {
        std::error_code ignored;
        if (owner == ::getpid() && !path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

inline const std::filesystem::path& Root()
{
    static ProcessRoot root = [] {
        ProcessRoot made;
        if (ProcessOwnsRoot())
        {
            made.path = std::filesystem::temp_directory_path() / ("velto-shared-" + std::to_string(::getpid()));
            made.owner = ::getpid();
        }
        else
            made.path = std::filesystem::path(std::getenv("VELTO_SHARED_TEST_FOLDERS")) / std::to_string(::getppid());
        return made;
    }();
    return root.path;
}

// Every file below the folder with its size and change time, one a line, in
// the file system's order sorted by path.
inline std::string ListFolder(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        struct stat status;
        if (::lstat(entry.path().c_str(), &status) != 0)
            continue;
        std::ostringstream line;
        line << status.st_size << ' ' << status.st_mtim.tv_sec << '.' << status.st_mtim.tv_nsec << ' ' << status.st_mode;
        lines[std::filesystem::relative(entry.path(), folder).string()] = line.str();
    }
    std::string text;
    for (const auto& [path, line] : lines)
        text += path + '\t' + line + '\n';
    return text;
}

// The path of the first line in which two listings differ, else empty: of
// two different paths there the one the other listing lacks (the earlier in
// the listings' order), so that an added or a removed file is named itself.
inline std::string FirstDifference(const std::string& made, const std::string& now)
{
    std::istringstream a(made);
    std::istringstream b(now);
    std::string lineA;
    std::string lineB;
    for (;;)
    {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            return std::string();
        if (!moreA || !moreB || lineA != lineB)
        {
            const std::string pathA = moreA ? lineA.substr(0, lineA.find('\t')) : std::string();
            const std::string pathB = moreB ? lineB.substr(0, lineB.find('\t')) : std::string();
            if (!moreA || !moreB)
                return moreA ? pathA : pathB;
            return std::min(pathA, pathB);
        }
    }
}

// Holds the key's lock file, taken within kMakingWait.
class KeyLock
{
public:
    explicit KeyLock(const std::filesystem::path& path) : m_File(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_File < 0)
            return;
        const auto until = std::chrono::steady_clock::now() + kMakingWait;
        while (::flock(m_File, LOCK_EX | LOCK_NB) != 0)
        {
            if (std::chrono::steady_clock::now() >= until)
            {
                ::close(m_File);
                m_File = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_Held = true;
    }
    ~KeyLock()
    {
        if (m_File >= 0)
            ::close(m_File);
    }
    KeyLock(const KeyLock&) = delete;
    KeyLock& operator=(const KeyLock&) = delete;
    bool Held() const { return m_Held; }

private:
    int m_File;
    bool m_Held = false;
};
} // namespace shared_folders

// Makes the folder of `key` (a file name, unique for what `make` makes) in
// `root` with `make` into an empty folder, unless it was made there already;
// `folder` is then the shared folder, to be read only. False, with the reason in
// `error`, when the making failed (the next look-up tries again), the lock
// was not had in time, or the folder changed since it was made.
inline bool SharedTestFolderIn(const std::filesystem::path& root, const std::string& key,
                               const std::function<bool(const std::filesystem::path&, std::string&)>& make, std::filesystem::path& folder,
                               std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code failed;
    fs::create_directories(root, failed);
    if (failed)
    {
        error = "could not make the shared test folders' folder " + root.string() + ": " + failed.message();
        return false;
    }
    folder = root / key;
    const fs::path listing = root / (key + ".made");
    shared_folders::KeyLock lock(root / (key + ".lock"));
    if (!lock.Held())
    {
        error = "another test was still making the shared folder " + folder.string() + " after " +
                std::to_string(shared_folders::kMakingWait.count()) + " s";
        return false;
    }
    if (fs::exists(listing))
    {
        std::ifstream file(listing, std::ios::binary);
        std::stringstream made;
        made << file.rdbuf();
        const std::string changed = shared_folders::FirstDifference(made.str(), shared_folders::ListFolder(folder));
        if (!changed.empty())
        {
            error = "the shared folder " + folder.string() + " changed after it was made (" + changed +
                    "): a test wrote into it instead of into a copy of its own";
            return false;
        }
        return true;
    }
    fs::remove_all(folder, failed);
    fs::create_directories(folder, failed);
    if (failed)
    {
        error = "could not make the shared folder " + folder.string() + ": " + failed.message();
        return false;
    }
    if (!make(folder, error))
    {
        fs::remove_all(folder, failed);
        return false;
    }
    const fs::path written = root / (key + ".made-" + std::to_string(::getpid()));
    std::ofstream(written, std::ios::binary) << shared_folders::ListFolder(folder);
    fs::rename(written, listing, failed);
    if (failed)
    {
        error = "could not list the shared folder " + folder.string() + ": " + failed.message();
        return false;
    }
    return true;
}

// The same in the run's folder of shared test folders.
inline bool SharedTestFolder(const std::string& key, const std::function<bool(const std::filesystem::path&, std::string&)>& make,
                             std::filesystem::path& folder, std::string& error)
{
    return SharedTestFolderIn(shared_folders::Root(), key, make, folder, error);
}

// A copy of a shared folder that a test may change: `to` is made anew.
inline bool CopyTestFolder(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
    std::error_code failed;
    std::filesystem::remove_all(to, failed);
    std::filesystem::create_directories(to.parent_path(), failed);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, failed);
    if (failed)
    {
        error = "could not copy " + from.string() + " to " + to.string() + ": " + failed.message();
        return false;
    }
    return true;
}

// The key of something this test executable makes in its own process (a
// Data folder made from a description with the executable's own classes and
// scripts registered): the executable's name before `name`, so that two
// executables' folders of one name never meet.
inline std::string ProcessKey(const std::string& name)
{
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    return (failed ? std::string("tests") : self.filename().string()) + "-" + name;
}
} // namespace player_tests
