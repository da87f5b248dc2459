/*
 * Exercises the managed canvas, canvas group, canvas renderer and rect-transform utility against
 * the native objects behind them. A test typically makes native objects with the fixture's
 * helpers, takes their managed shells with Shell, calls through a shell and then reads the result
 * back from the managed getter, the native object or both. Managed exceptions are turned into text
 * by CallAndCatch and compared as strings, while engine messages are gathered by a LogCapture that
 * has to be in scope before the call.
 */
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/UI/Canvas.bindings.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"
#include "ScriptingApi/UIModule/Tests/UIModuleApiTestSupport.h"

namespace
{
using managed::Ref;
using uiapitest::CallAndCatch;
template <class T> using ManagedList = managed::Collections::Generic::List<T>;

class UIModuleInternalCallsTest : public uiapitest::UIModuleApiTest
{
};

TEST_F(UIModuleInternalCallsTest, ANullOrDestroyedReceiverRaisesAnEmptyNullReferenceBeforeAnyEffect)
{
    Canvas& canvas = MakeCanvas("Canvas");
    ::CanvasRenderer& renderer = MakeRenderer("Image", canvas.GetGameObject());
    GameObject& groupObject = MakeUIObject("Group", &canvas.GetGameObject());
    ::CanvasGroup& group = AddGroup(groupObject, 0.5f);
    // The shells are taken while the native objects are alive. The Refs keep the managed side
    // after the native side is destroyed, and the second half of the test needs exactly that
    // state.
    Ref<VeltoEngine::Canvas> canvasShell = Shell<VeltoEngine::Canvas>(&canvas);
    Ref<VeltoEngine::CanvasRenderer> rendererShell = Shell<VeltoEngine::CanvasRenderer>(&renderer);
    Ref<VeltoEngine::CanvasGroup> groupShell = Shell<VeltoEngine::CanvasGroup>(&group);
    ASSERT_TRUE(canvasShell && rendererShell && groupShell);

    // Nothing in the table runs here. The lambdas capture the Refs by reference and are first
    // called in the loop at the end, once the components are gone. Setters, getters and calls with
    // several arguments are mixed, so the receiver check is tested on each kind.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"set_alpha", [&] { groupShell->set_alpha(0.25f); }},
        {"get_blocksRaycasts", [&] { groupShell->get_blocksRaycasts(); }},
        {"set_materialCount", [&] { rendererShell->set_materialCount(2); }},
        {"SetColor", [&] { rendererShell->SetColor(VeltoEngine::Color(0.0f, 0.0f, 0.0f, 0.0f)); }},
        {"GetColor", [&] { rendererShell->GetColor(); }},
        {"SetMaterial", [&] { rendererShell->SetMaterial(static_cast<VeltoEngine::Material*>(nullptr), 0); }},
        {"get_absoluteDepth", [&] { rendererShell->get_absoluteDepth(); }},
        {"set_sortingOrder", [&] { canvasShell->set_sortingOrder(9); }},
        {"get_rootCanvas", [&] { canvasShell->get_rootCanvas(); }},
        {"get_worldCamera", [&] { canvasShell->get_worldCamera(); }},
    };
    // A null receiver first, with everything alive: nothing changes.
    EXPECT_EQ(CallAndCatch([] { CanvasGroup_set_alpha(nullptr, 0.25f); }), "System.NullReferenceException: ");
    // The free functions take the receiver as an ordinary argument, which lets the test pass a
    // plain null instead of a shell.
    EXPECT_EQ(CallAndCatch([] { CanvasRenderer_set_materialCount(nullptr, 2); }), "System.NullReferenceException: ");
    EXPECT_EQ(CallAndCatch([] { Canvas_set_sortingOrder(nullptr, 9); }), "System.NullReferenceException: ");
    // These are the values from before the calls: alpha is still 0.5 and not 0.25, there are no
    // material slots instead of 2, and the order is 0 instead of 9.
    EXPECT_FLOAT_EQ(group.GetAlpha(), 0.5f);
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
    EXPECT_EQ(canvas.GetOwnSortingOrder(), 0);

    // Only the components are destroyed. The Refs stay non-null, so the calls below reach a
    // managed receiver whose native object no longer exists.
    DestroyObjectImmediate(&group);
    DestroyObjectImmediate(&renderer);
    DestroyObjectImmediate(&canvas);
    // The whole text is compared, and it ends right after the colon and space, so an exception
    // that carried a message would fail. The name tells which entry of the table did.
    for (const auto& [name, call] : calls)
        EXPECT_EQ(CallAndCatch(call), "System.NullReferenceException: ") << name;
}

