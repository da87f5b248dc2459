#include <thread>
#include <unistd.h>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/HostNumbers.h"
#include "Host/iOS/OperationQueue.h"
#include "Host/iOS/ProcessInfo.h"
#include "Host/iOS/PropertyList.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"

namespace ios::test
{
namespace
{

using FoundationTest = PlatformTest;

TEST(PropertyListTest, ReadsTheInfoSubsetAndWritesItBack)
{
    // Each entry exercises a different form: a comment between entries, a self-closed string, a
    // negative integer, a real and an array. In Escaped, the hexadecimal reference 41 is the
    // letter A, and the decimal 233 is U+00E9, which UTF-8 stores as the two bytes C3 A9 expected
    // below.
    const char* text = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"x\" \"y\">\n<plist version=\"1.0\"><dict>\n"
                       "<!-- status bar -->\n<key>UIStatusBarHidden</key><false/>\n"
                       "<key>UIStatusBarStyle</key><string>UIStatusBarStyleLightContent</string>\n"
                       "<key>Velto_LoadingActivityIndicatorStyle</key><integer>-1</integer>\n"
                       "<key>Ratio</key><real>0.5</real>\n<key>Empty</key><string/>\n"
                       "<key>Escaped</key><string>a &lt;b&gt; &amp; &#x41;&#233;</string>\n"
                       "<key>UISupportedInterfaceOrientations</key><array><string>UIInterfaceOrientationPortrait</string></array>\n"
                       "</dict></plist>\n";
    Value root;
    std::string error;
    ASSERT_TRUE(ParsePropertyList(text, &root, &error)) << error;
    const Dictionary* info = root.AsDictionary();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Get("UIStatusBarHidden"), Value(false));
    EXPECT_EQ(info->Get("UIStatusBarStyle").AsString(), "UIStatusBarStyleLightContent");
    EXPECT_EQ(info->Get("Velto_LoadingActivityIndicatorStyle").AsInteger(), -1);
    EXPECT_EQ(info->Get("Ratio").AsReal(), 0.5);
    EXPECT_EQ(info->Get("Empty"), Value(""));
    EXPECT_EQ(info->Get("Escaped").AsString(), "a <b> & A\xC3\xA9");
    ASSERT_NE(info->Get("UISupportedInterfaceOrientations").AsArray(), nullptr);
    EXPECT_EQ(info->Get("UISupportedInterfaceOrientations").AsArray()->At(0).AsString(), "UIInterfaceOrientationPortrait");

