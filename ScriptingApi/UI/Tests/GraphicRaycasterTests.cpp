/*
 * Builds canvases, quads, cameras and colliders in memory, draws them, and checks which graphics a
 * GraphicRaycaster reports for a pointer at a given pixel. Most tests follow one path: make the
 * raycaster, whose canvas becomes the parent of the graphics made next, then draw so that they get
 * depths, then raycast and compare names. Screen size and display layout come through a
 * replaceable seam. Physics answers come either from doubles with prepared hits or from a physics
 * world holding a box, so blocking can be told apart from plain hit testing.
 */
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/Events/PhysicsQueryBindings.h"
#include "ScriptingApi/UI/GraphicRaycaster.h"
#include "ScriptingApi/UI/Tests/PhysicsQueryDoubles.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using uitest::QueryDoubles;
using uitest::QuadGraphic;
using VeltoEngine::UI::Graphic;
using VeltoEngine::UI::GraphicRaycaster;
using VeltoEngine::UIEvents::BaseRaycaster;
using VeltoEngine::UIEvents::PhysicsQuerySlot;
using VeltoEngine::UIEvents::PointerEventData;
using VeltoEngine::UIEvents::RaycastResult;
using Blocking = GraphicRaycaster::BlockingObjects;

// A 1024 x 768 screen that cannot tell displays apart.
class Screen1024 final : public VeltoEngine::ScreenQueries
{
public:
    int32_t ScreenWidth() override { return 1024; }
    int32_t ScreenHeight() override { return 768; }
};

class GraphicRaycasterTest : public uitest::UIToolkitTest
{
protected:
    // A member rather than a local, so the override lasts from SetUp through TearDown and a test
    // can install another pointer, or null, halfway through.
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride m_ScreenQueriesSeam;
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        m_ScreenQueriesSeam.Install(&m_Screen);
    }
    void TearDown() override
    {
        UIToolkitTest::TearDown();
    }

    // A canvas of the mode with a graphic raycaster.
    Ref<GraphicRaycaster> MakeRaycaster(int32_t mode = ::Canvas::kScreenSpaceOverlay)
    {
        // The canvas is remembered because MakeGraphic parents to it. A second call would send
        // later graphics to the new canvas.
        m_Canvas = &MakeCanvas("Canvas", nullptr, mode);
        return Shell<GraphicRaycaster>(&AddScript(m_Canvas->GetGameObject(), GraphicRaycaster::StaticClass()));
    }
    // A quad graphic of the size centred at the position in its canvas.
    Ref<QuadGraphic> MakeGraphic(const char* name, const Vector2f& center, const Vector2f& size)
    {
        ::CanvasRenderer& renderer = MakeRenderer(name, m_Canvas->GetGameObject());
        // The cast is unchecked: it relies on MakeRenderer giving the object a RectTransform.
        RectTransform& rect = static_cast<RectTransform&>(renderer.GetGameObject().GetTransform());
        rect.SetSizeDelta(size);
        // On the overlay canvases here, canvas units match pointer pixels: a quad centred at (200,
        // 200) with size 100 covers 150 to 250 on both axes.
        rect.SetAnchoredPosition(center);
        return Shell<QuadGraphic>(&AddScript(renderer.GetGameObject(), QuadGraphic::StaticClass()));
    }
    // Draws the canvases once, which numbers the graphics' depths.
    void Draw()
    {
        // A graphic made after this call keeps depth -1 until the next one, and the raycaster
        // passes over it.
        VeltoEngine::Canvas::SendWillRenderCanvases();
        UpdateCanvases();
    }
    Ref<PointerEventData> Pointer(float x, float y)
    {
        // The event data gets no event system, and the position is the only thing set on it.
        Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);
        data->position = VeltoEngine::Vector2(x, y);
        return data;
    }
    std::vector<std::string> Hits(GraphicRaycaster& raycaster, float x, float y)
    {
        // A new list for each call keeps earlier hits out of the names. It stays in the member so
        // that a test can look at distances after the call.
        m_Results = managed::New<BaseRaycaster::ResultList>();
        raycaster.Raycast(Pointer(x, y).Get(), m_Results.Get());
        std::vector<std::string> names;
        for (int32_t i = 0; i < m_Results->GetCount(); ++i)
            names.push_back(managed::String::ToUTF8(m_Results->GetItem(i).m_GameObject->get_name().Get()).c_str());
        // The names keep the order of the result list, so comparing vectors checks the order of
        // the hits as well as which graphics were hit.
        return names;
    }

    Screen1024 m_Screen;
    ::Canvas* m_Canvas = nullptr;
    Ref<BaseRaycaster::ResultList> m_Results;
};

