/*
 * Drives the help screens' page switcher, remote banner, movie and persistent label against
 * doubles. TestWeb answers the banner's downloads at once, TestMarkers records marker flags, and
 * two plain functions replace the reachability query and the native URL opener. SetUp installs
 * them and TearDown undoes shared state, since preferences and the graphics device outlive a
 * single test. Coroutines are stepped by hand through RunToEnd and MoveNext, or by engine frames
 * through Frame. One test goes round the web double and downloads a temporary file through the
 * engine.
 */
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Screens/HelpScreens.h"
#include "App/Screens/MoviePlayer.h"
#include "App/Screens/OpenUrlBridge.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/UI/Text.h"

namespace
{
using managed::Ref;
using managed::String;
using Screens::RemoteBanner;
using Screens::RemoteText;
using Screens::SceneSwitcher;
using screenstest::EngineDoubles;
using screenstest::RaisedClass;

Ref<String> Text(const char* text)
{
    return String::Create(text);
}

// Maps a null string to "(null)", so a test can tell null from empty. The text is copied into a
// std::string before ToUTF8's temporary goes away.
std::string Utf8(const String* text)
{
    return text != nullptr ? std::string(String::ToUTF8(text).c_str()) : std::string("(null)");
}

// A finished download of the test's making.
class TestDownload final : public Screens::WebDownload
{
    MANAGED_CLASS(TestDownload, Screens::WebDownload)

public:
    // Done from the first question on, so a coroutine waiting for it can be stepped through
    // without real time passing.
    bool IsDone() override { return true; }
    Ref<String> get_error() override { return error; }
    Ref<String> get_text() override { return text; }
    // Gives the texture the size held in the answer and decodes nothing; the banner tests look at
    // dimensions, not pixels.
    void LoadImageIntoTexture(VeltoEngine::Texture2D* texture) override
    {
        texture->ConstructWithFormat(imageWidth, imageHeight, VeltoEngine::TextureFormat::RGB24, false);
    }

    Ref<String> error;
    Ref<String> text;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
};

void TestDownload::Describe(managed::ClassBuilder<TestDownload>& d)
{
    d.Name("ScreensTests", "TestDownload", Screens::kAppAssembly).Flags(managed::kTypeSealed);
    d.Field("error", &TestDownload::error, managed::kFieldPublic);
    d.Field("text", &TestDownload::text, managed::kFieldPublic);
    d.Field("imageWidth", &TestDownload::imageWidth, managed::kFieldPublic);
    d.Field("imageHeight", &TestDownload::imageHeight, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestDownload)

// The web as the banner sees it: each address answered by the first entry
// whose key starts it (an unknown address fails as a 404); every requested
// address written down.
class TestWeb final : public Screens::WebDownloadServices
{
public:
    // The member order matters: the tests fill it by position as error, text, width, height. An
    // empty error stands for a download that worked.
    struct Answer
    {
        std::string error;
        std::string text;
        int32_t width = 0;
        int32_t height = 0;
    };

    Ref<Screens::WebDownload> Start(String* url) override
    {
        const std::string address = Utf8(url);
        requested.push_back(address);
        Ref<TestDownload> download = managed::New<TestDownload>();
        // The map iterates in key order, so where one key begins another, the shorter is met first
        // and wins. Prefix matching lets a key answer an address that has a changing number at its
        // end.
        for (const auto& [prefix, answer] : answers)
            if (address.rfind(prefix, 0) == 0)
            {
                // An empty error leaves download->error null, which is how a successful download
                // reads; the text, by contrast, is set even when empty.
                if (!answer.error.empty())
                    download->error = Text(answer.error.c_str());
                download->text = Text(answer.text.c_str());
                download->imageWidth = answer.width;
                download->imageHeight = answer.height;
                return download;
            }
        download->error = Text("404 Not Found");
        return download;
    }

    std::map<std::string, Answer> answers;
    std::vector<std::string> requested;
};

// The page markers' animators: each object's flag as last set.
class TestMarkers final : public Screens::PageMarkerAnimatorServices
{
public:
    // The parameter name is checked here, so a marker set through another name fails in whichever
    // test caused it.
    void SetBool(VeltoEngine::GameObject* marker, String* parameter, bool value) override
    {
        EXPECT_EQ(Utf8(parameter), "Current");
        flags[marker] = value;
    }
    std::map<VeltoEngine::GameObject*, bool> flags;
};

// Read at each call of ReachabilityDouble, so a test changes the network state midway by assigning
// it. These tests use 0 for no network and 2 for a working one.
int32_t s_Reachability = 2;
int32_t ReachabilityDouble()
{
    return s_Reachability;
}

// openUrl takes a plain function with no room for a captured fixture, so the addresses go into a
// static list that SetUp empties.
std::vector<std::string> s_NativeOpened;
void NativeOpenDouble(const char* url)
{
    s_NativeOpened.push_back(url);
}

class HelpScreensTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // A static local is initialized once, so the call is registered at the first SetUp of the
        // process. The registered function reads s_Reachability, so later tests need no new
        // registration.
        static const bool reachability = []
        {
            managed::AddInternalCall("VeltoEngine.Application::get_internetReachability()", &ReachabilityDouble);
            return true;
        }();
        (void)reachability;
        s_Reachability = 2;
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        SetGfxDevice(&m_Device);
        // Sets all capability bits for each format, so that format support does not depend on the
        // machine and the RGB24 banner texture can be made.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        InstallGraphicsFormatSupportQueries();
        s_NativeOpened.clear();
        m_OpenUrl->openUrl = &NativeOpenDouble;
        m_Markers.Install(&m_MarkerFlags);
        m_Web.Install(&m_TheWeb);
    }

