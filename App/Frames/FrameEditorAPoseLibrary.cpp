// The first frame editor's pose library: saving, loading and deleting poses
// of the app mode, their thumbnails and the capture preview.
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAFiles.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Quaternion;
using VeltoEngine::Texture2D;
using VeltoEngine::Vector3;

namespace
{
using Bytes = managed::Array<uint8_t>;

Ref<String> Concat(const char* text, const String* tail)
{
    return managed::Strings::Concat(String::Create(text).Get(), tail);
}

Ref<String> Decimal(int32_t value)
{
    return managed::Strings::ToString(value);
}

void Log(const char* text, const String* tail)
{
    VeltoEngine::Debug::Log(Concat(text, tail).Get());
}

// The stored elements into the snapshot's own array, as far as it reaches:
// a short or empty read keeps the frame's other elements.
template <class T> void CopyInto(const Ref<managed::Array<T>>& stored, managed::Array<T>& target)
{
    // The shorter length decides. Three stored elements for an array of five replace elements 0 to
    // 2 and leave 3 and 4 alone.
    const int32_t count = stored->GetLength() < target.GetLength() ? stored->GetLength() : target.GetLength();
    for (int32_t i = 0; i < count; ++i)
        target[i] = (*stored)[i];
}

// The file's bytes; null when it cannot be opened or read, or is empty.
Ref<Bytes> ReadThumbnailFile(String* path)
{
    try
    {
        Ref<Bytes> bytes = ReadAllFileBytes(path);
        return bytes->GetLength() > 0 ? bytes : Ref<Bytes>();
    }
    catch (const managed::ManagedException& e)
    {
        // An I/O failure counts as a missing thumbnail; any other exception is passed on
        // unchanged.
        if (!managed::As<managed::IOException>(e.GetException().Get()))
            throw;
        return Ref<Bytes>();
    }
}

Ref<Texture2D> NewThumbnailTexture()
{
    // The size follows the screen, and the casts drop the fraction: at 1920 by 1080 it is 278 by
    // 167 (from 278.4 and 167.4).
    Ref<Texture2D> texture = managed::New<Texture2D>();
    texture->ConstructWithFormat(static_cast<int32_t>(static_cast<float>(VeltoEngine::Screen::get_width()) * 0.145f),
                                 static_cast<int32_t>(static_cast<float>(VeltoEngine::Screen::get_height()) * 0.155f),
                                 VeltoEngine::TextureFormat::RGB24, false);
    return texture;
}

// The five keys' values of a pose, read from one pose and written under
// another.
void MovePoseKeys(FrameEditorA& editor, int32_t from, int32_t to)
{
    // The kinds must match what SavePoseToLibrary stores: 1 and 4 are vector arrays, 2 is a single
    // quaternion, 3 and 5 are quaternion arrays. This copies and leaves the source keys in place,
    // which is why DeleteLibraryPose removes the last pose's keys itself.
    for (int32_t k = 1; k <= 5; ++k)
    {
        Ref<String> source = editor.PoseKey(k, from);
        Ref<String> target = editor.PoseKey(k, to);
        bool stored = false;
        switch (k)
        {
        case 2:
            stored = PrefsStore::SetQuaternion(target.Get(), PrefsStore::GetQuaternion(source.Get()));
            break;
        case 3:
        case 5:
            stored = PrefsStore::SetQuaternionArray(target.Get(), PrefsStore::GetQuaternionArray(source.Get()).Get());
            break;
        default:
            stored = PrefsStore::SetVector3Array(target.Get(), PrefsStore::GetVector3Array(source.Get()).Get());
            break;
        }
        if (stored)
            Log(FramesTexts::kPoseKeyCopiedLog, target.Get());
    }
}

// A panel label's number: decimal digits with an optional sign; anything
// else is the parse error of the operation that reads it.
int32_t ParseLabelNumber(const String* text)
{
    if (text == nullptr)
        managed::RaiseArgumentNullException("text");
    const char16_t* units = text->GetChars();
    int32_t at = 0;
    const int32_t length = text->GetLength();
    const bool negative = length > 0 && units[0] == u'-';
    if (negative || (length > 0 && units[0] == u'+'))
        ++at;
    // Reached by an empty text and by a sign with no digits after it.
    if (at == length)
        managed::Raise<managed::FormatException>("FrameEditorA: the label does not hold a number.");
    int64_t value = 0;
    for (; at < length; ++at)
    {
        if (units[at] < u'0' || units[at] > u'9')
            managed::Raise<managed::FormatException>("FrameEditorA: the label does not hold a number.");
        value = value * 10 + (units[at] - u'0');
        // Testing inside the loop keeps a long row of digits from overflowing the 64-bit value.
        // The bound is one above the largest int32, so that -2147483648 can pass.
        if (value > 0x80000000LL)
            managed::RaiseOverflowException();
    }
    value = negative ? -value : value;
    // Catches the one value the loop lets through too far: 2147483648 without a minus sign.
    if (value > 0x7FFFFFFFLL)
        managed::RaiseOverflowException();
    return static_cast<int32_t>(value);
}

// Clears the busy flag when the operation ends, unless it hands the flag on.
class BusyRelease
{
public:
    // The guard keeps a reference, so the flag has to outlive it. It does not set the flag; the
    // caller has done so already.
    explicit BusyRelease(bool& flag) : m_Flag(flag) {}
    ~BusyRelease()
    {
        if (m_Release)
            m_Flag = false;
    }
    // A copy would clear the flag when the first of the two guards ended, while the operation was
    // still running.
    BusyRelease(const BusyRelease&) = delete;
    BusyRelease& operator=(const BusyRelease&) = delete;
    // After this call the destructor leaves the flag alone, and whoever continues the operation
    // must clear it.
    void HandOn() { m_Release = false; }

private:
    bool& m_Flag;
    bool m_Release = true;
};
} // namespace

