/*
 * Runs the help overlay's pages and movies, and a banner whose picture and link come from a web
 * server. SceneSwitcher shows one page of a list at a time, and each switch of the main page
 * restarts the banner's refresh. That refresh is a chain of coroutines: the index text yields a
 * list address, which is kept in the player preferences, and the list yields the image and the
 * link. RemoteText splits both texts. The frame editors reach the switcher and the shared banner
 * instance through a static service object that the class registration installs.
 */
#include "App/Screens/HelpScreens.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "App/Frames/EditorSceneServices.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/MoviePlayer.h"
#include "App/Screens/OpenUrlBridge.h"
#include "App/Screens/ScreensKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Random.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/VeltoWebRequestWWW/WWWModule.h"

namespace Screens
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using StringArray = RemoteText::StringArray;

namespace
{
Ref<String> HelpText(const char* text)
{
    return String::Create(text);
}

// A null string reads as empty, so the callers need no check of their own.
std::string HelpUtf8(const String* text)
{
    return text != nullptr ? std::string(String::ToUTF8(text).c_str()) : std::string();
}

bool HelpTextEquals(const String* text, const char* expected)
{
    // Null equals nothing, not even an empty expected text.
    return text != nullptr && HelpUtf8(text) == expected;
}

// Turns a missing object into the null-reference failure and otherwise hands back a reference, so
// calls can be chained on the result.
template <class T> T& HelpPresent(const Ref<T>& object)
{
    if (!Posing::IsPresent(object.Get()))
        managed::RaiseNullReferenceException();
    return *object;
}

template <class T> managed::Array<Ref<T>>& HelpPresentList(const Ref<managed::Array<Ref<T>>>& list)
{
    if (!list)
        managed::RaiseNullReferenceException();
    return *list;
}

// Element i of a configured list: the index error outside it, the null
// error for a missing object.
template <class T> T& HelpElement(const Ref<managed::Array<Ref<T>>>& list, int32_t index)
{
    managed::Array<Ref<T>>& items = HelpPresentList(list);
    items.CheckIndex(index);
    return HelpPresent(items[index]);
}

void HelpSetMarker(const Ref<SceneSwitcher::GameObjectArray>& markers, int32_t index, bool current)
{
    GetPageMarkerAnimatorServices().SetBool(&HelpElement(markers, index), HelpText(HelpScreenTexts::kMarkerParameter).Get(), current);
}

// Every page of the list hidden and unmarked, then the page shown and marked.
void HelpShowPage(const Ref<SceneSwitcher::GameObjectArray>& pages, const Ref<SceneSwitcher::GameObjectArray>& markers, int32_t index)
{
    // The count comes from the pages but also indexes the markers, so the marker list needs at
    // least as many entries; a shorter one raises the index failure partway through.
    const int32_t count = HelpPresentList(pages).GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        HelpElement(pages, i).SetActive(false);
        HelpSetMarker(markers, i, false);
    }
    // The index is first checked here, when everything is already hidden, so it has to lie inside
    // both lists.
    HelpElement(pages, index).SetActive(true);
    HelpSetMarker(markers, index, true);
}

// Both a missing movie object and an object without a player raise the null-reference failure.
MoviePlayer& HelpPlayerOf(const Ref<GameObject>& movieObject)
{
    Ref<MoviePlayer> player = HelpPresent(movieObject).GetComponent<MoviePlayer>();
    return HelpPresent(player);
}

// The decimal text of a random number in [0, 1] that makes every request's
// address new, so that no cache answers it.
Ref<String> HelpCacheBuster(const char* prefix)
{
    char number[32];
    // Seven significant digits, as in 0.1234567 or 1.234567e-05, fit easily in the 32 characters.
    std::snprintf(number, sizeof(number), "%.7g", static_cast<double>(VeltoEngine::Random::get_value()));
    // The number follows the prefix with nothing between, so the prefix has to end where a number
    // may stand.
    return HelpText((std::string(prefix) + number).c_str());
}

