/*
 * Builds small scenes of canvases and quad graphics, changes one thing at a time, runs a frame and
 * reads back what the renderer was given. Three kinds of state are watched: which canvas a graphic
 * is registered under, the dirty flags together with the rebuild queue, and the uploaded
 * positions, material and colour. Enabling a graphic leaves it dirty and queued, so a test that
 * wants to see a change raise a flag runs a frame first. The modifier logs are reached through
 * static calls and outlive a test, so the fixture empties them each time.
 */
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Shaders/Material/Material.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/GraphicRegistry.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UIModule/Canvas.h"

namespace
{
using managed::Ref;
using VeltoEngine::Color;
using VeltoEngine::Vector2;
using VeltoEngine::UI::CanvasUpdateRegistry;
using VeltoEngine::UI::Graphic;
using VeltoEngine::UI::GraphicRegistry;

using Point = uitest::VertexPoint;
using uitest::UploadedPositions;

class GraphicTest : public uitest::UIToolkitTest
{
protected:
    // The base fixture has to be set up before anything here touches engine objects. The modifier
    // logs are compared as exact lists, so entries left by an earlier test would break those
    // comparisons.
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        // The result is dropped: the call is made so that the registry exists before a test runs
        // its first frame.
        CanvasUpdateRegistry::get_instance();
        uitest::ModifierCalls().clear();
        uitest::SwapMaterialModifier::Seen().clear();
    }

    // A quad graphic of the given size on its own object under `parent`.
    Ref<Graphic> MakeGraphic(const char* name, GameObject& parent, float width = 100.0f, float height = 50.0f)
    {
        ::CanvasRenderer& renderer = MakeRenderer(name, parent);
        GameObject& object = renderer.GetGameObject();
        // The size is set before the script is added, so the graphic is enabled with its final
        // rectangle and its first rebuild uses it.
        SetSize(object, width, height);
        ::MonoBehaviour& native = AddScript(object, uitest::QuadGraphic::StaticClass());
        return Shell<Graphic>(&native);
    }
    void SetSize(GameObject& object, float width, float height)
    {
        // The rectangle is centred on its origin in these tests, so a size of 40 by 20 is uploaded
        // as x from -20 to 20 and y from -10 to 10.
        Shell<VeltoEngine::RectTransform>(&object.GetTransform())->set_sizeDelta(Vector2(width, height));
    }
    // Goes from the managed renderer shell to the native object behind it. Neither step is
    // checked, so the graphic must have a live renderer.
    static ::CanvasRenderer& RendererOf(Graphic& graphic)
    {
        return *static_cast<::CanvasRenderer*>(graphic.get_canvasRenderer()->GetCachedPtr());
    }
    static ::MonoBehaviour& NativeOf(Graphic& graphic) { return *static_cast<::MonoBehaviour*>(graphic.GetCachedPtr()); }
    static GameObject& ObjectOf(Graphic& graphic) { return NativeOf(graphic).GetGameObject(); }
    // Runs the rebuilds that are queued. Setters and Mark calls just raise flags and queue the
    // graphic, so uploaded data has to be read after this.
    static void Frame() { VeltoEngine::Canvas::SendWillRenderCanvases(); }
};

