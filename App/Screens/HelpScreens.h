#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/UI/Image.h"

// The help screens' behaviours: the page switcher with its help movies, the
// remote banner (an index and a banner list fetched over HTTP, outside input,
// and the picture it names), the object kept across scene loads and the
// marker component. Main thread only.
namespace Screens
{
// The fixed texts of the help screens and the banner server's files.
namespace HelpScreenTexts
{
// The bool parameter of every page marker's animator: true marks the
// current page.
constexpr const char* kMarkerParameter = "Current";
// The remote files: lines split at the first character of the line
// separator, fields at the first of the field separator; a banner line's
// field 0 is the marker text; a banner list line whose field 3 is the app's
// identifier names its image (field 1) and link (field 2).
constexpr const char* kLineSeparator = "\n";
constexpr const char* kFieldSeparator = "|";
constexpr const char* kBannerMarker = "BANNER";
constexpr const char* kBannerIdentifier = "velto-posing";
// The address that stands for none: the stored list address before any
// index named one, and the shipped index address.
constexpr const char* kNoAddress = "none";
// What follows the list address (before the cache-busting number).
constexpr const char* kListSuffix = "?nocache=";
// Written into the label of the persistent object's first child.
constexpr const char* kPersistentLabel = "Velto Poser";
// The banner's coroutines, started and stopped by these names.
constexpr const char* kRefreshCoroutine = "Refresh";
constexpr const char* kFetchIndexCoroutine = "FetchIndex";
constexpr const char* kLoadBannerCoroutine = "LoadBanner";
} // namespace HelpScreenTexts

// A web download under way (the engine's WWW): a coroutine yields it and
// resumes once it is done; then its error (null on success: an HTTP status
// below 400 and no network error), its text and its image.
class WebDownload : public VeltoEngine::KeepWaitingInstruction
{
    MANAGED_CLASS(WebDownload, VeltoEngine::KeepWaitingInstruction)

public:
    bool get_keepWaiting() override { return !IsDone(); }
    virtual bool IsDone() = 0;
    virtual managed::Ref<managed::String> get_error() = 0;
    virtual managed::Ref<managed::String> get_text() = 0;
    // The downloaded image into the texture (which may change size).
    virtual void LoadImageIntoTexture(VeltoEngine::Texture2D* texture) = 0;
};

// What the banner needs of the engine's web download: the default starts a
// download by the engine's WWW; tests answer it themselves.
class WebDownloadServices
{
public:
    virtual ~WebDownloadServices() = default;
    virtual managed::Ref<WebDownload> Start(managed::String* url);
};
VELTO_SEAM(WebDownloadServices, GetWebDownloadServices, "(tests)")

// The bool parameter of the animator on a page marker: the default sets it on
// the marker's managed Animator (a missing marker raises the null-reference
// error; a marker without an Animator is left alone); tests answer it
// themselves.
class PageMarkerAnimatorServices
{
public:
    virtual ~PageMarkerAnimatorServices() = default;
    virtual void SetBool(VeltoEngine::GameObject* marker, managed::String* parameter, bool value);
};
VELTO_SEAM(PageMarkerAnimatorServices, GetPageMarkerAnimatorServices, "(tests)")

// The remote files' text: lines, fields and banner lines. A field past a
// line's end raises the runtime's index error.
class RemoteText final : public managed::Object
{
    MANAGED_CLASS(RemoteText, managed::Object)

public:
    using StringArray = managed::Array<managed::Ref<managed::String>>;

    // Split at every occurrence of the separator's first character (a null
    // text is one empty line; an empty separator keeps the text whole).
    static managed::Ref<StringArray> Split(managed::String* text, const char* separator);
    static managed::Ref<StringArray> Lines(managed::String* text);
    static managed::Ref<StringArray> Fields(managed::String* line);
    static bool IsBannerLine(StringArray* fields);
    static managed::Ref<managed::String> Field(StringArray* fields, int32_t index);
    // The index file's list address: field 1 of its first banner line; null
    // without a banner line.
    static managed::Ref<managed::String> ListAddressOf(managed::String* index);
    // Whether a banner-list line names the app's banner (its fields 1 to 3
    // must exist then).
    static bool IsAppBanner(StringArray* fields);
};

// One page of a help screen at a time, each page with an animated marker,
// and the help movies on the movie screen through the app's movie player.
class SceneSwitcher final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SceneSwitcher, VeltoEngine::MonoBehaviour)