Ref<String> FrameEditorA::PoseCountKey()
{
    return Concat(FramesTexts::kPoseCountPrefix, Decimal(appMode).Get());
}

// Builds the preference key of one stored value from the prefix for k, the app mode and the pose,
// so mode 2 and pose 4 end in "24". Poses count from 1 here, while poseThumbnails counts from 0.
// The check keeps k - 1 inside the prefix table.
Ref<String> FrameEditorA::PoseKey(int32_t k, int32_t pose)
{
    if (k < 1 || k > 5)
        managed::RaiseArgumentException("FrameEditorA: a pose has keys 1 to 5.", "k");
    return managed::Strings::Concat(String::Create(FramesTexts::kPoseKeyPrefixes[k - 1]).Get(), Decimal(appMode).Get(), Decimal(pose).Get());
}

// The pose number counts from 1, as in PoseKey, and the file lies directly in the persistent data
// folder.
Ref<String> FrameEditorA::PoseThumbnailPath(int32_t pose)
{
    Ref<String> name = managed::Strings::Concat(String::Create(FramesTexts::kThumbnailPrefix).Get(), Decimal(appMode).Get(), Decimal(pose).Get());
    return managed::Strings::Concat(VeltoEngine::Application::get_persistentDataPath().Get(), String::Create("/").Get(),
                                    managed::Strings::Concat(name.Get(), String::Create(FramesTexts::kThumbnailExtension).Get()).Get());
}

void FrameEditorA::OnSavePose()
{
    // StopPlaybackInstead comes first, so it runs even while the editor is busy or modal, and a
    // true result uses up the click.
    if (StopPlaybackInstead() || isBusy || isModal)
        return;
    isBusy = true;
    SavePoseToLibrary();
}