TEST_F(GraphicRaycasterTest, TheRaycasterClassesDescribeEveryField)
{
    // The holder of the class's statics is a managed class of its own, so its layout is audited
    // separately.
    for (const managed::Class* klass : {GraphicRaycaster::StaticClass(), VeltoEngine::UI::GraphicRaycasterStatics::StaticClass()})
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
    const managed::CustomAttribute* menu = GraphicRaycaster::StaticClass()->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->text, "Event/Graphic Raycaster");
    // A null former name means that the attribute must be absent, not that it goes unchecked.
    const struct
    {
        const char* field;
        const char* formerName;
    } fields[] = {{"m_IgnoreReversedGraphics", "ignoreReversedGraphics"}, {"m_BlockingObjects", "blockingObjects"}, {"m_BlockingMask", nullptr}};
    for (const auto& f : fields)
    {
        SCOPED_TRACE(f.field);
        const managed::Field* field = GraphicRaycaster::StaticClass()->FindField(f.field);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->HasAttribute(managed::SerializeFieldAttribute::StaticClass()));
        const managed::CustomAttribute* former = field->FindAttribute(managed::FormerlySerializedAsAttribute::StaticClass());
        EXPECT_EQ(former != nullptr, f.formerName != nullptr);
        // The expectation above does not stop the test when it fails, so both pointers are checked
        // again before the text is read.
        if (former != nullptr && f.formerName != nullptr)
        {
            EXPECT_STREQ(former->text, f.formerName);
        }
    }
}

TEST_F(GraphicRaycasterTest, OverlayHitsAreFrontMostFirstAtDistanceZeroWithoutAPhysicsQuery)
{
    // Both slots are replaced so that calls can be counted. Blocking is set to All below, yet the
    // count must stay at zero on an overlay canvas.
    uitest::QueryDoublesScope doubles({PhysicsQuerySlot::Raycast3DAll, PhysicsQuerySlot::RayIntersectionAll2D});
    Ref<GraphicRaycaster> raycaster = MakeRaycaster();
    raycaster->set_blockingObjects(Blocking::All);
    m_Canvas->SetSortingOrder(5);
    Ref<QuadGraphic> back = MakeGraphic("back", Vector2f(200.0f, 200.0f), Vector2f(100.0f, 100.0f));
    Ref<QuadGraphic> front = MakeGraphic("front", Vector2f(220.0f, 220.0f), Vector2f(100.0f, 100.0f));
    Draw();
    // The order expected below rests on these depths, so the test stops here if the quads were not
    // drawn or were numbered the other way round.
    ASSERT_GE(back->get_depth(), 0);
    ASSERT_GT(front->get_depth(), back->get_depth());
    EXPECT_FALSE(raycaster->get_eventCamera());
    EXPECT_EQ(raycaster->get_sortOrderPriority(), 5);
    EXPECT_EQ(raycaster->get_renderOrderPriority(), m_Canvas->GetRenderOrder());

    // Two entries of other raycasters are in the list already.
    m_Results = managed::New<BaseRaycaster::ResultList>();
    // These show that the raycaster appends and leaves existing entries in place. A result's index
    // is its place in the whole list, so the first new hit gets 2 and the second gets 3.
    m_Results->Add(RaycastResult());
    m_Results->Add(RaycastResult());
    raycaster->Raycast(Pointer(210.0f, 210.0f).Get(), m_Results.Get());
    ASSERT_EQ(m_Results->GetCount(), 4);
    const struct
    {
        Graphic* graphic;
        float index;
    } expected[] = {{front.Get(), 2.0f}, {back.Get(), 3.0f}};
    // The pointer at 210 lies in both quads, as back covers 150 to 250 and front covers 170 to
    // 270. Front has the greater depth and therefore comes first.
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const RaycastResult result = m_Results->GetItem(2 + i);
        EXPECT_EQ(result.m_GameObject.Get(), expected[i].graphic->get_gameObject().Get());
        EXPECT_EQ(result.module.Get(), raycaster.Get());
        EXPECT_EQ(result.distance, 0.0f);
        EXPECT_EQ(result.index, expected[i].index);
        EXPECT_EQ(result.depth, expected[i].graphic->get_depth());
        EXPECT_EQ(result.sortingOrder, 5);
        EXPECT_EQ(result.sortingLayer, 0);
        EXPECT_EQ(result.screenPosition.x, 210.0f);
        EXPECT_EQ(result.screenPosition.y, 210.0f);
        EXPECT_EQ(result.displayIndex, 0);
        EXPECT_EQ(result.worldPosition.z, 0.0f);
    }
    EXPECT_EQ(QueryDoubles().allocatingCalls, 0);
    // 260 is past the edge of back at 250 but still inside front, which ends at 270.
    EXPECT_EQ(Hits(*raycaster, 260.0f, 260.0f), (std::vector<std::string>{"front"}));
    EXPECT_EQ(Hits(*raycaster, 400.0f, 400.0f), (std::vector<std::string>{}));
}

