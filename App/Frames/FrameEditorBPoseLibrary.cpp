// The second frame editor's saved-pose library: the save into the app
// mode's library (five typed preference entries per pose and a JPG
// thumbnail), the load of a saved pose into the current frame with its undo,
// the delete that closes the gap, and the pose strip whose entries open the
// number and delete panels through their closures. Main thread only.
#include "App/Frames/FrameEditorAFiles.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/EventCalls.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Texture2D;
using VeltoEngine::Transform;
namespace LibraryTexts = PoseLibraryTexts;

// The closure BuildPoseStrip binds to a strip entry's two buttons: the
// picture opens the number panel with the pose number, the delete button
// the delete panel with the entry's index.
class PoseEntryButtons final : public managed::Object
{
    MANAGED_CLASS(PoseEntryButtons, managed::Object)

public:
    // Pose numbers start at 1 while strip indices start at 0, so the entry at index 0 opens the
    // number panel with 1.
    void OpenNumber() { editor->OpenNumberPanel(poseIndex + 1); }
    // The index is passed on unchanged, because DeleteSavedPose parses the delete panel's text
    // back as an index into the strip and the thumbnails.
    void OpenDelete() { editor->OpenDeletePanel(poseIndex); }

    // LBindEntry sets this right after construction and before the listeners are added; both
    // methods use it without a null check, so that order has to stay.
    Ref<FrameEditorB> editor;
    // A copy of the index taken at binding, not a live one. When an earlier entry is removed the
    // entry must be bound again, or its buttons would name the pose after it: an entry that moved
    // from index 3 to 2 would still open number 4 instead of 3.
    int32_t poseIndex = 0;
};

// The same closure as DeleteSavedPose binds it to the entries that moved
// down by one.
class MovedPoseEntryButtons final : public managed::Object
{
    MANAGED_CLASS(MovedPoseEntryButtons, managed::Object)

public:
    // After a delete has moved an entry from index 3 to 2, this opens pose number 3.
    void OpenNumber() { editor->OpenNumberPanel(poseIndex + 1); }
    void OpenDelete() { editor->OpenDeletePanel(poseIndex); }

    Ref<FrameEditorB> editor;
    // The index after the move, which is also the entry's position in poseStripEntries at the time
    // DeleteSavedPose binds it.
    int32_t poseIndex = 0;
};

void PoseEntryButtons::Describe(managed::ClassBuilder<PoseEntryButtons>& d)
{
    using namespace managed;
    // The names given as strings here and below have to be kept in step with the members by hand;
    // the compiler checks only the member pointers beside them.
    d.Name(kFramesNamespace, "PoseEntryButtons", kAppAssembly).Flags(kTypeSealed);
    d.Field("editor", &PoseEntryButtons::editor, kFieldPublic);
    d.Field("poseIndex", &PoseEntryButtons::poseIndex, kFieldPublic);
    d.Method<&PoseEntryButtons::OpenNumber>("OpenNumber");
    d.Method<&PoseEntryButtons::OpenDelete>("OpenDelete");
}
MANAGED_CLASS_DEFINE(PoseEntryButtons)

void MovedPoseEntryButtons::Describe(managed::ClassBuilder<MovedPoseEntryButtons>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "MovedPoseEntryButtons", kAppAssembly).Flags(kTypeSealed);
    d.Field("editor", &MovedPoseEntryButtons::editor, kFieldPublic);
    d.Field("poseIndex", &MovedPoseEntryButtons::poseIndex, kFieldPublic);
    d.Method<&MovedPoseEntryButtons::OpenNumber>("OpenNumber");
    d.Method<&MovedPoseEntryButtons::OpenDelete>("OpenDelete");
}
MANAGED_CLASS_DEFINE(MovedPoseEntryButtons)

void RegisterPoseEntryButtons(managed::Image& image)
{
    // LBindEntry creates either closure through managed::New, the first when the strip is built
    // and the second after a delete, so the two types are registered together.
    image.Register<PoseEntryButtons>();
    image.Register<MovedPoseEntryButtons>();
}

