/*
 * Shows one option as a caption and, on click or submit, opens a pop-up list cloned from a
 * template that is kept inactive. Show prepares the template until that has succeeded, clones it,
 * adds the entries, fits the list to the canvas, fades it in and puts a transparent blocker
 * beneath it. Choosing an entry runs its toggle listener, which leads to OnItemToggled, where the
 * value is set and the list hidden. m_ListObject doubles as the open flag: it is cleared when the
 * list is destroyed, and until then Show does nothing.
 */
#include "ScriptingApi/UI/Dropdown.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/GraphicRaycaster.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/Canvas.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

#include <string>

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// Hide uses this both for the fade and for the wait before the list is destroyed, so that the list
// does not vanish halfway through its fade.
constexpr float kListFadeSeconds = 0.15f;
// The list's canvas overrides sorting with this order; CreateBlocker takes one less, 29999, so the
// blocker lies under the list and over canvases of lower order in the same layer.
constexpr int32_t kListSortingOrder = 30000;

// Asks the engine's own object conversion instead of comparing the pointer with null. The checks
// in this code go through it, because a reference can still be held after its object was
// destroyed.
bool DropdownIsLive(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

Ref<managed::String> DropdownText(const char* text)
{
    return managed::String::Create(text);
}

// The component of the object, or a new one when the object has none live.
template <class T> Ref<T> FetchOrAdd(GameObject* object)
{
    Ref<T> found = object->GetComponent<T>();
    if (DropdownIsLive(found.Get()))
        return found;
    return object->AddComponent<T>();
}

// Whether the component sits on `root`'s object or below it.
bool IsOnOrBelow(Component* component, Transform* root)
{
    Ref<Transform> transform = managed::As<Transform>(component->get_transform().Get());
    return transform->IsChildOf(root);
}

// Lets the fit test in Show run the same code for both axes: axis 0 reads x and any other value
// reads y. The Vector3 form ignores z.
float AxisOf(Vector2 v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

float AxisOf(Vector3 v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

// Registers the class with the managed runtime as a type nested in Dropdown, although it stands on
// its own in C++. The strings are the names the managed side sees, so they have to stay as they
// are when a C++ member is renamed.
void DropdownOptionData::Describe(managed::ClassBuilder<DropdownOptionData>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "OptionData", kUIAssembly).NestedIn<Dropdown>().Serializable();
    d.Field("m_Text", &DropdownOptionData::m_Text, kFieldPrivate).SerializeField();
    d.Field("m_Image", &DropdownOptionData::m_Image, kFieldPrivate).SerializeField();
    d.Property<&DropdownOptionData::get_text, &DropdownOptionData::set_text>("text");
    d.Property<&DropdownOptionData::get_image, &DropdownOptionData::set_image>("image");
}
MANAGED_CLASS_DEFINE(DropdownOptionData)

DropdownOptionDataList::DropdownOptionDataList() : m_Options(managed::New<OptionList>()) {}

void DropdownOptionDataList::Describe(managed::ClassBuilder<DropdownOptionDataList>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "OptionDataList", kUIAssembly).NestedIn<Dropdown>().Serializable();
    d.Field("m_Options", &DropdownOptionDataList::m_Options, kFieldPrivate).SerializeField();
    d.Property<&DropdownOptionDataList::get_options, &DropdownOptionDataList::set_options>("options");
}
MANAGED_CLASS_DEFINE(DropdownOptionDataList)

void DropdownValueChangedEvent::Describe(managed::ClassBuilder<DropdownValueChangedEvent>& d)
{
    d.Name(kUINamespace, "ValueChangedEvent", kUIAssembly).NestedIn<Dropdown>().Serializable();
}
MANAGED_CLASS_DEFINE(DropdownValueChangedEvent)

void DropdownListItem::OnPointerEnter(UIEvents::PointerEventData*)
{
    // Hovering moves the selection to this entry, so that keyboard or gamepad navigation goes on
    // from the entry under the pointer. Without a current event system nothing is selected.
    Ref<UIEvents::EventSystem> system = UIEvents::EventSystem::get_current();
    if (!DropdownIsLive(system.Get()))
        return;
    system->SetSelectedGameObject(get_gameObject().Get());
}

// While the list is open the selection sits on an entry, so the cancel event arrives here and not
// at the drop-down. The owner is found by climbing the parents; if there is none, the event has no
// effect.
void DropdownListItem::OnCancel(UIEvents::BaseEventData*)
{
    Ref<Dropdown> dropdown = GetComponentInParent<Dropdown>();
    if (DropdownIsLive(dropdown.Get()))
        dropdown->Hide();
}

void DropdownListItem::Describe(managed::ClassBuilder<DropdownListItem>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUINamespace, "ListItem", kUIAssembly)
        .NestedIn<Dropdown>()
        .Implements<UIEvents::IPointerEnterHandler>()
        .Implements<UIEvents::ICancelHandler>();
    d.Field("m_Text", &DropdownListItem::m_Text, kFieldPrivate).SerializeField();
    d.Field("m_Image", &DropdownListItem::m_Image, kFieldPrivate).SerializeField();
    d.Field("m_RectTransform", &DropdownListItem::m_RectTransform, kFieldPrivate).SerializeField();
    d.Field("m_Toggle", &DropdownListItem::m_Toggle, kFieldPrivate).SerializeField();
    d.Property<&DropdownListItem::get_text, &DropdownListItem::set_text>("text");
    d.Property<&DropdownListItem::get_image, &DropdownListItem::set_image>("image");
    d.Property<&DropdownListItem::get_rectTransform, &DropdownListItem::set_rectTransform>("rectTransform");
    d.Property<&DropdownListItem::get_toggle, &DropdownListItem::set_toggle>("toggle");
    d.Method<&DropdownListItem::OnPointerEnter>("OnPointerEnter", kVirtual).Params({"eventData"});
    d.Method<&DropdownListItem::OnCancel>("OnCancel", kVirtual).Params({"eventData"});
}
MANAGED_CLASS_DEFINE(DropdownListItem)

