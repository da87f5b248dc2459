/*
 * Turns the file a crashed run left behind into a CrashReport that the reporter can upload. The
 * path comes from the capture's folder; the file is read whole, parsed, and copied field by field
 * under the report's size limits, with each instruction pointer matched to its loaded image. Only
 * a fully converted report leads to the file's deletion, and each failure on the way prints its
 * reason and returns null.
 */
#include "Modules/CrashReporting/PendingCrashReport.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Host/CrashCapture/CrashCapture.h"
#include "Host/CrashCapture/PendingReport.h"
#include "Modules/CrashReporting/CrashReport.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Reads the whole file; false with errno's text.
bool ReadWholeFile(const char* path, std::string& bytes, std::string& error)
{
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
    {
        error = strerror(errno);
        return false;
    }
    struct stat status = {};
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    // Because status starts zeroed, a positive size tells the size limit apart from a failed
    // fstat.
    if (fstat(file, &status) != 0 || static_cast<uint64_t>(status.st_size) > crashcapture::kMaxPendingReportBytes)
    {
        error = status.st_size > 0 ? "The file is too large." : strerror(errno);
        close(file);
        return false;
    }
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    // A read may deliver less than asked for, so it goes on from "done": 10000 bytes might arrive
    // as 4096, 4096 and 1808. An empty file skips the loop and succeeds with no bytes, leaving the
    // verdict to the parser.
    while (done < bytes.size())
    {
        ssize_t count = read(file, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero means the file is shorter than fstat said; going on would loop forever.
        if (count <= 0)
        {
            error = count < 0 ? strerror(errno) : "The file ended early.";
            close(file);
            return false;
        }
        done += static_cast<size_t>(count);
    }
    close(file);
    return true;
}

// Finds the image whose address range holds the pointer. absolutePc keeps the pointer as captured,
// and the masked address serves the comparison. A pointer outside every image still yields a
// frame, named "Unknown", so the stack keeps its depth.
CrashReportFrame MakeFrame(const crashcapture::PendingReport& pending, uint64_t instructionPointer)
{
    CrashReportFrame frame;
    frame.absolutePc = instructionPointer;
    const uint64_t address = instructionPointer & kCrashFrameAddressMask;
    for (size_t i = 0; i < pending.images.size(); ++i)
    {
        const crashcapture::PendingReport::Image& image = pending.images[i];
        // Comparing the offset with the size avoids computing base + size, which could overflow.
        // For base 0x1000 and size 0x200, 0x11ff is inside and 0x1200 is not.
        if (address < image.base || address - image.base >= image.size)
            continue;
        frame.imageUuid.assign(image.uuid.c_str());
        frame.imageName.assign(image.name.c_str());
        frame.imageBaseAddress = image.base;
        // Depends on the order of the pending report's images: only the first one counts as the
        // user's.
        frame.isUserImage = i == 0;
        frame.relativePc = instructionPointer - image.base;
        return frame;
    }
    frame.imageName.assign("Unknown");
    return frame;
}
} // namespace

// Configure installs the capture on this same folder, so a report written in one run is found by
// the next.
core::string GetCrashReportsFolder()
{
    return GetCachesDirectoryPath() + "/CrashReports";
}

CrashReport* LoadPendingCrashReport()
{
    return LoadPendingCrashReport(GetCrashReportsFolder());
}

CrashReport* LoadPendingCrashReport(const core::string& reportsFolder)
{
    const std::string path = crashcapture::GetPendingReportPath(std::string(reportsFolder.c_str()));
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0)
    {
        PrintConsole("CrashReporter: No pending report exists at %s\n", path.c_str());
        return nullptr;
    }
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(path.c_str(), bytes, error))
    {
        PrintConsole("CrashReporter: failed to load crash report data: %s\n", error.c_str());
        return nullptr;
    }
    crashcapture::PendingReport pending;
    if (!crashcapture::ParsePendingReport(bytes.data(), bytes.size(), pending, error))
    {
        PrintConsole("CrashReporter: Could not parse crash report: %s\n", error.c_str());
        return nullptr;
    }

    // Made only once parsing has succeeded, so the failure returns above have nothing to free. The
    // caller hands it to DeleteCrashReport.
    CrashReport* report = NewCrashReport();
    report->hasNativeCrash = true;
    CrashReportNativeCrash& crash = report->nativeCrash;
    crash.signalName.assign(pending.signalName.c_str());
    crash.signalCode.assign(pending.signalCode.c_str());
    crash.signalAddress = pending.signalAddress;
    crash.signalPc = 0;
    for (const crashcapture::PendingReport::Thread& pendingThread : pending.threads)
    {
        // Threads and frames beyond the limits are dropped from the end, in the order the file
        // lists them.
        if (crash.threads.size() >= kCrashReportMaxThreads)
            break;
        CrashReportThread thread;
        thread.number = pendingThread.number;
        thread.crashed = pendingThread.crashed;
        for (uint64_t instructionPointer : pendingThread.frames)
        {
            if (thread.frames.size() >= kCrashReportMaxFrames)
                break;
            thread.frames.push_back(MakeFrame(pending, instructionPointer));
        }
        crash.threads.push_back(std::move(thread));
    }
    if (pending.hasManagedException)
    {
        report->hasManagedException = true;
        report->managedException.type.assign(pending.managedException.type.c_str());
        // The same byte limits that OnException applies to a live exception.
        report->managedException.message = CrashReportCutText(pending.managedException.message.c_str(), kCrashReportMaxMessageBytes);
        report->managedException.stackTrace = CrashReportCutText(pending.managedException.stackTrace.c_str(), kCrashReportMaxStackTraceBytes);
    }
    report->logMessages.clear();
    for (const crashcapture::PendingReport::LogMessage& log : pending.logMessages)
    {
        CrashReportLogEntry entry;
        entry.message = CrashReportCutText(log.message.c_str(), kCrashReportMaxMessageBytes);
        entry.ts = log.timestamp;
        entry.frame = log.frame;
        entry.type = log.type;
        report->logMessages.push_back(std::move(entry));
    }
    report->userMetadata.clear();
    for (const auto& pair : pending.userMetadata)
    {
        CrashReportMetadata metadata;
        metadata.key.assign(pair.first.c_str());
        metadata.value.assign(pair.second.c_str());
        report->userMetadata.push_back(std::move(metadata));
    }

    // Removed so that the next start does not load the same crash again. A failed delete is only
    // printed and the report is still returned.
    if (unlink(path.c_str()) == 0)
        PrintConsole("CrashReporter: Successfully deleted pending crash report after sending it: %s\n", path.c_str());
    else
        PrintConsole("CrashReporter: Failed to delete pending crash report after sending it: %s - Error: %s\n", path.c_str(), strerror(errno));
    return report;
}
