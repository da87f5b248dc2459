// Both frame editors' pose thumbnails and stored-frame restore: the capture
// starter and the screen grab that hides the interface for one frame, reads
// the region around the figure and hands it to the editor's image store; the
// restore of the frames an earlier form of the app kept in the preference
// store; the second editor's thumbnail loading, one file per engine frame.
// Each editor's copy comes from one body over ThumbnailOps<Editor>, which
// names the editor's members where the two differ. Main thread only.
#include <filesystem>
#include <system_error>

#include "App/Frames/FrameEditorAFiles.h"
#include "App/Frames/FrameEditorThumbnails.h"
#include "App/Frames/FramePlaybackOps.h"
#include "App/Frames/PrefsStore.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// Copies a region of the rendered screen, so it has to run after the frame is drawn. ReadPixels
// fills the texture's pixel data, and Apply uploads it so that the texture also draws with the new
// content.
void ThumbnailScreenReader::ReadScreen(VeltoEngine::Texture2D* texture, VeltoEngine::Rect source, int32_t destX, int32_t destY)
{
    if (texture == nullptr)
        managed::RaiseNullReferenceException("The capture texture is missing.");
    texture->ReadPixels(source, destX, destY);
    texture->Apply();
}

Vector3 EditorSceneGeometry::WorldToScreenPoint(VeltoEngine::Camera* camera, Vector3 point)
{
    if (camera == nullptr)
        managed::RaiseNullReferenceException("The main camera is missing.");
    return camera->WorldToScreenPoint(point);
}

// Picks the left edge of the captured region from the figure's horizontal screen position. The
// bands are tested in order and the first match wins, so the later tests rely on the earlier ones
// having failed. On a screen 1000 pixels wide a figure at 500 gives 200; with the 550 pixel
// texture that ScreenGrab makes, the region runs from 200 to 750.
float ThumbnailLeftEdge(float x, int32_t screenWidth)
{
    const float w = static_cast<float>(screenWidth);
    const double wide = static_cast<double>(screenWidth);
    const double at = static_cast<double>(x);
    if (x <= 0.07f * w)
        return 0.005f;
    if (x <= 0.1f * w)
        return 0.07f;
    if (x < 0.25f * w)
        return 0.09f * w;
    if (x < 0.35f * w)
        return 0.15f * w;
    if (x >= 0.45f * w && x <= 0.6f * w)
        return 0.2f * w;
    // From here on the limits are compared in double, so 0.7, 0.8 and 0.9 are not rounded to float
    // first; this matters only right at a band's edge.
    if (at <= 0.7 * wide)
        return 0.27f * w;
    if (at <= 0.8 * wide)
        return 0.35f * w;
    if (at <= 0.9 * wide)
        return 0.4f * w;
    // The region is 0.55 of the width, and 0.445 + 0.55 = 0.995 keeps it on the screen for figures
    // near the right edge.
    if (x <= w)
        return 0.445f * w;
    // Reached when the figure lies beyond the right edge; positions left of the screen were taken
    // by the first test.
    return 0.1f * w;
}

namespace
{
// Turns a null object into a managed exception that names what is missing, and otherwise returns
// the object so that the call can be chained.
GameObject* TRequire(GameObject* gameObject, const char* what)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException(what);
    return gameObject;
}

Ref<Transform> TTransformOf(GameObject* gameObject)
{
    return managed::Cast<Transform>(gameObject->get_transform().Get());
}

// Accepts null because the first editor's Follower and HiddenObject are handed on unchecked.
void TSetActive(GameObject* gameObject, bool active)
{
    if (gameObject != nullptr)
        gameObject->SetActive(active);
}

Ref<VeltoEngine::WaitForSeconds> TWait(float seconds)
{
    return managed::New<VeltoEngine::WaitForSeconds>(seconds);
}

Ref<String> TDecimal(int32_t value)
{
    return managed::Strings::ToString(value);
}

// Copies as many entries as both arrays have and leaves the rest of the target as it was: 10
// stored values for a target of 12 fill 0 to 9 and keep 10 and 11. The stored array itself must
// not be null.
template <class T> void TCopyInto(const Ref<managed::Array<T>>& stored, managed::Array<T>& target)
{
    const int32_t count = stored->GetLength() < target.GetLength() ? stored->GetLength() : target.GetLength();
    for (int32_t i = 0; i < count; ++i)
        target[i] = (*stored)[i];
}

