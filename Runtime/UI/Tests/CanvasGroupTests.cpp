/*
 * Checks how group alpha reaches the renderers' records, how canvases and renderers are registered
 * again after a move, and which change systems the transform dispatches know. An alpha change
 * first raises dirty flags on the renderers below the group; their records follow at the next
 * PlaceCameraCanvasesAndUpdate, so tests read the flags before that call and the records after it.
 * The journal logs seam calls as text and is static, so it is cleared where earlier entries would
 * spoil a comparison. The change-system handles are shared as well, which is why the clean-up test
 * registers them again before it ends.
 */
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
using CanvasGroupTest = CanvasTest;

TEST_F(CanvasGroupTest, AlphaIsClampedAndAnnouncedOnlyByAnEnabledGroup)
{
    Canvas& canvas = MakeCanvas("Canvas");
    GameObject& panel = MakeUIObject("Panel", &canvas.GetGameObject());
    CanvasGroup& group = AddGroup(panel, 1);
    CanvasRenderer& image = MakeRenderer("Image", panel);
    // A new renderer may already carry dirty flags. The next check compares the whole mask, so it
    // needs a clean start.
    image.ClearDirtyFlags();

    group.SetAlpha(1.5f);
    EXPECT_EQ(group.GetAlpha(), 1.0f);
    EXPECT_EQ(image.GetDirtyFlags(), kRendererDirtyBatches | kRendererDirtyInheritedAlpha);

    image.ClearDirtyFlags();
    // The stored alpha is already 1 after clamping, so setting 1 again is no change and must leave
    // the renderer untouched.
    group.SetAlpha(1.0f);
    EXPECT_EQ(image.GetDirtyFlags(), 0);

    group.SetEnabled(false);
    // Clearing after the toggle keeps anything that disabling raised out of the check on SetAlpha.
    image.ClearDirtyFlags();
    // A disabled group still stores the value but marks no renderer. The 0.25 takes effect when
    // the group is enabled again.
    group.SetAlpha(0.25f);
    EXPECT_EQ(group.GetAlpha(), 0.25f);
    EXPECT_EQ(image.GetDirtyFlags(), 0);

    // Enabling announces, and the renderer's record takes the product.
    group.SetEnabled(true);
    EXPECT_EQ(image.GetDirtyFlags(), kRendererDirtyBatches | kRendererDirtyInheritedAlpha);
    GetCanvasManager()->PlaceCameraCanvasesAndUpdate();
    EXPECT_EQ(canvas.GetInstructions().instructions[0].inheritedAlpha, 0.25f);
}

TEST_F(CanvasGroupTest, RenderersUnderGroupsShowTheirProducts)
{
    Canvas& canvas = MakeCanvas("Canvas");
    GameObject& zero = MakeUIObject("Zero", &canvas.GetGameObject());
    // This 0 would hide everything below it. Own ignores its parent groups, so the walk up from
    // Shown stops there with 0.75 and never multiplies by 0.
    AddGroup(zero, 0);
    GameObject& own = MakeUIObject("Own", &zero);
    AddGroup(own, 0.75f, true);
    CanvasRenderer& shown = MakeRenderer("Shown", own);
    GameObject& half = MakeUIObject("Half", &canvas.GetGameObject());
    AddGroup(half, 0.5f);
    GameObject& off = MakeUIObject("Off", &half);
    // A disabled group adds no factor: HalfShown gets 0.5 from Half, not 0.5 * 0.1 = 0.05.
    AddGroup(off, 0.1f).SetEnabled(false);
    CanvasRenderer& halfShown = MakeRenderer("HalfShown", off);
    GetCanvasManager()->PlaceCameraCanvasesAndUpdate();

    const CanvasInstructionList& list = canvas.GetInstructions();
    // The record is looked up through the renderer's handle, so the check doesn't depend on the
    // order in which the records were gathered.
    EXPECT_EQ(list.instructions[static_cast<size_t>(shown.GetInstructionHandle().instruction)].inheritedAlpha, 0.75f);
    EXPECT_EQ(list.instructions[static_cast<size_t>(halfShown.GetInstructionHandle().instruction)].inheritedAlpha, 0.5f);
    EXPECT_EQ(CanvasSeamJournal::With("build"), (std::vector<std::string>{"build Canvas 2"}));

    // A group of 0 above the canvas hides the whole canvas.
    GameObject& outer = MakeUIObject("Outer");
    AddGroup(outer, 0);
    Canvas& hidden = MakeCanvas("Hidden", &outer);
    MakeRenderer("Image", hidden.GetGameObject());
    CanvasSeamJournal::Entries().clear();
    GetCanvasManager()->PlaceCameraCanvasesAndUpdate();
    // The build call still happens for a hidden canvas, but it is handed 0 records instead of 1.
    EXPECT_EQ(CanvasSeamJournal::With("build Hidden"), (std::vector<std::string>{"build Hidden 0"}));
}

