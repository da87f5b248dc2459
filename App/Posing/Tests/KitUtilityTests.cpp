/*
 * Checks the kit's warning log and its bone-hierarchy helpers against small scenes of game
 * objects. The log tests turn on a once-only flag that is static state of the log, so what one
 * call does decides whether a later one is heard; LogCapture holds the engine log's records for
 * comparison. The hierarchy tests share one tree, built anew in SetUp, whose inactive and
 * destroyed nodes let them tell hidden, dead and null transforms apart. Raised failures are
 * compared by class name, and the ancestor search is checked by both its results and the messages
 * it logs.
 */
#include <string>
#include <vector>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Transform/Transform.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::AncestorSearch;
using Posing::BoneChain;
using Posing::HierarchyUtility;
using Posing::IkLog;
using Posing::TransformArray;
using ShellTransform = VeltoEngine::Transform;

// Callers use the returned Ref as a temporary. It lives until the end of the full expression, so
// the raw pointer from Get() holds for the whole logging call.
Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}

// The logger callbacks capture nothing, so they reach this list through a function-local static.
// It outlives a test and has to be cleared before the calls that are to be compared.
std::vector<std::string>& CallbackCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

using IkLogTest = PosingTest;

// The second call passes true as its last argument and is still dropped, so that argument does not
// lift the once-only rule.
TEST_F(IkLogTest, ShowsOnlyTheFirstWarningOfARunWithItsContext)
{
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    LogCapture log;
    IkLog::Warn(Text("first problem").Get(), TransformShell(first).Get(), false);
    IkLog::Warn(Text("second problem").Get(), TransformShell(second).Get(), true);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, "first problem");
    EXPECT_EQ(log.records[0].type, kLogTypeWarning);
    // The context is recorded under the instance ID of the Transform, not of its GameObject.
    EXPECT_EQ(log.records[0].instanceID, first.GetTransform().GetInstanceID());
    EXPECT_TRUE(IkLog::get_warningShown());
}

TEST_F(IkLogTest, OutsidePlayOnlyWarningsAskedForInTheEditorAreShown)
{
    LogCapture log;
    SetIsWorldPlaying(false);
    IkLog::Warn(Text("edit-time problem").Get(), nullptr, false);
    IkLog::WarnWithLogger(Text("edit-time problem").Get(), nullptr, false);
    EXPECT_TRUE(log.records.empty());
    // A warning dropped outside play must leave the flag clear, or the play-time warning below
    // would count as a repeat and be lost.
    EXPECT_FALSE(IkLog::get_warningShown());

    SetIsWorldPlaying(true);
    IkLog::Warn(Text("play-time problem").Get(), nullptr, false);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, "play-time problem");
    // A null context is recorded as instance ID 0.
    EXPECT_EQ(log.records[0].instanceID, 0);
}

TEST_F(IkLogTest, WarnWithLoggerCallsTheTargetsInOrderAndNeverTheEngineLog)
{
    LogCapture log;
    // With no logger the text goes nowhere, yet the warning counts as shown. The flag therefore
    // has to be reset before the next part can be heard.
    IkLog::WarnWithLogger(Text("to nobody").Get(), nullptr, true);
    EXPECT_TRUE(log.records.empty());
    EXPECT_TRUE(IkLog::get_warningShown());

    Posing::testing::ResetWarningShown();
    CallbackCalls().clear();
    Ref<Posing::IkLogCallback> logger = Posing::IkLogCallback::Combine(
        Posing::IkLogCallback::Create([](managed::String* m)
                                      { CallbackCalls().push_back("first " + std::string(managed::String::ToUTF8(m).c_str())); })
            .Get(),
        Posing::IkLogCallback::Create([](managed::String* m)
                                      { CallbackCalls().push_back("second " + std::string(managed::String::ToUTF8(m).c_str())); })
            .Get());
    IkLog::WarnWithLogger(Text("solver set-up").Get(), logger.Get(), false);
    IkLog::WarnWithLogger(Text("dropped").Get(), logger.Get(), false);
    // Two calls on two combined targets give two entries, not four: the first call reached both
    // targets in the order they were combined and set the flag, which silenced the second.
    EXPECT_EQ(CallbackCalls(), (std::vector<std::string>{"first solver set-up", "second solver set-up"}));
    EXPECT_TRUE(log.records.empty());
}

