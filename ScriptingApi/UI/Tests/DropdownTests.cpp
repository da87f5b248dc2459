/*
 * Tests a drop-down control from its stored value up to the list it opens. The fixture builds a
 * drop-down with a hand-made template under a host canvas, fills in options, calls Show, and then
 * inspects the list, blocker, selection and caption. Most tests use a subclass whose two creation
 * hooks call back into the running fixture through a file-level pointer, so the layout is judged
 * apart from the engine's own copying. Raised values and the real-time clock live in function
 * statics that SetUp resets, and the clock moves on when a test steps frames.
 */
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/UI/DefaultControls.h"
#include "ScriptingApi/UI/Dropdown.h"
#include "ScriptingApi/UI/GraphicRaycaster.h"
#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"

namespace
{
using namespace uicontroltest;

// The values heard by the listener that MakeDropdown adds, in the order they were raised. It is
// shared by all drop-downs of a test, so loops over cases have to clear it between cases.
std::vector<int32_t>& DropdownFired()
{
    static std::vector<int32_t> s_Fired;
    return s_Fired;
}

// Seconds of real time as the engine sees them during a test. SetUp installs a clock function that
// reads this variable, so time stands still until Step adds to it.
double& DropdownRealtime()
{
    static double s_Now = 0.0;
    return s_Now;
}

// A null managed string becomes "<null>", which lets a check tell an option without text from one
// with an empty text. The characters are copied into the result before the temporary from ToUTF8
// goes away.
std::string DropdownUtf8(managed::String* text)
{
    return text == nullptr ? std::string("<null>") : std::string(managed::String::ToUTF8(text).c_str());
}

// How the template is built wrong, for the checks that refuse it.
enum class TemplateFault
{
    None,
    // The template object is still built, but the drop-down's m_Template is left unset.
    Missing,
    NoToggle,
    // The toggle sits on the template's root instead of on the item below it, which has to be
    // refused just like having no toggle.
    ToggleOnTemplate,
    // The item text refers to the caption, a live text that belongs to the drop-down itself and
    // not to the template's item.
    TextOutsideItem,
    ImageOutsideItem,
};

// What MakeDropdown hands back. listTemplate is filled in even for TemplateFault::Missing, so a
// test can still look at a template the drop-down was never given.
struct DropdownParts
{
    Ref<ui::Dropdown> dropdown;
    Ref<ui::Text> caption;
    Ref<ui::Image> captionImage;
    Ref<ve::RectTransform> listTemplate;
};

class DropdownTest;
// The fixture of the running test, set in SetUp and cleared in TearDown. CopyingDropdown's hooks
// dereference it without a check, so such a drop-down may open its list only between those two
// calls.
DropdownTest* s_Current = nullptr;

// A drop-down whose list and entries are made by the test from the same
// parts as the template, with the references the engine's copy would remap,
// so that the list's layout is checked apart from the copying.
class CopyingDropdown final : public ui::Dropdown
{
    MANAGED_CLASS(CopyingDropdown, ui::Dropdown)

public:
    // These two hooks replace just the making of the objects. Naming the entries, placing them,
    // joining their navigation and fading the list are left to ui::Dropdown, which is what the
    // tests look at.
    Ref<ve::GameObject> CreateListObject(ve::GameObject* templateObject) override;
    Ref<ui::DropdownListItem> CreateListItem(ui::DropdownListItem* itemTemplate) override;
};

void CopyingDropdown::Describe(managed::ClassBuilder<CopyingDropdown>& d)
{
    d.Name("VeltoEngine.UITests", "CopyingDropdown", "VeltoEngine.UITests.dll");
}
MANAGED_CLASS_DEFINE(CopyingDropdown)

class DropdownTest : public ControlsTest
{
public:
    // Goes from the managed object to its native counterpart. The pointer is dereferenced
    // unchecked, so the object must still be alive.
    static GameObject& NativeObject(ve::GameObject& object) { return *static_cast<GameObject*>(object.GetCachedPtr()); }
    // Copies the five values that place a rectangle relative to its parent. The resulting size
    // matches the source's only under a parent of the same size, because a size delta adds to the
    // span of the anchors.
    static void CopyRect(ve::RectTransform& from, ve::RectTransform& to)
    {
        to.set_anchorMin(from.get_anchorMin());
        to.set_anchorMax(from.get_anchorMax());
        to.set_pivot(from.get_pivot());
        to.set_sizeDelta(from.get_sizeDelta());
        to.set_anchoredPosition(from.get_anchoredPosition());
    }
    // An item like `source` (toggle, image, a text and an image below it)
    // under `parent`.
    Ref<ui::DropdownListItem> CopyItem(ui::DropdownListItem& source, GameObject& parent)
    {
        GameObject& item = MakeRenderer("Item", parent).GetGameObject();
        CopyRect(*source.get_rectTransform(), *Rect(item));
        // The image goes on the item itself, like the template's background, while the image made
        // further down is a child that shows the option's sprite.
        AddScript(item, ui::Image::StaticClass());
        Ref<ui::Toggle> toggle = Shell<ui::Toggle>(&AddScript(item, ui::Toggle::StaticClass()));
        Ref<ui::Text> text = MakeGraphic<ui::Text>(100.0f, 20.0f, &item);
        Ref<ui::Image> image = MakeGraphic<ui::Image>(20.0f, 20.0f, &item);
        Ref<ui::DropdownListItem> copy = Shell<ui::DropdownListItem>(&AddScript(item, ui::DropdownListItem::StaticClass()));
        // The copy has to refer to its own toggle and rectangle. If it kept the source's
        // references, changing an entry would change the template item instead.
        copy->set_toggle(toggle.Get());
        copy->set_rectTransform(Rect(item).Get());
        // An item without a text or image keeps that reference unset in the copy too, although the
        // child objects are made either way.
        if (Live(source.get_text().Get()))
            copy->set_text(text.Get());
        if (Live(source.get_image().Get()))
            copy->set_image(image.Get());
        return copy;
    }
    // Builds the list by hand: a root with the template's rectangle, canvas, raycaster and canvas
    // group, then a content object, then one item. The source must already carry a canvas, since
    // its sorting values are read without a check.
    Ref<ve::GameObject> CopyList(ve::GameObject& source)
    {
        GameObject& list = MakeUIObject("Copy", &m_Canvas->GetGameObject());
        Ref<ve::RectTransform> sourceRect = managed::As<ve::RectTransform>(source.get_transform().Get());
        CopyRect(*sourceRect, *Rect(list));
        Ref<ve::GameObject> copy = Shell<ve::GameObject>(&list);
        Ref<ve::Canvas> canvas = copy->AddComponent<ve::Canvas>();
        canvas->set_overrideSorting(true);
        // Order and layer come from the template's canvas, so a wrong value set there shows up in
        // the list, and the blocker's layer can be compared with it.
        canvas->set_sortingOrder(source.GetComponent<ve::Canvas>()->get_sortingOrder());
        canvas->set_sortingLayerID(source.GetComponent<ve::Canvas>()->get_sortingLayerID());
        copy->AddComponent<ui::GraphicRaycaster>();
        // The fade works on this group's alpha, which ListAlpha reads back.
        copy->AddComponent<ve::CanvasGroup>();
        // The template's first child has to be its content, as MakeDropdown arranges it.
        Ref<ve::RectTransform> sourceContent = managed::As<ve::RectTransform>(sourceRect->GetChild(0).Get());
        GameObject& content = MakeUIObject("Content", &list);
        CopyRect(*sourceContent, *Rect(content));
        // Passing true includes inactive objects in the search, so the item is found even when the
        // template is switched off.
        Ref<ui::DropdownListItem> item = source.GetComponentInChildren<ui::DropdownListItem>(true);
        CopyItem(*item, content);
        return copy;
    }

protected:
protected:
    void SetUp() override
    {
        // The base has to run first, because the lines below use m_Time and m_Canvas.
        ControlsTest::SetUp();
        // Function statics outlive a test, so the clock and the list of raised values start over
        // here. Otherwise one test's frames and events would leak into the next.
        DropdownRealtime() = 0.0;
        m_Time->SetRealtimeClock([] { return DropdownRealtime(); });
        DropdownFired().clear();
        s_Current = this;
        // The host canvas: 800 x 600 about its centre at the origin.
        Rect(m_Canvas->GetGameObject())->set_sizeDelta(ve::Vector2(800.0f, 600.0f));
    }