TEST_F(UIModuleInternalCallsTest, SortingOrdersAreSixteenBitAndReadFromTheFirstCanvasThatSorts)
{
    Canvas& root = MakeCanvas("Root");
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject());
    Ref<VeltoEngine::Canvas> rootShell = Shell<VeltoEngine::Canvas>(&root);
    Ref<VeltoEngine::Canvas> nestedShell = Shell<VeltoEngine::Canvas>(&nested);
    // The order is cut to its low 16 bits and read as signed: 40000 - 65536 gives -25536, and
    // 65536 + 12 leaves 12. -1 and 32767 fit and come back unchanged.
    const struct
    {
        int32_t set;
        int32_t read;
    } cases[] = {{40000, -25536}, {-1, -1}, {32767, 32767}, {65536 + 12, 12}};
    for (const auto& c : cases)
    {
        rootShell->set_sortingOrder(c.set);
        EXPECT_EQ(rootShell->get_sortingOrder(), c.read) << c.set;
    }
    // With 5 on the root, the three possible readings on the nested canvas differ: 5 is the root's
    // order, 8 the one set below, and 0 an order never stored.
    rootShell->set_sortingOrder(5);
    // A nested canvas that does not sort on its own keeps no order.
    nestedShell->set_sortingOrder(8);
    EXPECT_FALSE(nestedShell->get_isRootCanvas());
    // The nested canvas does not sort, so the getter goes up to the root and finds 5.
    EXPECT_EQ(nestedShell->get_sortingOrder(), 5);
    // From here the nested canvas is the first one that sorts, and its own order is read. It is 0,
    // which shows that the earlier 8 was dropped and not held back until sorting was switched on.
    nestedShell->set_overrideSorting(true);
    EXPECT_TRUE(nestedShell->get_overrideSorting());
    EXPECT_EQ(nestedShell->get_sortingOrder(), 0);
    nestedShell->set_sortingOrder(8);
    EXPECT_EQ(nestedShell->get_sortingOrder(), 8);
    EXPECT_TRUE(rootShell->get_isRootCanvas());
    // Pointers are compared, so the root canvas has to come back as the very same managed object,
    // not as a second shell for it.
    EXPECT_EQ(nestedShell->get_rootCanvas().Get(), rootShell.Get());
}

TEST_F(UIModuleInternalCallsTest, ScaleSettingsGoToTheRootAndStayAboveTheMinimum)
{
    Canvas& root = MakeCanvas("Root");
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject());
    Ref<VeltoEngine::Canvas> nestedShell = Shell<VeltoEngine::Canvas>(&nested);
    // Zero, negative and NaN input all end at the minimum of 0.0001. NaN is the delicate one:
    // ordered comparisons with it are false, so a clamp that only tests whether the value is below
    // the minimum would let it through.
    const struct
    {
        float set;
        float read;
    } cases[] = {{2.0f, 2.0f}, {0.0f, 0.0001f}, {-3.0f, 0.0001f}, {std::nanf(""), 0.0001f}};
    for (const auto& c : cases)
    {
        nestedShell->set_scaleFactor(c.set);
        EXPECT_FLOAT_EQ(nestedShell->get_scaleFactor(), c.read) << c.set;
        // Reading the root's own value natively proves where the factor was stored; the nested
        // getter alone could not tell.
        EXPECT_FLOAT_EQ(root.GetOwnScaleFactor(), c.read) << c.set;
    }
    // The reference pixels per unit have the same lower limit as the scale factor.
    nestedShell->set_referencePixelsPerUnit(0.0f);
    EXPECT_FLOAT_EQ(nestedShell->get_referencePixelsPerUnit(), 0.0001f);
}

TEST_F(UIModuleInternalCallsTest, TheWorldCameraIsTheRootsAndNullWhenItDoesNotResolve)
{
    Canvas& root = MakeCanvas("Root", nullptr, ::Canvas::kScreenSpaceCamera);
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject());
    Ref<VeltoEngine::Canvas> nestedShell = Shell<VeltoEngine::Canvas>(&nested);
    // No camera has been set yet, so the getter gives a null reference and raises nothing.
    EXPECT_FALSE(nestedShell->get_worldCamera());
    ::Camera& camera = MakeCamera("Eye");
    // The camera is set on the root only, yet it is read through the nested canvas below.
    root.SetCamera(&camera);
    EXPECT_EQ(nestedShell->get_worldCamera().Get(), ShellOf(&camera).Get());
    EXPECT_EQ(Shell<VeltoEngine::Canvas>(&root)->get_renderMode(), VeltoEngine::RenderMode::ScreenSpaceCamera);
    // The root is not told to drop its camera. The null that follows comes from a stored reference
    // that no longer resolves.
    DestroyObjectImmediate(&camera);
    EXPECT_FALSE(nestedShell->get_worldCamera());
}