// root (0,0,0) -> hips (0,1,0) -> spine (0,1.5,0) -> twist (on spine) -> neck (0,2.5,0)
//                                                 -> hidden (inactive)
//                 hips -> gone (destroyed)
//                 root -> other (1,0,0)
class HierarchyTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        GameObject& rootObject = MakeGameObject("Root");
        GameObject& hipsObject = MakeGameObject("Hips", &rootObject, Vector3f(0, 1, 0));
        GameObject& spineObject = MakeGameObject("Spine", &hipsObject, Vector3f(0, 1.5f, 0));
        GameObject& twistObject = MakeGameObject("Twist", &spineObject, Vector3f(0, 1.5f, 0));
        GameObject& neckObject = MakeGameObject("Neck", &twistObject, Vector3f(0, 2.5f, 0));
        GameObject& hiddenObject = MakeGameObject("Hidden", &spineObject, Vector3f(0, 2, 0));
        GameObject& goneObject = MakeGameObject("Gone", &hipsObject, Vector3f(1, 1, 0));
        GameObject& otherObject = MakeGameObject("Other", &rootObject, Vector3f(1, 0, 0));
        // The shells are taken while all eight objects are alive, so that gone ends up as a
        // non-null reference to a destroyed object rather than as a null.
        root = TransformShell(rootObject);
        hips = TransformShell(hipsObject);
        spine = TransformShell(spineObject);
        twist = TransformShell(twistObject);
        neck = TransformShell(neckObject);
        hidden = TransformShell(hiddenObject);
        gone = TransformShell(goneObject);
        other = TransformShell(otherObject);
        // Hidden stays a child of spine when it is deactivated, so it still counts where children
        // are counted.
        hiddenObject.Deactivate(kNormalDeactivate);
        DestroyObjectImmediate(&goneObject);
    }

    // Elements may be null, and an empty list gives an array of length 0, which the helpers treat
    // differently from a null array.
    Ref<TransformArray> Array(std::initializer_list<ShellTransform*> elements)
    {
        Ref<TransformArray> array = managed::NewArray<Ref<ShellTransform>>(static_cast<int32_t>(elements.size()));
        int32_t i = 0;
        for (ShellTransform* element : elements)
            (*array)[i++] = element;
        return array;
    }

    Ref<ShellTransform> root, hips, spine, twist, neck, hidden, gone, other;
};