    void TearDown() override
    {
        // Cleared so that the pointer does not outlive the fixture it refers to.
        s_Current = nullptr;
        ControlsTest::TearDown();
    }

    // One frame: 1/16 s of both clocks.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The clock moves before the tick, so the frame already sees the new time. A sixteenth
            // of a second is exact in binary, so repeated steps add up without rounding: three of
            // them are exactly 0.1875.
            DropdownRealtime() += 1.0 / 16.0;
            Tick();
        }
    }

    // A 160 x 30 drop-down at (x, y) with a caption text and image, and a
    // template (160 x 150 below it) holding a 28-high content with one
    // 20-high item: a toggle with a text and an image on child objects.
    // The list is copied by hand unless `Control` is the drop-down itself.
    template <class Control = CopyingDropdown>
    DropdownParts MakeDropdown(float x = 0.0f, float y = 0.0f, TemplateFault fault = TemplateFault::None, GameObject* parent = nullptr,
                               float width = 160.0f)
    {
        DropdownParts parts;
        // The control is converted to the base type, so the same helper serves CopyingDropdown and
        // ui::Dropdown. The object stays inactive until Activate at the end, once the fields are
        // set.
        parts.dropdown = Ref<ui::Dropdown>(MakeControl<Control>("Dropdown", x, y, width, 30.0f, parent, false).Get());
        GameObject& root = ObjectOf(*parts.dropdown);
        parts.caption = MakeGraphic<ui::Text>(width, 30.0f, &root);
        parts.captionImage = MakeGraphic<ui::Image>(20.0f, 20.0f, &root);

        GameObject& listTemplate = MakeUIObject("Template", &root);
        parts.listTemplate = Rect(listTemplate);
        // The anchors span the parent's bottom edge and the pivot is at the top middle, so the
        // template hangs downwards. With a size delta of 0 on x it is as wide as the drop-down,
        // and the offset of 2 lifts its top edge 2 above the drop-down's bottom edge.
        parts.listTemplate->set_anchorMin(ve::Vector2(0.0f, 0.0f));
        parts.listTemplate->set_anchorMax(ve::Vector2(1.0f, 0.0f));
        parts.listTemplate->set_pivot(ve::Vector2(0.5f, 1.0f));
        parts.listTemplate->set_anchoredPosition(ve::Vector2(0.0f, 2.0f));
        parts.listTemplate->set_sizeDelta(ve::Vector2(0.0f, 150.0f));
        GameObject& content = MakeUIObject("Content", &listTemplate);
        Ref<ve::RectTransform> contentRect = Rect(content);
        // The content is anchored to the template's top edge at full width, so a change of its
        // height moves its lower edge and leaves the top where it is.
        contentRect->set_anchorMin(ve::Vector2(0.0f, 1.0f));
        contentRect->set_anchorMax(ve::Vector2(1.0f, 1.0f));
        contentRect->set_pivot(ve::Vector2(0.5f, 1.0f));
        contentRect->set_anchoredPosition(ve::Vector2(0.0f, 0.0f));
        contentRect->set_sizeDelta(ve::Vector2(0.0f, 28.0f));
        GameObject& item = MakeRenderer("Item", content).GetGameObject();
        Ref<ve::RectTransform> itemRect = Rect(item);
        // The item is centred on the content's middle. With 20 of 28 taken up, (28 - 20) / 2 = 4
        // remain above and below, and the expected list heights are built on these margins.
        itemRect->set_anchorMin(ve::Vector2(0.0f, 0.5f));
        itemRect->set_anchorMax(ve::Vector2(1.0f, 0.5f));
        itemRect->set_anchoredPosition(ve::Vector2(0.0f, 0.0f));
        itemRect->set_sizeDelta(ve::Vector2(0.0f, 20.0f));
        AddScript(item, ui::Image::StaticClass());
        // ToggleOnTemplate moves the toggle to the root and leaves the item without one. NoToggle
        // adds none at all. The other values give the item its toggle.
        if (fault == TemplateFault::ToggleOnTemplate)
            AddScript(listTemplate, ui::Toggle::StaticClass());
        else if (fault != TemplateFault::NoToggle)
            AddScript(item, ui::Toggle::StaticClass());
        Ref<ui::Text> itemText = MakeGraphic<ui::Text>(100.0f, 20.0f, &item);
        Ref<ui::Image> itemImage = MakeGraphic<ui::Image>(20.0f, 20.0f, &item);

        ui::Dropdown& dropdown = *parts.dropdown;
        // For Missing the reference stays null, and the template then also stays active because
        // the drop-down does not know of it.
        if (fault != TemplateFault::Missing)
            dropdown.m_Template = parts.listTemplate;
        dropdown.m_CaptionText = parts.caption;
        dropdown.m_CaptionImage = parts.captionImage;
        // The caption and its image are children of the drop-down, beside the template, so using
        // them as item parts breaks the rule that these lie on the item or below it.
        dropdown.m_ItemText = fault == TemplateFault::TextOutsideItem ? parts.caption : itemText;
        dropdown.m_ItemImage = fault == TemplateFault::ImageOutsideItem ? parts.captionImage : itemImage;
        // The callback captures nothing and writes to the shared list, so it does not depend on
        // the fixture or on this function's locals.
        dropdown.m_OnValueChanged->AddListener(ve::Events::EventCallback<int32_t>::Create([](int32_t v) { DropdownFired().push_back(v); }).Get());
        // Activation comes last, so the drop-down wakes with its template, caption and listener in
        // place. Afterwards a template it was given is inactive, which one of the tests checks
        // before any Show.
        root.Activate();
        return parts;
    }

    // Collects the texts in one managed list and adds them in a single call. An empty vector is
    // allowed and leaves the drop-down without options.
    static void AddTexts(ui::Dropdown& dropdown, std::vector<const char*> texts)
    {
        Ref<ui::Dropdown::StringList> list = managed::New<ui::Dropdown::StringList>();
        for (const char* text : texts)
            list->Add(managed::String::Create(text));
        dropdown.AddOptions(list.Get());
    }
    static std::string Caption(DropdownParts& parts) { return DropdownUtf8(parts.caption->get_text().Get()); }
    static std::string NameOf(ve::Component& component) { return DropdownUtf8(component.get_gameObject()->get_name().Get()); }
    // Both this and ListAlpha need a list that is there, because m_ListObject is dereferenced
    // directly.
    static Ref<ve::RectTransform> ListRect(ui::Dropdown& dropdown) { return managed::As<ve::RectTransform>(dropdown.m_ListObject->get_transform().Get()); }
    static float ListAlpha(ui::Dropdown& dropdown) { return dropdown.m_ListObject->GetComponent<ve::CanvasGroup>()->get_alpha(); }
    // Turns a vector into a pair so that EXPECT_EQ compares both components at once and exactly.
    static std::pair<float, float> Pair(ve::Vector2 v) { return {v.x, v.y}; }
    // False for a null reference and also for an object that has been destroyed while a managed
    // reference to it is still held. A plain null check would miss the second case.
    static bool Live(ve::Object* object) { return ve::Object::op_Implicit(object); }

    // Three options "A", "B", "C" with the value 1, the list shown.
    DropdownParts ShowThree(float x = 0.0f, float y = 0.0f)
    {
        // Value 1 is the middle of three options, so it differs from the initial 0 and the chosen
        // entry has a neighbour on both sides.
        DropdownParts parts = MakeDropdown(x, y);
        AddTexts(*parts.dropdown, {"A", "B", "C"});
        parts.dropdown->set_value(1);
        // Going from 0 to 1 raises an event, which is dropped here so that a test sees just what
        // happens after the list is shown.
        DropdownFired().clear();
        parts.dropdown->Show();
        return parts;
    }
    Ref<ve::Sprite> Sprite() { return MakeSprite(OpaqueTexture(4, 4), ve::Rect(0, 0, 4, 4)); }
    // Read from the canvas instead of written as a constant, so positions near an edge follow the
    // size given in SetUp: 300 here and 400 for the half width.
    float CanvasHalfHeight() { return Rect(m_Canvas->GetGameObject())->get_rect().get_height() * 0.5f; }
    float CanvasHalfWidth() { return Rect(m_Canvas->GetGameObject())->get_rect().get_width() * 0.5f; }
};