    void TearDown() override
    {
        // Preferences outlive the fixture: an address left by one test could make another fetch,
        // and StoredList would no longer read "(unset)".
        VeltoEngine::PlayerPrefs::DeleteKey(Text(ContentNames::kBannerListAddressKey).Get());
        VeltoEngine::PlayerPrefs::DeleteKey(Text(ContentNames::kBannerIndexAddressKey).Get());
        m_Pages.clear();
        m_Banner = nullptr;
        m_Switcher = nullptr;
        // The base teardown runs while the recording device is still installed. That device is a
        // member of this fixture, so the global pointer is cleared before it dies. The collection
        // comes last, when the references dropped above no longer hold their objects.
        ScreensTest::TearDown();
        SetGfxDevice(nullptr);
        managed::CollectGarbage();
    }

    // Asking twice for the same native object gives the same wrapper while it lives, which lets
    // the tests compare game objects by pointer.
    Ref<VeltoEngine::GameObject> Shell(GameObject& object)
    {
        return managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&object).Get());
    }

    Ref<SceneSwitcher::GameObjectArray> Objects(const char* prefix, int32_t count, GameObject* parent = nullptr)
    {
        Ref<SceneSwitcher::GameObjectArray> list = managed::NewArray<Ref<VeltoEngine::GameObject>>(count);
        for (int32_t i = 0; i < count; ++i)
            (*list)[i] = Shell(MakeGameObject((std::string(prefix) + std::to_string(i)).c_str(), parent));
        return list;
    }

    // A switcher of five main pages and three sub pages (their markers under
    // one parent object).
    void MakeSwitcher()
    {
        m_Switcher = AddComponent<SceneSwitcher>(MakeGameObject("Switcher"));
        m_Switcher->mainPages = Objects("Page", 5);
        m_Switcher->mainMarkers = Objects("Marker", 5);
        m_Switcher->subPages = Objects("SubPage", 3);
        m_SubMarkerParent = &MakeGameObject("SubMarkers");
        m_Switcher->subMarkers = Objects("SubMarker", 3, m_SubMarkerParent);
    }

    // Leaves Start to the test, since those that step FetchIndex or LoadBanner by hand want no
    // refresh running beside them. The notice begins hidden, so its appearance is a change the
    // tests can see.
    void MakeBanner()
    {
        GameObject& object = MakeGameObject("Banner");
        m_Banner = AddComponent<RemoteBanner>(object);
        m_Banner->bannerImage = AddComponent<VeltoEngine::UI::Image>(MakeGameObject("BannerImage"));
        m_Banner->offlineNotice = Shell(MakeGameObject("OfflineNotice"));
        m_Banner->offlineNotice->SetActive(false);
    }

    static bool Active(const Ref<SceneSwitcher::GameObjectArray>& list, int32_t i) { return (*list)[i]->get_activeSelf(); }
    // Looking up a marker that was never set adds it as false, so after the flags are cleared an
    // untouched marker reads as not current.
    bool Marked(const Ref<SceneSwitcher::GameObjectArray>& list, int32_t i) { return m_MarkerFlags.flags[(*list)[i].Get()]; }

    // Runs a coroutine to its end by hand (its downloads are done at once).
    static void RunToEnd(const Ref<managed::IEnumerator>& routine)
    {
        // At most 20 steps, so a routine that never ends cannot hang the run. What it yields is
        // ignored, and an error raised inside passes on to the caller.
        for (int i = 0; i < 20 && routine->MoveNext(); ++i)
        {
        }
    }

    // A frame of the engine: coroutines step after the updates.
    void Frame()
    {
        m_Time->Update();
        m_Calls->Update(DelayedCallManager::kRunStartupFrame);
        GetBehaviourManager().Update();
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        GetLateBehaviourManager().Update();
        m_Calls->Update(DelayedCallManager::kAfterFrameComplete);
    }

    void SetIndexAddress(const char* address)
    {
        VeltoEngine::PlayerPrefs::SetString(Text(ContentNames::kBannerIndexAddressKey).Get(), Text(address).Get());
    }
    void SetStoredList(const char* address)
    {
        VeltoEngine::PlayerPrefs::SetString(Text(ContentNames::kBannerListAddressKey).Get(), Text(address).Get());
    }
    std::string StoredList()
    {
        // The default text marks a missing key, which could not otherwise be told from an empty
        // stored value.
        return Utf8(
            VeltoEngine::PlayerPrefs::GetStringOrDefault(Text(ContentNames::kBannerListAddressKey).Get(), Text("(unset)").Get()).Get());
    }

    RecordingGfxDevice m_Device;
    // Members are destroyed in reverse order, so the overrides declared below go before the
    // markers and the web whose pointers they were given. Keep these doubles above them.
    TestMarkers m_MarkerFlags;
    TestWeb m_TheWeb;
    Seam<Screens::PageMarkerAnimatorServices>::ScopedOverride m_Markers;
    Seam<Screens::WebDownloadServices>::ScopedOverride m_Web;
    Seam<Screens::OpenUrlServices>::ScopedOverride m_OpenUrl;
    Ref<SceneSwitcher> m_Switcher;
    Ref<RemoteBanner> m_Banner;
    GameObject* m_SubMarkerParent = nullptr;
    std::vector<Ref<VeltoEngine::GameObject>> m_Pages;
};