// Adds the library's share of FrameEditorB's methods to the class description. Parameter names are
// given in the order of the parameters, and the two capture routines are marked private.
void DescribeFrameEditorBPoseLibrary(managed::ClassBuilder<FrameEditorB>& d)
{
    d.Method<&FrameEditorB::SavePoseCommand>("SavePoseCommand");
    d.Method<&FrameEditorB::SavePoseToLibrary>("SavePoseToLibrary");
    d.Method<&FrameEditorB::StoreCapturedImage>("StoreCapturedImage").Params({"image"});
    d.Method<&FrameEditorB::OpenNumberPanel>("OpenNumberPanel").Params({"poseNumber"});
    d.Method<&FrameEditorB::LoadPoseFromNumberPanel>("LoadPoseFromNumberPanel");
    d.Method<&FrameEditorB::LoadPoseFromLibrary>("LoadPoseFromLibrary").Params({"poseNumber"});
    d.Method<&FrameEditorB::OpenDeletePanel>("OpenDeletePanel").Params({"index"});
    d.Method<&FrameEditorB::DeleteSavedPose>("DeleteSavedPose");
    d.Method<&FrameEditorB::DeleteLastSavedPose>("DeleteLastSavedPose");
    d.Method<&FrameEditorB::OnBoolResult>("OnBoolResult").Params({"value"});
    d.Method<&FrameEditorB::StartThumbnailCapture>("StartThumbnailCapture");
    d.Method<&FrameEditorB::StartScreenGrab>("StartScreenGrab").Params({"width", "height"});
    d.Method<&FrameEditorB::ThumbnailCaptureRoutine>("ThumbnailCaptureRoutine", managed::kMethodPrivate);
    d.Method<&FrameEditorB::ScreenGrabRoutine>("ScreenGrabRoutine", managed::kMethodPrivate).Params({"width", "height"});
}

namespace
{
using Bytes = managed::Array<uint8_t>;

Ref<String> LText(const char* text)
{
    return String::Create(text);
}

Ref<String> LDecimal(int32_t value)
{
    return managed::Strings::ToString(value);
}

void LLog(const char* text, const String* tail)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(LText(text).Get(), tail).Get());
}

// Turns an unassigned scene object into a null reference exception that carries `what`, so callers
// can use the returned pointer without a test of their own.
GameObject* LRequire(const Ref<GameObject>& gameObject, const char* what)
{
    if (!gameObject)
        managed::RaiseNullReferenceException(what);
    return gameObject.Get();
}

Ref<Transform> LTransformOf(GameObject* gameObject)
{
    return managed::Cast<Transform>(gameObject->get_transform().Get());
}

// The text of the panel's first child.
Ref<VeltoEngine::UI::Text> LPanelText(const Ref<GameObject>& panel, const char* what)
{
    // Each missing link (the panel, its first child, the text component) raises with its own
    // message, so callers use the result untested. The child count is checked before GetChild(0)
    // is called.
    const Ref<Transform> transform = LTransformOf(LRequire(panel, what));
    if (transform->get_childCount() == 0)
        managed::RaiseNullReferenceException("The panel has no label child.");
    Ref<VeltoEngine::UI::Text> text = transform->GetChild(0)->get_gameObject()->GetComponent<VeltoEngine::UI::Text>();
    if (!text)
        managed::RaiseNullReferenceException("The panel's label has no text.");
    return text;
}

// The stored elements into the frame's own array, as far as both reach: a
// missing or short entry keeps the frame's other elements.
template <class T> void LCopyInto(const Ref<managed::Array<T>>& stored, managed::Array<T>& target)
{
    // The shorter length wins: 3 stored elements going into a target of 5 replace indices 0 to 2
    // and leave 3 and 4, while 7 going into 5 drop the last two. An empty stored array copies
    // nothing.
    const int32_t count = stored->GetLength() < target.GetLength() ? stored->GetLength() : target.GetLength();
    for (int32_t i = 0; i < count; ++i)
        target[i] = (*stored)[i];
}