void FrameEditorA::SavePoseToLibrary()
{
    // Clears isBusy on each way out, exceptions included. savingPose lives longer:
    // SaveCapturedImage reads it to choose its target, and ShrinkPreview lowers it when the
    // preview has ended.
    BusyRelease busy(isBusy);
    if (savingPose)
        return;
    savingPose = true;
    // Brings the snapshot up to date with the figure, since the keys below are written from the
    // snapshot.
    CaptureFrame(currentFrame);
    const Ref<String> countKey = PoseCountKey();
    int32_t n = PlayerPrefs::GetInt(countKey.Get(), 0);
    if (n >= kPoseLimit)
    {
        VeltoEngine::Debug::Log(String::Create(FramesTexts::kLibraryFullLog).Get());
        // No capture follows on this path, so the flag that ShrinkPreview would lower has to be
        // lowered here, or the next save would return at once.
        savingPose = false;
        if (dimBackground)
            dimBackground->SetActive(true);
        if (!libraryFullPanel)
            managed::RaiseNullReferenceException("The library-full panel is missing.");
        libraryFullPanel->SetActive(true);
        return;
    }
    n = n + 1;
    poseCount = n;
    // The count must be stored before the capture starts, because SaveCapturedImage reads it back
    // to find its pose. With three poses stored, n is 4, the picture goes to file 4 and the
    // texture to list index 3.
    PlayerPrefs::SetInt(countKey.Get(), n);
    const Ref<String> suffix = managed::Strings::Concat(Decimal(appMode).Get(), Decimal(n).Get());
    Log(FramesTexts::kPoseSavedLog, suffix.Get());
    GetFrameNavigationServices().StartThumbnailCapture(*this);

    FrameSnapshot& frame = *frames->GetItem(currentFrame).Get();
    // Braced initialisers run from left to right, so key k's result ends up at index k - 1, where
    // the loop below looks for it.
    const bool stored[] = {
        PrefsStore::SetVector3Array(PoseKey(1, n).Get(), frame.partPositions.Get()),
        PrefsStore::SetQuaternion(PoseKey(2, n).Get(), frame.referenceRotation),
        PrefsStore::SetQuaternionArray(PoseKey(3, n).Get(), frame.partRotations.Get()),
        PrefsStore::SetVector3Array(PoseKey(4, n).Get(), frame.bonePositions.Get()),
        PrefsStore::SetQuaternionArray(PoseKey(5, n).Get(), frame.boneRotations.Get()),
    };
    for (int32_t k = 1; k <= 5; ++k)
        if (stored[k - 1])
            VeltoEngine::Debug::Log(managed::Strings::Concat(Concat(FramesTexts::kPoseKeyStoredLog, Decimal(currentFrame).Get()).Get(),
                                                             String::Create(FramesTexts::kPoseKeyStoredUnder).Get(), PoseKey(k, n).Get())
                                        .Get());
}

// Sends the captured picture one of two ways. During a pose save it becomes the pose's thumbnail
// file and list entry; otherwise it is kept in the preferences.
void FrameEditorA::SaveCapturedImage(Texture2D* texture)
{
    Ref<Bytes> encoded;
    if (savingPose)
    {
        // A quality of 5 out of 100 keeps the thumbnail file small at the cost of detail.
        encoded = VeltoEngine::ImageConversion::EncodeToJPG(texture, 5);
        if (!encoded)
        {
            VeltoEngine::Debug::LogError(String::Create(FramesTexts::kNoCapturedImage).Get());
            return;
        }
        const int32_t n = PlayerPrefs::GetInt(PoseCountKey().Get(), 0);
        WriteAllFileBytes(PoseThumbnailPath(n).Get(), encoded.Get());
        Ref<Texture2D> thumbnail = NewThumbnailTexture();
        // Pose n belongs at index n - 1, which requires the list to hold the n - 1 earlier poses
        // already.
        poseThumbnails->Insert(n - 1, thumbnail);
        // The texture is filled from the encoded bytes, so the list shows the same picture that a
        // later start reads from the file.
        VeltoEngine::ImageConversion::LoadImageDefault(thumbnail.Get(), encoded.Get());
    }
    else
    {
        encoded = VeltoEngine::ImageConversion::EncodeToPNG(texture);
        if (!encoded)
        {
            VeltoEngine::Debug::LogError(String::Create(FramesTexts::kNoCapturedImage).Get());
            return;
        }
        // Preferences hold strings and not raw bytes, hence Base64. The key is the bare startState
        // number.
        PlayerPrefs::SetString(Decimal(startState).Get(), managed::Convert::ToBase64String(encoded.Get()).Get());
    }
    Log(FramesTexts::kCapturedImageLog, Decimal(encoded->GetLength()).Get());
}

void FrameEditorA::ShowCapturePreview()
{
    previewRect = VeltoEngine::Rect(0.0f, 0.0f, static_cast<float>(VeltoEngine::Screen::get_width()),
                                    static_cast<float>(VeltoEngine::Screen::get_height()));
    previewVisible = true;
}

