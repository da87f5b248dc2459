#include <string>
#include <vector>

#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/DefaultControls.h"
#include "ScriptingApi/UI/RawImage.h"
#include "ScriptingApi/UI/Scrollbar.h"
#include "ScriptingApi/UI/Slider.h"
#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/UI/Toggle.h"

namespace
{
using namespace uicontroltest;
using Controls = ui::DefaultControls;

enum class Kind
{
    None,
    Image,
    RawImage,
    Text,
};
// Which of the resources' sprites an image carries.
enum class SpriteRole
{
    None,
    Standard,
    Background,
    Knob,
    Checkmark,
};

struct V2
{
    float x, y;
};
struct RGBA
{
    float r, g, b, a;
};

constexpr RGBA kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr RGBA kPanel{1.0f, 1.0f, 1.0f, 0.392f};
constexpr RGBA kTextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};

// One object of a built tree, in depth-first order; parent -1 is the root's
// (none).
struct Node
{
    const char* name;
    int parent;
    V2 sizeDelta, anchorMin, anchorMax, pivot, anchoredPosition, offsetMin, offsetMax;
    Kind kind;
    SpriteRole sprite;
    bool sliced;
    RGBA color;
    const char* text;
    ve::TextAnchor align = ve::TextAnchor::UpperLeft;
};

using Builder = managed::Ref<ve::GameObject> (*)(Controls::Resources);
struct TreeCase
{
    const char* builder;
    Builder build;
    std::vector<Node> nodes;
};

constexpr V2 kCentre{0.5f, 0.5f};
constexpr V2 kZero{0.0f, 0.0f};
constexpr V2 kOne{1.0f, 1.0f};

