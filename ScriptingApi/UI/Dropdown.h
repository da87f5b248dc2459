#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/Selectable.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/UI/Toggle.h"
#include "ScriptingApi/UI/Tweens.h"

// The drop-down list control: a caption showing the chosen option and, when
// clicked or submitted, a list built from an inactive template below it,
// drawn above everything on its own sorting canvas, backed by a transparent
// blocker over the whole host canvas that closes the list when pressed.
namespace VeltoEngine::UI
{
class Dropdown;

class DropdownOptionData final : public managed::Object
{
    MANAGED_CLASS(DropdownOptionData, managed::Object)

public:
    DropdownOptionData() = default;
    explicit DropdownOptionData(managed::String* text) : m_Text(text) {}
    explicit DropdownOptionData(Sprite* image) : m_Image(image) {}
    DropdownOptionData(managed::String* text, Sprite* image) : m_Text(text), m_Image(image) {}

    managed::Ref<managed::String> get_text() const { return m_Text; }
    void set_text(managed::String* value) { m_Text = managed::Ref<managed::String>(value); }
    managed::Ref<Sprite> get_image() const { return m_Image; }
    void set_image(Sprite* value) { m_Image = managed::Ref<Sprite>(value); }

    managed::Ref<managed::String> m_Text;
    managed::Ref<Sprite> m_Image;
};

class DropdownOptionDataList final : public managed::Object
{
    MANAGED_CLASS(DropdownOptionDataList, managed::Object)

public:
    using OptionList = ListOf<DropdownOptionData>;

    DropdownOptionDataList();

    managed::Ref<OptionList> get_options() const { return m_Options; }
    void set_options(OptionList* value) { m_Options = managed::Ref<OptionList>(value); }

    managed::Ref<OptionList> m_Options;
};

class DropdownValueChangedEvent final : public Events::VeltoEvent<int32_t>
{
    MANAGED_CLASS(DropdownValueChangedEvent, Events::VeltoEvent<int32_t>)
};

// Sits on the item template's toggle and so on every entry copied from it.
class DropdownListItem final : public MonoBehaviour, public UIEvents::IPointerEnterHandler, public UIEvents::ICancelHandler
{
    MANAGED_CLASS(DropdownListItem, MonoBehaviour)

public:
    managed::Ref<Text> get_text() const { return m_Text; }
    void set_text(Text* value) { m_Text = managed::Ref<Text>(value); }
    managed::Ref<Image> get_image() const { return m_Image; }
    void set_image(Image* value) { m_Image = managed::Ref<Image>(value); }
    managed::Ref<RectTransform> get_rectTransform() const { return m_RectTransform; }
    void set_rectTransform(RectTransform* value) { m_RectTransform = managed::Ref<RectTransform>(value); }
    managed::Ref<Toggle> get_toggle() const { return m_Toggle; }
    void set_toggle(Toggle* value) { m_Toggle = managed::Ref<Toggle>(value); }

    // Hovering an entry selects it, so that the keys move on from there.
    void OnPointerEnter(UIEvents::PointerEventData* eventData) override;
    // Closes the drop-down that owns the entry.
    void OnCancel(UIEvents::BaseEventData* eventData) override;

    managed::Ref<Text> m_Text;
    managed::Ref<Image> m_Image;
    managed::Ref<RectTransform> m_RectTransform;
    managed::Ref<Toggle> m_Toggle;
};

class Dropdown : public Selectable, public UIEvents::IPointerClickHandler, public UIEvents::ISubmitHandler, public UIEvents::ICancelHandler
{
    MANAGED_CLASS(Dropdown, Selectable)

public:
    using OptionData = DropdownOptionData;
    using OptionDataList = DropdownOptionDataList;
    using ValueChangedEvent = DropdownValueChangedEvent;
    using ListItem = DropdownListItem;
    using OptionList = DropdownOptionDataList::OptionList;
    using ItemList = ListOf<DropdownListItem>;
    using StringList = ListOf<managed::String>;
    using SpriteList = ListOf<Sprite>;