Ref<ve::GameObject> CopyingDropdown::CreateListObject(ve::GameObject* templateObject)
{
    return s_Current->CopyList(*templateObject);
}

Ref<ui::DropdownListItem> CopyingDropdown::CreateListItem(ui::DropdownListItem* itemTemplate)
{
    // The new entry becomes a sibling of the item it is copied from, so that item must have a
    // parent. This keeps the entries inside the content whose height the tests measure.
    ve::GameObject& parent = *managed::As<ve::Transform>(itemTemplate->get_transform().Get())->get_parent()->get_gameObject();
    return s_Current->CopyItem(*itemTemplate, DropdownTest::NativeObject(parent));
}

TEST_F(DropdownTest, SettingTheValueClampsToTheOptionsAndRaisesTheStoredValueOnce)
{
    struct Case
    {
        const char* name;
        int options;
        // Written straight into m_Value, past the setter, so the starting point raises no event
        // and is not clamped.
        int32_t start;
        int32_t set;
        int32_t stored;
        std::vector<int32_t> fired;
        const char* caption;
    };
    // In the first row 7 is clamped to the last index, 2, which differs from the start 0 and is
    // raised once as 2, not as 7. In the last row there is nothing to choose, so 2 becomes 0,
    // equal to the start, and nothing is raised.
    const Case cases[] = {
        {"beyond the last", 3, 0, 7, 2, {2}, "C"},
        {"below the first", 3, 1, -4, 0, {0}, "A"},
        {"inside", 3, 0, 1, 1, {1}, "B"},
        {"the current value", 3, 1, 1, 1, {}, "B"},
        {"no options", 0, 0, 2, 0, {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DropdownParts parts = MakeDropdown();
        const char* const texts[] = {"A", "B", "C"};
        // Takes the first c.options letters, which is an empty range for the case without options.
        AddTexts(*parts.dropdown, std::vector<const char*>(texts, texts + c.options));
        parts.dropdown->m_Value = c.start;
        // Writing the field directly does not touch the caption, so it is brought into line before
        // the setter is tried.
        parts.dropdown->RefreshCaption();
        DropdownFired().clear();
        // Cleared right before the call under test, so markers recorded during the set-up are not
        // counted.
        uitest::ProfilerMarkers().clear();
        parts.dropdown->set_value(c.set);
        EXPECT_EQ(parts.dropdown->get_value(), c.stored);
        EXPECT_EQ(DropdownFired(), c.fired);
        EXPECT_EQ(Caption(parts), c.caption);
        // One profiler marker is expected for each raised event and none when the value stays the
        // same. This is an ASSERT because the checks below index the first marker.
        ASSERT_EQ(uitest::ProfilerMarkers().size(), c.fired.size());
        if (!c.fired.empty())
        {
            EXPECT_EQ(uitest::ProfilerMarkers()[0].name, "Dropdown.onValueChanged");
            EXPECT_EQ(uitest::ProfilerMarkers()[0].object, parts.dropdown.Get());
        }
    }
}

TEST_F(DropdownTest, TheCaptionShowsTheClampedOptionAndHidesAnImageItLacks)
{
    DropdownParts parts = MakeDropdown();
    Ref<ve::Sprite> sprite = Sprite();
    Ref<ui::Dropdown::OptionList> data = managed::New<ui::Dropdown::OptionList>();
    // This option has a text and an image, the next two have a text alone, and the last one, made
    // from a sprite, has a null text.
    data->Add(managed::New<ui::DropdownOptionData>(managed::String::Create("A").Get(), sprite.Get()));
    parts.dropdown->AddOptions(data.Get());
    AddTexts(*parts.dropdown, {"B", "C"});
    Ref<ui::Dropdown::SpriteList> sprites = managed::New<ui::Dropdown::SpriteList>();
    sprites->Add(sprite);
    parts.dropdown->AddOptions(sprites.Get());

    // The three forms append in order.
    Ref<ui::Dropdown::OptionList> options = parts.dropdown->get_options();
    ASSERT_EQ(options->GetCount(), 4);
    const char* const texts[] = {"A", "B", "C", "<null>"};
    const bool images[] = {true, false, false, true};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(DropdownUtf8(options->GetItem(i)->get_text().Get()), texts[i]);
        EXPECT_EQ(options->GetItem(i)->get_image().Get() == sprite.Get(), images[i]);
    }
    // No refresh is called by the test up to here: adding options has to update the caption by
    // itself.
    EXPECT_EQ(Caption(parts), "A");
    EXPECT_TRUE(parts.captionImage->get_enabled());
    EXPECT_EQ(parts.captionImage->get_sprite().Get(), sprite.Get());

    struct Case
    {
        int32_t value;
        const char* caption;
        bool imageShown;
    };
    // Value 9 is clamped to index 3, the option made from a sprite, whose null text shows as an
    // empty caption beside its image. Value -2 is clamped to 0, and option 1 has no sprite, so the
    // caption image is switched off.
    const Case cases[] = {{1, "B", false}, {9, "", true}, {-2, "A", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        parts.dropdown->m_Value = c.value;
        parts.dropdown->RefreshCaption();
        EXPECT_EQ(Caption(parts), c.caption);
        EXPECT_EQ(parts.captionImage->get_enabled(), c.imageShown);
    }

    parts.dropdown->ClearOptions();
    EXPECT_EQ(parts.dropdown->get_options()->GetCount(), 0);
    // Clearing the options must not leave the last option's text and image standing in the
    // caption.
    EXPECT_EQ(Caption(parts), "");
    EXPECT_FALSE(parts.captionImage->get_enabled());
}

TEST_F(DropdownTest, ATemplateThatFailsItsChecksLogsOnEveryShowAndShowsNothing)
{
    struct Case
    {
        TemplateFault fault;
        const char* error;
    };
    const Case cases[] = {
        {TemplateFault::Missing, "error: Drop-down has no template."},
        {TemplateFault::NoToggle, "error: Drop-down template has no toggle for its item below it."},
        {TemplateFault::ToggleOnTemplate, "error: Drop-down template has no toggle for its item below it."},
        {TemplateFault::TextOutsideItem, "error: Drop-down template item text is not on the item or below it."},
        {TemplateFault::ImageOutsideItem, "error: Drop-down template item image is not on the item or below it."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        DropdownParts parts = MakeDropdown(0.0f, 0.0f, c.fault);
        AddTexts(*parts.dropdown, {"A", "B"});
        uitest::ApiLogWatch log;
        // Shown twice, because a refused template must not be remembered as checked: the second
        // call has to run the checks and log again.
        parts.dropdown->Show();
        parts.dropdown->Show();
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{c.error, c.error}));
        // The log entry points at the object to look at: the drop-down if it has no template,
        // otherwise the template.
        ve::Object* context = c.fault == TemplateFault::Missing ? static_cast<ve::Object*>(parts.dropdown.Get()) : parts.listTemplate.Get();
        EXPECT_EQ(log.Contexts(), (std::vector<ve::Object*>{context, context}));
        EXPECT_FALSE(Live(parts.dropdown->m_ListObject.Get()));
        EXPECT_FALSE(Live(parts.dropdown->m_Blocker.Get()));
        // A template that was assigned is hidden even when it is refused. In the Missing case it
        // is still active because no reference leads to it.
        EXPECT_EQ(parts.listTemplate->get_gameObject()->get_activeSelf(), c.fault == TemplateFault::Missing);
        // Takes this case's drop-down out of play before the next one is built at the same place.
        // The other loops end in the same way.
        parts.dropdown->get_gameObject()->SetActive(false);
    }
}

TEST_F(DropdownTest, AValidTemplateGetsItsItemAndSortingCanvasAndStaysInactive)
{
    DropdownParts parts = MakeDropdown();
    // Already hidden before the first Show, as a result of activating the drop-down.
    EXPECT_FALSE(parts.listTemplate->get_gameObject()->get_activeSelf());
    AddTexts(*parts.dropdown, {"A"});
    uitest::ApiLogWatch log;
    parts.dropdown->Show();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(parts.dropdown->m_ValidTemplate);
    Ref<ve::GameObject> templateObject = parts.listTemplate->get_gameObject();
    EXPECT_FALSE(templateObject->get_activeSelf());
    Ref<ve::Canvas> canvas = templateObject->GetComponent<ve::Canvas>();
    ASSERT_TRUE(Live(canvas.Get()));
    EXPECT_TRUE(canvas->get_overrideSorting());
    // The blocker is expected one below this order, so the two numbers belong together.
    EXPECT_EQ(canvas->get_sortingOrder(), 30000);
    EXPECT_TRUE(Live(templateObject->GetComponent<ui::GraphicRaycaster>().Get()));
    EXPECT_TRUE(Live(templateObject->GetComponent<ve::CanvasGroup>().Get()));
    // The list item script was not added by MakeDropdown. The drop-down puts it on the object that
    // carries the toggle and fills in its references when it checks the template.
    Ref<ui::DropdownListItem> item = templateObject->GetComponentInChildren<ui::DropdownListItem>(true);
    ASSERT_TRUE(Live(item.Get()));
    EXPECT_EQ(NameOf(*item), "Item");
    EXPECT_EQ(item->get_text().Get(), parts.dropdown->m_ItemText.Get());
    EXPECT_EQ(item->get_image().Get(), parts.dropdown->m_ItemImage.Get());
    EXPECT_EQ(item->get_toggle().Get(), item->get_gameObject()->GetComponent<ui::Toggle>().Get());
    // The two getters return different static types, so both sides are converted to the common
    // base before the pointers are compared.
    EXPECT_EQ(static_cast<ve::Object*>(item->get_rectTransform().Get()), static_cast<ve::Object*>(item->get_transform().Get()));
}

TEST_F(DropdownTest, ShowBuildsOneEntryPerOptionWithTheChosenOneOnAndJoinedNavigation)
{
    // The event system has to exist before the list is shown, since showing it also selects the
    // chosen entry.
    Ref<ev::EventSystem> system = MakeSystem();
    DropdownParts parts = ShowThree();
    ui::Dropdown& dropdown = *parts.dropdown;
    ASSERT_TRUE(Live(dropdown.m_ListObject.Get()));
    EXPECT_EQ(DropdownUtf8(dropdown.m_ListObject->get_name().Get()), "Option List");
    EXPECT_EQ(static_cast<ve::Object*>(dropdown.m_ListObject->get_transform()->get_transform().Get()) != nullptr, true);
    ASSERT_EQ(dropdown.m_Items->GetCount(), 3);
    const char* const names[] = {"Entry 0 - A", "Entry 1 - B", "Entry 2 - C"};
    // Heights of the entries' middles above the content's bottom edge. The content is 68 high, so
    // the first lies at 68 - 4 - 10 = 54 and each further one 20 lower.
    const float positions[] = {54.0f, 34.0f, 14.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Ref<ui::DropdownListItem> item = dropdown.m_Items->GetItem(i);
        EXPECT_EQ(NameOf(*item), names[i]);
        // The prefix "Entry 0 - " is 10 characters long, so the rest of the name is the option's
        // text.
        EXPECT_EQ(DropdownUtf8(item->get_text()->get_text().Get()), std::string(names[i]).substr(10));
        EXPECT_EQ(item->get_toggle()->get_isOn(), i == 1);
        Ref<ve::RectTransform> rect = item->get_rectTransform();
        EXPECT_EQ(rect->get_anchorMin().y, 0.0f);
        EXPECT_EQ(rect->get_anchorMax().y, 0.0f);
        EXPECT_EQ(rect->get_anchoredPosition().y, positions[i]);
        EXPECT_EQ(rect->get_sizeDelta().y, 20.0f);
        // The options were added as plain texts, so the entry's image has no sprite to show and is
        // switched off.
        EXPECT_FALSE(item->get_image()->get_enabled());
    }
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), dropdown.m_Items->GetItem(1)->get_gameObject().Get());
    ui::Navigation first = dropdown.m_Items->GetItem(0)->get_toggle()->get_navigation();
    ui::Navigation last = dropdown.m_Items->GetItem(2)->get_toggle()->get_navigation();
    EXPECT_EQ(first.get_mode(), ui::Navigation::Mode::Explicit);
    // Down and right both lead to the next entry, up and left to the previous one, so the list can
    // be walked with either axis.
    EXPECT_EQ(first.get_selectOnDown().Get(), dropdown.m_Items->GetItem(1)->get_toggle().Get());
    EXPECT_EQ(first.get_selectOnRight().Get(), dropdown.m_Items->GetItem(1)->get_toggle().Get());
    EXPECT_EQ(last.get_mode(), ui::Navigation::Mode::Explicit);
    EXPECT_EQ(last.get_selectOnUp().Get(), dropdown.m_Items->GetItem(1)->get_toggle().Get());
    EXPECT_EQ(last.get_selectOnLeft().Get(), dropdown.m_Items->GetItem(1)->get_toggle().Get());
    // The last entry has no successor: navigation does not wrap around to the first.
    EXPECT_FALSE(Live(last.get_selectOnDown().Get()));

    // 3 entries of 20 plus the item's offsets of 4 above and below; the
    // 150-high copy shrinks to it.
    Ref<ve::RectTransform> content = managed::As<ve::RectTransform>(dropdown.m_Items->GetItem(0)->get_rectTransform()->get_parent().Get());
    EXPECT_EQ(content->get_sizeDelta().y, 68.0f);
    EXPECT_EQ(ListRect(dropdown)->get_rect().get_height(), 68.0f);
    EXPECT_EQ(ListRect(dropdown)->get_sizeDelta().y, 68.0f);
    EXPECT_FALSE(parts.listTemplate->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(dropdown.m_ListObject->get_activeSelf());
}