const std::vector<TreeCase>& TreeCases()
{
    static const std::vector<TreeCase> s_Cases = {
        {"CreatePanel", &Controls::CreatePanel,
         {{"Panel", -1, kZero, kZero, kOne, kCentre, kZero, kZero, kZero, Kind::Image, SpriteRole::Background, true, kPanel, nullptr}}},
        {"CreateButton",
         &Controls::CreateButton,
         {{"Button", -1, {160, 30}, kCentre, kCentre, kCentre, kZero, {-80, -15}, {80, 15}, Kind::Image, SpriteRole::Standard, true, kWhite, nullptr},
          {"Text", 0, kZero, kZero, kOne, kCentre, kZero, kZero, kZero, Kind::Text, SpriteRole::None, false, kTextColor, "Button",
           ve::TextAnchor::MiddleCenter}}},
        {"CreateText",
         &Controls::CreateText,
         {{"Text", -1, {160, 30}, kCentre, kCentre, kCentre, kZero, {-80, -15}, {80, 15}, Kind::Text, SpriteRole::None, false, kTextColor, "Text"}}},
        {"CreateImage",
         &Controls::CreateImage,
         {{"Image", -1, {100, 100}, kCentre, kCentre, kCentre, kZero, {-50, -50}, {50, 50}, Kind::Image, SpriteRole::None, false, kWhite, nullptr}}},
        {"CreateRawImage",
         &Controls::CreateRawImage,
         {{"Raw Image", -1, {100, 100}, kCentre, kCentre, kCentre, kZero, {-50, -50}, {50, 50}, Kind::RawImage, SpriteRole::None, false, kWhite,
           nullptr}}},
        // The fill's and the handle's anchors are the slider's own, driven
        // from its value (0 of 0..1).
        {"CreateSlider",
         &Controls::CreateSlider,
         {{"Slider", -1, {160, 20}, kCentre, kCentre, kCentre, kZero, {-80, -10}, {80, 10}, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Back", 0, kZero, {0, 0.25f}, {1, 0.75f}, kCentre, kZero, kZero, kZero, Kind::Image, SpriteRole::Background, true, kWhite, nullptr},
          {"Fill Zone", 0, {-20, 0}, {0, 0.25f}, {1, 0.75f}, kCentre, {-5, 0}, {5, 0}, {-15, 0}, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Fill", 2, {10, 0}, kZero, {0, 1}, kCentre, kZero, {-5, 0}, {5, 0}, Kind::Image, SpriteRole::Standard, true, kWhite, nullptr},
          {"Handle Zone", 0, {-20, 0}, kZero, kOne, kCentre, kZero, {10, 0}, {-10, 0}, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Handle", 4, {20, 0}, kZero, {0, 1}, kCentre, kZero, {-10, 0}, {10, 0}, Kind::Image, SpriteRole::Knob, false, kWhite, nullptr}}},
        // The handle's anchors are the scrollbar's, from its value 0 and
        // size 0.2.
        {"CreateScrollbar",
         &Controls::CreateScrollbar,
         {{"Scrollbar", -1, {160, 20}, kCentre, kCentre, kCentre, kZero, {-80, -10}, {80, 10}, Kind::Image, SpriteRole::Background, true, kWhite,
           nullptr},
          {"Slide Zone", 0, {-20, -20}, kZero, kOne, kCentre, kZero, {10, 10}, {-10, -10}, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Handle", 1, {20, 20}, kZero, {0.2f, 1}, kCentre, kZero, {-10, -10}, {10, 10}, Kind::Image, SpriteRole::Standard, true, kWhite,
           nullptr}}},
        {"CreateToggle",
         &Controls::CreateToggle,
         {{"Toggle", -1, {160, 30}, kCentre, kCentre, kCentre, kZero, {-80, -15}, {80, 15}, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Back", 0, {20, 20}, {0, 1}, {0, 1}, kCentre, {10, -10}, {0, -20}, {20, 0}, Kind::Image, SpriteRole::Standard, true, kWhite, nullptr},
          {"Check", 1, {20, 20}, kCentre, kCentre, kCentre, kZero, {-10, -10}, {10, 10}, Kind::Image, SpriteRole::Checkmark, false, kWhite, nullptr},
          {"Label", 0, {-28, -3}, kZero, kOne, kCentre, {9, -0.5f}, {23, 1}, {-5, -2}, Kind::Text, SpriteRole::None, false, kTextColor, "Toggle"}}},
    };
    return s_Cases;
}

class DefaultControlsTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        Texture2D& texture = OpaqueTexture(8, 8);
        const ve::Rect rect(0, 0, 8, 8);
        m_Full.standard = MakeSprite(texture, rect, ve::Vector4(2, 2, 2, 2));
        m_Full.background = MakeSprite(texture, rect, ve::Vector4(1, 1, 1, 1));
        m_Full.inputField = MakeSprite(texture, rect);
        m_Full.knob = MakeSprite(texture, rect);
        m_Full.checkmark = MakeSprite(texture, rect);
        m_Full.dropdown = MakeSprite(texture, rect);
        m_Full.mask = MakeSprite(texture, rect);
        m_BuiltinFont = ve::Resources::GetBuiltinResource<ve::Font>(managed::String::Create("Arial.ttf").Get());
    }

    ve::Sprite* SpriteFor(SpriteRole role, bool full)
    {
        if (!full)
            return nullptr;
        switch (role)
        {
        case SpriteRole::Standard: return m_Full.standard.Get();
        case SpriteRole::Background: return m_Full.background.Get();
        case SpriteRole::Knob: return m_Full.knob.Get();
        case SpriteRole::Checkmark: return m_Full.checkmark.Get();
        case SpriteRole::None: break;
        }
        return nullptr;
    }

    // Built and parented under the canvas, which takes it down with it.
    Ref<ve::GameObject> Build(Builder build, const Controls::Resources& resources)
    {
        Ref<ve::GameObject> root = build(resources);
        Controls::SetParentAndAlign(root.Get(), ManagedCanvas().Get());
        return root;
    }
    Ref<ve::GameObject> ManagedCanvas() { return Shell<ve::GameObject>(&m_Canvas->GetGameObject()); }

    static Ref<ve::Transform> TransformOf(ve::GameObject& go) { return managed::As<ve::Transform>(go.get_transform().Get()); }
    static Ref<ve::RectTransform> RectOf(ve::GameObject& go) { return managed::As<ve::RectTransform>(go.get_transform().Get()); }
    static void Flatten(ve::GameObject& go, std::vector<Ref<ve::GameObject>>& out)
    {
        out.push_back(Ref<ve::GameObject>(&go));
        Ref<ve::Transform> transform = TransformOf(go);
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            Flatten(*transform->GetChild(i)->get_gameObject(), out);
    }
    static std::vector<Ref<ve::GameObject>> Tree(ve::GameObject& root)
    {
        std::vector<Ref<ve::GameObject>> out;
        Flatten(root, out);
        return out;
    }
    static std::string Utf8(managed::String* s) { return s != nullptr ? managed::String::ToUTF8(s).c_str() : std::string("<null>"); }
    // The object named so among the tree (the first in depth-first order).
    static Ref<ve::GameObject> Find(ve::GameObject& root, const char* name)
    {
        for (const Ref<ve::GameObject>& go : Tree(root))
            if (Utf8(go->get_name().Get()) == name)
                return go;
        return nullptr;
    }

    void ExpectTree(const TreeCase& c, bool full)
    {
        uitest::ApiLogWatch log;
        Ref<ve::GameObject> root = Build(c.build, full ? m_Full : Controls::Resources());
        // Drawn at once under the canvas, with nothing logged. The rectangles
        // are computed first: a rect transform works its rectangle out when
        // first asked and then reports its new size, which during the
        // graphic stage would queue a graphic that is being rebuilt.
        for (const Ref<ve::GameObject>& go : Tree(*root))
            RectOf(*go)->get_rect();
        Frame();
        EXPECT_EQ(log.Lines(), std::vector<std::string>()) << c.builder;
        const std::vector<Ref<ve::GameObject>> objects = Tree(*root);
        ASSERT_EQ(objects.size(), c.nodes.size());
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const Node& n = c.nodes[i];
            ve::GameObject& go = *objects[i];
            SCOPED_TRACE(std::string(c.builder) + " " + n.name + (full ? " (sprites)" : " (no sprites)"));
            EXPECT_EQ(Utf8(go.get_name().Get()), n.name);
            Ref<ve::Transform> parent = TransformOf(go)->get_parent();
            if (n.parent < 0)
                EXPECT_EQ(parent.Get(), TransformOf(*ManagedCanvas()).Get());
            else
                EXPECT_EQ(parent.Get(), TransformOf(*objects[static_cast<size_t>(n.parent)]).Get());
            Ref<ve::RectTransform> rect = RectOf(go);
            ASSERT_TRUE(rect);
            const auto expect2 = [](const char* what, ve::Vector2 got, V2 want)
            {
                EXPECT_FLOAT_EQ(got.x, want.x) << what;
                EXPECT_FLOAT_EQ(got.y, want.y) << what;
            };
            expect2("sizeDelta", rect->get_sizeDelta(), n.sizeDelta);
            expect2("anchorMin", rect->get_anchorMin(), n.anchorMin);
            expect2("anchorMax", rect->get_anchorMax(), n.anchorMax);
            expect2("pivot", rect->get_pivot(), n.pivot);
            expect2("anchoredPosition", rect->get_anchoredPosition(), n.anchoredPosition);
            expect2("offsetMin", rect->get_offsetMin(), n.offsetMin);
            expect2("offsetMax", rect->get_offsetMax(), n.offsetMax);

            Ref<ui::Graphic> graphic = go.GetComponent<ui::Graphic>();
            Ref<ui::Image> image = go.GetComponent<ui::Image>();
            Ref<ui::Text> text = go.GetComponent<ui::Text>();
            switch (n.kind)
            {
            case Kind::None: EXPECT_FALSE(graphic); break;
            case Kind::Image:
                ASSERT_TRUE(image);
                EXPECT_EQ(image->get_sprite().Get(), SpriteFor(n.sprite, full));
                EXPECT_EQ(image->get_type(), n.sliced ? ui::Image::ImageType::Sliced : ui::Image::ImageType::Simple);
                break;
            case Kind::RawImage:
                ASSERT_TRUE(go.GetComponent<ui::RawImage>());
                EXPECT_FALSE(go.GetComponent<ui::RawImage>()->get_texture());
                break;
            case Kind::Text:
                ASSERT_TRUE(text);
                EXPECT_EQ(Utf8(text->get_text().Get()), n.text);
                // Without a built-in font in this program the lookup
                // answers null; the text still asks for it.
                EXPECT_EQ(text->get_font().Get(), m_BuiltinFont.Get());
                EXPECT_EQ(text->get_alignment(), n.align);
                break;
            }
            if (n.kind != Kind::None)
            {
                ASSERT_TRUE(graphic);
                EXPECT_TRUE(go.GetComponent<ve::CanvasRenderer>());
                const ve::Color color = graphic->get_color();
                EXPECT_FLOAT_EQ(color.r, n.color.r);
                EXPECT_FLOAT_EQ(color.g, n.color.g);
                EXPECT_FLOAT_EQ(color.b, n.color.b);
                EXPECT_FLOAT_EQ(color.a, n.color.a);
            }
        }
    }

    Controls::Resources m_Full;
    Ref<ve::Font> m_BuiltinFont;
};

TEST_F(DefaultControlsTest, EveryBuilderMakesItsTreeWithTheGivenSprites)
{
    for (const TreeCase& c : TreeCases())
        ExpectTree(c, true);
}

TEST_F(DefaultControlsTest, EmptyResourcesStillBuildTheFullTreesWithoutSprites)
{
    for (const TreeCase& c : TreeCases())
        ExpectTree(c, false);
}
TEST_F(DefaultControlsTest, ControlsAreWiredToTheirOwnPartsWithDefaultColours)
{
    Ref<ve::GameObject> button = Build(&Controls::CreateButton, m_Full);
    Ref<ve::GameObject> slider = Build(&Controls::CreateSlider, m_Full);
    Ref<ve::GameObject> scrollbar = Build(&Controls::CreateScrollbar, m_Full);
    Ref<ve::GameObject> toggle = Build(&Controls::CreateToggle, m_Full);

    Ref<ui::Button> b = button->GetComponent<ui::Button>();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->get_targetGraphic().Get(), button->GetComponent<ui::Image>().Get());

    Ref<ui::Slider> s = slider->GetComponent<ui::Slider>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get_fillRect().Get(), RectOf(*Find(*slider, "Fill")).Get());
    EXPECT_EQ(s->get_handleRect().Get(), RectOf(*Find(*slider, "Handle")).Get());
    EXPECT_EQ(s->get_targetGraphic().Get(), Find(*slider, "Handle")->GetComponent<ui::Image>().Get());
    EXPECT_EQ(s->get_direction(), ui::Slider::Direction::LeftToRight);

    Ref<ui::Scrollbar> bar = scrollbar->GetComponent<ui::Scrollbar>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->get_handleRect().Get(), RectOf(*Find(*scrollbar, "Handle")).Get());
    EXPECT_EQ(bar->get_targetGraphic().Get(), Find(*scrollbar, "Handle")->GetComponent<ui::Image>().Get());
    EXPECT_EQ(bar->get_direction(), ui::Scrollbar::Direction::LeftToRight);

    Ref<ui::Toggle> t = toggle->GetComponent<ui::Toggle>();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->get_isOn());
    EXPECT_EQ(t->get_targetGraphic().Get(), Find(*toggle, "Back")->GetComponent<ui::Image>().Get());
    EXPECT_EQ(t->graphic.Get(), Find(*toggle, "Check")->GetComponent<ui::Image>().Get());

    const ui::Selectable* controls[] = {b.Get(), s.Get(), bar.Get(), t.Get()};
    for (const ui::Selectable* control : controls)
    {
        EXPECT_TRUE(control->get_colors().Equals(ui::ColorBlock::get_defaultColorBlock()));
        EXPECT_EQ(control->get_transition(), ui::Selectable::Transition::ColorTint);
    }
}