using CanvasRegistrationTest = CanvasTest;

// One object carries both a canvas and a renderer, so a single move concerns both sets of change
// systems. The renderer must stay with the canvas on its own object while that canvas changes
// parents.
TEST_F(CanvasRegistrationTest, ReparentingUpdatesTheCanvasAndTheRendererInOneFrame)
{
    Canvas& left = MakeCanvas("Left");
    Canvas& right = MakeCanvas("Right");
    GameObject& both = MakeUIObject("Both", &left.GetGameObject());
    Canvas& inner = Add<Canvas>(both, "Canvas");
    CanvasRenderer& renderer = Add<CanvasRenderer>(both, "CanvasRenderer");

    GetCanvasManager()->PlaceCameraCanvasesAndUpdate();
    ASSERT_EQ(inner.GetParentCanvas(), &left);
    ASSERT_EQ(renderer.GetCanvas(), &inner);

    both.GetTransform().SetParent(&right.GetGameObject().GetTransform(), kLocalPositionStays);
    // The parent canvas is already right straight after SetParent, before a frame has run.
    EXPECT_EQ(inner.GetParentCanvas(), &right);
    GetCanvasManager()->PlaceCameraCanvasesAndUpdate();
    EXPECT_EQ(renderer.GetCanvas(), &inner);
    EXPECT_EQ(renderer.GetInstructionHandle().list, &inner.GetInstructions());
    // Exactly one entry on the right and none on the left shows that the canvas was neither listed
    // twice nor left behind.
    EXPECT_EQ(right.GetNestedCanvases().size(), 1u);
    EXPECT_TRUE(left.GetNestedCanvases().empty());
}

TEST_F(CanvasRegistrationTest, PlainTransformsAreOfNoInterestToTheCanvasSystems)
{
    GameObject& plain = MakeTestGameObject("Plain");
    m_CanvasObjects.push_back(&plain);
    Canvas& canvas = MakeCanvas("Canvas");
    MakeRenderer("Image", canvas.GetGameObject());
    const CanvasChangeSystems& systems = GetCanvasChangeSystems();
    // A handle of -1 means the system isn't registered. These asserts come first because the
    // interest checks below would say nothing about such a handle.
    for (TransformChangeSystemHandle handle :
         {systems.transformGlobalTRS, systems.siblingHierarchy, systems.rendererTransformGlobalTRS, systems.rendererSiblingHierarchy})
        ASSERT_NE(handle, -1);
    ASSERT_NE(systems.parentHierarchy, -1);
    ASSERT_NE(systems.rendererParentHierarchy, -1);

    TransformAccess access = plain.GetTransform().GetTransformAccess();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (TransformChangeSystemHandle handle :
         {systems.transformGlobalTRS, systems.siblingHierarchy, systems.rendererTransformGlobalTRS, systems.rendererSiblingHierarchy})
        EXPECT_FALSE(dispatch.IsSystemInterested(access, handle));
    // The two parent-change systems live in a dispatch of their own, so their handles must be
    // asked there and not in the TransformChangeDispatch used above.
    EXPECT_FALSE(GetTransformHierarchyChangeDispatch().IsSystemInterested(access, systems.parentHierarchy));
    EXPECT_FALSE(GetTransformHierarchyChangeDispatch().IsSystemInterested(access, systems.rendererParentHierarchy));

    GetCanvasManager()->PlaceCameraCanvasesAndUpdate();
    plain.GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    for (TransformChangeSystemHandle handle : {systems.transformGlobalTRS, systems.rendererTransformGlobalTRS})
    {
        // The array is reused for both handles, so the first system's result is dropped before the
        // second is fetched.
        changed.clear();
        dispatch.GetChangedTransforms(handle, changed);
        // Transforms of the canvas and its image may turn up here; just the plain one must be
        // missing, although it has moved.
        for (const TransformAccess& entry : changed)
            EXPECT_FALSE(entry == access);
    }
}