// One step of the animation. The size shrinks from the previous rectangle, so the steps multiply,
// while the corner sits at 55 percent of the target from the first step on: a target at x 100 with
// width 200 gives x 210.
void FrameEditorA::ShrinkPreview()
{
    const float widthFactor = savingPose ? 0.941f : 0.95f;
    const float heightFactor = savingPose ? 0.941f : 0.955f;
    previewRect = VeltoEngine::Rect(previewTarget.get_x() + previewTarget.get_width() * 0.55f,
                                    previewTarget.get_y() + previewTarget.get_height() * 0.55f, previewRect.get_width() * widthFactor,
                                    previewRect.get_height() * heightFactor);
    // Starting from the full screen height, the preview ends on the 50th step during a pose save
    // and on the 66th otherwise, whatever the resolution.
    if (previewRect.get_height() < static_cast<float>(VeltoEngine::Screen::get_height()) * 0.05f)
    {
        previewVisible = false;
        captureBlocksKeys = false;
        savingPose = false;
        // A request to leave that came up during the preview is passed on now that the preview is
        // over.
        if (leaveRequested)
            leavePending = true;
    }
}

void FrameEditorA::LoadPoseFromLibrary(int32_t pose)
{
    if (isBusy)
        return;
    if (quitQuestion && quitQuestion->get_activeSelf())
        return;
    isBusy = true;
    // The apply coroutine clears the flag; a failure before it starts must
    // not leave the editor locked.
    BusyRelease busy(isBusy);
    // The figure's present state has to be in the snapshot before the undo copy is taken from it.
    CaptureFrame(currentFrame);
    captureOnLeave = true;
    if (!editorLink)
        managed::RaiseNullReferenceException("The editor's frame-editor link is missing.");
    editorLink->NotifyPartEdited();

    FrameSnapshot& frame = *frames->GetItem(currentFrame).Get();
    // The undo needs an object of its own, because the loaded values are written into the frame's
    // existing arrays further down.
    Ref<FrameSnapshot> copy = managed::New<FrameSnapshot>();
    frame.CopyTo(copy.Get());
    poseUndoCopies->Push(copy);
    // The step and the copy pushed above belong together; dropping one of them would put the two
    // undo records out of step.
    GetFrameNavigationServices().PushStepUndo(*this, FrameStepUndo::PoseChange);

    CopyInto(PrefsStore::GetVector3Array(PoseKey(1, pose).Get()), *frame.partPositions);
    frame.referenceRotation = PrefsStore::GetQuaternion(PoseKey(2, pose).Get());
    CopyInto(PrefsStore::GetQuaternionArray(PoseKey(3, pose).Get()), *frame.partRotations);
    CopyInto(PrefsStore::GetVector3Array(PoseKey(4, pose).Get()), *frame.bonePositions);
    CopyInto(PrefsStore::GetQuaternionArray(PoseKey(5, pose).Get()), *frame.boneRotations);
    Log(FramesTexts::kLoadedReferenceLog, frame.referenceRotation.get_eulerAngles().ToString().Get());

    // The coroutine is started by its name, so the text constant has to change along with the
    // routine.
    StartCoroutineByName(String::Create(FramesTexts::kApplyLoadedPoseCoroutine).Get());
    // Comes last, so an exception before this point still unlocks the editor. From here on
    // ApplyLoadedPoseRoutine's own guard is responsible for the flag.
    busy.HandOn();
}

Ref<managed::IEnumerator> FrameEditorA::ApplyLoadedPoseRoutine()
{
    // The guard lives in the coroutine's frame and clears the flag when the body ends, also if
    // ApplyFrame raises an exception.
    BusyRelease busy(isBusy);
    ApplyFrame(currentFrame, false);
    co_return;
}