TEST_F(HierarchyTest, AncestryAndChainTests)
{
    // A transform is not its own ancestor, while a null or destroyed one on either side of the
    // question is let through as true.
    EXPECT_FALSE(HierarchyUtility::IsAncestor(spine.Get(), spine.Get()));
    EXPECT_TRUE(HierarchyUtility::IsAncestor(neck.Get(), hips.Get()));
    EXPECT_FALSE(HierarchyUtility::IsAncestor(hips.Get(), neck.Get()));
    EXPECT_TRUE(HierarchyUtility::IsAncestor(spine.Get(), nullptr));
    EXPECT_TRUE(HierarchyUtility::IsAncestor(gone.Get(), root.Get()));
    EXPECT_TRUE(HierarchyUtility::IsAncestor(root.Get(), gone.Get()));

    EXPECT_TRUE(BoneChain::IsContiguous(Array({}).Get()));
    // Twist lies between spine and neck but is left out here, so a chain needs each bone to be an
    // ancestor of the next, not its direct parent.
    EXPECT_TRUE(BoneChain::IsContiguous(Array({hips.Get(), spine.Get(), neck.Get()}).Get()));
    EXPECT_FALSE(BoneChain::IsContiguous(Array({spine.Get(), hips.Get()}).Get()));
    // A destroyed bone does not break the chain, in line with IsAncestor giving true for it on
    // either side.
    EXPECT_TRUE(BoneChain::IsContiguous(Array({hips.Get(), gone.Get(), neck.Get()}).Get()));
    EXPECT_FALSE(BoneChain::IsContiguous(Array({hips.Get(), other.Get()}).Get()));

    EXPECT_EQ(HierarchyUtility::FindDuplicate(Array({hips.Get(), spine.Get(), neck.Get()}).Get()).Get(), nullptr);
    EXPECT_EQ(HierarchyUtility::FindDuplicate(Array({hips.Get(), spine.Get(), spine.Get()}).Get()).Get(), spine.Get());
    // The null result stands for "no duplicate": a null and a destroyed entry in one array are not
    // reported as a pair.
    EXPECT_EQ(HierarchyUtility::FindDuplicate(Array({nullptr, hips.Get(), gone.Get()}).Get()).Get(), nullptr);

    EXPECT_TRUE(HierarchyUtility::IsSelfOrChild(spine.Get(), spine.Get()));
    EXPECT_TRUE(HierarchyUtility::IsSelfOrChild(hips.Get(), neck.Get()));
    // Hidden is a child of spine but inactive, and the search does not find it.
    EXPECT_FALSE(HierarchyUtility::IsSelfOrChild(spine.Get(), hidden.Get()));
    EXPECT_FALSE(HierarchyUtility::IsSelfOrChild(spine.Get(), other.Get()));
    EXPECT_TRUE(HierarchyUtility::IsSelfOrChild(nullptr, nullptr));

    // Spine has two children, twist and the inactive hidden. Asking for three finds nothing: hips
    // keeps one child after gone was destroyed, and root has two.
    EXPECT_EQ(HierarchyUtility::FindAncestorWithChildren(neck.Get(), 2).Get(), spine.Get());
    EXPECT_EQ(HierarchyUtility::FindAncestorWithChildren(neck.Get(), 3).Get(), nullptr);
    EXPECT_EQ(HierarchyUtility::FindAncestorWithChildren(nullptr, 1).Get(), nullptr);

    EXPECT_EQ(HierarchyUtility::GetFirstCommonParent(neck.Get(), other.Get()).Get(), root.Get());
    EXPECT_EQ(HierarchyUtility::GetFirstCommonParent(neck.Get(), hidden.Get()).Get(), spine.Get());
    // Root has no parent, and it does not count as its own, so the pair has no common parent even
    // though neck hangs below root.
    EXPECT_EQ(HierarchyUtility::GetFirstCommonParent(neck.Get(), root.Get()).Get(), nullptr);
    EXPECT_EQ(HierarchyUtility::GetFirstCommonParent(neck.Get(), gone.Get()).Get(), nullptr);
}

TEST_F(HierarchyTest, AppendAncestorsGrowsTheCallersArrayAndSkipsJointsOnTheirChild)
{
    // The array starts with one entry and must keep it in front. As a managed array has a fixed
    // length, the call replaces the caller's reference with a longer array.
    Ref<TransformArray> list = Array({other.Get()});
    // Below root, neck's ancestors are twist, spine and hips; spine sits on
    // its child twist and is left out.
    HierarchyUtility::AppendAncestors(neck.Get(), root.Get(), list);
    ASSERT_EQ(list->GetLength(), 3);
    EXPECT_EQ((*list)[0].Get(), other.Get());
    EXPECT_EQ((*list)[1].Get(), twist.Get());
    EXPECT_EQ((*list)[2].Get(), hips.Get());

    // A null reference is accepted and filled with a new array. Between neck and hips lie twist
    // and spine; spine is skipped, which leaves one entry.
    Ref<TransformArray> fresh;
    HierarchyUtility::AppendAncestors(neck.Get(), hips.Get(), fresh);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetLength(), 1);
}

