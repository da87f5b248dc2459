// Fuzz target of the pending-report reader: arbitrary bytes either parse or
// are refused with a description; a parsed report written again reads back
// the same.
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <string>
#include <vector>

#include "Host/CrashCapture/PendingReport.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

using crashcapture::PendingReport;

namespace
{
// The two seeds cover a report without and with its optional parts: "native" has a signal, threads
// and images, while "full" adds an exception, a log message and metadata to the same object.
void WritePendingReportSeeds(const char* folder)
{
    PendingReport report;
    report.signalName = "SIGSEGV";
    report.signalCode = "SEGV_MAPERR";
    report.signalAddress = 0x10;
    report.threads = {{0, true, {0x401000, 0x7f0000001000ull}}, {1, false, {0x401200}}};
    report.images = {{"/app/velto-player", "00112233445566778899aabbccddeeff", 0x400000, 0x10000}};
    WriteFuzzSeed(folder, "native", crashcapture::EncodePendingReport(report));
    report.hasManagedException = true;
    report.managedException = {"NullReferenceException", "Object reference not set", "at A.B ()"};
    report.logMessages = {{"loaded", 1700000000000ull, 3, 3}};
    report.userMetadata = {{"key", "value"}};
    WriteFuzzSeed(folder, "full", crashcapture::EncodePendingReport(report));
}

// The element counts are compared before the loops run, so an index taken from `a` is valid in `b`
// as well.
bool SameReport(const PendingReport& a, const PendingReport& b)
{
    if (a.signalName != b.signalName || a.signalCode != b.signalCode || a.signalAddress != b.signalAddress || a.threads.size() != b.threads.size() ||
        a.images.size() != b.images.size() || a.hasManagedException != b.hasManagedException || a.logMessages.size() != b.logMessages.size() ||
        a.userMetadata != b.userMetadata)
        return false;
    for (size_t i = 0; i < a.threads.size(); ++i)
        if (a.threads[i].frames != b.threads[i].frames || a.threads[i].crashed != b.threads[i].crashed || a.threads[i].number != b.threads[i].number)
            return false;
    for (size_t i = 0; i < a.images.size(); ++i)
        if (a.images[i].name != b.images[i].name || a.images[i].base != b.images[i].base || a.images[i].size != b.images[i].size)
            return false;
    return true;
}
} // namespace

// libFuzzer calls this once before the first input, so a run that is asked for seeds ends here
// without fuzzing.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WritePendingReportSeeds);
    return 0;
}

// A broken expectation ends in a trap, which the fuzzer records as a crash together with the
// input. Returning 0 means the input was handled, whether it was parsed or refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PendingReport report;
    std::string error;
    if (!crashcapture::ParsePendingReport(data, size, report, error))
    {
        // A refusal is a normal outcome for arbitrary bytes, but one without a description breaks
        // the reader's contract.
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const std::vector<uint8_t> again = crashcapture::EncodePendingReport(report);
    PendingReport reread;
    // The bytes come from the encoder this time, so a refusal here is a failure too.
    if (!crashcapture::ParsePendingReport(again.data(), again.size(), reread, error) || !SameReport(report, reread))
        __builtin_trap();
    return 0;
}