Ref<String> HelpStoredListAddress()
{
    // With nothing stored, the no-address text comes back instead of null, and the coroutines
    // compare against it.
    return VeltoEngine::PlayerPrefs::GetStringOrDefault(HelpText(ContentNames::kBannerListAddressKey).Get(),
                                                        HelpText(HelpScreenTexts::kNoAddress).Get());
}

// Only web and mail addresses leave the app: a banner's link comes from a
// remote server.
bool HelpIsWebOrMailAddress(const String* url)
{
    const std::string text = HelpUtf8(url);
    // The scheme is whatever stands before the first colon. A text without one, which includes a
    // null or empty address, is refused.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = text.substr(0, colon);
    // Schemes are case-insensitive, so HTTPS: has to pass like https:. The cast to unsigned char
    // is needed because tolower is undefined for negative values.
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The whole scheme has to match, so file: is refused, and so is http: with a space in front.
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// The frame editors' help overlay: the switcher on the overlay's object
// shows its pages, marks the current one and hides the movie; the blink the
// editors restart is the banner's refresh. An object without a switcher is
// left alone.
class EditorSwitcherAnswer final : public Frames::EditorSceneSwitcher
{
public:
    // The object passed in plays no part: the banner is found through its shared instance, and
    // nothing happens while there is none.
    void RestartBlinkCoroutine(GameObject*) override
    {
        Ref<RemoteBanner> banner = RemoteBanner::get_Instance();
        if (VeltoEngine::Object::op_Implicit(banner.Get()))
            banner->RestartRefresh();
    }
    void HighlightCurrent(GameObject* overlay) override
    {
        if (Ref<SceneSwitcher> switcher = SwitcherOn(overlay))
            switcher->HighlightCurrent();
    }
    void ShowPanel(GameObject* overlay, int32_t index) override
    {
        if (Ref<SceneSwitcher> switcher = SwitcherOn(overlay))
            switcher->ShowPanel(index);
    }
    void Hide(GameObject* overlay) override
    {
        if (!Posing::IsPresent(overlay))
            return;
        // HelpOverlay::Hide passes the call on to the switcher of the same object, so the second
        // branch serves only objects without that component.
        if (Ref<HelpOverlay> help = overlay->GetComponent<HelpOverlay>())
            help->Hide();
        else if (Ref<SceneSwitcher> switcher = SwitcherOn(overlay))
            switcher->Hide();
    }

private:
    static Ref<SceneSwitcher> SwitcherOn(GameObject* overlay)
    {
        // A missing overlay gives an empty reference, which the callers take as nothing to do.
        if (!Posing::IsPresent(overlay))
            return {};
        return overlay->GetComponent<SceneSwitcher>();
    }
};

EditorSwitcherAnswer s_EditorSwitcher;
} // namespace

// A download by the engine's WWW.
class EngineDownload final : public WebDownload
{
    MANAGED_CLASS(EngineDownload, WebDownload)

public:
    bool IsDone() override { return m_WWW->get_isDone(); }
    Ref<String> get_error() override { return m_WWW->get_error(); }
    Ref<String> get_text() override { return m_WWW->get_text(); }
    void LoadImageIntoTexture(VeltoEngine::Texture2D* texture) override { m_WWW->CopyImageIntoTexture(texture); }

    // WebDownloadServices::Start sets this right after creating the object; the methods above use
    // it unchecked, so an instance made elsewhere has to set it first.
    Ref<VeltoEngine::WWW> m_WWW;
};

void WebDownload::Describe(managed::ClassBuilder<WebDownload>& d)
{
    d.Name(kScreensNamespace, "WebDownload", kAppAssembly).Flags(managed::kTypeAbstract);
}
MANAGED_CLASS_DEFINE(WebDownload)