// which counts from 1 while the prefix table counts from 0. The frame and the launch follow the
// prefix as decimals with nothing between them, so frame 3 of launch 2 ends in "32". Changing this
// form would lose the frames already stored.
Ref<String> RestoreKey(int32_t which, int32_t frame, int32_t launch)
{
    return managed::Strings::Concat(String::Create(PoseLibraryTexts::kRestoreKeyPrefixes[which - 1]).Get(), TDecimal(frame).Get(),
                                    TDecimal(launch).Get());
}
} // namespace

// Only the two specialisations have a body, so using the shared routines with another editor type
// fails to compile. A member the shared routines call has to exist in both.
template <class E> struct ThumbnailOps;

template <> struct ThumbnailOps<FrameEditorB>
{
    // Returned by reference because the capture starter assigns through it.
    static bool& InputLock(FrameEditorB& e) { return e.inputLockA; }
    static bool ShrinkRunning(FrameEditorB& e) { return e.shrinkActive == 1; }
    // The objects the grab hides: all four must be there.
    static GameObject* Follower(FrameEditorB& e) { return TRequire(e.follower.Get(), "The follower is missing."); }
    static GameObject* HiddenObject(FrameEditorB& e)
    {
        return TRequire(e.captureHideObject.Get(), "The capture's hidden object is missing.");
    }
    static GameObject* FrameLabel(FrameEditorB& e) { return TRequire(e.frameLabel.Get(), "The frame label is missing."); }
    static GameObject* FigureRoot(FrameEditorB& e) { return TRequire(e.figureRoot.Get(), "The figure's root part is missing."); }
    // The shrink begins with the whole screen at the origin. shrinkActive is also what
    // ShrinkRunning tests, so while it stays 1 a further grab returns at once.
    static void StartShrink(FrameEditorB& e)
    {
        e.shrinkSize = VeltoEngine::Vector2(static_cast<float>(VeltoEngine::Screen::get_width()),
                                            static_cast<float>(VeltoEngine::Screen::get_height()));
        e.shrinkPosition = VeltoEngine::Vector2(0.0f, 0.0f);
        e.shrinkActive = 1;
    }
    static void Store(FrameEditorB& e, VeltoEngine::Texture2D* image) { e.StoreCapturedImage(image); }
    // The restore's members.
    static int32_t LaunchCounter(FrameEditorB& e) { return e.launchCounter; }
    static LineList& Lines(FrameEditorB& e) { return *e.frameLines; }
    static GameObject* FirstGhost(FrameEditorB& e) { return TRequire(e.ghostFigureA.Get(), "The first onion-skin figure is missing."); }
    static void KeepLegacyBones(FrameEditorB& e, const Ref<TransformArray>& bones) { e.legacyBones = bones; }
    static void Apply(FrameEditorB& e, int32_t frame) { e.ApplyFrame(frame); }
};

// For the first editor the visible capture preview counts as the running shrink, and startState
// serves as the launch counter in the restore keys.
template <> struct ThumbnailOps<FrameEditorA>
{
    static bool& InputLock(FrameEditorA& e) { return e.captureBlocksKeys; }
    static bool ShrinkRunning(FrameEditorA& e) { return e.previewVisible; }
    // The follower and the hidden object are the scene's to name.
    static GameObject* Follower(FrameEditorA& e) { return e.follower.Get(); }
    static GameObject* HiddenObject(FrameEditorA& e) { return e.captureHideObject.Get(); }
    static GameObject* FrameLabel(FrameEditorA& e) { return TRequire(e.frameLabel.Get(), "The frame label is missing."); }
    static GameObject* FigureRoot(FrameEditorA& e) { return TRequire(e.rootHandle.Get(), "The root handle is missing."); }
    static void StartShrink(FrameEditorA& e) { e.ShowCapturePreview(); }
    static void Store(FrameEditorA& e, VeltoEngine::Texture2D* image) { e.SaveCapturedImage(image); }
    static int32_t LaunchCounter(FrameEditorA& e) { return e.startState; }
    static FrameEditorA::TextList& Lines(FrameEditorA& e) { return *e.frameTexts; }
    static GameObject* FirstGhost(FrameEditorA& e) { return playback::PlaybackOps<FrameEditorA>::Ghost(e, 0); }
    // This editor keeps no such array; the empty member lets the shared restore call it for both.
    static void KeepLegacyBones(FrameEditorA&, const Ref<TransformArray>&) {}
    static void Apply(FrameEditorA& e, int32_t frame) { e.ApplyFrame(frame, false); }
};