TEST_F(GraphicTest, TheRegistryKeepsEachGraphicOnceAndDropsAnEmptiedCanvas)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<VeltoEngine::Canvas> shell = Shell<VeltoEngine::Canvas>(&canvas);
    Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject());
    // Enabling registered it already; a second registration adds nothing.
    EXPECT_EQ(uitest::CallAndCatch([&] { GraphicRegistry::RegisterGraphicForCanvas(shell.Get(), graphic.Get()); }), "");
    Ref<GraphicRegistry::GraphicSet> graphics = GraphicRegistry::GetGraphicsForCanvas(shell.Get());
    ASSERT_EQ(graphics->get_Count(), 1);
    EXPECT_EQ(graphics->get_Item(0), graphic);
    EXPECT_TRUE(GraphicRegistry::get_instance()->m_Graphics->ContainsKey(shell));

    // The graphic was the canvas's last one, so the canvas's own entry has to go too, not just the
    // graphic inside it.
    GraphicRegistry::UnregisterGraphicForCanvas(shell.Get(), graphic.Get());
    EXPECT_FALSE(GraphicRegistry::get_instance()->m_Graphics->ContainsKey(shell));
    Ref<GraphicRegistry::GraphicSet> empty = GraphicRegistry::GetGraphicsForCanvas(shell.Get());
    EXPECT_EQ(empty->get_Count(), 0);
    // A canvas without an entry gets the same set as a null canvas. That set is shared, so a
    // caller must treat it as read-only.
    EXPECT_EQ(empty, GraphicRegistry::GetGraphicsForCanvas(nullptr));

    // Disabling the graphic takes it out; enabling puts it back.
    GraphicRegistry::RegisterGraphicForCanvas(shell.Get(), graphic.Get());
    // The registry is not called here: switching the native component off and on must drive the
    // registration by itself.
    NativeOf(*graphic).SetEnabled(false);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(shell.Get())->get_Count(), 0);
    NativeOf(*graphic).SetEnabled(true);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(shell.Get())->get_Count(), 1);
}

TEST_F(GraphicTest, TheRegistryIgnoresADestroyedCanvas)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject());
    ::Canvas& doomed = MakeCanvas("Doomed");
    // The shell is fetched while the canvas is alive. After the destroy it is still a reference
    // that can be passed on, but the native object behind it is gone, which is the state under
    // test.
    Ref<VeltoEngine::Canvas> shell = Shell<VeltoEngine::Canvas>(&doomed);
    DestroyObjectImmediate(&doomed);
    // The living canvas already has an entry through its graphic, so the test compares the count
    // before and after instead of expecting zero.
    const int32_t before = GraphicRegistry::get_instance()->m_Graphics->GetCount();
    GraphicRegistry::RegisterGraphicForCanvas(shell.Get(), graphic.Get());
    EXPECT_EQ(GraphicRegistry::get_instance()->m_Graphics->GetCount(), before);
    GraphicRegistry::UnregisterGraphicForCanvas(shell.Get(), graphic.Get());
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(shell.Get())->get_Count(), 0);
}

TEST_F(GraphicTest, OnlyARealColourChangeDirtiesTheVertices)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject());
    // Enabling the graphic marked it dirty. This frame clears the flag, or the first case would
    // see it as its own.
    Frame();
    ASSERT_FALSE(graphic->VerticesDirty());
    // The cases run in order on one graphic, and each is judged against the colour the one before
    // left. White is the starting colour, so setting it changes nothing; the third case repeats
    // the second and must stay clean; the fourth changes red alone and must still count.
    const struct
    {
        Color value;
        bool dirty;
    } cases[] = {{Color(1, 1, 1, 1), false}, {Color(1, 1, 1, 0.5f), true}, {Color(1, 1, 1, 0.5f), false}, {Color(0, 1, 1, 0.5f), true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value.r << " " << c.value.a);
        graphic->set_color(c.value);
        EXPECT_EQ(graphic->VerticesDirty(), c.dirty);
        EXPECT_EQ(graphic->get_color().a, c.value.a);
        // Clears the flag again so that the next case sees just its own effect.
        Frame();
    }
}