TEST_F(HelpScreensTest, MainPageThreeResetsTheSubPagesAndOtherPagesLeaveThem)
{
    MakeSwitcher();
    // Sub page 2 is chosen first because it differs from the 0 that main page 3 resets to;
    // otherwise the reset could not be seen.
    m_Switcher->ShowSubPanel(2);
    m_Switcher->ShowPanel(1);
    EXPECT_EQ(m_Switcher->currentMainPage, 1);
    EXPECT_EQ(m_Switcher->currentSubPage, 2) << "another page leaves the sub pages";
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Active(m_Switcher->mainPages, i), i == 1) << i;
        EXPECT_EQ(Marked(m_Switcher->mainMarkers, i), i == 1) << i;
    }
    EXPECT_TRUE(Active(m_Switcher->subPages, 2));

    m_Switcher->ShowPanel(3);
    EXPECT_EQ(m_Switcher->currentMainPage, 3);
    EXPECT_EQ(m_Switcher->currentSubPage, 0) << "main page 3 shows sub page 0";
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Active(m_Switcher->subPages, i), i == 0) << i;
        EXPECT_EQ(Marked(m_Switcher->subMarkers, i), i == 0) << i;
    }

    // Marked again after the editors cleared them: the sub marker only while
    // its parent is active.
    m_MarkerFlags.flags.clear();
    m_SubMarkerParent->Deactivate(kNormalDeactivate);
    m_Switcher->HighlightCurrent();
    EXPECT_TRUE(Marked(m_Switcher->mainMarkers, 3));
    EXPECT_FALSE(Marked(m_Switcher->subMarkers, 0));
    m_SubMarkerParent->Activate();
    m_Switcher->HighlightCurrent();
    EXPECT_TRUE(Marked(m_Switcher->subMarkers, 0));

    EXPECT_EQ(RaisedClass([&] { m_Switcher->ShowPanel(5); }), "System.IndexOutOfRangeException");
    // Page 0 exists in both lists, yet the call still raises: it also visits the markers of the
    // other pages, and index 4 lies beyond the four markers.
    m_Switcher->mainMarkers = Objects("Short", 4);
    EXPECT_EQ(RaisedClass([&] { m_Switcher->ShowPanel(0); }), "System.IndexOutOfRangeException") << "lists of different lengths";
}