TEST_F(DefaultControlsTest, ParentingUnderACanvasGivesTheWholeTreeItsLayer)
{
    ManagedCanvas()->set_layer(5);
    Controls::SetParentAndAlign(nullptr, ManagedCanvas().Get());
    for (const TreeCase& c : TreeCases())
    {
        SCOPED_TRACE(c.builder);
        Ref<ve::GameObject> root = c.build(m_Full);
        // No parent: nothing changes, the root stays unparented.
        Controls::SetParentAndAlign(root.Get(), nullptr);
        EXPECT_FALSE(TransformOf(*root)->get_parent());
        for (const Ref<ve::GameObject>& go : Tree(*root))
            EXPECT_EQ(go->get_layer(), 0);
        Controls::SetParentAndAlign(root.Get(), ManagedCanvas().Get());
        for (const Ref<ve::GameObject>& go : Tree(*root))
            EXPECT_EQ(go->get_layer(), 5) << Utf8(go->get_name().Get());
    }
}

TEST_F(DefaultControlsTest, SetDefaultTextValuesGivesTheTextColourAndTheDefaultFont)
{
    Ref<ve::GameObject> go = Controls::CreateUIObject(managed::String::Create("Plain").Get(), ManagedCanvas().Get());
    Ref<ui::Text> text = go->AddComponent<ui::Text>();
    text->set_color(ve::Color(1.0f, 0.0f, 0.0f, 0.5f));
    Controls::SetDefaultTextValues(text.Get());
    EXPECT_FLOAT_EQ(text->get_color().r, kTextColor.r);
    EXPECT_FLOAT_EQ(text->get_color().g, kTextColor.g);
    EXPECT_FLOAT_EQ(text->get_color().b, kTextColor.b);
    EXPECT_FLOAT_EQ(text->get_color().a, 1.0f);
    EXPECT_EQ(text->get_font().Get(), m_BuiltinFont.Get());
    EXPECT_EQ(TransformOf(*go)->get_parent().Get(), TransformOf(*ManagedCanvas()).Get());
}