// The entry's picture child and delete child.
GameObject* LEntryChild(GameObject* entry, int32_t which)
{
    // The one check for two children covers both values passed as `which`, 0 for the picture and 1
    // for the delete button. A third child would need a stricter check.
    const Ref<Transform> transform = LTransformOf(entry);
    if (transform->get_childCount() < 2)
        managed::RaiseNullReferenceException("A pose strip entry needs its picture and delete children.");
    return transform->GetChild(which)->get_gameObject().Get();
}

template <class Closure> void LListen(GameObject* child, Closure* closure, void (Closure::*member)())
{
    Ref<VeltoEngine::UI::Button> button = child->GetComponent<VeltoEngine::UI::Button>();
    if (!button)
        managed::RaiseNullReferenceException("A pose strip entry's child has no button.");
    // An entry can be bound more than once, by a repeated BuildPoseStrip or by a delete that moves
    // it. Without this the earlier closure would fire as well, and one click would open the panel
    // twice, once with the old index.
    button->get_onClick()->RemoveAllListeners();
    button->get_onClick()->AddListener(VeltoEngine::Events::EventCallback<>::Create(closure, member).Get());
}

template <class Closure> void LBindEntry(FrameEditorB& editor, GameObject* entry, int32_t index)
{
    // Both buttons of an entry share one new closure, so they cannot disagree about the index. An
    // earlier closure is replaced, not updated.
    Ref<Closure> closure = managed::New<Closure>();
    closure->editor = Ref<FrameEditorB>(&editor);
    closure->poseIndex = index;
    LListen(LEntryChild(entry, 0), closure.Get(), &Closure::OpenNumber);
    LListen(LEntryChild(entry, 1), closure.Get(), &Closure::OpenDelete);
}

// The entry's picture: a sprite of the whole thumbnail, pivot in the
// centre, 100 pixels per unit. A thumbnail that is not a 2D texture leaves
// the picture as it is.
void LSetPicture(GameObject* entry, VeltoEngine::Texture* thumbnail)
{
    const Ref<Texture2D> texture = managed::As<Texture2D>(thumbnail);
    if (!texture)
        return;
    // Looked up only once there is a texture to show, so an entry without a usable thumbnail never
    // gets as far as the check for an image component.
    Ref<VeltoEngine::UI::Image> image = LEntryChild(entry, 0)->GetComponent<VeltoEngine::UI::Image>();
    if (!image)
        managed::RaiseNullReferenceException("A pose strip entry's picture has no image.");
    image->set_sprite(VeltoEngine::Sprite::Create(texture.Get(),
                                                  VeltoEngine::Rect(0.0f, 0.0f, static_cast<float>(texture->get_width()),
                                                                    static_cast<float>(texture->get_height())),
                                                  VeltoEngine::Vector2(0.5f, 0.5f), 100.0f)
                          .Get());
}

// The typed value of key `k` of one pose read and stored under the same key
// of another; true when the store took it.
bool LCopyPoseKey(int32_t k, String* from, String* to)
{
    // The cases mirror the stores in SavePoseToLibrary: 2 is the single reference rotation, 3 and
    // 5 are the part and bone rotations, and 1 and 4, the part and bone positions, take the
    // default. A key whose type changes there must change here too, or a delete would move it
    // through the wrong reader.
    switch (k)
    {
    case 2:
        return PrefsStore::SetQuaternion(to, PrefsStore::GetQuaternion(from));
    case 3:
    case 5:
        return PrefsStore::SetQuaternionArray(to, PrefsStore::GetQuaternionArray(from).Get());
    default:
        return PrefsStore::SetVector3Array(to, PrefsStore::GetVector3Array(from).Get());
    }
}