void DropdownStatics::Describe(managed::ClassBuilder<DropdownStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "Dropdown/Statics", kUIAssembly);
    d.Field("s_NoOptionData", &DropdownStatics::s_NoOptionData, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(DropdownStatics)

void DropdownStatics::Initialize()
{
    // One empty option shared by the drop-downs. RefreshCaption reads it when the option list is
    // empty, so its text and image must not be changed.
    s_NoOptionData = managed::New<DropdownOptionData>();
}

// The new state passed in is ignored, because OnItemToggled reads it from the toggle. This object
// exists to carry the toggle along, which a callback taking only a bool could not do.
void DropdownItemToggledCall::Invoke(bool)
{
    owner->OnItemToggled(toggle.Get());
}

void DropdownItemToggledCall::Describe(managed::ClassBuilder<DropdownItemToggledCall>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "Dropdown/ItemToggledCall", kUIAssembly).Flags(kTypeSealed);
    d.Field("owner", &DropdownItemToggledCall::owner, kFieldPublic);
    d.Field("toggle", &DropdownItemToggledCall::toggle, kFieldPublic);
    d.Method<&DropdownItemToggledCall::Invoke>("Invoke").Params({"on"});
}
MANAGED_CLASS_DEFINE(DropdownItemToggledCall)

Dropdown::Dropdown()
    : m_Options(managed::New<DropdownOptionDataList>()), m_OnValueChanged(managed::New<DropdownValueChangedEvent>()), m_Items(managed::New<ItemList>())
{
}

// Like the setters after it, stores the reference and then redraws the caption, so that a part
// swapped at run time shows the current option straight away.
void Dropdown::set_template(RectTransform* value)
{
    m_Template = Ref<RectTransform>(value);
    RefreshCaption();
}

void Dropdown::set_captionText(Text* value)
{
    m_CaptionText = Ref<Text>(value);
    RefreshCaption();
}

void Dropdown::set_captionImage(Image* value)
{
    m_CaptionImage = Ref<Image>(value);
    RefreshCaption();
}

void Dropdown::set_itemText(Text* value)
{
    m_ItemText = Ref<Text>(value);
    RefreshCaption();
}

void Dropdown::set_itemImage(Image* value)
{
    m_ItemImage = Ref<Image>(value);
    RefreshCaption();
}

// Replaces the list inside the m_Options holder, not the holder itself. m_Value is not adjusted to
// the new length; RefreshCaption clamps it for display.
void Dropdown::set_options(OptionList* value)
{
    m_Options->set_options(value);
    RefreshCaption();
}

void Dropdown::set_value(int32_t value)
{
    const int32_t count = get_options()->GetCount();
    // During play, setting the current value or setting any value on an empty list ends here
    // without an event. Outside play mode the code goes on, so the caption is redrawn even for an
    // unchanged value. The comparison uses the value as passed, before clamping.
    if (Application::get_isPlaying() && (value == m_Value || count == 0))
        return;
    // With three options, 7 becomes 2 and -1 becomes 0.
    m_Value = Mathf::ClampInt(value, 0, count - 1);
    RefreshCaption();
    UISystemProfilerApi::AddMarker(DropdownText("Dropdown.onValueChanged").Get(), this);
    // Invoked last, so listeners already find the new value and the new caption in place.
    m_OnValueChanged->Invoke(m_Value);
}