public:
    using GameObjectArray = managed::Array<managed::Ref<VeltoEngine::GameObject>>;
    using TextAssetArray = managed::Array<managed::Ref<VeltoEngine::TextAsset>>;

    SceneSwitcher() = default;

    // Finds the movie object by its tag, sets both pages to 0, shows page 0.
    void Start();
    void ShowPanel(int32_t index);
    void ShowSubPanel(int32_t index);
    void HighlightCurrent();
    void PlayHelpMovie(int32_t index);
    void Hide();

    managed::Ref<GameObjectArray> mainPages;
    managed::Ref<GameObjectArray> mainMarkers;
    managed::Ref<TextAssetArray> helpMovies;
    managed::Ref<GameObjectArray> subPages;
    managed::Ref<GameObjectArray> subMarkers;
    managed::Ref<VeltoEngine::GameObject> movieObject;
    managed::Ref<VeltoEngine::GameObject> movieScreen;
    int32_t currentSubPage = 0;
    int32_t currentMainPage = 0;
};

class RemoteBanner;

class RemoteBannerStatics final : public managed::Object
{
    MANAGED_CLASS(RemoteBannerStatics, managed::Object)

public:
    managed::Ref<RemoteBanner> instance;
};

// A banner picture downloaded from a web server, its link opened when
// tapped, an offline notice without network. The first live banner is
// reachable class-wide; the switcher and the frame editors ask it to refresh.
class RemoteBanner final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(RemoteBanner, VeltoEngine::MonoBehaviour)

public:
    // A banner of 200 x 100 RGB pixels, shown at 100 pixels per unit.
    static constexpr int32_t kBannerWidth = 200;
    static constexpr int32_t kBannerHeight = 100;
    static constexpr float kPixelsPerUnit = 100.0f;

    RemoteBanner();

    static managed::Ref<RemoteBanner> get_Instance();
    // Becomes the instance when no live one exists.
    void Start();
    void RestartRefresh();
    // The link through the engine, then through the app's URL bridge (which
    // opens only web and mail addresses).
    void OpenBannerLink();
    managed::Ref<managed::IEnumerator> Refresh();
    managed::Ref<managed::IEnumerator> FetchIndex();
    managed::Ref<managed::IEnumerator> LoadBanner();

    // The index address: the setting of the app's data (the string
    // preference ContentNames::kBannerIndexAddressKey), the no-address text
    // when none is set.
    static managed::Ref<managed::String> IndexAddress();

    managed::Ref<managed::String> listAddress;
    managed::Ref<managed::String> linkAddress;
    managed::Ref<VeltoEngine::UI::Image> bannerImage;
    managed::Ref<VeltoEngine::GameObject> offlineNotice;
};

// Kept alive across scene loads; writes a fixed text into its first child's
// label.
class PersistentObject final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PersistentObject, VeltoEngine::MonoBehaviour)

public:
    PersistentObject() = default;
    void Awake();
    void Start();
};

// The frame editors' help overlay, on the help screens' object beside its
// SceneSwitcher: the editors show its pages through the switcher, and its
// `Hide` (a help movie closed) stops the movie and hides the movie screen
// through the same switcher. An object without a switcher is left alone.
class HelpOverlay final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(HelpOverlay, VeltoEngine::MonoBehaviour)

public:
    HelpOverlay() = default;
    void Hide();
};

// A marker scenes may carry; no behaviour.
class HelpScreenMarker final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(HelpScreenMarker, VeltoEngine::MonoBehaviour)

public:
    HelpScreenMarker() = default;
};

void RegisterHelpScreenClasses(managed::Image& image);
} // namespace Screens