bool LModeSwitchPending(const FrameEditorB& editor)
{
    // A missing record counts as no pending switch. While one is pending, SavePoseToLibrary
    // ignores the pose limit and DeleteSavedPose shows no message.
    return editor.modeSwitchRecord && editor.modeSwitchRecord->pending;
}
} // namespace

Ref<String> FrameEditorB::PoseCountKey()
{
    // The key ends in appMode, so each app mode counts its own poses.
    return managed::Strings::Concat(LText(FramesTexts::kPoseCountPrefix).Get(), LDecimal(appMode).Get());
}

Ref<String> FrameEditorB::PoseKey(int32_t k, int32_t poseNumber)
{
    // k starts at 1 and the prefix table at 0, so this check also bounds the array read below: k =
    // 1 reads prefix 0 and k = 5 reads prefix 4.
    if (k < 1 || k > 5)
        managed::RaiseArgumentException("FrameEditorB: a pose has keys 1 to 5.", "k");
    return managed::Strings::Concat(LText(FramesTexts::kPoseKeyPrefixes[k - 1]).Get(), LDecimal(appMode).Get(), LDecimal(poseNumber).Get());
}

// Takes the same number as PoseKey, starting at 1, which keeps a pose's picture file and its five
// entries paired: the thumbnail at index 0 belongs to the file of pose 1.
Ref<String> FrameEditorB::PoseThumbnailPath(int32_t poseNumber)
{
    const Ref<String> folder =
        managed::Strings::Concat(VeltoEngine::Application::get_persistentDataPath().Get(), LText(FrameEditorBTexts::kThumbnailFolder).Get(),
                                 LText(LibraryTexts::kThumbnailSeparator).Get());
    const Ref<String> name =
        managed::Strings::Concat(LDecimal(appMode).Get(), LDecimal(poseNumber).Get(), LText(FramesTexts::kThumbnailExtension).Get());
    return managed::Strings::Concat(folder.Get(), name.Get());
}

void FrameEditorB::SavePoseCommand()
{
    if (StopsAtCommonGuard() || busy || modalOpen)
        return;
    // SavePoseToLibrary gives this flag back on each way out: a save already under way, a full
    // library, a finished store or an exception.
    busy = true;
    SavePoseToLibrary();
}

void FrameEditorB::SavePoseToLibrary()
{
    // Unlike busy, savingPose stays set after a successful return, until the capture is done with
    // it. A second save that arrives in between is dropped here and only releases busy.
    if (savingPose)
    {
        busy = false;
        return;
    }
    savingPose = true;
    // A save that raises (a refused count write) leaves the editor free; a
    // save whose capture has not started leaves nothing to end savingPose.
    bool captureStarted = false;
    try
    {
        StoreFrame(currentFrame);
        const Ref<String> countKey = PoseCountKey();
        // An absent count reads as 0, so the first pose saved in a mode gets number 1.
        int32_t c = PlayerPrefs::GetInt(countKey.Get(), 0);
        // c is still the number of poses already stored. At kPoseLimit - 1 one more fits and gets
        // the number kPoseLimit; at kPoseLimit the save ends with the panel. A pending mode switch
        // skips the limit.
        if (!LModeSwitchPending(*this) && c >= kPoseLimit)
        {
            VeltoEngine::Debug::Log(LText(LibraryTexts::kLibraryFullLog).Get());
            busy = false;
            savingPose = false;
            LRequire(modalOverlay, "The modal overlay is missing.")->SetActive(true);
            LRequire(libraryFullPanel, "The library-full panel is missing.")->SetActive(true);
            return;
        }
        // From here on c is both the new count and the number of the new pose, and the field and
        // the stored preference are raised together.
        c = c + 1;
        libraryCount = c;
        PlayerPrefs::SetInt(countKey.Get(), c);
        // Must follow the write of the count, because StoreCapturedImage reads it back to choose
        // the file and the place in the thumbnail list.
        StartThumbnailCapture();
        captureStarted = true;

        FrameSnapshot& frame = *frames->GetItem(currentFrame).Get();
        // The table's order; each store that took its entry is logged with
        // the frame and the key.
        auto stored = [&](int32_t k, bool took)
        {
            if (took)
                VeltoEngine::Debug::Log(managed::Strings::Concat(managed::Strings::Concat(LText(LibraryTexts::kPoseKeyStoredLog).Get(),
                                                                                          LDecimal(currentFrame).Get(),
                                                                                          LText(LibraryTexts::kPoseKeyStoredUnder).Get())
                                                                     .Get(),
                                                                 PoseKey(k, c).Get())
                                            .Get());
        };
        // A store that returns false only goes unlogged; the remaining keys are still written. The
        // pairing of key number, type and frame member has to match LoadPoseFromLibrary and
        // LCopyPoseKey.
        stored(1, PrefsStore::SetVector3Array(PoseKey(1, c).Get(), frame.partPositions.Get()));
        stored(2, PrefsStore::SetQuaternion(PoseKey(2, c).Get(), frame.referenceRotation));
        stored(3, PrefsStore::SetQuaternionArray(PoseKey(3, c).Get(), frame.partRotations.Get()));
        stored(4, PrefsStore::SetVector3Array(PoseKey(4, c).Get(), frame.bonePositions.Get()));
        stored(5, PrefsStore::SetQuaternionArray(PoseKey(5, c).Get(), frame.boneRotations.Get()));
        busy = false;
    }
    catch (...)
    {
        busy = false;
        // Once the capture has started, its picture is still to come. Clearing savingPose at that
        // point would make StoreCapturedImage treat it as an ordinary screen grab and store it as
        // a PNG.
        if (!captureStarted)
            savingPose = false;
        throw;
    }
}

