/*
 * Checks Transform through real game objects: world poses, reparenting, sibling order, path
 * lookup, loading and the swap to a RectTransform. The fixture keeps the root objects a test makes
 * and destroys them in TearDown, so a test that turns a root into a child, or a child into a root,
 * edits that list to match. Messages are observed through one shared journal, which SetUp empties
 * and which a test empties again when its own preparation may have written to it. Expected poses
 * are either worked out by hand or compared with a second route to the same value.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The factor pi / 360 turns degrees straight into half the angle in radians, which is what a
// quaternion stores: 90 degrees about y gives half = 0.785 and the result (0, 0.707, 0, 0.707).
// The axis is normalised first, so callers may pass one such as (1, 2, 3).
Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    float half = degrees * 3.14159265358979f / 360.0f;
    Vector3f n = Normalize(axis);
    return Quaternionf(n.x * std::sin(half), n.y * std::sin(half), n.z * std::sin(half), std::cos(half));
}

// The tolerance is absolute and applies to each component by itself. Passing 0.0f asks for equal
// values, which suits values that are copied and not recomputed.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Rotations q and -q are the same turn.
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-5f)
{
    // For unit quaternions the dot product is the cosine of half the angle between the two turns,
    // so 90 and -90 degrees about y give 0. Near 1 the cosine is flat: a tolerance of 1e-5 still
    // accepts turns about half a degree apart. Both arguments have to be of unit length for this
    // to mean anything.
    EXPECT_NEAR(1.0f, std::fabs(Dot(expected, actual)), tolerance);
}

// Writes entries of the form "Message@Object". It is registered for TestBehaviour, a component,
// which is what makes the cast of the receiver valid; an object without a TestBehaviour leaves no
// trace in the journal.
void RecordTransformMessage(void*, Object& receiver, int32_t messageID, MessageData&)
{
    TestJournal().push_back(std::string(GetMessageHandler().GetMessageRegistry().GetMessage(messageID).name) + "@" +
                            static_cast<Component&>(receiver).GetName());
}

// Owns the objects of a test through their roots and gives each test an empty journal and a
// working object model.
class TransformTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        // The static initialiser runs the lambda once per process, however many tests use the
        // fixture, so the callbacks are not registered again for each test. The support table is
        // built after the last registration so that it takes in these callbacks.
        static const bool handlers = []
        {
            for (const MessageIdentifier* message : {&kOnTransformChildrenChanged, &kOnBeforeTransformParentChanged, &kOnTransformParentChanged})
                GetMessageHandler().RegisterMessageCallback(TypeOf<TestBehaviour>(), *message, &RecordTransformMessage);
            GetMessageHandler().BuildSupportTable();
            return true;
        }();
        (void)handlers;
        TestJournal().clear();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Roots)
            DestroyObjectChecked(gameObject);
    }

    // Records the new object for TearDown. Whoever later puts it under another transform has to
    // take it off m_Roots again.
    Transform& Root(const char* name, bool active = true)
    {
        GameObject& gameObject = MakeTestGameObject(name, active);
        m_Roots.push_back(&gameObject);
        return gameObject.GetTransform();
    }
    // Not recorded in m_Roots, because a child is expected to go with its root. A test that
    // detaches one has to add it there itself.
    Transform& Child(Transform& parent, const char* name, bool active = true)
    {
        return MakeTestChild(parent.GetGameObject(), name, active).GetTransform();
    }

    // Holds objects that are alive and have no parent when the test ends. A child of another
    // listed object would be destroyed twice, and a detached object that is missing here would
    // outlive the test.
    std::vector<GameObject*> m_Roots;
};

TEST_F(TransformTest, ChildIsComposedThroughTheParentsRotationAndScale)
{
    Transform& parent = Root("Parent");
    parent.SetLocalPosition(Vector3f(1, 0, 0));
    parent.SetLocalRotation(AxisAngle(Vector3f::yAxis, 90));
    parent.SetLocalScale(Vector3f(2, 2, 2));
    Transform& child = Child(parent, "Child");
    child.SetLocalPosition(Vector3f(1, 0, 0));

    // The parent's scale turns (1, 0, 0) into (2, 0, 0), its rotation turns that into (0, 0, -2),
    // and its position adds (1, 0, 0).
    ExpectNear(Vector3f(1, 0, -2), child.GetPosition());
    ExpectNear(Vector3f(1, 0, -2), child.GetLocalToWorldMatrix().GetPosition());
    ExpectSameRotation(AxisAngle(Vector3f::yAxis, 90), child.GetRotation());
    // This matrix carries no translation, so only the scaled and rotated part (0, 0, -2) remains.
    ExpectNear(Vector3f(0, 0, -2), child.GetWorldRotationScaleMatrix().MultiplyVector3(Vector3f(1, 0, 0)));
    // Without scale the unit x becomes (0, 0, -1), but it starts from the child's true world
    // position (1, 0, -2), in which the parent's scale still counts.
    ExpectNear(Vector3f(1, 0, -3), child.GetLocalToWorldMatrixNoScale().MultiplyPoint3(Vector3f(1, 0, 0)));
    EXPECT_EQ(1, child.GetDepth());
    EXPECT_EQ(0, parent.GetDepth());
    EXPECT_EQ(&parent, &child.GetRoot());
    EXPECT_TRUE(child.IsChildOf(parent));
    // A transform counts as its own ancestor here; SetParent relies on this to refuse a transform
    // as its own parent.
    EXPECT_TRUE(Internal_IsChildOrSameTransform(child, child));
    EXPECT_FALSE(parent.IsChildOf(child));
    // The child's own scale is one, so the uniform scale reported here comes from the parent: the
    // type describes the whole chain of ancestors.
    EXPECT_EQ(kUniformScaleTransform, child.GetTransformType());
}

TEST_F(TransformTest, NegativeParentScaleMirrorsTheChildsWorldRotation)
{
    Transform& parent = Root("Mirror");
    parent.SetLocalScale(Vector3f(-1, 1, 1));
    Transform& child = Child(parent, "Child");
    child.SetLocalRotation(AxisAngle(Vector3f::yAxis, 90));

    // Mirroring x sends the child's world z axis from (1, 0, 0) to (-1, 0, 0) and leaves its x
    // axis at (0, 0, -1), which is the turn by -90 degrees.
    ExpectSameRotation(AxisAngle(Vector3f::yAxis, -90), child.GetRotation());
    // Masked because the type is a set of flags and a scale of (-1, 1, 1) may set others beside
    // the odd-negative one.
    EXPECT_EQ(kOddNegativeScaleTransform, child.GetTransformType() & kOddNegativeScaleTransform);
    // Points follow the world matrix; directions are mirrored like it, not scaled.
    parent.SetLocalScale(Vector3f(-3, 1, 1));
    // The child's rotation takes (0, 0, 2) to (2, 0, 0), and the parent's x scale of -3 makes that
    // -6. The direction tested next keeps length 1, since just the signs of the scale reach it.
    ExpectNear(Vector3f(-6, 0, 0), child.TransformPoint(Vector3f(0, 0, 2)));
    ExpectNear(Vector3f(0, 0, -1), child.TransformDirection(Vector3f(1, 0, 0)));
    ExpectNear(Normalize(child.GetLocalToWorldMatrix().GetAxisX()), child.TransformDirection(Vector3f(1, 0, 0)));
    // Setting the world rotation back gives the local one.
    child.SetRotation(child.GetRotation());
    ExpectSameRotation(AxisAngle(Vector3f::yAxis, 90), child.GetLocalRotation());
}

TEST_F(TransformTest, InverseOperationsUndoTheForwardOnes)
{
    Transform& root = Root("Root");
    root.SetLocalPosition(Vector3f(3, -2, 5));
    root.SetLocalRotation(AxisAngle(Vector3f(1, 2, 3), 40));
    // One negative axis and three different sizes make the inverse undo a mirror as well as a
    // stretch; a uniform positive scale would hide a wrong order of operations.
    root.SetLocalScale(Vector3f(2, -0.5f, 3));
    Transform& child = Child(root, "Child");
    child.SetLocalPosition(Vector3f(-1, 4, 0.5f));
    child.SetLocalRotation(AxisAngle(Vector3f(0, 1, 1), -75));
    child.SetLocalScale(Vector3f(1.5f, 1.5f, 1.5f));

    const Vector3f p(0.25f, -7, 2);
    // The tolerance is wider than the default because the value passes through two rotations and
    // two scales in each direction, and each step rounds.
    ExpectNear(p, child.InverseTransformPoint(child.TransformPoint(p)), 1e-4f);
    ExpectNear(p, child.InverseTransformDirection(child.TransformDirection(p)), 1e-4f);
    ExpectNear(child.TransformPoint(p), child.GetLocalToWorldMatrix().MultiplyPoint3(p), 1e-4f);
    Matrix4x4f worldToLocal = child.GetWorldToLocalMatrix();
    // Compared exactly: the bottom row of an affine inverse has to be 0 and 1, not merely close to
    // them after a general inversion.
    EXPECT_EQ(0.0f, worldToLocal(3, 0));
    EXPECT_EQ(1.0f, worldToLocal(3, 3));
    ExpectNear(p, worldToLocal.MultiplyPoint3(child.TransformPoint(p)), 1e-4f);
    ExpectNear(Vector3f::zero, child.GetWorldToLocalMatrixNoScale().MultiplyPoint3(child.GetPosition()), 1e-4f);
}

TEST_F(TransformTest, SettersNormaliseRotationsAndConvertWorldValues)
{
    Transform& root = Root("Root");
    // The length is 1e-20 and its square, 1e-40, lies below the range of normal floats, so there
    // is no usable direction to normalise and the setter falls back to identity.
    root.SetLocalRotation(Quaternionf(0, 0, 0, 1e-20f));
    EXPECT_EQ(Quaternionf::identity(), root.GetLocalRotation());
    // Length 2 is brought back to 1, which leaves a half turn about y. The root keeps this turn
    // for the checks that follow.
    root.SetLocalRotation(Quaternionf(0, 2, 0, 0));
    ExpectSameRotation(Quaternionf(0, 1, 0, 0), root.GetLocalRotation());
    root.SetLocalScale(Vector3f(2, 2, 2));
    Transform& child = Child(root, "Child");
    child.SetPosition(Vector3f(4, 2, 0));
    // Going back through the root, the half turn about y makes (4, 2, 0) into (-4, 2, 0), and
    // dividing by the scale of 2 gives (-2, 1, 0).
    ExpectNear(Vector3f(-2, 1, 0), child.GetLocalPosition());
    child.SetPositionAndRotation(Vector3f(0, 0, 0), Quaternionf::identity());
    ExpectNear(Vector3f::zero, child.GetPosition());
    ExpectSameRotation(Quaternionf::identity(), child.GetRotation());
    ExpectNear(Vector3f(2, 2, 2), child.GetWorldScaleLossy());
}

TEST_F(TransformTest, SetWorldTRSSetsTheWorldPoseAndScaleInOneStep)
{
    Transform& root = Root("Root");
    root.SetLocalPosition(Vector3f(1, 2, 3));
    root.SetLocalRotation(AxisAngle(Vector3f(0, 0, 1), 90));
    root.SetLocalScale(Vector3f(2, 4, 1));
    Transform& child = Child(root, "Child");
    Matrix3x3f scale = Matrix3x3f::identity;
    scale(0, 0) = 6;
    scale(1, 1) = 6;
    scale(2, 2) = 6;
    // The result tells whether anything changed: true here, and false when the same values are set
    // again further down.
    EXPECT_TRUE(child.SetWorldTRS(Vector3f(10, 20, 0), Quaternionf::identity(), scale));
    ExpectNear(Vector3f(10, 20, 0), child.GetPosition(), 1e-4f);
    ExpectSameRotation(Quaternionf::identity(), child.GetRotation());
    // The parent's axes are turned by 90 degrees: the child's x runs along
    // the root's y (scale 4) and its y along the root's x (scale 2).
    ExpectNear(Vector3f(1.5f, 3, 6), child.GetLocalScale(), 1e-4f);
    // The local scale times the root's scale along the matching axis gives 6 each time: 1.5 * 4, 3
    // * 2 and 6 * 1.
    ExpectNear(Vector3f(6, 6, 6), child.GetWorldScaleLossy(), 1e-4f);
    EXPECT_FALSE(child.SetWorldTRS(Vector3f(10, 20, 0), Quaternionf::identity(), scale));

    // An ancestor's axis scaled to zero gives zero, not infinity.
    Transform& flat = Root("Flat");
    flat.SetLocalScale(Vector3f(0, 1, 1));
    Transform& under = Child(flat, "Under");
    EXPECT_TRUE(under.SetWorldTRS(Vector3f::zero, Quaternionf::identity(), scale));
    // The x axis would need 6 / 0 and gets 0 instead, while y and z are divided by 1 and keep 6.
    ExpectNear(Vector3f(0, 6, 6), under.GetLocalScale(), 1e-4f);
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseInModeOneAndTheLocalOneInModeTwo)
{
    Transform& a = Root("A");
    a.SetLocalPosition(Vector3f(1, 2, 3));
    a.SetLocalRotation(AxisAngle(Vector3f(1, 1, 0), 30));
    a.SetLocalScale(Vector3f(2, 2, 2));
    Transform& b = Root("B");
    b.SetLocalPosition(Vector3f(-4, 0, 1));
    b.SetLocalRotation(AxisAngle(Vector3f(0, 0, 1), 50));
    Transform& moved = Child(a, "Moved");
    moved.SetLocalPosition(Vector3f(0.5f, -1, 2));
    moved.SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 20));

    // The world values have to be read before the move, as they are what kWorldPositionStays
    // promises to keep. A's scale of 2 then has to turn up in the local scale under B, whose own
    // scale was never set.
    Vector3f position = moved.GetPosition();
    Quaternionf rotation = moved.GetRotation();
    Vector3f scale = moved.GetWorldScaleLossy();
    ASSERT_TRUE(moved.SetParent(&b, kWorldPositionStays));
    EXPECT_EQ(&b, moved.GetParent());
    ExpectNear(position, moved.GetPosition());
    ExpectSameRotation(rotation, moved.GetRotation());
    ExpectNear(scale, moved.GetWorldScaleLossy());

    // Read again after the first move, because that move rewrote the local position to hold the
    // world one.
    Vector3f local = moved.GetLocalPosition();
    ASSERT_TRUE(moved.SetParent(&a, kLocalPositionStays));
    // A tolerance of zero holds because this mode copies the local values from slot to slot
    // without computing anything.
    ExpectNear(local, moved.GetLocalPosition(), 0.0f);
    ASSERT_TRUE(moved.SetParent(nullptr, kWorldPositionStays));
    // Moved has no parent any more, so destroying A would not reach it; TearDown needs it in the
    // list.
    m_Roots.push_back(&moved.GetGameObject());
    EXPECT_EQ(nullptr, moved.GetParent());
    EXPECT_EQ(0u, a.GetChildrenCount());
    EXPECT_NE(a.GetTransformAccess().hierarchy, moved.GetTransformAccess().hierarchy);
    EXPECT_EQ(0, moved.GetTransformAccess().index) << "a root is the first slot of its own hierarchy";
}

TEST_F(TransformTest, SetParentSendsItsThreeMessagesInOrder)
{
    Transform& oldParent = Root("Old");
    Transform& newParent = Root("New");
    Transform& moved = Child(oldParent, "Moved");
    // Each object needs a TestBehaviour to show up in the journal. It is emptied afterwards so
    // that nothing from this preparation is compared.
    AddTestComponent<TestBehaviour>(oldParent.GetGameObject());
    AddTestComponent<TestBehaviour>(newParent.GetGameObject());
    AddTestComponent<TestBehaviour>(moved.GetGameObject());
    TestJournal().clear();

    ASSERT_TRUE(moved.SetParent(&newParent));
    // Three messages make four entries, since the children-changed one goes to the old parent and
    // then to the new one. The moved object hears of its new parent before either of them does.
    EXPECT_EQ((std::vector<std::string>{"OnBeforeTransformParentChanged@Moved", "OnTransformParentChanged@Moved",
                                        "OnTransformChildrenChanged@Old", "OnTransformChildrenChanged@New"}),
              TestJournal());
    TestJournal().clear();
    EXPECT_TRUE(moved.SetParent(&newParent)) << "the same parent succeeds";
    EXPECT_TRUE(TestJournal().empty()) << "and sends nothing";
}

TEST_F(TransformTest, SetParentRefusesCyclesSilentlyAndObjectsBeingDestroyedWithErrors)
{
    Transform& root = Root("Root");
    Transform& child = Child(root, "Child");
    Transform& grandChild = Child(child, "GrandChild");
    Transform& other = Root("Other");
    LogCapture log;
    // Both a descendant and the transform itself count as a cycle. The caller learns of it through
    // the result alone, with no log entry.
    EXPECT_FALSE(root.SetParent(&grandChild));
    EXPECT_FALSE(root.SetParent(&root));
    EXPECT_TRUE(log.Messages().empty());

    // Marks the object without destroying it, which lets both refusals be seen: Root as the new
    // parent and Root as the object to move.
    root.GetGameObject().MarkForDestruction();
    EXPECT_FALSE(other.SetParent(&root));
    EXPECT_FALSE(root.SetParent(&other));
    EXPECT_EQ((std::vector<std::string>{"Cannot set the parent of the GameObject 'Other' while its new parent 'Root' is being destroyed",
                                        "Cannot set the parent of the GameObject 'Root' while it is being destroyed."}),
              log.Messages(kLogTypeError));

    // A game object being destroyed is not destroyed again: the hierarchy is
    // deleted here, leaves first, as the destruction in progress would end,
    // so that no object of this test outlives it.
    m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), &root.GetGameObject()));
    for (Transform* doomed : {&grandChild, &child, &root})
    {
        GameObject& gameObject = doomed->GetGameObject();
        // The component at index 0 is deleted each time, so the loop relies on a deleted component
        // leaving the game object's list.
        while (gameObject.GetComponentCount() != 0)
            Object::DeleteInstance(&gameObject.GetComponentAtIndex(0));
        Object::DeleteInstance(&gameObject);
    }
}

TEST_F(TransformTest, SetParentIsRefusedWhileTheParentIsBeingActivated)
{
    Transform& parent = Root("Parent", false);
    Transform& child = Child(parent, "Child");
    Transform& outsider = Root("Outsider");
    // The lambda below captures nothing and reaches the test's objects through these statics. They
    // are assigned on each run, because the transforms of an earlier run are gone.
    static Transform* s_Child;
    static Transform* s_Outsider;
    static int s_Refusals;
    s_Child = &child;
    s_Outsider = &outsider;
    s_Refusals = 0;
    TestBehaviour& mover = AddTestComponent<TestBehaviour>(child.GetGameObject());
    // Awake runs inside parent.Activate(), while Parent is still marked as activating, and that is
    // the state SetParent has to refuse.
    mover.onAwake = [](TestBehaviour&)
    {
        if (!s_Child->SetParent(s_Outsider))
            ++s_Refusals;
    };
    LogCapture log;
    parent.GetGameObject().Activate();
    // The behaviour lives on until TearDown, so the callback is cleared before anything else can
    // call it.
    mover.onAwake = nullptr;
    EXPECT_EQ(1, s_Refusals);
    EXPECT_EQ(&parent, child.GetParent());
    EXPECT_EQ((std::vector<std::string>{
                  "Cannot set the parent of the GameObject 'Child' while activating or deactivating the parent GameObject 'Parent'."}),
              log.Messages(kLogTypeError));
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDeactivatesTheSubtree)
{
    Transform& inactive = Root("Inactive", false);
    Transform& moved = Root("Moved");
    // Moved is about to become a child of Inactive and will be destroyed with it. Removing the
    // last entry is right only while Moved is the root made last.
    m_Roots.pop_back();
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(moved.GetGameObject());
    EXPECT_TRUE(behaviour.IsAddedToManager());
    ASSERT_TRUE(moved.SetParent(&inactive));
    EXPECT_FALSE(moved.GetGameObject().IsActive());
    EXPECT_FALSE(behaviour.IsAddedToManager());
    // Leaving the inactive parent is enough to make the object active again: its own active
    // setting was not changed by the move, merely overruled by the parent.
    ASSERT_TRUE(moved.SetParent(nullptr));
    m_Roots.push_back(&moved.GetGameObject());
    EXPECT_TRUE(moved.GetGameObject().IsActive());
    EXPECT_TRUE(behaviour.IsAddedToManager());
}

TEST_F(TransformTest, GetChildOutOfBoundsFillsTheException)
{
    Transform& root = Root("Root");
    Transform& child = Child(root, "Child");
    TransformScriptException exception;
    EXPECT_EQ(&child, root.GetChild(0, &exception));
    // A successful lookup leaves the exception untouched, so its message is still null.
    EXPECT_EQ(nullptr, exception.message);
    EXPECT_EQ(nullptr, root.GetChild(1, &exception));
    EXPECT_STREQ("Transform child out of bounds", exception.message);
    EXPECT_STREQ("VeltoEngine.VeltoException", exception.exceptionClass);
    // A fresh exception, as the text left by the failure above would satisfy the check by itself.
    TransformScriptException negative;
    EXPECT_EQ(nullptr, root.GetChild(-1, &negative));
    EXPECT_STREQ("Transform child out of bounds", negative.message);
}

TEST_F(TransformTest, SiblingIndexIsClampedAndReordersTheHierarchy)
{
    Transform& root = Root("Root");
    Transform& a = Child(root, "A");
    Transform& b = Child(root, "B");
    Transform& c = Child(root, "C");
    // A1 gives A a subtree, so moving A has to carry two slots along the chain and not just one.
    Child(a, "A1");
    AddTestComponent<TestBehaviour>(root.GetGameObject());
    TestJournal().clear();
    // Clamped to 0, which turns A, B, C into C, A, B. The 99 below is clamped to 2 and gives C, B,
    // A.
    c.SetSiblingIndex(-5);
    EXPECT_EQ(&c, &root.GetChild(0));
    a.SetSiblingIndex(99);
    EXPECT_EQ(&a, &root.GetChild(2));
    EXPECT_EQ(&b, &root.GetChild(1));
    EXPECT_EQ((std::vector<std::string>{"OnTransformChildrenChanged@Root", "OnTransformChildrenChanged@Root"}), TestJournal());
    a.SetSiblingIndex(2);
    EXPECT_EQ(2u, TestJournal().size()) << "an unchanged order sends nothing";
    // The depth-first chain follows the child order.
    TransformAccess access = root.GetTransformAccess();
    std::vector<std::string> order;
    // The root sits in slot 0 and a next index of -1 ends the chain. Slots are followed through
    // the links because reordering changes the links and leaves the slot numbers alone.
    for (int32_t i = 0; i >= 0; i = access.hierarchy->nextIndices[i])
        order.push_back(access.hierarchy->mainThreadOnlyTransformPointers[i]->GetName());
    EXPECT_EQ((std::vector<std::string>{"Root", "C", "B", "A", "A1"}), order);
}

TEST_F(TransformTest, RelativePathsFollowNamesParentsAndBacktrack)
{
    Transform& root = Root("Root");
    // Two siblings share the name Arm and just the second has a Hand, so a search that stopped at
    // the first match would miss it.
    Transform& first = Child(root, "Arm");
    Transform& second = Child(root, "Arm");
    Transform& hand = Child(second, "Hand");
    Transform& hidden = Child(root, "Hidden", false);

    EXPECT_EQ(&root, FindRelativeTransformWithPath(root, "", false));
    EXPECT_EQ(&hand, FindRelativeTransformWithPath(root, "Arm/Hand", false)) << "the second Arm is tried after the first";
    EXPECT_EQ(&first, FindRelativeTransformWithPath(root, "Arm", false));
    EXPECT_EQ(&root, FindRelativeTransformWithPath(hand, "../..", false));
    EXPECT_EQ(&first, FindRelativeTransformWithPath(hand, "../../Arm", false));
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(root, "..", false));
    // With the last argument true an inactive object is passed over; the next line finds the same
    // object with false.
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(root, "Hidden", true));
    EXPECT_EQ(&hidden, FindRelativeTransformWithPath(root, "Hidden", false));
    // A leading slash starts from the root of the tree, whichever transform the search is given,
    // and the root's own name is the first part.
    EXPECT_EQ(&hand, FindRelativeTransformWithPath(hidden, "/Root/Arm/Hand", false));
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(root, "arm", false)) << "names match exactly";
    // Without a base the path includes the root's name; with a base it begins below that one, and
    // is empty when both are the same.
    EXPECT_EQ("Root/Arm/Hand", std::string(CalculateTransformPath(hand, nullptr).c_str()));
    EXPECT_EQ("Arm/Hand", std::string(CalculateTransformPath(hand, &root).c_str()));
    EXPECT_EQ("", std::string(CalculateTransformPath(root, &root).c_str()));

    EXPECT_EQ(&hand, FindActiveTransformWithPath("Arm/Hand"));
    EXPECT_EQ(&hand, FindActiveTransformWithPath("/Root/Arm/Hand"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("/Arm/Hand")) << "a rooted path starts at a root";
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("/"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("Hidden"));
}

TEST_F(TransformTest, PathsDeeperThanTwoThousandLevelsFindNothing)
{
    Transform& root = Root("Deep");
    Transform* last = &root;
    std::string path;
    for (int level = 0; level < 2001; ++level)
    {
        last = &Child(*last, "n");
        path += level == 0 ? "n" : "/n";
        // Level 1999 adds the 2000th name. The object for the 2001st exists as well, so the null
        // expected after the loop comes from the depth limit and not from a missing child.
        if (level == 1999)
        {
            EXPECT_EQ(last, FindRelativeTransformWithPath(root, path.c_str(), false)) << "2,000 levels are found";
        }
    }
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(root, path.c_str(), false));
}

TEST_F(TransformTest, RotateAroundAndLookAtTurnTheTransform)
{
    Transform& t = Root("Turner");
    t.SetPosition(Vector3f(1, 2, 3));
    // This angle is in radians, unlike that of AxisAngle, and the axis of length 2 shows that its
    // length does not change the turn. A zero axis, tried next, turns nothing.
    t.RotateAroundInternal(Vector3f(0, 2, 0), 3.14159265f / 2);
    ExpectSameRotation(AxisAngle(Vector3f::yAxis, 90), t.GetRotation());
    ExpectNear(Vector3f(1, 2, 3), t.GetPosition());
    t.RotateAroundInternal(Vector3f::zero, 1.0f);
    ExpectSameRotation(AxisAngle(Vector3f::yAxis, 90), t.GetRotation());

    // The target lies 10 units along z from the position (1, 2, 3), so forward becomes z; the next
    // target lies 10 units straight above.
    Internal_LookAt(t, Vector3f(1, 2, 13), Vector3f::yAxis);
    ExpectNear(Vector3f(0, 0, 1), t.TransformDirection(Vector3f::zAxis));
    Internal_LookAt(t, Vector3f(1, 12, 3), Vector3f::yAxis);
    // Looking along up falls back to the from-to rotation.
    ExpectNear(Vector3f(0, 1, 0), t.TransformDirection(Vector3f::zAxis));
    Quaternionf before = t.GetRotation();
    Internal_LookAt(t, Vector3f(1, 2, 3), Vector3f::yAxis);
    EXPECT_EQ(before, t.GetRotation()) << "a point at the position changes nothing";
}

TEST_F(TransformTest, LoadedLinksAndValuesBuildOneHierarchyOnFirstUse)
{
    GameObject& rootObject = *CreateObjectFromCode<GameObject>();
    GameObject& childObject = *CreateObjectFromCode<GameObject>();
    m_Roots.push_back(&rootObject);
    Transform& root = *CreateObjectFromCode<Transform>();
    Transform& child = *CreateObjectFromCode<Transform>();
    root.SetLocalValuesForLoading(Vector3f(0, 1, 0), Quaternionf::identity(), Vector3f(2, 2, 2));
    // The rotation has length 2 and is normalised while loading, so the last check can ask for
    // exactly identity.
    child.SetLocalValuesForLoading(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 2), Vector3f::one);
    // Loading sets the two ends of a link separately, and neither call fills in the other. Both
    // are needed for the hierarchy to contain the child.
    child.SetParentLinkForLoading(&root);
    root.GetChildrenForLoading().push_back(&child);
    rootObject.AddComponentInternal(&root);
    childObject.AddComponentInternal(&child);
    EXPECT_FALSE(root.HasHierarchy());

    root.BuildTransformHierarchy();
    ASSERT_TRUE(child.HasHierarchy());
    // The NoSync getter is used so that the check sees what BuildTransformHierarchy made.
    EXPECT_EQ(root.GetTransformAccessNoSync().hierarchy, child.GetTransformAccessNoSync().hierarchy);
    EXPECT_EQ(2u, root.GetTransformAccessNoSync().hierarchy->transformCount);
    // The root's scale doubles (1, 0, 0) to (2, 0, 0) and its position adds (0, 1, 0).
    ExpectNear(Vector3f(2, 1, 0), child.GetPosition());
    EXPECT_EQ(Quaternionf::identity(), child.GetLocalRotation());
}

TEST_F(TransformTest, RectTransformReplacesTheTransformInPlace)
{
    Transform& root = Root("Root");
    Transform& old = Child(root, "Panel");
    Transform& grandChild = Child(old, "Label");
    old.SetLocalPosition(Vector3f(3, 4, 5));
    GameObject& panel = old.GetGameObject();
    RectTransform* rect = CreateObjectFromCode<RectTransform>();
    // The replacement has to take over the component index, both links, the place among the
    // siblings and the pose; the checks below go through them one by one.
    panel.ReplaceTransform(rect);

    EXPECT_EQ(rect, panel.GetTransformPtr());
    EXPECT_EQ(rect, &panel.GetComponentAtIndex(0));
    EXPECT_EQ(&root, rect->GetParent());
    EXPECT_EQ(rect, &root.GetChild(0));
    EXPECT_EQ(rect, grandChild.GetParent());
    ExpectNear(Vector3f(3, 4, 5), rect->GetLocalPosition());
    // The slot's back pointer has to name the replacement, as code that walks the hierarchy
    // reaches objects through it.
    EXPECT_EQ(rect, rect->GetTransformAccess().hierarchy->mainThreadOnlyTransformPointers[rect->GetTransformAccess().index]);
    // The layout keeps the position it took over.
    rect->GetRect();
    ExpectNear(Vector3f(3, 4, 5), rect->GetLocalPosition());
}
} // namespace