    Value again;
    ASSERT_TRUE(ParsePropertyList(WritePropertyList(root), &again, &error)) << error;
    for (const auto& entry : info->Entries())
    {
        // Array entries are left out of this comparison, so the round trip is proved for the
        // scalar entries; the array's content is checked on the first parse alone.
        if (entry.second.AsArray() == nullptr)
        {
            EXPECT_EQ(again.AsDictionary()->Get(entry.first), entry.second) << entry.first;
        }
    }
}

TEST(PropertyListTest, RefusesWhatItDoesNotKnowWithAReason)
{
    // In order: no text, no plist root, an element the parser does not take, a dict value with no
    // key before it, letters after an integer, an unknown entity, a string never closed, text
    // after the root, and an attribute on a string. A change that makes the parser more lenient in
    // one of these shows up here by the text printed.
    const char* bad[] = {
        "", "<dict></dict>", "<plist><date>2020</date></plist>", "<plist><dict><string>x</string></dict></plist>",
        "<plist><integer>12a</integer></plist>", "<plist><string>a &bogus; b</string></plist>", "<plist><string>open</plist>",
        "<plist><true/></plist> trailing", "<plist><string x=\"1\">a</string></plist>",
    };
    for (const char* text : bad)
    {
        Value value;
        std::string error;
        EXPECT_FALSE(ParsePropertyList(text, &value, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // A hundred arrays are opened and none closed. Nesting this deep has to come back as an
    // ordinary false; the wording of the error is not checked.
    std::string deep = "<plist>";
    for (int i = 0; i < 100; ++i)
        deep += "<array>";
    Value value;
    std::string error;
    EXPECT_FALSE(ParsePropertyList(deep, &value, &error));
}

TEST_F(FoundationTest, BundleReadsInfoAndFindsResourcesButLoadsNoCode)
{
    const std::string path = m_Home.Path() + "/App";
    ASSERT_TRUE(MakeDirectories(path + "/Data"));
    ASSERT_TRUE(WriteFileReplacing(path + "/Info.plist", "<plist><dict><key>UIStatusBarHidden</key><true/></dict></plist>"));
    ASSERT_TRUE(WriteFileReplacing(path + "/Data/boot.config", "x=1\n"));

    Ref<Bundle> bundle = Bundle::WithPath(path);
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->InfoValue("UIStatusBarHidden").AsBool());
    // A key absent from a readable Info.plist gives a null Value, not a failure.
    EXPECT_TRUE(bundle->InfoValue("UIStatusBarStyle").IsNull());
    EXPECT_EQ(bundle->PathForResource("boot", "config", "Data"), path + "/Data/boot.config");
    // With an empty extension the name is looked up as it stands, without a dot, and a folder
    // counts as a found resource. A resource that does not exist gives an empty path, as the next
    // check shows.
    EXPECT_EQ(bundle->PathForResource("Data", ""), path + "/Data");
    EXPECT_EQ(bundle->PathForResource("missing", "config", "Data"), "");
    EXPECT_FALSE(bundle->Load());

    // The system path yields no bundle, yet a folder of the same name made under the test home
    // does, even with no Info.plist inside. Finding a bundle and loading it are separate: Load
    // answers false and IsLoaded stays false.
    EXPECT_FALSE(Bundle::WithPath("/System/Library/Frameworks/Metal.framework"));
    ASSERT_TRUE(MakeDirectories(m_Home.Path() + "/Frameworks/Metal.framework"));
    Ref<Bundle> metal = Bundle::WithPath(m_Home.Path() + "/Frameworks/Metal.framework");
    ASSERT_TRUE(metal);
    EXPECT_FALSE(metal->Load());
    EXPECT_FALSE(metal->IsLoaded());

    Bundle::SetMainPath(path);
    EXPECT_EQ(Bundle::Main()->Path(), path);
    // The main path is static state and points into this test's home folder, so it is set back
    // before the test leaves.
    Bundle::SetMainPath("");
}

TEST_F(FoundationTest, MalformedInfoPlistGivesNoValues)
{
    // The list breaks off after a key. The folder still makes a bundle, but no part of the broken
    // list is kept: the dictionary is null, and InfoValue copes with that by answering null.
    ASSERT_TRUE(WriteFileReplacing(m_Home.Path() + "/Info.plist", "<plist><dict><key>A</key>"));
    Ref<Bundle> bundle = Bundle::WithPath(m_Home.Path());
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->InfoValue("A").IsNull());
    EXPECT_EQ(bundle->InfoDictionary(), nullptr);
}

TEST_F(FoundationTest, NotificationsReachObserversByNameAndObjectUntilTheOwnerLeaves)
{
    NotificationCenter& center = NotificationCenter::Default();
    Ref<Array> sender = MakeRef<Array>();
    Ref<Array> other = MakeRef<Array>();
    std::vector<std::string> heard;
    // The addresses of these two ints serve as owner identities; their values are never read.
    int ownerA = 0, ownerB = 0;
    center.AddObserver(&ownerA, "Changed", nullptr, [&](const Notification& n) {
        heard.push_back("A:" + n.name + (n.object == sender ? ":sender" : ":other") + (n.userInfo ? ":" + n.userInfo->Get("k").AsString() : ""));
    });
    // A null object, as given for ownerA, hears the name from any sender, while this observer is
    // limited to one sender.
    center.AddObserver(&ownerB, "Changed", sender.Get(), [&](const Notification&) { heard.push_back("B"); });
    Ref<Dictionary> info = MakeRef<Dictionary>();
    info->Set("k", "v");
    center.Post("Changed", sender, info);
    center.Post("Changed", other);
    center.Post("Unrelated", sender);
    // The first post reaches A and then B, in the order they were added. The second comes from
    // another object and carries no info, so A alone hears it and adds no suffix. The third has a
    // name nobody asked for.
    EXPECT_EQ(heard, (std::vector<std::string>{"A:Changed:sender:v", "B", "A:Changed:other"}));

    heard.clear();
    center.RemoveObserver(&ownerA);
    EXPECT_EQ(center.ObserverCount(&ownerA), 0u);
    center.Post("Changed", sender);
    EXPECT_EQ(heard, (std::vector<std::string>{"B"}));
}

TEST_F(FoundationTest, AnObserverRemovedDuringAPostIsNotCalled)
{
    NotificationCenter& center = NotificationCenter::Default();
    int first = 0, second = 0;
    int calls = 0;
    // The first observer changes the list while the post is still going through it. It adds 1,
    // removes the second before its turn, which would have added 10, and adds a new one, which
    // would add 100 if it joined the running post. A total of 1 therefore proves both that removal
    // takes effect at once and that additions wait for a later post.
    center.AddObserver(&first, "N", nullptr, [&](const Notification&) {
        ++calls;
        center.RemoveObserver(&second);
        center.AddObserver(&first, "N", nullptr, [&](const Notification&) { calls += 100; });
    });
    center.AddObserver(&second, "N", nullptr, [&](const Notification&) { calls += 10; });
    center.Post("N");
    EXPECT_EQ(calls, 1);
}

TEST_F(FoundationTest, OperationQueueRunsOperationsInOrderOnItsOwnThread)
{
    Ref<OperationQueue> queue = MakeRef<OperationQueue>("Velto.Connection");
    std::vector<int> order;
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMain = true;
    bool currentWasQueue = true;
    for (int i = 0; i < 50; ++i)
    {
        // The index is copied because the loop moves on before the operation runs; the rest is
        // captured by reference, which holds since the test waits before those locals go away. The
        // vector has no lock, so it relies on operations running one at a time. The flags use &=
        // so that one bad operation is not hidden by later good ones.
        queue->AddOperation([&, i] {
            order.push_back(i);
            offMain &= std::this_thread::get_id() != mainThread;
            currentWasQueue &= OperationQueue::Current() == queue.Get();
        });
    }
    // Nothing written by the operations may be read before this wait returns.
    queue->WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue->OperationCount(), 0u);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(currentWasQueue);
    // Outside an operation there is no current queue, so the main thread sees null.
    EXPECT_EQ(OperationQueue::Current(), nullptr);
}

TEST_F(FoundationTest, ProcessInfoAnswersFromTheSystem)
{
    EXPECT_EQ(ProcessInfo::ProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(ProcessInfo::OperatingSystemVersionString(), "12.4");
    // The version is looked up at the call and not remembered from the first one: the same
    // function answers 11.0 right after this change.
    CurrentHostConfiguration().systemVersion = "11.0";
    EXPECT_EQ(ProcessInfo::OperatingSystemVersionString(), "11.0");
    // The tests are not run under a debugger.
    EXPECT_FALSE(ProcessInfo::IsBeingTraced());
}

TEST_F(FoundationTest, HostArgumentsTakeThePlatformsOptionsAndLeaveTheRest)
{
    // Eleven entries, matching the count passed below. The -batchmode option is not one of the
    // host's own and must not make parsing fail. The clock ends up virtual although no option here
    // names it.
    const char* argv[] = {"player", "-batchmode", "--events", "feed.txt", "--screen", "414x896@3", "--model", "iPad7,5", "--home", "/h", "--headless"};
    HostConfiguration configuration;
    std::string error;
    ASSERT_TRUE(ParseHostArguments(11, argv, &configuration, &error)) << error;
    EXPECT_EQ(configuration.eventsFile, "feed.txt");
    EXPECT_EQ(configuration.screen.width, 414);
    EXPECT_EQ(configuration.screen.height, 896);
    EXPECT_EQ(configuration.screen.scale, 3);
    EXPECT_EQ(configuration.model, "iPad7,5");
    EXPECT_EQ(configuration.homeFolder, "/h");
    EXPECT_TRUE(configuration.headless);
    EXPECT_TRUE(configuration.virtualClock);

    // The scale after @ is required, and the error has to name the option at fault.
    const char* badScreen[] = {"player", "--screen", "375x667"};
    EXPECT_FALSE(ParseHostArguments(3, badScreen, &configuration, &error));
    EXPECT_NE(error.find("--screen"), std::string::npos);
    // A screen no display can be, or a size whose pixels an int cannot
    // count, is refused; so is a number with a NUL byte in it.
    for (const char* screen : {"100000x100000@3", "375x667@0.5", "375x667@1e999", "-375x667@2", "8193x1@1"})
    {
        const char* hostile[] = {"player", "--screen", screen};
        EXPECT_FALSE(ParseHostArguments(3, hostile, &configuration, &error)) << screen;
        // The message is compared up to "it ", after which comes a reason that differs from value
        // to value.
        EXPECT_NE(error.find("--screen wants WxH@S (points and scale), not \"" + std::string(screen) + "\": it "), std::string::npos) << error;
    }
    ScreenSpec spec;
    std::string why;
    // The length 10 is given explicitly: seven characters, the NUL and two more. Without it the
    // string would end at the NUL and the test would see a mere missing scale.
    EXPECT_FALSE(ParseScreenSpec(std::string("375x667\0@2", 10), &spec, &why));
    EXPECT_EQ(why, "holds a NUL byte");
    // The limit applies to pixels, not points: 4096 times 2 is 8192 and passes, as does 8192 times
    // 1, while 8193 at scale 1 is refused above.
    EXPECT_TRUE(ParseScreenSpec("4096x2048@2", &spec, &why)) << why;
    EXPECT_TRUE(ParseScreenSpec("8192x1@1", &spec, &why)) << why;
    const char* missing[] = {"player", "--events"};
    EXPECT_FALSE(ParseHostArguments(2, missing, &configuration, &error));
    EXPECT_EQ(error, "--events needs a value");
}

TEST_F(FoundationTest, NumbersOfOutsideTextAreReadWholeOrRefusedWithTheirReason)
{
    using namespace std::string_literals;
    const struct
    {
        // A std::string, since a plain pointer would lose everything from an embedded NUL on. An
        // empty reason in the next two fields means the text is accepted. In the fourth case the
        // octal escape takes three digits, so the text is 1, NUL, 2. The twenty nines fit a
        // double, though rounded, but not a long.
        std::string text;
        const char* numberWhy;
        const char* integerWhy;
    } cases[] = {
        {"12", "", ""},
        {"-3.5", "", "is not a whole number"},
        {"12\0"s, "holds a NUL byte", "holds a NUL byte"},
        {"1\0002"s, "holds a NUL byte", "holds a NUL byte"},
        {"", "is not a number", "is not a whole number"},
        {" 5", "is not a number", "is not a whole number"},
        {"5 ", "is not a number", "is not a whole number"},
        {"5x", "is not a number", "is not a whole number"},
        {"nan", "is not a finite number", "is not a whole number"},
        {"-inf", "is not a finite number", "is not a whole number"},
        {"1e999", "is too large to represent", "is not a whole number"},
        {"1e-400", "is too small to represent", "is not a whole number"},
        {"99999999999999999999", "", "is out of range"},
    };
    for (const auto& c : cases)
    {
        double number = 0.0;
        long integer = 0;
        std::string why;
        EXPECT_EQ(ParseWholeNumber(c.text, &number, &why), c.numberWhy[0] == '\0') << QuotedWord(c.text);
        // When the number is accepted, whatever is in the reason is ignored. The integer check
        // below is stricter: the reason is cleared first and must still be empty after a success.
        EXPECT_EQ(c.numberWhy[0] == '\0' ? std::string() : why, c.numberWhy) << QuotedWord(c.text);
        why.clear();
        EXPECT_EQ(ParseWholeInteger(c.text, &integer, &why), c.integerWhy[0] == '\0') << QuotedWord(c.text);
        EXPECT_EQ(why, c.integerWhy) << QuotedWord(c.text);
    }
    EXPECT_EQ(QuotedWord("a\0b\x01"s), "\"a\\0b\\x01\"");
    // Text beyond 40 characters is cut and marked with dots, so 50 letters come out as 40;
    // unprintable bytes, above, appear as escapes.
    EXPECT_EQ(QuotedWord(std::string(50, 'x')), "\"" + std::string(40, 'x') + "...\"");
}

TEST_F(FoundationTest, HomeFolderHoldsDocumentsLibraryAndCaches)
{
    EXPECT_EQ(DocumentsFolder(), m_Home.Path() + "/Documents");
    EXPECT_EQ(LibraryFolder(), m_Home.Path() + "/Library");
    EXPECT_EQ(CachesFolder(), m_Home.Path() + "/Library/Caches");
    // The test creates no folder itself, so these must already be there by the time the paths have
    // been asked for.
    EXPECT_TRUE(IsDirectory(m_Home.Path() + "/Documents"));
    EXPECT_TRUE(IsDirectory(m_Home.Path() + "/Library/Caches"));
}

// A relative --home is the folder of that name under the one the host
// started in, whatever file systems the engine mounts later.
TEST_F(FoundationTest, RelativeHomeIsTakenFromTheStartFolder)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const char* argv[] = {"player", "--home", "player-home"};
    HostConfiguration configuration;
    std::string error;
    ASSERT_TRUE(ParseHostArguments(3, argv, &configuration, &error)) << error;
    // The path becomes absolute during parsing, so a later change of working folder cannot move
    // it. Nothing here creates the folder.
    EXPECT_EQ(configuration.homeFolder, std::string(here) + "/player-home");
}

} // namespace
} // namespace ios::test