    Dropdown();

    managed::Ref<RectTransform> get_template() const { return m_Template; }
    void set_template(RectTransform* value);
    managed::Ref<Text> get_captionText() const { return m_CaptionText; }
    void set_captionText(Text* value);
    managed::Ref<Image> get_captionImage() const { return m_CaptionImage; }
    void set_captionImage(Image* value);
    managed::Ref<Text> get_itemText() const { return m_ItemText; }
    void set_itemText(Text* value);
    managed::Ref<Image> get_itemImage() const { return m_ItemImage; }
    void set_itemImage(Image* value);
    managed::Ref<OptionList> get_options() const { return m_Options->get_options(); }
    void set_options(OptionList* value);
    managed::Ref<DropdownValueChangedEvent> get_onValueChanged() const { return m_OnValueChanged; }
    void set_onValueChanged(DropdownValueChangedEvent* value) { m_OnValueChanged = managed::Ref<DropdownValueChangedEvent>(value); }
    int32_t get_value() const { return m_Value; }
    // Clamped to the options; the event is raised with the stored value.
    void set_value(int32_t value);

    void RefreshCaption();
    void AddOptions(OptionList* options);
    void AddOptions(StringList* options);
    void AddOptions(SpriteList* options);
    void ClearOptions();
    void Show();
    void Hide();

    void OnPointerClick(UIEvents::PointerEventData* eventData) override;
    void OnSubmit(UIEvents::BaseEventData* eventData) override;
    void OnCancel(UIEvents::BaseEventData* eventData) override;

    void Awake() override;
    void Start() override;

    virtual managed::Ref<GameObject> CreateBlocker(Canvas* hostCanvas);
    virtual void DestroyBlocker(GameObject* blocker);
    virtual managed::Ref<GameObject> CreateListObject(GameObject* templateObject);
    virtual void DestroyListObject(GameObject* listObject);
    virtual managed::Ref<DropdownListItem> CreateListItem(DropdownListItem* itemTemplate);
    virtual void DestroyListItem(DropdownListItem* item);

    // Runs when an entry's toggle changes: the entry's option becomes the
    // value and the list closes.
    void OnItemToggled(Toggle* toggle);

    managed::Ref<RectTransform> m_Template;
    managed::Ref<Text> m_CaptionText;
    managed::Ref<Image> m_CaptionImage;
    managed::Ref<Text> m_ItemText;
    managed::Ref<Image> m_ItemImage;
    int32_t m_Value = 0;
    managed::Ref<DropdownOptionDataList> m_Options;
    managed::Ref<DropdownValueChangedEvent> m_OnValueChanged;

    managed::Ref<GameObject> m_ListObject;
    managed::Ref<GameObject> m_Blocker;
    managed::Ref<ItemList> m_Items;
    managed::Ref<TweenRunner<FloatTween>> m_AlphaTweener;
    bool m_ValidTemplate = false;

private:
    void PrepareTemplate();
    managed::Ref<DropdownListItem> AddListItem(DropdownOptionData* data, bool selected, DropdownListItem* itemTemplate, ItemList* items);
    void FadeList(float duration, float alpha);
    void FadeList(float duration, float start, float end);
    void SetListAlpha(float alpha);
    managed::Ref<managed::IEnumerator> DestroyListAfterDelay(float delay);
    // The entries and the list object go; what the delayed destruction does
    // once its wait is over.
    void DestroyShownList();
};

// The class-wide empty option shown when there are none.
class DropdownStatics final : public managed::Object
{
    MANAGED_CLASS(DropdownStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<DropdownOptionData> s_NoOptionData;
};

// The listener of one entry's toggle: it hands that toggle to its drop-down.
class DropdownItemToggledCall final : public managed::Object
{
    MANAGED_CLASS(DropdownItemToggledCall, managed::Object)

public:
    void Invoke(bool);

    managed::Ref<Dropdown> owner;
    managed::Ref<Toggle> toggle;
};
} // namespace VeltoEngine::UI