// savingPose decides what the picture is for. During a pose save it becomes a JPG file and a
// thumbnail in the list; otherwise it is a PNG kept as text in the preferences under
// launchCounter.
void FrameEditorB::StoreCapturedImage(Texture2D* image)
{
    if (savingPose)
    {
        // Quality 5 out of 100 gives a small, coarse file. The thumbnail below is decoded from
        // these same bytes, so the strip shows what is on disk.
        const Ref<Bytes> jpg = VeltoEngine::ImageConversion::EncodeToJPG(image, 5);
        if (!jpg)
        {
            VeltoEngine::Debug::LogError(LText(LibraryTexts::kNoCapturedImage).Get());
            return;
        }
        // SavePoseToLibrary has already raised the count, so this is the new pose's own number:
        // with c = 4 the file of pose 4 is written and the thumbnail goes in at index 3.
        const int32_t c = PlayerPrefs::GetInt(PoseCountKey().Get(), 0);
        WriteAllFileBytes(PoseThumbnailPath(c).Get(), jpg.Get());
        Ref<Texture2D> thumbnail = managed::New<Texture2D>();
        // The products are cut to whole pixels: a screen of 1920 by 1080 gives 278 by 167.
        thumbnail->ConstructWithFormat(static_cast<int32_t>(static_cast<float>(VeltoEngine::Screen::get_width()) * 0.145f),
                                       static_cast<int32_t>(static_cast<float>(VeltoEngine::Screen::get_height()) * 0.155f),
                                       VeltoEngine::TextureFormat::RGB24, false);
        // The list and the local refer to the same texture, so the picture decoded on the next
        // line also reaches the list.
        thumbnails->Insert(c - 1, thumbnail);
        VeltoEngine::ImageConversion::LoadImageDefault(thumbnail.Get(), jpg.Get());
        return;
    }
    const Ref<Bytes> png = VeltoEngine::ImageConversion::EncodeToPNG(image);
    if (!png)
    {
        VeltoEngine::Debug::LogError(LText(LibraryTexts::kNoCapturedImage).Get());
        return;
    }
    // Base64 because a preference holds text and not raw bytes. A later grab under the same
    // launchCounter replaces this one.
    PlayerPrefs::SetString(LDecimal(launchCounter).Get(), managed::Convert::ToBase64String(png.Get()).Get());
}

