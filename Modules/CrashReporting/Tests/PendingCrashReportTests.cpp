/*
 * Checks how the file left by a crash becomes a CrashReport. Most tests encode a PendingReport,
 * write it where the loader looks and compare the loaded record, the console messages and whether
 * the file is still there. A report that loads is deleted, while one that cannot be read or parsed
 * stays in place. The last test lets a forked child crash under the real capture, so the writing
 * and the reading side are tried together.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Host/CrashCapture/CrashCapture.h"
#include "Host/CrashCapture/PendingReport.h"
#include "Modules/CrashReporting/CrashReport.h"
#include "Modules/CrashReporting/PendingCrashReport.h"
#include "Modules/CrashReporting/Tests/CrashReportTestSupport.h"

using crashcapture::PendingReport;
using crashtest::ConsoleCapture;
using crashtest::ReportPtr;

namespace
{
class PendingCrashReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The loader gets the folder and finds the file itself, so the tests take the path from
        // the same function the capture uses.
        m_Folder = core::string((m_Root.Path() + "/CrashReports").c_str());
        std::filesystem::create_directories(m_Folder.c_str());
        m_Path = crashcapture::GetPendingReportPath(m_Folder.c_str());
    }

    void Write(const PendingReport& report) { WriteBytes(crashcapture::EncodePendingReport(report)); }
    void WriteBytes(const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so a
        // following Load sees the whole file.
        std::ofstream(m_Path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The loader hands over ownership. A failed load gives an empty pointer, which the tests
    // compare with nullptr.
    ReportPtr Load() { return ReportPtr(LoadPendingCrashReport(m_Folder)); }

    // A crash in the executable's image at 0x400000, with libc above 64 GiB.
    static PendingReport NativeCrash()
    {
        PendingReport report;
        report.signalName = "SIGSEGV";
        report.signalCode = "SEGV_MAPERR";
        report.signalAddress = 0x10;
        report.images = {{"/app/velto-player", "00112233445566778899aabbccddeeff", 0x400000, 0x100000},
                         {"/usr/lib/x86_64-linux-gnu/libc.so.6", "ffeeddccbbaa99887766554433221100", 0x7f1200000000ull, 0x200000}};
        // The crashed thread covers the cases of the lookup in turn: an address in the executable,
        // one in libc, one in no image, and one in libc with extra bits in its top byte.
        report.threads = {{0, false, {0x7f1200001000ull}}, {1, true, {0x400100, 0x7f1200000010ull, 0x12345, 0x7f1200100000ull | (0xA5ull << 56)}}};
        return report;
    }

    crashtest::TemporaryFolder m_Root;
    core::string m_Folder;
    std::string m_Path;
};
} // namespace

TEST_F(PendingCrashReportTest, FramesFindTheirImagesTheFirstIsTheUserImageAndOthersAreUnknown)
{
    Write(NativeCrash());
    // Installed before Load, since the message about the deletion is written during it.
    ConsoleCapture console;
    ReportPtr report = Load();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->hasNativeCrash);
    EXPECT_FALSE(report->hasManagedException);
    const CrashReportNativeCrash& crash = report->nativeCrash;
    EXPECT_EQ(crash.signalName, "SIGSEGV");
    EXPECT_EQ(crash.signalCode, "SEGV_MAPERR");
    EXPECT_EQ(crash.signalAddress, 0x10u);
    EXPECT_EQ(crash.signalPc, 0u);
    ASSERT_EQ(crash.threads.size(), 2u);
    EXPECT_FALSE(crash.threads[0].crashed);
    EXPECT_TRUE(crash.threads[1].crashed);
    EXPECT_EQ(crash.threads[1].number, 1u);
    EXPECT_EQ(crash.threads[1].name, "");

    const std::vector<CrashReportFrame>& frames = crash.threads[1].frames;
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].imageName, "/app/velto-player");
    EXPECT_EQ(frames[0].imageUuid, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(frames[0].imageBaseAddress, 0x400000u);
    EXPECT_TRUE(frames[0].isUserImage);
    EXPECT_EQ(frames[0].absolutePc, 0x400100u);
    // 0x400100 less the image's base 0x400000.
    EXPECT_EQ(frames[0].relativePc, 0x100u);
    EXPECT_EQ(frames[1].imageName, "/usr/lib/x86_64-linux-gnu/libc.so.6");
    EXPECT_FALSE(frames[1].isUserImage);
    EXPECT_EQ(frames[1].relativePc, 0x10u);
    // 0x12345 lies below both images. Such a frame keeps its absolute address, but its base and
    // relative address stay zero.
    EXPECT_EQ(frames[2].imageName, "Unknown");
    EXPECT_EQ(frames[2].imageUuid, "");
    EXPECT_EQ(frames[2].imageBaseAddress, 0u);
    EXPECT_FALSE(frames[2].isUserImage);
    EXPECT_EQ(frames[2].absolutePc, 0x12345u);
    EXPECT_EQ(frames[2].relativePc, 0u);
    // Bits above the address are cleared for the lookup only.
    EXPECT_EQ(frames[3].imageName, "/usr/lib/x86_64-linux-gnu/libc.so.6");
    EXPECT_EQ(frames[3].absolutePc, 0x7f1200100000ull | (0xA5ull << 56));
    // The subtraction uses the address with its top byte still set, so the result is
    // 0xA500000000100000 and not 0x100000.
    EXPECT_EQ(frames[3].relativePc, (0x7f1200100000ull | (0xA5ull << 56)) - 0x7f1200000000ull);
    for (const CrashReportFrame& frame : frames)
    {
        EXPECT_EQ(frame.pdbName, "");
        EXPECT_FALSE(frame.managed);
    }

    // Read once, then deleted with its message.
    EXPECT_FALSE(std::filesystem::exists(m_Path));
    EXPECT_TRUE(console.Holds("CrashReporter: Successfully deleted pending crash report after sending it: " + m_Path + "\n"));
    const std::string json = CrashReportToJson(*report).c_str();
    EXPECT_EQ(json.find("managed_exception"), std::string::npos);
    EXPECT_NE(json.find("\"native_crash\":{"), std::string::npos);
}

TEST_F(PendingCrashReportTest, ThreadsKeepTheirFirst2048Frames)
{
    PendingReport pending = NativeCrash();
    pending.threads[1].frames.assign(5000, 0);
    // Each frame has its own address, so the last one shows which part was kept: the first 2,048
    // end at 0x400000 + 2047.
    for (size_t i = 0; i < 5000; ++i)
        pending.threads[1].frames[i] = 0x400000 + i;
    Write(pending);
    ConsoleCapture console;
    ReportPtr report = Load();
    ASSERT_NE(report, nullptr);
    const std::vector<CrashReportFrame>& frames = report->nativeCrash.threads[1].frames;
    ASSERT_EQ(frames.size(), kCrashReportMaxFrames);
    EXPECT_EQ(frames.front().absolutePc, 0x400000u);
    EXPECT_EQ(frames.back().absolutePc, 0x400000u + 2047);
}

TEST_F(PendingCrashReportTest, TheRegisteredExceptionLogsAndMetadataComeAlongCut)
{
    PendingReport pending = NativeCrash();
    pending.hasManagedException = true;
    // 1,023 bytes and a three-byte character make 1,026. The limit of 1,024 falls inside the
    // character, so all of it is dropped and 1,023 bytes remain.
    pending.managedException = {"NullReferenceException", std::string(1023, 'm') + "\xE2\x82\xAC", "at A ()"};
    // The first message is over the limit and the second is not: the cut applies to each message
    // by itself and leaves their order alone.
    pending.logMessages = {{std::string(3000, 'x'), 1700000000000ull, 12, 3}, {"second", 1700000000001ull, 13, 2}};
    pending.userMetadata = {{"key", "value"}};
    Write(pending);
    ConsoleCapture console;
    ReportPtr report = Load();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->hasManagedException);
    EXPECT_EQ(report->managedException.type, "NullReferenceException");
    EXPECT_EQ(report->managedException.message, std::string(1023, 'm'));
    EXPECT_EQ(report->managedException.stackTrace, "at A ()");
    ASSERT_EQ(report->logMessages.size(), 2u);
    EXPECT_EQ(report->logMessages[0].message, std::string(1024, 'x'));
    EXPECT_EQ(report->logMessages[0].ts, 1700000000000ull);
    EXPECT_EQ(report->logMessages[0].frame, 12u);
    EXPECT_EQ(report->logMessages[0].type, 3);
    EXPECT_EQ(report->logMessages[1].message, "second");
    ASSERT_EQ(report->userMetadata.size(), 1u);
    EXPECT_EQ(report->userMetadata[0].key, "key");
    EXPECT_EQ(report->userMetadata[0].value, "value");
}

TEST_F(PendingCrashReportTest, AMissingReportIsNamedAndAGarbledOneStaysInPlace)
{
    {
        // The inner scope ends this capture before the next begins. Both use the one console hook,
        // and a destructor running later would switch off the newer capture.
        ConsoleCapture console;
        EXPECT_EQ(Load(), nullptr);
        EXPECT_TRUE(console.Holds("CrashReporter: No pending report exists at " + m_Path + "\n"));
    }
    WriteBytes({0x0a, 0xff, 0x01, 0x02});
    ConsoleCapture console;
    EXPECT_EQ(Load(), nullptr);
    ASSERT_EQ(console.Messages().size(), 1u);
    // rfind with position 0 matches only at the start, so this compares the beginning and leaves
    // the details after it open.
    EXPECT_EQ(console.Messages()[0].rfind("CrashReporter: Could not parse crash report: ", 0), 0u) << console.Messages()[0];
    EXPECT_TRUE(std::filesystem::exists(m_Path));
}

TEST_F(PendingCrashReportTest, AnUnreadableReportGivesTheLoadMessageAndStays)
{
    // A folder in the file's place exists but cannot be read as a file. Unlike removed
    // permissions, this also works when the tests run as root.
    std::filesystem::create_directory(m_Path);
    ConsoleCapture console;
    EXPECT_EQ(Load(), nullptr);
    ASSERT_EQ(console.Messages().size(), 1u);
    EXPECT_EQ(console.Messages()[0].rfind("CrashReporter: failed to load crash report data: ", 0), 0u) << console.Messages()[0];
    EXPECT_TRUE(std::filesystem::exists(m_Path));
}

// A crash of the test process is never provoked: a forked child installs the
// capture and dies, and the loader reads what it left.
TEST_F(PendingCrashReportTest, AForkedChildsSegmentationFaultBecomesAReportWhoseCrashingThreadIsTheChilds)
{
    pid_t child = fork();
    if (child == 0)
    {
        // Keeps the child's deliberate crash from leaving a core file.
        rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // The child leaves with _exit, so it neither runs the exit handlers nor flushes the output
        // buffers it inherited from the test process. The code tells the failed step: the status
        // printed below is 768 for 3 (not installed) and 1024 for 4 (survived the signal).
        if (!crashcapture::Install(m_Folder.c_str()))
            _exit(3);
        crashcapture::AddLogMessage("before the crash", 1700000000000ull, 5, 3);
        raise(SIGSEGV);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The capture must let the signal end the process after writing the report. A child that exits
    // normally fails here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;

    ConsoleCapture console;
    ReportPtr report = Load();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->nativeCrash.signalName, "SIGSEGV");
    // fork copies only the calling thread, so the child has exactly one.
    ASSERT_EQ(report->nativeCrash.threads.size(), 1u);
    const CrashReportThread& thread = report->nativeCrash.threads[0];
    EXPECT_TRUE(thread.crashed);
    ASSERT_FALSE(thread.frames.empty());
    EXPECT_NE(thread.frames[0].imageName, "Unknown");
    // The innermost frames may belong to the C library, where raise lives, so it is enough that
    // some frame lies in the test's own executable.
    bool userFrame = false;
    for (const CrashReportFrame& frame : thread.frames)
        userFrame = userFrame || frame.isUserImage;
    EXPECT_TRUE(userFrame);
    ASSERT_EQ(report->logMessages.size(), 1u);
    EXPECT_EQ(report->logMessages[0].message, "before the crash");
    EXPECT_FALSE(std::filesystem::exists(m_Path));
}