TEST_F(DropdownTest, TheDropdownsOwnCopiesOfTheTemplateMakeTheList)
{
    Ref<ev::EventSystem> system = MakeSystem();
    // Naming ui::Dropdown as the control leaves its own creation hooks in place, so here the
    // engine's copying of objects and the remapping of references inside them are under test.
    DropdownParts parts = MakeDropdown<ui::Dropdown>();
    ui::Dropdown& dropdown = *parts.dropdown;
    AddTexts(dropdown, {"A", "B", "C"});
    dropdown.set_value(1);
    LogCapture log;
    dropdown.Show();
    EXPECT_EQ(log.Count(), 0u);

    ASSERT_TRUE(Live(dropdown.m_ListObject.Get()));
    EXPECT_EQ(DropdownUtf8(dropdown.m_ListObject->get_name().Get()), "Option List");
    EXPECT_TRUE(Live(dropdown.m_ListObject->GetComponent<ve::Canvas>().Get()));
    ASSERT_EQ(dropdown.m_Items->GetCount(), 3);
    const char* const names[] = {"Entry 0 - A", "Entry 1 - B", "Entry 2 - C"};
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Ref<ui::DropdownListItem> item = dropdown.m_Items->GetItem(i);
        EXPECT_EQ(NameOf(*item), names[i]);
        ASSERT_TRUE(Live(item->get_toggle().Get()));
        ASSERT_TRUE(Live(item->get_text().Get()));
        // The toggle must sit on the entry itself. A reference that still led to the template's
        // toggle would be alive as well, and only this comparison tells them apart.
        EXPECT_EQ(static_cast<ve::Object*>(item->get_toggle()->get_gameObject().Get()), static_cast<ve::Object*>(item->get_gameObject().Get()));
        EXPECT_EQ(DropdownUtf8(item->get_text()->get_text().Get()), std::string(names[i]).substr(10));
        EXPECT_EQ(item->get_toggle()->get_isOn(), i == 1);
        EXPECT_TRUE(Live(item->get_gameObject()->GetComponent<ui::Image>().Get()));
    }
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), dropdown.m_Items->GetItem(1)->get_gameObject().Get());
    EXPECT_FALSE(parts.listTemplate->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(dropdown.m_ListObject->get_activeSelf());
}

