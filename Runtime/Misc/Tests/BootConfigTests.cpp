/*
 * Checks how boot options are collected from arguments and file text into a BootConfigData and
 * read back as text, booleans or integers. A key can hold several values, and lookups count from
 * the newest, index 0. A key without a value and a key never given both read as nullptr; HasKey
 * tells them apart. The file tests each use a temporary directory and fill the process-wide data
 * behind GetBootConfigData, which has to be cleared between tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/BootConfig.h"

namespace
{
constexpr const char kKey[] = "option";

// A value of nullptr means "given without a value"; kAbsent means not given.
const char* const kAbsent = reinterpret_cast<const char*>(uintptr_t{1});

struct BoolCase
{
    const char* value;
    bool defaultValue;
    bool expected;
};

class BootConfigFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velto-bootconfig-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Directory = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the file goes first. In a test that wrote
        // none, remove just fails and its result is ignored.
        remove((m_Directory + "/" + kBootConfigFileName).c_str());
        rmdir(m_Directory.c_str());
        GetBootConfigData().Clear();
    }
    void WriteFile(const std::string& text)
    {
        // Binary mode with an explicit length writes the text byte for byte, and opening with "wb"
        // drops whatever an earlier call in the same test wrote.
        FILE* file = fopen((m_Directory + "/" + kBootConfigFileName).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }

    std::string m_Directory;
};
} // namespace

TEST(BootBoolOption, ReadsValuesAsBooleans)
{
    // Rows with recognised text, an empty value or no value use the opposite of the expected
    // result as default, so falling back would fail them. "maybe" and kAbsent appear with both
    // defaults because there the default must come through. Case is ignored, but "on " with its
    // trailing space is not recognised.
    const BoolCase cases[] = {
        {"on", false, true},  {"OFF", true, false},   {"", false, true},     {nullptr, false, true},
        {"yes", false, true}, {"True", false, true},  {"1", false, true},    {"0", true, false},
        {"no", true, false},  {"FaLsE", true, false}, {"maybe", true, true}, {"maybe", false, false},
        {"2", false, false},  {"on ", false, false},  {kAbsent, true, true}, {kAbsent, false, false},
    };
    for (const BoolCase& c : cases)
    {
        BootConfigData config;
        // kAbsent is address 1 and may only be compared; handing it to Append or to the message
        // below would read through it.
        if (c.value != kAbsent)
            config.Append(kKey, c.value);
        BootBoolOption option(config, kKey, c.defaultValue);
        EXPECT_EQ(option.Get(), c.expected) << (c.value == kAbsent   ? "(absent)"
                                                : c.value == nullptr ? "(no value)"
                                                                     : c.value)
                                            << " default " << c.defaultValue;
    }
}

TEST(BootBoolOption, ReadsTheValueAtTheIndex)
{
    BootConfigData config;
    config.Append(kKey, "off");
    config.Append(kKey, "on"); // given last: index 0
    BootBoolOption option(config, kKey, false);
    EXPECT_TRUE(option.Get(0));
    EXPECT_FALSE(option.Get(1));
}

TEST(BootIntOption, ParsesDecimalTextElseDefault)
{
    struct Case
    {
        const char* value;
        int32_t expected;
    };
    // The default is -1, so -1 marks refused text. Outer spaces and a plus sign are accepted, but
    // the rest must be all decimal digits: "12abc" does not yield 12. The limits are exact:
    // 2147483647 is read, while 2147483648 is refused and neither wraps nor clamps. The last row
    // is too large even for 64 bits.
    const Case cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+15", 15},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", -1},
        {"12abc", -1},
        {"", -1},
        {"-", -1},
        {"0x10", -1},
        {nullptr, -1},
        {"99999999999999999999", -1},
    };
    for (const Case& c : cases)
    {
        BootConfigData config;
        config.Append(kKey, c.value);
        BootIntOption option(config, kKey, -1);
        EXPECT_EQ(option.Get(), c.expected) << (c.value ? c.value : "(no value)");
    }

    BootConfigData empty;
    EXPECT_EQ(BootIntOption(empty, BootConfigKeys::kPreloadManagerThreadStackSize, 0).Get(), 0);
}

TEST(BootStringOption, DefaultWhenAbsentOrWithoutValue)
{
    BootConfigData config;
    // Built while the config is empty, yet the later Get calls see what AppendArguments adds: the
    // option looks the key up on each Get, so the config has to outlive it.
    BootStringOption option(config, BootConfigKeys::kGfxJobsSync, "end-of-frame");
    EXPECT_STREQ(option.Get(), "end-of-frame");

    const char* withoutValue[] = {"-gfx-jobs-sync"};
    config.AppendArguments(withoutValue, 1);
    EXPECT_TRUE(config.HasKey(BootConfigKeys::kGfxJobsSync));
    EXPECT_STREQ(option.Get(), "end-of-frame");

    const char* withValue[] = {"-gfx-jobs-sync", "wait-for-present"};
    config.AppendArguments(withValue, 2);
    // The key now has two occurrences: index 0 is the new one with its value, index 1 the bare one
    // from before, and index 2 lies past the end. The default covers the last two alike.
    EXPECT_STREQ(option.Get(0), "wait-for-present");
    EXPECT_STREQ(option.Get(1), "end-of-frame"); // the earlier occurrence had no value
    EXPECT_STREQ(option.Get(2), "end-of-frame");
}

TEST(BootConfigData, ArgumentsPairOptionsWithTheirValues)
{
    BootConfigData config;
    // "stray" comes before any option and is dropped. "-a" takes "1"; "-b" gets no value because
    // "-c" starts with a dash; "-c" takes "x", which leaves "y" without an option. "-" has an
    // empty name and adds no key, and "-d" ends the list without a value.
    const char* arguments[] = {"stray", "-a", "1", "-b", "-c", "x", "y", "-", "-d"};
    config.AppendArguments(arguments, 9);

    EXPECT_STREQ(config.GetValue("a"), "1");
    EXPECT_TRUE(config.HasKey("b"));
    EXPECT_EQ(config.GetValue("b"), nullptr);
    EXPECT_STREQ(config.GetValue("c"), "x");
    EXPECT_TRUE(config.HasKey("d"));
    EXPECT_EQ(config.GetValue("d"), nullptr);
    EXPECT_FALSE(config.HasKey("stray"));
    EXPECT_FALSE(config.HasKey("y"));
    EXPECT_FALSE(config.HasKey(""));
    EXPECT_FALSE(config.HasKey("A")); // keys keep their case
    EXPECT_EQ(config.GetValue("a", 1), nullptr);
    EXPECT_EQ(config.GetValue("missing"), nullptr);
}

TEST(BootConfigData, FileTextSyntax)
{
    BootConfigData config;
    // Spaces, tabs and the \r of a CRLF ending are trimmed around key and value. The first =
    // splits the line, so the prefix keeps "a=b" whole. "empty=" stores an empty string, whereas a
    // line without = stores a key with no value. A # after leading spaces still starts a comment,
    // a line with an empty key is skipped, and the last line needs no newline.
    const std::string text = "# comment\n"
                             "\n"
                             "   \t \n"
                             "  gfx-enable-gfx-jobs  =  1  \r\n"
                             "wait-for-native-debugger\n"
                             "  # indented comment=1\n"
                             "http-filesystem-prefix=a=b\n"
                             "empty=\n"
                             " = orphan value\n"
                             "last=no newline";
    config.AppendFileText(text.data(), text.size());

    EXPECT_STREQ(config.GetValue(BootConfigKeys::kGfxEnableGfxJobs), "1");
    EXPECT_TRUE(config.HasKey(BootConfigKeys::kWaitForNativeDebugger));
    EXPECT_EQ(config.GetValue(BootConfigKeys::kWaitForNativeDebugger), nullptr);
    EXPECT_STREQ(config.GetValue(BootConfigKeys::kHttpFileSystemPrefix), "a=b");
    EXPECT_STREQ(config.GetValue("empty"), "");
    EXPECT_STREQ(config.GetValue("last"), "no newline");
    EXPECT_FALSE(config.HasKey("# comment"));
    EXPECT_FALSE(config.HasKey("# indented comment"));
    EXPECT_FALSE(config.HasKey(""));
    // A bare key counts as true here, against a default of false.
    EXPECT_TRUE(BootBoolOption(config, BootConfigKeys::kWaitForNativeDebugger, false).Get());
}

TEST_F(BootConfigFileTest, CommandLineOverridesTheFile)
{
    WriteFile("gfx-jobs-sync=end-of-frame\nwait-for-managed-debugger=true\nmax-num-loops-no-job-before-going-idle=5\n");
    const char* arguments[] = {"-gfx-jobs-sync", "wait-for-present", "-wait-for-managed-debugger", "off"};

    ASSERT_TRUE(InitBootConfigFromFile(arguments, 4, "%s/%s", m_Directory.c_str(), kBootConfigFileName));
    // This reference is used again after the second read below, which refills the same object.
    BootConfigData& config = GetBootConfigData();
    // The argument sits at index 0 as the newer value; the file's value is not replaced but moves
    // to index 1.
    EXPECT_STREQ(config.GetValue(BootConfigKeys::kGfxJobsSync, 0), "wait-for-present");
    EXPECT_STREQ(config.GetValue(BootConfigKeys::kGfxJobsSync, 1), "end-of-frame");
    EXPECT_FALSE(BootBoolOption(config, BootConfigKeys::kWaitForManagedDebugger, true).Get());
    // A key given only in the file still comes through beside the arguments.
    EXPECT_EQ(BootIntOption(config, BootConfigKeys::kMaxNumLoopsNoJobBeforeGoingIdle, 0).Get(), 5);

    // Reading again starts afresh.
    ASSERT_TRUE(InitBootConfigFromFile(nullptr, 0, "%s/%s", m_Directory.c_str(), kBootConfigFileName));
    // Without arguments the file's value is the only one left and sits at index 0.
    EXPECT_STREQ(config.GetValue(BootConfigKeys::kGfxJobsSync), "end-of-frame");
    EXPECT_EQ(config.GetValue(BootConfigKeys::kGfxJobsSync, 1), nullptr);
}

TEST_F(BootConfigFileTest, UnreadableFileKeepsTheArgumentsAlone)
{
    const char* arguments[] = {"-wait-for-native-debugger"};
    // Planted to show that a failed read still drops earlier contents while taking in the
    // arguments.
    GetBootConfigData().Append("stale", "1");

    EXPECT_FALSE(InitBootConfigFromFile(arguments, 1, "%s/missing/%s", m_Directory.c_str(), kBootConfigFileName));
    EXPECT_FALSE(GetBootConfigData().HasKey("stale"));
    EXPECT_TRUE(GetBootConfigData().HasKey(BootConfigKeys::kWaitForNativeDebugger));

    {
        LogCapture log;
        EXPECT_FALSE(InitBootConfigFromFile(arguments, 1, "%s", m_Directory.c_str())); // a directory
    }

    InitBootConfigFromArgs(arguments, 1);
    EXPECT_TRUE(GetBootConfigData().HasKey(BootConfigKeys::kWaitForNativeDebugger));
}

// Opening a FIFO for reading waits for a writer: it, and every other file
// that is not a regular one, is refused unread, with one error.
TEST_F(BootConfigFileTest, AFifoOrAFolderIsRefusedWithoutWaiting)
{
    const std::string fifo = m_Directory + "/" + kBootConfigFileName;
    // Nothing here ever opens the FIFO for writing, so getting back from the read attempt is
    // itself part of the check.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, m_Directory})
    {
        LogCapture log;
        EXPECT_FALSE(InitBootConfigFromFile(nullptr, 0, "%s", path.c_str())) << path;
        EXPECT_EQ(log.Count(kLogTypeError), 1u) << path;
        EXPECT_TRUE(log.Contains("Boot config file '" + path + "' is not a regular file and is ignored.")) << path;
    }
    unlink(fifo.c_str());
}

TEST_F(BootConfigFileTest, OversizedFileIsRefused)
{
    std::string text = "a=1\n";
    // One byte over the limit. The filler turns the second line into one long comment, leaving a=1
    // as the only setting, so the absence of "a" below shows that nothing was read.
    text.resize(kMaxBootConfigFileSize + 1, '#');
    WriteFile(text);

    {
        LogCapture log;
        EXPECT_FALSE(InitBootConfigFromFile(nullptr, 0, "%s/%s", m_Directory.c_str(), kBootConfigFileName));
        EXPECT_EQ(log.Count(kLogTypeError), 1u);
        EXPECT_TRUE(log.Contains("' is larger than " + std::to_string(kMaxBootConfigFileSize) + " bytes and is ignored."));
    }
    EXPECT_FALSE(GetBootConfigData().HasKey("a"));

    // Cutting one byte gives exactly the limit, which is still accepted.
    text.resize(kMaxBootConfigFileSize);
    WriteFile(text);
    EXPECT_TRUE(InitBootConfigFromFile(nullptr, 0, "%s/%s", m_Directory.c_str(), kBootConfigFileName));
    EXPECT_STREQ(GetBootConfigData().GetValue("a"), "1");
}

// A file at the size limit, every line a new key, with repeated keys and a
// command line mixed in: reading stays linear (a scan per key would take
// minutes here) and every key reads back its values, newest first.
TEST_F(BootConfigFileTest, AFullSizeFileOfDistinctKeysReadsBackEveryValue)
{
    std::string text;
    int lines = 0;
    for (;;)
    {
        char line[64];
        const int length = snprintf(line, sizeof(line), "key-%07d = value %d\n", lines, lines * 7);
        // The 32 bytes leave room for the two lines appended after the loop: "key-0000000=again"
        // takes 18 bytes with its newline and "key-0000001" takes 12, 30 in all. Without them the
        // file could pass the limit and be refused.
        if (text.size() + static_cast<size_t>(length) + 32 > kMaxBootConfigFileSize)
            break;
        text.append(line, static_cast<size_t>(length));
        ++lines;
    }
    text += "key-0000000=again\nkey-0000001\n";
    // Guards the point of the test: a much smaller size limit would leave too few keys to show
    // slow lookups.
    ASSERT_GT(lines, 30000);
    WriteFile(text);
    const char* arguments[] = {"-key-0000000", "command"};

    ASSERT_TRUE(InitBootConfigFromFile(arguments, 2, "%s/%s", m_Directory.c_str(), kBootConfigFileName));
    const BootConfigData& config = GetBootConfigData();
    for (int i = 0; i < lines; ++i)
    {
        char key[32];
        snprintf(key, sizeof(key), "key-%07d", i);
        const std::string expected = "value " + std::to_string(i * 7);
        // The generated line is the oldest value of its key. Key 0 has "command" at 0 and "again"
        // at 1, which pushes it to index 2; key 1 has the bare line at 0, which pushes it to 1;
        // all others have it at 0.
        const size_t index = i == 0 ? 2 : (i == 1 ? 1 : 0);
        ASSERT_STREQ(config.GetValue(key, index), expected.c_str()) << key;
        // Nothing may follow the oldest value. ASSERT ends the test at the first bad key and so
        // avoids thousands of messages.
        ASSERT_EQ(config.GetValue(key, index + 1), nullptr) << key;
    }
    EXPECT_STREQ(config.GetValue("key-0000000", 0), "command");
    EXPECT_STREQ(config.GetValue("key-0000000", 1), "again");
    // The newest occurrence of this key has no value, and the lookup reports that instead of
    // passing on to the older "value 7".
    EXPECT_EQ(config.GetValue("key-0000001", 0), nullptr);
    EXPECT_TRUE(config.HasKey("key-0000001"));
}