void FrameEditorB::OpenNumberPanel(int32_t poseNumber)
{
    ++openPanelCount;
    LRequire(modalOverlay, "The modal overlay is missing.")->SetActive(true);
    // The label is the only place the number is kept: LoadPoseFromNumberPanel parses it back, so
    // the text has to stay a plain decimal number.
    LPanelText(numberPanel, "The number panel is missing.")->set_text(LDecimal(poseNumber).Get());
    numberPanel->SetActive(true);
}

void FrameEditorB::LoadPoseFromNumberPanel()
{
    ShowTableMessage(LibraryTexts::kLoadingPoseKey);
    SetModalFlags(false);
    // The label already holds a pose number and not an index, so a label of 5 loads pose 5 without
    // any conversion.
    LoadPoseFromLibrary(ParseEntryInteger(LPanelText(numberPanel, "The number panel is missing.")->get_text().Get()));
}

void FrameEditorB::LoadPoseFromLibrary(int32_t poseNumber)
{
    // Leaves silently while other work runs or the escape panel shows; an unassigned escape panel
    // counts as hidden.
    if (busy || (escapePanel && escapePanel->get_activeSelf()))
        return;
    busy = false;
    // The order from here on is what makes the undo work: the current pose is stored into the
    // frame, copied for the undo, and only then overwritten by the library's values.
    StoreFrame(currentFrame);
    poseDirty = true;

    Ref<FrameEditorLink> link = get_gameObject()->GetComponent<FrameEditorLink>();
    // Raised before the undo stack and the frame's arrays are touched, so a missing link leaves no
    // half-recorded change.
    if (!link)
        managed::RaiseNullReferenceException("The frame editor's object has no frame editor link.");
    link->NotifyPartEdited();
    FrameSnapshot& frame = *frames->GetItem(currentFrame).Get();
    // A separate object is needed because the frame is overwritten in place below. Pushing the
    // frame itself would leave the undo holding the loaded pose.
    Ref<FrameSnapshot> before = managed::New<FrameSnapshot>();
    frame.CopyPoseTo(before.Get());
    poseUndoStack->Push(before);
    // One PoseChange record goes with the one snapshot just pushed; adding either without the
    // other would put the two out of step.
    GetFrameEditorBCommands().RecordUndo(*this, FrameUndoAction::PoseChange);

    LLog(LibraryTexts::kLoadingPoseLog, managed::Strings::Concat(LDecimal(appMode).Get(), LDecimal(poseNumber).Get()).Get());
    // Into the frame's own arrays: a missing or damaged entry (read back
    // empty) keeps what the frame holds instead of emptying it.
    LCopyInto(PrefsStore::GetVector3Array(PoseKey(1, poseNumber).Get()), *frame.partPositions);
    frame.referenceRotation = PrefsStore::GetQuaternion(PoseKey(2, poseNumber).Get());
    LCopyInto(PrefsStore::GetQuaternionArray(PoseKey(3, poseNumber).Get()), *frame.partRotations);
    LCopyInto(PrefsStore::GetVector3Array(PoseKey(4, poseNumber).Get()), *frame.bonePositions);
    LCopyInto(PrefsStore::GetQuaternionArray(PoseKey(5, poseNumber).Get()), *frame.boneRotations);
    // Started only after all five values are in the frame.
    StartApplyLoadedPose();
}

void FrameEditorB::OpenDeletePanel(int32_t index)
{
    LLog(LibraryTexts::kDeletePanelLog, LDecimal(index).Get());
    ++openPanelCount;
    LRequire(modalOverlay, "The modal overlay is missing.")->SetActive(true);
    // This label holds the index, starting at 0, while the number panel shows the pose number: for
    // the third pose it reads 2 here and 3 there. DeleteSavedPose takes its index from this text.
    LPanelText(deletePanel, "The delete panel is missing.")->set_text(LDecimal(index).Get());
    deletePanel->SetActive(true);
}