TEST_F(DropdownTest, AFactoryDropdownListsItsEntriesOneBelowTheOtherInAContentOfTheirHeight)
{
    Ref<ev::EventSystem> system = MakeSystem();
    // No template is built by hand here: the factory supplies the template, the caption and three
    // options, and the drop-down makes its own copies.
    Ref<ve::GameObject> root = ui::DefaultControls::CreateDropdown(ui::DefaultControls::Resources());
    ui::DefaultControls::SetParentAndAlign(root.Get(), Shell<ve::GameObject>(&m_Canvas->GetGameObject()).Get());
    Ref<ui::Dropdown> dropdown = root->GetComponent<ui::Dropdown>();
    dropdown->set_value(1);
    LogCapture log;
    dropdown->Show();
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_TRUE(Live(dropdown->m_ListObject.Get()));
    ASSERT_EQ(dropdown->m_Items->GetCount(), 3);

    // The 28-high content holds its 20-high item 4 in from each edge, so 3
    // entries need 68; the 150-high list shrinks to it and hangs 2 above the
    // drop-down's bottom edge (the 160 x 30 drop-down sits at the middle).
    Ref<ve::RectTransform> list = ListRect(*dropdown);
    Ref<ve::RectTransform> content = managed::As<ve::RectTransform>(dropdown->m_Items->GetItem(0)->get_rectTransform()->get_parent().Get());
    EXPECT_EQ(content->get_sizeDelta().y, 68.0f);
    EXPECT_EQ(content->get_rect().get_height(), 68.0f);
    EXPECT_EQ(list->get_rect().get_height(), 68.0f);
    EXPECT_EQ(list->get_rect().get_width(), 160.0f);
    EXPECT_EQ(Pair(list->get_pivot()), Pair(ve::Vector2(0.5f, 1.0f)));
    // The list's pivot is on its top edge, so its position is that edge: 15 down from the
    // drop-down's middle to its bottom, then 2 back up, gives 13 below.
    EXPECT_EQ(list->get_position().y, managed::As<ve::Transform>(root->get_transform().Get())->get_position().y - 13.0f);
    const char* const names[] = {"Entry 0 - Option 1", "Entry 1 - Option 2", "Entry 2 - Option 3"};
    const float anchored[] = {54.0f, 34.0f, 14.0f};
    // From the list's top: the content's top is the list's, the entries'
    // middles 14, 34 and 54 below it.
    const float below[] = {14.0f, 34.0f, 54.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Ref<ui::DropdownListItem> item = dropdown->m_Items->GetItem(i);
        EXPECT_EQ(NameOf(*item), names[i]);
        EXPECT_EQ(item->get_toggle()->get_isOn(), i == 1);
        Ref<ve::RectTransform> rect = item->get_rectTransform();
        EXPECT_EQ(rect->get_anchoredPosition().y, anchored[i]);
        EXPECT_EQ(rect->get_rect().get_height(), 20.0f);
        // The entries are 18 narrower than the 160-wide list.
        EXPECT_EQ(rect->get_rect().get_width(), 142.0f);
        // World positions are compared as well as anchored ones, so entries that had the right
        // offsets inside a misplaced content would still be noticed.
        EXPECT_EQ(rect->get_position().y, list->get_position().y - below[i]);
        EXPECT_EQ(DropdownUtf8(item->get_text()->get_text().Get()), std::string(names[i]).substr(10));
    }
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), dropdown->m_Items->GetItem(1)->get_gameObject().Get());
}

