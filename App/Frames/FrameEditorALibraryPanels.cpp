// The first frame editor's pose library panels: the strip of stored poses
// (one item per pose, its thumbnail with a load button and a delete button),
// the pose panel and the delete panel that ask before loading or deleting,
// and the project file picker whose pick opens as a project.
#include <exception>
#include <string>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FrameEditorAServices.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FramesTexts.h"
#include "App/Media/Sharing/FilePicker.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/EventCalls.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;

// The handler of one strip item's two buttons.
class PoseStripHandler final : public managed::Object
{
    MANAGED_CLASS(PoseStripHandler, managed::Object)

public:
    // The pose panel counts from 1, so item 0 asks about pose 1; Delete below passes the index
    // from 0 as it is. LoadSelectedPose reads the number back in the same count, so this +1 must
    // stay in step with LoadPoseFromLibrary.
    void Load() { editor->ShowPosePanel(index + 1); }
    void Delete() { editor->ShowDeletePanel(index); }

    // LFillItem sets both fields before it adds the listeners, and a press uses editor without a
    // check.
    Ref<FrameEditorA> editor;
    int32_t index = 0;
};

// The same handler as a delete binds it to the items that moved down.
class MovedPoseStripHandler final : public managed::Object
{
    MANAGED_CLASS(MovedPoseStripHandler, managed::Object)

public:
    // The same two counts as in PoseStripHandler: from 1 for loading, from 0 for deleting.
    void Load() { editor->ShowPosePanel(index + 1); }
    void Delete() { editor->ShowDeletePanel(index); }

    Ref<FrameEditorA> editor;
    int32_t index = 0;
};

void MovedPoseStripHandler::Describe(managed::ClassBuilder<MovedPoseStripHandler>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "MovedPoseStripHandler", kAppAssembly).Flags(kTypeSealed);
    d.Field("editor", &MovedPoseStripHandler::editor, kFieldPublic);
    d.Field("index", &MovedPoseStripHandler::index, kFieldPublic);
    d.Method<&MovedPoseStripHandler::Load>("Load");
    d.Method<&MovedPoseStripHandler::Delete>("Delete");
}
MANAGED_CLASS_DEFINE(MovedPoseStripHandler)

void PoseStripHandler::Describe(managed::ClassBuilder<PoseStripHandler>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "PoseStripHandler", kAppAssembly).Flags(kTypeSealed);
    d.Field("editor", &PoseStripHandler::editor, kFieldPublic);
    d.Field("index", &PoseStripHandler::index, kFieldPublic);
    d.Method<&PoseStripHandler::Load>("Load");
    d.Method<&PoseStripHandler::Delete>("Delete");
}
MANAGED_CLASS_DEFINE(PoseStripHandler)

void RegisterPoseStripHandler(managed::Image& image)
{
    // Both types are made at run time by LFillItem: BuildPoseStrip binds the first one,
    // CloseStripGap the second.
    image.Register<PoseStripHandler>();
    image.Register<MovedPoseStripHandler>();
}

