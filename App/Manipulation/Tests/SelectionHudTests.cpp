/*
 * Drives a SelectionHud through begin, follow and clear calls, handle keys and taps, and compares
 * the result with exact numbers and call texts. The SelectionHudTest fixture replaces the screen
 * size and the visuals with doubles, wires a full set of parts, runs one frame so the component
 * starts, and then empties the call log. Tests read three things: the log in VisualsDouble, the
 * anchors of the highlight frame and the HUD's own fields. SelectionVisualsDefaultTest installs no
 * double and checks the built-in visuals against native renderers instead.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "App/Manipulation/SelectionHud.h"
#include "App/Manipulation/Tests/ManipulationTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace
{
using framestest::Doubles;
using framestest::RaisedClass;
using Manipulation::SelectionHud;
using managed::Ref;
using VeltoEngine::Color;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

// The fixed size turns pixels into round fractions: x pixel 500 is 500 / 800 = 0.625 and y pixel
// 150 is 150 / 600 = 0.25.
class ScreenDouble final : public VeltoEngine::ScreenQueries
{
public:
    int32_t ScreenWidth() override { return 800; }
    int32_t ScreenHeight() override { return 600; }
};

// A null object becomes "none", so a call made without a target still leaves a readable entry in
// the log.
std::string NameOf(VeltoEngine::GameObject* gameObject)
{
    return gameObject != nullptr ? managed::String::ToUTF8(gameObject->get_name().Get()).c_str() : "none";
}

// Material lists by visual name; every call written to `calls`:
// "flag <object> <parameter> 0|1", "materials <object> <labels>",
// "sprite <object> <sprite> r,g,b,a".
class VisualsDouble final : public Manipulation::SelectionVisuals
{
public:
    void SetAnimatorBool(VeltoEngine::GameObject* target, const char* parameter, bool value) override
    {
        calls.push_back("flag " + NameOf(target) + " " + parameter + (value ? " 1" : " 0"));
    }
    // The presence of a key decides, not the length of the list: an object with an empty list
    // still counts as having a mesh renderer. VisualA1 gets no key in the fixture, which sends it
    // down the sprite path.
    bool HasMeshRenderer(VeltoEngine::GameObject* target) override { return lists.count(NameOf(target)) != 0; }
    Ref<MaterialArray> GetMaterials(VeltoEngine::GameObject* target) override
    {
        // at() throws for an object without a list, so a caller that skips HasMeshRenderer fails
        // loudly here.
        const std::vector<VeltoEngine::Material*>& list = lists.at(NameOf(target));
        // Each call fills a new array, so slots overwritten by the HUD leave `lists` as the test
        // set it.
        Ref<MaterialArray> copy = managed::NewArray<Ref<VeltoEngine::Material>>(static_cast<int32_t>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            (*copy)[static_cast<int32_t>(i)] = Ref<VeltoEngine::Material>(list[i]);
        return copy;
    }
    void SetMaterials(VeltoEngine::GameObject* target, MaterialArray* materials) override
    {
        // Labels follow in slot order. An empty array leaves just "materials <object>", and a
        // material missing from `labels` makes at() throw.
        std::string text = "materials " + NameOf(target);
        for (const Ref<VeltoEngine::Material>& material : *materials)
            text += " " + labels.at(material.Get());
        calls.push_back(text);
    }
    void SetSprite(VeltoEngine::GameObject* target, VeltoEngine::Sprite* sprite, Color colour) override
    {
        // The cast drops fractions, which loses nothing for the whole-number colours expected
        // here, such as 135,236,14,137. A colour of 0.5 would be logged as 0.
        auto number = [](float v) { return std::to_string(static_cast<int>(v)); };
        calls.push_back("sprite " + NameOf(target) + " " + (sprite == selected ? "selected" : sprite == normal ? "normal" : "other") + " " +
                        number(colour.r) + "," + number(colour.g) + "," + number(colour.b) + "," + number(colour.a));
    }

    std::map<std::string, std::vector<VeltoEngine::Material*>> lists;
    std::map<VeltoEngine::Material*, std::string> labels;
    // These two are compared by address only. The fixture's m_Selected and m_Normal hold the
    // references to the same sprites.
    VeltoEngine::Sprite* selected = nullptr;
    VeltoEngine::Sprite* normal = nullptr;
    Calls calls;
};

// Collider kinds a part can carry.
enum class Kind
{
    Box,
    Capsule,
    Sphere,
};

// Fixture with one HUD and three groups of parts: two A parts, one B part and six paired entries,
// where the even entry of a pair is its A handle and the odd one its B handle. Each part has a
// visual and an offset at the same index, so the three arrays of a group must keep equal lengths.
class SelectionHudTest : public manipulationtest::ManipulationTest
{
protected:
    Seam<Manipulation::SelectionVisuals>::ScopedOverride m_SelectionVisualsSeam;
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride m_ScreenQueriesSeam;
    void SetUp() override
    {
        ManipulationTest::SetUp();
        // Both doubles are in place before the component exists, so the HUD's first frame already
        // runs against them.
        m_ScreenQueriesSeam.Install(&m_Screen);
        m_SelectionVisualsSeam.Install(&m_Visuals);
        m_Own1 = managed::New<VeltoEngine::Material>();
        m_Own2 = managed::New<VeltoEngine::Material>();
        m_Own3 = managed::New<VeltoEngine::Material>();
        m_HighlightMaterial = managed::New<VeltoEngine::Material>();
        m_Visuals.labels = {{m_Own1.Get(), "o1"}, {m_Own2.Get(), "o2"}, {m_Own3.Get(), "o3"}, {m_HighlightMaterial.Get(), "H"}};
        m_Selected = managed::New<VeltoEngine::Sprite>();
        m_Normal = managed::New<VeltoEngine::Sprite>();
        m_Visuals.selected = m_Selected.Get();
        m_Visuals.normal = m_Normal.Get();
        // This has to be set before the frame below, because the HUD's start loads its highlight
        // material from this double.
        Doubles().resource = m_HighlightMaterial.Get();

        m_Hud = AddComponent<SelectionHud>(MakeGameObject("Selection"));
        m_Hud->indicatorA = Shell(MakeGameObject("IndicatorA"));
        m_Hud->indicatorB = Shell(MakeGameObject("IndicatorB"));
        m_Hud->highlight = Shell(MakeGameObject("Highlight", true, true));
        m_Hud->viewCamera = managed::Cast<VeltoEngine::Camera>(Shell(MakeCamera())->GetComponentByTypeName(framestest::Text("Camera").Get()).Get());
        m_Hud->selectedSprite = m_Selected;
        m_Hud->normalSprite = m_Normal;
        // A parts: 0 on a mesh renderer, 1 a sprite; B part 0; three pairs.
        m_Hud->partsA = Parts("A", {Kind::Box, Kind::Sphere});
        m_Hud->partsB = Parts("B", {Kind::Capsule});
        m_Hud->pairedParts = Parts("P", {Kind::Capsule, Kind::Capsule, Kind::Capsule, Kind::Capsule, Kind::Capsule, Kind::Capsule});
        // The counts match the parts arrays above: 2, 1 and 6.
        m_Hud->visualsA = Visuals("VisualA", 2);
        m_Hud->visualsB = Visuals("VisualB", 1);
        m_Hud->pairedVisuals = Visuals("VisualP", 6);
        m_Hud->offsetsA = Offsets(2);
        m_Hud->offsetsB = Offsets(1);
        m_Hud->pairedOffsets = Offsets(6);
        // The lists have three, two and one entries so that the tests can tell how many slots a
        // highlight fills: at most the first two, as in "H H o3" for this one.
        m_Visuals.lists["VisualA0"] = {m_Own1.Get(), m_Own2.Get(), m_Own3.Get()};
        m_Visuals.lists["VisualB0"] = {m_Own1.Get(), m_Own2.Get()};
        for (int i = 0; i < 6; ++i)
            m_Visuals.lists["VisualP" + std::to_string(i)] = {m_Own1.Get()};
        // The active handle of each pair is its A handle.
        for (int32_t i = 1; i < 6; i += 2)
            ColliderOf((*m_Hud->pairedParts)[i].Get())->set_enabled(false);
        // The first frame runs the HUD's Start, so all references, arrays and collider states must
        // be set above this line.
        Frame();
        // Calls logged during startup are dropped, so each test begins with an empty log.
        m_Visuals.calls.clear();
    }
    void TearDown() override
    {
        // The fixture gives up its reference to the component before the base teardown runs.
        m_Hud = nullptr;
        ManipulationTest::TearDown();
    }

    // Builds one object per kind, named by prefix and index, so {Box, Sphere} with "A" gives A0
    // with a box and A1 with a sphere. Each part carries exactly one collider, which is the one
    // ColliderOf finds.
    Ref<SelectionHud::GameObjectArray> Parts(const std::string& prefix, std::vector<Kind> kinds)
    {
        Ref<SelectionHud::GameObjectArray> parts = managed::NewArray<Ref<VeltoEngine::GameObject>>(static_cast<int32_t>(kinds.size()));
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            GameObject& part = MakeGameObject((prefix + std::to_string(i)).c_str());
            if (kinds[i] == Kind::Box)
                part.AddComponentInternal(CreateObjectFromCode<BoxCollider>());
            else if (kinds[i] == Kind::Capsule)
                part.AddComponentInternal(CreateObjectFromCode<CapsuleCollider>());
            else
                part.AddComponentInternal(CreateObjectFromCode<SphereCollider>());
            (*parts)[static_cast<int32_t>(i)] = Shell(part);
        }
        return parts;
    }
    // Visual i at world (i, 0, 0).
    Ref<SelectionHud::GameObjectArray> Visuals(const std::string& prefix, int32_t count)
    {
        Ref<SelectionHud::GameObjectArray> visuals = managed::NewArray<Ref<VeltoEngine::GameObject>>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            GameObject& visual = MakeGameObject((prefix + std::to_string(i)).c_str());
            visual.GetTransform().SetPosition(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
            (*visuals)[i] = Shell(visual);
        }
        return visuals;
    }
    // Zero offsets centre the frame on the projected position of the visual itself; the projection
    // test overwrites one entry to see the offset at work.
    static Ref<SelectionHud::OffsetArray> Offsets(int32_t count)
    {
        Ref<SelectionHud::OffsetArray> offsets = managed::NewArray<Vector2>(count);
        for (int32_t i = 0; i < count; ++i)
            (*offsets)[i] = Vector2(0.0f, 0.0f);
        return offsets;
    }
    // The lookup goes by the base class, so the same call finds a box, a capsule or a sphere.
    static Ref<VeltoEngine::Collider> ColliderOf(VeltoEngine::GameObject* part)
    {
        return part->GetComponent<VeltoEngine::Collider>();
    }
    static Ref<VeltoEngine::Transform> TransformOf(VeltoEngine::GameObject* gameObject)
    {
        return managed::Cast<VeltoEngine::Transform>(gameObject->get_transform().Get());
    }
    // The HUD knows parts by the instance ID of their Transform, not of the game object, so tests
    // have to pass this ID to ShowSelection.
    static int32_t IdOf(SelectionHud::GameObjectArray* parts, int32_t index) { return TransformOf((*parts)[index].Get())->GetInstanceID(); }
    Ref<VeltoEngine::RectTransform> HighlightFrame()
    {
        return managed::Cast<VeltoEngine::RectTransform>(m_Hud->highlight->get_transform().Get());
    }
    // The frame's anchors as "minX minY maxX maxY" differences from the
    // expected centre, exact.
    void ExpectFrameAround(float u, float v, const char* what)
    {
        // The frame reaches 0.075 of the screen to each side of its centre, so a centre of 0.5
        // gives 0.425 to 0.575. Comparing floats with EXPECT_EQ works because the expected value
        // comes from the same single addition or subtraction.
        const Vector2 low = HighlightFrame()->get_anchorMin();
        const Vector2 high = HighlightFrame()->get_anchorMax();
        EXPECT_EQ(low.x, u - 0.075f) << what;
        EXPECT_EQ(low.y, v - 0.075f) << what;
        EXPECT_EQ(high.x, u + 0.075f) << what;
        EXPECT_EQ(high.y, v + 0.075f) << what;
    }
    bool Shown() { return m_Hud->highlight->get_activeSelf(); }

    ScreenDouble m_Screen;
    VisualsDouble m_Visuals;
    Ref<VeltoEngine::Material> m_Own1, m_Own2, m_Own3, m_HighlightMaterial;
    Ref<VeltoEngine::Sprite> m_Selected, m_Normal;
    Ref<SelectionHud> m_Hud;
};

TEST_F(SelectionHudTest, StartHidesTheFrameAndLoadsTheHighlightMaterial)
{
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Doubles().loadedPath, "Materials/SelectionHighlight");
    EXPECT_EQ(m_Hud->highlightMaterial.Get(), m_HighlightMaterial.Get());
    ASSERT_TRUE(m_Hud->pairedColliderStates);
    EXPECT_EQ(m_Hud->pairedColliderStates->GetLength(), 6);
    EXPECT_FALSE(m_Hud->selectionActive || m_Hud->highlightApplied || m_Hud->handleSetAActive || m_Hud->handleSetBActive);
    // Group 0 is the state before any selection. It differs from -1, which the HUD stores once a
    // part was looked up and found in no group.
    EXPECT_EQ(m_Hud->selectedGroup, 0);

    // Anything else under the path is a failed cast.
    Ref<VeltoEngine::Sprite> notAMaterial = managed::New<VeltoEngine::Sprite>();
    Doubles().resource = notAMaterial.Get();
    // Start is called directly a second time here, so the load runs again with the sprite in place
    // of the material.
    EXPECT_EQ(RaisedClass([&] { m_Hud->Start(); }), "System.InvalidCastException");
}

TEST_F(SelectionHudTest, ABeginMarksTheVisualShowsTheIndicatorsAndPlacesTheFrame)
{
    const struct
    {
        const char* name;
        SelectionHud::GameObjectArray* parts;
        int32_t index;
        // A parts are group 1, the B part is group 2 and paired entries are group 3.
        int32_t group;
        // Whether each indicator object is active, which is separate from the mode flags in the
        // log. A paired entry activates both objects, while the flags tell which of its two
        // handles is selected.
        bool indicatorA, indicatorB;
        Calls calls;
        // Expected centre of the frame across the screen. Paired entry 2 has its visual at x = 2,
        // so pixel 600 and 600 / 800 = 0.75; entry 3 gives 700 / 800 = 0.875.
        float u;
    } cases[] = {
        {"A part on a mesh renderer", m_Hud->partsA.Get(), 0, 1, true, false,
         {"flag IndicatorA ModeA 1", "flag IndicatorB ModeB 0", "materials VisualA0 H H o3"}, 0.5f},
        {"A part with a sprite", m_Hud->partsA.Get(), 1, 1, true, false,
         {"flag IndicatorA ModeA 1", "flag IndicatorB ModeB 0", "sprite VisualA1 selected 135,236,14,137"}, 0.625f},
        {"B part", m_Hud->partsB.Get(), 0, 2, false, true,
         {"flag IndicatorA ModeA 0", "flag IndicatorB ModeB 1", "materials VisualB0 H H"}, 0.5f},
        {"even paired entry", m_Hud->pairedParts.Get(), 2, 3, true, true,
         {"flag IndicatorA ModeA 1", "flag IndicatorB ModeB 0", "materials VisualP2 H"}, 0.75f},
        {"odd paired entry", m_Hud->pairedParts.Get(), 3, 3, true, true,
         {"flag IndicatorA ModeA 0", "flag IndicatorB ModeB 1", "materials VisualP3 H"}, 0.875f},
    };
    for (const auto& c : cases)
    {
        // Without this, a begin for the next row's part would first restore the previous one and
        // put an extra call at the head of the log.
        m_Hud->ClearSelection();
        m_Visuals.calls.clear();
        const int32_t id = IdOf(c.parts, c.index);
        // false stands for the begin of a selection, which marks the visual; true is the follow
        // call made while the part moves.
        m_Hud->ShowSelection(false, id);
        EXPECT_EQ(m_Visuals.calls, c.calls) << c.name;
        EXPECT_TRUE(Shown()) << c.name;
        EXPECT_EQ(m_Hud->indicatorA->get_activeSelf(), c.indicatorA) << c.name;
        EXPECT_EQ(m_Hud->indicatorB->get_activeSelf(), c.indicatorB) << c.name;
        EXPECT_TRUE(m_Hud->highlightApplied && m_Hud->selectionActive) << c.name;
        EXPECT_EQ(m_Hud->selectedPartId, id) << c.name;
        EXPECT_EQ(m_Hud->selectedGroup, c.group) << c.name;
        EXPECT_EQ(m_Hud->highlightGroup, c.group) << c.name;
        EXPECT_EQ(m_Hud->highlightIndex, c.index) << c.name;
        // Visual i stands at world x = i: pixel 400 + 100 i of 800.
        ExpectFrameAround(c.u, 0.5f, c.name);
        // The anchors alone place the frame, so the offset from them has to stay at zero.
        EXPECT_EQ(HighlightFrame()->get_anchoredPosition().x, 0.0f) << c.name;
    }
}

TEST_F(SelectionHudTest, ClearingGivesTheVisualItsOwnLookBack)
{
    const struct
    {
        const char* name;
        SelectionHud::GameObjectArray* parts;
        int32_t index;
        // The one call expected from clearing: the visual's own materials in their old slots, or
        // the normal sprite with its own tint instead of the selected one.
        std::string restored;
    } cases[] = {
        {"A part on a mesh renderer", m_Hud->partsA.Get(), 0, "materials VisualA0 o1 o2 o3"},
        {"A part with a sprite", m_Hud->partsA.Get(), 1, "sprite VisualA1 normal 1,2,13,137"},
        {"B part", m_Hud->partsB.Get(), 0, "materials VisualB0 o1 o2"},
        {"paired entry", m_Hud->pairedParts.Get(), 5, "materials VisualP5 o1"},
    };
    for (const auto& c : cases)
    {
        m_Hud->ShowSelection(false, IdOf(c.parts, c.index));
        m_Visuals.calls.clear();
        m_Hud->ClearSelection();
        // The whole log is compared, so clearing may not touch the indicator flags or write to any
        // second visual.
        EXPECT_EQ(m_Visuals.calls, Calls{c.restored}) << c.name;
        EXPECT_FALSE(Shown()) << c.name;
        EXPECT_FALSE(m_Hud->highlightApplied || m_Hud->selectionActive) << c.name;
        // The last selection is remembered.
        EXPECT_EQ(m_Hud->selectedPartId, IdOf(c.parts, c.index)) << c.name;
    }
}

TEST_F(SelectionHudTest, FollowCallsMoveTheFrameOnlyForAPartsAndAHandles)
{
    const struct
    {
        const char* name;
        SelectionHud::GameObjectArray* parts;
        SelectionHud::GameObjectArray* visuals;
        int32_t index;
        // Each visual is moved to x = 2, pixel 600, so a frame that follows ends at 0.75. The
        // other two rows keep the place of the begin: the B part at 0.5, and the B handle, whose
        // visual started at x = 1, at 500 / 800 = 0.625.
        float uAfter;
    } cases[] = {
        {"A part", m_Hud->partsA.Get(), m_Hud->visualsA.Get(), 0, 0.75f},
        {"B part", m_Hud->partsB.Get(), m_Hud->visualsB.Get(), 0, 0.5f},
        {"A handle", m_Hud->pairedParts.Get(), m_Hud->pairedVisuals.Get(), 0, 0.75f},
        {"B handle", m_Hud->pairedParts.Get(), m_Hud->pairedVisuals.Get(), 1, 0.625f},
    };
    for (const auto& c : cases)
    {
        m_Hud->ClearSelection();
        Ref<VeltoEngine::Transform> visual = TransformOf((*c.visuals)[c.index].Get());
        const Vector3 start = visual->get_position();
        const int32_t id = IdOf(c.parts, c.index);
        m_Hud->ShowSelection(false, id);
        // The begin logged three calls, two flags and one marking. Only the follow call is counted
        // after this, and a count of two leaves no room for another marking.
        m_Visuals.calls.clear();
        visual->set_position(Vector3(2.0f, 0.0f, 0.0f));
        m_Hud->ShowSelection(true, id);
        ExpectFrameAround(c.uAfter, 0.5f, c.name);
        // Nothing is marked again while following.
        EXPECT_EQ(m_Visuals.calls.size(), 2u) << c.name;
        visual->set_position(start);
    }
}

TEST_F(SelectionHudTest, ASecondBeginForTheSamePartNeitherMarksNorMoves)
{
    const int32_t id = IdOf(m_Hud->partsA.Get(), 0);
    m_Hud->ShowSelection(false, id);
    // At x = 3 a newly placed frame would be centred at 700 / 800 = 0.875, so the 0.5 expected
    // below shows that the second begin left it where it was.
    TransformOf((*m_Hud->visualsA)[0].Get())->set_position(Vector3(3.0f, 0.0f, 0.0f));
    m_Visuals.calls.clear();
    m_Hud->ShowSelection(false, id);
    // The flags are sent again on a repeated begin; only the materials call is left out.
    EXPECT_EQ(m_Visuals.calls, (Calls{"flag IndicatorA ModeA 1", "flag IndicatorB ModeB 0"}));
    ExpectFrameAround(0.5f, 0.5f, "second begin");
}

TEST_F(SelectionHudTest, ABeginForAnotherPartClearsTheFirstOne)
{
    m_Hud->ShowSelection(false, IdOf(m_Hud->partsB.Get(), 0));
    m_Visuals.calls.clear();
    m_Hud->ShowSelection(false, IdOf(m_Hud->pairedParts.Get(), 4));
    // The order matters: the old visual gets its materials back before the new one is marked.
    EXPECT_EQ(m_Visuals.calls,
              (Calls{"materials VisualB0 o1 o2", "flag IndicatorA ModeA 1", "flag IndicatorB ModeB 0", "materials VisualP4 H"}));
    EXPECT_EQ(m_Hud->highlightGroup, 3);
    EXPECT_EQ(m_Hud->highlightIndex, 4);
}

TEST_F(SelectionHudTest, AVisualWithoutMaterialsIsGivenItsEmptyListBack)
{
    // The key stays with an empty list, so the visual still counts as having a mesh renderer and
    // takes the material path with no slot to fill.
    m_Visuals.lists["VisualP0"] = {};
    m_Hud->ShowSelection(false, IdOf(m_Hud->pairedParts.Get(), 0));
    // The materials call is made all the same, with no label after the object's name.
    EXPECT_EQ(m_Visuals.calls, (Calls{"flag IndicatorA ModeA 1", "flag IndicatorB ModeB 0", "materials VisualP0"}));
    EXPECT_TRUE(m_Hud->selectionActive);
    ExpectFrameAround(0.5f, 0.5f, "no materials");
}

TEST_F(SelectionHudTest, APartInNoGroupShowsTheFrameAtTheOriginAndMarksNothing)
{
    GameObject& stranger = MakeGameObject("Stranger");
    // This is a real transform ID that appears in none of the three part arrays, so the HUD's
    // search finds no match.
    const int32_t id = TransformOf(Shell(stranger).Get())->GetInstanceID();
    m_Hud->ShowSelection(false, id);
    // With no group found, not even the indicator flags are sent.
    EXPECT_EQ(m_Visuals.calls, Calls{});
    EXPECT_EQ(m_Hud->selectedGroup, -1);
    EXPECT_EQ(m_Hud->highlightIndex, -1);
    EXPECT_TRUE(Shown());
    ExpectFrameAround(0.5f, 0.5f, "no group");
    // Clearing it restores nothing.
    m_Hud->ClearSelection();
    EXPECT_EQ(m_Visuals.calls, Calls{});
}

TEST_F(SelectionHudTest, TheOffsetPointIsProjectedIntoScreenFractions)
{
    // The visual at (0, -1, 0) lifted by -0.5 along the camera's up axis
    // projects to the pixel (400, 150) of 800 x 600.
    TransformOf((*m_Hud->visualsA)[0].Get())->set_position(Vector3(0.0f, -1.0f, 0.0f));
    (*m_Hud->offsetsA)[0] = Vector2(0.0f, -0.5f);
    // Heights add up to -1 + -0.5 = -1.5 units. At 100 pixels per unit below the middle at 300,
    // that is pixel 150, and 150 / 600 = 0.25 for the frame's centre.
    m_Hud->ShowSelection(false, IdOf(m_Hud->partsA.Get(), 0));
    const Vector2 low = HighlightFrame()->get_anchorMin();
    const Vector2 high = HighlightFrame()->get_anchorMax();
    EXPECT_EQ(low.x, 0.5f - 0.075f);
    EXPECT_EQ(low.y, 0.25f - 0.075f);
    EXPECT_EQ(high.x, 0.5f + 0.075f);
    EXPECT_EQ(high.y, 0.25f + 0.075f);
    // The decimal literals may differ from the computed anchors in the last bit, so these two
    // checks allow for rounding: 0.25 - 0.075 = 0.175 and 0.25 + 0.075 = 0.325.
    EXPECT_FLOAT_EQ(low.y, 0.175f);
    EXPECT_FLOAT_EQ(high.y, 0.325f);
}

TEST_F(SelectionHudTest, HandleKeysSwitchTheSelectedPairsCollider)
{
    SelectionHud::GameObjectArray& paired = *m_Hud->pairedParts;
    m_Hud->ShowSelection(false, IdOf(&paired, 4));
    // Entry 4 is even, so the begin itself makes handle set A the active one, without any key.
    EXPECT_TRUE(m_Hud->handleSetAActive);
    m_Visuals.calls.clear();

    // W: set A is already active.
    Doubles().keysDown = {119};
    Frame();
    EXPECT_EQ(m_Visuals.calls, Calls{});
    EXPECT_EQ(m_Hud->selectedPartId, IdOf(&paired, 4));

    // E: entry 4 off, entry 5 on and selected; the frame stays.
    Doubles().keysDown = {101};
    Frame();
    EXPECT_FALSE(ColliderOf(paired[4].Get())->get_enabled());
    EXPECT_TRUE(ColliderOf(paired[5].Get())->get_enabled());
    EXPECT_EQ(m_Hud->selectedPartId, IdOf(&paired, 5));
    EXPECT_TRUE(m_Hud->handleSetBActive);
    EXPECT_FALSE(m_Hud->handleSetAActive);
    EXPECT_EQ(m_Visuals.calls, (Calls{"flag IndicatorA ModeA 0", "flag IndicatorB ModeB 1"}));
    // The centre is 0.5 + 400 / 800 = 1.0, the place of visual 4. Had the frame moved to visual 5,
    // it would be at 1.125.
    ExpectFrameAround(0.5f + 4.0f * 100.0f / 800.0f, 0.5f, "after E");

    // And back with W.
    Doubles().keysDown = {119};
    Frame();
    EXPECT_TRUE(ColliderOf(paired[4].Get())->get_enabled());
    EXPECT_FALSE(ColliderOf(paired[5].Get())->get_enabled());
    EXPECT_EQ(m_Hud->selectedPartId, IdOf(&paired, 4));

    // Keys do nothing while the frame is hidden, or for other groups.
    m_Hud->ClearSelection();
    Doubles().keysDown = {101};
    // The hidden frame is what blocks the key here: selectedPartId still names entry 4 after the
    // clear, as clearing keeps the last ID.
    Frame();
    EXPECT_TRUE(ColliderOf(paired[4].Get())->get_enabled());
    m_Hud->ShowSelection(false, IdOf(m_Hud->partsA.Get(), 0));
    // Called directly, without a key, while an A part is selected. The selection is in group 1, so
    // the pairs' colliders must not change.
    m_Hud->EnableHandleSetB();
    EXPECT_TRUE(ColliderOf(paired[4].Get())->get_enabled());
}

TEST_F(SelectionHudTest, CollidersComeBackAsTheyWere)
{
    SelectionHud::GameObjectArray& paired = *m_Hud->pairedParts;
    // Pair 1 switched to its B handle.
    ColliderOf(paired[2].Get())->set_enabled(false);
    ColliderOf(paired[3].Get())->set_enabled(true);
    ColliderOf((*m_Hud->partsB)[0].Get())->set_enabled(false);
    // The pairs' states at this moment are the ones that have to return. Together with the
    // fixture's setting they are on, off for pair 0, off, on for pair 1 and on, off for pair 2.
    m_Hud->SetPartCollidersEnabled(false);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_FALSE(ColliderOf(paired[i].Get())->get_enabled()) << i;
    EXPECT_FALSE(ColliderOf((*m_Hud->partsA)[0].Get())->get_enabled());
    EXPECT_FALSE(ColliderOf((*m_Hud->partsA)[1].Get())->get_enabled());
    m_Hud->SetPartCollidersEnabled(true);
    // Enabling all six would leave both handles of a pair active at once, so each entry gets back
    // its own state, the swapped pair 1 included.
    const bool expected[] = {true, false, false, true, true, false};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(ColliderOf(paired[i].Get())->get_enabled(), expected[i]) << i;
    EXPECT_TRUE(ColliderOf((*m_Hud->partsA)[0].Get())->get_enabled());
    EXPECT_TRUE(ColliderOf((*m_Hud->partsA)[1].Get())->get_enabled());
    // This collider was off before the switch and still comes back on. Remembered states apply to
    // the paired parts only; A and B parts are simply enabled.
    EXPECT_TRUE(ColliderOf((*m_Hud->partsB)[0].Get())->get_enabled());
}

TEST_F(SelectionHudTest, TapsOnEmptySpaceOutsideTheFrameClearTheSelection)
{
    const struct
    {
        const char* name;
        // The first number of a touch is 0 when it starts in this frame and 1 when it was already
        // down; the other two are its pixel position.
        std::vector<framestest::EngineDoubles::TouchDown> touches;
        // What the ray query answers in this frame. A hit means the tap landed on a part, which
        // keeps the selection even outside the frame.
        bool rayHits;
        // In pixels the frame runs from 340 to 460 across and from 255 to 345 up. So 461 is
        // outside, and 340, exactly on the edge, also counts as outside. With two new touches the
        // selection goes although this position is inside.
        float pointerX, pointerY;
        bool stays;
    } cases[] = {
        // The frame spans x 0.425 .. 0.575 and y 0.425 .. 0.575 of 800 x 600.
        {"inside the frame", {{0, 400.0f, 300.0f}}, false, 400.0f, 300.0f, true},
        {"just outside", {{0, 461.0f, 300.0f}}, false, 461.0f, 300.0f, false},
        {"on the frame's edge", {{0, 340.0f, 300.0f}}, false, 340.0f, 300.0f, false},
        {"onto a part", {{0, 600.0f, 300.0f}}, true, 600.0f, 300.0f, true},
        {"a touch already down", {{1, 700.0f, 300.0f}}, false, 700.0f, 300.0f, true},
        {"two fingers", {{0, 400.0f, 300.0f}, {0, 410.0f, 300.0f}}, false, 400.0f, 300.0f, false},
    };
    for (const auto& c : cases)
    {
        // Each row needs a fresh selection, as the row before it ended with a clear.
        m_Hud->ShowSelection(false, IdOf(m_Hud->partsA.Get(), 0));
        Doubles().touches = c.touches;
        Doubles().rayHits = c.rayHits;
        Doubles().mouseX = c.pointerX;
        Doubles().mouseY = c.pointerY;
        Frame();
        EXPECT_EQ(m_Hud->selectionActive, c.stays) << c.name;
        EXPECT_EQ(Shown(), c.stays) << c.name;
        m_Hud->ClearSelection();
        Doubles().touches.clear();
    }
}

// Installs no override for the visuals, so GetSelectionVisuals() gives the built-in
// implementation. The two helpers cross between the scripting objects that it takes and the native
// materials that the renderer holds.
class SelectionVisualsDefaultTest : public manipulationtest::ManipulationTest
{
protected:
    static ::Material* Native(VeltoEngine::Material* shell) { return static_cast<::Material*>(GetCachedNativePointer(shell)); }
    static Ref<VeltoEngine::Material> ShellOf(::Material& material)
    {
        return managed::Cast<VeltoEngine::Material>(GetOrCreateScriptingWrapper(&material).Get());
    }
};

TEST_F(SelectionVisualsDefaultTest, TheDefaultVisualsReadAndWriteThePartsMeshRenderer)
{
    Manipulation::SelectionVisuals& visuals = Manipulation::GetSelectionVisuals();
    ::Material& skin = MakeMaterial("Skin");
    ::Material& trim = MakeMaterial("Trim");
    ::Material& glow = MakeMaterial("Glow");
    GameObject& part = MakeGameObject("Part");
    // The position must not show in the bounds read further down, which are a size and not a
    // place.
    part.GetTransform().SetPosition(Vector3f(10, 0, 0));
    ::MeshRenderer& renderer = AddMeshRenderer(part, {&skin, &trim});
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 4, 0)};
    mesh->SetVertices(positions, 3);
    // One triangle with corners (0,0,0), (2,0,0) and (0,4,0) gives the renderer a box of 2 x 4 x
    // 0.
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0));
    mesh->RecalculateBounds();
    static_cast<MeshFilter*>(AddComponentInternal(part, TypeOf<MeshFilter>(), nullptr))->SetMesh(mesh);
    VeltoEngine::GameObject& shell = *Shell(part);
    VeltoEngine::GameObject& bare = *Shell(MakeGameObject("Bare"));

    EXPECT_TRUE(visuals.HasMeshRenderer(&shell));
    EXPECT_FALSE(visuals.HasMeshRenderer(&bare));
    EXPECT_FALSE(visuals.HasMeshRenderer(nullptr));

    // The list holds the renderer's own copies, so a shared material is
    // never tinted for other parts.
    Ref<Manipulation::SelectionVisuals::MaterialArray> materials = visuals.GetMaterials(&shell);
    ASSERT_EQ(materials->GetLength(), 2);
    EXPECT_EQ(std::string(Native((*materials)[0].Get())->GetName()), "Skin (Instance)");
    EXPECT_EQ(std::string(Native((*materials)[1].Get())->GetName()), "Trim (Instance)");
    // Reading the list also changes the renderer: its slot now refers to the same copy that the
    // returned array holds, no longer to the shared material.
    EXPECT_EQ(renderer.GetMaterial(0), Native((*materials)[0].Get())->GetInstanceID());
    // Without a renderer the result is an empty array and not null, so callers can ask for its
    // length at once.
    EXPECT_EQ(visuals.GetMaterials(&bare)->GetLength(), 0);

    (*materials)[0] = ShellOf(glow);
    // Changing the array alone doesn't reach the renderer; the new list takes effect with this
    // call. Slot 1 was not replaced and keeps its copy.
    visuals.SetMaterials(&shell, materials.Get());
    EXPECT_EQ(renderer.GetMaterial(0), glow.GetInstanceID());
    EXPECT_EQ(renderer.GetMaterial(1), Native((*materials)[1].Get())->GetInstanceID());
    visuals.SetMaterials(&bare, materials.Get());

    // The starting value of -1 can't come from a real size, so it shows whether the call wrote to
    // the output.
    Vector3 size(-1.0f, -1.0f, -1.0f);
    ASSERT_TRUE(visuals.GetRendererBoundsSize(&shell, size));
    EXPECT_EQ((std::vector<float>{size.x, size.y, size.z}), (std::vector<float>{2.0f, 4.0f, 0.0f}));
    Vector3 untouched(-1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(visuals.GetRendererBoundsSize(&bare, untouched));
    // A failed query leaves the caller's value as it was.
    EXPECT_EQ(untouched.x, -1.0f);

    visuals.SetRendererEnabled(&shell, false);
    EXPECT_FALSE(renderer.GetEnabled());
    visuals.SetRendererEnabled(&shell, true);
    EXPECT_TRUE(renderer.GetEnabled());
    // An object without a renderer is accepted here and nothing happens, as with SetMaterials
    // above.
    visuals.SetRendererEnabled(&bare, false);
    // The test created this mesh itself, outside any game object, so it also destroys it.
    DestroyObjectImmediate(mesh);
}
TEST_F(SelectionVisualsDefaultTest, TheDefaultVisualsShowTheSpriteTintedThroughThePartsSpriteRenderer)
{
    Manipulation::SelectionVisuals& visuals = Manipulation::GetSelectionVisuals();
    GameObject& visual = MakeGameObject("Visual");
    ::SpriteRenderer& renderer = *static_cast<::SpriteRenderer*>(AddComponentInternal(visual, TypeOf<::SpriteRenderer>(), nullptr));
    ::Sprite* sprite = CreateObjectFromCode<::Sprite>();
    Ref<VeltoEngine::Sprite> shellSprite = managed::Cast<VeltoEngine::Sprite>(GetOrCreateScriptingWrapper(sprite).Get());

    visuals.SetSprite(Shell(visual).Get(), shellSprite.Get(), VeltoEngine::Color(1.0f, 0.5f, 0.25f, 0.75f));
    EXPECT_EQ(renderer.GetSpriteID(), sprite->GetInstanceID());
    // The tint reaches the renderer as fractions, unscaled: 0.5 and 0.75 are read back exactly,
    // since both have an exact float form.
    EXPECT_EQ(renderer.GetColor().g, 0.5f);
    EXPECT_EQ(renderer.GetColor().a, 0.75f);
    // A null sprite is a valid argument that empties the renderer, which then reports the ID for
    // no object.
    visuals.SetSprite(Shell(visual).Get(), nullptr, VeltoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(renderer.GetSpriteID(), kInstanceIDNone);

    // An object without a sprite renderer, or none, is left alone.
    visuals.SetSprite(Shell(MakeGameObject("Bare")).Get(), shellSprite.Get(), VeltoEngine::Color(0.0f, 0.0f, 0.0f, 0.0f));
    visuals.SetSprite(nullptr, shellSprite.Get(), VeltoEngine::Color(0.0f, 0.0f, 0.0f, 0.0f));
    // Destroyed only after the last call that still passes its scripting object.
    DestroyObjectImmediate(sprite);
}
} // namespace