void EngineDownload::Describe(managed::ClassBuilder<EngineDownload>& d)
{
    d.Name(kScreensNamespace, "EngineDownload", kAppAssembly).Flags(managed::kTypeSealed);
    d.Field("m_WWW", &EngineDownload::m_WWW, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(EngineDownload)

void PageMarkerAnimatorServices::SetBool(VeltoEngine::GameObject* marker, String* parameter, bool value)
{
    if (marker == nullptr)
        managed::RaiseNullReferenceException();
    // The made scenes' markers carry no Animator yet: such a marker shows
    // nothing rather than stopping the page switch.
    if (Ref<VeltoEngine::Animator> animator = marker->GetComponent<VeltoEngine::Animator>())
        animator->SetBool(parameter, value);
}

// The download comes back while it may still be running, so the coroutines yield it before they
// read its error or text.
Ref<WebDownload> WebDownloadServices::Start(String* url)
{
    Ref<VeltoEngine::WWW> www = managed::New<VeltoEngine::WWW>();
    www->Construct(url);
    Ref<EngineDownload> download = managed::New<EngineDownload>();
    download->m_WWW = www;
    return download;
}

void RemoteText::Describe(managed::ClassBuilder<RemoteText>& d)
{
    // Sealed and abstract together describe a static class: no instance and no subclass.
    d.Name(kScreensNamespace, "RemoteText", kAppAssembly).Flags(managed::kTypeSealed | managed::kTypeAbstract);
}
MANAGED_CLASS_DEFINE(RemoteText)

Ref<StringArray> RemoteText::Split(String* text, const char* separator)
{
    // A null text is split like an empty one and gives a single empty part.
    const int32_t length = text != nullptr ? text->GetLength() : 0;
    const char16_t* chars = text != nullptr ? text->GetChars() : nullptr;
    // Only the separator's first character cuts. Without a separator the whole text comes back as
    // one part.
    const bool splits = separator != nullptr && separator[0] != '\0';
    // Going through unsigned char keeps a byte above 127 from being sign-extended into a different
    // UTF-16 unit.
    const char16_t cut = splits ? static_cast<char16_t>(static_cast<unsigned char>(separator[0])) : u'\0';
    // There is one part more than there are separators, so the array is sized exactly: a|b|| cut
    // at the bar has three separators and gives four parts, a, b and two empty ones.
    int32_t count = 1;
    for (int32_t i = 0; splits && i < length; ++i)
        count += chars[i] == cut ? 1 : 0;
    Ref<StringArray> parts = managed::NewArray<Ref<String>>(count);
    int32_t start = 0;
    int32_t part = 0;
    // Running to i == length emits the last part, which no separator ends. The test of i < length
    // in the condition comes first, so chars is not read past its end.
    for (int32_t i = 0; i <= length; ++i)
    {
        if (i < length && (!splits || chars[i] != cut))
            continue;
        (*parts)[part++] = String::CreateFromUTF16(chars != nullptr ? chars + start : u"", i - start);
        start = i + 1;
    }
    return parts;
}

Ref<StringArray> RemoteText::Lines(String* text)
{
    return Split(text, HelpScreenTexts::kLineSeparator);
}

Ref<StringArray> RemoteText::Fields(String* line)
{
    return Split(line, HelpScreenTexts::kFieldSeparator);
}

Ref<String> RemoteText::Field(StringArray* fields, int32_t index)
{
    if (fields == nullptr)
        managed::RaiseNullReferenceException();
    fields->CheckIndex(index);
    return (*fields)[index];
}

bool RemoteText::IsBannerLine(StringArray* fields)
{
    // Split returns at least one part, so field 0 exists even for a blank line, which then simply
    // is not a banner line.
    return HelpTextEquals(Field(fields, 0).Get(), HelpScreenTexts::kBannerMarker);
}

// The first banner line decides and later ones are not looked at. A banner line with no second
// field raises the index failure instead of being skipped, and null means that no line matched.
Ref<String> RemoteText::ListAddressOf(String* index)
{
    Ref<StringArray> lines = Lines(index);
    for (int32_t i = 0; i < lines->GetLength(); ++i)
    {
        Ref<StringArray> fields = Fields((*lines)[i].Get());
        if (IsBannerLine(fields.Get()))
            return Field(fields.Get(), 1);
    }
    return nullptr;
}

bool RemoteText::IsAppBanner(StringArray* fields)
{
    // Field 3 is read only once the marker matched, so short lines of other kinds pass quietly,
    // while a banner line with fewer than four fields raises the index failure.
    return IsBannerLine(fields) && HelpTextEquals(Field(fields, 3).Get(), HelpScreenTexts::kBannerIdentifier);
}

void SceneSwitcher::Describe(managed::ClassBuilder<SceneSwitcher>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "SceneSwitcher", kAppAssembly).Flags(kTypeSealed);
    d.Field("mainPages", &SceneSwitcher::mainPages, kFieldPublic);
    d.Field("mainMarkers", &SceneSwitcher::mainMarkers, kFieldPublic);
    d.Field("helpMovies", &SceneSwitcher::helpMovies, kFieldPublic);
    d.Field("subPages", &SceneSwitcher::subPages, kFieldPublic);
    d.Field("subMarkers", &SceneSwitcher::subMarkers, kFieldPublic);
    d.Field("movieObject", &SceneSwitcher::movieObject, kFieldPrivate);
    d.Field("movieScreen", &SceneSwitcher::movieScreen, kFieldPublic);
    d.Field("currentSubPage", &SceneSwitcher::currentSubPage, kFieldPublic);
    d.Field("currentMainPage", &SceneSwitcher::currentMainPage, kFieldPublic);
    d.Method<&SceneSwitcher::Start>("Start", kMethodPrivate);
    d.Method<&SceneSwitcher::ShowPanel>("ShowPanel", kMethodPublic).Params({"index"});
    d.Method<&SceneSwitcher::ShowSubPanel>("ShowSubPanel", kMethodPublic).Params({"index"});
    d.Method<&SceneSwitcher::HighlightCurrent>("HighlightCurrent", kMethodPublic);
    d.Method<&SceneSwitcher::PlayHelpMovie>("PlayHelpMovie", kMethodPublic).Params({"index"});
    d.Method<&SceneSwitcher::Hide>("Hide", kMethodPublic);
}
MANAGED_CLASS_DEFINE(SceneSwitcher)

void SceneSwitcher::Start()
{
    // The result is not checked here: pages switch without a movie object, and its absence only
    // shows as a failure in PlayHelpMovie or Hide.
    movieObject = GameObject::FindWithTag(HelpText(ContentNames::kHelpMovieTag).Get());
    currentSubPage = 0;
    currentMainPage = 0;
    ShowPanel(0);
}

void SceneSwitcher::ShowPanel(int32_t index)
{
    HelpShowPage(mainPages, mainMarkers, index);
    // Set after the page is shown, so an index outside the lists raises before it can be
    // remembered as current.
    currentMainPage = index;
    // Opening main page 3, the fourth in the list, puts its sub pages back to the first one each
    // time.
    if (index == 3)
        ShowSubPanel(0);
    // The instance is empty until a banner's Start has run, so a page switch before that just
    // skips the refresh.
    Ref<RemoteBanner> banner = RemoteBanner::get_Instance();
    if (VeltoEngine::Object::op_Implicit(banner.Get()))
        banner->RestartRefresh();
}

void SceneSwitcher::ShowSubPanel(int32_t index)
{
    HelpShowPage(subPages, subMarkers, index);
    currentSubPage = index;
}

// Sends the current markers their state again without switching pages.
void SceneSwitcher::HighlightCurrent()
{
    HelpSetMarker(mainMarkers, currentMainPage, true);
    // The element is fetched before the parent is tested, so the sub marker list has to hold the
    // current index even while its parent is inactive.
    GameObject& marker = HelpElement(subMarkers, currentSubPage);
    Ref<VeltoEngine::Transform> parent = HelpPresent(managed::Cast<VeltoEngine::Transform>(marker.get_transform().Get())).get_parent();
    // This asks for the parent's own active flag, not for that of the objects above it.
    if (HelpPresent(parent).get_gameObject()->get_activeSelf())
        HelpSetMarker(subMarkers, currentSubPage, true);
}

void SceneSwitcher::PlayHelpMovie(int32_t index)
{
    MoviePlayer& player = HelpPlayerOf(movieObject);
    HelpPresent(movieScreen).SetActive(true);
    // Playback is off while the movie and the frame number change and goes back on as the last
    // step, so it begins with the new movie at frame 0.
    player.play = false;
    // A missing list raises here, which lets the next line dereference helpMovies directly.
    HelpPresentList(helpMovies).CheckIndex(index);
    player.LoadFromAsset((*helpMovies)[index].Get());
    player.videoFrame = 0;
    player.Reload();
    player.drawToScreen = true;
    player.play = true;
}

void SceneSwitcher::Hide()
{
    // The player is fetched first, so without one the failure comes before anything changes and
    // the movie screen stays as it was.
    MoviePlayer& player = HelpPlayerOf(movieObject);
    player.drawToScreen = false;
    player.play = false;
    HelpPresent(movieScreen).SetActive(false);
}

void RemoteBannerStatics::Describe(managed::ClassBuilder<RemoteBannerStatics>& d)
{
    d.Name(kScreensNamespace, "RemoteBanner/Statics", kAppAssembly);
    d.Field("Instance", &RemoteBannerStatics::instance, managed::kFieldPublic | managed::kFieldStatic);
}
MANAGED_CLASS_DEFINE(RemoteBannerStatics)

void RemoteBanner::Describe(managed::ClassBuilder<RemoteBanner>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "RemoteBanner", kAppAssembly).Flags(kTypeSealed);
    // The value lives in RemoteBannerStatics but is described as a static field of this class.
    d.StaticField("Instance", &RemoteBannerStatics::instance, kFieldPublic);
    d.Field("listAddress", &RemoteBanner::listAddress, kFieldPublic);
    d.Field("linkAddress", &RemoteBanner::linkAddress, kFieldPublic);
    d.Field("bannerImage", &RemoteBanner::bannerImage, kFieldPublic);
    d.Field("offlineNotice", &RemoteBanner::offlineNotice, kFieldPublic);
    d.Method<&RemoteBanner::Start>("Start", kMethodPrivate);
    d.Method<&RemoteBanner::RestartRefresh>("RestartRefresh", kMethodPublic);
    d.Method<&RemoteBanner::OpenBannerLink>("OpenBannerLink", kMethodPublic);
    // The coroutines are started and stopped by name, so they are described with the same
    // constants that RestartRefresh and Refresh pass.
    d.Method<&RemoteBanner::Refresh>(HelpScreenTexts::kRefreshCoroutine, kMethodPublic);
    d.Method<&RemoteBanner::FetchIndex>(HelpScreenTexts::kFetchIndexCoroutine, kMethodPublic);
    d.Method<&RemoteBanner::LoadBanner>(HelpScreenTexts::kLoadBannerCoroutine, kMethodPublic);
}
MANAGED_CLASS_DEFINE(RemoteBanner)