namespace
{
// Raises with the given text when the reference is empty, so callers can chain a call onto the
// result. The bare pointer is borrowed from the reference passed in.
GameObject* LRequire(const Ref<GameObject>& object, const char* what)
{
    if (!object)
        managed::RaiseNullReferenceException(what);
    return object.Get();
}

Ref<VeltoEngine::Transform> LTransformOf(GameObject* gameObject)
{
    return managed::Cast<VeltoEngine::Transform>(gameObject->get_transform().Get());
}

// The written number is more than display: for the pose panel, the label is where LoadSelectedPose
// later finds the chosen pose.
void LSetLabel(const Ref<GameObject>& holder, int32_t number)
{
    Ref<VeltoEngine::UI::Text> text = LRequire(holder, "The panel's label is missing.")->GetComponent<VeltoEngine::UI::Text>();
    if (!text)
        managed::RaiseNullReferenceException("The panel's label has no text.");
    text->set_text(managed::Strings::ToString(number).Get());
}

// The label's decimal number; anything else is the parse error.
int32_t LParseLabel(String* text)
{
    // A null text becomes an empty string, which std::stoi refuses, so it ends as the same format
    // error as a wrong one.
    const std::string digits = text != nullptr ? std::string(String::ToUTF8(text).c_str()) : std::string();
    size_t used = 0;
    int32_t value = 0;
    try
    {
        value = std::stoi(digits, &used);
    }
    catch (const std::exception&)
    {
        // std::stoi throws both for text without leading digits and for a number too big for an
        // int; zero used characters marks either case for the check below.
        used = 0;
    }
    // The whole text must be consumed: "12" uses 2 of 2 characters and gives 12, while "12a" uses
    // 2 of 3 and raises.
    if (used == 0 || used != digits.size())
        managed::Raise<managed::FormatException>("FrameEditorA: the pose panel's label does not hold a number.");
    return value;
}

template <class Handler> void LListen(GameObject* child, Handler* handler, void (Handler::*member)())
{
    Ref<VeltoEngine::UI::Button> button = child->GetComponent<VeltoEngine::UI::Button>();
    if (!button)
        managed::RaiseNullReferenceException("A strip item's child has no button.");
    // Strip items are reused, so the listeners of an earlier fill go first; otherwise one press
    // would also run the old handler with its old index.
    button->get_onClick()->RemoveAllListeners();
    button->get_onClick()->AddListener(VeltoEngine::Events::EventCallback<>::Create(handler, member).Get());
}
// Item i's picture from its thumbnail and its two buttons bound to i.
template <class Handler> void LFillItem(FrameEditorA& editor, GameObject* item, int32_t i)
{
    // Works on new and reused items alike: everything that depends on the position (name, picture,
    // handlers) is set again for i. The template's child order is fixed: child 0 loads, child 1
    // deletes.
    item->set_name(managed::Strings::ToString(i).Get());
    const Ref<VeltoEngine::Transform> itemTransform = LTransformOf(item);
    if (itemTransform->get_childCount() < 2)
        managed::RaiseNullReferenceException("A strip item needs its load and delete children.");
    GameObject* loadChild = itemTransform->GetChild(0)->get_gameObject().Get();
    GameObject* deleteChild = itemTransform->GetChild(1)->get_gameObject().Get();
    // There may be fewer thumbnails than poses. An item without a thumbnail or without an image
    // component keeps the picture it had, and its buttons are bound all the same.
    if (i < editor.poseThumbnails->GetCount())
        if (Ref<VeltoEngine::Texture2D> thumbnail = editor.poseThumbnails->GetItem(i))
            if (Ref<VeltoEngine::UI::Image> image = loadChild->GetComponent<VeltoEngine::UI::Image>())
                image->set_sprite(VeltoEngine::Sprite::Create(thumbnail.Get(),
                                                              VeltoEngine::Rect(0.0f, 0.0f, static_cast<float>(thumbnail->get_width()),
                                                                                static_cast<float>(thumbnail->get_height())),
                                                              VeltoEngine::Vector2(0.5f, 0.5f))
                                      .Get());
    // Each fill makes a new handler of the type the caller chose, shared by the item's two
    // buttons, so both act on the same index.
    Ref<Handler> handler = managed::New<Handler>();
    handler->editor = Ref<FrameEditorA>(&editor);
    handler->index = i;
    LListen(loadChild, handler.Get(), &Handler::Load);
    LListen(deleteChild, handler.Get(), &Handler::Delete);
}

// The content exactly as wide as `count` items; the view scrolls when that
// is wider than it.
void LLayOutStrip(const Ref<VeltoEngine::Transform>& contentTransform, int32_t count)
{
    const Ref<VeltoEngine::RectTransform> rect = managed::Cast<VeltoEngine::RectTransform>(contentTransform.Get());
    // Both offsets go to zero before the width is read, so that the measure is the width the
    // anchors give and not the one left by the previous layout.
    rect->set_offsetMin(VeltoEngine::Vector2(0.0f, 0.0f));
    rect->set_offsetMax(VeltoEngine::Vector2(0.0f, 0.0f));
    // With a measured width of 1000 and items that need 1200, excess is -200: scrolling goes on
    // and the right edge moves out by 200. With items that need 600, excess is 400: scrolling
    // stays off and the edge moves in by 400.
    const float excess = rect->get_rect().get_width() - static_cast<float>(count) * FrameEditorA::kStripItemWidth;
    if (Ref<VeltoEngine::UI::ScrollRect> view = rect->GetComponentInParent<VeltoEngine::UI::ScrollRect>())
        view->set_horizontal(excess < 0.0f);
    rect->set_offsetMax(VeltoEngine::Vector2(-excess, 0.0f));
}
} // namespace

void FrameEditorA::CloseStripGap(int32_t index)
{
    // An index without an item is ignored, so a delete is harmless when the strip was never built
    // that far.
    if (index < 0 || index >= stripItems->GetCount())
        return;
    // The object is destroyed while the list still holds it, since RemoveAt moves the following
    // items down and the index would then name another item.
    VeltoEngine::Object::DestroyWithoutDelay(stripItems->GetItem(index).Get());
    stripItems->RemoveAt(index);
    // Only the items from the gap on change their number: with items 0 to 4 and index 2, the old 3
    // and 4 become 2 and 3 and are filled again, while 0 and 1 keep their handlers. poseCount and
    // poseThumbnails are read as they stand, so the deleted pose must already be gone from both.
    for (int32_t i = index; i < poseCount && i < stripItems->GetCount(); ++i)
        LFillItem<MovedPoseStripHandler>(*this, stripItems->GetItem(i).Get(), i);
    if (stripContent)
        LLayOutStrip(LTransformOf(stripContent.Get()), poseCount);
}

