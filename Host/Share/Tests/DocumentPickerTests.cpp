/*
 * Exercises the document picker and the share sheet through their C entry points, with an outbox
 * in the temporary directory and a recorder in place of the message sender. A test queues or
 * configures answers, calls the picker, waits for its answer thread, and then compares the
 * recorded messages and the files written. The fixture resets the picker's state and clears the
 * shared record before a test, so the expected messages are those of that test alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Host/Share/DocumentPicker.h"
#include "Host/Share/ShareBridge.h"
#include "Host/Share/SharingObjectNames.h"

namespace pickertest
{
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Guards s_Messages, which the picker's answer thread appends to while the test thread may be
// reading.
std::mutex s_Lock;
Strings s_Messages;

void Record(const char* objectName, const char* method, const char* text)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Messages.push_back(std::string(objectName) + " " + method + " '" + text + "'");
}

// Returns a copy made under the lock, so a comparison cannot race with an answer that is still
// arriving.
Strings Messages()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    return s_Messages;
}

std::string ReadPickerFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class DocumentPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of one another's
        // folders.
        m_Outbox = fs::temp_directory_path() / ("velto-picker-" + std::to_string(::getpid()));
        fs::remove_all(m_Outbox);
        sharebridge::SetOutboxFolder((m_Outbox / "outbox").string());
        sharepicker::Reset();
        m_DocumentPickerMessageServicesSeam->send = &Record;
        std::lock_guard<std::mutex> lock(s_Lock);
        s_Messages.clear();
    }
    void TearDown() override
    {
        sharepicker::Reset();
        sharebridge::SetOutboxFolder("");
        fs::remove_all(m_Outbox);
    }

    fs::path WriteSource(const std::string& name, const std::string& contents)
    {
        fs::create_directories(m_Outbox / "source");
        const fs::path path = m_Outbox / "source" / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    fs::path m_Outbox;
    // As a member, the override exists from before SetUp until after TearDown.
    Seam<sharepicker::DocumentPickerMessageServices>::ScopedOverride m_DocumentPickerMessageServicesSeam;
};

TEST_F(DocumentPickerTest, ExportCopiesByFileNameAndAnswersOnItsOwnThreadAfterTheDelay)
{
    const std::string file = WriteSource("frames.txt", "project").string();
    const char* paths[] = {file.c_str(), nullptr};
    constexpr int kDelay = 200;
    sharepicker::SetAnswerDelayMilliseconds(kDelay);
    const auto asked = std::chrono::steady_clock::now();
    // The state is sampled into busy and silent first and judged afterwards, because the clock
    // check has to come after both samples to show that they were taken within the delay.
    PickerExportFiles(paths, 1);
    const bool busy = PickerIsBusy() != 0;
    const bool silent = Messages().empty();
    // Read before the delay ran out, the answer is still pending (a loaded
    // machine can hold this thread past it, and then nothing is read here).
    if (std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(kDelay))
    {
        EXPECT_TRUE(busy) << "busy while the answer is pending";
        EXPECT_TRUE(silent);
    }
    sharepicker::WaitForAnswers();
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(kDelay)) << "answered before the delay";
    EXPECT_EQ(PickerIsBusy(), 0);
    EXPECT_EQ(Messages(), (Strings{"FilePickerCallbackHelper OnFilesExported '1'"}));
    EXPECT_EQ(ReadPickerFile(m_Outbox / "outbox" / "export" / "frames.txt"), "project");
}

TEST_F(DocumentPickerTest, ExportNeverBuildsAPathFromADirectoryNameOrAMissingFile)
{
    // These are the three rejections: a file that does not exist, a last component of "..", and a
    // path ending in "/" that leaves an empty name. The answer still comes, with a count of 0.
    const std::string missing = (m_Outbox / "source" / "missing.txt").string();
    const std::string up = (m_Outbox / "source" / "..").string();
    const std::string trailing = (m_Outbox / "source").string() + "/";
    const char* paths[] = {missing.c_str(), up.c_str(), trailing.c_str(), nullptr};
    PickerExportFiles(paths, 3);
    sharepicker::WaitForAnswers();
    EXPECT_EQ(Messages(), (Strings{"FilePickerCallbackHelper OnFilesExported '0'"}));
    EXPECT_FALSE(fs::exists(m_Outbox / "outbox" / "export" / "missing.txt"));
    EXPECT_TRUE(fs::is_empty(m_Outbox / "outbox" / "export"));
}

TEST_F(DocumentPickerTest, ProgrammedAnswersGoOneAnOperationAndAnEmptyOneDismissesSilently)
{
    sharepicker::QueueAnswer("OnFilePicked", "/picked/a.png");
    // The setting holds two answers parted by ";;;", with method and text parted by "=":
    // OnMultipleFilesPicked with ">a>b", then OnFilePicked with an empty text.
    sharepicker::QueueAnswersFromSetting("OnMultipleFilesPicked=>a>b;;;OnFilePicked=");
    // An empty method is the silent dismissal, unlike the empty text before it, which is still
    // sent.
    sharepicker::QueueAnswer("", "");
    const char* types[] = {"public.png", nullptr};
    // Four rounds use up the four queued answers. The second call in a round has to be ignored, or
    // it would take the answer meant for the next round.
    for (int i = 0; i < 4; ++i)
    {
        PickerPickFiles(types, 1);
        PickerPickFiles(types, 1); // ignored while open
        sharepicker::WaitForAnswers();
    }
    PickerPickMultipleFiles(types, 1);
    sharepicker::WaitForAnswers();
    EXPECT_EQ(Messages(), (Strings{"FilePickerCallbackHelper OnFilePicked '/picked/a.png'", "FilePickerCallbackHelper OnMultipleFilesPicked '>a>b'",
                                   "FilePickerCallbackHelper OnFilePicked ''", "FilePickerCallbackHelper OnOperationCancelled ''"}))
        << "the dismissed pick sends nothing; with no answer left a pick is cancelled";
    EXPECT_EQ(PickerIsBusy(), 0);
}

TEST_F(DocumentPickerTest, ConvertsExtensionsFromTheTable)
{
    const struct
    {
        const char* extension;
        const char* type;
    } kCases[] = {{"png", "public.png"}, {".jpg", "public.jpeg"}, {"jpeg", "public.jpeg"}, {"mov", "com.apple.quicktime-movie"},
                  {"txt", "public.plain-text"}, {"xyz", "public.data"}, {"", "public.data"}};
    for (const auto& c : kCases)
    {
        char* type = PickerConvertExtension(c.extension);
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type, c.type) << c.extension;
        std::free(type);
    }
    // A null extension gives null, while an empty or unknown one gives the general type; a
    // non-null result belongs to the caller, who frees it.
    EXPECT_EQ(PickerConvertExtension(nullptr), nullptr);
    EXPECT_EQ(PickerCanPickMultipleFiles(), 1);
    sharepicker::SetCanPickMultipleFiles(false);
    EXPECT_EQ(PickerCanPickMultipleFiles(), 0);
}

TEST_F(DocumentPickerTest, TheShareSheetWritesItsFolderAndAnswersByItsSwitch)
{
    const std::string file = WriteSource("clip.mov", "movie").string();
    const char* paths[] = {file.c_str(), nullptr};
    ShareSheetShare(paths, 1, "Subject", "Look\nhere", "");
    const fs::path sheet = m_Outbox / "outbox" / "sheet_1";
    // The line break in the text is escaped so that it stays one manifest line, and the copied
    // file takes its item number and its own extension.
    EXPECT_EQ(ReadPickerFile(sheet / "payload.txt"), "sheet\nsubject Subject\ntext Look\\nhere\nlink \nfile item_1.mov\n");
    EXPECT_EQ(ReadPickerFile(sheet / "item_1.mov"), "movie");
    sharepicker::SetShareSheetAnswer(2, "");
    ShareSheetShare(nullptr, 0, "", "", "https://example.org");
    // With the answer set to 0 the third share sends nothing, so two messages are expected from
    // three calls. They are read without a wait, so the sheet has to answer inside the call.
    sharepicker::SetShareSheetAnswer(0, "");
    ShareSheetShare(nullptr, 0, "s", "", "");
    EXPECT_EQ(ReadPickerFile(m_Outbox / "outbox" / "sheet_2" / "payload.txt"), "sheet\nsubject \ntext \nlink https://example.org\n");
    EXPECT_EQ(Messages(), (Strings{"ShareResultHelper OnShareCompleted '1com.velto.outbox'", "ShareResultHelper OnShareCompleted '2'"}));
}
} // namespace pickertest
