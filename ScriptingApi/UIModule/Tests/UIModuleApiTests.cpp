/*
 * Tests the managed UI module through its C++ wrappers against the real engine components. Most
 * tests build native objects with the canvas fixture, take their managed shells, act through one
 * side and check the result on the shell or on the native component. They cover the binding table,
 * the canvas event, screen-point conversion, layout flips, renderer materials, vertex streams and
 * canvas groups. The event is static and its call log is shared, so the event test has to clear
 * the log and remove its handlers itself.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"
#include "ScriptingApi/UIModule/Tests/UIModuleApiTestSupport.h"

namespace
{
using managed::Ref;
using VeltoEngine::Color32;
using VeltoEngine::RectTransformUtility;
using VeltoEngine::UIVertex;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::Vector4;
using ManagedCanvas = VeltoEngine::Canvas;
using uiapitest::CallAndCatch;
template <class T> using ManagedList = managed::Collections::Generic::List<T>;

// The log that the event handlers write to. It is a function static, so the handlers reach it
// without capturing anything, but it outlives a test and must be cleared before use.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Compares exactly, without tolerance, so it suits only results that come out free of rounding,
// such as small whole numbers.
void ExpectVector(Vector3 actual, Vector3 expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

void ExpectVector(Vector2 actual, Vector2 expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
}

// Uses no fixture, so it sets up the environment itself. The missing names are printed only on
// failure, which shows at once which slot text and registration disagree.
TEST(UIModuleApiLayout, EveryWrapperResolvesAgainstTheRegisteredBindings)
{
    uiapitest::EnsureUIModuleApiEnvironment();
    core::string missing;
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}

// Adds a shortcut from a native game object to the managed shell of its rect transform.
class UIModuleMembersTest : public uiapitest::UIModuleApiTest
{
protected:
    // The shell is cast to RectTransform, so the object must be a UI object; with a plain
    // transform the cast would find nothing.
    Ref<VeltoEngine::RectTransform> RectShell(GameObject& gameObject) { return Shell<VeltoEngine::RectTransform>(&gameObject.GetTransform()); }
};

TEST_F(UIModuleMembersTest, WillRenderCanvasesRunsNothingWithoutHandlersAndEveryHandlerInTheOrderAdded)
{
    Calls().clear();
    // With no handler added the event has no delegate to call, and sending it must do nothing.
    ManagedCanvas::SendWillRenderCanvases();
    EXPECT_TRUE(Calls().empty());

    Ref<ManagedCanvas::WillRenderCanvases> first = ManagedCanvas::WillRenderCanvases::Create([] { Calls().push_back("first"); });
    Ref<ManagedCanvas::WillRenderCanvases> second = ManagedCanvas::WillRenderCanvases::Create([] { Calls().push_back("second"); });
    ManagedCanvas::add_willRenderCanvases(first.Get());
    ManagedCanvas::add_willRenderCanvases(second.Get());
    ManagedCanvas::SendWillRenderCanvases();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first", "second"}));

    // Cleared so that the next check sees only calls made after the removal.
    Calls().clear();
    ManagedCanvas::remove_willRenderCanvases(first.Get());
    // Forcing an update raises the same event as the engine's frame call, so the remaining handler
    // runs once.
    ManagedCanvas::ForceUpdateCanvases();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"second"}));

    // Removing the last handler brings the event back to its empty state, which later tests in the
    // same process also rely on.
    ManagedCanvas::remove_willRenderCanvases(second.Get());
    Calls().clear();
    ManagedCanvas::SendWillRenderCanvases();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UIModuleMembersTest, AScreenPointWithoutACameraCastsAlongZFromMinusOneHundred)
{
    // A null camera takes the fallback branch, where the screen coordinates are used directly as
    // world x and y.
    const VeltoEngine::Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, Vector2(10.0f, 20.0f));
    ExpectVector(ray.get_origin(), Vector3(10.0f, 20.0f, -100.0f));
    ExpectVector(ray.get_direction(), Vector3(0.0f, 0.0f, 1.0f));
}

TEST_F(UIModuleMembersTest, AScreenPointMapsOntoTheRectangleOrAParallelRayMissesIt)
{
    GameObject& gameObject = MakeUIObject("Rect");
    Ref<VeltoEngine::RectTransform> rect = RectShell(gameObject);
    rect->set_position(Vector3(1.0f, 2.0f, 5.0f));

    // Filled with nines so that an output the call failed to write would show up.
    Vector3 world(9.0f, 9.0f, 9.0f);
    Vector2 local(9.0f, 9.0f);
    // The ray starts at z = -100 and meets the plane at z = 5 after 105 units, with x and y
    // unchanged.
    EXPECT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect.Get(), Vector2(10.0f, 20.0f), nullptr, world));
    ExpectVector(world, Vector3(10.0f, 20.0f, 5.0f));
    EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect.Get(), Vector2(10.0f, 20.0f), nullptr, local));
    // The world point less the rectangle's position: 10 - 1 and 20 - 2.
    ExpectVector(local, Vector2(9.0f, 18.0f));

    // Turned edge-on to the ray: a third of a turn about (1, 1, 1) takes the
    // plane's normal to (-1, 0, 0) exactly.
    rect->set_rotation(VeltoEngine::Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    // Set back to nines, so the zeros checked below can only come from the failing calls
    // themselves.
    world = Vector3(9.0f, 9.0f, 9.0f);
    local = Vector2(9.0f, 9.0f);
    EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect.Get(), Vector2(10.0f, 20.0f), nullptr, world));
    ExpectVector(world, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect.Get(), Vector2(10.0f, 20.0f), nullptr, local));
    ExpectVector(local, Vector2(0.0f, 0.0f));
}

// The tables below fill this by position, so the order of the fields is part of their meaning:
// pivot, lower anchor, upper anchor, position, size.
struct LayoutState
{
    Vector2 pivot;
    Vector2 anchorMin;
    Vector2 anchorMax;
    Vector2 anchoredPosition;
    Vector2 sizeDelta;
};

// The anchored position is written last, so it holds whatever the earlier setters may do to it.
void SetLayout(VeltoEngine::RectTransform* rect, const LayoutState& state)
{
    rect->set_anchorMin(state.anchorMin);
    rect->set_anchorMax(state.anchorMax);
    rect->set_pivot(state.pivot);
    rect->set_sizeDelta(state.sizeDelta);
    rect->set_anchoredPosition(state.anchoredPosition);
}

// Compares with float tolerance, because mirrored values such as 1 - 0.3 need not equal the
// written constant bit for bit. The trace tells whether the parent or the child failed.
void ExpectLayout(VeltoEngine::RectTransform* rect, const LayoutState& state, const char* name)
{
    SCOPED_TRACE(name);
    const std::pair<Vector2, Vector2> pairs[] = {{rect->get_pivot(), state.pivot},
                                                 {rect->get_anchorMin(), state.anchorMin},
                                                 {rect->get_anchorMax(), state.anchorMax},
                                                 {rect->get_anchoredPosition(), state.anchoredPosition},
                                                 {rect->get_sizeDelta(), state.sizeDelta}};
    for (const auto& [actual, expected] : pairs)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x);
        EXPECT_FLOAT_EQ(actual.y, expected.y);
    }
}

TEST_F(UIModuleMembersTest, FlipsMirrorOneAxisOrSwapBothKeepingPositioningOnlyAtTheTop)
{
    // The x values are lopsided, so a mirror on x changes pivot, anchors and position visibly.
    const LayoutState start = {{0.2f, 0.5f}, {0.1f, 0.4f}, {0.3f, 0.6f}, {5.0f, 7.0f}, {100.0f, 30.0f}};
    // The pivot becomes 1 - 0.2 = 0.8, and the anchors 0.1 and 0.3 become 1 - 0.3 = 0.7 and 1 -
    // 0.1 = 0.9. The position changes sign and the size stays.
    const LayoutState flippedX = {{0.8f, 0.5f}, {0.7f, 0.4f}, {0.9f, 0.6f}, {-5.0f, 7.0f}, {100.0f, 30.0f}};
    const LayoutState pivotOnlyX = {{0.8f, 0.5f}, {0.1f, 0.4f}, {0.3f, 0.6f}, {5.0f, 7.0f}, {100.0f, 30.0f}};
    // Only the position differs from the start: the pivot 0.5 and the anchors 0.4 and 0.6 are
    // symmetric about one half and mirror onto themselves.
    const LayoutState flippedY = {{0.2f, 0.5f}, {0.1f, 0.4f}, {0.3f, 0.6f}, {5.0f, -7.0f}, {100.0f, 30.0f}};
    const LayoutState swapped = {{0.5f, 0.2f}, {0.4f, 0.1f}, {0.6f, 0.3f}, {7.0f, 5.0f}, {30.0f, 100.0f}};
    // Keeping the positioning still swaps the pivot and the size; anchors and position stay as
    // they were.
    const LayoutState swappedKeep = {{0.5f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.6f}, {5.0f, 7.0f}, {30.0f, 100.0f}};
    // One flip applied to the parent, with the layouts expected afterwards on the parent and on
    // its child.
    struct Case
    {
        const char* name;
        std::function<void(VeltoEngine::RectTransform*)> flip;
        LayoutState parent;
        LayoutState child;
    };
    // In the recursive cases the parent keeps its positioning while the child is flipped in full;
    // in the others the child must stay at the start layout.
    const Case cases[] = {
        {"axis 0", [](VeltoEngine::RectTransform* r) { RectTransformUtility::FlipLayoutOnAxis(r, 0, false, false); }, flippedX, start},
        {"axis 0 keeping", [](VeltoEngine::RectTransform* r) { RectTransformUtility::FlipLayoutOnAxis(r, 0, true, false); }, pivotOnlyX, start},
        {"axis 0 keeping, recursive", [](VeltoEngine::RectTransform* r) { RectTransformUtility::FlipLayoutOnAxis(r, 0, true, true); }, pivotOnlyX,
         flippedX},
        {"axis 1", [](VeltoEngine::RectTransform* r) { RectTransformUtility::FlipLayoutOnAxis(r, 1, false, false); }, flippedY, start},
        {"axes", [](VeltoEngine::RectTransform* r) { RectTransformUtility::FlipLayoutAxes(r, false, false); }, swapped, start},
        {"axes keeping", [](VeltoEngine::RectTransform* r) { RectTransformUtility::FlipLayoutAxes(r, true, false); }, swappedKeep, start},
        {"axes keeping, recursive", [](VeltoEngine::RectTransform* r) { RectTransformUtility::FlipLayoutAxes(r, true, true); }, swappedKeep, swapped},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new pair of objects, so no flip builds on the result of an earlier one.
        GameObject& parentObject = MakeUIObject("Parent");
        GameObject& childObject = MakeUIObject("Child", &parentObject);
        Ref<VeltoEngine::RectTransform> parent = RectShell(parentObject);
        Ref<VeltoEngine::RectTransform> child = RectShell(childObject);
        SetLayout(parent.Get(), start);
        SetLayout(child.Get(), start);
        c.flip(parent.Get());
        ExpectLayout(parent.Get(), c.parent, "parent");
        ExpectLayout(child.Get(), c.child, "child");
    }

    // A null rectangle is left alone; an axis past y is refused by the
    // vector's indexer.
    RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true);
    RectTransformUtility::FlipLayoutAxes(nullptr, false, true);
    GameObject& other = MakeUIObject("Other");
    Ref<VeltoEngine::RectTransform> rect = RectShell(other);
    // Finding the class name at position 0 checks the start of the text only, which leaves the
    // wording of the message open.
    EXPECT_EQ(CallAndCatch([&] { RectTransformUtility::FlipLayoutOnAxis(rect.Get(), 2, false, false); }).rfind("System.IndexOutOfRangeException", 0),
              0u);
    ExpectVector(RectTransformUtility::GetTransposed(Vector2(1.0f, 2.0f)), Vector2(2.0f, 1.0f));
}

TEST_F(UIModuleMembersTest, SetMaterialWithATextureKeepsAtLeastOneSlotAndFillsSlotZero)
{
    // Unqualified, Canvas is the native component here; the managed class goes by ManagedCanvas.
    Canvas& canvas = MakeCanvas("Canvas");
    ::Material* material = CreateObjectFromCode<::Material>();
    m_Assets.push_back(material);
    // Slot counts before and after the call: an empty list grows to one slot, while a longer one
    // must not shrink.
    const struct
    {
        int32_t before;
        int32_t after;
    } cases[] = {{0, 1}, {3, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.before);
        ::CanvasRenderer& renderer = MakeRenderer("Image", canvas.GetGameObject());
        Ref<VeltoEngine::CanvasRenderer> shell = Shell<VeltoEngine::CanvasRenderer>(&renderer);
        shell->set_materialCount(c.before);
        // The typed null picks the texture overload, not the one that takes a slot index.
        shell->SetMaterial(Shell<VeltoEngine::Material>(material).Get(), static_cast<VeltoEngine::Texture*>(nullptr));
        EXPECT_EQ(shell->get_materialCount(), c.after);
        // Read from the native renderer, so the check does not depend on the wrapper under test. A
        // texture ID of 0 stands for the null texture.
        EXPECT_EQ(renderer.GetMaterialID(0), material->GetInstanceID());
        EXPECT_EQ(renderer.GetTextureID(), 0);
    }
}

TEST_F(UIModuleMembersTest, SplittingSixVerticesFillsEveryStreamAndNumbersTheIndices)
{
    Ref<ManagedList<UIVertex>> vertices = managed::New<ManagedList<UIVertex>>();
    for (int i = 0; i < 6; ++i)
    {
        // Zeroed first; the loop then puts the vertex number into three channels, using x for the
        // position, r for the color and y for uv3, so mixed-up streams or components show.
        UIVertex vertex{};
        vertex.position = Vector3(static_cast<float>(i), 0.0f, 0.0f);
        vertex.color = Color32(static_cast<uint8_t>(i), 0, 0, 255);
        vertex.uv3 = Vector2(0.0f, static_cast<float>(i));
        vertices->Add(vertex);
    }
    Ref<ManagedList<Vector3>> positions = managed::New<ManagedList<Vector3>>();
    Ref<ManagedList<Color32>> colors = managed::New<ManagedList<Color32>>();
    Ref<ManagedList<Vector2>> uvs[4] = {managed::New<ManagedList<Vector2>>(), managed::New<ManagedList<Vector2>>(),
                                        managed::New<ManagedList<Vector2>>(), managed::New<ManagedList<Vector2>>()};
    Ref<ManagedList<Vector3>> normals = managed::New<ManagedList<Vector3>>();
    Ref<ManagedList<Vector4>> tangents = managed::New<ManagedList<Vector4>>();
    Ref<ManagedList<int32_t>> indices = managed::New<ManagedList<int32_t>>();
    // A leftover entry: the split must replace the list's contents, otherwise the count would be 7
    // and the first index 42.
    indices->Add(42);
    VeltoEngine::CanvasRenderer::SplitUIVertexStreams(vertices.Get(), positions.Get(), colors.Get(), uvs[0].Get(), uvs[1].Get(), uvs[2].Get(),
                                                      uvs[3].Get(), normals.Get(), tangents.Get(), indices.Get());
    EXPECT_EQ(positions->GetCount(), 6);
    EXPECT_EQ(colors->GetCount(), 6);
    for (const auto& uv : uvs)
        EXPECT_EQ(uv->GetCount(), 6);
    EXPECT_EQ(normals->GetCount(), 6);
    EXPECT_EQ(tangents->GetCount(), 6);
    // Stops the test on a wrong count, since the loop below reads the lists by index.
    ASSERT_EQ(indices->GetCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(indices->GetItem(i), i);
        EXPECT_EQ(positions->GetItem(i).x, static_cast<float>(i));
        EXPECT_EQ(colors->GetItem(i).r, i);
        EXPECT_EQ(uvs[3]->GetItem(i).y, static_cast<float>(i));
    }

    // And back: one vertex per index.
    Ref<ManagedList<UIVertex>> rebuilt = managed::New<ManagedList<UIVertex>>();
    // Makes the indices 5, 1, 2, 3, 4, 5, so a rebuild that merely copied the vertices in order
    // would be caught at entry 0.
    indices->SetItem(0, 5);
    VeltoEngine::CanvasRenderer::CreateUIVertexStream(rebuilt.Get(), positions.Get(), colors.Get(), uvs[0].Get(), uvs[1].Get(), uvs[2].Get(),
                                                      uvs[3].Get(), normals.Get(), tangents.Get(), indices.Get());
    ASSERT_EQ(rebuilt->GetCount(), 6);
    // Entry 0 follows index 5 to the position with x = 5; entry 1 still follows index 1.
    EXPECT_EQ(rebuilt->GetItem(0).position.x, 5.0f);
    EXPECT_EQ(rebuilt->GetItem(1).position.x, 1.0f);
}

TEST_F(UIModuleMembersTest, ACanvasGroupLetsRaycastsThroughWhereItBlocksThemWhateverThePoint)
{
    GameObject& gameObject = MakeUIObject("Group");
    ::CanvasGroup& group = AddGroup(gameObject, 0.5f);
    Ref<VeltoEngine::CanvasGroup> shell = Shell<VeltoEngine::CanvasGroup>(&group);
    EXPECT_FLOAT_EQ(shell->get_alpha(), 0.5f);
    // The point lies far outside any layout and the camera is null, yet the answer is true,
    // because only the group's flag counts.
    EXPECT_TRUE(shell->IsRaycastPointValid(Vector2(-1e6f, 3.0f), nullptr));
    // Changed on the native component, so the shell has to read the current value and not one kept
    // from before.
    group.SetBlocksRaycasts(false);
    EXPECT_FALSE(shell->IsRaycastPointValid(Vector2(0.0f, 0.0f), nullptr));
    EXPECT_FALSE(shell->get_blocksRaycasts());
}
} // namespace