void FrameEditorB::DeleteLastSavedPose()
{
    // Goes through the label because DeleteSavedPose reads its index from there: with 4 poses it
    // is set to 3. With an empty library no index is valid, and DeleteSavedPose raises.
    LPanelText(deletePanel, "The delete panel is missing.")->set_text(LDecimal(libraryCount - 1).Get());
    DeleteSavedPose();
}

// Removes one pose from the strip, the thumbnails and the count, then moves each later pose's
// entries and picture down by one number. With 5 poses and d = 1, poses 3, 4 and 5 are copied to
// 2, 3 and 4, and the entries of pose 5 are deleted.
void FrameEditorB::DeleteSavedPose()
{
    if (!LModeSwitchPending(*this))
        ShowTableMessage(LibraryTexts::kDeletingPoseKey);
    const int32_t d = ParseEntryInteger(LPanelText(deletePanel, "The delete panel is missing.")->get_text().Get());
    LLog(LibraryTexts::kDeletingPoseLog, LDecimal(d).Get());
    // An index outside the library changes nothing (the count would leave
    // the entries it counts).
    if (d < 0 || d >= libraryCount)
        managed::RaiseArgumentOutOfRangeException("index", "FrameEditorB: the delete panel names no saved pose.");

    // The strip and the thumbnails may not hold the pose yet (the strip is
    // built when the side panel opens, the thumbnails load after start-up).
    if (d < poseStripEntries->GetCount())
    {
        VeltoEngine::Object::DestroyWithoutDelay(poseStripEntries->GetItem(d).Get());
        // After this the following entry sits at index d, which is why the loop below starts at d.
        poseStripEntries->RemoveAt(d);
    }
    if (d < thumbnails->GetCount())
    {
        // The scene's default picture stands in for every missing file and
        // stays.
        const Ref<VeltoEngine::Texture> texture = thumbnails->GetItem(d);
        if (texture && texture.Get() != defaultThumbnail.Get())
            VeltoEngine::Object::DestroyWithoutDelay(texture.Get());
        thumbnails->RemoveAt(d);
    }
    // Lowered before the loop, so it serves as the loop's end and, plus one, as the number of the
    // slot left over.
    libraryCount = libraryCount - 1;
    PlayerPrefs::SetInt(PoseCountKey().Get(), libraryCount);

    const Ref<Transform> strip = poseStrip ? LTransformOf(poseStrip.Get()) : Ref<Transform>();
    // The two lists have already closed the gap, so index i there is the moved pose, while the
    // stored entries have not: number i + 1 still has to be filled from i + 2. Going upwards
    // matters, as each source is read before the next round overwrites it.
    for (int32_t i = d; i < libraryCount; ++i)
    {
        if (i < poseStripEntries->GetCount())
        {
            GameObject* entry = poseStripEntries->GetItem(i).Get();
            entry->set_name(LDecimal(i).Get());
            if (!strip)
                managed::RaiseNullReferenceException("The pose strip is missing.");
            LTransformOf(entry)->SetParent(strip.Get(), true);
            if (i < thumbnails->GetCount())
                LSetPicture(entry, thumbnails->GetItem(i).Get());
            // The closure bound earlier still holds i + 1, so the entry needs a new one.
            LBindEntry<MovedPoseEntryButtons>(*this, entry, i);
        }
        for (int32_t k = 1; k <= 5; ++k)
        {
            const Ref<String> target = PoseKey(k, i + 1);
            if (LCopyPoseKey(k, PoseKey(k, i + 2).Get(), target.Get()))
                LLog(LibraryTexts::kPoseKeyCopiedLog, target.Get());
        }
        // The file is written from the texture in memory and not copied from its old name. Quality
        // 100, against the 5 used at capture, keeps a picture from degrading much each time a
        // delete moves it.
        const Ref<Texture2D> moved = i < thumbnails->GetCount() ? managed::As<Texture2D>(thumbnails->GetItem(i).Get()) : Ref<Texture2D>();
        const Ref<Bytes> jpg = moved ? VeltoEngine::ImageConversion::EncodeToJPG(moved.Get(), 100) : Ref<Bytes>();
        if (jpg)
            WriteAllFileBytes(PoseThumbnailPath(i + 1).Get(), jpg.Get());
        else
            VeltoEngine::Debug::LogError(LText(LibraryTexts::kNoCapturedImage).Get());
    }
    // The last number now holds either a copy of the pose moved down from it or, when the last
    // pose was deleted, that pose itself. From 5 poses libraryCount is now 4, so the entries of
    // pose 5 go.
    for (int32_t k = 1; k <= 5; ++k)
        PlayerPrefs::DeleteKey(PoseKey(k, libraryCount + 1).Get());
    LayOutPoseStrip();
}