// Needed after the list from get_options has been changed directly, since only the setters and the
// add and clear methods here redraw the caption themselves.
void Dropdown::RefreshCaption()
{
    Ref<OptionList> options = get_options();
    Ref<DropdownOptionData> data = managed::GetStatics<DropdownStatics>()->s_NoOptionData;
    // Clamps only for the lookup: with m_Value at 5 and three options the caption shows option 2,
    // while m_Value stays 5.
    if (options->GetCount() > 0)
        data = options->GetItem(Mathf::ClampInt(m_Value, 0, options->GetCount() - 1));
    if (DropdownIsLive(m_CaptionText.Get()))
    {
        Ref<managed::String> text = data->get_text();
        // An option may have no text; a string object is passed in its place, so the label is not
        // given null.
        m_CaptionText->set_text(text ? text.Get() : DropdownText("").Get());
    }
    if (DropdownIsLive(m_CaptionImage.Get()))
    {
        m_CaptionImage->set_sprite(data->get_image().Get());
        // The image is switched off when the option has no sprite, since an enabled image without
        // one would still draw as a plain rectangle.
        m_CaptionImage->set_enabled(DropdownIsLive(m_CaptionImage->get_sprite().Get()));
    }
}

void Dropdown::AddOptions(OptionList* options)
{
    get_options()->AddRange(options);
    RefreshCaption();
}

// Wraps each string in an option of its own, without an image. The caption is redrawn once after
// the loop and not for each option.
void Dropdown::AddOptions(StringList* options)
{
    Ref<OptionList> list = get_options();
    for (int32_t i = 0; i < options->GetCount(); ++i)
        list->Add(managed::New<DropdownOptionData>(options->GetItem(i).Get()));
    RefreshCaption();
}

void Dropdown::AddOptions(SpriteList* options)
{
    Ref<OptionList> list = get_options();
    for (int32_t i = 0; i < options->GetCount(); ++i)
        list->Add(managed::New<DropdownOptionData>(options->GetItem(i).Get()));
    RefreshCaption();
}

// Leaves m_Value alone; with no options left the caption falls back to the shared empty option.
void Dropdown::ClearOptions()
{
    get_options()->Clear();
    RefreshCaption();
}

void Dropdown::Awake()
{
    // FadeList uses the tween runner without a check, so Awake has to run before the list is first
    // shown or hidden.
    m_AlphaTweener = managed::New<TweenRunner<FloatTween>>();
    m_AlphaTweener->Init(this);
    if (DropdownIsLive(m_CaptionImage.Get()))
        m_CaptionImage->set_enabled(DropdownIsLive(m_CaptionImage->get_sprite().Get()));
    // The template is only a pattern to clone, so it is hidden until Show needs it.
    if (DropdownIsLive(m_Template.Get()))
        m_Template->get_gameObject()->SetActive(false);
}

void Dropdown::Start()
{
    // Serialized values reach the fields without passing through the setters, so the caption is
    // first brought in line with them here.
    RefreshCaption();
}

// Checks the template and adds what the clones need: an item component on the toggle's object,
// plus a canvas, raycaster and canvas group on the root. The result is left in m_ValidTemplate. On
// failure it stays false, so the next Show tries again and logs again.
void Dropdown::PrepareTemplate()
{
    m_ValidTemplate = false;
    if (!DropdownIsLive(m_Template.Get()))
    {
        LogFromApi(ApiLogKind::Error, "Drop-down has no template.", this);
        return;
    }
    Ref<GameObject> templateObject = m_Template->get_gameObject();
    // The template is active while it is searched and set up; both the error path and the normal
    // end below switch it off again.
    templateObject->SetActive(true);
    Ref<Toggle> itemToggle = m_Template->GetComponentInChildren<Toggle>();
    m_ValidTemplate = true;
    const char* error = nullptr;
    Ref<Transform> toggleTransform;
    if (DropdownIsLive(itemToggle.Get()))
        toggleTransform = managed::As<Transform>(itemToggle->get_transform().Get());
    // A toggle on the template root does not count. Show resizes the item's parent as the content
    // and puts the entries under it, so that parent has to lie within the cloned tree and be a
    // rect transform. Text and image must be on or below the item, because each entry is a clone
    // of the item alone.
    if (!DropdownIsLive(itemToggle.Get()) || toggleTransform.Get() == static_cast<Transform*>(m_Template.Get()))
        error = "Drop-down template has no toggle for its item below it.";
    else if (!DropdownIsLive(managed::As<RectTransform>(toggleTransform->get_parent().Get()).Get()))
        error = "Drop-down template item's parent is not a rect transform.";
    else if (DropdownIsLive(m_ItemText.Get()) && !IsOnOrBelow(m_ItemText.Get(), toggleTransform.Get()))
        error = "Drop-down template item text is not on the item or below it.";
    else if (DropdownIsLive(m_ItemImage.Get()) && !IsOnOrBelow(m_ItemImage.Get(), toggleTransform.Get()))
        error = "Drop-down template item image is not on the item or below it.";
    if (error != nullptr)
    {
        m_ValidTemplate = false;
        LogFromApi(ApiLogKind::Error, error, m_Template.Get());
        templateObject->SetActive(false);
        return;
    }

    // Keeps the item's parts together on its own object, so that a cloned entry can be filled in
    // without searching for them.
    Ref<DropdownListItem> item = itemToggle->get_gameObject()->AddComponent<DropdownListItem>();
    item->set_text(m_ItemText.Get());
    item->set_image(m_ItemImage.Get());
    item->set_toggle(itemToggle.Get());
    item->set_rectTransform(managed::As<RectTransform>(toggleTransform.Get()).Get());

    // A canvas already on the template is reused, but its sorting is overwritten so that the list
    // draws above its surroundings.
    Ref<Canvas> listCanvas = FetchOrAdd<Canvas>(templateObject.Get());
    listCanvas->set_overrideSorting(true);
    listCanvas->set_sortingOrder(kListSortingOrder);
    FetchOrAdd<GraphicRaycaster>(templateObject.Get());
    // FadeList and SetListAlpha fetch this group from the clone without a check, so each list must
    // have one.
    FetchOrAdd<CanvasGroup>(templateObject.Get());
    templateObject->SetActive(false);
    m_ValidTemplate = true;
}

