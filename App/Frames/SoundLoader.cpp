/*
 * Loads a sound file for this component's game object, previews it and remembers its name in the
 * preferences. The audio service holds the clip under the game object, which is how loading,
 * playing and stopping reach the same sound. Start finds the editor host and empties the row list
 * before the first layout, so it has to run before a load that ends by handing over a button. The
 * load coroutine keeps the busy panel up from its first step until the clip and preference are
 * settled.
 */
#include "App/Frames/SoundLoader.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/ScrollRect.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
namespace Texts = FrameEditorBProjectTexts;

namespace
{
// Turns a missing reference into a managed exception carrying the given message. The returned
// pointer is borrowed, so the object must be kept alive by a reference elsewhere.
template <class T> T* Need(const Ref<T>& object, const char* what)
{
    if (!object)
        managed::RaiseNullReferenceException(what);
    return object.Get();
}

Ref<VeltoEngine::RectTransform> RectOf(GameObject* gameObject)
{
    Ref<VeltoEngine::RectTransform> rect = managed::Cast<VeltoEngine::RectTransform>(gameObject->get_transform().Get());
    if (!rect)
        managed::RaiseNullReferenceException("The list content has no rect transform.");
    return rect;
}

EditorAudioSource& SourceAudio()
{
    return GetEditorService<EditorAudioSource>();
}
} // namespace

void SoundLoader::Describe(managed::ClassBuilder<SoundLoader>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "SoundLoader", kAppAssembly).Flags(kTypeSealed);
    d.Field("title", &SoundLoader::title, kFieldPublic);
    d.Field("rows", &SoundLoader::rows, kFieldPublic);
    d.Field("spareHeight", &SoundLoader::spareHeight, kFieldPublic);
    d.Field("specialRowCount", &SoundLoader::specialRowCount, kFieldPublic);
    d.Field("titleText", &SoundLoader::titleText, kFieldPublic);
    d.Field("listContent", &SoundLoader::listContent, kFieldPublic);
    d.Field("busyPanel", &SoundLoader::busyPanel, kFieldPublic);
    d.Field("soundControls", &SoundLoader::soundControls, kFieldPublic);
    d.Field("pendingButton", &SoundLoader::pendingButton, kFieldPublic);
    d.Field("editorHost", &SoundLoader::editorHost, kFieldPublic);
    d.Field("soundName", &SoundLoader::soundName, kFieldPublic);
    d.Method<&SoundLoader::Start>("Start", kMethodPrivate);
    d.Method<&SoundLoader::LayoutRows>("LayoutRows");
    d.Method<&SoundLoader::NoteSoundName>("NoteSoundName").Params({"name"});
    d.Method<&SoundLoader::PlayPreview>("PlayPreview");
    d.Method<&SoundLoader::StopPreview>("StopPreview");
    d.Method<&SoundLoader::LoadSoundFile>(Texts::kLoadSoundRoutine).Params({"url"});
}
MANAGED_CLASS_DEFINE(SoundLoader)

SoundLoader::SoundLoader()
{
    title = String::Create("");
    soundName = String::Create("");
}

Ref<String> SoundLoader::SoundKey()
{
    // The mode is read anew on each call, with 0 when none is stored, so every app mode remembers
    // its own sound: mode 3 gives "3" followed by the suffix.
    const int32_t mode = VeltoEngine::PlayerPrefs::GetInt(String::Create(ContentNames::kAppModeKey).Get(), 0);
    return managed::Strings::Concat(managed::Strings::ToString(mode).Get(), String::Create(FramesTexts::kSoundKeySuffix).Get());
}

void SoundLoader::Start()
{
    Need(soundControls, "The sound controls are missing.")->SetActive(false);
    Need(busyPanel, "The busy panel is missing.")->SetActive(false);
    editorHost = GameObject::FindWithTag(String::Create(FramesTexts::kFrameEditorTag).Get());
    // The list is replaced by an empty one, so the layout below sees no rows. Code that adds rows
    // later has to call LayoutRows again to have them sized.
    rows = managed::New<RowList>();
    title = String::Create(Texts::kSoundListTitle);
    Need(titleText, "The title label is missing.")->set_text(title.Get());
    soundName = String::Create("");
    LayoutRows();
}