namespace thumbnails
{
// The capture starter: after 0.05 s the one-shot flag 0 flips (unless a
// pose is being saved) and, unless playback runs, the screen grab starts
// with the screen's size; the keyboard commands wait from the start until
// the shrink ends.
template <class E> Ref<managed::IEnumerator> CaptureStarter(E& e)
{
    using P = playback::PlaybackOps<E>;
    // Read once and kept over the wait, so that the lock and the grab go together. If it were read
    // again, playback that stopped within the 0.05 s would let a grab start without the lock.
    const bool playing = P::Playing(e);
    if (!playing)
        ThumbnailOps<E>::InputLock(e) = true;
    co_yield TWait(0.05f);
    // savingPose is read after the wait, so a save begun in the meantime also leaves the flag
    // alone. The flag is toggled rather than set: two captures bring it back to its first value.
    if (!e.savingPose)
        (*e.oneShotFlags)[0] = !(*e.oneShotFlags)[0];
    if (!playing)
        e.StartScreenGrab(VeltoEngine::Screen::get_width(), VeltoEngine::Screen::get_height());
}

// The editing interface back: the hidden objects, the group, the first menu
// button and the menu panel as their animators' open bools say.
template <class E> void ShowInterfaceAgain(E& e)
{
    using P = playback::PlaybackOps<E>;
    using T = ThumbnailOps<E>;
    TSetActive(T::Follower(e), true);
    TSetActive(T::HiddenObject(e), true);
    T::FrameLabel(e)->SetActive(true);
    P::KeyToggle(e)->SetActive(true);
    playback::SwitchGroup(P::Group(e), true);
    const Ref<String> open = String::Create(PlaybackTexts::kMenuOpenParameter);
    const Ref<String> panelOpen = String::Create(PlaybackTexts::kMenuPanelParameter);
    // ScreenGrab hides the first menu button and the panel whatever their state, so they return
    // only where the animators report open. Switching them on unconditionally would show a menu
    // that was closed before the capture.
    if (playback::Animators().GetBool(P::MenuButton(e, 1), open.Get()))
        P::MenuButton(e, 0)->SetActive(true);
    if (playback::Animators().GetBool(P::MenuPanelButton(e), panelOpen.Get()))
        P::MenuPanel(e)->SetActive(true);
    // Lowered last, when the interface is back.
    e.captureRunning = false;
}

template <class E> Ref<managed::IEnumerator> ScreenGrab(E& e, int32_t width, int32_t height)
{
    using P = playback::PlaybackOps<E>;
    using T = ThumbnailOps<E>;
    // A second capture while the shrink still runs does nothing.
    if (T::ShrinkRunning(e))
        co_return;
    // Hiding comes after the shrink test, so the early return leaves the interface untouched, and
    // before the wait, so the next rendered frame lacks it.
    TSetActive(T::Follower(e), false);
    TSetActive(T::HiddenObject(e), false);
    T::FrameLabel(e)->SetActive(false);
    P::KeyToggle(e)->SetActive(false);
    playback::SwitchGroup(P::Group(e), false);
    P::MenuButton(e, 0)->SetActive(false);
    P::MenuPanel(e)->SetActive(false);
    // The editor holds one capture texture at a time: the previous one is destroyed and its
    // reference cleared before the new one is made.
    if (e.captureTexture)
        VeltoEngine::Object::DestroyWithoutDelay(e.captureTexture.Get());
    e.captureTexture = nullptr;
    // Just the horizontal position is needed, as the region's vertical start does not depend on
    // the figure. It is taken before the wait, together with the left edge.
    const float x = GetEditorService<EditorSceneGeometry>()
                        .WorldToScreenPoint(VeltoEngine::Camera::get_main().Get(), TTransformOf(T::FigureRoot(e))->get_position())
                        .x;
    // 55 percent of the width and, below, 85 percent of the height. The multiplication has to come
    // first, because 11 / 20 alone is 0 in integers; 1920 by 1080 gives 1056 by 918.
    const int32_t textureWidth = width * 11 / 20;
    const int32_t textureHeight = height * 17 / 20;
    e.captureTexture = managed::New<VeltoEngine::Texture2D>();
    e.captureTexture->ConstructWithFormat(textureWidth, textureHeight, VeltoEngine::TextureFormat::RGB24, false);
    e.captureRunning = true;
    const float left = ThumbnailLeftEdge(x, VeltoEngine::Screen::get_width());
    // The screen is rendered once without the interface.
    co_yield managed::New<VeltoEngine::WaitForEndOfFrame>();

    // Runs once the frame without the interface is drawn; the message and the interface come back
    // only after the pixels are read.
    GetThumbnailScreenReader().ReadScreen(
        e.captureTexture.Get(),
        VeltoEngine::Rect(left, 0.15f * static_cast<float>(height), static_cast<float>(textureWidth), static_cast<float>(height)), 0, 5);
    e.ShowTableMessage(PoseLibraryTexts::kPoseCapturedKey);
    ShowInterfaceAgain(e);
    T::StartShrink(e);
    // Stored last, when the interface is already back and the shrink has begun, so an exception
    // while storing does not leave the interface hidden.
    T::Store(e, e.captureTexture.Get());
}

// The restore of the frames stored under the launch counter: nothing
// without the count key (or with a count below 1); the frame list grows to
// the count (at most maxFrames), every stored frame is read into its own
// record, the first onion figure is posed through the stored bones and
// destroyed, and frame 1 is applied.
template <class E> Ref<managed::IEnumerator> StoredFrameRestore(E& e)
{
    using T = ThumbnailOps<E>;
    const int32_t launch = T::LaunchCounter(e);
    const Ref<String> countKey =
        managed::Strings::Concat(String::Create(PoseLibraryTexts::kRestoreCountPrefix).Get(), TDecimal(launch).Get());
    if (!VeltoEngine::PlayerPrefs::HasKey(countKey.Get()))
        co_return;
    const int32_t stored = VeltoEngine::PlayerPrefs::GetInt(countKey.Get(), 0);
    if (stored < 1)
        co_return;
    // With 40 stored frames and maxFrames at 30, frames 1 to 30 are restored and the others stay
    // unread.
    e.frameCount = stored < e.maxFrames ? stored : e.maxFrames;
    e.currentFrame = 1;
    GameObject* ghost = T::FirstGhost(e);
    const Ref<Transform> root = TTransformOf(ghost)->Find(String::Create(FrameEditorTexts::kRootPartName).Get());
    if (!root)
        managed::RaiseNullReferenceException("The first onion-skin figure has no root part.");

    // Frames count from 1 and the restore leaves index 0 alone, so both lists need one entry more
    // than there are frames: 5 frames need 6 entries. Lists that are already longer are not cut.
    while (e.frames->GetCount() < e.frameCount + 1)
        e.frames->Add(managed::New<FrameSnapshot>());
    while (T::Lines(e).GetCount() < e.frameCount + 1)
        T::Lines(e).Add(String::Create(""));
    for (int32_t k = 1; k <= e.frameCount; ++k)
    {
        FrameSnapshot& frame = *e.frames->GetItem(k).Get();
        // Arrays are copied into the record's own arrays, whose lengths stay fixed, while the
        // single reference rotation is replaced whole.
        TCopyInto(PrefsStore::GetVector3Array(RestoreKey(1, k, launch).Get()), *frame.partPositions);
        frame.referenceRotation = PrefsStore::GetQuaternion(RestoreKey(2, k, launch).Get());
        TCopyInto(PrefsStore::GetQuaternionArray(RestoreKey(3, k, launch).Get()), *frame.partRotations);
        TCopyInto(PrefsStore::GetVector3Array(RestoreKey(4, k, launch).Get()), *frame.bonePositions);
        TCopyInto(PrefsStore::GetQuaternionArray(RestoreKey(5, k, launch).Get()), *frame.boneRotations);
    }
    for (int32_t i = 1; i <= e.frameCount; ++i)
    {
        // Collected in every pass, including the one for frame 1, which sets no pose; so a restore
        // of a single frame still hands an array to KeepLegacyBones.
        const Ref<TransformArray> legacy = root->GetComponentsInChildren<Transform>();
        T::KeepLegacyBones(e, legacy);
        if (i < 2)
            continue;
        const FrameSnapshot& frame = *e.frames->GetItem(i).Get();
        // The smallest of three lengths bounds the loop: with 60 bones, 58 transforms in the
        // figure and 62 stored positions, 58 are posed. Without a bones array the count is 0 and
        // nothing is posed.
        int32_t count = e.bones ? e.bones->GetLength() : 0;
        count = count < legacy->GetLength() ? count : legacy->GetLength();
        count = count < frame.bonePositions->GetLength() ? count : frame.bonePositions->GetLength();
        for (int32_t j = 0; j < count; ++j)
        {
            (*legacy)[j]->set_position((*frame.bonePositions)[j]);
            (*legacy)[j]->set_rotation((*frame.boneRotations)[j]);
        }
    }
    // Destroyed only after the loop, since the transforms posed there belong to this figure.
    VeltoEngine::Object::DestroyWithoutDelay(ghost);
    co_yield TWait(0.01f);
    // currentFrame is read again after the wait, so a step to another frame made meanwhile is
    // respected.
    T::Apply(e, e.currentFrame);
}
} // namespace thumbnails

