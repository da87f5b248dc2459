/*
 * Exercises the managed Transform and RectTransform API on real engine objects: rotation,
 * hierarchy, movement, space conversion, re-parenting, enumeration and rect layout. A test builds
 * native game objects, takes the managed shell of their transforms, calls the API through the
 * shell and compares the values read back with ones worked out by hand. Exceptions are turned into
 * strings or parameter names by small helpers, and messages sent through the API log are collected
 * in one static list that the fixture empties before each test. Shells must be taken after a
 * transform has been replaced by a rect transform, since they are looked up from the object's
 * current transform.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Scripting/RectTransform.bindings.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/Transform.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

// An absolute tolerance per component, suited to the small coordinates used here; float rounding
// grows with the size of the values.
constexpr float kTransformApiTolerance = 1e-4f;

void ExpectVectorNear(ve::Vector3 expected, ve::Vector3 actual, const char* what = "")
{
    EXPECT_NEAR(expected.x, actual.x, kTransformApiTolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, kTransformApiTolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, kTransformApiTolerance) << what;
}

void ExpectVectorNear(ve::Vector2 expected, ve::Vector2 actual, const char* what = "")
{
    EXPECT_NEAR(expected.x, actual.x, kTransformApiTolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, kTransformApiTolerance) << what;
}

// The same rotation (q or -q) within the tolerance.
void ExpectRotationNear(ve::Quaternion expected, ve::Quaternion actual, const char* what = "")
{
    // For unit quaternions the dot product is the cosine of half the angle between them, and its
    // sign tells q from -q, hence the absolute value. Both inputs must have length 1. The cosine
    // is flat near 1, so 1e-4 here allows a difference of about 1.6 degrees.
    EXPECT_NEAR(std::fabs(ve::Quaternion::Dot(expected, actual)), 1.0f, kTransformApiTolerance) << what;
}

// The parameter an argument-null exception names; empty when the call raised
// none or another exception.
template <class F> std::string NullArgumentName(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        // The cast gives null for any other managed exception, which then falls through to the
        // empty result. An exception that is not a ManagedException is not caught here.
        if (auto* argument = managed::As<managed::ArgumentNullException>(e.GetException().Get()).Get())
            return managed::String::ToUTF8(argument->GetParamName().Get()).c_str();
    }
    return "";
}

// What the members that log send, as "kind: text".
std::vector<std::string>& ApiLogLines()
{
    // Shared by all tests in the process and reached from a plain function callback that has no
    // access to the fixture, so SetUp has to empty it.
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

void RecordApiLog(ve::ApiLogKind kind, managed::String* message, ve::Object* context)
{
    // Any kind other than Error is written as a warning. The suffix records whether a context
    // object was passed, without saying which one.
    ApiLogLines().push_back(std::string(kind == ve::ApiLogKind::Error ? "error" : "warning") + ": " +
                            managed::String::ToUTF8(message).c_str() + (context != nullptr ? " (with context)" : ""));
}

// Adds to the base fixture the API log recording and the lookups between game objects, shells and
// native transforms. Tests compare shells by pointer, which relies on a native object giving the
// same shell each time it is asked.
class TransformApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, then the list is emptied before the callback is put in
        // place, so messages from an earlier test cannot be counted in this one.
        ScriptingApiTest::SetUp();
        ApiLogLines().clear();
        m_ApiLogServicesSeam->log = &RecordApiLog;
    }
    void TearDown() override { ScriptingApiTest::TearDown(); }

    Ref<ve::Transform> Shell(GameObject& gameObject) { return managed::As<ve::Transform>(ShellOf(&gameObject.GetTransform()).Get()); }
    Ref<ve::RectTransform> RectShell(GameObject& gameObject)
    {
        // The cast yields null when the object still has a plain transform, which is why some
        // tests assert the result before using it.
        return managed::As<ve::RectTransform>(ShellOf(&gameObject.GetTransform()).Get());
    }
    // Goes back from a shell to the engine object, so that visited children can be compared with
    // the transforms of the game objects. A null shell gives null.
    static Transform* Native(ve::Object* shell) { return shell != nullptr ? static_cast<Transform*>(GetCachedNativePointer(shell)) : nullptr; }

    // A game object whose transform is a rect transform of the given size
    // and pivot (anchors at the centre).
    GameObject& MakeRect(const char* name, GameObject* parent, Vector2f size, Vector2f pivot)
    {
        GameObject& gameObject = MakeGameObject(name, parent);
        RectTransform* rect = CreateObjectFromCode<RectTransform>();
        // The rect becomes the object's transform before it is configured. Reset must precede the
        // two setters because it stores defaults of its own, such as a size of 100 by 100, and
        // would overwrite the requested values.
        gameObject.ReplaceTransform(rect);
        rect->Reset();
        rect->SetSizeDelta(size);
        rect->SetPivot(pivot);
        return gameObject;
    }
    // SetUp writes the log callback through this member. It belongs to the fixture object, which
    // the framework creates anew for each test.
    Seam<VeltoEngine::ApiLogServices>::ScopedOverride m_ApiLogServicesSeam;
};

TEST_F(TransformApiTest, RotationSettersStoreTheIdentityForZeroAndNormaliseTheRest)
{
    Ref<ve::Transform> transform = Shell(MakeGameObject("Turned"));
    // The zero quaternion has no direction to normalise, so it becomes the identity. The others
    // are divided by their length: (0, 3, 0, 4) has length 5 and is stored as (0, 0.6, 0, 0.8).
    const struct
    {
        ve::Quaternion value;
        ve::Quaternion stored;
    } cases[] = {
        {ve::Quaternion(0, 0, 0, 0), ve::Quaternion(0, 0, 0, 1)},
        {ve::Quaternion(0, 0, 0, 2), ve::Quaternion(0, 0, 0, 1)},
        {ve::Quaternion(0, 3, 0, 4), ve::Quaternion(0, 0.6f, 0, 0.8f)},
    };
    for (const auto& c : cases)
    {
        // Starts from a half turn that none of the cases expects, so a setter that ignored its
        // argument would be noticed. The local setter below gets a different starting value for
        // the same reason.
        transform->set_rotation(ve::Quaternion(0, 1, 0, 0));
        transform->set_rotation(c.value);
        ve::Quaternion stored = transform->get_rotation();
        EXPECT_NEAR(stored.y, c.stored.y, kTransformApiTolerance);
        EXPECT_NEAR(stored.w, c.stored.w, kTransformApiTolerance);
        transform->set_localRotation(ve::Quaternion(1, 0, 0, 0));
        transform->set_localRotation(c.value);
        stored = transform->get_localRotation();
        EXPECT_NEAR(stored.y, c.stored.y, kTransformApiTolerance);
        EXPECT_NEAR(stored.w, c.stored.w, kTransformApiTolerance);
    }
}

TEST_F(TransformApiTest, ChildrenPathsAndAncestryWithTheirExceptions)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeGameObject("Child", &root);
    GameObject& grandChild = MakeGameObject("Leaf", &child);
    Ref<ve::Transform> rootShell = Shell(root);
    Ref<ve::Transform> childShell = Shell(child);
    Ref<ve::Transform> leafShell = Shell(grandChild);

    EXPECT_EQ(rootShell->get_childCount(), 1);
    EXPECT_EQ(rootShell->GetChild(0).Get(), childShell.Get());
    // The object has one child, so 1 is the first index past the end and -1 lies before the start.
    // Both raise the same message.
    for (int32_t index : {1, -1})
        EXPECT_EQ(CallAndCatch([&] { rootShell->GetChild(index); }), "VeltoEngine.VeltoException: Transform child out of bounds") << index;

    // A transform counts as a child of itself, and the relation reaches through any depth, but it
    // does not run from parent to descendant.
    EXPECT_TRUE(leafShell->IsChildOf(leafShell.Get()));
    EXPECT_TRUE(leafShell->IsChildOf(rootShell.Get()));
    EXPECT_FALSE(rootShell->IsChildOf(leafShell.Get()));
    EXPECT_EQ(NullArgumentName([&] { leafShell->IsChildOf(nullptr); }), "parent");

    // An empty path names the transform itself, a slash steps down to a child and ".." steps up to
    // the parent. A name that is not found gives null and raises nothing.
    EXPECT_EQ(rootShell->Find(managed::String::Create("").Get()).Get(), rootShell.Get());
    EXPECT_EQ(rootShell->Find(managed::String::Create("Child/Leaf").Get()).Get(), leafShell.Get());
    EXPECT_EQ(leafShell->Find(managed::String::Create("..").Get()).Get(), childShell.Get());
    EXPECT_FALSE(rootShell->Find(managed::String::Create("Nobody").Get()));
    EXPECT_EQ(leafShell->get_root().Get(), rootShell.Get());
    EXPECT_EQ(leafShell->get_parent().Get(), childShell.Get());
    EXPECT_FALSE(rootShell->get_parent());

    // A new child joins at the end, at index 1 here, so finding it at index 0 shows that the call
    // moved it.
    GameObject& second = MakeGameObject("Second", &root);
    Shell(second)->SetAsFirstSibling();
    EXPECT_EQ(rootShell->GetChild(0).Get(), Shell(second).Get());
}

TEST_F(TransformApiTest, ADestroyedReceiverRaisesAnEmptyNullReferenceButFindChecksItsPathFirst)
{
    GameObject& gameObject = MakeGameObject("Gone");
    // Taken before the destruction, because the test needs a managed object that outlives its
    // native transform.
    Ref<ve::Transform> transform = Shell(gameObject);
    DestroyObjectImmediate(&gameObject);

    // The type name with nothing after the colon. The comparisons are for equality, so an
    // exception with any message text would fail them.
    const char* const empty = "System.NullReferenceException: ";
    EXPECT_EQ(CallAndCatch([&] { transform->get_position(); }), empty);
    EXPECT_EQ(CallAndCatch([&] { transform->set_localScale(ve::Vector3(1, 1, 1)); }), empty);
    EXPECT_EQ(CallAndCatch([&] { transform->GetChild(0); }), empty);
    EXPECT_EQ(CallAndCatch([&] { transform->Translate(ve::Vector3(0, 0, 1), ve::Space::World); }), empty);
    EXPECT_EQ(CallAndCatch([&] { transform->IsChildOf(nullptr); }), empty) << "the receiver is checked before the parent";
    // The reverse order from IsChildOf above: with both the receiver and the argument bad, Find
    // reports the argument.
    EXPECT_EQ(NullArgumentName([&] { transform->Find(nullptr); }), "path");
}

TEST_F(TransformApiTest, TranslateAndRotateInBothSpaces)
{
    Ref<ve::Transform> transform = Shell(MakeGameObject("Mover"));
    // A quarter turn about y carries the local +z axis to world +x. That is why one unit along
    // local z lands on (1, 0, 0), while the same vector in world space adds to z.
    transform->set_eulerAngles(ve::Vector3(0, 90, 0));
    transform->TranslateSelf(ve::Vector3(0, 0, 1));
    ExpectVectorNear(ve::Vector3(1, 0, 0), transform->get_position(), "own axes");
    transform->Translate(ve::Vector3(0, 0, 1), ve::Space::World);
    ExpectVectorNear(ve::Vector3(1, 0, 1), transform->get_position(), "world axes");
    // The y axis is unchanged by a turn about y, so moving 2 along the local axis raises the world
    // y by 2.
    transform->TranslateInSpace(0, 2, 0, ve::Space::Self);
    ExpectVectorNear(ve::Vector3(1, 2, 1), transform->get_position(), "three floats");

    // Angles are read back in the range from 0 to 360, so -90 returns as 270.
    transform->set_localEulerAngles(ve::Vector3(0, -90, 0));
    ExpectVectorNear(ve::Vector3(0, 270, 0), transform->get_localEulerAngles(), "read back in 0..360");

    // The right factor of a product applies first, so a turn in the object's own frame is start *
    // turn and one about world axes is turn * start. For these two quarter turns the products have
    // a dot product of 0.5, far outside the tolerance, so mixing up the spaces fails the check.
    const ve::Quaternion start = ve::Quaternion::Euler(0, 90, 0);
    const ve::Quaternion turn = ve::Quaternion::Euler(90, 0, 0);
    // The start rotation is set again before each call, because the rotate methods add to whatever
    // rotation is there.
    transform->set_rotation(start);
    transform->RotateSelf(90, 0, 0);
    ExpectRotationNear(ve::Quaternion::op_Multiply(start, turn), transform->get_rotation(), "own frame");
    transform->set_rotation(start);
    transform->Rotate(90, 0, 0, ve::Space::World);
    ExpectRotationNear(ve::Quaternion::op_Multiply(turn, start), transform->get_rotation(), "world axes");
    transform->set_rotation(start);
    transform->RotateAxisSelf(ve::Vector3(1, 0, 0), 90);
    ExpectRotationNear(ve::Quaternion::op_Multiply(start, turn), transform->get_rotation(), "own axis");
    transform->set_rotation(start);
    transform->RotateAxis(ve::Vector3(1, 0, 0), 90, ve::Space::World);
    ExpectRotationNear(ve::Quaternion::op_Multiply(turn, start), transform->get_rotation(), "world axis");

    // Under the quarter turn about y, local x points along world -z and local z along world +x,
    // while y stays put.
    transform->set_rotation(start);
    ExpectVectorNear(ve::Vector3(0, 0, -1), transform->get_right());
    ExpectVectorNear(ve::Vector3(0, 1, 0), transform->get_up());
    ExpectVectorNear(ve::Vector3(1, 0, 0), transform->get_forward());
    transform->set_forward(ve::Vector3(0, 0, -1));
    ExpectVectorNear(ve::Vector3(0, 0, -1), transform->get_forward());
}

TEST_F(TransformApiTest, RotateAroundAndLookAt)
{
    Ref<ve::Transform> transform = Shell(MakeGameObject("Turner"));
    transform->set_position(ve::Vector3(1, 0, 0));
    // A rotation about all three axes, so that a call that should change nothing is compared
    // against something other than the identity.
    transform->set_rotation(ve::Quaternion::Euler(10, 20, 30));
    const ve::Quaternion before = transform->get_rotation();

    transform->RotateAround(ve::Vector3(0, 0, 0), ve::Vector3(0, 1, 0), 0);
    ExpectVectorNear(ve::Vector3(1, 0, 0), transform->get_position(), "angle 0");
    ExpectRotationNear(before, transform->get_rotation(), "angle 0");

    // Back to the identity, so the rotation afterwards equals the quarter turn itself.
    // RotateAround both swings the position about the point, from (1, 0, 0) to (0, 0, -1), and
    // turns the object by the same angle.
    transform->set_rotation(ve::Quaternion::get_identity());
    transform->RotateAround(ve::Vector3(0, 0, 0), ve::Vector3(0, 1, 0), 90);
    ExpectVectorNear(ve::Vector3(0, 0, -1), transform->get_position(), "quarter turn about y");
    ExpectRotationNear(ve::Quaternion::Euler(0, 90, 0), transform->get_rotation(), "quarter turn about y");

    transform->set_rotation(before);
    // The direction to its own position has length zero and cannot be looked along, so the
    // rotation has to stay as it was.
    transform->LookAtUp(transform->get_position());
    ExpectRotationNear(before, transform->get_rotation(), "its own position");

    // The target is five units straight up, where the view direction runs along +y. The expected
    // result is the direct turn from +z to +y.
    transform->LookAtUp(ve::Vector3::op_Addition(transform->get_position(), ve::Vector3(0, 5, 0)));
    ExpectRotationNear(ve::Quaternion::FromToRotation(ve::Vector3(0, 0, 1), ve::Vector3(0, 1, 0)), transform->get_rotation(),
                       "straight above: from +z");
    ExpectVectorNear(ve::Vector3(0, 1, 0), transform->get_forward());

    transform->LookAtUp(ve::Vector3::op_Addition(transform->get_position(), ve::Vector3(3, 0, 0)));
    ExpectVectorNear(ve::Vector3(1, 0, 0), transform->get_forward(), "look at a point");

    GameObject& targetObject = MakeGameObject("Target");
    Ref<ve::Transform> target = Shell(targetObject);
    // The transform stands at (0, 0, -1), so the target at z = -4 lies three units along -z and
    // the forward axis becomes (0, 0, -1).
    target->set_position(ve::Vector3(0, 0, -4));
    transform->LookAtTransformUp(target.Get());
    ExpectVectorNear(ve::Vector3(0, 0, -1), transform->get_forward(), "at a transform");
    const ve::Quaternion facing = transform->get_rotation();
    transform->LookAtTransformUp(nullptr);
    // The managed reference outlives the object, so the next call passes a shell that is not null
    // but has no native transform behind it. It must behave like the null before it.
    DestroyObjectImmediate(&targetObject);
    transform->LookAtTransformUp(target.Get());
    ExpectRotationNear(facing, transform->get_rotation(), "null or destroyed target: nothing");
}

TEST_F(TransformApiTest, PointsAndDirectionsRoundTripThroughNestedParents)
{
    // Each entry is nested in the one before it. They cover a uniform scale, an uneven scale
    // combined with rotation about three axes, and a mirrored axis, so the deeper links also carry
    // the effects of their parents.
    const struct
    {
        ve::Vector3 scale;
        ve::Vector3 euler;
        ve::Vector3 position;
    } parents[] = {
        {ve::Vector3(2, 2, 2), ve::Vector3(0, 0, 0), ve::Vector3(1, 2, 3)},
        {ve::Vector3(1, 3, 0.5f), ve::Vector3(30, 45, 60), ve::Vector3(-4, 0, 2)},
        {ve::Vector3(-1, 2, 1), ve::Vector3(0, 90, 0), ve::Vector3(0, 5, 0)},
    };
    GameObject* parent = nullptr;
    std::vector<Ref<ve::Transform>> chain;
    for (const auto& p : parents)
    {
        GameObject& next = MakeGameObject("Link", parent);
        Ref<ve::Transform> shell = Shell(next);
        shell->set_localScale(p.scale);
        shell->set_localEulerAngles(p.euler);
        shell->set_localPosition(p.position);
        chain.push_back(shell);
        parent = &next;
    }
    // The components differ in size and one is negative, so a swapped axis or a lost sign shows up
    // in the comparison.
    const ve::Vector3 point(0.5f, -1.5f, 2.0f);
    for (size_t depth = 0; depth < chain.size(); ++depth)
    {
        ve::Transform* transform = chain[depth].Get();
        // At depth 0 the scale of 2 and the offset (1, 2, 3) take the point to (2, -1, 7), and the
        // inverse must bring it back. Deeper links do the same through the whole chain above them.
        ExpectVectorNear(point, transform->InverseTransformPoint(transform->TransformPoint(point)), "point");
        ExpectVectorNear(point, transform->InverseTransformDirection(transform->TransformDirection(point)), "direction");
        // The matrix and the method must agree on the world point, and the inverse matrix must
        // undo what the method did.
        ExpectVectorNear(transform->TransformPoint(point), transform->get_localToWorldMatrix().MultiplyPoint(point), "matrix");
        ExpectVectorNear(point, transform->get_worldToLocalMatrix().MultiplyPoint(transform->TransformPoint(point)), "inverse matrix");
    }
    EXPECT_NEAR(ve::Vector3::Magnitude(chain[1]->TransformDirection(ve::Vector3(0, 0, 1))), 1.0f, kTransformApiTolerance)
        << "directions are not scaled";
}

TEST_F(TransformApiTest, ReParentingKeepsTheAskedValuesAndRefusesWithoutRaising)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& other = MakeGameObject("Other");
    GameObject& child = MakeGameObject("Child", &root);
    Ref<ve::Transform> rootShell = Shell(root);
    Ref<ve::Transform> otherShell = Shell(other);
    Ref<ve::Transform> childShell = Shell(child);
    // With the root at (1, 0, 0) and the local offset (0, 0, 1), the child starts at world (1, 0,
    // 1). The expectations below build on one another, so the order of the calls matters.
    rootShell->set_position(ve::Vector3(1, 0, 0));
    otherShell->set_position(ve::Vector3(0, 10, 0));
    childShell->set_localPosition(ve::Vector3(0, 0, 1));

    // Keeping the world position under a parent at y = 10 turns the local position into (1, -10,
    // 1). The next call keeps that local value instead, so under the root the world position
    // becomes (2, -10, 1).
    childShell->SetParent(otherShell.Get(), true);
    ExpectVectorNear(ve::Vector3(1, 0, 1), childShell->get_position(), "world position kept");
    childShell->SetParent(rootShell.Get(), false);
    ExpectVectorNear(ve::Vector3(1, -10, 1), childShell->get_localPosition(), "local position kept");
    childShell->SetParentKeepWorld(nullptr);
    EXPECT_FALSE(childShell->get_parent());
    ExpectVectorNear(ve::Vector3(2, -10, 1), childShell->get_position());
    childShell->set_parentInternal(rootShell.Get());
    EXPECT_EQ(childShell->get_parent().Get(), rootShell.Get());

    // Created before the refused calls so that it catches whatever they log. The cycles must leave
    // it empty, and the final comparison then expects the single message about the destruction.
    apitest::LoggedMessages log;
    EXPECT_EQ(CallAndCatch([&] { rootShell->SetParent(childShell.Get(), true); }), "") << "under its own child";
    EXPECT_EQ(CallAndCatch([&] { rootShell->SetParent(rootShell.Get(), true); }), "") << "under itself";
    EXPECT_FALSE(rootShell->get_parent());
    EXPECT_TRUE(log.messages.empty()) << "refused silently";

    // The child is marked but still exists, so its shell keeps working and its parent can be read.
    // The move is refused with a log message instead of an exception.
    child.MarkForDestruction();
    EXPECT_EQ(CallAndCatch([&] { childShell->SetParent(otherShell.Get(), true); }), "");
    EXPECT_EQ(childShell->get_parent().Get(), rootShell.Get());
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Cannot set the parent of the GameObject 'Child' while it is being destroyed."}));
}

TEST_F(TransformApiTest, ReParentingToTheCurrentParentLeavesTheOrder)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& first = MakeGameObject("First", &root);
    // Needed so that moving the first child to the end would change the order; with one child the
    // check could not tell.
    MakeGameObject("Second", &root);
    Ref<ve::Transform> firstShell = Shell(first);

    // All three ways of setting the parent are tried with the parent it already has, and none may
    // change the sibling index.
    firstShell->SetParent(Shell(root).Get(), true);
    firstShell->SetParentKeepWorld(Shell(root).Get());
    firstShell->set_parent(Shell(root).Get());
    EXPECT_EQ(Shell(root)->GetChild(0).Get(), firstShell.Get()) << "not moved to the end as a re-parented child is";
}

TEST_F(TransformApiTest, SettingTheParentOfARectTransformWarnsAndKeepsTheWorldPosition)
{
    GameObject& holder = MakeGameObject("Holder");
    GameObject& panel = MakeRect("Panel", nullptr, Vector2f(10, 10), Vector2f(0.5f, 0.5f));
    Ref<ve::Transform> holderShell = Shell(holder);
    Ref<ve::RectTransform> panelShell = RectShell(panel);
    ASSERT_TRUE(panelShell);
    // The holder is moved away from the origin, so keeping the local position would shift the
    // panel by 5 along x and fail the comparison.
    holderShell->set_position(ve::Vector3(5, 0, 0));
    const ve::Vector3 before = panelShell->get_position();

    panelShell->set_parent(holderShell.Get());
    EXPECT_EQ(panelShell->get_parent().Get(), holderShell.Get());
    ExpectVectorNear(before, panelShell->get_position());
    // Asserted, because the lines below read the first entry.
    ASSERT_EQ(ApiLogLines().size(), 1u);
    EXPECT_EQ(ApiLogLines()[0].rfind("warning: ", 0), 0u) << ApiLogLines()[0];
    EXPECT_NE(ApiLogLines()[0].find("(with context)"), std::string::npos);

    Shell(MakeGameObject("Plain"))->set_parent(holderShell.Get());
    EXPECT_EQ(ApiLogLines().size(), 1u) << "a plain transform does not warn";
}

TEST_F(TransformApiTest, TheEnumeratorVisitsByIndexAndShortensWhenChildrenGo)
{
    GameObject& root = MakeGameObject("Root");
    std::vector<GameObject*> children;
    for (const char* name : {"A", "B", "C"})
        children.push_back(&MakeGameObject(name, &root));
    Ref<ve::Transform> rootShell = Shell(root);

    // Steps through child indices and looks the child up when the current element is asked for.
    // After the last step the index is 3 with three children, so reading the current element
    // raises the same error as a bad GetChild.
    Ref<managed::IEnumerator> enumerator = rootShell->GetEnumerator();
    std::vector<Transform*> visited;
    while (enumerator->MoveNext())
        visited.push_back(Native(managed::As<ve::Transform>(enumerator->GetCurrent().Get()).Get()));
    EXPECT_EQ(visited, (std::vector<Transform*>{&children[0]->GetTransform(), &children[1]->GetTransform(), &children[2]->GetTransform()}));
    EXPECT_EQ(CallAndCatch([&] { enumerator->GetCurrent(); }), "VeltoEngine.VeltoException: Transform child out of bounds");

    // Puts the enumerator back before the first child, so the same object can run the second loop.
    enumerator->Reset();
    visited.clear();
    std::string raised;
    while (enumerator->MoveNext())
    {
        Ref<ve::Transform> current = managed::As<ve::Transform>(enumerator->GetCurrent().Get());
        // The native pointer is fetched while the child still exists. The first one is stale after
        // the destruction below, so the second pass checks the number of visits and not the
        // pointers.
        visited.push_back(Native(current.Get()));
        // Destroying A moves B to index 0 and C to index 1. The next step goes to index 1 and so
        // visits C, and the one after it finds the end: two visits, with B passed over.
        if (visited.size() == 1)
            raised = CallAndCatch([&] { ve::Object::DestroyImmediate(current->get_gameObject().Get(), false); });
    }
    EXPECT_EQ(raised, "");
    EXPECT_EQ(visited.size(), 2u) << "the loop is shortened without an exception";
}

TEST_F(TransformApiTest, RectTransformValuesCornersAndEdges)
{
    GameObject& canvas = MakeRect("Canvas", nullptr, Vector2f(200, 100), Vector2f(0.5f, 0.5f));
    GameObject& panel = MakeRect("Panel", &canvas, Vector2f(100, 50), Vector2f(0.5f, 0.5f));
    Ref<ve::RectTransform> rect = RectShell(panel);
    ASSERT_TRUE(rect);

    // The rect is measured from the pivot. A width of 100 with the pivot in the middle starts at
    // -50.
    const ve::Rect r = rect->get_rect();
    EXPECT_EQ(r.get_x(), -50);
    EXPECT_EQ(r.get_height(), 50);
    // One element longer than needed. The fifth holds a marker that must survive, as a longer
    // array is accepted and its first four elements are filled.
    Ref<managed::Array<ve::Vector3>> corners = managed::Array<ve::Vector3>::Create(5);
    (*corners)[4] = ve::Vector3(9, 9, 9);
    // The corners come in the order lower left, upper left, upper right, lower right.
    rect->GetCornersInLocalSpace(corners.Get());
    const ve::Vector3 expected[] = {ve::Vector3(-50, -25, 0), ve::Vector3(-50, 25, 0), ve::Vector3(50, 25, 0), ve::Vector3(50, -25, 0),
                                    ve::Vector3(9, 9, 9)};
    for (int32_t i = 0; i < 5; ++i)
        ExpectVectorNear(expected[i], (*corners)[i], "local corner");
    // Moves the pivot to (10, 20), so the world corners are the local ones plus that offset: (-50,
    // -25) becomes (-40, -5) and (50, 25) becomes (60, 45).
    rect->set_position(ve::Vector3(10, 20, 0));
    rect->GetCornersInWorldSpace(corners.Get());
    ExpectVectorNear(ve::Vector3(-40, -5, 0), (*corners)[0], "world corner");
    ExpectVectorNear(ve::Vector3(60, 45, 0), (*corners)[2], "world corner");
    EXPECT_TRUE(ApiLogLines().empty());

    // Too short for four corners. The calls must log an error and return without raising or
    // writing a partial result, which the marker values show.
    Ref<managed::Array<ve::Vector3>> shortArray = managed::Array<ve::Vector3>::Create(3);
    for (int32_t i = 0; i < 3; ++i)
        (*shortArray)[i] = ve::Vector3(7, 7, 7);
    EXPECT_EQ(CallAndCatch([&] { rect->GetCornersInLocalSpace(shortArray.Get()); }), "");
    EXPECT_EQ(CallAndCatch([&] { rect->GetCornersInWorldSpace(shortArray.Get()); }), "");
    EXPECT_EQ(CallAndCatch([&] { rect->GetCornersInWorldSpace(nullptr); }), "");
    for (int32_t i = 0; i < 3; ++i)
        ExpectVectorNear(ve::Vector3(7, 7, 7), (*shortArray)[i], "untouched");
    // One line for each of the three refused calls, the null array included. The count is asserted
    // because the first two lines are indexed below.
    ASSERT_EQ(ApiLogLines().size(), 3u);
    for (const std::string& line : ApiLogLines())
        EXPECT_EQ(line.rfind("error: ", 0), 0u) << line;
    EXPECT_NE(ApiLogLines()[0], ApiLogLines()[1]) << "each corner method has its own text";

    // The anchors go to the top edge, y = 1. With the pivot at half the height, the anchored
    // position is the inset plus half the size, downwards: -(10 + 40 * 0.5) = -30.
    rect->SetInsetAndSizeFromParentEdge(ve::RectTransform::Edge::Top, 10, 40);
    EXPECT_EQ(rect->get_anchorMin().y, 1);
    EXPECT_EQ(rect->get_anchorMax().y, 1);
    EXPECT_EQ(rect->get_sizeDelta().y, 40);
    EXPECT_EQ(rect->get_anchoredPosition().y, -30);
    EXPECT_EQ(rect->get_anchorMin().x, 0.5f) << "the other axis stays";

    // A value outside the enumeration is handled as the left edge: anchor 0 and a position of 5 +
    // 20 * 0.5 = 15.
    rect->SetInsetAndSizeFromParentEdge(static_cast<ve::RectTransform::Edge>(7), 5, 20);
    EXPECT_EQ(rect->get_anchorMin().x, 0) << "an unknown edge is the left one";
    EXPECT_EQ(rect->get_sizeDelta().x, 20);
    EXPECT_EQ(rect->get_anchoredPosition().x, 15);

    // The horizontal anchors now span half of the canvas width of 200, which is 100. The size
    // delta is what the rect has beyond that span, so a width of 150 stores 50.
    rect->set_anchorMin(ve::Vector2(0, 0));
    rect->set_anchorMax(ve::Vector2(0.5f, 1));
    rect->SetSizeWithCurrentAnchors(ve::RectTransform::Axis::Horizontal, 150);
    EXPECT_EQ(rect->get_sizeDelta().x, 50) << "150 - 200 * 0.5";
    EXPECT_EQ(rect->get_sizeDelta().y, 40) << "the other axis stays";
}

TEST_F(TransformApiTest, RectTransformOffsetsAndLayoutReads)
{
    GameObject& holder = MakeGameObject("Holder");
    GameObject& panel = MakeRect("Panel", &holder, Vector2f(100, 50), Vector2f(0.25f, 0.5f));
    Ref<ve::RectTransform> rect = RectShell(panel);
    rect->SetSizeWithCurrentAnchors(ve::RectTransform::Axis::Vertical, 30);
    EXPECT_EQ(rect->get_sizeDelta().y, 30) << "a plain parent has the size zero";

    // The offsets are the rect's corners relative to the anchors. With size (100, 30) and pivot
    // (0.25, 0.5), the lower one is (4 - 25, 6 - 15) = (-21, -9) and the upper one is (4 + 75, 6 +
    // 15) = (79, 21).
    rect->set_anchoredPosition(ve::Vector2(4, 6));
    const ve::Vector2 sizeDelta = rect->get_sizeDelta();
    const ve::Vector2 anchored = rect->get_anchoredPosition();
    ExpectVectorNear(ve::Vector2(-21, -9), rect->get_offsetMin());
    ExpectVectorNear(ve::Vector2(79, 21), rect->get_offsetMax());
    // Writing back the values just read must change neither the size nor the position, although
    // each setter works on both.
    rect->set_offsetMin(rect->get_offsetMin());
    rect->set_offsetMax(rect->get_offsetMax());
    EXPECT_TRUE(ve::Vector2::op_Equality(sizeDelta, rect->get_sizeDelta()));
    EXPECT_TRUE(ve::Vector2::op_Equality(anchored, rect->get_anchoredPosition()));

    // The width is the distance between the offsets: 79 + 31 = 110 after the lower one moves, then
    // 89 + 31 = 120 after the upper one does. The corner that was not set has to stay in place.
    rect->set_offsetMin(ve::Vector2(-31, -9));
    ExpectVectorNear(ve::Vector2(110, 30), rect->get_sizeDelta(), "the lower-left corner moved alone");
    ExpectVectorNear(ve::Vector2(79, 21), rect->get_offsetMax());
    rect->set_offsetMax(ve::Vector2(89, 21));
    ExpectVectorNear(ve::Vector2(120, 30), rect->get_sizeDelta(), "the upper-right corner moved alone");
    ExpectVectorNear(ve::Vector2(-31, -9), rect->get_offsetMin());

    GameObject& canvas = MakeRect("Canvas", nullptr, Vector2f(200, 100), Vector2f(0.5f, 0.5f));
    // A rect transform that has not been laid out yet.
    GameObject& fresh = MakeGameObject("Fresh", &canvas);
    // Built by hand instead of through MakeRect, so the native local position can be set to a
    // value that the anchors would not give.
    RectTransform* native = CreateObjectFromCode<RectTransform>();
    fresh.ReplaceTransform(native);
    native->Reset();
    native->SetLocalPosition(Vector3f(7, 7, 0));
    Ref<ve::RectTransform> freshShell = RectShell(fresh);
    ExpectVectorNear(ve::Vector2(0.5f, 0.5f), freshShell->get_anchorMin(), "stored");
    ExpectVectorNear(ve::Vector2(100, 100), freshShell->get_sizeDelta(), "stored");
    ExpectVectorNear(ve::Vector3(7, 7, 0), freshShell->get_localPosition(), "reading the anchors lays nothing out");
    // Called for its effect, and the result is dropped. It must come after the reads above, since
    // computing the rect replaces the local position of 7 with one derived from the anchors.
    freshShell->get_rect();
    EXPECT_NE(freshShell->get_localPosition().x, 7.0f) << "reading the rect does";
}

TEST_F(TransformApiTest, ReapplyDrivenPropertiesReachesEveryListenerInOrder)
{
    GameObject& panel = MakeRect("Driven", nullptr, Vector2f(10, 10), Vector2f(0.5f, 0.5f));
    Ref<ve::RectTransform> rect = RectShell(panel);
    EXPECT_EQ(CallAndCatch([&] { ve::RectTransform::SendReapplyDrivenProperties(rect.Get()); }), "") << "no listener: nothing";

    // Static because the handlers are lambdas turned into plain function pointers, which cannot
    // capture a local variable. It outlives the test, so it is cleared before use.
    static std::vector<std::string> s_Heard;
    s_Heard.clear();
    using Handler = ve::RectTransform::ReapplyDrivenProperties;
    // The handlers record whether they were given a transform, so losing the argument on the way
    // would change the recorded text.
    Ref<Handler> first = Handler::Create(+[](ve::RectTransform* driven) { s_Heard.push_back(driven != nullptr ? "first" : "first null"); });
    Ref<Handler> second = Handler::Create(+[](ve::RectTransform* driven) { s_Heard.push_back(driven != nullptr ? "second" : "second null"); });
    ve::RectTransform::add_reapplyDrivenProperties(first.Get());
    ve::RectTransform::add_reapplyDrivenProperties(second.Get());
    ve::RectTransform::SendReapplyDrivenProperties(rect.Get());
    ve::RectTransform::remove_reapplyDrivenProperties(first.Get());
    Seam<RectTransformDrivenServices>::ScopedOverride rectTransformDrivenServicesSeam;
    // Connects the native notification to the managed event. The native call below then reaches
    // the one listener that is left, which adds the second "second".
    rectTransformDrivenServicesSeam->reapplyDrivenProperties = &InvokeManagedReapplyDrivenProperties;
    // The cast holds because MakeRect replaced the object's transform with a RectTransform.
    static_cast<RectTransform&>(panel.GetTransform()).SendReapplyDrivenProperties();
    rectTransformDrivenServicesSeam->reapplyDrivenProperties = nullptr;
    // The listeners are registered on the class and not on the rect, so one left behind could
    // still be called after this test. The send that follows must add nothing to the list.
    ve::RectTransform::remove_reapplyDrivenProperties(second.Get());
    ve::RectTransform::SendReapplyDrivenProperties(rect.Get());
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"first", "second", "second"})) << "the last call came from the engine";
}
} // namespace