void Dropdown::Show()
{
    // A list that is still fading out also counts as open, because m_ListObject is cleared only
    // when the list is destroyed.
    if (!IsActive() || !IsInteractable() || DropdownIsLive(m_ListObject.Get()))
        return;
    if (!m_ValidTemplate)
    {
        PrepareTemplate();
        if (!m_ValidTemplate)
            return;
    }

    Ref<ListOf<Canvas>> canvases = ListPool<Ref<Canvas>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.Get());
    if (canvases->GetCount() == 0)
        return;
    // Taken out before Release hands the pooled list back, since its contents cannot be relied on
    // after that.
    Ref<Canvas> hostCanvas = canvases->GetItem(0);
    ListPool<Ref<Canvas>>::Release(canvases.Get());

    Ref<GameObject> templateObject = m_Template->get_gameObject();
    // Cloned while active, then switched off again near the end of this method.
    templateObject->SetActive(true);
    m_ListObject = CreateListObject(templateObject.Get());
    m_ListObject->set_name(DropdownText("Option List").Get());
    m_ListObject->SetActive(true);
    Ref<RectTransform> listRect = managed::As<RectTransform>(m_ListObject->get_transform().Get());
    // The clone goes beside the template. Passing false keeps its local placement, so it appears
    // where the template was laid out.
    listRect->SetParent(static_cast<Transform*>(m_Template.Get())->get_parent().Get(), false);

    Ref<DropdownListItem> itemTemplate = m_ListObject->GetComponentInChildren<DropdownListItem>();
    Ref<RectTransform> itemRect = itemTemplate->get_rectTransform();
    Ref<RectTransform> content = managed::As<RectTransform>(itemRect->get_parent().Get());
    // The item stays active while it is measured and cloned, and is switched off at the end. It is
    // not destroyed, because it keeps its place as the first child, which OnItemToggled counts on.
    itemTemplate->get_gameObject()->SetActive(true);
    const Rect contentArea = content->get_rect();
    const Rect itemArea = itemRect->get_rect();
    const Vector3 itemPosition = itemRect->get_localPosition();
    const Vector2 itemShift(itemPosition.x, itemPosition.y);
    // The margins between the item and the content's edges, in the content's space. With a content
    // from y = -28 to 0 and an item from -10 to 10 placed at -14, offsetMin.y is -10 + 28 - 14 = 4
    // and offsetMax.y is 10 - 0 - 14 = -4.
    const Vector2 offsetMin = Vector2::op_Addition(Vector2::op_Subtraction(itemArea.get_min(), contentArea.get_min()), itemShift);
    const Vector2 offsetMax = Vector2::op_Addition(Vector2::op_Subtraction(itemArea.get_max(), contentArea.get_max()), itemShift);
    const Vector2 itemSize = itemArea.get_size();

    m_Items->Clear();
    Ref<Toggle> previous;
    Ref<OptionList> options = get_options();
    for (int32_t i = 0; i < options->GetCount(); ++i)
    {
        Ref<DropdownOptionData> data = options->GetItem(i);
        Ref<DropdownListItem> item = AddListItem(data.Get(), m_Value == i, itemTemplate.Get(), m_Items.Get());
        if (!DropdownIsLive(item.Get()))
            continue;
        Ref<Toggle> toggle = item->get_toggle();
        // Set before the listener is added, so that marking the current option does not count as a
        // choice and close the list at once.
        toggle->set_isOn(m_Value == i);
        Ref<DropdownItemToggledCall> call = managed::New<DropdownItemToggledCall>();
        call->owner = Ref<Dropdown>(this);
        call->toggle = toggle;
        toggle->onValueChanged->AddListener(Events::EventCallback<bool>::Create(call.Get(), &DropdownItemToggledCall::Invoke).Get());
        if (toggle->get_isOn())
            toggle->Select();
        if (DropdownIsLive(previous.Get()))
        {
            // Navigation is read, changed and written back. Each pass links a pair: down and right
            // from the previous entry lead to this one, up and left from this one lead back. The
            // previous entry keeps the links it got one pass earlier, and a single entry keeps its
            // own navigation.
            Navigation previousNavigation = previous->get_navigation();
            Navigation toggleNavigation = toggle->get_navigation();
            previousNavigation.set_mode(Navigation::Mode::Explicit);
            toggleNavigation.set_mode(Navigation::Mode::Explicit);
            previousNavigation.set_selectOnDown(toggle.Get());
            previousNavigation.set_selectOnRight(toggle.Get());
            toggleNavigation.set_selectOnLeft(previous.Get());
            toggleNavigation.set_selectOnUp(previous.Get());
            previous->set_navigation(previousNavigation);
            toggle->set_navigation(toggleNavigation);
        }
        previous = toggle;
    }

    Vector2 contentSize = content->get_sizeDelta();
    // Room for the entries plus both margins. Three entries of height 20 with margins 4 and -4
    // give 60 + 4 + 4 = 68.
    contentSize.y = itemSize.y * static_cast<float>(m_Items->GetCount()) + offsetMin.y - offsetMax.y;
    content->set_sizeDelta(contentSize);
    // A list taller than its content is shrunk to match: 150 against 68 loses 82. A shorter list
    // keeps its height and the content extends beyond it.
    const float extraSpace = listRect->get_rect().get_height() - content->get_rect().get_height();
    if (extraSpace > 0.0f)
    {
        Vector2 listSize = listRect->get_sizeDelta();
        listSize.y -= extraSpace;
        listRect->set_sizeDelta(listSize);
    }

    Ref<managed::Array<Vector3>> corners = managed::NewArray<Vector3>(4);
    // Read after the resizing above, so the fit test sees the final size.
    listRect->GetCornersInWorldSpace(corners.Get());
    Ref<RectTransform> hostRect = managed::As<RectTransform>(hostCanvas->get_transform().Get());
    const Rect hostArea = hostRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (int32_t i = 0; i < 4 && !outside; ++i)
        {
            // Corners are brought into the host canvas's local space, where its rect is given. One
            // corner beyond an edge is enough, and the list is flipped at most once on each axis.
            const Vector3 corner = hostRect->InverseTransformPoint((*corners)[i]);
            outside = AxisOf(corner, axis) < AxisOf(hostArea.get_min(), axis) || AxisOf(corner, axis) > AxisOf(hostArea.get_max(), axis);
        }
        if (outside)
            RectTransformUtility::FlipLayoutOnAxis(listRect.Get(), axis, false, false);
    }

    const int32_t count = m_Items->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> entryRect = m_Items->GetItem(i)->get_rectTransform();
        // Pins the entry vertically to the content's bottom edge. With both y anchors equal, the
        // sizeDelta.y set below is the entry's full height.
        entryRect->set_anchorMin(Vector2(entryRect->get_anchorMin().x, 0.0f));
        entryRect->set_anchorMax(Vector2(entryRect->get_anchorMax().x, 0.0f));
        // Entries are placed upwards from the bottom, so the first option ends on top. With margin
        // 4, height 20, pivot 0.5 and three entries, entry 0 gets 4 + 40 + 10 = 54 and entry 2
        // gets 4 + 0 + 10 = 14.
        const float y = offsetMin.y + itemSize.y * static_cast<float>(count - 1 - i) + itemSize.y * entryRect->get_pivot().y;
        entryRect->set_anchoredPosition(Vector2(entryRect->get_anchoredPosition().x, y));
        entryRect->set_sizeDelta(Vector2(entryRect->get_sizeDelta().x, itemSize.y));
    }

    FadeList(kListFadeSeconds, 0.0f, 1.0f);
    templateObject->SetActive(false);
    itemTemplate->get_gameObject()->SetActive(false);
    // Has to come after m_ListObject is set, because CreateBlocker reads the sorting from the
    // list's canvas.
    m_Blocker = CreateBlocker(hostCanvas.Get());
}