// The second editor's thumbnails: a texture of 0.075 by 0.085 of the screen
// per saved pose, its JPG file loaded into it (one file per engine frame),
// the default picture for a missing file; a file that cannot be read is
// logged and its texture keeps its first content.
Ref<managed::IEnumerator> FrameEditorB::LibraryLoadRoutine()
{
    // Falls back to 0 when no count is stored, which skips the loop.
    const int32_t n = VeltoEngine::PlayerPrefs::GetInt(PoseCountKey().Get(), 0);
    libraryCount = n;
    for (int32_t c = 0; c < n; ++c)
    {
        Ref<VeltoEngine::Texture2D> texture = managed::New<VeltoEngine::Texture2D>();
        // The conversion cuts fractions: a 1920 by 1080 screen gives 144 by 91, the height coming
        // from 91.8.
        texture->ConstructWithFormat(static_cast<int32_t>(static_cast<float>(VeltoEngine::Screen::get_width()) * 0.075f),
                                     static_cast<int32_t>(static_cast<float>(VeltoEngine::Screen::get_height()) * 0.085f),
                                     VeltoEngine::TextureFormat::RGB24, false);
        // The texture takes its slot before the file is read, so the order holds across the waits.
        // Slots count from 0 and poses from 1: slot 0 belongs to pose 1.
        thumbnails->Insert(c, texture);
        const Ref<String> path = PoseThumbnailPath(c + 1);
        std::error_code error;
        // The error_code form does not throw for file-system errors; a path that cannot be
        // examined counts as missing and gets the default picture.
        if (!std::filesystem::exists(String::ToUTF8(path.Get()).c_str(), error))
        {
            // The prepared texture is not needed, as missing poses share the one defaultThumbnail
            // object; code that destroys list entries has to spare it. The continue also skips the
            // wait, so a missing file costs no engine frame.
            VeltoEngine::Object::DestroyWithoutDelay(texture.Get());
            thumbnails->SetItem(c, defaultThumbnail);
            continue;
        }
        Ref<managed::Array<uint8_t>> bytes;
        try
        {
            bytes = ReadAllFileBytes(path.Get());
        }
        catch (const managed::ManagedException& failure)
        {
            // Absorbs I/O failures only; another managed exception goes on and ends the loading.
            // After an absorbed one bytes is still null, which the test after the wait relies on.
            // That wait cannot move in here, because a coroutine may not suspend inside a catch
            // handler.
            if (!managed::As<managed::IOException>(failure.GetException().Get()))
                throw;
            VeltoEngine::Debug::LogError(
                managed::Strings::Concat(String::Create(PoseLibraryTexts::kThumbnailUnreadable).Get(), path.Get()).Get());
        }
        // The file's read stands for its download: the next file waits for
        // the next frame.
        co_yield nullptr;
        if (bytes)
            VeltoEngine::ImageConversion::LoadImageDefault(texture.Get(), bytes.Get());
    }
    VeltoEngine::Resources::UnloadUnusedAssets();
}

