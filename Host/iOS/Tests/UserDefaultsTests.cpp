/*
 * Checks the preferences store both through its calls and through the file it writes: values round
 * trip, the format stays fixed, malformed text is refused, and a failed, damaged or killed save is
 * survived. The usual pattern is to set values, call Synchronize, then Reset, so that the next
 * read has to load from disk. HostLogRecord captures what the store reports on failure, while the
 * fixture supplies paths, folder listings and value snapshots to compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Host/iOS/HostFiles.h"
#include "Host/iOS/HostLog.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/UserDefaults.h"
#include "Host/iOS/UserDefaultsFile.h"
#include "Runtime/File/AtomicFileWriter.h"

namespace ios::test
{
namespace
{
// What the stand-in reports while one lives, through the reporter it
// installs in place of the player's.
class HostLogRecord
{
public:
    struct Entry
    {
        HostLogKind kind;
        std::string text;
    };
    // The reporter is in place before the list is cleared. The list outlives each record, so
    // without clearing it a test would also see the entries of an earlier one.
    HostLogRecord()
        : m_Seam(HostLogServices{&Record})
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Entries().clear();
    }
    // Returns a copy made under the lock, so a test can index it while further reports arrive.
    std::vector<Entry> Records() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Entries();
    }

private:
    // The lock and the list are function statics because Record is handed over as a plain function
    // pointer and has no object through which to reach them.
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Entry>& Entries()
    {
        static std::vector<Entry> entries;
        return entries;
    }
    static void Record(HostLogKind kind, const char* text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Entries().push_back(Entry{kind, text});
    }
    Seam<HostLogServices>::ScopedOverride m_Seam;
};

class UserDefaultsTest : public PlatformTest
{
protected:
    std::string Folder() const { return m_Home.Path() + "/Library/Preferences"; }
    std::string FilePath() const { return Folder() + "/velto-user-defaults.json"; }
    std::string Read(const std::string& path) const
    {
        std::string text;
        EXPECT_TRUE(ReadWholeFile(path, &text)) << path;
        return text;
    }
    // Sorted because a directory is listed in no particular order. Tests compare the whole list to
    // show that no temporary file stays behind.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The values as the writer gives them: equal texts are equal values, reals bit for bit.
    static std::string Snapshot(const std::vector<std::pair<std::string, Value>>& entries)
    {
        Ref<Dictionary> dictionary = MakeRef<Dictionary>();
        for (const auto& entry : entries)
            dictionary->Set(entry.first, entry.second);
        return WriteUserDefaultsText(*dictionary);
    }
    static std::string StoredSnapshot(const std::vector<std::string>& keys)
    {
        std::vector<std::pair<std::string, Value>> entries;
        for (const std::string& key : keys)
            entries.emplace_back(key, UserDefaults::Standard().ObjectForKey(key));
        return Snapshot(entries);
    }
};

// The fixed seed makes the text repeatable: two calls with the same size give equal strings, so a
// test can build the expected value again instead of keeping it.
std::string Base64Text(size_t size)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(7);
    std::string text(size, 'A');
    for (char& c : text)
        c = kAlphabet[random() % 64];
    return text;
}

// Wraps a number in depth arrays: Nested(2) is [[2, "level"], "level"], and Nested(0) is the bare
// number 0.
Value Nested(int depth)
{
    Value value = Value(static_cast<int64_t>(depth));
    for (int i = 0; i < depth; ++i)
        value = Value(MakeRef<Array>(std::vector<Value>{value, Value("level")}));
    return value;
}

// The entries are values a text format easily loses: an embedded NUL, bytes that are not UTF-8,
// the ends of the int64 range, minus zero, NaN, the infinities, and a real with no fraction.
TEST_F(UserDefaultsTest, EveryKindSurvivesASaveAndASecondStore)
{
    // Arrays, not pointers, so that sizeof counts past the embedded NUL; the users subtract one
    // for the terminator. Building the string from a bare pointer would stop at the NUL.
    static const char kNulInside[] = "\xC3\xBC\xE6\x97\xA5 and a NUL \0 inside";
    static const char kNotUtf8[] = "bytes \xFF\xFE not UTF-8";
    Ref<Dictionary> inner = MakeRef<Dictionary>();
    inner->Set("x", Value(1.5));
    inner->Set("list", Value(MakeRef<Array>(std::vector<Value>{Value(true), Value(int64_t(-1)), Value("\n")})));
    const std::vector<std::pair<std::string, Value>> entries = {
        {"frames", Value(Base64Text(2 << 20))},
        {"quote\"back\\slash\nline", Value("text with \"quotes\", \\ and \t")},
        {"Pos\xC3\xA9 \xE2\x9C\x8B", Value(std::string(kNulInside, sizeof(kNulInside) - 1))},
        {std::string("nul\0key", 7), Value(std::string(kNotUtf8, sizeof(kNotUtf8) - 1))},
        {"max", Value(std::numeric_limits<int64_t>::max())},
        {"min", Value(std::numeric_limits<int64_t>::min())},
        {"minus zero", Value(-0.0)},
        {"tiny", Value(1e-300)},
        {"third", Value(1.0 / 3.0)},
        {"whole", Value(2.0)},
        {"nan", Value(std::nan(""))},
        {"inf", Value(HUGE_VAL)},
        {"-inf", Value(-HUGE_VAL)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"empty", Value("")},
        {"nested", Nested(kUserDefaultsMaxNesting)},
        {"dictionary", Value(inner)},
        {"empty list", Value(MakeRef<Array>())},
    };
    std::vector<std::string> keys;
    for (const auto& entry : entries)
    {
        UserDefaults::Standard().SetObject(entry.first, entry.second);
        keys.push_back(entry.first);
    }
    ASSERT_TRUE(UserDefaults::Standard().Synchronize());
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"velto-user-defaults.json"});

    UserDefaults::Standard().Reset();
    // Comparing the written texts also covers NaN, which would not compare equal to itself as a
    // number.
    EXPECT_EQ(StoredSnapshot(keys), Snapshot(entries));
    // The kind is checked apart from the value: 2.0 must come back as a real and not as the
    // integer 2.
    EXPECT_EQ(UserDefaults::Standard().ObjectForKey("whole").GetKind(), Value::Kind::kReal);
    EXPECT_TRUE(std::signbit(UserDefaults::Standard().DoubleForKey("minus zero")));
    EXPECT_TRUE(std::isnan(UserDefaults::Standard().DoubleForKey("nan")));
    EXPECT_EQ(UserDefaults::Standard().ObjectForKey("yes").GetKind(), Value::Kind::kBool);
    EXPECT_EQ(UserDefaults::Standard().StringForKey("frames").size(), size_t(2 << 20));

    // With nothing changed nothing is written: the removed file stays away.
    ASSERT_EQ(unlink(FilePath().c_str()), 0);
    // Three quiet cases follow: setting a value equal to the stored one, saving right after a
    // reset, and saving after a mere read. None of them may bring the file back.
    UserDefaults::Standard().SetObject("min", Value(std::numeric_limits<int64_t>::min()));
    UserDefaults::Standard().Reset();
    EXPECT_TRUE(UserDefaults::Standard().Synchronize());
    UserDefaults::Standard().ObjectForKey("min");
    EXPECT_TRUE(UserDefaults::Standard().Synchronize());
    EXPECT_FALSE(IsFile(FilePath()));
}

TEST_F(UserDefaultsTest, TheFileKeepsItsFormatAndTheLanguagesAnswerIsNotWritten)
{
    // The store has an answer for this key although nothing set it. Asking before the save gives
    // that answer a chance to slip into the file compared below.
    EXPECT_FALSE(UserDefaults::Standard().ObjectForKey("AppleLanguages").IsNull());
    UserDefaults::Standard().SetObject("level", int64_t(3));
    UserDefaults::Standard().SetObject("ratio", 0.25);
    ASSERT_TRUE(UserDefaults::Standard().Synchronize());
    EXPECT_EQ(UserDefaults::Standard().FilePath(), FilePath());
    // Compared byte for byte, closing newline included. Each value sits in an object whose one key
    // names its kind, here i for the integer 3 and r for the real 0.25.
    EXPECT_EQ(Read(FilePath()), "{\"format\":\"velto-user-defaults\",\"version\":1,\"entries\":{\"level\":{\"i\":3},\"ratio\":{\"r\":0.25}}}\n");
}

TEST_F(UserDefaultsTest, TheReaderTakesTheLastOfARepeatedKeyAndRefusesMalformedFiles)
{
    // The format member stands last to show that member order does not matter. The repeated keys
    // also change kind: k goes from 1 to "two", and the inner a from true to 1e2, which reads as
    // 100.
    const std::string repeated = R"({"version":1,"entries":{"k":{"i":1},"k":{"s":"two"},"d":{"d":{"a":{"b":true},"a":{"r":1e2}}}},"format":"velto-user-defaults"})";
    Ref<Dictionary> read = ReadUserDefaultsText(repeated.data(), repeated.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Get("k").AsString(), "two");
    EXPECT_EQ(read->Get("d").AsDictionary()->Get("a").AsReal(), 100.0);

    // Builds a text nested exactly to the limit, where each {"a":[ counts as one level and the
    // innermost value is an integer.
    std::string deepest = R"({"format":"velto-user-defaults","version":1,"entries":{"k":)";
    for (int i = 0; i < kUserDefaultsMaxNesting; ++i)
        deepest += R"({"a":[)";
    deepest += R"({"i":0})";
    for (int i = 0; i < kUserDefaultsMaxNesting; ++i)
        deepest += "]}";
    deepest += "}}";
    EXPECT_TRUE(ReadUserDefaultsText(deepest.data(), deepest.size()));
    std::string tooDeep = deepest;
    // Swaps the innermost integer, 7 characters long, for an empty array. That adds one level, so
    // even an array without elements counts towards the limit.
    tooDeep.replace(tooDeep.find("{\"i\":0}"), 7, "{\"a\":[]}");
    std::string reason;
    EXPECT_FALSE(ReadUserDefaultsText(tooDeep.data(), tooDeep.size(), &reason));
    EXPECT_EQ(reason, "nested too deep");

    // Each text breaks one rule. Among them are a version written as a real, a value with no kind
    // or with two, an integer one past the int64 maximum, a real that overflows, a number given
    // for a boolean, an unknown kind, and text after the closing brace.
    const char* const kRefused[] = {
        R"({"format":"velto-user-defaults","version":1})",
        R"({"format":"other","version":1,"entries":{}})",
        R"({"format":"velto-user-defaults","version":1.0,"entries":{}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":3}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{"i":1,"s":"x"}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{"i":1.5}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{"i":9223372036854775808}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{"r":"1.5"}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{"r":1e999}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{"b":1}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{"s":null}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{"x":1}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{"k":{"a":[1]}}})",
        R"({"format":"velto-user-defaults","version":1,"entries":{}} {})",
        R"([])",
    };
    for (const char* text : kRefused)
        EXPECT_FALSE(ReadUserDefaultsText(text, std::strlen(text))) << text;

    HostLogRecord log;
    // One level past the limit is refused when the value is set. Were it stored, a save could
    // produce a file that the reader refuses as a whole.
    UserDefaults::Standard().SetObject("deep", Nested(kUserDefaultsMaxNesting + 1));
    EXPECT_TRUE(UserDefaults::Standard().ObjectForKey("deep").IsNull());
    const std::vector<HostLogRecord::Entry> entries = log.Records();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, HostLogKind::kError);
    EXPECT_EQ(entries[0].text, "The preference deep nests arrays and dictionaries deeper than " + std::to_string(kUserDefaultsMaxNesting) +
                                   " and was not stored.");
}

TEST_F(UserDefaultsTest, AWriteFailingHalfWayLosesNothing)
{
    UserDefaults::Standard().SetObject("pose", "first");
    ASSERT_TRUE(UserDefaults::Standard().Synchronize());
    const std::string saved = Read(FilePath());

    // Far longer than the limit of 5000 set below, so the save is sure to be cut short.
    UserDefaults::Standard().SetObject("pose", Value(Base64Text(100000)));
    HostLogRecord log;
    AtomicFileWriter::SetWriteLimitForTesting(5000);
    EXPECT_FALSE(UserDefaults::Standard().Synchronize());
    // The limit is set through a static call and stays in force until lifted, so it has to go
    // before the next save, here and in later tests.
    AtomicFileWriter::SetWriteLimitForTesting(UINT64_MAX);
    EXPECT_EQ(Read(FilePath()), saved);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"velto-user-defaults.json"}) << "no temporary file is left";
    const std::vector<HostLogRecord::Entry> entries = log.Records();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, HostLogKind::kError);
    EXPECT_EQ(entries[0].text, "The preferences could not be saved to " + FilePath() + ": No space left on device");

    ASSERT_TRUE(UserDefaults::Standard().Synchronize()) << "the values wait for the next save";
    // Synchronize also returns true when it has nothing to write, so its result alone proves
    // little. Reading the long value back from disk shows that the failed save had kept it
    // pending.
    UserDefaults::Standard().Reset();
    EXPECT_EQ(UserDefaults::Standard().StringForKey("pose"), Base64Text(100000));
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsSetAsideAndTheStoreStartsEmpty)
{
    UserDefaults::Standard().SetObject("pose", Value(Base64Text(3000)));
    UserDefaults::Standard().SetObject("mode", int64_t(2));
    ASSERT_TRUE(UserDefaults::Standard().Synchronize());
    const std::string good = Read(FilePath());
    std::string randomBytes(512, 0);
    std::mt19937 random(3);
    for (char& c : randomBytes)
        c = static_cast<char>(random());
    std::string version2 = good;
    // Changes the version and leaves the rest well formed, so the refusal rests on the version
    // alone.
    version2.replace(version2.find("\"version\":1"), 11, "\"version\":2");

    for (const std::string& bad : {good.substr(0, good.size() / 2), randomBytes, version2})
    {
        // The values in memory have to go before the bad file is put in place; otherwise the reads
        // below would be answered without loading it.
        UserDefaults::Standard().Reset();
        ASSERT_TRUE(WriteFileReplacing(FilePath(), bad));
        // A leftover of an interrupted save goes at load (its process, past
        // the largest process id, is gone).
        ASSERT_TRUE(WriteFileReplacing(Folder() + "/.velto-user-defaults.json.999999998-7.tmp", good));
        // From the second round on, a copy set aside by the round before already exists. Here it
        // gets content that no round produces, to show that it is replaced.
        if (bad == randomBytes)
        {
            ASSERT_TRUE(WriteFileReplacing(FilePath() + ".bad", "an older bad copy"));
        }
        // Has to exist before the first read, because that read loads the file and reports the
        // damage.
        HostLogRecord log;
        EXPECT_TRUE(UserDefaults::Standard().ObjectForKey("mode").IsNull());
        EXPECT_FALSE(UserDefaults::Standard().ObjectForKey("AppleLanguages").IsNull());
        const std::vector<HostLogRecord::Entry> entries = log.Records();
        // Two reads give one warning: once the file is set aside, the second read does not report
        // it again.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].kind, HostLogKind::kWarning);
        // The reason in the brackets depends on the damage, so only the fixed text before and
        // after it is compared.
        EXPECT_EQ(entries[0].text.rfind("The preferences in " + FilePath() + " could not be read (", 0), 0u) << entries[0].text;
        EXPECT_NE(entries[0].text.find("); the file was kept as " + FilePath() + ".bad and the preferences start empty."), std::string::npos)
            << entries[0].text;
        EXPECT_EQ(Read(FilePath() + ".bad"), bad) << "the file is kept whole beside, replacing an older copy";
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"velto-user-defaults.json.bad"}));

        UserDefaults::Standard().SetObject("mode", int64_t(5));
        ASSERT_TRUE(UserDefaults::Standard().Synchronize());
        UserDefaults::Standard().Reset();
        EXPECT_EQ(UserDefaults::Standard().IntegerForKey("mode"), 5) << "the next save writes a fresh file";
        EXPECT_EQ(Read(FilePath() + ".bad"), bad);
    }
}

// A save killed at any moment leaves the old or the new file whole.
TEST_F(UserDefaultsTest, ASaveKilledAtAnyMomentLeavesAWholeFile)
{
    // A mebibyte makes each save long enough for the kill to have a fair chance of landing inside
    // one.
    const std::string large = Base64Text(1 << 20);
    // Saved before the first fork, so a whole file exists even if the child dies before finishing
    // a save of its own.
    UserDefaults::Standard().SetObject("frames", Value("v0" + large));
    ASSERT_TRUE(UserDefaults::Standard().Synchronize());
    std::mt19937 random(11);
    for (int round = 0; round < 6; ++round)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child never leaves this loop, so it cannot run on into the parent's checks; only
            // the signal ends it.
            for (int i = 1;; ++i)
            {
                // The growing number makes each value differ from the last, as an unchanged one
                // would not be written.
                UserDefaults::Standard().SetObject("frames", Value(std::string("v").append(std::to_string(i)).append(large)));
                UserDefaults::Standard().Synchronize();
            }
        }
        // Waits from 2 to just under 42 milliseconds, so the rounds hit different moments of the
        // child's work.
        usleep(2000 + random() % 40000);
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped it can no longer write, so the file stays still while it is
        // read.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        UserDefaults::Standard().Reset();
        const std::string frames = UserDefaults::Standard().StringForKey("frames");
        // Which save came last depends on timing, so the number is not checked, only that
        // something precedes the text and that the text is complete.
        ASSERT_GT(frames.size(), large.size()) << "round " << round;
        EXPECT_EQ(frames.substr(frames.size() - large.size()), large);
        // A copy set aside would mean that the load had found the file damaged.
        EXPECT_FALSE(IsFile(FilePath() + ".bad"));
    }
}
} // namespace
} // namespace ios::test