// Removes one pose and closes the gap. With five poses and label 1, pose 2 goes: poses 3, 4 and 5
// become 2, 3 and 4, and the keys of pose 5 are deleted.
void FrameEditorA::DeleteLibraryPose()
{
    ShowTableMessage(FramesTexts::kDeletingPoseKey);
    if (!deletePanelLabel)
        managed::RaiseNullReferenceException("The delete panel's label is missing.");
    Ref<VeltoEngine::UI::Text> label = deletePanelLabel->GetComponent<VeltoEngine::UI::Text>();
    // The label holds the list index, counted from 0, so the stored pose it means is d + 1.
    const int32_t d = ParseLabelNumber(label->get_text().Get());
    Log(FramesTexts::kDeletingPoseLog, Decimal(d).Get());

    // The placeholder stands in for every missing file and stays.
    const Ref<Texture2D> removed = poseThumbnails->GetItem(d);
    if (removed.Get() != placeholderThumbnail.Get())
        VeltoEngine::Object::DestroyWithoutDelay(removed.Get());
    poseThumbnails->RemoveAt(d);
    // Lowered before the loop, so poseCount is both the end of the move and, plus one, the number
    // of the old last pose.
    poseCount = poseCount - 1;
    PlayerPrefs::SetInt(PoseCountKey().Get(), poseCount);

    // The later poses move down by one, keys and thumbnail files alike.
    for (int32_t i = d; i < poseCount; ++i)
    {
        MovePoseKeys(*this, i + 2, i + 1);
        // RemoveAt has already shifted the list, so item i is the picture that now belongs to pose
        // i + 1. The high quality limits the loss from encoding it again.
        Ref<Bytes> jpg = VeltoEngine::ImageConversion::EncodeToJPG(poseThumbnails->GetItem(i).Get(), 100);
        if (jpg)
            WriteAllFileBytes(PoseThumbnailPath(i + 1).Get(), jpg.Get());
        else
            VeltoEngine::Debug::LogError(String::Create(FramesTexts::kNoCapturedImage).Get());
    }
    for (int32_t k = 1; k <= 5; ++k)
        PlayerPrefs::DeleteKey(PoseKey(k, poseCount + 1).Get());
    CloseStripGap(d);
}

namespace
{
// Thumbnail i's texture into the list and its file's bytes (null when the
// file is missing or unreadable).
Ref<Bytes> BeginThumbnail(FrameEditorA& editor, int32_t i, Ref<Texture2D>& thumbnail)
{
    thumbnail = NewThumbnailTexture();
    // The entry is made before the file is read, so index i exists when FinishThumbnail has to
    // replace it.
    editor.poseThumbnails->Insert(i, thumbnail);
    return ReadThumbnailFile(editor.PoseThumbnailPath(i + 1).Get());
}

// The bytes into the texture, or the placeholder in its place.
void FinishThumbnail(FrameEditorA& editor, int32_t i, const Ref<Texture2D>& thumbnail, const Ref<Bytes>& jpg)
{
    if (!jpg || !VeltoEngine::ImageConversion::LoadImageDefault(thumbnail.Get(), jpg.Get()))
    {
        // The texture was made for this entry alone and is dropped here; the placeholder that
        // takes its place is shared and must not be destroyed along with an entry.
        VeltoEngine::Object::DestroyWithoutDelay(thumbnail.Get());
        editor.poseThumbnails->SetItem(i, editor.placeholderThumbnail);
    }
}
} // namespace

void FrameEditorA::LoadPoseThumbnails()
{
    poseCount = PlayerPrefs::GetInt(PoseCountKey().Get(), 0);
    // Entries are inserted from index 0 upwards, so anything already in the list is pushed behind
    // the loaded ones.
    for (int32_t i = 0; i < poseCount; ++i)
    {
        Ref<Texture2D> thumbnail;
        const Ref<Bytes> jpg = BeginThumbnail(*this, i, thumbnail);
        FinishThumbnail(*this, i, thumbnail, jpg);
    }
    VeltoEngine::Resources::UnloadUnusedAssets();
}

// As LoadPoseThumbnails, one file per engine frame: a file read waits for
// the next frame before the next texture is made.
Ref<managed::IEnumerator> FrameEditorA::LoadThumbnailsRoutine()
{
    poseCount = PlayerPrefs::GetInt(PoseCountKey().Get(), 0);
    for (int32_t i = 0; i < poseCount; ++i)
    {
        Ref<Texture2D> thumbnail;
        const Ref<Bytes> jpg = BeginThumbnail(*this, i, thumbnail);
        // A missing or unreadable file costs no engine frame. During the wait the list already
        // holds the texture, still without its picture.
        if (jpg)
            co_yield nullptr;
        FinishThumbnail(*this, i, thumbnail, jpg);
    }
    VeltoEngine::Resources::UnloadUnusedAssets();
}
} // namespace Frames