Ref<managed::IEnumerator> FrameEditorB::StoredFrameRestoreRoutine()
{
    // The shared body takes the editor by reference and holds no more than that over its waits, so
    // the editor has to outlive the routine.
    return thumbnails::StoredFrameRestore(*this);
}

Ref<managed::IEnumerator> FrameEditorB::ThumbnailCaptureRoutine()
{
    return thumbnails::CaptureStarter(*this);
}

// The size is copied into the routine, which keeps using the numbers measured when the capture
// starter called it.
Ref<managed::IEnumerator> FrameEditorB::ScreenGrabRoutine(int32_t width, int32_t height)
{
    return thumbnails::ScreenGrab(*this, width, height);
}

// First link of the capture chain: the starter routine calls StartScreenGrab, which starts the
// grab as a coroutine of its own, and does not wait for it to finish.
void FrameEditorB::StartThumbnailCapture()
{
    StartCoroutine(ThumbnailCaptureRoutine().Get());
}

void FrameEditorB::StartScreenGrab(int32_t width, int32_t height)
{
    StartCoroutine(ScreenGrabRoutine(width, height).Get());
}

Ref<managed::IEnumerator> FrameEditorA::ThumbnailCaptureRoutine()
{
    return thumbnails::CaptureStarter(*this);
}