TEST_F(GraphicTest, MarkingWhileInactiveDoesNothingAndEnablingMarksEverything)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject());
    Frame();
    NativeOf(*graphic).SetEnabled(false);
    int layoutCalls = 0;
    // Layout has no flag to read here, so a counting listener stands in for one. It stays attached
    // while the graphic is disabled.
    graphic->AddLayoutDirtyListener(Graphic::Callback::Create([&] { ++layoutCalls; }).Get());
    graphic->MarkAllDirty();
    EXPECT_FALSE(graphic->VerticesDirty());
    EXPECT_FALSE(graphic->MaterialDirty());
    EXPECT_EQ(layoutCalls, 0);
    // Not queued: a registration now is a new one.
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(graphic.Get()));
    // Takes back the probe's own registration. Left in place, it would make the later check pass
    // even if enabling had queued nothing.
    CanvasUpdateRegistry::UnregisterFromRebuild(graphic.Get());

    NativeOf(*graphic).SetEnabled(true);
    EXPECT_TRUE(graphic->VerticesDirty());
    EXPECT_TRUE(graphic->MaterialDirty());
    EXPECT_EQ(layoutCalls, 1);
    // False means the graphic was already in the queue, put there by being enabled.
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(graphic.Get()));
    Frame();
    EXPECT_FALSE(graphic->VerticesDirty());
    EXPECT_FALSE(graphic->MaterialDirty());
}

TEST_F(GraphicTest, ANegativeWidthUploadsAnEmptyMeshAndZeroWidthAQuadOnBothPaths)
{
    // A negative width must give no vertices at all, while zero still gives four, with left and
    // right corners both at x = 0. With height 20 the corners lie at y = -10 and 10.
    const struct
    {
        bool legacy;
        float width;
        std::vector<Point> positions;
    } cases[] = {
        {true, -1.0f, {}},
        {true, 0.0f, {{0, -10}, {0, 10}, {0, 10}, {0, -10}}},
        {false, -1.0f, {}},
        {false, 0.0f, {{0, -10}, {0, 10}, {0, 10}, {0, -10}}},
        {false, 40.0f, {{-20, -10}, {-20, 10}, {20, 10}, {20, -10}}},
    };
    ::Canvas& canvas = MakeCanvas("Canvas");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.legacy << " " << c.width);
        Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject(), c.width, 20.0f);
        // Chosen before the first frame, so the first rebuild already takes the path under test.
        graphic->set_useLegacyMeshPath(c.legacy);
        Frame();
        EXPECT_EQ(UploadedPositions(RendererOf(*graphic)), c.positions);
        // An empty upload counts as a finished rebuild too, so the flag must not stay up for the
        // negative width.
        EXPECT_FALSE(graphic->VerticesDirty());
    }
}

// Two graphics of different size are rebuilt in the same frame, so vertices left over from one
// would show up in the other's mesh.
TEST_F(GraphicTest, GraphicsRebuiltInOneFrameKeepTheirOwnMeshesAndModifiersEditThem)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Graphic> wide = MakeGraphic("Wide", canvas.GetGameObject(), 100.0f, 50.0f);
    Ref<Graphic> small = MakeGraphic("Small", canvas.GetGameObject(), 10.0f, 4.0f);
    ::MonoBehaviour& shift = AddScript(ObjectOf(*wide), uitest::ShiftMeshModifier::StaticClass());
    Shell<uitest::ShiftMeshModifier>(&shift)->m_Shift = 1000.0f;
    // Sends the wide graphic down the non-legacy path, where the modifier records "helper". The
    // small one keeps the default path.
    wide->set_useLegacyMeshPath(false);
    Frame();
    // Width 100 spans -50 to 50, and the shift of 1000 moves that to 950 to 1050. The small
    // graphic has no modifier and stays at -5 to 5.
    EXPECT_EQ(UploadedPositions(RendererOf(*wide)), (std::vector<Point>{{950, -25}, {950, 25}, {1050, 25}, {1050, -25}}));
    EXPECT_EQ(UploadedPositions(RendererOf(*small)), (std::vector<Point>{{-5, -2}, {-5, 2}, {5, 2}, {5, -2}}));
    EXPECT_EQ(uitest::ModifierCalls(), (std::vector<std::string>{"helper"}));
}