TEST_F(DropdownTest, AListThatWouldLeaveTheHostCanvasIsFlippedOnThatAxisOnly)
{
    struct Case
    {
        const char* name;
        bool nearBottom;
        bool nearRight;
        float pivotX;
        float pivotY;
    };
    const Case cases[] = {
        {"fits", false, false, 0.5f, 1.0f},
        {"below the canvas", true, false, 0.5f, 0.0f},
        {"right of the canvas", false, true, 0.5f, 1.0f},
        {"both", true, true, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Near the bottom y is -300 + 40 = -260, which leaves 40 below that point for a list 68
        // high. Near the right edge x is 400 - 20 = 380, which leaves 20 for the half of the
        // 160-wide list that lies on that side.
        const float y = c.nearBottom ? -CanvasHalfHeight() + 40.0f : 0.0f;
        const float x = c.nearRight ? CanvasHalfWidth() - 20.0f : 0.0f;
        DropdownParts parts = ShowThree(x, y);
        ASSERT_TRUE(Live(parts.dropdown->m_ListObject.Get()));
        Ref<ve::RectTransform> list = ListRect(*parts.dropdown);
        EXPECT_EQ(list->get_pivot().y, c.pivotY);
        // A flip on y moves the anchors from the bottom edge to the top, turns the pivot from 1 to
        // 0 and negates the offset, so the list stands above the drop-down with the same overlap
        // of 2.
        EXPECT_EQ(list->get_anchorMin().y, c.nearBottom ? 1.0f : 0.0f);
        EXPECT_EQ(list->get_anchoredPosition().y, c.nearBottom ? -2.0f : 2.0f);
        // The list spans the drop-down's width: a flip on x mirrors its
        // anchors and pivot about the middle, which leaves them as they are.
        EXPECT_EQ(list->get_pivot().x, c.pivotX);
        EXPECT_EQ(list->get_anchorMin().x, 0.0f);
        EXPECT_EQ(list->get_anchorMax().x, 1.0f);
        parts.dropdown->get_gameObject()->SetActive(false);
    }
}

TEST_F(DropdownTest, ANarrowListPastTheRightEdgeIsFlippedToTheLeft)
{
    struct Case
    {
        const char* name;
        // A factor and not a position: 0 puts the drop-down in the middle and 1 puts it 50 from
        // the canvas's right edge.
        float x;
        float anchorMinX;
        float anchorMaxX;
        float pivotX;
        float positionX;
    };
    // A 200-wide list hung from the drop-down's left edge, pivot on its left.
    const Case cases[] = {
        {"fits", 0.0f, 0.0f, 0.0f, 0.0f, 5.0f},
        {"past the right edge", 1.0f, 1.0f, 1.0f, 1.0f, -5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With factor 1 the 60-wide drop-down is centred at 350 and spans 320 to 380. A list
        // starting 5 inside its left edge would reach from 325 to 525, past the canvas edge at
        // 400. Flipped, it ends at 375 and starts at 175.
        DropdownParts parts = MakeDropdown(c.x * (CanvasHalfWidth() - 50.0f), 0.0f, TemplateFault::None, nullptr, 60.0f);
        // The template is given its new shape after the drop-down is active but before Show, which
        // is when the list is made from it.
        parts.listTemplate->set_anchorMin(ve::Vector2(0.0f, 0.0f));
        parts.listTemplate->set_anchorMax(ve::Vector2(0.0f, 0.0f));
        parts.listTemplate->set_pivot(ve::Vector2(0.0f, 1.0f));
        parts.listTemplate->set_anchoredPosition(ve::Vector2(5.0f, 2.0f));
        parts.listTemplate->set_sizeDelta(ve::Vector2(200.0f, 150.0f));
        AddTexts(*parts.dropdown, {"A"});
        parts.dropdown->Show();
        ASSERT_TRUE(Live(parts.dropdown->m_ListObject.Get()));
        Ref<ve::RectTransform> list = ListRect(*parts.dropdown);
        EXPECT_EQ(list->get_anchorMin().x, c.anchorMinX);
        EXPECT_EQ(list->get_anchorMax().x, c.anchorMaxX);
        EXPECT_EQ(list->get_pivot().x, c.pivotX);
        EXPECT_EQ(list->get_anchoredPosition().x, c.positionX);
        // The one-entry list fits below, so the flip on x must leave y alone.
        EXPECT_EQ(list->get_pivot().y, 1.0f);
        parts.dropdown->get_gameObject()->SetActive(false);
    }
}

TEST_F(DropdownTest, TheListFadesInOverUnscaledTimeAndTheBlockerLiesJustBelowIt)
{
    Ref<ev::EventSystem> system = MakeSystem();
    // With the time scale at 0, a fade that ran on scaled time would never move.
    m_Time->SetTimeScale(0.0f);
    DropdownParts parts = ShowThree();
    ui::Dropdown& dropdown = *parts.dropdown;
    // Steps of 1/16 s over 0.15 s: the first is taken as the tween starts.
    const float alphas[] = {0.0625f / 0.15f, 0.125f / 0.15f, 1.0f, 1.0f};
    // The alpha is read before each step. The first two values are about 0.417 and 0.833, and the
    // third would be 0.1875 / 0.15 = 1.25, which is held at 1.
    for (float alpha : alphas)
    {
        EXPECT_FLOAT_EQ(ListAlpha(dropdown), alpha);
        Step();
    }

    ASSERT_TRUE(Live(dropdown.m_Blocker.Get()));
    // A reference of its own, because the drop-down's field no longer leads to a live blocker
    // after the click below.
    Ref<ve::GameObject> blocker = dropdown.m_Blocker;
    EXPECT_EQ(DropdownUtf8(blocker->get_name().Get()), "List Blocker");
    Ref<ve::RectTransform> blockerRect = managed::As<ve::RectTransform>(blocker->get_transform().Get());
    EXPECT_EQ(static_cast<ve::Object*>(blockerRect->get_parent().Get()), Shell<ve::Object>(&m_Canvas->GetGameObject().GetTransform()).Get());
    // Anchored to all four edges with no size of its own, the blocker covers the whole canvas
    // whatever its size.
    EXPECT_EQ(Pair(blockerRect->get_anchorMin()), Pair(ve::Vector2(0.0f, 0.0f)));
    EXPECT_EQ(Pair(blockerRect->get_anchorMax()), Pair(ve::Vector2(1.0f, 1.0f)));
    EXPECT_EQ(Pair(blockerRect->get_sizeDelta()), Pair(ve::Vector2(0.0f, 0.0f)));
    Ref<ve::Canvas> blockerCanvas = blocker->GetComponent<ve::Canvas>();
    Ref<ve::Canvas> listCanvas = dropdown.m_ListObject->GetComponent<ve::Canvas>();
    EXPECT_TRUE(blockerCanvas->get_overrideSorting());
    // One below the list's 30000, so a click on an entry reaches the entry, while a click beside
    // the list lands on the blocker.
    EXPECT_EQ(blockerCanvas->get_sortingOrder(), 29999);
    EXPECT_EQ(blockerCanvas->get_sortingLayerID(), listCanvas->get_sortingLayerID());
    Ref<ui::Image> blockerImage = blocker->GetComponent<ui::Image>();
    EXPECT_EQ(Rgba(blockerImage->get_color()), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));

    // Nothing drawn, but a target of the raycaster on the blocker's own
    // canvas, through the canvas renderer that gives it a depth.
    EXPECT_TRUE(blockerImage->get_raycastTarget());
    EXPECT_TRUE(Live(blocker->GetComponent<ve::CanvasRenderer>().Get()));
    EXPECT_TRUE(Live(blocker->GetComponent<ui::GraphicRaycaster>().Get()));
    Ref<ev::PointerEventData> pointer = Pointer(system.Get());
    // Its click closes the list without a change.
    blocker->GetComponent<ui::Button>()->OnPointerClick(pointer.Get());
    EXPECT_FALSE(Live(dropdown.m_Blocker.Get()));
    EXPECT_EQ(dropdown.get_value(), 1);
    EXPECT_TRUE(DropdownFired().empty());
    // The selection goes back to the drop-down, since the entry that held it is on its way out.
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), dropdown.get_gameObject().Get());
}