RemoteBanner::RemoteBanner() : listAddress(HelpText("")) {}

Ref<RemoteBanner> RemoteBanner::get_Instance()
{
    return managed::GetStatics<RemoteBannerStatics>()->instance;
}

Ref<String> RemoteBanner::IndexAddress()
{
    return VeltoEngine::PlayerPrefs::GetStringOrDefault(HelpText(ContentNames::kBannerIndexAddressKey).Get(),
                                                        HelpText(HelpScreenTexts::kNoAddress).Get());
}

void RemoteBanner::Start()
{
    RemoteBannerStatics& statics = *managed::GetStatics<RemoteBannerStatics>();
    // The first banner to start becomes the shared one; a later banner takes over only if that one
    // is gone.
    if (!VeltoEngine::Object::op_Implicit(statics.instance.Get()))
        statics.instance = this;
}

void RemoteBanner::RestartRefresh()
{
    // A refresh may be waiting inside FetchIndex, so both names are stopped before a new one
    // starts. A running LoadBanner goes on until the new Refresh stops it.
    StopCoroutine(HelpText(HelpScreenTexts::kRefreshCoroutine).Get());
    StopCoroutine(HelpText(HelpScreenTexts::kFetchIndexCoroutine).Get());
    StartCoroutineByName(HelpText(HelpScreenTexts::kRefreshCoroutine).Get());
}