TEST_F(GraphicTest, TheLegacyPathHandsModifiersTheMesh)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject());
    AddScript(ObjectOf(*graphic), uitest::ShiftMeshModifier::StaticClass());
    // The path is not set in this test: a new graphic starts on the legacy one, where the modifier
    // records "mesh" instead of "helper".
    Frame();
    EXPECT_EQ(uitest::ModifierCalls(), (std::vector<std::string>{"mesh"}));
    EXPECT_EQ(UploadedPositions(RendererOf(*graphic)).size(), 4u);
}

TEST_F(GraphicTest, ACulledGraphicKeepsItsFlagsAndIsRebuiltWhenShownAgain)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject(), 10.0f, 10.0f);
    Frame();
    RendererOf(*graphic).SetCull(true);
    // Doubling the width moves the left edge from -5 to -10, so the first vertex alone tells the
    // old mesh from the new one.
    SetSize(ObjectOf(*graphic), 20.0f, 10.0f);
    graphic->MarkAllDirty();
    Frame();
    // The frame passed over the culled graphic: its flags stay up and the renderer still holds the
    // mesh from before the resize.
    EXPECT_TRUE(graphic->VerticesDirty());
    EXPECT_TRUE(graphic->MaterialDirty());
    EXPECT_EQ(UploadedPositions(RendererOf(*graphic))[0], (Point{-5, -5}));

    // Culled, a re-queue waits; shown, the skipped rebuild happens.
    graphic->OnCullingChanged();
    // True shows two things: the culled frame left the graphic out of the queue, and the hook did
    // not put it back while it was culled. The probe's registration is removed straight after.
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(graphic.Get()));
    CanvasUpdateRegistry::UnregisterFromRebuild(graphic.Get());
    RendererOf(*graphic).SetCull(false);
    // The hook acts on the current cull state, so it is called after the state has changed. Now it
    // queues the graphic, which is why the next registration returns false.
    graphic->OnCullingChanged();
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(graphic.Get()));
    Frame();
    EXPECT_FALSE(graphic->VerticesDirty());
    EXPECT_FALSE(graphic->MaterialDirty());
    EXPECT_EQ(UploadedPositions(RendererOf(*graphic))[0], (Point{-10, -5}));
}

TEST_F(GraphicTest, GeometryGoesBeforeMaterialAndTheRendererGetsTheModifiedMaterial)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject());
    GameObject& object = ObjectOf(*graphic);
    ::Material* chosen = CreateObjectFromCode<::Material>();
    ::Material* replacement = CreateObjectFromCode<::Material>();
    m_Assets.push_back(chosen);
    m_Assets.push_back(replacement);
    ::MonoBehaviour& swap = AddScript(object, uitest::SwapMaterialModifier::StaticClass());
    AddScript(object, uitest::ShiftMeshModifier::StaticClass());
    // The modifier hands back this material in place of the one it is given, so the chosen and the
    // final material can be told apart.
    Shell<uitest::SwapMaterialModifier>(&swap)->m_Replacement = Shell<VeltoEngine::Material>(replacement);
    graphic->set_material(Shell<VeltoEngine::Material>(chosen).Get());
    Frame();
    // Both kinds of modifier write to one log, so the list also proves the order: geometry first,
    // then material, in the same frame.
    EXPECT_EQ(uitest::ModifierCalls(), (std::vector<std::string>{"mesh", "material"}));
    ASSERT_EQ(uitest::SwapMaterialModifier::Seen().size(), 1u);
    // The modifier is given the material set on the graphic, while the renderer ends up with the
    // replacement. Instance IDs are compared because that is what the renderer reports.
    EXPECT_EQ(uitest::SwapMaterialModifier::Seen()[0], Shell<VeltoEngine::Material>(chosen).Get());
    ::CanvasRenderer& renderer = RendererOf(*graphic);
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterialID(0), replacement->GetInstanceID());

    // The same material again is no change.
    graphic->set_material(Shell<VeltoEngine::Material>(chosen).Get());
    EXPECT_FALSE(graphic->MaterialDirty());
}