TEST_F(DropdownTest, ShowDoesNothingWithoutACanvasAboveOrWhileAListIsThere)
{
    // An object that is not placed under the host canvas, so the drop-down finds no canvas above
    // it. Unlike a faulty template, this must pass without a log line.
    GameObject& loose = MakeUIObject("Loose");
    DropdownParts parts = MakeDropdown(0.0f, 0.0f, TemplateFault::None, &loose);
    AddTexts(*parts.dropdown, {"A"});
    {
        uitest::ApiLogWatch log;
        parts.dropdown->Show();
        EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_FALSE(Live(parts.dropdown->m_ListObject.Get()));
    EXPECT_FALSE(Live(parts.dropdown->m_Blocker.Get()));

    DropdownParts shown = ShowThree();
    Ref<ve::GameObject> list = shown.dropdown->m_ListObject;
    Ref<ve::GameObject> blocker = shown.dropdown->m_Blocker;
    shown.dropdown->Show();
    // The same objects after a second Show mean that nothing was rebuilt, and the entry count
    // shows that nothing was added to the open list.
    EXPECT_EQ(shown.dropdown->m_ListObject.Get(), list.Get());
    EXPECT_EQ(shown.dropdown->m_Blocker.Get(), blocker.Get());
    EXPECT_EQ(shown.dropdown->m_Items->GetCount(), 3);
    // Fading out: the list is still there, so nothing opens.
    shown.dropdown->Hide();
    shown.dropdown->Show();
    EXPECT_EQ(shown.dropdown->m_ListObject.Get(), list.Get());
    // Hide removed the blocker at once. A new one here would mean that Show had partly run while
    // the old list was still fading.
    EXPECT_FALSE(Live(shown.dropdown->m_Blocker.Get()));
}

TEST_F(DropdownTest, ChoosingAnEntrySetsTheValueOnceAndClosesTheList)
{
    struct Case
    {
        const char* name;
        int32_t entry;
        int32_t value;
        std::vector<int32_t> fired;
    };
    const Case cases[] = {
        {"another entry", 2, 2, {2}},
        {"the chosen entry", 1, 1, {}},
    };
    Ref<ev::EventSystem> system = MakeSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DropdownParts parts = ShowThree();
        ui::Dropdown& dropdown = *parts.dropdown;
        Ref<ui::Toggle> toggle = dropdown.m_Items->GetItem(c.entry)->get_toggle();
        toggle->OnPointerClick(Pointer(system.Get()).Get());
        EXPECT_EQ(dropdown.get_value(), c.value);
        EXPECT_EQ(DropdownFired(), c.fired);
        // Turns the value into its letter, for example 'A' + 2 = 'C'.
        EXPECT_EQ(Caption(parts), std::string(1, static_cast<char>('A' + c.value)));
        EXPECT_FALSE(Live(dropdown.m_Blocker.Get()));
        // The list outlives the choice because it fades out first, while the blocker is gone at
        // once and no longer covers the canvas.
        EXPECT_TRUE(Live(dropdown.m_ListObject.Get()));
        EXPECT_EQ(system->get_currentSelectedGameObject().Get(), dropdown.get_gameObject().Get());
        parts.dropdown->get_gameObject()->SetActive(false);
    }
}