TEST_F(GraphicRaycasterTest, AGraphicFacingAwayIsSkippedOnlyWhileReversedGraphicsAreIgnored)
{
    Ref<GraphicRaycaster> raycaster = MakeRaycaster();
    Ref<QuadGraphic> graphic = MakeGraphic("turned", Vector2f(200.0f, 200.0f), Vector2f(100.0f, 100.0f));
    // The quaternion (0, 1, 0, 0) is a half turn about y. The quad turns about its own centre, so
    // it still covers the pointer and only its facing changes.
    static_cast<::Transform*>(graphic->get_rectTransform()->GetCachedPtr())->SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    Draw();
    EXPECT_TRUE(raycaster->get_ignoreReversedGraphics());
    const struct
    {
        bool ignoreReversed;
        std::vector<std::string> hits;
    } cases[] = {{true, {}}, {false, {"turned"}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ignoreReversed);
        raycaster->set_ignoreReversedGraphics(c.ignoreReversed);
        EXPECT_EQ(Hits(*raycaster, 200.0f, 200.0f), c.hits);
    }
}

TEST_F(GraphicRaycasterTest, APointerOnTheViewportEdgeRaycastsAndOnePastItDoesNot)
{
    Ref<GraphicRaycaster> raycaster = MakeRaycaster();
    // The quad spans -488 to 1512 in x and -616 to 1384 in y, so it covers every pointer below.
    // Only the viewport check can turn one away.
    MakeGraphic("screen", Vector2f(512.0f, 384.0f), Vector2f(2000.0f, 2000.0f));
    Draw();
    // Both ends of the range count as inside: 0 and 1024 hit, while -0.1 and about 1024.1 do not.
    // The same holds for the height of 768.
    const struct
    {
        float x;
        float y;
        bool hit;
    } cases[] = {
        {0.0f, 0.0f, true},         {1024.0f, 768.0f, true},     {1024.0f * 1.0001f, 384.0f, false},
        {512.0f, 768.0f * 1.0001f, false}, {-0.1f, 384.0f, false}, {512.0f, -0.1f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(Hits(*raycaster, c.x, c.y).size(), c.hit ? 1u : 0u);
    }
    // A screen without a size has no viewport to be in.
    m_ScreenQueriesSeam.Install(nullptr);
    // The same pointer was a hit in the first case, so the lost screen size alone makes the
    // difference.
    EXPECT_TRUE(Hits(*raycaster, 0.0f, 0.0f).empty());
}

TEST_F(GraphicRaycasterTest, OnlyDrawnCulledOffRaycastTargetsAreHit)
{
    // All four quads cover the same square, and each of the three that must be missed fails for
    // one reason: no raycast target, culled, or not drawn.
    Ref<GraphicRaycaster> raycaster = MakeRaycaster();
    Ref<QuadGraphic> drawn = MakeGraphic("drawn", Vector2f(200.0f, 200.0f), Vector2f(100.0f, 100.0f));
    Ref<QuadGraphic> target = MakeGraphic("target", Vector2f(200.0f, 200.0f), Vector2f(100.0f, 100.0f));
    Ref<QuadGraphic> culled = MakeGraphic("culled", Vector2f(200.0f, 200.0f), Vector2f(100.0f, 100.0f));
    Draw();
    // Made after Draw on purpose, so it has no depth yet. The assertions confirm that it is
    // otherwise a raycast target.
    Ref<QuadGraphic> undrawn = MakeGraphic("undrawn", Vector2f(200.0f, 200.0f), Vector2f(100.0f, 100.0f));
    ASSERT_EQ(undrawn->get_depth(), -1);
    ASSERT_TRUE(undrawn->get_raycastTarget());
    target->set_raycastTarget(false);
    static_cast<::CanvasRenderer*>(culled->get_canvasRenderer()->GetCachedPtr())->SetCull(true);
    EXPECT_EQ(Hits(*raycaster, 200.0f, 200.0f), (std::vector<std::string>{"drawn"}));
}

TEST_F(GraphicRaycasterTest, EventsOfAnotherDisplayHaveNoHits)
{
    class TwoDisplays final : public VeltoEngine::ScreenQueries
    {
    public:
        int32_t ScreenWidth() override { return 1024; }
        int32_t ScreenHeight() override { return 768; }
        int32_t DisplayCount() override { return 2; }
        // The display index travels in z and the position becomes relative to that display. A
        // pointer at x 1224 turns into (200, 200) on display 1, the very spot that hits on display
        // 0, so only the display can rule it out.
        VeltoEngine::Vector3 RelativeMouseAt(VeltoEngine::Vector3 p) override
        {
            return p.x >= 1024.0f ? VeltoEngine::Vector3(p.x - 1024.0f, p.y, 1.0f) : VeltoEngine::Vector3(p.x, p.y, 0.0f);
        }
    } displays;
    // Declared after displays, so it is destroyed before the object it points to.
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride screenQueriesSeam(&displays);
    Ref<GraphicRaycaster> raycaster = MakeRaycaster();
    MakeGraphic("quad", Vector2f(200.0f, 200.0f), Vector2f(100.0f, 100.0f));
    Draw();
    EXPECT_EQ(Hits(*raycaster, 200.0f, 200.0f), (std::vector<std::string>{"quad"}));
    EXPECT_TRUE(Hits(*raycaster, 1224.0f, 200.0f).empty());
    // Points the fixture's seam back at its own screen while the local displays object is still
    // alive.
    m_ScreenQueriesSeam.Install(&m_Screen);
}

TEST_F(GraphicRaycasterTest, ARaycasterWithoutACanvasHasNoHits)
{
    GameObject& bare = MakeUIObject("bare");
    Ref<GraphicRaycaster> raycaster = Shell<GraphicRaycaster>(&AddScript(bare, GraphicRaycaster::StaticClass()));
    EXPECT_FALSE(raycaster->get_eventCamera());
    // INT32_MIN is the fallback when no overlay canvas supplies a priority; the world canvas test
    // expects the same value.
    EXPECT_EQ(raycaster->get_sortOrderPriority(), INT32_MIN);
    EXPECT_EQ(raycaster->get_renderOrderPriority(), INT32_MIN);
    EXPECT_TRUE(Hits(*raycaster, 200.0f, 200.0f).empty());
}

// A world canvas 10 units in front of a camera at the origin looking along
// +z, with a 2 x 2 graphic at its centre, under the screen's central pointer.
class WorldGraphicRaycasterTest : public GraphicRaycasterTest
{
protected:
    // Sets m_Eye and m_Graphic as well as returning the raycaster, so it must run before a test
    // uses either. The camera and the canvas position are set before Draw.
    Ref<GraphicRaycaster> MakeWorldScene()
    {
        Ref<GraphicRaycaster> raycaster = MakeRaycaster(::Canvas::kWorldSpace);
        m_Eye = &MakeCamera("Eye");
        m_Canvas->SetCamera(m_Eye);
        m_Canvas->GetGameObject().GetTransform().SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
        m_Graphic = MakeGraphic("quad", Vector2f(0.0f, 0.0f), Vector2f(2.0f, 2.0f));
        Draw();
        return raycaster;
    }

    ::Camera* m_Eye = nullptr;
    Ref<QuadGraphic> m_Graphic;
};

TEST_F(WorldGraphicRaycasterTest, AWorldGraphicLiesAtItsDistanceAlongTheCamerasRay)
{
    Ref<GraphicRaycaster> raycaster = MakeWorldScene();
    // This compares object identity, so it relies on Shell giving the same managed object for the
    // same native camera each time.
    EXPECT_EQ(raycaster->get_eventCamera().Get(), Shell<VeltoEngine::Camera>(m_Eye).Get());
    EXPECT_EQ(raycaster->get_sortOrderPriority(), INT32_MIN);
    EXPECT_EQ(raycaster->get_renderOrderPriority(), INT32_MIN);
    // An assertion, because the next check reads result 0 and needs it to exist.
    ASSERT_EQ(Hits(*raycaster, 512.0f, 384.0f), (std::vector<std::string>{"quad"}));
    // The ray starts on the near plane, 0.3 in front of the camera.
    EXPECT_NEAR(m_Results->GetItem(0).distance, 9.7f, 1e-4f);
    EXPECT_TRUE(Hits(*raycaster, 100.0f, 100.0f).empty());
    // Beyond the camera's far plane nothing is hit.
    m_Eye->SetFar(9.0f);
    EXPECT_TRUE(Hits(*raycaster, 512.0f, 384.0f).empty());
}

TEST_F(WorldGraphicRaycasterTest, ANearerThreeDBlockerHidesTheGraphicUnderThreeDAndAll)
{
    uitest::PhysicsWorldScope world;
    Ref<GraphicRaycaster> raycaster = MakeWorldScene();
    // The box is on layer 4 and starts halfway between the camera and the graphic, in the path of
    // the central ray.
    GameObject& blocker = world.MakeBox("blocker", Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f), 4);
    // A mask of -1 includes every layer, while ~(1 << 4) leaves out just the blocker's. At z 20
    // the box is behind the graphic at z 10 and no longer hides it. TwoD ignores the box because
    // it is a 3D collider.
    const struct
    {
        Blocking blocking;
        int32_t mask;
        float blockerZ;
        bool hit;
    } cases[] = {
        {Blocking::None, -1, 5.0f, true},        {Blocking::ThreeD, -1, 5.0f, false}, {Blocking::All, -1, 5.0f, false},
        {Blocking::TwoD, -1, 5.0f, true},        {Blocking::ThreeD, ~(1 << 4), 5.0f, true},
        {Blocking::ThreeD, -1, 20.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.blocking) << " " << c.mask << " " << c.blockerZ);
        // Position, mode and mask are all set again for each case, so none carries over from the
        // one before.
        blocker.GetTransform().SetPosition(Vector3f(0.0f, 0.0f, c.blockerZ));
        raycaster->set_blockingObjects(c.blocking);
        raycaster->set_blockingMask(VeltoEngine::LayerMask::op_ImplicitFromInt(c.mask));
        EXPECT_EQ(Hits(*raycaster, 512.0f, 384.0f).size(), c.hit ? 1u : 0u);
    }
}

