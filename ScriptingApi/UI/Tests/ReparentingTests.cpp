/*
 * Checks that moving a graphic with the engine's SetParent alone updates the toolkit's canvas
 * registry and masking state. The fixture builds scripts on native objects, Move reparents the
 * native transforms, and Frame runs a canvas update. Each test settles the scene with a Frame and
 * asserts the starting state, then separates what must hold straight after Move from what may wait
 * for the next Frame.
 */
#include "ScriptingApi/UI/GraphicRegistry.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UI/RectMask2D.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

// Moves made with the engine's own SetParent: the transform's messages reach
// the toolkit's hooks, with no hook called by the test.
namespace
{
using managed::Ref;
using VeltoEngine::Vector2;
using VeltoEngine::UI::CanvasUpdateRegistry;
using VeltoEngine::UI::Graphic;
using VeltoEngine::UI::GraphicRegistry;
using VeltoEngine::UI::Mask;
using VeltoEngine::UI::MaskableGraphic;
using VeltoEngine::UI::RectMask2D;

class ReparentingTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        // The returned instance is dropped; the call is there to have the registry exist before
        // the first Frame.
        CanvasUpdateRegistry::get_instance();
    }
    Ref<MaskableGraphic> MakeMaskedGraphic(const char* name, GameObject& parent)
    {
        ::CanvasRenderer& renderer = MakeRenderer(name, parent);
        return Shell<MaskableGraphic>(&AddScript(renderer.GetGameObject(), uitest::MaskedQuadGraphic::StaticClass()));
    }
    static GameObject& ObjectOf(VeltoEngine::Component& component)
    {
        return *static_cast<GameObject*>(component.get_gameObject()->GetCachedPtr());
    }
    static void Move(VeltoEngine::Component& component, GameObject& newParent)
    {
        // A fatal assertion needs a void function and returns only from Move, so the test body
        // goes on after a failed SetParent.
        ASSERT_TRUE(ObjectOf(component).GetTransform().SetParent(&newParent.GetTransform(), kWorldPositionStays));
    }
    static void Frame() { VeltoEngine::Canvas::SendWillRenderCanvases(); }
};

TEST_F(ReparentingTest, AGraphicMovedToAnotherCanvasIsRegisteredWithIt)
{
    ::Canvas& first = MakeCanvas("First");
    ::Canvas& second = MakeCanvas("Second");
    Ref<VeltoEngine::Canvas> firstShell = Shell<VeltoEngine::Canvas>(&first);
    Ref<VeltoEngine::Canvas> secondShell = Shell<VeltoEngine::Canvas>(&second);
    Ref<Graphic> graphic = MakeMaskedGraphic("Graphic", first.GetGameObject());
    Frame();
    ASSERT_EQ(graphic->get_canvas(), firstShell);
    ASSERT_FALSE(graphic->VerticesDirty());

    Move(*graphic, second.GetGameObject());
    // No Frame runs after the move, so the registry entries, the graphic's canvas and its dirty
    // flags must all have changed within SetParent.
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(firstShell.Get())->get_Count(), 0);
    ASSERT_EQ(GraphicRegistry::GetGraphicsForCanvas(secondShell.Get())->get_Count(), 1);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(secondShell.Get())->get_Item(0), graphic);
    EXPECT_EQ(graphic->get_canvas(), secondShell);
    EXPECT_TRUE(graphic->VerticesDirty());
    EXPECT_TRUE(graphic->MaterialDirty());
}

TEST_F(ReparentingTest, AMaskableGraphicMovedElsewhereTakesTheMasksOfItsNewPlace)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    GameObject& stencilled = MakeUIObject("Stencilled", &canvas.GetGameObject());
    Ref<MaskableGraphic> maskGraphic = MakeMaskedGraphic("MaskGraphic", stencilled);
    AddScript(ObjectOf(*maskGraphic), Mask::StaticClass());
    AddScript(ObjectOf(*maskGraphic), RectMask2D::StaticClass());
    GameObject& clipped = MakeUIObject("Clipped", &canvas.GetGameObject());
    Ref<RectMask2D> otherMask = Shell<RectMask2D>(&AddScript(clipped, RectMask2D::StaticClass()));
    Ref<MaskableGraphic> graphic = MakeMaskedGraphic("Graphic", ObjectOf(*maskGraphic));
    Frame();
    // One Mask above the graphic gives a stencil value of 1; the RectMask2D on that same object is
    // its clipping parent.
    ASSERT_EQ(graphic->StencilValue(), 1);
    ASSERT_NE(graphic->ParentMask(), nullptr);
    ASSERT_NE(graphic->ParentMask(), otherMask.Get());

    Move(*graphic, clipped);
    EXPECT_EQ(graphic->ParentMask(), otherMask.Get());
    EXPECT_TRUE(otherMask->ClipTargets().Contains(Ref<VeltoEngine::UI::IRectClippable>(graphic.Get())));
    Frame();
    // The new parent has only a RectMask2D, which adds no stencil level, so the value falls from 1
    // to 0 once the canvas update has run.
    EXPECT_EQ(graphic->StencilValue(), 0);
    const ::CanvasRenderer& renderer = *static_cast<::CanvasRenderer*>(graphic->get_canvasRenderer()->GetCachedPtr());
    ASSERT_EQ(renderer.GetMaterials().size(), 1u);
    EXPECT_EQ(renderer.GetMaterials()[0], graphic->get_material()->GetInstanceID()) << "drawn unmasked";
}
} // namespace