void RemoteBanner::OpenBannerLink()
{
    // A null or empty link fails this test as well, so nothing is opened.
    if (!HelpIsWebOrMailAddress(linkAddress.Get()))
        return;
    VeltoEngine::Application::OpenURL(linkAddress.Get());
    OpenUrlBridge::OpenUrl(linkAddress.Get());
}

Ref<managed::IEnumerator> RemoteBanner::Refresh()
{
    // The stored address is read only after the index fetch has ended, so a new one is picked up
    // at once. If the fetch failed or found no list, the address kept from earlier is used.
    co_yield FetchIndex();
    listAddress = HelpStoredListAddress();
    // Stopping the earlier load keeps an old list from changing the picture while the new one is
    // being read.
    StopCoroutine(HelpText(HelpScreenTexts::kLoadBannerCoroutine).Get());
    StartCoroutineByName(HelpText(HelpScreenTexts::kLoadBannerCoroutine).Get());
}

Ref<managed::IEnumerator> RemoteBanner::FetchIndex()
{
    const Ref<String> address = IndexAddress();
    // With no index address set there is nothing to fetch, and Refresh goes on with the stored
    // list address.
    if (HelpTextEquals(address.Get(), HelpScreenTexts::kNoAddress))
        co_return;
    Ref<WebDownload> download = GetWebDownloadServices().Start(HelpCacheBuster(HelpUtf8(address.Get()).c_str()).Get());
    co_yield download;
    if (download->get_error())
    {
        // A failure while the network is reachable leaves the banner as it is. Only a device that
        // is offline hides the image and shows the notice.
        if (VeltoEngine::Application::get_internetReachability() != VeltoEngine::InternetReachability::NotReachable)
            co_return;
        HelpPresent(bannerImage).set_enabled(false);
        HelpPresent(offlineNotice).SetActive(true);
        co_return;
    }
    // A successful fetch removes the notice, but the image is enabled again only when LoadBanner
    // has a new picture.
    HelpPresent(offlineNotice).SetActive(false);
    Ref<String> list = RemoteText::ListAddressOf(download->get_text().Get());
    // An index without a banner line leaves the stored address untouched.
    if (list)
        VeltoEngine::PlayerPrefs::SetString(HelpText(ContentNames::kBannerListAddressKey).Get(), list.Get());
}

