#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"

// One crash report for the cloud crash service: a managed exception logged in
// this run, or the native crash that ended the previous one. Its JSON text
// (CrashReportToJson) is the body of the upload; the member order below is
// the text's key order.

// Texts of a report are cut at these lengths in bytes, before a UTF-8
// character the limit would split.
constexpr size_t kCrashReportMaxMessageBytes = 1024;
constexpr size_t kCrashReportMaxStackTraceBytes = 65535;
constexpr size_t kCrashReportMaxThreads = 1024;
constexpr size_t kCrashReportMaxFrames = 2048;

// The length of `text` cut at `limit` bytes: at the limit, or before the
// character that spans it; a text within the limit keeps its length.
size_t CrashReportCutLength(const char* text, size_t length, size_t limit);
// The text so cut, under "CrashReporter".
core::string CrashReportCutText(const char* text, size_t limit);

struct CrashReportManagedException
{
    core::string type{kMemCrashReporter};
    core::string message{kMemCrashReporter};
    core::string stackTrace{kMemCrashReporter};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(message, "message");
        transfer.Transfer(stackTrace, "stack_trace");
    }
};

struct CrashReportFrame
{
    core::string imageUuid{kMemCrashReporter};
    core::string imageName{kMemCrashReporter};
    uint64_t imageBaseAddress = 0;
    core::string pdbName{kMemCrashReporter};
    bool isUserImage = false;
    uint64_t absolutePc = 0;
    uint64_t relativePc = 0;
    bool managed = false;
    core::string managedFrameDesc{kMemCrashReporter};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(imageUuid, "image_uuid");
        transfer.Transfer(imageName, "image_name");
        transfer.Transfer(imageBaseAddress, "image_base_address");
        transfer.Transfer(pdbName, "pdb_name");
        transfer.Transfer(isUserImage, "is_user_image");
        transfer.Transfer(absolutePc, "absolute_pc");
        transfer.Transfer(relativePc, "relative_pc");
        transfer.Transfer(managed, "managed");
        transfer.Transfer(managedFrameDesc, "managed_frame_desc");
    }
};

struct CrashReportThread
{
    uint32_t number = 0;
    core::string name{kMemCrashReporter};
    bool crashed = false;
    std::vector<CrashReportFrame> frames;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(name, "name");
        transfer.Transfer(crashed, "crashed");
        transfer.TransferArray(frames, "frames");
    }
};

struct CrashReportNativeCrash
{
    core::string signalName{kMemCrashReporter};
    core::string signalCode{kMemCrashReporter};
    uint64_t signalAddress = 0;
    uint64_t signalPc = 0;
    std::vector<CrashReportThread> threads;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(signalName, "signal_name");
        transfer.Transfer(signalCode, "signal_code");
        transfer.Transfer(signalAddress, "signal_address");
        transfer.Transfer(signalPc, "signal_pc");
        transfer.TransferArray(threads, "threads");
    }
};

struct CrashReportLogEntry
{
    core::string message{kMemCrashReporter};
    // Milliseconds since the Unix epoch.
    uint64_t ts = 0;
    uint32_t frame = 0;
    int32_t type = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(message, "message");
        transfer.Transfer(ts, "ts");
        transfer.Transfer(frame, "frame");
        transfer.Transfer(type, "type");
    }
};

struct CrashReportMetadata
{
    core::string key{kMemCrashReporter};
    core::string value{kMemCrashReporter};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(key, "key");
        transfer.Transfer(value, "value");
    }
};

struct CrashReport
{
    // Every text empty, counter 1, no exception and no crash, and a fresh
    // client report id.
    CrashReport();

    core::string appBuild{kMemCrashReporter};
    core::string installMode{kMemCrashReporter};
    core::string installStore{kMemCrashReporter};
    core::string name{kMemCrashReporter};
    core::string version{kMemCrashReporter};
    core::string buildGuid{kMemCrashReporter};
    std::vector<core::string> buildTags;
    core::string clientReportId{kMemCrashReporter};
    uint64_t clientTs = 0;
    core::string userId{kMemCrashReporter};
    bool debugDevice = false;
    core::string cpu{kMemCrashReporter};
    int32_t cpuCount = 0;
    int32_t cpuFreq = 0;
    uint32_t deviceInfoFlags = 0;
    core::string deviceModel{kMemCrashReporter};
    int32_t deviceRam = 0;
    core::string screenSize{kMemCrashReporter};
    int32_t screenDpi = 0;
    int32_t refreshRate = 0;
    uint32_t sensorFlags = 0;
    core::string systemLanguage{kMemCrashReporter};
    int32_t deviceType = 0;
    int32_t deviceVram = 0;
    std::vector<core::string> enabledVrDevices;
    uint32_t gpuApi = 0;
    uint32_t gpuCaps = 0;
    uint32_t gpuCopyTextureSupport = 0;
    int32_t gpuDeviceId = 0;
    int32_t gpuVendorId = 0;
    core::string gpuDriver{kMemCrashReporter};
    int32_t gpuMaxCubemapSize = 0;
    int32_t gpuMaxTextureSize = 0;
    core::string gfx{kMemCrashReporter};
    uint32_t gpuRenderTextureSupport = 0;
    uint32_t gpuShaderCaps = 0;
    int32_t gpuSupportedRenderTargetCount = 0;
    uint32_t gpuTextureFormatSupport = 0;
    core::string gpuVendor{kMemCrashReporter};
    core::string gpuVersion{kMemCrashReporter};
    bool isEditor = false;
    bool isFullscreen = false;
    bool isWsarRemote = false;
    bool isArApp = false;
    core::string localProjectId{kMemCrashReporter};
    int32_t osFamily = 0;
    core::string os{kMemCrashReporter};
    core::string platform{kMemCrashReporter};
    uint32_t platformId = 0;
    core::string appId{kMemCrashReporter};
    int32_t screenOrientation = 0;
    core::string scriptingBackend{kMemCrashReporter};
    uint64_t sessionId = 0;
    core::string sdkVer{kMemCrashReporter};
    core::string sdkVerFull{kMemCrashReporter};
    core::string vrDeviceName{kMemCrashReporter};
    core::string vrDeviceModel{kMemCrashReporter};
    uint32_t counter = 1;
    bool hasManagedException = false;
    CrashReportManagedException managedException;
    bool hasNativeCrash = false;
    CrashReportNativeCrash nativeCrash;
    std::vector<CrashReportLogEntry> logMessages;
    std::vector<CrashReportMetadata> userMetadata;
};

// A new record under "CrashReporter", and its release (null does nothing).
CrashReport* NewCrashReport();
void DeleteCrashReport(CrashReport* report);

// 16 bytes as four 32-bit little-endian words, each as 8 lower-case
// hexadecimal digits, most significant first.
core::string CrashReportIdText(const uint8_t bytes[16]);

// Writes the record's members in the order of the table, the managed
// exception and the native crash only when their flags are set.
template <class TransferFunction> void TransferCrashReport(CrashReport& report, TransferFunction& transfer);
// The compact JSON text of the record, under "CrashReporter".
core::string CrashReportToJson(CrashReport& report);

// Copies the app and device facts into the report (every member of the
// table but the client report id, the counter, the exception, the crash, the
// logs and the metadata), the GPU API and caps as given, the client time as
// now; the user id is the install's cloud user id (made when there is none)
// and the session id the analytics session service's (0 without one).
void FillCrashReportFacts(CrashReport& report, uint32_t gpuApi, uint32_t gpuCaps);
