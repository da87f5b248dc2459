#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The pending crash report as the capture's reader gives it back: the
// signal, the threads with their frames, the loaded images, the managed
// exception the engine registered, the recent log messages and the user
// metadata. Stored as "PendingReport.proto" encodes it (protobuf-c).
namespace crashcapture
{
// The format version the writer stores; the reader refuses any other.
constexpr uint32_t kPendingReportFormatVersion = 1;
// The pending report's file name in the crash reports folder.
constexpr const char* kPendingReportFileName = "PendingCrashReport.pb";
// A larger file is no pending report of ours (the reader refuses it unread).
constexpr size_t kMaxPendingReportBytes = 64u * 1024u * 1024u;

struct PendingReport
{
    struct Thread
    {
        uint32_t number = 0;
        bool crashed = false;
        // Instruction pointers, innermost first.
        std::vector<uint64_t> frames;
    };
    struct Image
    {
        std::string name;
        std::string uuid;
        uint64_t base = 0;
        uint64_t size = 0;
    };
    struct ManagedException
    {
        std::string type;
        std::string message;
        std::string stackTrace;
    };
    struct LogMessage
    {
        std::string message;
        uint64_t timestamp = 0;
        uint32_t frame = 0;
        int32_t type = 0;
    };

    std::string signalName;
    std::string signalCode;
    uint64_t signalAddress = 0;
    std::vector<Thread> threads;
    // The app's executable first.
    std::vector<Image> images;
    bool hasManagedException = false;
    ManagedException managedException;
    // Oldest first.
    std::vector<LogMessage> logMessages;
    std::vector<std::pair<std::string, std::string>> userMetadata;
};

// The stored form of a report (the crash-time writer stores the same).
std::vector<uint8_t> EncodePendingReport(const PendingReport& report);
// Reads a stored report; false with a description of what is wrong when the
// bytes are no pending report of this format.
bool ParsePendingReport(const void* data, size_t size, PendingReport& report, std::string& error);
} // namespace crashcapture