Ref<managed::IEnumerator> RemoteBanner::LoadBanner()
{
    // Reads the preference itself and not the listAddress field, so the result does not depend on
    // Refresh having set that field.
    const Ref<String> stored = HelpStoredListAddress();
    if (HelpTextEquals(stored.Get(), HelpScreenTexts::kNoAddress))
        co_return;
    Ref<WebDownload> download =
        GetWebDownloadServices().Start(HelpCacheBuster((HelpUtf8(stored.Get()) + HelpScreenTexts::kListSuffix).c_str()).Get());
    co_yield download;
    // A failed list download ends quietly and the banner shown before stays.
    if (download->get_error())
        co_return;
    Ref<StringArray> lines = RemoteText::Lines(download->get_text().Get());
    // The loop does not stop at a match: the app's banners load one after another in list order,
    // and the last one whose image arrives stays on show.
    for (int32_t i = 0; i < lines->GetLength(); ++i)
    {
        Ref<StringArray> fields = RemoteText::Fields((*lines)[i].Get());
        if (!RemoteText::IsAppBanner(fields.Get()))
            continue;
        Ref<VeltoEngine::Texture2D> texture = managed::New<VeltoEngine::Texture2D>();
        texture->ConstructWithFormat(kBannerWidth, kBannerHeight, VeltoEngine::TextureFormat::RGB24, false);
        // The image is requested by its address as listed, with no random number added as for the
        // index and the list.
        Ref<WebDownload> image = GetWebDownloadServices().Start(RemoteText::Field(fields.Get(), 1).Get());
        co_yield image;
        if (Ref<String> error = image->get_error())
        {
            VeltoEngine::Debug::Log(error.Get());
            // After a failed image the previous picture and link remain, and the next line gets
            // its turn.
            continue;
        }
        image->LoadImageIntoTexture(texture.Get());
        // The size is read after the image was copied in, so the sprite covers the whole texture
        // even if loading changed its dimensions.
        const VeltoEngine::Rect whole(0.0f, 0.0f, static_cast<float>(texture->get_width()), static_cast<float>(texture->get_height()));
        Ref<VeltoEngine::Sprite> sprite =
            VeltoEngine::Sprite::Create(texture.Get(), whole, VeltoEngine::Vector2(0.5f, 0.5f), kPixelsPerUnit);
        // FetchIndex may have disabled the image while offline, so it is enabled again before the
        // sprite is set.
        HelpPresent(bannerImage).set_enabled(true);
        bannerImage->set_sprite(sprite.Get());
        // The link is set together with its picture, not before the download, so a tap during
        // loading still opens the link of the banner on show. Field 2 exists here because
        // IsAppBanner has already read field 3.
        linkAddress = RemoteText::Field(fields.Get(), 2);
    }
}