// May run again on a strip that already has entries: those are reused, and only the missing ones
// are made from the template. Each is then named, attached, given its picture and bound to its
// current index.
void FrameEditorB::BuildPoseStrip()
{
    const Ref<Transform> strip = LTransformOf(LRequire(poseStrip, "The pose strip is missing."));
    for (int32_t i = 0; i < libraryCount; ++i)
    {
        // Earlier rounds have filled the list up to index i - 1, so a single Add is enough to make
        // index i valid.
        if (poseStripEntries->GetCount() < i + 1)
            poseStripEntries->Add(
                VeltoEngine::Object::Instantiate<GameObject>(LRequire(poseStripTemplate, "The pose strip has no entry template.")));
        GameObject* entry = poseStripEntries->GetItem(i).Get();
        entry->set_name(LDecimal(i).Get());
        LTransformOf(entry)->SetParent(strip.Get(), true);
        // Thumbnails may be fewer than poses; an entry without one keeps the picture it has.
        if (i < thumbnails->GetCount())
            LSetPicture(entry, thumbnails->GetItem(i).Get());
        LBindEntry<PoseEntryButtons>(*this, entry, i);
    }
    LayOutPoseStrip();
}

void FrameEditorB::LayOutPoseStrip()
{
    GameObject* stripObject = LRequire(poseStrip, "The pose strip is missing.");
    const Ref<VeltoEngine::RectTransform> rect = managed::Cast<VeltoEngine::RectTransform>(LTransformOf(stripObject).Get());
    // Both offsets are cleared before the width is measured. Otherwise `own` would include the
    // stretch from the previous layout, and repeated calls would build on their own result.
    rect->set_offsetMin(VeltoEngine::Vector2(0.0f, 0.0f));
    rect->set_offsetMax(VeltoEngine::Vector2(0.0f, 0.0f));
    const float width = static_cast<float>(poseStripEntries->GetCount()) * kStripEntryWidth;
    const float own = rect->get_rect().get_width();
    const Ref<Transform> parent = rect->get_parent();
    // The scroll view is expected on the strip's direct parent; having no parent and having a
    // parent without the component end in the same exception.
    const Ref<VeltoEngine::UI::ScrollRect> view =
        parent ? parent->get_gameObject()->GetComponent<VeltoEngine::UI::ScrollRect>() : Ref<VeltoEngine::UI::ScrollRect>();
    if (!view)
        managed::RaiseNullReferenceException("The pose strip's parent has no scroll view.");
    // Scrolling is on only when the entries need more room than the strip has; an exact fit leaves
    // it off.
    view->set_enabled(own < width);
    // The strip ends up exactly as wide as its entries. If they need 900 and `own` is 600, the
    // right edge moves out by 300; if they need 400, it moves in by 200.
    rect->set_offsetMax(VeltoEngine::Vector2(width - own, 0.0f));
}

void FrameEditorB::OnBoolResult(bool value)
{
    // The value is only logged and shown as one of two table messages; no field of the editor is
    // set here.
    LLog(LibraryTexts::kBoolResultLog, LText(value ? "True" : "False").Get());
    ShowTableMessage(value ? LibraryTexts::kResultTrueKey : LibraryTexts::kResultFalseKey);
}
} // namespace Frames