TEST_F(HelpScreensTest, EachPageRestartsTheBannerRefreshWhenABannerExists)
{
    MakeSwitcher();
    m_Switcher->ShowPanel(0);
    EXPECT_TRUE(m_TheWeb.requested.empty()) << "no banner: nothing else happens";

    MakeBanner();
    m_Banner->Start();
    ASSERT_EQ(RemoteBanner::get_Instance().Get(), m_Banner.Get());
    // The banner appends a number after "?r=", so the checks below compare the start of the
    // request and then that something follows it.
    SetIndexAddress("http://banners.test/index.txt?r=");
    m_Switcher->ShowPanel(2);
    Frame();
    ASSERT_EQ(m_TheWeb.requested.size(), 1u) << "the refresh asked for the index";
    EXPECT_EQ(m_TheWeb.requested[0].rfind("http://banners.test/index.txt?r=", 0), 0u);
    EXPECT_GT(m_TheWeb.requested[0].size(), std::string("http://banners.test/index.txt?r=").size()) << "with a cache-busting number";
    m_Switcher->ShowPanel(1);
    Frame();
    EXPECT_EQ(m_TheWeb.requested.size(), 2u) << "each page asks again";

    // A destroyed banner stops counting; the next one to start takes its place.
    m_Banner->get_gameObject()->SetActive(false);
    // Destroying the native object leaves m_Banner holding the managed side, so the next ShowPanel
    // meets a banner whose object is gone and has to get by without raising.
    DestroyObjectImmediate(GetCachedNativePointer(m_Banner->get_gameObject().Get()));
    m_Switcher->ShowPanel(0);
    MakeBanner();
    m_Banner->Start();
    EXPECT_EQ(RemoteBanner::get_Instance().Get(), m_Banner.Get());
}

