/*
 * Checks the crash capture end to end and the report format on its own. The fixture gives each
 * case a fresh temporary folder; a forked child installs the capture there and dies, and the
 * parent compares the signal it died of and the report file it left with what the child did. The
 * remaining tests run in the test process: they encode and parse reports in memory and check where
 * long texts are cut.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "Host/CrashCapture/CrashCapture.h"
#include "Host/CrashCapture/PendingReport.h"

using crashcapture::PendingReport;

namespace
{
// A crash of the test process is never provoked: each case forks a child
// that installs the capture and dies, and the parent reads what it left.
class CrashCaptureTests : public ::testing::Test
{
protected:
    // mkdtemp replaces the X characters in place, so it needs a writable string, and `pattern`
    // holds the real path only afterwards. The nested reports folder isn't created here, which
    // leaves making it and its parents to Install.
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "crashcapture-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_Folder = m_Root + "/Library/Caches/CrashReports";
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    // Runs `die` in a child with the capture installed; the signal it died of.
    template <class Die> int RunChild(Die&& die)
    {
        // Only the calling thread exists in the child after a fork. The thread counts the tests
        // expect therefore start at one, whatever else the test process runs.
        pid_t child = fork();
        if (child == 0)
        {
            // The deaths are deliberate, so core files are turned off for the child.
            rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // The exit codes tell the failures apart: 3 when the capture could not be installed, 4
            // when `die` returned. `_exit` skips the exit handlers and the stream flushing
            // inherited from the parent, which would otherwise run a second time.
            if (!crashcapture::Install(m_Folder.c_str()))
                _exit(3);
            die();
            _exit(4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A signal comes back positive and an exit code negated, so the two can't be confused: a
        // child killed by SIGSEGV gives 11 on Linux, one that outlived `die` gives -4, and a plain
        // `_exit(0)` gives 0.
        return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
    }

    bool ReadReport(PendingReport& report)
    {
        std::ifstream file(crashcapture::GetPendingReportPath(m_Folder), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string error;
        // A missing file can't be read and yields no bytes, so it fails here without reaching the
        // parser; the printed error is then empty.
        bool parsed = !bytes.empty() && crashcapture::ParsePendingReport(bytes.data(), bytes.size(), report, error);
        EXPECT_TRUE(parsed) << error;
        return parsed;
    }

    // The range is half open: an image at 0x400000 of size 0x1000 holds 0x400fff but not 0x401000.
    // The result points into `report.images`, so it is valid only while that vector is unchanged;
    // null means that no image covers the address.
    static const PendingReport::Image* ImageOf(const PendingReport& report, uint64_t address)
    {
        for (const PendingReport::Image& image : report.images)
            if (address >= image.base && address < image.base + image.size)
                return &image;
        return nullptr;
    }

    std::string m_Root;
    std::string m_Folder;
};

TEST_F(CrashCaptureTests, ARaisedSegmentationFaultLeavesOnePendingReportWithTheCrashingThreadAndTheImages)
{
    ASSERT_EQ(RunChild([] { raise(SIGSEGV); }), SIGSEGV);

    PendingReport report;
    ASSERT_TRUE(ReadReport(report));
    EXPECT_EQ(report.signalName, "SIGSEGV");
    // The C library's raise sends the signal to its own thread, which the kernel marks as
    // SI_TKILL. No memory access failed, so the address is expected to be 0.
    EXPECT_EQ(report.signalCode, "SI_TKILL");
    EXPECT_EQ(report.signalAddress, 0u);
    // Only the pending report is left: the temporary file was renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Folder), std::filesystem::directory_iterator()), 1);

    // An assertion rather than an expectation, since the lines below index the first thread.
    ASSERT_EQ(report.threads.size(), 1u);
    EXPECT_TRUE(report.threads[0].crashed);
    ASSERT_FALSE(report.threads[0].frames.empty());
    // The innermost frame is where the signal came in (the C library's
    // raise), and the child's own code is among the callers.
    EXPECT_NE(ImageOf(report, report.threads[0].frames[0]), nullptr);
    ASSERT_FALSE(report.images.empty());
    // Parent and child run the same executable, so the parent may resolve its own link to get the
    // path expected for the child.
    EXPECT_EQ(std::filesystem::path(report.images[0].name), std::filesystem::canonical("/proc/self/exe"));
    // Sixteen bytes written as lowercase hex digits.
    EXPECT_EQ(report.images[0].uuid.size(), 32u);
    EXPECT_EQ(report.images[0].uuid.find_first_not_of("0123456789abcdef"), std::string::npos);
    bool inExecutable = false;
    // Comparing addresses works because ImageOf returns a pointer to an element of this same
    // vector. One frame inside the executable is enough, as the others may lie in libraries.
    for (uint64_t frame : report.threads[0].frames)
        inExecutable = inExecutable || ImageOf(report, frame) == &report.images[0];
    EXPECT_TRUE(inExecutable);
    EXPECT_FALSE(report.hasManagedException);
    EXPECT_TRUE(report.logMessages.empty());
}

TEST_F(CrashCaptureTests, AFaultReportsItsCodeAndAddressAndTheRegisteredDataAsItStood)
{
    int signal = RunChild([] {
        crashcapture::SetManagedException("NullReferenceException", "Object reference not set", "at Game.Update ()");
        // Twelve messages against a starting capacity of ten push out 0 and 1. Shrinking to five
        // then leaves 7 to 11, the numbers checked below.
        for (int i = 0; i < 12; ++i)
            crashcapture::AddLogMessage(("message " + std::to_string(i)).c_str(), 1000 + i, i, 3);
        // Ten kept of twelve, then the newest five.
        crashcapture::SetLogMessageCapacity(5);
        // Setting the key twice must leave one entry with the second value. The 300-byte key that
        // follows must be cut to kMaxMetadataKeyBytes, which is 128.
        crashcapture::SetUserMetadata("level", "one");
        crashcapture::SetUserMetadata("level", "two");
        crashcapture::SetUserMetadata(std::string(300, 'k').c_str(), "long key");
        // Volatile keeps the compiler from dropping a store whose result is never read. The
        // address must match the one expected in the report.
        volatile int* address = reinterpret_cast<volatile int*>(0x10);
        // The write to an address nothing owns is the fault under test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
        *address = 1;
#pragma GCC diagnostic pop
    });
    ASSERT_EQ(signal, SIGSEGV);

    PendingReport report;
    ASSERT_TRUE(ReadReport(report));
    EXPECT_EQ(report.signalCode, "SEGV_MAPERR");
    EXPECT_EQ(report.signalAddress, 0x10u);
    ASSERT_TRUE(report.hasManagedException);
    EXPECT_EQ(report.managedException.type, "NullReferenceException");
    EXPECT_EQ(report.managedException.message, "Object reference not set");
    EXPECT_EQ(report.managedException.stackTrace, "at Game.Update ()");
    ASSERT_EQ(report.logMessages.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        // Index 0 is the oldest message kept, so i = 0 expects "message 7" at 1007 and i = 4
        // expects "message 11" at 1011.
        EXPECT_EQ(report.logMessages[i].message, "message " + std::to_string(7 + i));
        EXPECT_EQ(report.logMessages[i].timestamp, 1007 + i);
        EXPECT_EQ(report.logMessages[i].frame, 7 + i);
        EXPECT_EQ(report.logMessages[i].type, 3);
    }
    // Three calls but two entries, and the replaced key keeps its first place.
    ASSERT_EQ(report.userMetadata.size(), 2u);
    EXPECT_EQ(report.userMetadata[0], std::make_pair(std::string("level"), std::string("two")));
    EXPECT_EQ(report.userMetadata[1].first, std::string(crashcapture::kMaxMetadataKeyBytes, 'k'));
    // The fault's instruction is the crashing thread's first frame, in the
    // test executable.
    ASSERT_EQ(report.threads.size(), 1u);
    ASSERT_FALSE(report.threads[0].frames.empty());
    EXPECT_GE(report.threads[0].frames[0], report.images[0].base);
    EXPECT_LT(report.threads[0].frames[0], report.images[0].base + report.images[0].size);
}

TEST_F(CrashCaptureTests, EveryThreadIsListedWithItsFramesAndOnlyTheDyingOneIsCrashed)
{
    int signal = RunChild([] {
        // The second thread stays alive until the process dies: pause returns once a signal
        // handler has run, so the loop puts it back to sleep.
        std::thread([] {
            for (;;)
                pause();
        }).detach();
        // Gives the new thread 20 ms to start and reach its pause before the process aborts.
        usleep(20000);
        abort();
    });
    ASSERT_EQ(signal, SIGABRT);

    PendingReport report;
    ASSERT_TRUE(ReadReport(report));
    EXPECT_EQ(report.signalName, "SIGABRT");
    ASSERT_EQ(report.threads.size(), 2u);
    int crashed = 0;
    for (size_t i = 0; i < report.threads.size(); ++i)
    {
        // Numbers are expected to run from 0 in list order.
        EXPECT_EQ(report.threads[i].number, i);
        EXPECT_FALSE(report.threads[i].frames.empty()) << "thread " << i;
        crashed += report.threads[i].crashed ? 1 : 0;
    }
    // Counting instead of checking an index leaves open which entry is the dying thread, while
    // none or two would both fail.
    EXPECT_EQ(crashed, 1);
}

TEST_F(CrashCaptureTests, AnUncaughtExceptionWritesOneReportAndTheProcessStillAborts)
{
    // An exception that leaves a thread's function calls std::terminate, so the join never returns
    // and the child dies of SIGABRT.
    ASSERT_EQ(RunChild([] {
                  std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
              }),
              SIGABRT);

    PendingReport report;
    ASSERT_TRUE(ReadReport(report));
    EXPECT_EQ(report.signalName, "SIGABRT");
    // This code shows that the report describes the exception. The abort that follows raises
    // SIGABRT in the same process and must not replace it with a report of its own.
    EXPECT_EQ(report.signalCode, "UNCAUGHT_EXCEPTION");
    // The throwing thread is the crashed one, beside the waiting main thread.
    ASSERT_EQ(report.threads.size(), 2u);
    // Thread 0 is the child's main thread, which is blocked in the join.
    EXPECT_FALSE(report.threads[0].crashed);
    EXPECT_TRUE(report.threads[1].crashed);
}

TEST_F(CrashCaptureTests, InstallMakesTheFolderAndRefusesOneItCannotMake)
{
    // Forks by hand because RunChild installs into `m_Folder` first, and only the first Install of
    // a process counts. The refused one has to be that first call.
    pid_t child = fork();
    if (child == 0)
    {
        // A regular file in the middle of the path makes the folder impossible to create. The
        // temporary stream is closed at the end of the statement, so the file exists before
        // Install runs.
        std::ofstream(m_Root + "/file") << "x";
        bool refused = !crashcapture::Install((m_Root + "/file/CrashReports").c_str()) && !crashcapture::IsInstalled();
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Here the child exits normally, and 0 means that IsInstalled answered true. The folder
    // outlives the child and is checked from the parent.
    ASSERT_EQ(RunChild([] { _exit(crashcapture::IsInstalled() ? 0 : 1); }), 0);
    EXPECT_TRUE(std::filesystem::is_directory(m_Folder));
}

TEST(PendingReportTests, AReportReadsBackAsWritten)
{
    PendingReport report;
    report.signalName = "SIGBUS";
    report.signalCode = "BUS_ADRALN";
    report.signalAddress = 0xdeadbeefcafeull;
    // The 5000 frames exceed kMaxCapturedFrames (256): that limit belongs to the capture, and the
    // stored format has to carry longer lists too.
    report.threads = {{0, false, {1, 2, 3}}, {1, true, std::vector<uint64_t>(5000, 7)}};
    // The second image has an empty uuid, which must not make the report unreadable.
    report.images = {{"/app/Velto", "00112233445566778899aabbccddeeff", 0x400000, 0x1000}, {"/lib/libc.so.6", "", 0x7f0000000000ull, 0x2000}};
    report.hasManagedException = true;
    report.managedException = {"ArgumentException", "bad", "at A ()"};
    report.logMessages = {{"hello", 1700000000000ull, 42, 2}};
    report.userMetadata = {{"key", "value"}};

    std::vector<uint8_t> bytes = crashcapture::EncodePendingReport(report);
    PendingReport read;
    std::string error;
    ASSERT_TRUE(crashcapture::ParsePendingReport(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(read.signalName, "SIGBUS");
    EXPECT_EQ(read.signalCode, "BUS_ADRALN");
    EXPECT_EQ(read.signalAddress, 0xdeadbeefcafeull);
    ASSERT_EQ(read.threads.size(), 2u);
    EXPECT_EQ(read.threads[1].frames.size(), 5000u);
    EXPECT_TRUE(read.threads[1].crashed);
    ASSERT_EQ(read.images.size(), 2u);
    EXPECT_EQ(read.images[0].uuid, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(read.images[1].base, 0x7f0000000000ull);
    EXPECT_TRUE(read.hasManagedException);
    EXPECT_EQ(read.managedException.stackTrace, "at A ()");
    ASSERT_EQ(read.logMessages.size(), 1u);
    EXPECT_EQ(read.logMessages[0].frame, 42u);
    EXPECT_EQ(read.userMetadata, report.userMetadata);
}

TEST(PendingReportTests, GarbledCutAndForeignDataAreRefusedWithADescription)
{
    PendingReport report;
    report.signalName = "SIGSEGV";
    std::vector<uint8_t> bytes = crashcapture::EncodePendingReport(report);
    // Keeps the first half of a valid encoding, as if the file had been truncated.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    std::vector<uint8_t> garbled = {0xff, 0xff, 0xff, 0xff, 0x0f, 0x12};
    std::vector<uint8_t> empty;
    for (const std::vector<uint8_t>* data : {&cut, &garbled, &empty})
    {
        // Fresh objects in each round keep a description left by one input from satisfying the
        // check for the next.
        PendingReport read;
        std::string error;
        EXPECT_FALSE(crashcapture::ParsePendingReport(data->data(), data->size(), read, error));
        EXPECT_FALSE(error.empty());
    }
    // Another format version: field 1 is the version.
    bytes[1] = 9;
    PendingReport read;
    std::string error;
    // The changed version still fits its single byte, so the data remains a well-formed message.
    // The refusal must therefore come from the version check, which names the number it found.
    EXPECT_FALSE(crashcapture::ParsePendingReport(bytes.data(), bytes.size(), read, error));
    EXPECT_NE(error.find("version 9"), std::string::npos) << error;
}

TEST(PendingReportTests, TextsAreCutBeforeACharacterTheLimitWouldSplit)
{
    // `expected` is the number of bytes kept, not the cut text.
    struct Case
    {
        std::string text;
        size_t limit;
        size_t expected;
    };
    const Case cases[] = {
        {"abcdef", 10, 6},
        {"abcdef", 3, 3},
        {"ab\xC3\xA9", 3, 2},           // é split after its lead byte
        {"ab\xC3\xA9", 4, 4},           // within the limit
        {"a\xE2\x82\xAC" "b", 3, 1},    // € split after two of three bytes
        {"a\xE2\x82\xAC" "b", 4, 4},    // cut right after it
        {"\xF0\x9F\x98\x80" "x", 2, 0}, // a four-byte character at the start
        {"a\x80\x80\x80\x80\x80", 4, 4}, // no UTF-8: cut at the limit
    };
    // With "ab\xC3\xA9" and limit 3, the cut would fall between the two bytes of the last
    // character, so it moves back to 2; with limit 4 the whole text fits and its length comes back
    // unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(crashcapture::CutLengthAtCharacter(c.text.data(), c.text.size(), c.limit), c.expected) << c.text << " at " << c.limit;
}
} // namespace
