/*
 * Checks how native 2D collision records are turned into managed collision objects. Tests fill a
 * CollisionRecord2D with FillRecord, pass it to ManagedCollision2D::Create and read the managed
 * fields of the result directly. The second argument of Create chooses between one shared,
 * overwritten object and a new object per call. A separate test compares field offsets, since the
 * native and the managed side describe the same memory.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

#include "Host/ManagedRuntime/Array.h"
#include "Modules/Physics2D/ManagedCollision2D.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Physics2D/Physics2D.h"
#include "ScriptingApi/Physics2D/Tests/Physics2DApiTestSupport.h"

namespace
{
class Collision2DTest : public ::testing::Test
{
protected:
    // GoogleTest runs this before each test, but the environment behind it is built once and
    // shared by the whole program.
    void SetUp() override { physics2dapitest::EnsureEnvironment(); }
};

// A record of the pair's contacts: entry e holds `pointsPerEntry[e]` points,
// point i of entry e at (10e + i, 1), with its own velocity and impulses.
void FillRecord(CollisionRecord2D& record, std::initializer_list<int32_t> pointsPerEntry)
{
    // Starting again from zero lets a test refill the same record. Entries past the new count keep
    // their old data.
    record.entryCount = 0;
    for (int32_t points : pointsPerEntry)
    {
        CollisionRecordEntry2D& entry = record.entries[record.entryCount];
        // The increment comes after the value is taken, so the first entry has e = 0. The line
        // above needs the old count as its index, so the two cannot change places.
        const float e = static_cast<float>(record.entryCount++);
        entry.pointCount = points;
        entry.normal = r2Vec2(0.0f, 1.0f);
        // Both point slots are filled whatever the count says. With {2, 1}, entry 1 also holds a
        // point at x = 11, which must not reach the managed side.
        for (int32_t i = 0; i < 2; ++i)
        {
            entry.points[i] = r2Vec2(10.0f * e + i, 1.0f);
            entry.relativeVelocities[i] = r2Vec2(2.0f + e, -3.0f);
            entry.separations[i] = -0.5f;
            entry.normalImpulses[i] = 4.0f + i;
            entry.tangentImpulses[i] = 6.0f;
        }
    }
}

// The cast is unchecked: the object must really be a Collision2D. A null reference stays null,
// which is why callers assert on the result before reading it.
VeltoEngine::Collision2D* AsCollision(const ScriptingObjectRef& object)
{
    return static_cast<VeltoEngine::Collision2D*>(object.Get());
}

TEST_F(Collision2DTest, TheCollisionRecordsHaveTheLayoutsTheEngineWrites)
{
    using namespace Collision2DLayout;
    ScriptingClass collision = VeltoEngine::Collision2D::StaticClass();
    // Pairs each managed field name with the offset constant it must have. The lookup goes by
    // string, so a renamed field has to be renamed here too.
    const struct
    {
        const char* field;
        size_t offset;
    } fields[] = {{"m_OtherCollider", kOtherCollider}, {"m_Collider", kCollider},
                  {"m_OtherRigidbody", kOtherRigidbody}, {"m_Rigidbody", kRigidbody},
                  {"m_RelativeVelocity", kRelativeVelocity}, {"m_Enabled", kEnabled},
                  {"m_ContactCount", kContactCount}, {"m_ReusedContacts", kReusedContacts},
                  {"m_FreshContacts", kFreshContacts}};
    for (const auto& f : fields)
        EXPECT_EQ(GetScriptingFieldOffset(GetScriptingFieldByName(collision, f.field)), static_cast<int32_t>(f.offset)) << f.field;
    // Equal sizes keep the stride of a contact array the same on both sides; the offset checks
    // below then cover the members within an element.
    static_assert(sizeof(VeltoEngine::ContactPoint2D) == sizeof(::ContactPoint2D));
    EXPECT_EQ(offsetof(VeltoEngine::ContactPoint2D, m_Normal), offsetof(::ContactPoint2D, normal));
    EXPECT_EQ(offsetof(VeltoEngine::ContactPoint2D, m_RelativeVelocity), offsetof(::ContactPoint2D, relativeVelocity));
    EXPECT_EQ(offsetof(VeltoEngine::ContactPoint2D, m_Separation), offsetof(::ContactPoint2D, separation));
    EXPECT_EQ(offsetof(VeltoEngine::ContactPoint2D, m_TangentImpulse), offsetof(::ContactPoint2D, tangentImpulse));
    EXPECT_EQ(offsetof(VeltoEngine::ContactPoint2D, m_OtherCollider), offsetof(::ContactPoint2D, otherCollider));
    EXPECT_EQ(offsetof(VeltoEngine::ContactPoint2D, m_Collider), offsetof(::ContactPoint2D, collider));
    EXPECT_EQ(offsetof(VeltoEngine::ContactPoint2D, m_OtherRigidbody), offsetof(::ContactPoint2D, otherRigidbody));
    EXPECT_EQ(offsetof(VeltoEngine::ContactPoint2D, m_Rigidbody), offsetof(::ContactPoint2D, rigidbody));
    EXPECT_EQ(offsetof(VeltoEngine::ContactPoint2D, m_Enabled), offsetof(::ContactPoint2D, enabled));
}

TEST_F(Collision2DTest, ReusedCollisionsShareOneObjectAndOneLongContactArray)
{
    ManagedCollision2D collisions;
    CollisionRecord2D record;
    // Heard by the second collider: normals and velocities turned around.
    FillRecord(record, {2, 1});
    record.enabled = 1;
    const ScriptingObjectRef first = collisions.Create(record, true);
    VeltoEngine::Collision2D* collision = AsCollision(first);
    ASSERT_NE(collision, nullptr);
    ASSERT_TRUE(collision->m_ReusedContacts);
    EXPECT_FALSE(collision->m_FreshContacts);
    EXPECT_EQ(collision->m_ReusedContacts->GetLength(), ManagedCollision2D::kMinimumReusedContacts);
    // The points of the entries are laid end to end: 2 + 1 = 3. Indices 0 and 1 come from entry 0,
    // index 2 is the first point of entry 1. The array is longer than that, so the count and not
    // the length tells how many elements are valid.
    EXPECT_EQ(collision->m_ContactCount, 3);
    EXPECT_EQ(collision->m_Enabled, 1);
    // The collision takes the velocity of its first point, (2, -3), negated here to (-2, 3).
    EXPECT_EQ(collision->m_RelativeVelocity.x, -2.0f);
    EXPECT_EQ(collision->m_RelativeVelocity.y, 3.0f);
    const VeltoEngine::ContactPoint2D* points = collision->GetContactData();
    EXPECT_EQ(points[1].m_Point.x, 1.0f);
    // Impulses keep their sign: point 1 of entry 0 was given 4 + 1 = 5.
    EXPECT_EQ(points[1].m_NormalImpulse, 5.0f);
    EXPECT_EQ(points[2].m_Point.x, 10.0f);
    EXPECT_EQ(points[2].m_Normal.y, -1.0f);
    // Entry 1 was given 2 + 1 = 3 for x, turned around to -3.
    EXPECT_EQ(points[2].m_RelativeVelocity.x, -3.0f);
    EXPECT_EQ(points[2].m_Separation, -0.5f);
    EXPECT_EQ(points[2].m_TangentImpulse, 6.0f);
    EXPECT_EQ(points[2].m_Enabled, 1);
    // Kept as a bare address, to be compared with the array after the second call.
    const managed::ArrayBase* array = collision->m_ReusedContacts.Get();

    // One point later: the same object and array; the elements past the
    // count keep what they held.
    FillRecord(record, {1});
    record.enabled = 0;
    const ScriptingObjectRef second = collisions.Create(record, true);
    // Both references name one object, so `collision` now shows the second record. Code that keeps
    // a shared collision past the next Create sees its contents change.
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(collision->m_ReusedContacts.Get(), array);
    EXPECT_EQ(collision->m_ContactCount, 1);
    EXPECT_EQ(collision->m_Enabled, 0);
    EXPECT_EQ(collision->GetContactData()[2].m_Point.x, 10.0f);
    collisions.Release();
}

TEST_F(Collision2DTest, UnsharedCollisionsAreNewWithArraysOfTheirCount)
{
    ManagedCollision2D collisions;
    CollisionRecord2D record;
    FillRecord(record, {2, 2, 1});
    // The same record is passed twice, so the two results differ in identity and not in content.
    const ScriptingObjectRef first = collisions.Create(record, false);
    const ScriptingObjectRef second = collisions.Create(record, false);
    ASSERT_NE(AsCollision(first), nullptr);
    ASSERT_NE(AsCollision(second), nullptr);
    EXPECT_NE(first.Get(), second.Get());
    for (const ScriptingObjectRef& object : {first, second})
    {
        const VeltoEngine::Collision2D* collision = AsCollision(object);
        EXPECT_FALSE(collision->m_ReusedContacts);
        // A collision made this way has its points in the fresh array and leaves the reused one
        // null, the reverse of the shared case.
        ASSERT_TRUE(collision->m_FreshContacts);
        EXPECT_EQ(collision->m_FreshContacts->GetLength(), 5);
        EXPECT_EQ(collision->m_ContactCount, 5);
        // Index 4 is the last of 2 + 2 + 1 points, the first of entry 2, so x = 10 * 2 + 0 = 20.
        EXPECT_EQ(collision->GetContactData()[4].m_Point.x, 20.0f);
    }
    EXPECT_NE(AsCollision(first)->m_FreshContacts.Get(), AsCollision(second)->m_FreshContacts.Get());

    // A record without contacts: no points and no velocity.
    FillRecord(record, {});
    const ScriptingObjectRef held = collisions.Create(record, false);
    // The raw pointer is read while `held` still refers to the object.
    const VeltoEngine::Collision2D* empty = AsCollision(held);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_ContactCount, 0);
    // The array exists with length zero, so readers need no null check for a collision without
    // contacts.
    EXPECT_EQ(empty->m_FreshContacts->GetLength(), 0);
    EXPECT_EQ(empty->m_RelativeVelocity.x, 0.0f);
}
} // namespace