TEST_F(WorldGraphicRaycasterTest, UnderAllTheTwoDHitReplacesTheThreeDOne)
{
    uitest::QueryDoublesScope doubles({PhysicsQuerySlot::Raycast3DAll, PhysicsQuerySlot::RayIntersectionAll2D});
    Ref<GraphicRaycaster> raycaster = MakeWorldScene();
    // The graphic lies 9.7 along the ray: in front of a 2D hit at 11 but
    // behind a 3D hit at 5.
    const int32_t id = m_Eye->GetGameObject().GetTransform().GetInstanceID();
    QueryDoubles().hits = {{5.0f, VeltoEngine::Vector3(0.0f, 0.0f, 5.0f), VeltoEngine::Vector3(0.0f, 0.0f, -1.0f), id}};
    QueryDoubles().hits2D = {{11.0f, VeltoEngine::Vector3(0.0f, 0.0f, 11.0f), VeltoEngine::Vector3(0.0f, 0.0f, -1.0f), id}};
    // Under All the 2D distance of 11 overwrites the 3D distance of 5, and 9.7 is less than 11, so
    // the graphic is hit. Keeping the nearer of the two would hide it, as the ThreeD case shows.
    const struct
    {
        Blocking blocking;
        bool hit;
    } cases[] = {{Blocking::ThreeD, false}, {Blocking::TwoD, true}, {Blocking::All, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.blocking));
        raycaster->set_blockingObjects(c.blocking);
        EXPECT_EQ(Hits(*raycaster, 512.0f, 384.0f).size(), c.hit ? 1u : 0u);
    }
    // The blocking queries reach as far as the camera's clip range.
    EXPECT_NEAR(QueryDoubles().lastDistance, 1000.0f - 0.3f, 1e-2f);
}
} // namespace