TEST_F(CanvasRegistrationTest, OneFrameRunsPlacementUpdatesAndEmissionInOrder)
{
    Camera& eye = MakeCamera("Eye");
    GetRenderManager().ApplyPendingChanges();
    Canvas& screen = MakeCanvas("Screen", nullptr, Canvas::kScreenSpaceCamera);
    screen.SetCamera(&eye);
    Canvas& nested = MakeCanvas("Nested", &screen.GetGameObject());
    MakeRenderer("Image", screen.GetGameObject());
    MakeRenderer("Inner", nested.GetGameObject());
    CanvasSeamJournal::Entries().clear();

    // The three systems are called by hand in frame order: rects and camera placement, then batch
    // building, then emission.
    UpdateCanvasRectTransformsSystem();
    UpdateCanvasesSystem();
    EmitCanvasGeometrySystem();
    std::vector<std::string> filtered;
    // Keeps the entries that start with one of four words; rfind with position 0 is a prefix test.
    // Other entries, such as "sync", would otherwise break the exact comparison.
    for (const std::string& entry : CanvasSeamJournal::Entries())
        if (entry.rfind("rect", 0) == 0 || entry.rfind("place", 0) == 0 || entry.rfind("build", 0) == 0 || entry.rfind("emit", 0) == 0)
            filtered.push_back(entry);
    // Screen hands over 2 records, its image and the placeholder for Nested, while Nested hands
    // over its own 1. Just the root is placed and emitted.
    EXPECT_EQ(filtered, (std::vector<std::string>{"rect Screen 0", "place Screen", "build Screen 2", "build Nested 1", "emit Screen Eye"}));

    // Nothing changed since: no batch build on the next frame.
    CanvasSeamJournal::Entries().clear();
    UpdateCanvasesSystem();
    EXPECT_TRUE(CanvasSeamJournal::With("build").empty());
}
} // namespace

namespace
{
TEST_F(CanvasRegistrationTest, TheRendererClassCleanUpWithdrawsItsThreeSystems)
{
    // Held by reference, so the checks below see the handles change during clean-up and set-up.
    CanvasChangeSystems& systems = GetCanvasChangeSystems();
    ASSERT_NE(systems.rendererTransformGlobalTRS, -1);
    const TransformChangeSystemHandle canvasTRS = systems.transformGlobalTRS;
    CanvasRenderer::CleanupClass();
    EXPECT_EQ(systems.rendererTransformGlobalTRS, -1);
    EXPECT_EQ(systems.rendererSiblingHierarchy, -1);
    EXPECT_EQ(systems.rendererParentHierarchy, -1);
    EXPECT_EQ(systems.transformGlobalTRS, canvasTRS);
    // The handle alone could be stale, so the name proves that the dispatch still has the canvas
    // system registered under it.
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(canvasTRS), "gTransformGlobalTRSChangeSystem");
    // Registers the renderer systems again. Besides being checked here, this restores the shared
    // handles that later tests rely on.
    CanvasRenderer::InitializeClass();
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(systems.rendererTransformGlobalTRS),
                 "gCanvasRendererTransformGlobalTRSChangeSystem");
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(systems.rendererSiblingHierarchy),
                 "gCanvasRendererSiblingHierarchyChangeSystem");
    // A handle is also a bit position in the interest mask: handle 5 would be 1 << 5 = 32. The
    // shift is done in 64 bits so that handles above 31 work too.
    EXPECT_EQ(GetTransformChangeDispatch().GetInterestMask(kTransformChangeSiblingOrder) &
                  (uint64_t(1) << systems.rendererSiblingHierarchy),
              uint64_t(1) << systems.rendererSiblingHierarchy);
}
} // namespace