// Clones the item under the same parent, fills in the option's text and image and appends the
// entry to items. The unnamed flag is not used: the toggle starts off, and Show sets its state
// afterwards.
Ref<DropdownListItem> Dropdown::AddListItem(DropdownOptionData* data, bool, DropdownListItem* itemTemplate, ItemList* items)
{
    Ref<DropdownListItem> item = CreateListItem(itemTemplate);
    Ref<RectTransform> itemRect = managed::As<RectTransform>(item->get_transform().Get());
    itemRect->SetParent(managed::As<Transform>(itemTemplate->get_rectTransform()->get_parent().Get()).Get(), false);
    item->get_gameObject()->SetActive(true);
    // The count is read before this entry is added, so it equals the entry's index: the first one
    // becomes "Entry 0 - Apple", or just "Entry 0" when the option has no text.
    core::string name = "Entry " + core::string(std::to_string(items->GetCount()).c_str());
    Ref<managed::String> text = data->get_text();
    if (text)
        name += " - " + text->ToUTF8();
    item->get_gameObject()->set_name(DropdownText(name.c_str()).Get());
    Ref<Toggle> toggle = item->get_toggle();
    if (DropdownIsLive(toggle.Get()))
        toggle->set_isOn(false);
    Ref<Text> itemText = item->get_text();
    if (DropdownIsLive(itemText.Get()))
        itemText->set_text(text.Get());
    Ref<Image> itemImage = item->get_image();
    if (DropdownIsLive(itemImage.Get()))
    {
        itemImage->set_sprite(data->get_image().Get());
        itemImage->set_enabled(DropdownIsLive(itemImage->get_sprite().Get()));
    }
    items->Add(item);
    return item;
}

