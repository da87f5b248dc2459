/*
 * Builds each default control and compares the resulting object tree, node by node, with a table
 * of expected names, parents, rectangles, graphics and colours. The same table serves with a full
 * set of sprites, with no sprites, and for the check that layers spread through a tree. Further
 * tests follow the references between a control and its own parts, let scroll bars hide and
 * return, and send pointer events to controls just built. Trees are flattened depth first, so the
 * order of the rows in the table is part of what is checked. Built roots are parented under the
 * fixture's canvas, which takes them down with it.
 */
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/DefaultControls.h"
#include "ScriptingApi/UI/Dropdown.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UI/RawImage.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Scrollbar.h"
#include "ScriptingApi/UI/Slider.h"
#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/UI/Toggle.h"

namespace
{
using namespace uicontroltest;
using Controls = ui::DefaultControls;

// Which graphic a node must carry; None means that no graphic of any type may be on the object.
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
    // An image with this role must have no sprite even when all resources are given, as with the
    // plain image and the dropdown item's back.
    None,
    Standard,
    Background,
    Knob,
    Checkmark,
    InputField,
    Dropdown,
    Mask,
};

// Plain aggregates stand in for the engine's vector and colour here, so the table can be written
// with nested braces and the shared values can be constexpr.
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
// Written as fractions of 255 because the colour is given in bytes; 50 / 255 is about 0.196.
constexpr RGBA kTextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
// The text colour at half opacity, for the input field's prompt.
constexpr RGBA kPromptColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 0.5f};
constexpr RGBA kItemBack{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};

// One object of a built tree, in depth-first order; parent -1 is the root's
// (none).
struct Node
{
    const char* name;
    // An index into the same node list. A parent comes before its children in depth-first order,
    // so it is smaller than the node's own index.
    int parent;
    // The offsets follow from the other values: offsetMin is anchoredPosition - sizeDelta * pivot,
    // and offsetMax is anchoredPosition + sizeDelta * (1 - pivot). For the toggle's label, size
    // (-28, -3) at (9, -0.5) with a centred pivot gives (9 + 14, -0.5 + 1.5) = (23, 1) and (9 -
    // 14, -0.5 - 1.5) = (-5, -2). A changed size or position therefore needs its offsets changed
    // in the same row.
    V2 sizeDelta, anchorMin, anchorMax, pivot, anchoredPosition, offsetMin, offsetMax;
    Kind kind;
    SpriteRole sprite;
    // Read for images only, and expected whether or not a sprite is present.
    bool sliced;
    // Not compared for Kind::None, where the value is just a filler.
    RGBA color;
    // Read for text nodes only, and must not be null there; the other rows pass nullptr.
    const char* text;
    // Last and defaulted, so rows with upper-left text, or with none, can leave it off.
    ve::TextAnchor align = ve::TextAnchor::UpperLeft;
};

using Builder = managed::Ref<ve::GameObject> (*)(Controls::Resources);
// The name is used in failure messages only; the function pointer is what gets called.
struct TreeCase
{
    const char* builder;
    Builder build;
    std::vector<Node> nodes;
    // What drawing it logs once parented.
    std::vector<std::string> log = {};
};

// This program's default graphic material has no stencil properties, so a
// shown mask says so for its own image and for the graphic clipped by it.
constexpr const char* kNoStencilWarning = "warning: Material Default UI Material cannot be used with a mask: its shader has no _StencilRef property.";

// Equal anchors pin an object to a point and make sizeDelta its real size; anchors kZero to kOne
// stretch it over its parent, and sizeDelta is then the difference from the parent's size.
constexpr V2 kCentre{0.5f, 0.5f};
constexpr V2 kZero{0.0f, 0.0f};
constexpr V2 kOne{1.0f, 1.0f};