TEST_F(GraphicTest, TheRaycastWalkAsksFiltersUpToAnOverrideSortingCanvas)
{
    // Three setups share the veto on the canvas. Two of them also put something on the middle
    // object that ends the walk before it gets there: a group that ignores its parents, or a
    // canvas that overrides sorting. Those two must hit, while the plain veto must miss.
    enum Setup
    {
        kNone,
        kVetoAbove,
        kIgnoreParentsBelowVeto,
        kOverrideSortingBelowVeto,
        kVetoOnOwnObject,
        kDisabledGraphic,
    };
    const struct
    {
        Setup setup;
        bool hit;
    } cases[] = {{kNone, true},          {kVetoAbove, false},      {kIgnoreParentsBelowVeto, true}, {kOverrideSortingBelowVeto, true},
                 {kVetoOnOwnObject, false}, {kDisabledGraphic, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.setup));
        ::Canvas& canvas = MakeCanvas("Canvas");
        // The extra object between canvas and graphic gives the walk a place to stop that is
        // neither the graphic nor the vetoing canvas.
        GameObject& middle = MakeUIObject("Middle", &canvas.GetGameObject());
        Ref<Graphic> graphic = MakeGraphic("Graphic", middle);
        GameObject& own = ObjectOf(*graphic);
        if (c.setup == kVetoAbove || c.setup == kIgnoreParentsBelowVeto || c.setup == kOverrideSortingBelowVeto)
            AddGroup(canvas.GetGameObject(), 1.0f).SetBlocksRaycasts(false);
        if (c.setup == kIgnoreParentsBelowVeto)
            AddGroup(middle, 1.0f, true);
        if (c.setup == kOverrideSortingBelowVeto)
            Add<::Canvas>(middle, "Canvas").SetOverrideSorting(true);
        if (c.setup == kVetoOnOwnObject)
            AddGroup(own, 1.0f).SetBlocksRaycasts(false);
        // No group is involved in this case: a disabled graphic misses on its own account.
        if (c.setup == kDisabledGraphic)
            NativeOf(*graphic).SetEnabled(false);
        // Position and camera are the same for each case, so the setup alone decides the result.
        EXPECT_EQ(graphic->Raycast(Vector2(0, 0), nullptr), c.hit);
    }
}

TEST_F(GraphicTest, CrossFadesChangeTheRendererColourOnly)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject());
    Frame();
    ::CanvasRenderer& renderer = RendererOf(*graphic);
    // Each channel gets a different value, so a fade that touches the wrong one is noticed.
    renderer.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));

    // Neither channel set: nothing.
    graphic->CrossFadeColor(Color(1, 0, 0, 0), 0.0f, true, false, false);
    EXPECT_EQ(renderer.GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // Alpha only keeps red, green and blue; a zero duration lands at once.
    graphic->CrossFadeAlpha(0.5f, 0.0f, true);
    EXPECT_EQ(renderer.GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 0.5f));
    // The last argument is left at its default, so red, green and blue fade while alpha is off:
    // the target's alpha of 0 is ignored and the 0.5 from the step before stays.
    graphic->CrossFadeColor(Color(1, 0, 0, 0), 0.0f, true, false);
    EXPECT_EQ(renderer.GetColor(), ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f));
    // The graphic's own colour is still white and no rebuild is asked for: a fade tints the
    // renderer and leaves the vertices alone.
    EXPECT_EQ(graphic->get_color().r, 1.0f);
    EXPECT_EQ(graphic->get_color().g, 1.0f);
    EXPECT_FALSE(graphic->VerticesDirty());

    // A running fade is stopped by a fade to the colour already shown.
    graphic->CrossFadeColor(Color(0, 1, 0, 1), 10.0f, true, true);
    ASSERT_TRUE(graphic->ColorTweenRunner()->m_Tween);
    // Taken from the renderer, not from the running fade's target, because the next fade must aim
    // at what is on screen now.
    const ColorRGBAf shown = renderer.GetColor();
    graphic->CrossFadeColor(Color(shown.r, shown.g, shown.b, shown.a), 10.0f, true, true);
    // A fade with nothing to change starts no tween of its own, but it must still end the old one,
    // or the colour would go on drifting towards green.
    EXPECT_FALSE(graphic->ColorTweenRunner()->m_Tween);
    EXPECT_EQ(renderer.GetColor(), shown);
}

