#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The crash capture: signal handlers (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) and the uncaught-exception hook that write one pending report
// (PendingReport.h) into the crash reports folder as the process dies. The
// writing runs in the dying thread with async-signal-safe calls only: every
// buffer is reserved when the capture is installed, the report goes to a
// temporary file renamed into place. The data below is registered
// beforehand by the engine and embedded as it stands at the crash.
//
// Threads: any thread may register data; the capture's own lock keeps each
// update whole (a crash while an update is half done may embed that entry
// torn, never past its buffer).
namespace crashcapture
{
// Limits of what a report embeds (longer texts are cut at the last whole
// UTF-8 character within the limit).
constexpr size_t kMaxLogMessages = 50;
constexpr size_t kMaxLogMessageBytes = 1024;
constexpr size_t kMaxExceptionTypeBytes = 1024;
constexpr size_t kMaxExceptionMessageBytes = 1024;
constexpr size_t kMaxStackTraceBytes = 65535;
constexpr size_t kMaxMetadataEntries = 32;
constexpr size_t kMaxMetadataKeyBytes = 128;
constexpr size_t kMaxMetadataValueBytes = 1024;
// What a crash captures at most.
constexpr size_t kMaxCapturedThreads = 128;
constexpr size_t kMaxCapturedFrames = 256;
constexpr size_t kMaxCapturedImages = 512;
constexpr size_t kMaxImagePathBytes = 511;

// Makes the folder (and its parents) and installs the handlers; false when
// the folder cannot be made. Once per process: later calls answer whether
// the first one succeeded.
bool Install(const char* reportsFolder);
bool IsInstalled();

// "<folder>/PendingCrashReport.pb".
std::string GetPendingReportPath(const std::string& reportsFolder);

// The managed exception a report carries; cleared, a report carries none.
void SetManagedException(const char* type, const char* message, const char* stackTrace);
void ClearManagedException();
// The recent log messages: a ring of at most kMaxLogMessages (10 at start),
// oldest first in the report. A new capacity keeps the newest messages that
// fit; one above the limit is refused.
bool SetLogMessageCapacity(size_t capacity);
void AddLogMessage(const char* message, uint64_t timestampMs, uint32_t frame, int32_t type);
// User metadata: a key's new value replaces its old one; false when the
// table is full.
bool SetUserMetadata(const char* key, const char* value);

// Cuts a text at `limit` bytes, before a UTF-8 character the limit would
// split; a text within the limit is unchanged.
size_t CutLengthAtCharacter(const char* text, size_t length, size_t limit);
} // namespace crashcapture