// Rows must stand in the order Flatten produces: an object, then each child with everything below
// it. In the dropdown the item's three children therefore come before the scrollbar, although that
// belongs to the template further up. Inserting a row shifts the parent indices of the rows after
// it.
const std::vector<TreeCase>& TreeCases()
{
    // Built once and handed out by reference, since several tests walk the whole table.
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
        {"CreateInputField",
         &Controls::CreateInputField,
         {{"Input Field", -1, {160, 30}, kCentre, kCentre, kCentre, kZero, {-80, -15}, {80, 15}, Kind::Image, SpriteRole::InputField, true, kWhite,
           nullptr},
          {"Prompt", 0, {-20, -13}, kZero, kOne, kCentre, {0, -0.5f}, {10, 6}, {-10, -7}, Kind::Text, SpriteRole::None, false, kPromptColor,
           "Type here..."},
          {"Text", 0, {-20, -13}, kZero, kOne, kCentre, {0, -0.5f}, {10, 6}, {-10, -7}, Kind::Text, SpriteRole::None, false, kTextColor, ""}}},
        // The template stays inactive, so its scroll rect drives nothing:
        // the view keeps its own size. The scrollbar is turned to fill
        // upwards with its layout flipped.
        {"CreateDropdown",
         &Controls::CreateDropdown,
         {{"Dropdown", -1, {160, 30}, kCentre, kCentre, kCentre, kZero, {-80, -15}, {80, 15}, Kind::Image, SpriteRole::Standard, true, kWhite, nullptr},
          {"Label", 0, {-35, -13}, kZero, kOne, kCentre, {-7.5f, -0.5f}, {10, 6}, {-25, -7}, Kind::Text, SpriteRole::None, false, kTextColor, "Option 1",
           ve::TextAnchor::MiddleLeft},
          {"Arrow", 0, {20, 20}, {1, 0.5f}, {1, 0.5f}, kCentre, {-15, 0}, {-25, -10}, {-5, 10}, Kind::Image, SpriteRole::Dropdown, false, kWhite, nullptr},
          {"Template", 0, {0, 150}, kZero, {1, 0}, {0.5f, 1}, {0, 2}, {0, -148}, {0, 2}, Kind::Image, SpriteRole::Standard, true, kWhite, nullptr},
          {"View", 3, {-18, 0}, kZero, kOne, {0, 1}, kZero, kZero, {-18, 0}, Kind::Image, SpriteRole::Mask, true, kWhite, nullptr},
          {"Content", 4, {0, 28}, {0, 1}, kOne, {0.5f, 1}, kZero, {0, -28}, kZero, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Item", 5, {0, 20}, {0, 0.5f}, {1, 0.5f}, kCentre, kZero, {0, -10}, {0, 10}, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Item Back", 6, kZero, kZero, kOne, kCentre, kZero, kZero, kZero, Kind::Image, SpriteRole::None, false, kItemBack, nullptr},
          {"Item Check", 6, {20, 20}, {0, 0.5f}, {0, 0.5f}, kCentre, {10, 0}, {0, -10}, {20, 10}, Kind::Image, SpriteRole::Checkmark, false, kWhite,
           nullptr},
          {"Item Label", 6, {-30, -3}, kZero, kOne, kCentre, {5, -0.5f}, {20, 1}, {-10, -2}, Kind::Text, SpriteRole::None, false, kTextColor, "Option 1",
           ve::TextAnchor::MiddleLeft},
          {"Scrollbar", 3, {20, 0}, {1, 0}, kOne, kOne, kZero, {-20, 0}, kZero, Kind::Image, SpriteRole::Background, true, kWhite, nullptr},
          {"Slide Zone", 10, {-20, -20}, kZero, kOne, kCentre, kZero, {10, 10}, {-10, -10}, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Handle", 11, {20, 20}, kZero, {1, 0.2f}, kCentre, kZero, {-10, -10}, {10, 10}, Kind::Image, SpriteRole::Standard, true, kWhite, nullptr}}},
        // The content (300 high in a view 200 high, as wide as the view)
        // needs only the vertical bar: the horizontal one hides itself, the
        // view and the hidden bar give the vertical one its width less the
        // spacing, and its handle covers the top two thirds.
        {"CreateScrollView",
         &Controls::CreateScrollView,
         {{"Scroll View", -1, {200, 200}, kCentre, kCentre, kCentre, kZero, {-100, -100}, {100, 100}, Kind::Image, SpriteRole::Background, true, kPanel,
           nullptr},
          {"View", 0, {-17, 0}, kZero, kOne, {0, 1}, kZero, kZero, {-17, 0}, Kind::Image, SpriteRole::Mask, true, kWhite, nullptr},
          {"Content", 1, {0, 300}, {0, 1}, kOne, {0, 1}, kZero, {0, -300}, kZero, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Horizontal Bar", 0, {-17, 20}, kZero, {1, 0}, kZero, kZero, kZero, {-17, 20}, Kind::Image, SpriteRole::Background, true, kWhite, nullptr},
          {"Slide Zone", 3, {-20, -20}, kZero, kOne, kCentre, kZero, {10, 10}, {-10, -10}, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Handle", 4, {20, 20}, kZero, {1, 1}, kCentre, kZero, {-10, -10}, {10, 10}, Kind::Image, SpriteRole::Standard, true, kWhite, nullptr},
          {"Vertical Bar", 0, {20, 0}, {1, 0}, kOne, kOne, kZero, {-20, 0}, kZero, Kind::Image, SpriteRole::Background, true, kWhite, nullptr},
          {"Slide Zone", 6, {-20, -20}, kZero, kOne, kCentre, kZero, {10, 10}, {-10, -10}, Kind::None, SpriteRole::None, false, kWhite, nullptr},
          {"Handle", 7, {20, 20}, {0, 1.0f / 3.0f}, kOne, kCentre, kZero, {-10, -10}, {10, 10}, Kind::Image, SpriteRole::Standard, true, kWhite, nullptr}},
         {kNoStencilWarning, kNoStencilWarning}},
    };
    return s_Cases;
}

class DefaultControlsTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        // Goes first, because the base fixture provides the canvas and the objects that the
        // sprites and trees need.
        ControlsTest::SetUp();
        Texture2D& texture = OpaqueTexture(8, 8);
        const ve::Rect rect(0, 0, 8, 8);
        // Each role gets a sprite object of its own over the same texture area, so comparing
        // pointers tells the roles apart although they would look alike. Only the standard and
        // background sprites are given a border.
        m_Full.standard = MakeSprite(texture, rect, ve::Vector4(2, 2, 2, 2));
        m_Full.background = MakeSprite(texture, rect, ve::Vector4(1, 1, 1, 1));
        m_Full.inputField = MakeSprite(texture, rect);
        m_Full.knob = MakeSprite(texture, rect);
        m_Full.checkmark = MakeSprite(texture, rect);
        m_Full.dropdown = MakeSprite(texture, rect);
        m_Full.mask = MakeSprite(texture, rect);
        // The same lookup a text's default font is compared with. The result may be null, and then
        // the tests expect null from the texts as well.
        m_BuiltinFont = ve::Resources::GetBuiltinResource<ve::Font>(managed::String::Create("Arial.ttf").Get());
    }

    // Without the full resources each role answers null, so one table row serves both runs.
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
        case SpriteRole::InputField: return m_Full.inputField.Get();
        case SpriteRole::Dropdown: return m_Full.dropdown.Get();
        case SpriteRole::Mask: return m_Full.mask.Get();
        // Leaves the switch for the null at the end, which is what an image without a sprite is
        // compared with.
        case SpriteRole::None: break;
        }
        return nullptr;
    }

    // Built and parented under the canvas, which takes it down with it.
    Ref<ve::GameObject> Build(Builder build, const Controls::Resources& resources)
    {
        // The builder returns an unparented root. Parenting it under the canvas is a separate
        // step, which the layer test takes by hand.
        Ref<ve::GameObject> root = build(resources);
        Controls::SetParentAndAlign(root.Get(), ManagedCanvas().Get());
        return root;
    }
    Ref<ve::GameObject> ManagedCanvas() { return Shell<ve::GameObject>(&m_Canvas->GetGameObject()); }

    static Ref<ve::Transform> TransformOf(ve::GameObject& go) { return managed::As<ve::Transform>(go.get_transform().Get()); }
    static Ref<ve::RectTransform> RectOf(ve::GameObject& go) { return managed::As<ve::RectTransform>(go.get_transform().Get()); }
    // Adds the object before its children and takes the children in sibling order, which gives the
    // depth-first order of the node table. It walks transforms, so inactive objects such as the
    // dropdown's template are included.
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
    // Null becomes a visible marker, so a missing text cannot pass for the empty text expected in
    // the input field.
    static std::string Utf8(managed::String* s) { return s != nullptr ? managed::String::ToUTF8(s).c_str() : std::string("<null>"); }
    // The object named so among the tree (the first in depth-first order).
    static Ref<ve::GameObject> Find(ve::GameObject& root, const char* name)
    {
        // Names must match in full, so "View" does not find the root "Scroll View". Where a name
        // occurs twice the first one wins: "Handle" in a scroll view is the horizontal bar's.
        for (const Ref<ve::GameObject>& go : Tree(root))
            if (Utf8(go->get_name().Get()) == name)
                return go;
        // Callers use the result without a check, so a name that is not in the tree would end in a
        // null reference rather than in a failed expectation.
        return nullptr;
    }

    void ExpectTree(const TreeCase& c, bool full)
    {
        // Opened before the build, so messages from building and parenting count as well as those
        // from drawing.
        uitest::ApiLogWatch log;
        // Default-constructed resources carry no sprites, which is the other half of what the
        // table is run against.
        Ref<ve::GameObject> root = Build(c.build, full ? m_Full : Controls::Resources());
        // Drawn at once under the canvas, logging only what the case says. The rectangles
        // are computed first: a rect transform works its rectangle out when
        // first asked and then reports its new size, which during the
        // graphic stage would queue a graphic that is being rebuilt.
        for (const Ref<ve::GameObject>& go : Tree(*root))
            RectOf(*go)->get_rect();
        // Needed before anything is compared: some expected values, such as the scroll view's
        // narrowed view and its handle's anchors, are the result of the layout of a drawn frame.
        Frame();
        EXPECT_EQ(log.Lines(), c.log) << c.builder;
        // Flattened again after the frame, so the list compared is the tree as it stands once
        // drawn.
        const std::vector<Ref<ve::GameObject>> objects = Tree(*root);
        // Asserted, because the loop uses one index for both lists.
        ASSERT_EQ(objects.size(), c.nodes.size());
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const Node& n = c.nodes[i];
            ve::GameObject& go = *objects[i];
            // Names the builder, the node and the run, since the checks below are shared by all
            // trees.
            SCOPED_TRACE(std::string(c.builder) + " " + n.name + (full ? " (sprites)" : " (no sprites)"));
            EXPECT_EQ(Utf8(go.get_name().Get()), n.name);
            Ref<ve::Transform> parent = TransformOf(go)->get_parent();
            // The root has no parent row and must sit under the canvas. Other nodes are compared
            // with the object at the parent's index, which has already been checked as it comes
            // earlier in the list.
            if (n.parent < 0)
                EXPECT_EQ(parent.Get(), TransformOf(*ManagedCanvas()).Get());
            else
                EXPECT_EQ(parent.Get(), TransformOf(*objects[static_cast<size_t>(n.parent)]).Get());
            Ref<ve::RectTransform> rect = RectOf(go);
            // Asserted, because the comparisons below read through it.
            ASSERT_TRUE(rect);
            const auto expect2 = [](const char* what, ve::Vector2 got, V2 want)
            {
                // Compared with a small tolerance, as values such as 1/3 or an offset worked out
                // from a pivot are rounded floats.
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

            // Asking for the base class finds an Image, a RawImage or a Text alike, so this one
            // lookup serves the colour check and the check that no graphic is present.
            Ref<ui::Graphic> graphic = go.GetComponent<ui::Graphic>();
            Ref<ui::Image> image = go.GetComponent<ui::Image>();
            Ref<ui::Text> text = go.GetComponent<ui::Text>();
            switch (n.kind)
            {
            case Kind::None: EXPECT_FALSE(graphic); break;
            case Kind::Image:
                ASSERT_TRUE(image);
                // Compares the sprite object itself, so an image given the wrong one of the
                // resources fails here even though all of them cover the same texture.
                EXPECT_EQ(image->get_sprite().Get(), SpriteFor(n.sprite, full));
                // Expected in both runs: an image that is to be sliced has that type even when it
                // has no sprite to slice.
                EXPECT_EQ(image->get_type(), n.sliced ? ui::Image::ImageType::Sliced : ui::Image::ImageType::Simple);
                break;
            case Kind::RawImage:
                ASSERT_TRUE(go.GetComponent<ui::RawImage>());
                // A raw image starts without a texture in both runs, as the resources' sprites are
                // not for it.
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
                // Each graphic needs a canvas renderer on its own object to be drawn, so the
                // builder must have provided one.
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

// Besides shape and sprites, this fixes what each tree logs in its first frame: nothing, except
// for the two mask warnings of the scroll view.
TEST_F(DefaultControlsTest, EveryBuilderMakesItsTreeWithTheGivenSprites)
{
    for (const TreeCase& c : TreeCases())
        ExpectTree(c, true);
}

// Missing sprites may change nothing but the sprites: the same sizes, anchors, image types,
// colours and log lines are expected.
TEST_F(DefaultControlsTest, EmptyResourcesStillBuildTheFullTreesWithoutSprites)
{
    for (const TreeCase& c : TreeCases())
        ExpectTree(c, false);
}
// Checks the references inside each tree, which the node table cannot show: a control could have
// all its parts and still point to none of them, or to those of another control.
TEST_F(DefaultControlsTest, ControlsAreWiredToTheirOwnPartsWithDefaultColours)
{
    Ref<ve::GameObject> button = Build(&Controls::CreateButton, m_Full);
    // The slider and the scrollbar both contain a "Handle". Find searches below one root, so
    // neither can be taken for the other.
    Ref<ve::GameObject> slider = Build(&Controls::CreateSlider, m_Full);
    Ref<ve::GameObject> scrollbar = Build(&Controls::CreateScrollbar, m_Full);
    Ref<ve::GameObject> toggle = Build(&Controls::CreateToggle, m_Full);

    Ref<ui::Button> b = button->GetComponent<ui::Button>();
    ASSERT_TRUE(b);
    // The button's target graphic is the image on its own object, not the text below it.
    EXPECT_EQ(b->get_targetGraphic().Get(), button->GetComponent<ui::Image>().Get());

    Ref<ui::Slider> s = slider->GetComponent<ui::Slider>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get_fillRect().Get(), RectOf(*Find(*slider, "Fill")).Get());
    EXPECT_EQ(s->get_handleRect().Get(), RectOf(*Find(*slider, "Handle")).Get());
    // A slider tints its handle and not its fill: with the ColorTint transition the target graphic
    // is what takes the colour of the control's state.
    EXPECT_EQ(s->get_targetGraphic().Get(), Find(*slider, "Handle")->GetComponent<ui::Image>().Get());
    EXPECT_EQ(s->get_direction(), ui::Slider::Direction::LeftToRight);

    Ref<ui::Scrollbar> bar = scrollbar->GetComponent<ui::Scrollbar>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->get_handleRect().Get(), RectOf(*Find(*scrollbar, "Handle")).Get());
    // As with the slider, the handle is tinted and not the bar behind it.
    EXPECT_EQ(bar->get_targetGraphic().Get(), Find(*scrollbar, "Handle")->GetComponent<ui::Image>().Get());
    EXPECT_EQ(bar->get_direction(), ui::Scrollbar::Direction::LeftToRight);

    Ref<ui::Toggle> t = toggle->GetComponent<ui::Toggle>();
    ASSERT_TRUE(t);
    // A toggle is built switched on; the pointer test at the end relies on this when it expects a
    // first click to give false.
    EXPECT_TRUE(t->get_isOn());
    EXPECT_EQ(t->get_targetGraphic().Get(), Find(*toggle, "Back")->GetComponent<ui::Image>().Get());
    // Two different images: the back takes the state's tint, while the check is the one shown or
    // hidden with the toggle's value.
    EXPECT_EQ(t->graphic.Get(), Find(*toggle, "Check")->GetComponent<ui::Image>().Get());

    // Held by their common base, as the colours and the transition belong to every selectable.
    const ui::Selectable* controls[] = {b.Get(), s.Get(), bar.Get(), t.Get()};
    for (const ui::Selectable* control : controls)
    {
        EXPECT_TRUE(control->get_colors().Equals(ui::ColorBlock::get_defaultColorBlock()));
        EXPECT_EQ(control->get_transition(), ui::Selectable::Transition::ColorTint);
    }
}

TEST_F(DefaultControlsTest, InputFieldDropdownAndScrollViewAreWiredToTheirOwnParts)
{
    Ref<ve::GameObject> inputField = Build(&Controls::CreateInputField, m_Full);
    Ref<ve::GameObject> dropdown = Build(&Controls::CreateDropdown, m_Full);
    Ref<ve::GameObject> scrollView = Build(&Controls::CreateScrollView, m_Full);

    Ref<ui::InputField> field = inputField->GetComponent<ui::InputField>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->get_targetGraphic().Get(), inputField->GetComponent<ui::Image>().Get());
    // Finds the child named exactly "Text". The prompt is also a text component but has its own
    // name, so the two cannot be swapped unnoticed.
    Ref<ui::Text> fieldText = Find(*inputField, "Text")->GetComponent<ui::Text>();
    Ref<ui::Text> prompt = Find(*inputField, "Prompt")->GetComponent<ui::Text>();
    EXPECT_EQ(field->get_textComponent().Get(), fieldText.Get());
    EXPECT_EQ(field->get_placeholder().Get(), prompt.Get());
    // With rich text off, tags typed by a user appear as typed instead of being applied as
    // formatting.
    EXPECT_FALSE(fieldText->get_richText());
    EXPECT_EQ(fieldText->get_fontStyle(), ve::FontStyle::Normal);
    EXPECT_EQ(prompt->get_fontStyle(), ve::FontStyle::Italic);

    Ref<ui::Dropdown> d = dropdown->GetComponent<ui::Dropdown>();
    ASSERT_TRUE(d);
    Ref<ve::GameObject> listTemplate = Find(*dropdown, "Template");
    // The template is only a pattern for the list and stays inactive. Find still reaches into it,
    // and its components can be read as usual.
    EXPECT_FALSE(listTemplate->get_activeSelf());
    EXPECT_EQ(d->get_targetGraphic().Get(), dropdown->GetComponent<ui::Image>().Get());
    EXPECT_EQ(d->get_template().Get(), RectOf(*listTemplate).Get());
    EXPECT_EQ(d->get_captionText().Get(), Find(*dropdown, "Label")->GetComponent<ui::Text>().Get());
    // The item's label lies several levels down inside the template, unlike the caption, which is
    // a direct child of the dropdown.
    EXPECT_EQ(d->get_itemText().Get(), Find(*dropdown, "Item Label")->GetComponent<ui::Text>().Get());
    // A default dropdown shows text only, so neither image slot is filled and its options carry no
    // image.
    EXPECT_FALSE(d->get_captionImage());
    EXPECT_FALSE(d->get_itemImage());
    EXPECT_EQ(d->get_value(), 0);
    // Asserted, because the loop below reads three options by index. Value 0 selects the first of
    // them, which agrees with the caption "Option 1" in the node table.
    ASSERT_EQ(d->get_options()->GetCount(), 3);
    const char* const options[] = {"Option 1", "Option 2", "Option 3"};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Utf8(d->get_options()->GetItem(i)->get_text().Get()), options[i]);
        EXPECT_FALSE(d->get_options()->GetItem(i)->get_image());
    }
    Ref<ui::Toggle> item = Find(*dropdown, "Item")->GetComponent<ui::Toggle>();
    ASSERT_TRUE(item);
    // The pattern item is built switched on, like a toggle from CreateToggle.
    EXPECT_TRUE(item->get_isOn());
    EXPECT_EQ(item->get_targetGraphic().Get(), Find(*dropdown, "Item Back")->GetComponent<ui::Image>().Get());
    EXPECT_EQ(item->graphic.Get(), Find(*dropdown, "Item Check")->GetComponent<ui::Image>().Get());

    Ref<ui::ScrollRect> list = listTemplate->GetComponent<ui::ScrollRect>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->get_content().Get(), RectOf(*Find(*dropdown, "Content")).Get());
    EXPECT_EQ(list->get_viewport().Get(), RectOf(*Find(*dropdown, "View")).Get());
    // The list scrolls vertically only, which is why it has no horizontal bar to refer to.
    EXPECT_FALSE(list->get_horizontal());
    EXPECT_TRUE(list->get_vertical());
    // The list stops at its ends; the scroll view below is elastic instead, so the two settings
    // must not be merged.
    EXPECT_EQ(list->get_movementType(), ui::ScrollRect::MovementType::Clamped);
    EXPECT_FALSE(list->get_horizontalScrollbar());
    Ref<ui::Scrollbar> listBar = Find(*dropdown, "Scrollbar")->GetComponent<ui::Scrollbar>();
    EXPECT_EQ(list->get_verticalScrollbar().Get(), listBar.Get());
    // A bar filling upwards has value 1 at the top, which matches a vertical scroll position
    // counted from the bottom.
    EXPECT_EQ(listBar->get_direction(), ui::Scrollbar::Direction::BottomToTop);
    EXPECT_EQ(list->get_verticalScrollbarVisibility(), ui::ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    // Negative spacing lets the view run 3 units under the bar: a bar 20 wide takes only 20 - 3 =
    // 17 from the view once the layout runs.
    EXPECT_FLOAT_EQ(list->get_verticalScrollbarSpacing(), -3.0f);
    Ref<ui::Mask> listMask = Find(*dropdown, "View")->GetComponent<ui::Mask>();
    ASSERT_TRUE(listMask);
    // The mask still clips the items, but its own image is not drawn.
    EXPECT_FALSE(listMask->get_showMaskGraphic());

    Ref<ui::ScrollRect> view = scrollView->GetComponent<ui::ScrollRect>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->get_content().Get(), RectOf(*Find(*scrollView, "Content")).Get());
    EXPECT_EQ(view->get_viewport().Get(), RectOf(*Find(*scrollView, "View")).Get());
    // Unlike the dropdown's list, the scroll view scrolls both ways and so has two bars, each with
    // its own visibility and spacing.
    EXPECT_TRUE(view->get_horizontal());
    EXPECT_TRUE(view->get_vertical());
    EXPECT_EQ(view->get_movementType(), ui::ScrollRect::MovementType::Elastic);
    Ref<ui::Scrollbar> horizontal = Find(*scrollView, "Horizontal Bar")->GetComponent<ui::Scrollbar>();
    Ref<ui::Scrollbar> vertical = Find(*scrollView, "Vertical Bar")->GetComponent<ui::Scrollbar>();
    EXPECT_EQ(view->get_horizontalScrollbar().Get(), horizontal.Get());
    EXPECT_EQ(view->get_verticalScrollbar().Get(), vertical.Get());
    EXPECT_EQ(horizontal->get_direction(), ui::Scrollbar::Direction::LeftToRight);
    EXPECT_EQ(vertical->get_direction(), ui::Scrollbar::Direction::BottomToTop);
    EXPECT_EQ(view->get_horizontalScrollbarVisibility(), ui::ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    EXPECT_EQ(view->get_verticalScrollbarVisibility(), ui::ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    EXPECT_FLOAT_EQ(view->get_horizontalScrollbarSpacing(), -3.0f);
    EXPECT_FLOAT_EQ(view->get_verticalScrollbarSpacing(), -3.0f);
    Ref<ui::Mask> viewMask = Find(*scrollView, "View")->GetComponent<ui::Mask>();
    ASSERT_TRUE(viewMask);
    EXPECT_FALSE(viewMask->get_showMaskGraphic());

    // Includes controls nested in the trees, the list's item and the bars, so that defaults are
    // checked below the root as well.
    const ui::Selectable* controls[] = {field.Get(), d.Get(), item.Get(), listBar.Get(), horizontal.Get(), vertical.Get()};
    for (const ui::Selectable* control : controls)
    {
        EXPECT_TRUE(control->get_colors().Equals(ui::ColorBlock::get_defaultColorBlock()));
        EXPECT_EQ(control->get_transition(), ui::Selectable::Transition::ColorTint);
    }
}

TEST_F(DefaultControlsTest, ScrollViewBarsHideWhenTheContentFits)
{
    Ref<ve::GameObject> scrollView = Build(&Controls::CreateScrollView, m_Full);
    // The bars are shown or hidden late in the frame, after the layout.
    const auto lateFrame = []
    {
        // Three steps are needed: the first frame settles the layout, the late update then shows
        // or hides the bars, and the second frame lays the view out again for the bars that
        // remain.
        Frame();
        GetLateBehaviourManager().Update();
        Frame();
    };
    // 150 fits in a view 200 high, so there is nothing to scroll vertically. Width 0 means as wide
    // as the view, as the content's anchors stretch across it, so the horizontal bar is not needed
    // either.
    RectOf(*Find(*scrollView, "Content"))->set_sizeDelta(ve::Vector2(0.0f, 150.0f));
    lateFrame();
    EXPECT_FALSE(Find(*scrollView, "Horizontal Bar")->get_activeSelf());
    EXPECT_FALSE(Find(*scrollView, "Vertical Bar")->get_activeSelf());
    // With both bars gone the view takes back their room, and a stretched rectangle of the same
    // size as its parent has sizeDelta 0 on both axes.
    const ve::Vector2 viewSize = RectOf(*Find(*scrollView, "View"))->get_sizeDelta();
    EXPECT_FLOAT_EQ(viewSize.x, 0.0f);
    EXPECT_FLOAT_EQ(viewSize.y, 0.0f);

    // Taller than the view again: the vertical bar comes back.
    RectOf(*Find(*scrollView, "Content"))->set_sizeDelta(ve::Vector2(0.0f, 300.0f));
    lateFrame();
    // The returning vertical bar narrows the view, but the content's width follows the view's, so
    // nothing sticks out sideways and this bar stays hidden.
    EXPECT_FALSE(Find(*scrollView, "Horizontal Bar")->get_activeSelf());
    EXPECT_TRUE(Find(*scrollView, "Vertical Bar")->get_activeSelf());
    // The bar's 20 units less the 3 of overlap leave the view 17 narrower than its parent.
    EXPECT_FLOAT_EQ(RectOf(*Find(*scrollView, "View"))->get_sizeDelta().x, -17.0f);
}

TEST_F(DefaultControlsTest, ParentingUnderACanvasGivesTheWholeTreeItsLayer)
{
    // Any layer other than the 0 that new objects have would do; the difference is what shows the
    // change.
    ManagedCanvas()->set_layer(5);
    // A null child must be accepted and ignored even when the parent is valid.
    Controls::SetParentAndAlign(nullptr, ManagedCanvas().Get());
    for (const TreeCase& c : TreeCases())
    {
        SCOPED_TRACE(c.builder);
        // Calls the builder directly and not through Build, which would have parented the root
        // already.
        Ref<ve::GameObject> root = c.build(m_Full);
        // No parent: nothing changes, the root stays unparented.
        Controls::SetParentAndAlign(root.Get(), nullptr);
        EXPECT_FALSE(TransformOf(*root)->get_parent());
        // Layer 0 is checked on the whole tree first, so the 5 found after parenting must have
        // come from the canvas.
        for (const Ref<ve::GameObject>& go : Tree(*root))
            EXPECT_EQ(go->get_layer(), 0);
        Controls::SetParentAndAlign(root.Get(), ManagedCanvas().Get());
        // Goes through all descendants: setting the layer on the root alone would leave its texts
        // and handles at 0.
        for (const Ref<ve::GameObject>& go : Tree(*root))
            EXPECT_EQ(go->get_layer(), 5) << Utf8(go->get_name().Get());
    }
}

TEST_F(DefaultControlsTest, SetDefaultTextValuesGivesTheTextColourAndTheDefaultFont)
{
    // CreateUIObject takes the parent itself, so no SetParentAndAlign call is needed; the last
    // line checks that the object ended up under the canvas.
    Ref<ve::GameObject> go = Controls::CreateUIObject(managed::String::Create("Plain").Get(), ManagedCanvas().Get());
    Ref<ui::Text> text = go->AddComponent<ui::Text>();
    // Red at half opacity differs from the default in all four channels (1, 0, 0, 0.5 against
    // about 0.196 three times and 1), so a channel left unset is noticed.
    text->set_color(ve::Color(1.0f, 0.0f, 0.0f, 0.5f));
    Controls::SetDefaultTextValues(text.Get());
    EXPECT_FLOAT_EQ(text->get_color().r, kTextColor.r);
    EXPECT_FLOAT_EQ(text->get_color().g, kTextColor.g);
    EXPECT_FLOAT_EQ(text->get_color().b, kTextColor.b);
    EXPECT_FLOAT_EQ(text->get_color().a, 1.0f);
    // Equal to the fixture's own lookup, which also holds when both are null.
    EXPECT_EQ(text->get_font().Get(), m_BuiltinFont.Get());
    EXPECT_EQ(TransformOf(*go)->get_parent().Get(), TransformOf(*ManagedCanvas()).Get());
}

// The listeners below capture nothing, so they report through these globals rather than through
// locals of the test.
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

// No frame runs between building and the events: the controls must already be enabled and wired
// when the builder returns and the root is parented.
TEST_F(DefaultControlsTest, BuiltControlsAnswerPointerEventsAtOnce)
{
    Ref<ev::EventSystem> system = MakeSystem();
    // Results from an earlier run would otherwise be counted in, as these globals live as long as
    // the process.
    g_DefaultButtonClicks = 0;
    DefaultToggleValues().clear();
    DefaultSliderValues().clear();
    Ref<ui::Button> button = Build(&Controls::CreateButton, m_Full)->GetComponent<ui::Button>();
    Ref<ui::Toggle> toggle = Build(&Controls::CreateToggle, m_Full)->GetComponent<ui::Toggle>();
    Ref<ui::Slider> slider = Build(&Controls::CreateSlider, m_Full)->GetComponent<ui::Slider>();
    // Each listener is added after the control is built, so changes made while building are not
    // recorded.
    button->get_onClick()->AddListener(ve::Events::EventCallback<>::Create([] { ++g_DefaultButtonClicks; }).Get());
    toggle->onValueChanged->AddListener(ve::Events::EventCallback<bool>::Create([](bool v) { DefaultToggleValues().push_back(v); }).Get());
    slider->get_onValueChanged()->AddListener(ve::Events::EventCallback<float>::Create([](float v) { DefaultSliderValues().push_back(v); }).Get());

    // Pointer makes an event for the left button unless told otherwise.
    button->OnPointerClick(Pointer(system.Get()).Get());
    toggle->OnPointerClick(Pointer(system.Get()).Get());
    // The handle zone spans 140 of the slider's 160 around its centre: 35
    // right of the centre is three quarters along.
    slider->OnPointerDown(PressAt(system.Get(), At(*slider, 35.0f, 0.0f)).Get());

    EXPECT_EQ(g_DefaultButtonClicks, 1);
    // A single entry, false, because the toggle starts on: the click switched it once and reported
    // once.
    EXPECT_EQ(DefaultToggleValues(), std::vector<bool>({false}));
    // The press lies 70 + 35 = 105 units into the 140 of the zone, and 105 / 140 = 0.75. One entry
    // also means that a single press changes the value only once.
    EXPECT_EQ(DefaultSliderValues(), std::vector<float>({0.75f}));
}
} // namespace