TEST_F(HierarchyTest, NullInputsRaiseTheNullReferenceFailure)
{
    const std::string nullReference = "System.NullReferenceException";
    EXPECT_EQ(RaisedClass([] { BoneChain::IsContiguous(nullptr); }), nullReference);
    EXPECT_EQ(RaisedClass([] { HierarchyUtility::FindDuplicate(nullptr); }), nullReference);
    // A null parent raises only when there is a child to look for: the same call with two nulls
    // answers true in the ancestry test.
    EXPECT_EQ(RaisedClass([&] { HierarchyUtility::IsSelfOrChild(nullptr, spine.Get()); }), nullReference);
    Ref<TransformArray> list;
    EXPECT_EQ(RaisedClass([&] { HierarchyUtility::AppendAncestors(nullptr, root.Get(), list); }), nullReference);
    EXPECT_EQ(RaisedClass([&] { HierarchyUtility::AppendAncestors(neck.Get(), nullptr, list); }), nullReference);
    Ref<AncestorSearch> search = managed::New<AncestorSearch>();
    EXPECT_EQ(RaisedClass([&] { search->IsSharedAncestor(root.Get(), nullptr); }), nullReference);
}

TEST_F(HierarchyTest, AncestorSearchFindsTheSharedAncestorAndReportsBadInput)
{
    Ref<AncestorSearch> search = managed::New<AncestorSearch>();
    // Unlike GetFirstCommonParent, the search may answer with one of the elements itself: spine is
    // shared by neck and spine.
    EXPECT_EQ(search->FindSharedAncestor(Array({neck.Get(), spine.Get()}).Get()).Get(), spine.Get());
    EXPECT_EQ(search->FindSharedAncestor(Array({neck.Get(), other.Get()}).Get()).Get(), root.Get());
    EXPECT_TRUE(search->IsSharedAncestor(hips.Get(), Array({hips.Get(), neck.Get()}).Get()));
    EXPECT_FALSE(search->IsSharedAncestor(spine.Get(), Array({hips.Get(), neck.Get()}).Get()));

    // The capture starts after the good calls, so the records below come from bad input alone.
    LogCapture log;
    EXPECT_EQ(search->FindSharedAncestor(nullptr).Get(), nullptr);
    EXPECT_EQ(search->FindSharedAncestor(Array({}).Get()).Get(), nullptr);
    EXPECT_FALSE(search->IsSharedAncestor(nullptr, Array({hips.Get()}).Get()));
    EXPECT_FALSE(search->IsSharedAncestor(hips.Get(), Array({neck.Get(), gone.Get()}).Get()));
    EXPECT_EQ(search->FindSharedAncestor(Array({gone.Get(), neck.Get()}).Get()).Get(), nullptr);
    EXPECT_EQ(search->FindSharedAncestorFrom(nullptr, Array({neck.Get()}).Get()).Get(), nullptr);
    // Six calls leave five records, so one of the last two returns null without a message. Several
    // warnings in a row come through, so the once-only rule of IkLog does not bind them. A
    // destroyed element past the first is a plain log line that names its index.
    const std::vector<std::pair<std::string, LogType>> expected = {
        {Posing::KitTexts::kNullTransformArray, kLogTypeWarning}, {Posing::KitTexts::kEmptyTransformArray, kLogTypeWarning},
        {Posing::KitTexts::kNullCandidate, kLogTypeWarning},      {"AncestorSearch: transforms[1] is null.", kLogTypeLog},
        {Posing::KitTexts::kNullCandidate, kLogTypeWarning},
    };
    // The count must match before the loop, which indexes the records by the length of the
    // expected list.
    ASSERT_EQ(log.records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(log.records[i].message, expected[i].first) << i;
        EXPECT_EQ(log.records[i].type, expected[i].second) << i;
    }
}
} // namespace
} // namespace posingtest