void FrameEditorA::OpenPoseLibrary()
{
    // While isModal is set a press does nothing, so the library cannot open over another modal
    // panel or be counted twice.
    if (StopPlaybackInstead() || isModal)
        return;
    isModal = true;
    if (libraryOpen)
    {
        LowerPanelCount(openPanelCount);
        LRequire(libraryStrip, "The library strip is missing.")->SetActive(false);
    }
    else
    {
        ++openPanelCount;
        LRequire(libraryPanel, "The library panel is missing.")->SetActive(true);
        BuildPoseStrip();
    }
    // Comes after the count has changed, because the blocker is shown or hidden by openPanelCount
    // alone.
    RefreshPanelBlocker();
}

void FrameEditorA::ClosePoseLibrary()
{
    // The quit question stays on top: while it is up, the library and its count are left alone.
    if (IsQuitQuestionUp())
        return;
    isModal = false;
    LowerPanelCount(openPanelCount);
    LRequire(libraryPanel, "The library panel is missing.")->SetActive(false);
    LRequire(libraryStrip, "The library strip is missing.")->SetActive(false);
    RefreshPanelBlocker();
}

void FrameEditorA::BuildPoseStrip()
{
    // A missing content raises here, before any item is made or changed.
    GameObject* content = LRequire(stripContent, "The strip has no content.");
    const Ref<VeltoEngine::Transform> contentTransform = LTransformOf(content);
    for (int32_t i = 0; i < poseCount; ++i)
    {
        // Items are kept between openings and the template is copied only for positions the list
        // lacks. With 5 items and 3 poses, items 0 to 2 are filled again and 3 and 4 hidden; with
        // 6 poses later, just one new item is made.
        if (i >= stripItems->GetCount())
        {
            Ref<GameObject> made = VeltoEngine::Object::Instantiate<GameObject>(LRequire(stripTemplate, "The strip has no item template."));
            LTransformOf(made.Get())->SetParent(contentTransform.Get(), true);
            stripItems->Add(made);
        }
        const Ref<GameObject> item = stripItems->GetItem(i);
        // An earlier build with fewer poses may have hidden this item.
        item->SetActive(true);
        LFillItem<PoseStripHandler>(*this, item.Get(), i);
    }
    for (int32_t i = poseCount; i < stripItems->GetCount(); ++i)
        stripItems->GetItem(i)->SetActive(false);
    // The strip is shown last, once its items and width are right.
    LLayOutStrip(contentTransform, poseCount);
    LRequire(libraryStrip, "The library strip is missing.")->SetActive(true);
}

// The pose number, counted from 1, is kept only in the label until LoadSelectedPose parses it, so
// it is written before the panel appears.
void FrameEditorA::ShowPosePanel(int32_t pose)
{
    ++openPanelCount;
    if (dimBackground)
        dimBackground->SetActive(true);
    LSetLabel(posePanelLabel, pose);
    LRequire(posePanel, "The pose panel is missing.")->SetActive(true);
}

// Unlike the pose panel's label, this one holds the index counted from 0.
void FrameEditorA::ShowDeletePanel(int32_t index)
{
    ++openPanelCount;
    if (dimBackground)
        dimBackground->SetActive(true);
    LSetLabel(deletePanelLabel, index);
    LRequire(deletePanel, "The delete panel is missing.")->SetActive(true);
}

void FrameEditorA::LoadSelectedPose()
{
    ShowTableMessage(FrameEditorATexts::kLoadingPoseKey);
    // Clears touchOpened and isModal and hides the dimming and the library panel before the load
    // starts; the label below still holds its text.
    SetSideObjects(false);
    Ref<VeltoEngine::UI::Text> text = LRequire(posePanelLabel, "The pose panel's label is missing.")->GetComponent<VeltoEngine::UI::Text>();
    if (!text)
        managed::RaiseNullReferenceException("The pose panel's label has no text.");
    // A label without a plain number raises here, so LoadPoseFromLibrary is never reached with a
    // guessed pose.
    LoadPoseFromLibrary(LParseLabel(text->get_text().Get()));
}

void FrameEditorA::PickProjectFile(String* kind)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(FrameEditorATexts::kPickKindLog).Get(), kind).Get());
    // The kind is stored before the picker opens, as the answer arrives later in
    // OnProjectFilePicked with the path alone. The same kind is the only entry of the type list.
    pickedKind = Ref<String>(kind);
    Ref<Sharing::PathArray> types = Sharing::PathArray::Create(1);
    (*types)[0] = Ref<String>(kind);
    Sharing::FilePicker::PickFile(Sharing::FilePickedHandler::Create(this, &FrameEditorA::OnProjectFilePicked).Get(), types.Get());
}

// A cancelled pick hands over no path: nothing to open.
void FrameEditorA::OnProjectFilePicked(String* path)
{
    if (path == nullptr)
        return;
    LoadProjectFile(path);
}
} // namespace Frames
