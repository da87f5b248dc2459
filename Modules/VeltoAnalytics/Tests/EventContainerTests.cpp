/*
 * Runs EventContainer against real directories in a temporary folder made for each test and
 * removed after it. Tests either fill a container, save it and compare the directory's small files
 * byte for byte, or write those files by hand and check what Load makes of them. A directory name
 * joins an id, built from the creation seconds and a process-wide counter, with a hash of the
 * session header. All tests in the process share that counter, so a test either reads its current
 * value first or brings it to a known one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Modules/VeltoAnalytics/EventContainer.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
class EventContainerTest : public testing::Test
{
protected:
    EventContainerTest()
    {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string;
        // afterwards it holds the path of the new folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "analytics-containers-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Root = pattern + "/" + kArchivedEventsFolderName;
        std::filesystem::create_directories(m_Root);
    }
    ~EventContainerTest() override
    {
        std::error_code ignored;
        // The root lies one level below the folder mkdtemp made, so its parent is what has to go.
        // The error_code overload reports a failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(std::filesystem::path(m_Root).parent_path(), ignored);
    }

    // A file that is missing reads as an empty string, so tests that care about absence ask the
    // file system with exists() instead.
    std::string Read(const std::string& name, const char* file) const
    {
        std::ifstream stream(m_Root + "/" + name + "/" + file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    void Write(const std::string& name, const char* file, const std::string& content) const
    {
        std::filesystem::create_directories(m_Root + "/" + name);
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before a Load that follows. An existing file of that name is replaced.
        std::ofstream(m_Root + "/" + name + "/" + file, std::ios::binary) << content;
    }
    bool Load(EventContainer& container, const std::string& name)
    {
        return container.Load(name.c_str(), m_Buffer, sizeof(m_Buffer));
    }

    // Milliseconds since the epoch: the trailing 123 must drop out when the container turns this
    // into the 1700000000 seconds of its id.
    static uint64_t At1700000000() { return 1700000000123ull; }

    std::string m_Root;
    char m_Buffer[2048];
};

TEST_F(EventContainerTest, ASaveWritesTheHeaderTheMarkerTheCountAndTheEventLines)
{
    EventContainer container(m_Root.c_str(), nullptr);
    container.SetClock(&At1700000000);
    // Read after construction and before the first event. The container ends up with exactly this
    // value, so constructing it has not taken a number yet.
    const uint16_t counter = EventContainer::PeekProcessCounter();
    container.SetSessionHeader("{\"h\":1}");
    container.SetGroup("2");
    container.AddEvent("{\"e\":1}", 0);
    container.AddEvent("{\"e\":2}", 3);
    ASSERT_TRUE(container.Save());
    EXPECT_FALSE(container.IsDirty());
    EXPECT_FALSE(container.IsSessionDirty());

    // The hash covers the header's 7 bytes without a terminator. The container must use the same
    // seed, or the names differ.
    const uint32_t hash = ComputeXXHash32("{\"h\":1}", 7, 0x8F37154Bu);
    char expectedName[40];
    snprintf(expectedName, sizeof(expectedName), "%llu.%08x", 1700000000ull * 100000u + counter, hash);
    const std::string name = container.GetName().c_str();
    EXPECT_EQ(name, expectedName);
    EXPECT_EQ(container.GetCreationSeconds(), 1700000000u);
    EXPECT_EQ(container.GetCounter(), counter);
    // The cast keeps the sum in 16 bits: after 65535 the expected next value is 0, not 65536.
    EXPECT_EQ(EventContainer::PeekProcessCounter(), static_cast<uint16_t>(counter + 1));

    // Header and group lines come first, then the events in order. A flag of 0 is written without
    // a prefix, while 3 becomes "(3)" before the text.
    EXPECT_EQ(Read(name, "e"), "(s)|{\"h\":1}\n(g)|2\n{\"e\":1}\n(3){\"e\":2}\n");
    EXPECT_EQ(Read(name, "c"), "2");
    EXPECT_EQ(Read(name, "s"), "{\"h\":1}");
    EXPECT_EQ(Read(name, "g"), "2");
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/" + name + "/p"));

    // A later save appends over the same files; the position is written once set.
    container.AddEvent("{\"e\":3}", 0);
    container.SetDispatchedPosition(2);
    ASSERT_TRUE(container.Save());
    // The header and group lines are not repeated, as neither was set again. The count file is
    // rewritten with the total of 3, not the 1 event this save added.
    EXPECT_EQ(Read(name, "e"), "(s)|{\"h\":1}\n(g)|2\n{\"e\":1}\n(3){\"e\":2}\n{\"e\":3}\n");
    EXPECT_EQ(Read(name, "c"), "3");
    EXPECT_EQ(Read(name, "p"), "2");

    EventContainer loaded(m_Root.c_str(), nullptr);
    ASSERT_TRUE(Load(loaded, name));
    EXPECT_EQ(loaded.GetSessionHeader(), "{\"h\":1}");
    EXPECT_EQ(loaded.GetGroup(), "2");
    ASSERT_EQ(loaded.GetEventCount(), 3u);
    // Loading takes the "(3)" prefix off the text and keeps it as the event's flags; one of the
    // three events has flags other than 0, hence a flaggedCount of 1.
    EXPECT_EQ(loaded.GetBlock().events[1], "{\"e\":2}");
    EXPECT_EQ(loaded.GetBlock().flags[1], 3u);
    EXPECT_EQ(loaded.GetBlock().flaggedCount, 1u);
    EXPECT_EQ(loaded.GetDispatchedPosition(), 2u);
    EXPECT_EQ(loaded.GetId(), container.GetId());
    EXPECT_EQ(loaded.GetCounter(), counter);
}

TEST_F(EventContainerTest, NamesCarryTheCreationTimeTheCounterAndTheHeaderHash)
{
    // The id is 1700000000 * 100000 + 7 = 170000000000007. Five decimal digits hold any 16-bit
    // counter, so seconds and counter can both be read back from the name. The hash is padded to
    // eight hex digits.
    const uint64_t id = EventContainer::MakeId(1700000000u, 7);
    const core::string name = EventContainer::MakeName(id, 0x0000abcdu);
    EXPECT_EQ(name, "170000000000007.0000abcd");
    EXPECT_EQ(EventContainer::CreationSecondsOfName(name.c_str()), 1700000000u);
    EXPECT_EQ(EventContainer::CounterOfName(name.c_str()), 7u);
}

TEST_F(EventContainerTest, AContainerMadeAt1700000000WithCounter7IsNamedByItsIdAndTheHeadersHash)
{
    // The process-wide counter wraps at 65,536: take ids until it stands at 7.
    while (EventContainer::PeekProcessCounter() != 7)
    {
        EventContainer earlier(m_Root.c_str(), nullptr);
        // Adding an event is enough to take an id, without a save; a container left empty here
        // would not move the counter and the loop would not end.
        earlier.AddEvent("E", 0);
    }
    const std::string header = "{\"appid\":\"a\"}";
    EventContainer container(m_Root.c_str(), nullptr);
    container.SetClock(&At1700000000);
    container.SetSessionHeader(header.c_str());
    container.AddEvent("{\"e\":1}", 0);
    ASSERT_TRUE(container.Save());
    char hash[9];
    snprintf(hash, sizeof(hash), "%08x", ComputeXXHash32(header.data(), header.size(), 0x8F37154Bu));
    EXPECT_EQ(std::string(container.GetName().c_str()), std::string("170000000000007.") + hash);
    EXPECT_TRUE(std::filesystem::is_directory(m_Root + "/170000000000007." + hash));
}

TEST_F(EventContainerTest, LinesAreReadAsFarAsTheLastLineFeedWithMalformedPrefixesAsPlainEvents)
{
    struct Case
    {
        const char* events;
        std::vector<std::string> texts;
        std::vector<uint32_t> flags;
    };
    // In the third case "(7)" is an empty event with flags 7, "(12)x)y" ends its prefix at the
    // first bracket, "(" and "(5" have no closing bracket and stay whole, and the empty line gives
    // no event: five lines, four events. A space before the number is accepted, a minus sign is
    // not. The last case's header and group lines are not counted as events.
    const Case cases[] = {
        {"{\"a\"}\n{\"cut", {"{\"a\"}"}, {0}},
        {"(a)E\n", {"(a)E"}, {0}},
        {"(7)\n(12)x)y\n(\n(5\n\n", {"", "x)y", "(", "(5"}, {7, 12, 0, 0}},
        {"( 4)E\n(-1)F\n", {"E", "(-1)F"}, {4, 0}},
        {"(s)|late header\n(g)|3|http://x\nE\n", {"E"}, {0}},
    };
    // Numbers the directories from 100000 in case order; the header case is the fifth, so it is
    // loaded again below as 100004. Adding a case before it shifts that name.
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.events);
        const std::string name = std::to_string(100000 + index++) + ".00000000";
        Write(name, "e", c.events);
        EventContainer container(m_Root.c_str(), nullptr);
        ASSERT_TRUE(Load(container, name));
        ASSERT_EQ(container.GetEventCount(), c.texts.size());
        for (size_t i = 0; i < c.texts.size(); ++i)
        {
            EXPECT_EQ(container.GetBlock().events[i], c.texts[i].c_str());
            EXPECT_EQ(container.GetBlock().flags[i], c.flags[i]);
        }
    }
    EventContainer withHeaderLines(m_Root.c_str(), nullptr);
    ASSERT_TRUE(Load(withHeaderLines, std::to_string(100004) + ".00000000"));
    EXPECT_EQ(withHeaderLines.GetSessionHeader(), "late header");
    // The bar after "(g)" ends the marker, and later bars belong to the value.
    EXPECT_EQ(withHeaderLines.GetGroup(), "3|http://x");
}

TEST_F(EventContainerTest, LinesLongerThanTheReadBufferAreReadWhole)
{
    const std::string longEvent = "{\"" + std::string(5000, 'x') + "\"}";
    // The first line is 5007 bytes with its prefix, against a buffer of 2048, so it takes at least
    // three reads. The short event after it shows that reading resumes at the right place.
    Write("1.00000000", "e", "(2)" + longEvent + "\nE\n");
    EventContainer container(m_Root.c_str(), nullptr);
    ASSERT_TRUE(Load(container, "1.00000000"));
    ASSERT_EQ(container.GetEventCount(), 2u);
    EXPECT_EQ(container.GetBlock().events[0], longEvent.c_str());
    EXPECT_EQ(container.GetBlock().flags[0], 2u);
    EXPECT_EQ(container.GetBlock().events[1], "E");
}

TEST_F(EventContainerTest, LoadingNeedsEventsOrAHeaderAndNeverTakesADispatchedDirectory)
{
    // An event file that is there but empty is no failure as long as the header file gives a
    // header.
    Write("1.00000000", "e", "");
    Write("1.00000000", "s", "H");
    EventContainer container(m_Root.c_str(), nullptr);
    EXPECT_TRUE(Load(container, "1.00000000"));
    EXPECT_EQ(container.GetEventCount(), 0u);
    EXPECT_EQ(container.GetSessionHeader(), "H");

    // A count alone is not enough to load, and neither is a directory that does not exist.
    Write("2.00000000", "c", "3");
    EXPECT_FALSE(Load(container, "2.00000000"));
    EXPECT_FALSE(Load(container, "3.00000000"));

    Write("4.00000000", "e", "E\n");
    // Without a read buffer "e" counts as unreadable.
    EventContainer none(m_Root.c_str(), nullptr);
    EXPECT_FALSE(none.Load("4.00000000", nullptr, 0));
    ASSERT_TRUE(Load(container, "4.00000000"));
    EXPECT_FALSE(EventContainer::IsDispatched(m_Root.c_str(), "4.00000000"));
    ASSERT_TRUE(EventContainer::MarkDispatched(m_Root.c_str(), "4.00000000"));
    EXPECT_TRUE(EventContainer::IsDispatched(m_Root.c_str(), "4.00000000"));
    EXPECT_EQ(Read("4.00000000", "d"), "");
    EXPECT_FALSE(Load(container, "4.00000000"));

    EXPECT_TRUE(EventContainer::Delete(m_Root.c_str(), "4.00000000"));
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/4.00000000"));
    // An empty name would resolve to the root itself, and deleting that would take all containers
    // with it.
    EXPECT_FALSE(EventContainer::Delete(m_Root.c_str(), ""));
    EXPECT_TRUE(std::filesystem::exists(m_Root));
}

TEST_F(EventContainerTest, ASaveWithoutEventsOrDirtyHeaderStillNamesTheContainer)
{
    EventContainer container(m_Root.c_str(), nullptr);
    container.SetSessionHeader("H");
    ASSERT_TRUE(container.Save());
    const std::string name = container.GetName().c_str();
    EXPECT_EQ(Read(name, "e"), "(s)|H\n");
    EXPECT_EQ(Read(name, "c"), "0");
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/" + name + "/g"));

    // Two levels of this root are missing and the save does not make them. The container stays
    // dirty, so its event still counts as unsaved.
    EventContainer missingRoot((m_Root + "/missing/deeper").c_str(), nullptr);
    missingRoot.AddEvent("E", 0);
    EXPECT_FALSE(missingRoot.Save());
    EXPECT_TRUE(missingRoot.IsDirty());
}
} // namespace
