/*
 * Sets up the run on the memory-backed Metal device and, when a calls file is named, collects the
 * log of each committed command buffer until one presents, then writes the batch out. The
 * collected calls and the file's name live in one shared object; FollowCommit locks its mutex, as
 * commits can come from the render thread.
 */
#include "Shell/PlayerMetalRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "Host/Metal/MetalSystemDevice.h"
#include "PlatformDependent/rUderaVazuda/MetalDeviceProvider.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// The calls committed since the last present; command buffers are committed
// on the render thread under the threaded client.
struct FrameCalls
{
    std::mutex mutex;
    std::string file;
    std::vector<std::string> calls;
};

// A function-local static is constructed on first use, and the language makes that safe between
// threads.
FrameCalls& TheFrameCalls()
{
    static FrameCalls frame;
    return frame;
}

void WriteFrameCalls(const std::string& file, const std::vector<std::string>& calls)
{
    // Written beside the target and renamed over it, so a reader finds either the previous frame's
    // calls or the new ones, not half a file.
    const std::string temporary = file + ".part";
    {
        // The inner block ends the stream's life, which flushes and closes the file before the
        // rename.
        std::ofstream out(temporary, std::ios::trunc);
        for (const std::string& call : calls)
            out << call << "\n";
        if (!out)
        {
            std::fprintf(stderr, "velto-player: could not write the Metal calls to \"%s\"\n", file.c_str());
            return;
        }
    }
    std::error_code failed;
    std::filesystem::rename(temporary, file, failed);
    if (failed)
        std::fprintf(stderr, "velto-player: could not write the Metal calls to \"%s\": %s\n", file.c_str(), failed.message().c_str());
}

// Runs for each committed buffer. If A does not present and B does, B's commit writes A's calls,
// then B's, and the next buffer starts a new frame.
void FollowCommit(mtl::CommandBuffer* buffer)
{
    const std::vector<std::string> log = buffer->log();
    FrameCalls& frame = TheFrameCalls();
    // Held through the file write as well, so two commits cannot use the same temporary file at
    // once.
    std::lock_guard<std::mutex> lock(frame.mutex);
    bool presents = false;
    for (const std::string& call : log)
        presents = presents || call.rfind("presentDrawable:", 0) == 0;
    // Appended before the return below, so the presenting buffer's own calls belong to the frame
    // it ends.
    frame.calls.insert(frame.calls.end(), log.begin(), log.end());
    if (!presents)
        return;
    WriteFrameCalls(frame.file, frame.calls);
    frame.calls.clear();
}
} // namespace

bool PrepareMetalCallsFile(const std::string& path, std::string* error)
{
    const std::filesystem::path file(path);
    std::error_code code;
    // A bare name such as "calls.txt" has an empty parent path, which is no directory to the check
    // below, so "." stands in for it.
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // A path ending in a slash has an empty filename and is refused. The error_code overloads
    // report trouble as false instead of throwing.
    if (file.filename().empty() || std::filesystem::is_directory(file, code) || !std::filesystem::is_directory(folder, code))
    {
        *error = "cannot write the Metal calls to " + path;
        return false;
    }
    return true;
}

void RunOnMemoryMetalDevice(const std::string& callsFile)
{
    if (!callsFile.empty())
    {
        // The name is stored before the observer is installed, so FollowCommit does not find it
        // empty.
        TheFrameCalls().file = callsFile;
        mtl::SetSystemDefaultDeviceCommitObserver(&FollowCommit);
    }
    mtl::SetSystemDefaultDevice(mtl::DeviceProfile());
    GetGfxDeviceSetupServices().createGfxDeviceMetal = &CreatePlatformMetalGfxDevice;
}