TEST_F(UIModuleInternalCallsTest, RendererValuesCrossAsTheEngineRecords)
{
    Canvas& canvas = MakeCanvas("Canvas");
    ::CanvasRenderer& renderer = MakeRenderer("Image", canvas.GetGameObject());
    Ref<VeltoEngine::CanvasRenderer> shell = Shell<VeltoEngine::CanvasRenderer>(&renderer);

    // These four components have exact binary forms, so the round trip can be compared with
    // EXPECT_EQ instead of a tolerance.
    shell->SetColor(VeltoEngine::Color(0.25f, 0.5f, 0.75f, 1.0f));
    const VeltoEngine::Color color = shell->GetColor();
    EXPECT_EQ(color.r, 0.25f);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.b, 0.75f);
    EXPECT_EQ(color.a, 1.0f);

    shell->EnableRectClipping(VeltoEngine::Rect(1.0f, 2.0f, 30.0f, 40.0f));
    EXPECT_TRUE(renderer.GetRectClipping());
    // The native clip rectangle is read as four consecutive floats, in the order in which the
    // managed Rect was given them.
    EXPECT_EQ(std::vector<float>(renderer.GetClipRect(), renderer.GetClipRect() + 4), (std::vector<float>{1.0f, 2.0f, 30.0f, 40.0f}));
    shell->DisableRectClipping();
    EXPECT_FALSE(renderer.GetRectClipping());

    shell->set_cull(true);
    EXPECT_TRUE(shell->get_cull());
    shell->set_hasPopInstruction(true);
    EXPECT_TRUE(renderer.GetHasPopInstruction());
    shell->set_popMaterialCount(2);
    EXPECT_EQ(renderer.GetPopMaterialCount(), 2);
    EXPECT_EQ(shell->get_absoluteDepth(), -1);

    // Out-of-range material slots are logged and change nothing.
    ::Material* material = CreateObjectFromCode<::Material>();
    m_Assets.push_back(material);
    Ref<VeltoEngine::Material> materialShell = Shell<VeltoEngine::Material>(material);
    // With one material slot only index 0 is valid. The pop materials have two slots from the call
    // above, so 0 and 1 are valid there.
    shell->set_materialCount(1);
    for (int32_t index : {-1, 1})
    {
        LogCapture log;
        shell->SetMaterial(materialShell.Get(), index);
        // Index 1 would be a valid pop slot, so it is replaced by 2, the first one past the end.
        // -1 is out of range for both lists and is passed on as it is. Each pass therefore logs
        // two messages.
        shell->SetPopMaterial(materialShell.Get(), index == 1 ? 2 : index);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Failed setting material. Index is out of bounds.",
                                                            "Failed setting material. Index is out of bounds."}))
            << index;
        // An ID of 0 means that the slot holds no material, so neither rejected call has written
        // to slot 0.
        EXPECT_EQ(renderer.GetMaterialID(0), 0);
    }
    shell->SetMaterial(materialShell.Get(), 0);
    EXPECT_EQ(renderer.GetMaterialID(0), material->GetInstanceID());
    // A destroyed material reaches the renderer as none.
    ::Material* gone = CreateObjectFromCode<::Material>();
    // The shell has to be taken before the native material is destroyed on the next line.
    Ref<VeltoEngine::Material> goneShell = Shell<VeltoEngine::Material>(gone);
    DestroyObjectImmediate(gone);
    // Slot 0 holds the live material at this point. Reading 0 afterwards shows that the destroyed
    // one replaced it with none, and that the call was not simply ignored.
    shell->SetMaterial(goneShell.Get(), 0);
    EXPECT_EQ(renderer.GetMaterialID(0), 0);

    shell->Clear();
    EXPECT_EQ(renderer.GetMeshData(), nullptr);
}

