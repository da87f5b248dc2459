/*
 * Checks the layout rebuilder, its queue of pooled requests and the size queries on layout
 * elements. Small components write a line to a shared journal when the layout calls them, so that
 * a test can compare the order of calls. Marking a rect transform queues a request for a root, and
 * the canvas update runs it and returns it to the pool; the tests read the pool's counts to see
 * what is queued. Objects queue layouts when they are enabled, so most tests settle first, which
 * also empties the journal.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UIModule/Canvas.h"

namespace
{
using managed::Ref;
using VeltoEngine::RectTransform;
using VeltoEngine::Vector2;
using VeltoEngine::UI::CanvasUpdate;
using VeltoEngine::UI::CanvasUpdateRegistry;
using VeltoEngine::UI::ILayoutController;
using VeltoEngine::UI::ILayoutElement;
using VeltoEngine::UI::ILayoutGroup;
using VeltoEngine::UI::ILayoutSelfController;
using VeltoEngine::UI::LayoutElement;
using VeltoEngine::UI::LayoutRebuilder;
using VeltoEngine::UI::LayoutRebuilderStatics;
using VeltoEngine::UI::LayoutUtility;

// One journal for all components and tests, made on first use. It outlives a single test, which is
// why the fixture clears it during setup.
std::vector<std::string>& LayoutJournal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

std::string LayoutObjectName(VeltoEngine::Component* component)
{
    return managed::String::ToUTF8(component->get_gameObject()->get_name().Get()).c_str();
}

void NoteLayoutCall(VeltoEngine::Component* component, const char* what)
{
    // Lines have the form "name call", such as "P setH". Tests match whole lines, so objects in
    // one test need distinct names where the order is checked.
    LayoutJournal().push_back(LayoutObjectName(component) + " " + what);
}

// An element of priority 0 that notes its calculations ("calcH", "calcV");
// the vertical one also notes the width its rect transform has then.
class JournalLayoutElement final : public VeltoEngine::UIEvents::UIBehaviour, public ILayoutElement
{
    MANAGED_CLASS(JournalLayoutElement, VeltoEngine::UIEvents::UIBehaviour)

public:
    void CalculateLayoutInputHorizontal() override { NoteLayoutCall(this, "calcH"); }
    void CalculateLayoutInputVertical() override
    {
        NoteLayoutCall(this, "calcV");
        // The cast result is used without a check, so this component belongs on objects with a
        // rect transform.
        Ref<RectTransform> rect = managed::As<RectTransform>(get_transform().Get());
        // Cut to a whole number to keep the line free of decimals. It records the width at this
        // moment, which shows whether the horizontal control step ran before the vertical
        // calculation.
        LayoutJournal().push_back(LayoutObjectName(this) + " width " + std::to_string(static_cast<int>(rect->get_rect().get_width())));
    }
    float get_minWidth() override { return m_MinWidth; }
    float get_preferredWidth() override { return m_PreferredWidth; }
    // A negative value means that nothing is offered, and a query then looks at other elements or
    // falls back to its default.
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return -1.0f; }
    float get_preferredHeight() override { return -1.0f; }
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }

    // Tests write these directly. Unlike the setters of a layout element, that queues no rebuild.
    float m_MinWidth = -1.0f;
    float m_PreferredWidth = -1.0f;
};

void JournalLayoutElement::Describe(managed::ClassBuilder<JournalLayoutElement>& d)
{
    d.Name("VeltoEngine.UITests", "JournalLayoutElement", "VeltoEngine.UITests.dll").Implements<ILayoutElement>();
    d.Field("m_MinWidth", &JournalLayoutElement::m_MinWidth, managed::kFieldPrivate);
    d.Field("m_PreferredWidth", &JournalLayoutElement::m_PreferredWidth, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(JournalLayoutElement)

// A group (an element too) that notes its four calls and, horizontally,
// gives every child rect transform the width 40.
class JournalLayoutGroup final : public VeltoEngine::UIEvents::UIBehaviour, public ILayoutElement, public ILayoutGroup
{
    MANAGED_CLASS(JournalLayoutGroup, VeltoEngine::UIEvents::UIBehaviour)

public:
    void CalculateLayoutInputHorizontal() override { NoteLayoutCall(this, "calcH"); }
    void CalculateLayoutInputVertical() override { NoteLayoutCall(this, "calcV"); }
    // The group offers no sizes at all, so it can stand in a tree without affecting what size
    // queries return.
    float get_minWidth() override { return -1.0f; }
    float get_preferredWidth() override { return -1.0f; }
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return -1.0f; }
    float get_preferredHeight() override { return -1.0f; }
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }
    void SetLayoutHorizontal() override
    {
        NoteLayoutCall(this, "setH");
        Ref<VeltoEngine::Transform> transform = managed::As<VeltoEngine::Transform>(get_transform().Get());
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
        {
            // A child without a rect transform makes the cast null and is skipped. The height is
            // carried over, so this step changes the horizontal axis alone.
            if (Ref<RectTransform> child = managed::As<RectTransform>(transform->GetChild(i).Get()))
                child->set_sizeDelta(Vector2{40.0f, child->get_sizeDelta().y});
        }
    }
    void SetLayoutVertical() override { NoteLayoutCall(this, "setV"); }
};

void JournalLayoutGroup::Describe(managed::ClassBuilder<JournalLayoutGroup>& d)
{
    // Both interfaces are declared, as the group is calculated as an element and also controls its
    // children.
    d.Name("VeltoEngine.UITests", "JournalLayoutGroup", "VeltoEngine.UITests.dll").Implements<ILayoutElement>().Implements<ILayoutGroup>();
}
MANAGED_CLASS_DEFINE(JournalLayoutGroup)

// A self controller that notes its two calls.
class JournalSelfController final : public VeltoEngine::UIEvents::UIBehaviour, public ILayoutSelfController
{
    MANAGED_CLASS(JournalSelfController, VeltoEngine::UIEvents::UIBehaviour)

public:
    void SetLayoutHorizontal() override { NoteLayoutCall(this, "selfH"); }
    void SetLayoutVertical() override { NoteLayoutCall(this, "selfV"); }
};

void JournalSelfController::Describe(managed::ClassBuilder<JournalSelfController>& d)
{
    d.Name("VeltoEngine.UITests", "JournalSelfController", "VeltoEngine.UITests.dll").Implements<ILayoutSelfController>();
}
MANAGED_CLASS_DEFINE(JournalSelfController)

class LayoutTest : public uitest::UIToolkitTest
{
protected:
    // The base setup must come first. The journal is cleared last, so that lines left by an
    // earlier test do not show up in this one.
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        CanvasUpdateRegistry::get_instance();
        LayoutJournal().clear();
    }

    static void Pass() { VeltoEngine::Canvas::SendWillRenderCanvases(); }
    // Counts requests taken from the pool and not yet returned. That equals the queue length as
    // long as a test does not take requests from the pool itself.
    static int32_t Queued() { return managed::GetStatics<LayoutRebuilderStatics>()->s_Rebuilders->get_countActive(); }
    static int32_t Idle() { return managed::GetStatics<LayoutRebuilderStatics>()->s_Rebuilders->get_countInactive(); }
    // Counts every request the pool has made, whether in use or idle, so a rise means that the
    // pool had none to reuse.
    static int32_t Made() { return managed::GetStatics<LayoutRebuilderStatics>()->s_Rebuilders->get_countAll(); }

    Ref<RectTransform> Rect(GameObject& gameObject) { return Shell<RectTransform>(&gameObject.GetTransform()); }
    template <class T> Ref<T> AddComponent(GameObject& gameObject) { return Shell<T>(&AddScript(gameObject, T::StaticClass())); }
    // Builds the objects, then runs the frame their enabling queued.
    void Settle()
    {
        // The pass runs before the clear because it writes journal lines of its own.
        Pass();
        LayoutJournal().clear();
    }
};

TEST_F(LayoutTest, MarkingQueuesTheHighestRootReachedThroughActiveGroups)
{
    // The last field does two jobs: it names the first control call expected in the journal, and
    // an empty text means that the mark must queue nothing.
    struct Case
    {
        const char* name;
        bool parentGroup;
        bool parentGroupEnabled;
        bool childController;
        const char* firstControl; // "" when nothing is queued
    };
    const Case cases[] = {
        {"active parent group", true, true, false, "P setH"},
        {"disabled parent group", false, false, true, "C selfH"},
        {"disabled group, no controller", true, false, false, ""},
        {"plain rect transform", false, false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& parent = MakeUIObject("P");
        GameObject& child = MakeUIObject("C", &parent);
        // The group is added in either case and then enabled or disabled, so a disabled group is a
        // component that is present but must be passed over.
        if (c.parentGroup)
            AddScript(parent, JournalLayoutGroup::StaticClass()).SetEnabled(c.parentGroupEnabled);
        if (c.childController)
            AddScript(child, JournalSelfController::StaticClass());
        Settle();
        // Counts are compared with this value rather than with zero, so requests outstanding from
        // elsewhere do not disturb the case.
        const int32_t queuedBefore = Queued();
        LayoutRebuilder::MarkLayoutForRebuild(Rect(child).Get());
        EXPECT_EQ(Queued() - queuedBefore, c.firstControl[0] != '\0' ? 1 : 0);
        Pass();
        EXPECT_EQ(Queued(), queuedBefore);
        // Skips the calculation lines, which come first, and stops at the first control call. The
        // object named there is the root the layout started from: "P setH" when the mark on C
        // climbed to the parent's group.
        const auto first = std::find_if(LayoutJournal().begin(), LayoutJournal().end(),
                                        [](const std::string& line) { return line.find("set") != std::string::npos || line.find("self") != std::string::npos; });
        EXPECT_EQ(first == LayoutJournal().end() ? std::string() : *first, c.firstControl);
        LayoutJournal().clear();
    }
}

TEST_F(LayoutTest, ASecondMarkInOneFrameReturnsItsRequestToThePool)
{
    GameObject& parent = MakeUIObject("P");
    GameObject& child = MakeUIObject("C", &parent);
    AddScript(parent, JournalLayoutGroup::StaticClass());
    Settle();
    // The pool is shared by all tests, so its contents depend on what ran before; the checks below
    // work from these two counts.
    const int32_t idle = Idle();
    const int32_t made = Made();
    // All three marks lead to the same root, P: two climb from the child and one starts at P
    // itself.
    LayoutRebuilder::MarkLayoutForRebuild(Rect(child).Get());
    LayoutRebuilder::MarkLayoutForRebuild(Rect(child).Get());
    LayoutRebuilder::MarkLayoutForRebuild(Rect(parent).Get());
    EXPECT_EQ(Queued(), 1);
    // The queued request holds one; the refused ones are idle again, and a
    // new one was made only while the pool had none idle (two at most, from
    // an empty pool: the second mark's request is taken while the first is
    // still queued).
    EXPECT_EQ(Made() - made, std::max(2 - idle, 0));
    // From an empty pool, two requests are made and one stays queued, which leaves 0 + 2 - 1 = 1
    // idle. With 5 idle at the start none is made, and 5 + 0 - 1 = 4 remain.
    EXPECT_EQ(Idle(), idle + (Made() - made) - 1);
    Pass();
    EXPECT_EQ(Queued(), 0);
    // Three marks, one layout: the refused requests must not lead to further runs.
    EXPECT_EQ(std::count(LayoutJournal().begin(), LayoutJournal().end(), "P setH"), 1);
}

TEST_F(LayoutTest, AParentWithoutAGroupEndsTheWalk)
{
    // A (group) > B (none) > C (group) > D.
    GameObject& a = MakeUIObject("A");
    // B is the gap in the chain. The climb from D reaches C, finds no group on B and stops,
    // although A further up has one.
    GameObject& b = MakeUIObject("B", &a);
    GameObject& c = MakeUIObject("C", &b);
    GameObject& d = MakeUIObject("D", &c);
    AddScript(a, JournalLayoutGroup::StaticClass());
    AddScript(c, JournalLayoutGroup::StaticClass());
    Settle();
    LayoutRebuilder::MarkLayoutForRebuild(Rect(d).Get());
    Pass();
    // No line of A appears, so C was the root. The list also gives the order within one request:
    // both horizontal steps are finished before the vertical ones begin.
    EXPECT_EQ(LayoutJournal(), (std::vector<std::string>{"C calcH", "C setH", "C calcV", "C setV"}));
}

TEST_F(LayoutTest, CalculationRunsChildrenFirstAndControlParentsFirst)
{
    // R (group) > [E (element) > [X (nothing) > Y (element)], S (self
    // controller added before a group)].
    GameObject& r = MakeUIObject("R");
    GameObject& e = MakeUIObject("E", &r);
    GameObject& x = MakeUIObject("X", &e);
    GameObject& y = MakeUIObject("Y", &x);
    GameObject& s = MakeUIObject("S", &r);
    // Every component added here queues layout as it is enabled. The settling pass below runs
    // those requests, so the journal later holds the one marked layout alone.
    AddScript(r, JournalLayoutGroup::StaticClass());
    AddScript(e, JournalLayoutElement::StaticClass());
    AddScript(y, JournalLayoutElement::StaticClass());
    AddScript(s, JournalSelfController::StaticClass());
    AddScript(s, JournalLayoutGroup::StaticClass());
    Settle();
    // Starts E at a width other than 40, so that the 40 in the journal can only come from the
    // control step of this very pass.
    Rect(e)->set_sizeDelta(Vector2{10.0f, 10.0f});
    // The mark is set on S but the layout starts at R, as the parent's group is the higher root.
    LayoutRebuilder::MarkLayoutForRebuild(Rect(s).Get());
    Pass();
    // Y below the bare X is not visited; the vertical pass sees the width
    // the horizontal control pass gave E.
    const std::vector<std::string> expected = {
        "E calcH", "S calcH", "R calcH", "R setH",  "S selfH", "S setH",  "E calcV", "E width 40",
        "S calcV", "R calcV", "R setV",  "S selfV", "S setV",
    };
    // Calculation goes from E and S up to R, since a parent's totals need those of its children.
    // Control goes from R down, since children are placed within the size their parent has given
    // them. The whole sequence runs for the horizontal axis first, so heights can depend on final
    // widths.
    EXPECT_EQ(LayoutJournal(), expected);
}

TEST_F(LayoutTest, AnImmediateRebuildRunsAtOnceAndQueuesNothing)
{
    GameObject& root = MakeUIObject("R");
    AddScript(root, JournalLayoutGroup::StaticClass());
    Settle();
    LayoutRebuilder::ForceRebuildLayoutImmediate(Rect(root).Get());
    // Read straight after the call, with no canvas update in between, so the rebuild must have run
    // inside it.
    EXPECT_EQ(LayoutJournal(), (std::vector<std::string>{"R calcH", "R setH", "R calcV", "R setV"}));
    EXPECT_EQ(Queued(), 0);
    LayoutJournal().clear();
    // A pass afterwards must find nothing to do; a request left behind by the immediate rebuild
    // would write the four lines again.
    Pass();
    EXPECT_TRUE(LayoutJournal().empty());
}

TEST_F(LayoutTest, ADestroyedRootsRequestIsDroppedAndReturned)
{
    // The holder has no group, so the request's root is R itself, the object destroyed below.
    GameObject& holder = MakeUIObject("H");
    GameObject& root = MakeUIObject("R", &holder);
    AddScript(root, JournalLayoutGroup::StaticClass());
    Settle();
    LayoutRebuilder::MarkLayoutForRebuild(Rect(root).Get());
    // Makes sure there is a request to drop; without it the checks after the destruction would
    // hold for the wrong reason.
    ASSERT_EQ(Queued(), 1);
    DestroyObjectImmediate(&root);
    Pass();
    EXPECT_TRUE(LayoutJournal().empty());
    // The request must go back to the pool even though its layout was skipped, or it would count
    // as queued from then on.
    EXPECT_EQ(Queued(), 0);
}

TEST_F(LayoutTest, RequestsForTwoRootsWithOneHashAreBothRebuilt)
{
    GameObject& first = MakeUIObject("F");
    GameObject& second = MakeUIObject("G");
    AddScript(first, JournalLayoutGroup::StaticClass());
    AddScript(second, JournalLayoutGroup::StaticClass());
    Settle();
    auto pool = managed::GetStatics<LayoutRebuilderStatics>()->s_Rebuilders;
    // Taken by hand to control the hashes. The test now does the work of marking: it fills the
    // requests, registers them and returns the refused one.
    Ref<LayoutRebuilder> a = pool->Get();
    Ref<LayoutRebuilder> b = pool->Get();
    Ref<LayoutRebuilder> again = pool->Get();
    a->Initialize(Rect(first).Get());
    b->Initialize(Rect(second).Get());
    again->Initialize(Rect(first).Get());
    // Set after the roots, so that nothing stored during initialization can replace it. With one
    // hash for all three, the queue can tell them apart only by comparing their roots.
    a->SetCachedHashForTesting(7);
    b->SetCachedHashForTesting(7);
    again->SetCachedHashForTesting(7);
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForLayoutRebuild(a.Get()));
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForLayoutRebuild(b.Get()));
    // Has the same root as the first request and is therefore a duplicate, while the second
    // differs in its root and was accepted.
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterForLayoutRebuild(again.Get()));
    // A refused request is not in the queue, so the pass will not return it. Without this line the
    // count below would stay at 1.
    pool->Release(again.Get());
    Pass();
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(std::count(LayoutJournal().begin(), LayoutJournal().end(), "F setV"), 1);
    EXPECT_EQ(std::count(LayoutJournal().begin(), LayoutJournal().end(), "G setV"), 1);
}

TEST_F(LayoutTest, ARequestNamesItsRoot)
{
    GameObject& root = MakeUIObject("Panel");
    // Made outside the pool, so it changes none of the pool's counts and needs no release.
    Ref<LayoutRebuilder> request = managed::New<LayoutRebuilder>();
    request->Initialize(Rect(root).Get());
    // The root's object name, followed by its type in parentheses.
    EXPECT_EQ(std::string(managed::String::ToUTF8(request->ToString().Get()).c_str()), "Layout rebuild request for Panel (VeltoEngine.RectTransform)");
    EXPECT_EQ(request->get_transform().Get(), Rect(root).Get());
    // Clearing drops the root. The request then reports itself as destroyed, the same state a
    // request reaches when its root is gone, and its hash returns to 0.
    request->Clear();
    EXPECT_TRUE(request->IsDestroyed());
    EXPECT_EQ(request->GetHashCode(), 0);
}

TEST_F(LayoutTest, ReapplyingDrivenPropertiesMarksTheLayout)
{
    GameObject& parent = MakeUIObject("P");
    GameObject& child = MakeUIObject("C", &parent);
    AddScript(parent, JournalLayoutGroup::StaticClass());
    Settle();
    // The rebuilder listens once its statics are made, by its first request;
    // this group never asks for one, so they are made here rather than left
    // to whichever test ran before.
    managed::GetStatics<LayoutRebuilderStatics>();
    RectTransform::SendReapplyDrivenProperties(Rect(child).Get());
    // The event names the child, but the request is for the parent, whose group controls it.
    EXPECT_EQ(Queued(), 1);
    Pass();
    EXPECT_EQ(std::count(LayoutJournal().begin(), LayoutJournal().end(), "P setH"), 1);
}

TEST_F(LayoutTest, TheHighestPriorityOfferingAValueWins)
{
    // A value of -1 means that the element does not offer that size. The second layout element is
    // added only where its flag is set, so its 0 elsewhere is never read.
    struct Case
    {
        const char* name;
        float elementPreferred; // the LayoutElement's (priority 1)
        float elementMin;
        float otherPreferred; // a priority 0 element's
        bool secondLayoutElement;
        float secondPreferred;
        float expected;
    };
    const Case cases[] = {
        {"higher priority wins", 50.0f, -1.0f, 120.0f, false, 0.0f, 50.0f},
        {"unset at priority 1", -1.0f, -1.0f, 120.0f, false, 0.0f, 120.0f},
        {"largest of equal priorities", 30.0f, -1.0f, -1.0f, true, 70.0f, 70.0f},
        {"never below the minimum", 100.0f, 200.0f, -1.0f, false, 0.0f, 200.0f},
        {"nothing offered", -1.0f, -1.0f, -1.0f, false, 0.0f, 0.0f},
    };
    // Elements are compared by priority first. With 50 at priority 1, the 120 at priority 0 loses
    // although it is larger; with -1 at priority 1, the 120 is used. At equal priority the larger
    // of 30 and 70 wins. The preferred size is finally raised to the minimum, so 100 with a
    // minimum of 200 gives 200.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& object = MakeUIObject("O");
        Ref<LayoutElement> element = AddComponent<LayoutElement>(object);
        element->set_preferredWidth(c.elementPreferred);
        element->set_minWidth(c.elementMin);
        Ref<JournalLayoutElement> other = AddComponent<JournalLayoutElement>(object);
        other->m_PreferredWidth = c.otherPreferred;
        if (c.secondLayoutElement)
            AddComponent<LayoutElement>(object)->set_preferredWidth(c.secondPreferred);
        // Queries read the components directly, so no canvas update is needed before them.
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(Rect(object).Get()), c.expected);
        EXPECT_EQ(LayoutUtility::GetPreferredSize(Rect(object).Get(), 0), c.expected);
    }
}

TEST_F(LayoutTest, SizeQueriesWithoutElementsAndOfNothing)
{
    GameObject& object = MakeUIObject("O");
    // Without any element, and also for a null rect transform, the answer is 0 rather than the -1
    // by which an element says it offers nothing.
    EXPECT_EQ(LayoutUtility::GetFlexibleWidth(Rect(object).Get()), 0.0f);
    EXPECT_EQ(LayoutUtility::GetFlexibleWidth(nullptr), 0.0f);
    EXPECT_EQ(LayoutUtility::GetMinSize(nullptr, 1), 0.0f);
    // A disabled element offers nothing; the default is the answer.
    ::MonoBehaviour& native = AddScript(object, LayoutElement::StaticClass());
    // The native object is kept beside its managed shell because the test switches the component
    // off through it further down.
    Shell<LayoutElement>(&native)->set_flexibleHeight(3.0f);
    EXPECT_EQ(LayoutUtility::GetFlexibleSize(Rect(object).Get(), 1), 3.0f);
    native.SetEnabled(false);
    EXPECT_EQ(LayoutUtility::GetFlexibleHeight(Rect(object).Get()), 0.0f);
    // Receives the element that supplied the value. It must stay empty when the default is
    // returned, so a caller can tell the two apart.
    Ref<ILayoutElement> source;
    // The default of -5 is handed back as it is: a negative number is skipped when an element
    // offers it, but not when it is the caller's default.
    EXPECT_EQ(LayoutUtility::GetLayoutProperty(Rect(object).Get(), managed::GetStatics<VeltoEngine::UI::LayoutUtilityStatics>()->s_FlexibleHeight.Get(),
                                               -5.0f, source),
              -5.0f);
    EXPECT_FALSE(source);
}

TEST_F(LayoutTest, ALayoutElementRequestsARebuildOnlyWhenAValueChanges)
{
    GameObject& parent = MakeUIObject("P");
    GameObject& child = MakeUIObject("C", &parent);
    AddScript(parent, JournalLayoutGroup::StaticClass());
    Ref<LayoutElement> element = AddComponent<LayoutElement>(child);
    EXPECT_EQ(Queued(), 1); // enabling marked it
    Settle();
    // The three writes repeat the defaults of a layout element: no preferred width, priority 1 and
    // not ignored.
    element->set_preferredWidth(-1.0f);
    element->set_layoutPriority(1);
    element->set_ignoreLayout(false);
    EXPECT_EQ(Queued(), 0);
    // A real change. The one request is for the parent's group, since the child has no controller
    // of its own.
    element->set_flexibleWidth(2.0f);
    EXPECT_EQ(Queued(), 1);
    EXPECT_EQ(element->get_flexibleWidth(), 2.0f);
    Settle();
    // Disabled, it is no longer active when its hook runs: neither the
    // disabling nor later changes request anything.
    element->set_enabled(false);
    EXPECT_EQ(Queued(), 0);
    // The value does change here, from unset to 4, so it is the disabled state that keeps the
    // queue empty.
    element->set_minHeight(4.0f);
    EXPECT_EQ(Queued(), 0);
}
} // namespace

TEST_F(LayoutTest, AGraphicThatIsDisabledOrLeavesItsParentMarksTheLayoutItWasIn)
{
    GameObject& parent = MakeUIObject("P");
    AddScript(parent, JournalLayoutGroup::StaticClass());
    ::CanvasRenderer& renderer = MakeRenderer("G", parent);
    ::MonoBehaviour& native = AddScript(renderer.GetGameObject(), uitest::QuadGraphic::StaticClass());
    Settle();
    // Taken after settling, so the differences below count only what the graphic itself requests.
    const int32_t queuedBefore = Queued();

    native.SetEnabled(false);
    EXPECT_EQ(Queued() - queuedBefore, 1);
    Pass();
    // The layout that ran belongs to the parent's group, although the graphic was already disabled
    // when the pass came.
    EXPECT_EQ(LayoutJournal().front(), "P calcH");

    // Brings the graphic back for the second half. Enabling it queues a layout as well, which has
    // to run before the next count.
    native.SetEnabled(true);
    Settle();
    ASSERT_EQ(Queued(), queuedBefore);
    // Calls the hook without moving the object. It stands for the moment before a change of
    // parent, when the graphic is still below the old one and can mark the layout it is about to
    // leave.
    Shell<VeltoEngine::UI::Graphic>(&native)->OnBeforeTransformParentChanged();
    EXPECT_EQ(Queued() - queuedBefore, 1);
    Pass();
    EXPECT_EQ(Queued(), queuedBefore);
}