TEST_F(HelpScreensTest, WithoutNetworkTheOfflineNoticeShowsAndAFailingServerChangesNothing)
{
    MakeBanner();
    SetIndexAddress("http://banners.test/index.txt?r=");
    m_Banner->bannerImage->set_enabled(true);

    // Network, but the server fails: nothing changes.
    RunToEnd(m_Banner->FetchIndex());
    EXPECT_TRUE(m_Banner->bannerImage->get_enabled());
    EXPECT_FALSE(m_Banner->offlineNotice->get_activeSelf());
    EXPECT_EQ(StoredList(), "(unset)");

    s_Reachability = 0;
    RunToEnd(m_Banner->FetchIndex());
    EXPECT_FALSE(m_Banner->bannerImage->get_enabled()) << "no network at all";
    EXPECT_TRUE(m_Banner->offlineNotice->get_activeSelf());

    // Back online, the index arrives: the notice goes, the first banner line counts.
    s_Reachability = 2;
    // The key leaves out "?r=", and prefix matching still finds it whatever number follows. The
    // comment line is passed over, and the first BANNER line stores its second field, the address
    // of list-a.
    m_TheWeb.answers["http://banners.test/index.txt"] = {
        "", "# banner index\nBANNER|http://banners.test/list-a.txt\nBANNER|http://banners.test/list-b.txt", 0, 0};
    RunToEnd(m_Banner->FetchIndex());
    EXPECT_FALSE(m_Banner->offlineNotice->get_activeSelf());
    EXPECT_EQ(StoredList(), "http://banners.test/list-a.txt");

    // An index without a banner line stores nothing.
    m_TheWeb.answers["http://banners.test/index.txt"] = {"", "nothing here", 0, 0};
    RunToEnd(m_Banner->FetchIndex());
    EXPECT_EQ(StoredList(), "http://banners.test/list-a.txt");
}

TEST_F(HelpScreensTest, TheShippedAddressesFetchNothing)
{
    MakeBanner();
    RunToEnd(m_Banner->FetchIndex());
    EXPECT_TRUE(m_TheWeb.requested.empty()) << "no index address set";
    RunToEnd(m_Banner->LoadBanner());
    EXPECT_TRUE(m_TheWeb.requested.empty()) << "no stored list address";
    SetStoredList("none");
    RunToEnd(m_Banner->LoadBanner());
    EXPECT_TRUE(m_TheWeb.requested.empty()) << "the no-address text";
}

TEST_F(HelpScreensTest, TheBannerListShowsTheAppsBannerAsASpriteOfOneHundredPixelsPerUnit)
{
    MakeBanner();
    m_Banner->bannerImage->set_enabled(false);
    SetStoredList("http://banners.test/list.txt");
    // The fields are marker, image address, link and app name. The first line names another app,
    // so its image is not requested: the list and ours.png make up the two requests counted below.
    m_TheWeb.answers["http://banners.test/list.txt?nocache="] = {
        "",
        "BANNER|http://banners.test/other.png|http://other.test|another-app\n"
        "BANNER|http://banners.test/ours.png|https://velto.test/offer|velto-posing\n"
        "note|not a banner",
        0, 0};
    m_TheWeb.answers["http://banners.test/ours.png"] = {"", "", 300, 150};
    RunToEnd(m_Banner->LoadBanner());
    ASSERT_EQ(m_TheWeb.requested.size(), 2u);
    EXPECT_EQ(m_TheWeb.requested[0].rfind("http://banners.test/list.txt?nocache=", 0), 0u);
    EXPECT_EQ(m_TheWeb.requested[1], "http://banners.test/ours.png") << "only the app's banner";
    Ref<VeltoEngine::Sprite> sprite = m_Banner->bannerImage->get_sprite();
    ASSERT_TRUE(sprite);
    EXPECT_FLOAT_EQ(sprite->get_pixelsPerUnit(), 100.0f);
    EXPECT_FLOAT_EQ(sprite->get_rect().get_width(), 300.0f) << "the whole downloaded image";
    EXPECT_FLOAT_EQ(sprite->get_rect().get_height(), 150.0f);
    EXPECT_TRUE(m_Banner->bannerImage->get_enabled());
    EXPECT_EQ(Utf8(m_Banner->linkAddress.Get()), "https://velto.test/offer");

    // An image that fails to download is logged; what was shown stays.
    m_TheWeb.answers.erase("http://banners.test/ours.png");
    LogCapture log;
    RunToEnd(m_Banner->LoadBanner());
    EXPECT_EQ(screenstest::CountOf(log, "404 Not Found", kLogTypeLog), 1);
    EXPECT_EQ(m_Banner->bannerImage->get_sprite().Get(), sprite.Get());
    // The texture is an object of its own, not part of a game object, so it is destroyed by hand.
    VeltoEngine::Object::DestroyImmediateNoAssets(sprite->get_texture().Get());
}

