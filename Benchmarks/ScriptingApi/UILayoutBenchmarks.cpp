/*
 * Measures a layout rebuild driven by the canvas update against a hand-written walk of the same
 * tree. GetTree builds the nodes once and hands out the root, where the plain walk starts, and one
 * leaf, which the canvas benchmark marks dirty. Every node carries a script whose layout methods
 * do nothing but raise g_Calls, so the time is spent on finding components and making calls. Each
 * benchmark resets that counter after its set-up and reports calls per iteration, which shows
 * whether both sides did the same amount of work.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/Canvas.h"
#include "ScriptingApi/UIModule/Tests/UIModuleApiTestSupport.h"

// One frame's layout rebuild of 1,000 nested elements (a root, 10 groups of
// 10 groups of 10 leaf elements), started by marking one leaf and run through
// the canvas update, beside a plain recursion over the same rect transforms
// that fetches the same components into one reused list and makes the same
// four calls in the same order.
namespace
{
using managed::Ref;
using VeltoEngine::Component;
using VeltoEngine::RectTransform;
using VeltoEngine::UI::ILayoutElement;
using VeltoEngine::UI::ILayoutGroup;

// Shared by all elements and both benchmarks, so it has to be reset after GetTree, which may
// itself run a layout.
int g_Calls = 0;

// A leaf: a layout element that counts its two input calls and asks for no
// size.
class BenchElement : public VeltoEngine::UIEvents::UIBehaviour, public ILayoutElement
{
    MANAGED_CLASS(BenchElement, VeltoEngine::UIEvents::UIBehaviour)

public:
    void CalculateLayoutInputHorizontal() override { ++g_Calls; }
    void CalculateLayoutInputVertical() override { ++g_Calls; }
    float get_minWidth() override { return -1.0f; }
    float get_preferredWidth() override { return -1.0f; }
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return -1.0f; }
    float get_preferredHeight() override { return -1.0f; }
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }
};

void BenchElement::Describe(managed::ClassBuilder<BenchElement>& d)
{
    // The interface is named here as well as in the C++ base list, because the component queries
    // below ask by managed type. The assembly name must match the one GetTree registers.
    d.Name("VeltoEngine.UIBenchmarks", "BenchElement", "VeltoEngine.UIBenchmarks.dll").Implements<ILayoutElement>();
}
MANAGED_CLASS_DEFINE(BenchElement)

// A group: the same element, also counting its two layout calls.
class BenchGroup final : public BenchElement, public ILayoutGroup
{
    MANAGED_CLASS(BenchGroup, BenchElement)

public:
    void SetLayoutHorizontal() override { ++g_Calls; }
    void SetLayoutVertical() override { ++g_Calls; }
};

void BenchGroup::Describe(managed::ClassBuilder<BenchGroup>& d)
{
    // Only the added interface is listed; ILayoutElement comes from the BenchElement parent.
    d.Name("VeltoEngine.UIBenchmarks", "BenchGroup", "VeltoEngine.UIBenchmarks.dll").Implements<ILayoutGroup>();
}
MANAGED_CLASS_DEFINE(BenchGroup)

void RegisterBenchAssembly(managed::Image& image)
{
    image.Register<BenchElement>();
    image.Register<BenchGroup>();
}

// The references keep the two managed shells alive for as long as the tree.
struct Tree
{
    Ref<RectTransform> root;
    Ref<RectTransform> leaf;
};

// Builds one node in a fixed order: the RectTransform first, since parenting goes through it, then
// the parent, then the script, and activation last, when everything is in place. A null parent
// makes a root.
GameObject& MakeNode(const char* name, GameObject* parent, const managed::Class* klass)
{
    GameObject& gameObject = MakeTestGameObject(name, false);
    AddComponentByName(gameObject, "RectTransform", nullptr);
    if (parent != nullptr)
        gameObject.GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
    AddScriptComponentForTests(gameObject, klass);
    gameObject.Activate();
    return gameObject;
}

Ref<RectTransform> RectOf(GameObject& gameObject)
{
    return managed::As<RectTransform>(GetOrCreateScriptingWrapper(&gameObject.GetTransform()).Get());
}

// Builds 1 root, 10 outer groups, 100 inner groups and 1,000 leaves, so 1,111 nodes of which 111
// are groups. It runs on the first call, and later calls return the same tree.
const Tree& GetTree()
{
    static const Tree tree = []
    {
        const managed::AssemblyRegistration assemblies[] = {VeltoEngine::kUIRegistration, {"VeltoEngine.UIBenchmarks.dll", &RegisterBenchAssembly}};
        uiapitest::EnsureUIModuleApiEnvironment(assemblies);
        SetIsWorldPlaying(true);
        Tree made;
        GameObject& root = MakeNode("Root", nullptr, BenchGroup::StaticClass());
        GameObject* lastLeaf = nullptr;
        for (int i = 0; i < 10; ++i)
        {
            GameObject& outer = MakeNode("Outer", &root, BenchGroup::StaticClass());
            for (int j = 0; j < 10; ++j)
            {
                GameObject& inner = MakeNode("Inner", &outer, BenchGroup::StaticClass());
                // Overwritten on every pass, so it ends as the tenth leaf of the tenth inner group
                // of the tenth outer group.
                for (int k = 0; k < 10; ++k)
                    lastLeaf = &MakeNode("Leaf", &inner, BenchElement::StaticClass());
            }
        }
        made.root = RectOf(root);
        made.leaf = RectOf(*lastLeaf);
        // The result is dropped: the call makes sure the registry exists before the first canvas
        // update.
        VeltoEngine::UI::CanvasUpdateRegistry::get_instance();
        // Runs whatever building the tree has queued, so that it does not land in a timed loop.
        VeltoEngine::Canvas::SendWillRenderCanvases();
        return made;
    }();
    return tree;
}

void BM_LayoutRebuildThroughTheCanvasUpdate(benchmark::State& state)
{
    const Tree& tree = GetTree();
    // Warm: the pools hold what a frame takes, so live managed objects stay
    // as many as before the frames.
    VeltoEngine::UI::LayoutRebuilder::MarkLayoutForRebuild(tree.leaf.Get());
    VeltoEngine::Canvas::SendWillRenderCanvases();
    const size_t liveBefore = managed::ObjectHeap::GetLiveObjectCount();
    // Leaves the calls of the warm-up frame out of the count.
    g_Calls = 0;
    for (auto _ : state)
    {
        // Marked again on each pass, because the update that follows uses up the request.
        VeltoEngine::UI::LayoutRebuilder::MarkLayoutForRebuild(tree.leaf.Get());
        VeltoEngine::Canvas::SendWillRenderCanvases();
    }
    // A full rebuild makes 2,444 calls: 1,111 input calls and 111 layout calls for each of the two
    // axes.
    state.counters["calls"] = static_cast<double>(g_Calls) / static_cast<double>(state.iterations());
    // The gain over all iterations together, not for each frame.
    state.counters["liveObjectsGained"] = static_cast<double>(managed::ObjectHeap::GetLiveObjectCount() - liveBefore);
}
BENCHMARK(BM_LayoutRebuildThroughTheCanvasUpdate);

using ComponentList = Component::ComponentList;

// Visits children before their parent, so a group's inputs are calculated after those of
// everything below it. The flag selects the axis.
void PlainCalculation(RectTransform* rect, ComponentList* list, bool vertical)
{
    list->Clear();
    rect->GetComponents(VeltoEngine::TypeObjectOf<ILayoutElement>().Get(), list);
    // The recursion below clears and refills the shared list, so this node's components are copied
    // out first; reading the list afterwards would give those of another node.
    std::vector<Component*> elements;
    elements.reserve(2);
    for (int32_t i = 0; i < list->GetCount(); ++i)
        elements.push_back(list->GetItem(i).Get());
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        PlainCalculation(managed::As<RectTransform>(rect->GetChild(i).Get()).Get(), list, vertical);
    for (Component* element : elements)
    {
        ILayoutElement* layoutElement = managed::InterfaceOf<ILayoutElement>(element);
        if (vertical)
            layoutElement->CalculateLayoutInputVertical();
        else
            layoutElement->CalculateLayoutInputHorizontal();
    }
}

// Works from the parent down, the reverse of PlainCalculation: a group is laid out before its
// children.
void PlainControl(RectTransform* rect, ComponentList* list, bool vertical)
{
    list->Clear();
    rect->GetComponents(VeltoEngine::TypeObjectOf<VeltoEngine::UI::ILayoutController>().Get(), list);
    // A node without a controller ends the walk of its branch. Here that happens at the leaves,
    // which are visited but make no layout call.
    if (list->GetCount() == 0)
        return;
    // This loop finishes with the list before the recursion reuses it, so no copy is needed.
    for (int32_t i = 0; i < list->GetCount(); ++i)
    {
        VeltoEngine::UI::ILayoutController* controller = managed::InterfaceOf<VeltoEngine::UI::ILayoutController>(list->GetItem(i).Get());
        if (vertical)
            controller->SetLayoutVertical();
        else
            controller->SetLayoutHorizontal();
    }
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        PlainControl(managed::As<RectTransform>(rect->GetChild(i).Get()).Get(), list, vertical);
}

void BM_PlainRecursiveLayoutBaseline(benchmark::State& state)
{
    const Tree& tree = GetTree();
    // One list serves every node and iteration, so its allocation stays out of the timing.
    Ref<ComponentList> list = managed::New<ComponentList>();
    g_Calls = 0;
    for (auto _ : state)
    {
        // The horizontal axis is finished, both inputs and layout, before the vertical one starts.
        // The four walks make 1,111 + 111 + 1,111 + 111 = 2,444 calls.
        PlainCalculation(tree.root.Get(), list.Get(), false);
        PlainControl(tree.root.Get(), list.Get(), false);
        PlainCalculation(tree.root.Get(), list.Get(), true);
        PlainControl(tree.root.Get(), list.Get(), true);
    }
    state.counters["calls"] = static_cast<double>(g_Calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainRecursiveLayoutBaseline);
} // namespace