// Builds a full-size button under the list, so that a click outside the list closes it instead of
// reaching the controls behind.
Ref<GameObject> Dropdown::CreateBlocker(Canvas* hostCanvas)
{
    Ref<GameObject> blocker = GameObject::Create(DropdownText("List Blocker").Get());
    Ref<RectTransform> blockerRect = blocker->AddComponent<RectTransform>();
    blockerRect->SetParent(managed::As<Transform>(hostCanvas->get_transform().Get()).Get(), false);
    // Anchors at opposite corners with a zero size delta stretch the blocker over the whole host
    // canvas, also when that is resized.
    blockerRect->set_anchorMin(Vector2(0.0f, 0.0f));
    blockerRect->set_anchorMax(Vector2(1.0f, 1.0f));
    blockerRect->set_sizeDelta(Vector2(0.0f, 0.0f));

    Ref<Canvas> blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->set_overrideSorting(true);
    Ref<Canvas> listCanvas = m_ListObject->GetComponent<Canvas>();
    blockerCanvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    // Same layer as the list and one order lower, so the entries are hit before the blocker.
    blockerCanvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    blocker->AddComponent<GraphicRaycaster>();
    // An image draws and answers raycasts through the canvas renderer on its
    // object, which adding the image does not bring along.
    blocker->AddComponent<CanvasRenderer>();
    Ref<Image> blockerImage = blocker->AddComponent<Image>();
    // Fully transparent: the image is there to receive clicks, not to be seen.
    blockerImage->set_color(Color(0.0f, 0.0f, 0.0f, 0.0f));
    Ref<Button> blockerButton = blocker->AddComponent<Button>();
    blockerButton->get_onClick()->AddListener(Events::EventCallback<>::Create(this, &Dropdown::Hide).Get());
    return blocker;
}

void Dropdown::DestroyBlocker(GameObject* blocker)
{
    VeltoEngine::Object::DestroyWithoutDelay(blocker);
}

// This and the other create and destroy methods are registered as virtual, which lets a derived
// class supply its own objects, for example from a pool.
Ref<GameObject> Dropdown::CreateListObject(GameObject* templateObject)
{
    return VeltoEngine::Object::Instantiate<GameObject>(templateObject);
}

void Dropdown::DestroyListObject(GameObject* listObject)
{
    VeltoEngine::Object::DestroyWithoutDelay(listObject);
}

Ref<DropdownListItem> Dropdown::CreateListItem(DropdownListItem* itemTemplate)
{
    return VeltoEngine::Object::Instantiate<DropdownListItem>(itemTemplate);
}

// Nothing to do by default: the entries are children of the list and go with it. A class that
// makes its entries differently can release them here.
void Dropdown::DestroyListItem(DropdownListItem*) {}