TEST_F(HelpScreensTest, AShortBannerLineRaisesTheIndexErrorInsideItsCoroutineOnly)
{
    MakeBanner();
    SetIndexAddress("http://banners.test/index.txt?r=");
    SetStoredList("http://banners.test/earlier.txt");
    m_TheWeb.answers["http://banners.test/index.txt"] = {"", "BANNER", 0, 0};
    Ref<managed::IEnumerator> fetch = m_Banner->FetchIndex();
    // The first step yields and the reply is parsed in the second, which is where the error rises.
    // A line of just "BANNER" has field 0 but no address in field 1.
    ASSERT_TRUE(fetch->MoveNext());
    EXPECT_EQ(RaisedClass([&] { fetch->MoveNext(); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(StoredList(), "http://banners.test/earlier.txt") << "what was stored stays";

    m_Banner->linkAddress = Text("https://velto.test/earlier");
    // This line has two fields, while the app name is looked for in the fourth, so the error rises
    // before linkAddress is assigned.
    m_TheWeb.answers["http://banners.test/earlier.txt"] = {"", "BANNER|http://banners.test/x.png", 0, 0};
    Ref<managed::IEnumerator> load = m_Banner->LoadBanner();
    ASSERT_TRUE(load->MoveNext());
    EXPECT_EQ(RaisedClass([&] { load->MoveNext(); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(Utf8(m_Banner->linkAddress.Get()), "https://velto.test/earlier");

    // Started by the engine, the error ends the refresh and is logged.
    m_Banner->Start();
    LogCapture log;
    m_Banner->RestartRefresh();
    // Here the engine steps the coroutine, so the error is logged as an exception instead of
    // reaching the test. Two frames match the two steps that the fetch took by hand above.
    Frame();
    Frame();
    EXPECT_FALSE(log.Messages(kLogTypeException).empty());
    EXPECT_EQ(StoredList(), "http://banners.test/earlier.txt");
}

TEST_F(HelpScreensTest, ABannerLinkOpensOnlyWebAndMailAddresses)
{
    MakeBanner();
    // None of these may reach either opener: a file address, script addresses in two letter cases,
    // text without a scheme, and the empty string. Null follows separately and must not raise.
    for (const char* link : {"file:///etc/passwd", "javascript:alert(document.cookie)", "JavaScript:void(0)", "notaurl", ""})
    {
        m_Banner->linkAddress = Text(link);
        m_Banner->OpenBannerLink();
    }
    m_Banner->linkAddress = nullptr;
    m_Banner->OpenBannerLink();
    EXPECT_TRUE(EngineDoubles().engineOpenedUrls.empty());
    EXPECT_TRUE(s_NativeOpened.empty());

    m_Banner->linkAddress = Text("https://velto.test/offer");
    m_Banner->OpenBannerLink();
    EXPECT_EQ(EngineDoubles().engineOpenedUrls, std::vector<std::string>{"https://velto.test/offer"});
    EXPECT_EQ(s_NativeOpened, std::vector<std::string>{"https://velto.test/offer"}) << "then through the app's bridge";
}

TEST_F(HelpScreensTest, AHelpMoviePlaysFromItsFirstFrameAndHidingStopsIt)
{
    MakeSwitcher();
    // The number must be the same in the tag table and on the object, as Start finds the movie
    // object through the tag.
    m_Tags->SetTag(20033, ContentNames::kHelpMovieTag);
    GameObject& movieObject = MakeGameObject("HelpMovie");
    movieObject.SetTag(20033);
    Ref<Screens::MoviePlayer> player = AddComponent<Screens::MoviePlayer>(movieObject);
    m_Switcher->movieScreen = Shell(MakeGameObject("MovieScreen"));
    m_Switcher->movieScreen->SetActive(false);
    // One slot with no asset in it: playing index 0 still goes through, while index 1 is out of
    // range.
    m_Switcher->helpMovies = managed::NewArray<Ref<VeltoEngine::TextAsset>>(1);
    m_Switcher->Start();
    EXPECT_EQ(m_Switcher->movieObject.Get(), Shell(movieObject).Get());
    EXPECT_TRUE(Active(m_Switcher->mainPages, 0));

    LogCapture quiet;
    player->videoFrame = 7;
    m_Switcher->PlayHelpMovie(0);
    EXPECT_TRUE(m_Switcher->movieScreen->get_activeSelf());
    EXPECT_TRUE(player->play);
    EXPECT_TRUE(player->drawToScreen);
    EXPECT_EQ(player->videoFrame, 0);
    m_Switcher->Hide();
    EXPECT_FALSE(player->play);
    EXPECT_FALSE(player->drawToScreen);
    EXPECT_FALSE(m_Switcher->movieScreen->get_activeSelf());
    EXPECT_EQ(RaisedClass([&] { m_Switcher->PlayHelpMovie(1); }), "System.IndexOutOfRangeException");
}

// The frame editors close a help movie through the help overlay on the help
// screens' object: its Hide stops the movie and hides the movie screen
// through the switcher beside it, whether called itself or through the
// editors' switcher service; an overlay without a switcher is left alone.
TEST_F(HelpScreensTest, TheHelpOverlayHidesThePlayingMovieThroughItsSwitcher)
{
    GameObject& movieObject = MakeGameObject("HelpMovie");
    Ref<Screens::MoviePlayer> player = AddComponent<Screens::MoviePlayer>(movieObject);
    GameObject& host = MakeGameObject("HelpScreens");
    Ref<SceneSwitcher> switcher = AddComponent<SceneSwitcher>(host);
    // Start is not called here, so the movie object is given directly instead of being found by
    // its tag.
    switcher->movieObject = Shell(movieObject);
    switcher->movieScreen = Shell(MakeGameObject("MovieScreen"));
    switcher->helpMovies = managed::NewArray<Ref<VeltoEngine::TextAsset>>(1);
    Ref<Screens::HelpOverlay> overlay = AddComponent<Screens::HelpOverlay>(host);
    LogCapture quiet;
    // Each pass plays the movie again, because the pass before left it stopped and hidden.
    for (const bool throughTheService : {false, true})
    {
        SCOPED_TRACE(throughTheService ? "through the editors' service" : "called itself");
        switcher->PlayHelpMovie(0);
        ASSERT_TRUE(player->play);
        ASSERT_TRUE(switcher->movieScreen->get_activeSelf());
        if (throughTheService)
            Frames::GetEditorService<Frames::EditorSceneSwitcher>().Hide(Shell(host).Get());
        else
            overlay->Hide();
        EXPECT_FALSE(player->play);
        EXPECT_FALSE(player->drawToScreen);
        EXPECT_FALSE(switcher->movieScreen->get_activeSelf());
    }
    Ref<Screens::HelpOverlay> alone = AddComponent<Screens::HelpOverlay>(MakeGameObject("NoSwitcher"));
    // RaisedClass gives an empty string when nothing was raised.
    EXPECT_EQ(RaisedClass([&] { alone->Hide(); }), "");
}

TEST_F(HelpScreensTest, ThePersistentObjectSurvivesLoadsAndLabelsItsFirstChild)
{
    GameObject& object = MakeGameObject("Persistent");
    GameObject& child = MakeGameObject("Label", &object);
    Ref<VeltoEngine::UI::Text> label = AddComponent<VeltoEngine::UI::Text>(child);
    Ref<Screens::PersistentObject> persistent = AddComponent<Screens::PersistentObject>(object);
    persistent->Awake();
    persistent->Start();
    EXPECT_EQ(Utf8(label->get_text().Get()), "Velto Poser");
    // With no child to label, Start raises the engine's own exception rather than passing over the
    // label.
    Ref<Screens::PersistentObject> lonely = AddComponent<Screens::PersistentObject>(MakeGameObject("NoChild"));
    EXPECT_EQ(RaisedClass([&] { lonely->Start(); }), "VeltoEngine.VeltoException");
}

// Without a test double the banner downloads through the engine.
TEST_F(HelpScreensTest, TheDefaultDownloadIsTheEnginesWWW)
{
    // mkstemp writes the final name into this buffer, so it has to be a writable array.
    char path[] = "/tmp/velto-banner-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    // The stream takes over the descriptor: fclose flushes the text and closes both before the
    // download opens the file.
    FILE* file = fdopen(descriptor, "wb");
    std::fputs("BANNER|http://127.0.0.1/list", file);
    std::fclose(file);
    // The queues are created before the request manager starts, and are shut down and destroyed
    // after it has stopped.
    CreateJobQueues(2);
    GetVeltoWebRequestManager().Initialize();

    // Uses the base service directly, so the TestWeb installed in SetUp is not asked.
    Ref<Screens::WebDownload> download = Screens::WebDownloadServices().Start(Text((std::string("file://") + path).c_str()).Get());
    // Main-thread jobs have to be run by this loop, as no engine frame runs here. The ten-second
    // limit ends the wait if the download does not finish, and IsDone is then checked with EXPECT
    // so that the cleanup below still runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!download->IsDone() && std::chrono::steady_clock::now() < end)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->get_error(), nullptr);
    EXPECT_EQ(Utf8(RemoteText::ListAddressOf(download->get_text().Get()).Get()), "http://127.0.0.1/list");

    // The download is released and collected while the request manager is still up, so nothing of
    // it is left to be finalized after the shutdown.
    download = nullptr;
    managed::CollectGarbage();
    GetVeltoWebRequestManager().Shutdown();
    ShutdownJobQueues();
    DestroyJobQueues();
    std::remove(path);
}

// The remote text over the shapes a server may send: lines and fields by the
// separators' first characters, banner lines by their marker.
TEST_F(HelpScreensTest, TheRemoteTextSplitsLinesAndFields)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    };
    // The split is at "\n" alone: n breaks give n + 1 lines, so empty text is one empty line, a
    // closing break adds an empty last line, and "\r" stays on its line.
    const Case cases[] = {
        {"", {""}},
        {"a\nb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b", ""}},
        {"a\r\nb", {"a\r", "b"}},
    };
    for (const Case& c : cases)
    {
        Ref<RemoteText::StringArray> lines = RemoteText::Lines(Text(c.text).Get());
        std::vector<std::string> got;
        for (int32_t i = 0; i < lines->GetLength(); ++i)
            got.push_back(Utf8((*lines)[i].Get()));
        EXPECT_EQ(got, c.lines) << c.text;
    }
    // The empty third field is kept, so the app name stays at index 3, where IsAppBanner looks for
    // it.
    Ref<RemoteText::StringArray> fields = RemoteText::Fields(Text("BANNER|x||velto-posing").Get());
    ASSERT_EQ(fields->GetLength(), 4);
    EXPECT_EQ(Utf8((*fields)[2].Get()), "");
    EXPECT_TRUE(RemoteText::IsAppBanner(fields.Get()));
    EXPECT_FALSE(RemoteText::IsBannerLine(RemoteText::Fields(Text("banner|x").Get()).Get())) << "the marker is case-sensitive";
    EXPECT_EQ(Utf8(RemoteText::ListAddressOf(nullptr).Get()), "(null)");
    // Three fields end at index 2, so asking for the app name raises instead of answering false.
    EXPECT_EQ(RaisedClass([&] { RemoteText::IsAppBanner(RemoteText::Fields(Text("BANNER|a|b").Get()).Get()); }),
              "System.IndexOutOfRangeException");
}
} // namespace