TEST_F(DropdownTest, CancelOnAnEntryOrTheDropdownClosesTheList)
{
    Ref<ev::EventSystem> system = MakeSystem();
    for (bool onEntry : {true, false})
    {
        SCOPED_TRACE(onEntry ? "entry" : "drop-down");
        DropdownParts parts = ShowThree();
        Ref<ev::BaseEventData> data = managed::New<ev::BaseEventData>(system.Get());
        // Cancel on an entry has to find its way up to the drop-down that owns the list, so both
        // routes must end in the same state.
        if (onEntry)
            parts.dropdown->m_Items->GetItem(0)->OnCancel(data.Get());
        else
            parts.dropdown->OnCancel(data.Get());
        EXPECT_FALSE(Live(parts.dropdown->m_Blocker.Get()));
        // Three steps are 0.1875 s, past the 0.15 s fade, so the list has to be gone after them.
        Step(3);
        EXPECT_FALSE(Live(parts.dropdown->m_ListObject.Get()));
        EXPECT_EQ(parts.dropdown->get_value(), 1);
        EXPECT_TRUE(DropdownFired().empty());
        parts.dropdown->get_gameObject()->SetActive(false);
    }
}

TEST_F(DropdownTest, TheListGoesAfterTheFadeOfRealTimeAndThenOpensAgain)
{
    Ref<ev::EventSystem> system = MakeSystem();
    // The same frame counts must hold at scale 1 and at scale 0, which shows that the removal
    // waits for real time.
    for (float scale : {1.0f, 0.0f})
    {
        SCOPED_TRACE(scale);
        m_Time->SetTimeScale(scale);
        DropdownParts parts = ShowThree();
        ui::Dropdown& dropdown = *parts.dropdown;
        // Lets the fade-in finish, so the alpha below 1 seen later comes from the fade-out.
        Step(3);
        // Kept apart from the drop-down's field, so the test can tell a field that was let go from
        // an object that is really destroyed.
        Ref<ve::GameObject> list = dropdown.m_ListObject;
        dropdown.Hide();
        EXPECT_FALSE(Live(dropdown.m_Blocker.Get()));
        // 1/16 and 2/16 s have not reached 0.15 s; 3/16 s has.
        Step(2);
        EXPECT_TRUE(Live(dropdown.m_ListObject.Get()));
        EXPECT_LT(ListAlpha(dropdown), 1.0f);
        Step();
        EXPECT_FALSE(Live(dropdown.m_ListObject.Get()));
        EXPECT_EQ(dropdown.m_Items->GetCount(), 0);
        // One more frame is allowed for the old list object itself to go after the drop-down has
        // let go of it.
        Step();
        EXPECT_FALSE(Live(list.Get()));
        dropdown.Show();
        EXPECT_TRUE(Live(dropdown.m_ListObject.Get()));
        EXPECT_EQ(dropdown.m_Items->GetCount(), 3);
        dropdown.get_gameObject()->SetActive(false);
    }
}

TEST_F(DropdownTest, HidingWhileInactiveRemovesTheListAtOnceSoItOpensAgain)
{
    Ref<ev::EventSystem> system = MakeSystem();
    DropdownParts parts = ShowThree();
    ui::Dropdown& dropdown = *parts.dropdown;
    Ref<ve::GameObject> list = dropdown.m_ListObject;
    Ref<ve::GameObject> blocker = dropdown.m_Blocker;
    // Deactivated first, so that Hide cannot count on a fade running on the drop-down. If it
    // waited for one, the old list would stay in place and keep the next Show from opening
    // anything.
    dropdown.get_gameObject()->SetActive(false);
    dropdown.Hide();
    EXPECT_FALSE(Live(dropdown.m_ListObject.Get()));
    EXPECT_FALSE(Live(dropdown.m_Blocker.Get()));
    EXPECT_EQ(dropdown.m_Items->GetCount(), 0);
    // The drop-down's fields are cleared at once, but the objects behind them are checked after a
    // frame.
    Step();
    EXPECT_FALSE(Live(list.Get()));
    EXPECT_FALSE(Live(blocker.Get()));

    dropdown.get_gameObject()->SetActive(true);
    dropdown.Show();
    ASSERT_TRUE(Live(dropdown.m_ListObject.Get()));
    // The reopened list has to be a new object and not the old one brought back.
    EXPECT_NE(dropdown.m_ListObject.Get(), list.Get());
    EXPECT_EQ(dropdown.m_Items->GetCount(), 3);
}

TEST_F(DropdownTest, AClickOrASubmitOnTheDropdownShowsTheList)
{
    Ref<ev::EventSystem> system = MakeSystem();
    for (bool submit : {false, true})
    {
        SCOPED_TRACE(submit ? "submit" : "click");
        DropdownParts parts = MakeDropdown();
        AddTexts(*parts.dropdown, {"A", "B"});
        // The pointer and the submit action are separate entry points that must both open the list
        // with all its options.
        if (submit)
            parts.dropdown->OnSubmit(managed::New<ev::BaseEventData>(system.Get()).Get());
        else
            parts.dropdown->OnPointerClick(Pointer(system.Get()).Get());
        EXPECT_TRUE(Live(parts.dropdown->m_ListObject.Get()));
        EXPECT_EQ(parts.dropdown->m_Items->GetCount(), 2);
        parts.dropdown->get_gameObject()->SetActive(false);
    }
}

TEST_F(DropdownTest, HoveringAnEntrySelectsIt)
{
    Ref<ev::EventSystem> system = MakeSystem();
    DropdownParts parts = ShowThree();
    // Entry 2 is hovered because showing the list has already selected entry 1, so the check can
    // pass only if the hover moves the selection.
    Ref<ui::DropdownListItem> item = parts.dropdown->m_Items->GetItem(2);
    item->OnPointerEnter(Pointer(system.Get()).Get());
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), item->get_gameObject().Get());
}
} // namespace