Ref<managed::IEnumerator> FrameEditorA::ScreenGrabRoutine(int32_t width, int32_t height)
{
    return thumbnails::ScreenGrab(*this, width, height);
}

Ref<managed::IEnumerator> FrameEditorA::StoredFrameRestoreRoutine()
{
    return thumbnails::StoredFrameRestore(*this);
}

void FrameEditorA::StartThumbnailCapture()
{
    StartCoroutine(ThumbnailCaptureRoutine().Get());
}

void FrameEditorA::StartScreenGrab(int32_t width, int32_t height)
{
    StartCoroutine(ScreenGrabRoutine(width, height).Get());
}

// Hands the request on to the editor, whose starter runs the shared capture body.
void FrameNavigationServices::StartThumbnailCapture(FrameEditorA& editor)
{
    editor.StartThumbnailCapture();
}

void FrameNavigationServices::RestoreStoredAnimation(FrameEditorA& editor)
{
    editor.StartCoroutine(editor.StoredFrameRestoreRoutine().Get());
}

// Adds the first editor's capture and restore members, and two frame-list methods, to its class
// description. The names are plain text the compiler does not compare with the members, so a
// rename in the class leaves them as they are.
void DescribeFrameEditorAThumbnails(managed::ClassBuilder<FrameEditorA>& d)
{
    using namespace managed;
    d.Field("captureRunning", &FrameEditorA::captureRunning, kFieldPublic);
    d.Field("follower", &FrameEditorA::follower, kFieldPublic);
    d.Field("captureHideObject", &FrameEditorA::captureHideObject, kFieldPublic);
    d.Method<&FrameEditorA::StartThumbnailCapture>("StartThumbnailCapture");
    d.Method<&FrameEditorA::StartScreenGrab>("StartScreenGrab").Params({"width", "height"});
    d.Method<&FrameEditorA::ThumbnailCaptureRoutine>("ThumbnailCaptureRoutine", kMethodPrivate);
    d.Method<&FrameEditorA::ScreenGrabRoutine>("ScreenGrabRoutine", kMethodPrivate).Params({"width", "height"});
    d.Method<&FrameEditorA::StoredFrameRestoreRoutine>("StoredFrameRestoreRoutine", kMethodPrivate);
    d.Method<&FrameEditorA::JumpToFrame>("JumpToFrame").Params({"frame"});
    d.Method<&FrameEditorA::CloseStripGap>("CloseStripGap").Params({"index"});
}
} // namespace Frames