TEST_F(GraphicTest, WithNoActiveCanvasAboveTheCachedCanvasIsKept)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Graphic> graphic = MakeGraphic("Graphic", canvas.GetGameObject());
    Ref<VeltoEngine::Canvas> shell = Shell<VeltoEngine::Canvas>(&canvas);
    // Asking for the canvas also makes sure that it has been found before it is disabled.
    ASSERT_EQ(graphic->get_canvas(), shell);
    // Disabling the canvas tells the graphic, which forgets it first.
    canvas.SetEnabled(false);
    EXPECT_FALSE(graphic->get_canvas());
    // Disabling the canvas has just cleared the cached value, so it is put back by hand through
    // the test's own graphic type. The search then finds a canvas above that is not active and
    // must leave the cache as it is.
    managed::As<uitest::QuadGraphic>(graphic.Get())->CacheCanvas(shell.Get());
    graphic->FindCanvas();
    EXPECT_EQ(graphic->get_canvas(), shell);
    // No canvas at all clears it.
    GameObject& loose = MakeUIObject("Loose");
    // The new parent has no canvas above it, active or not. That case must clear the cache instead
    // of keeping it.
    ObjectOf(*graphic).GetTransform().SetParent(&loose.GetTransform(), kLocalPositionStays);
    graphic->FindCanvas();
    EXPECT_FALSE(graphic->get_canvas());
}
} // namespace

namespace
{
TEST_F(GraphicTest, ReparentingMovesTheGraphicToItsNewCanvasAndMarksIt)
{
    ::Canvas& first = MakeCanvas("First");
    ::Canvas& second = MakeCanvas("Second");
    Ref<VeltoEngine::Canvas> firstShell = Shell<VeltoEngine::Canvas>(&first);
    Ref<VeltoEngine::Canvas> secondShell = Shell<VeltoEngine::Canvas>(&second);
    Ref<Graphic> graphic = MakeGraphic("Graphic", first.GetGameObject());
    Frame();
    // The two hooks around the move, called as the messages would.
    graphic->OnBeforeTransformParentChanged();
    // The first hook runs while the graphic is still under the old canvas, so it can be taken off
    // that canvas's list. The second runs after the move, so that the search finds the new canvas.
    ObjectOf(*graphic).GetTransform().SetParent(&second.GetGameObject().GetTransform(), kLocalPositionStays);
    graphic->OnTransformParentChanged();
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(firstShell.Get())->get_Count(), 0);
    ASSERT_EQ(GraphicRegistry::GetGraphicsForCanvas(secondShell.Get())->get_Count(), 1);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(secondShell.Get())->get_Item(0), graphic);
    EXPECT_EQ(graphic->get_canvas(), secondShell);
    // The frame before the move had cleared both flags, so the move itself raised them.
    EXPECT_TRUE(graphic->VerticesDirty());
    EXPECT_TRUE(graphic->MaterialDirty());

    // A nested canvas added above takes the graphic over.
    ::Canvas& nested = Add<::Canvas>(ObjectOf(*graphic), "Canvas");
    Ref<VeltoEngine::Canvas> nestedShell = Shell<VeltoEngine::Canvas>(&nested);
    // The new canvas sits on the graphic's own object and is still found, so the search starts at
    // the object itself. The hook has to move the registration as well: one list empties as the
    // other gains the graphic.
    graphic->OnCanvasHierarchyChanged();
    EXPECT_EQ(graphic->get_canvas(), nestedShell);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(secondShell.Get())->get_Count(), 0);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(nestedShell.Get())->get_Count(), 1);
}
} // namespace