void PersistentObject::Describe(managed::ClassBuilder<PersistentObject>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "PersistentObject", kAppAssembly).Flags(kTypeSealed);
    d.Method<&PersistentObject::Awake>("Awake", kMethodPrivate);
    d.Method<&PersistentObject::Start>("Start", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PersistentObject)

void PersistentObject::Awake()
{
    VeltoEngine::Object::DontDestroyOnLoad(get_gameObject().Get());
}

void PersistentObject::Start()
{
    // The object needs a first child with a Text component; a child without one raises the
    // null-reference failure.
    Ref<VeltoEngine::Transform> child = HelpPresent(Posing::TransformOf(this)).GetChild(0);
    Ref<VeltoEngine::UI::Text> label = HelpPresent(child).GetComponent<VeltoEngine::UI::Text>();
    HelpPresent(label).set_text(HelpText(HelpScreenTexts::kPersistentLabel).Get());
}

void HelpOverlay::Describe(managed::ClassBuilder<HelpOverlay>& d)
{
    d.Name(kScreensNamespace, "HelpOverlay", kAppAssembly).Flags(managed::kTypeSealed);
    d.Method<&HelpOverlay::Hide>("Hide", managed::kMethodPublic);
}
MANAGED_CLASS_DEFINE(HelpOverlay)

void HelpOverlay::Hide()
{
    // An object without a switcher is left as it is.
    if (Ref<SceneSwitcher> switcher = GetComponent<SceneSwitcher>())
        switcher->Hide();
}

void HelpScreenMarker::Describe(managed::ClassBuilder<HelpScreenMarker>& d)
{
    d.Name(kScreensNamespace, "HelpScreenMarker", kAppAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(HelpScreenMarker)

void RegisterHelpScreenClasses(managed::Image& image)
{
    // Besides the classes, registration installs the switcher service for the frame editors. The
    // object is static, so the installed pointer stays valid.
    Frames::InstallEditorService<Frames::EditorSceneSwitcher>(&s_EditorSwitcher);
    image.Register<WebDownload>();
    image.Register<EngineDownload>();
    image.Register<RemoteText>();
    image.Register<SceneSwitcher>();
    image.Register<RemoteBanner>();
    image.Register<PersistentObject>();
    image.Register<HelpOverlay>();
    image.Register<HelpScreenMarker>();
}
} // namespace Screens