void Dropdown::OnItemToggled(Toggle* toggle)
{
    // Choosing the current entry again switches its toggle off. It is turned back on, and the code
    // goes on so that the list still closes.
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    int32_t selectedIndex = -1;
    Ref<Transform> toggleTransform = managed::As<Transform>(toggle->get_transform().Get());
    Ref<Transform> parent = toggleTransform->get_parent();
    if (DropdownIsLive(parent.Get()))
    {
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
        {
            if (parent->GetChild(i).Get() == toggleTransform.Get())
            {
                // The switched-off item template is child 0 of the content and the entries follow
                // in option order, so the third option is child 3 and gives 3 - 1 = 2. The
                // template itself would give -1, which is refused below. Putting another child
                // before the entries would shift the result.
                selectedIndex = i - 1;
                break;
            }
        }
    }
    if (selectedIndex < 0)
        return;
    set_value(selectedIndex);
    Hide();
}

void Dropdown::Hide()
{
    if (DropdownIsLive(m_ListObject.Get()))
    {
        // Starts from the current alpha, so hiding a list that is only half faded in does not make
        // it flash to full first.
        FadeList(kListFadeSeconds, 0.0f);
        // An inactive drop-down runs no coroutine: the list goes now, or it
        // would stay in m_ListObject and no later Show could open one.
        if (IsActive())
            StartCoroutine(DestroyListAfterDelay(kListFadeSeconds).Get());
        else
            DestroyShownList();
    }
    // The blocker goes at once and not after the fade, so the controls behind can be used again
    // while the list fades.
    if (DropdownIsLive(m_Blocker.Get()))
        DestroyBlocker(m_Blocker.Get());
    m_Blocker = nullptr;
    // Gives the selection back to the drop-down, as the selected entry is about to be destroyed.
    // This also happens when no list was open.
    Select();
}

Ref<managed::IEnumerator> Dropdown::DestroyListAfterDelay(float delay)
{
    // Waits in real time, to match the fade, which ignores the time scale. With scaled time, a
    // paused game would keep the list, and Show would stay blocked.
    co_yield managed::New<WaitForRealtimeSeconds>(delay);
    DestroyShownList();
}

// Ends the list's life: entries first, then the list object, then the reference whose clearing
// allows the next Show. It copes with a list that is already gone, so a second call does no harm.
void Dropdown::DestroyShownList()
{
    for (int32_t i = 0; i < m_Items->GetCount(); ++i)
    {
        Ref<DropdownListItem> item = m_Items->GetItem(i);
        if (DropdownIsLive(item.Get()))
            DestroyListItem(item.Get());
    }
    m_Items->Clear();
    if (DropdownIsLive(m_ListObject.Get()))
        DestroyListObject(m_ListObject.Get());
    m_ListObject = nullptr;
}

void Dropdown::FadeList(float duration, float alpha)
{
    Ref<CanvasGroup> group = m_ListObject->GetComponent<CanvasGroup>();
    FadeList(duration, group->get_alpha(), alpha);
}

void Dropdown::FadeList(float duration, float start, float end)
{
    // Nothing to animate when both ends are equal, so no tween is started.
    if (end == start)
        return;
    FloatTween tween;
    tween.set_duration(duration);
    tween.set_startValue(start);
    tween.set_targetValue(end);
    tween.AddOnChangedCallback(Events::EventCallback<float>::Create(this, &Dropdown::SetListAlpha).Get());
    // The fade also runs while the game is paused by a time scale of 0.
    tween.set_ignoreTimeScale(true);
    m_AlphaTweener->StartTween(tween);
}

void Dropdown::SetListAlpha(float alpha)
{
    // The tween can still report a value after the list was destroyed.
    if (!DropdownIsLive(m_ListObject.Get()))
        return;
    m_ListObject->GetComponent<CanvasGroup>()->set_alpha(alpha);
}

void Dropdown::OnPointerClick(UIEvents::PointerEventData*)
{
    Show();
}

void Dropdown::OnSubmit(UIEvents::BaseEventData*)
{
    Show();
}

void Dropdown::OnCancel(UIEvents::BaseEventData*)
{
    Hide();
}