int g_DefaultButtonClicks = 0;
std::vector<bool>& DefaultToggleValues()
{
    static std::vector<bool> s_Values;
    return s_Values;
}
std::vector<float>& DefaultSliderValues()
{
    static std::vector<float> s_Values;
    return s_Values;
}

TEST_F(DefaultControlsTest, BuiltControlsAnswerPointerEventsAtOnce)
{
    Ref<ev::EventSystem> system = MakeSystem();
    g_DefaultButtonClicks = 0;
    DefaultToggleValues().clear();
    DefaultSliderValues().clear();
    Ref<ui::Button> button = Build(&Controls::CreateButton, m_Full)->GetComponent<ui::Button>();
    Ref<ui::Toggle> toggle = Build(&Controls::CreateToggle, m_Full)->GetComponent<ui::Toggle>();
    Ref<ui::Slider> slider = Build(&Controls::CreateSlider, m_Full)->GetComponent<ui::Slider>();
    button->get_onClick()->AddListener(ve::Events::EventCallback<>::Create([] { ++g_DefaultButtonClicks; }).Get());
    toggle->onValueChanged->AddListener(ve::Events::EventCallback<bool>::Create([](bool v) { DefaultToggleValues().push_back(v); }).Get());
    slider->get_onValueChanged()->AddListener(ve::Events::EventCallback<float>::Create([](float v) { DefaultSliderValues().push_back(v); }).Get());

    button->OnPointerClick(Pointer(system.Get()).Get());
    toggle->OnPointerClick(Pointer(system.Get()).Get());
    // The handle zone spans 140 of the slider's 160 around its centre: 35
    // right of the centre is three quarters along.
    slider->OnPointerDown(PressAt(system.Get(), At(*slider, 35.0f, 0.0f)).Get());

    EXPECT_EQ(g_DefaultButtonClicks, 1);
    EXPECT_EQ(DefaultToggleValues(), std::vector<bool>({false}));
    EXPECT_EQ(DefaultSliderValues(), std::vector<float>({0.75f}));
}
} // namespace