void SoundLoader::LayoutRows()
{
    const Ref<VeltoEngine::RectTransform> content = RectOf(Need(listContent, "The list content is missing."));
    // Both offsets go back to zero before measuring, so the height read below is that of the
    // anchor area and not the one left by an earlier layout. This makes repeated calls give the
    // same result.
    content->set_offsetMin(VeltoEngine::Vector2(0.0f, 0.0f));
    content->set_offsetMax(VeltoEngine::Vector2(0.0f, 0.0f));
    const int32_t rowCount = rows ? rows->GetCount() : 0;
    // Negative when the rows don't fit. If rows were 100 high, five of them in a height of 300
    // would give -200, and in a height of 800 they would give 300.
    spareHeight = content->get_rect().get_height() - static_cast<float>(rowCount) * kRowHeight;
    const Ref<VeltoEngine::Transform> parent = content->get_parent();
    const Ref<VeltoEngine::UI::ScrollRect> scroll =
        parent ? parent->get_gameObject()->GetComponent<VeltoEngine::UI::ScrollRect>() : Ref<VeltoEngine::UI::ScrollRect>();
    // Scrolling is on only when rows overflow; an exact fit gives 0 and leaves it off.
    Need(scroll, "The list content's parent has no scroll view.")->set_enabled(spareHeight < 0.0f);
    // Moving the bottom edge by the spare height makes the content exactly as tall as its rows:
    // -200 stretches a height of 300 to 500, and 300 shrinks 800 to 500.
    content->set_offsetMin(VeltoEngine::Vector2(0.0f, spareHeight));
    // The size follows the width, rounded down: 350 gives 25 and 349 gives 24.
    const int32_t fontSize = static_cast<int32_t>(std::floor(content->get_rect().get_width() / 14.0f));
    for (int32_t i = 0; i < rowCount; ++i)
    {
        const Ref<GameObject> row = rows->GetItem(i);
        const Ref<VeltoEngine::Transform> rowTransform =
            managed::Cast<VeltoEngine::Transform>(Need(row, "A row of the sound list is missing.")->get_transform().Get());
        // The first specialRowCount rows hold their label at child 2, the others at child 1, so
        // the special rows must stay at the front of the list.
        const Ref<VeltoEngine::Transform> label = rowTransform->GetChild(i < specialRowCount ? 2 : 1);
        Need(label->GetComponent<VeltoEngine::UI::Text>(), "A row's label has no text.")->set_fontSize(fontSize);
    }
    VeltoEngine::UI::Text* titleLabel = Need(titleText, "The title label is missing.");
    titleLabel->set_fontSize(static_cast<int32_t>(std::floor(titleLabel->get_rectTransform()->get_rect().get_width() / 14.0f)));
    // Every row ends at scale 1, whatever scale it arrived with. The loop above has already raised
    // for a null row, so no check is needed here.
    for (int32_t i = 0; i < rowCount; ++i)
        managed::Cast<VeltoEngine::Transform>(rows->GetItem(i)->get_transform().Get())->set_localScale(VeltoEngine::Vector3(1.0f, 1.0f, 1.0f));
}

void SoundLoader::NoteSoundName(String*) {}

void SoundLoader::PlayPreview()
{
    GameObject* own = get_gameObject().Get();
    // With no clip, or one that isn't ready yet, the call does nothing.
    if (SourceAudio().HasClip(own) && SourceAudio().IsClipReady(own))
        SourceAudio().Play(own);
}

void SoundLoader::StopPreview()
{
    GameObject* own = get_gameObject().Get();
    if (SourceAudio().HasClip(own) && SourceAudio().IsPlaying(own))
        SourceAudio().Stop(own);
}

Ref<managed::IEnumerator> SoundLoader::LoadSoundFile(String* url)
{
    // The coroutine holds its own reference because it continues in later frames, when the
    // caller's may be gone.
    const Ref<String> address(url);
    Need(busyPanel, "The busy panel is missing.")->SetActive(true);
    GameObject* own = get_gameObject().Get();
    const std::string text = address ? String::ToUTF8(address.Get()).c_str() : "";
    const size_t prefix = static_cast<size_t>(Texts::kFileUrlPrefixLength);
    // The prefix is cut by length without being compared. A URL no longer than the prefix gives an
    // empty path, which is handled below like a missing file.
    const std::string path = text.size() > prefix ? text.substr(prefix) : std::string();
    // With an error code the file check reports failure as false instead of throwing, so an
    // unreadable path also takes the missing-file branch.
    std::error_code ignored;
    if (path.empty() || !std::filesystem::is_regular_file(path, ignored))
    {
        // The busy panel stays visible for 0.8 seconds although nothing is loaded; then the old
        // clip and this mode's stored name are both dropped.
        co_yield managed::New<VeltoEngine::WaitForSeconds>(0.8f);
        Need(soundControls, "The sound controls are missing.")->SetActive(false);
        SourceAudio().RemoveClip(own);
        VeltoEngine::PlayerPrefs::DeleteKey(SoundKey().Get());
    }
    else
    {
        SourceAudio().BeginClipLoad(own, address.Get());
        // Checks once per frame until the service reports the load done; only then may the clip be
        // taken.
        while (!SourceAudio().IsClipLoadDone(own))
            co_yield nullptr;
        SourceAudio().TakeLoadedClip(own);
        // The stored name is the loaded file's, the last element of the URL.
        const size_t slash = text.find_last_of('/');
        soundName = String::Create(slash == std::string::npos ? text : text.substr(slash + 1));
        VeltoEngine::PlayerPrefs::SetString(SoundKey().Get(), soundName.Get());
    }
    // Unused assets and managed memory are released while the busy panel is still up, after either
    // branch has replaced or removed the clip.
    VeltoEngine::Resources::UnloadUnusedAssets();
    managed::CollectGarbage();
    busyPanel->SetActive(false);
    // A missing or inactive button is left alone, so the editor is called only when one is
    // showing.
    if (pendingButton && pendingButton->get_activeSelf())
        HandPendingButton();
}

void SoundLoader::HandPendingButton()
{
    GameObject* host = Need(editorHost, "The sound loader has no editor host.");
    // Both editors are looked up on the same host object, and the active scene decides which one
    // receives the button. A host without that editor raises instead of skipping the call.
    if (FrameEditorA::IsActiveSceneFirstEditors())
        Need(host->GetComponent<FrameEditorA>(), "The editor host has no first editor.")->ClosePanel(pendingButton.Get());
    else
        Need(host->GetComponent<FrameEditorB>(), "The editor host has no second editor.")->ClosePanelObject(pendingButton.Get());
}
} // namespace Frames