// Registers the fields, properties and methods under their managed names. Some differ from the C++
// ones, such as the parameter rootCanvas for hostCanvas, so changes have to be made on both sides
// with care.
void Dropdown::Describe(managed::ClassBuilder<Dropdown>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "Dropdown", kUIAssembly)
        .Attribute<AddComponentMenu>("UI/Dropdown")
        .Implements<UIEvents::IPointerClickHandler>()
        .Implements<UIEvents::ISubmitHandler>()
        .Implements<UIEvents::ICancelHandler>();
    // Listed as a static field of Dropdown on the managed side, while its storage is in
    // DropdownStatics.
    d.StaticField("s_NoOptionData", &DropdownStatics::s_NoOptionData, kFieldPrivate | kFieldInitOnly);
    d.Field("m_Template", &Dropdown::m_Template, kFieldPrivate).SerializeField();
    d.Field("m_CaptionText", &Dropdown::m_CaptionText, kFieldPrivate).SerializeField();
    d.Field("m_CaptionImage", &Dropdown::m_CaptionImage, kFieldPrivate).SerializeField();
    d.Field("m_ItemText", &Dropdown::m_ItemText, kFieldPrivate).SerializeField();
    d.Field("m_ItemImage", &Dropdown::m_ItemImage, kFieldPrivate).SerializeField();
    d.Field("m_Value", &Dropdown::m_Value, kFieldPrivate).SerializeField();
    d.Field("m_Options", &Dropdown::m_Options, kFieldPrivate).SerializeField();
    d.Field("m_OnValueChanged", &Dropdown::m_OnValueChanged, kFieldPrivate).SerializeField();
    d.Field("m_ListObject", &Dropdown::m_ListObject, kFieldPrivate);
    d.Field("m_Blocker", &Dropdown::m_Blocker, kFieldPrivate);
    d.Field("m_Items", &Dropdown::m_Items, kFieldPrivate);
    d.Field("m_AlphaTweener", &Dropdown::m_AlphaTweener, kFieldPrivate);
    d.Field("m_ValidTemplate", &Dropdown::m_ValidTemplate, kFieldPrivate);
    d.Property<&Dropdown::get_template, &Dropdown::set_template>("template");
    d.Property<&Dropdown::get_captionText, &Dropdown::set_captionText>("captionText");
    d.Property<&Dropdown::get_captionImage, &Dropdown::set_captionImage>("captionImage");
    d.Property<&Dropdown::get_itemText, &Dropdown::set_itemText>("itemText");
    d.Property<&Dropdown::get_itemImage, &Dropdown::set_itemImage>("itemImage");
    d.Property<&Dropdown::get_options, &Dropdown::set_options>("options");
    d.Property<&Dropdown::get_onValueChanged, &Dropdown::set_onValueChanged>("onValueChanged");
    d.Property<&Dropdown::get_value, &Dropdown::set_value>("value");
    d.Method<&Dropdown::RefreshCaption>("RefreshCaption");
    // AddOptions has three overloads, so the signature is spelled out to pick one; the bare member
    // address would be ambiguous. FadeList below needs the same.
    d.Method<void(OptionList*), &Dropdown::AddOptions>("AddOptions").Params({"options"});
    d.Method<void(StringList*), &Dropdown::AddOptions>("AddOptions").Params({"options"});
    d.Method<void(SpriteList*), &Dropdown::AddOptions>("AddOptions").Params({"options"});
    d.Method<&Dropdown::ClearOptions>("ClearOptions");
    d.Method<&Dropdown::Show>("Show");
    d.Method<&Dropdown::Hide>("Hide");
    d.Method<&Dropdown::OnPointerClick>("OnPointerClick", kVirtual).Params({"eventData"});
    d.Method<&Dropdown::OnSubmit>("OnSubmit", kVirtual).Params({"eventData"});
    d.Method<&Dropdown::OnCancel>("OnCancel", kVirtual).Params({"eventData"});
    d.Method<&Dropdown::Awake>("Awake", kHook);
    d.Method<&Dropdown::Start>("Start", kHook);
    d.Method<&Dropdown::CreateBlocker>("CreateBlocker", kHook).Params({"rootCanvas"});
    d.Method<&Dropdown::DestroyBlocker>("DestroyBlocker", kHook).Params({"blocker"});
    d.Method<&Dropdown::CreateListObject>("CreateListObject", kHook).Params({"template"});
    d.Method<&Dropdown::DestroyListObject>("DestroyListObject", kHook).Params({"listObject"});
    d.Method<&Dropdown::CreateListItem>("CreateListItem", kHook).Params({"itemTemplate"});
    d.Method<&Dropdown::DestroyListItem>("DestroyListItem", kHook).Params({"item"});
    d.Method<&Dropdown::OnItemToggled>("OnItemToggled", kMethodPrivate).Params({"toggle"});
    d.Method<&Dropdown::PrepareTemplate>("PrepareTemplate", kMethodPrivate);
    d.Method<&Dropdown::AddListItem>("AddListItem", kMethodPrivate).Params({"data", "selected", "itemTemplate", "items"});
    d.Method<void(float, float), &Dropdown::FadeList>("FadeList", kMethodPrivate).Params({"duration", "alpha"});
    d.Method<void(float, float, float), &Dropdown::FadeList>("FadeList", kMethodPrivate).Params({"duration", "start", "end"});
    d.Method<&Dropdown::SetListAlpha>("SetListAlpha", kMethodPrivate).Params({"alpha"});
    d.Method<&Dropdown::DestroyListAfterDelay>("DestroyListAfterDelay", kMethodPrivate).Params({"delay"});
}
MANAGED_CLASS_DEFINE(Dropdown)
} // namespace VeltoEngine::UI