TEST_F(UIModuleInternalCallsTest, AnIndexOutsideAStreamIsRaisedAndLeavesTheVerticesAlone)
{
    // One vertex and one position are present. Index 0 is therefore valid and index 1 is the first
    // one outside the positions, so the failure comes after a good index.
    Ref<ManagedList<VeltoEngine::UIVertex>> vertices = managed::New<ManagedList<VeltoEngine::UIVertex>>();
    vertices->Add(VeltoEngine::UIVertex{});
    Ref<ManagedList<VeltoEngine::Vector3>> positions = managed::New<ManagedList<VeltoEngine::Vector3>>();
    positions->Add(VeltoEngine::Vector3(1.0f, 2.0f, 3.0f));
    Ref<ManagedList<int32_t>> indices = managed::New<ManagedList<int32_t>>();
    indices->Add(0);
    indices->Add(1);
    const std::string raised = CallAndCatch(
        [&]
        {
            VeltoEngine::CanvasRenderer::CreateUIVertexStream(vertices.Get(), positions.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                              nullptr, indices.Get());
        });
    // Searching backwards from position 0 matches a prefix only. The exception type is fixed by
    // this check, the text after it is not.
    EXPECT_EQ(raised.rfind("System.ArgumentOutOfRangeException", 0), 0u) << raised;
    // The count of 1 rules out a list that was emptied and one to which both indices were added.
    EXPECT_EQ(vertices->GetCount(), 1);
}

TEST_F(UIModuleInternalCallsTest, TheRectTransformUtilityTakesANullRectangleAsNone)
{
    using VeltoEngine::RectTransformUtility;
    using VeltoEngine::Vector2;
    EXPECT_FALSE(RectTransformUtility::PointInRectangle(Vector2(0.0f, 0.0f), nullptr, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2(0.0f, 0.0f), nullptr));
    // A null rectangle yields a Rect of zeros and no exception, even with a null canvas beside it.
    const VeltoEngine::Rect none = RectTransformUtility::PixelAdjustRect(nullptr, nullptr);
    EXPECT_EQ(std::vector<float>({none.get_x(), none.get_y(), none.get_width(), none.get_height()}), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));

    // A 100 x 100 rectangle about the origin, seen without a camera.
    GameObject& gameObject = MakeUIObject("Rect");
    Ref<VeltoEngine::RectTransform> rect = Shell<VeltoEngine::RectTransform>(&gameObject.GetTransform());
    // The rectangle reaches 50 units from the origin on each side, so (10, 20) lies inside and
    // (60, 0) lies 10 units beyond the edge.
    rect->set_sizeDelta(Vector2(100.0f, 100.0f));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect.Get(), Vector2(10.0f, 20.0f), nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect.Get(), Vector2(60.0f, 0.0f), nullptr));
    // Not pixel perfect: the point is kept.
    Canvas& canvas = MakeCanvas("Canvas");
    // Both coordinates have fractions, so any snapping to whole pixels would show in the result.
    const Vector2 kept = RectTransformUtility::PixelAdjustPoint(Vector2(1.25f, 2.5f), rect.Get(), Shell<VeltoEngine::Canvas>(&canvas).Get());
    EXPECT_EQ(kept.x, 1.25f);
    EXPECT_EQ(kept.y, 2.5f);
}

TEST_F(UIModuleInternalCallsTest, TheProfilerHooksAndTheKeptMaterialsAnswerWithoutEffect)
{
    // The capture precedes the profiler calls so that anything they log is seen below.
    LogCapture log;
    VeltoEngine::UISystemProfilerApi::BeginSample(VeltoEngine::UISystemProfilerApi::SampleType::Layout);
    VeltoEngine::UISystemProfilerApi::AddMarker(managed::String::Create("Button.onClick").Get(), nullptr);
    VeltoEngine::UISystemProfilerApi::EndSample(VeltoEngine::UISystemProfilerApi::SampleType::Layout);
    EXPECT_TRUE(log.Messages().empty());
    Ref<VeltoEngine::Material> material = VeltoEngine::Canvas::GetDefaultCanvasMaterial();
    // Two calls have to give the same managed object, not a new shell each time.
    EXPECT_EQ(material.Get(), VeltoEngine::Canvas::GetDefaultCanvasMaterial().Get());
    // Only agreement with the engine is required: the managed result is null exactly when the
    // native default material is, so the test holds with or without that material.
    EXPECT_EQ(material.Get() != nullptr, UI::GetDefaultUIMaterial() != nullptr);
}
} // namespace
