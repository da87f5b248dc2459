/*
 * Checks how box, sphere and capsule colliders turn their stored fields and their object's scale
 * into kit geometry, bounds and warnings. A typical test makes a game object, adds a collider,
 * changes a property and reads the result back from the shape the collider holds. Negative-scale
 * warnings queue in the fixture's manager until it is flushed. Other tests push fields through
 * binary copies and reads of older layouts, and a derived fixture supplies meshes whose bounds
 * ResetForGameObject() fits.
 */
#include <gtest/gtest.h>

#include "Runtime/Dynamics/RendererQueries.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"

using namespace physicstests;

namespace
{

// A box as version 1 stored it.
struct StoredBoxVersion1
{
    static constexpr const char* kTypeName = "BoxCollider";
    Vector3f extents{0.5f, 1.0f, 2.0f};
    Vector3f center{0.0f, 3.0f, 0.0f};
    template <class T> void Transfer(T& transfer)
    {
        // Both flags are stored as true, so that the trigger check after the read can tell a value
        // that arrived from one that was left unset.
        bool enabled = true;
        bool trigger = true;
        PPtr<Object> material;
        transfer.TransferWithTypeString(material, "m_Material", "PPtr<PhysicMaterial>");
        transfer.Transfer(trigger, "m_IsTrigger");
        transfer.Transfer(enabled, "m_Enabled");
        // The flags take less room than a float, so the stream is padded here before the vectors
        // begin.
        transfer.Align();
        transfer.Transfer(extents, "m_Extents");
        transfer.Transfer(center, "m_Center");
    }
};
// The box's own fields at version 2.
struct StoredBoxFields
{
    static constexpr const char* kTypeName = "BoxCollider";
    // Size 2 gives half extents of 1, which cannot be mistaken for the 0.5 of a new box.
    Vector3f size{2.0f, 2.0f, 2.0f};
    Vector3f center{0.0f, 5.0f, 0.0f};
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(center, "m_Center");
    }
};
} // namespace

// The half extent on an axis is |size * scale| / 2, so size 1 under scale -3 gives 1.5. A negative
// size or scale still yields positive geometry but queues one warning, while a zero size is
// expected to give a tiny positive half extent and no warning.
TEST_F(ColliderFixture, BoxHalfExtentsFollowSizeAndScale)
{
    struct Case
    {
        Vector3f size;
        Vector3f scale;
        Vector3f half;
        bool warns;
    };
    const Case cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), Vector3f(2.0f, -3.0f, 4.0f), Vector3f(1.0f, 1.5f, 2.0f), true},
        {Vector3f(0.0f, 1.0f, 1.0f), Vector3f::one, Vector3f(1.1920929e-7f, 0.5f, 0.5f), false},
        {Vector3f(-2.0f, 1.0f, 1.0f), Vector3f::one, Vector3f(1.0f, 0.5f, 0.5f), true},
        {Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.25f, 0.5f, 0.75f), false},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps warnings from earlier rows out of the counts below.
        LogCapture capture;
        GameObject& gameObject = MakeGameObject("Box");
        gameObject.GetTransform().SetLocalScale(c.scale);
        BoxCollider& box = AddCollider<BoxCollider>(gameObject);
        // This call is what queues the warning, since adding a collider under a negative scale
        // posts nothing.
        box.SetSize(c.size);
        ExpectVectorNear(box.ComputeHalfExtents(Vector3f::one), c.half);
        // The shape is checked apart from the computed value, because a setter could store the new
        // size without pushing the geometry into the kit.
        ExpectVectorNear(box.GetShape()->GetGeometry().halfExtents, c.half);
        EXPECT_EQ(box.IsNegativeScaleWarningPending(), c.warns);
        box.ScaleChanged();
        EXPECT_EQ(box.IsNegativeScaleWarningPending(), c.warns) << "posted again, listed once";
        m_Manager->FlushPendingColliderWarnings();
        EXPECT_EQ(capture.Count(kLogTypeWarning), c.warns ? 1u : 0u);
        EXPECT_FALSE(box.IsNegativeScaleWarningPending());
        if (c.warns)
        {
            EXPECT_NE(capture.Messages(kLogTypeWarning)[0].find("BoxColliders does not support negative scale or size.\n"), std::string::npos);
        }
        // The first flush emptied the list, so a second one must leave the count where it was.
        m_Manager->FlushPendingColliderWarnings();
        EXPECT_EQ(capture.Count(kLogTypeWarning), c.warns ? 1u : 0u);
    }
}

// A queued warning must not outlive the shape or the collider it speaks of, or a later flush would
// report a box that is gone. Disabling drops the shape and the warning with it; destroying the
// object has to do the same.
TEST_F(ColliderFixture, ABoxWarningLeavesWithItsShapeAndItsCollider)
{
    GameObject& gameObject = MakeGameObject("Mirrored");
    gameObject.GetTransform().SetLocalScale(Vector3f(-1.0f, 1.0f, 1.0f));
    BoxCollider& box = AddCollider<BoxCollider>(gameObject);
    EXPECT_FALSE(box.IsNegativeScaleWarningPending()) << "a creation posts nothing";
    box.ScaleChanged();
    EXPECT_TRUE(m_Manager->HasPendingColliderWarnings());
    box.SetEnabled(false);
    EXPECT_FALSE(m_Manager->HasPendingColliderWarnings());
    // The box needs a shape again, so that the next warning is still pending when the whole object
    // is destroyed.
    box.SetEnabled(true);
    box.ScaleChanged();
    EXPECT_TRUE(m_Manager->HasPendingColliderWarnings());
    // From here on the box reference is dangling, which is why the last check asks the manager and
    // not the box.
    DestroyObjectImmediate(&gameObject);
    EXPECT_FALSE(m_Manager->HasPendingColliderWarnings());
}

// Version 1 stored extents, which are half sizes: (0.5, 1, 2) must come back as size (1, 2, 4),
// while the centre is taken as it stands. The current form is then copied in binary and its field
// list is pinned.
TEST_F(ColliderFixture, BoxStoredFormsRoundTripAndVersionOneReadsExtents)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Stored");
    StoredObject<StoredBoxVersion1> stored;
    stored.version = 1;
    SafeReadInto(stored, box);
    ExpectVectorNear(box.GetSize(), Vector3f(1.0f, 2.0f, 4.0f));
    ExpectVectorNear(box.GetCenter(), Vector3f(0.0f, 3.0f, 0.0f));
    EXPECT_TRUE(box.GetIsTrigger());

    // Copies between colliders of no game object, so that no copy claims one.
    BoxCollider* source = Make<BoxCollider>();
    source->SetSize(Vector3f(3.0f, 4.0f, 5.0f));
    source->SetCenter(Vector3f(1.0f, 0.0f, 0.0f));
    source->SetIsTrigger(true);
    // A new box is enabled, so the copy can show false only if the flag was carried over.
    source->SetEnabled(false);
    BoxCollider* copy = Make<BoxCollider>();
    BinaryCopy(*source, *copy);
    ExpectVectorNear(copy->GetSize(), Vector3f(3.0f, 4.0f, 5.0f));
    ExpectVectorNear(copy->GetCenter(), Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(copy->GetIsTrigger());
    EXPECT_FALSE(copy->GetEnabled());

    TypeTree tree;
    GenerateTypeTree(box, tree, kNoTransferFlags);
    std::vector<std::string> fields;
    for (TypeTreeIterator field = tree.Root().FirstChild(); !field.IsNull(); field = field.Next())
        fields.push_back(field.Name());
    // The order counts as well as the names, because a binary stream has no names to match by. The
    // shared collider fields come before the box's own, and the old m_Extents is no longer
    // written.
    const std::vector<std::string> expected = {"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled", "m_Size", "m_Center"};
    EXPECT_EQ(fields, expected);
}

// Reading fields into a live collider changes the fields alone; the shape keeps its old half
// extents of 0.5 until AwakeAfterLoad() applies them. Size 2 then gives 1, and the centre moves
// the actor to (0, 5, 0) because the object stands at the origin.
TEST_F(ColliderFixture, BoxAwakeAppliesLoadedValuesToASurvivingShape)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Reloaded");
    StoredObject<StoredBoxFields> stored;
    stored.version = 2;
    SafeReadInto(stored, box);
    ExpectVectorNear(box.GetShape()->GetGeometry().halfExtents, Vector3f(0.5f, 0.5f, 0.5f));
    box.AwakeAfterLoad(kAwakeCreated);
    ExpectVectorNear(box.GetShape()->GetGeometry().halfExtents, Vector3f::one);
    ExpectVectorNear(box.GetShape()->GetActor()->GetGlobalPose().p, Vector3f(0.0f, 5.0f, 0.0f));
}

namespace
{
// A mesh renderer on the game object drawing one triangle whose bounds are
// the box (its corners and a third point inside), in the renderer's own
// space; a statically combined one keeps its geometry in world space.
class RenderedColliderFixture : public ColliderFixture
{
protected:
    // The meshes go after the base teardown, so that whatever it takes down can still refer to
    // them.
    void TearDown() override
    {
        ColliderFixture::TearDown();
        for (Mesh* mesh : m_Meshes)
            Object::DeleteInstance(mesh);
        m_Meshes.clear();
    }
    // Passing null for bounds adds the filter and the renderer without a mesh, which is the "no
    // geometry" case. The fixture keeps each mesh it makes and deletes it in TearDown().
    MeshRenderer& AddRenderer(GameObject& gameObject, const AABB* bounds, bool staticallyCombined = false)
    {
        MeshFilter& filter = AddTestComponent<MeshFilter>(gameObject);
        MeshRenderer& renderer = AddTestComponent<MeshRenderer>(gameObject);
        if (bounds != nullptr)
        {
            Mesh* mesh = CreateObjectFromCode<Mesh>();
            m_Meshes.push_back(mesh);
            // The minimum and maximum corners alone fix the bounds; the centre merely completes
            // the triangle and cannot widen them.
            const Vector3f positions[3] = {bounds->GetMin(), bounds->GetMax(), bounds->GetCenter()};
            mesh->SetVertices(positions, 3);
            mesh->SetSubMeshCount(1, false);
            const uint32_t indices[3] = {0, 1, 2};
            EXPECT_TRUE(mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, true, 0));
            mesh->RecalculateBounds();
            filter.SetMesh(mesh);
        }
        if (staticallyCombined)
            renderer.GetRendererData().staticBatchInfo = StaticBatchInfo{0, 1};
        return renderer;
    }
    std::vector<Mesh*> m_Meshes;
};
} // namespace

// A reset without a renderer falls back to a unit box at the origin. With one, the box takes twice
// the extents, the sphere the largest extent as its radius, and the capsule stands along y with
// the larger of the x and z extents as its radius.
TEST_F(RenderedColliderFixture, BoxAndSphereFitTheRenderer)
{
    BoxCollider& unfitted = MakeCollider<BoxCollider>("NoRenderer");
    unfitted.SetSize(Vector3f(4.0f, 4.0f, 4.0f));
    unfitted.SetCenter(Vector3f(1.0f, 1.0f, 1.0f));
    unfitted.ResetForGameObject();
    ExpectVectorNear(unfitted.GetSize(), Vector3f::one);
    ExpectVectorNear(unfitted.GetCenter(), Vector3f::zero);

    // Extents (0.5, 1, 0.25) differ on each axis, so a mixed-up axis shows. They give box size (1,
    // 2, 0.5), sphere radius 1, and capsule radius 0.5 with height 2.
    const AABB bounds(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.25f));
    GameObject& rendered = MakeGameObject("Rendered");
    AddRenderer(rendered, &bounds);
    BoxCollider& box = AddCollider<BoxCollider>(rendered);
    box.ResetForGameObject();
    ExpectVectorNear(box.GetSize(), Vector3f(1.0f, 2.0f, 0.5f));
    ExpectVectorNear(box.GetCenter(), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(box.IsStaticBatchWarningPending());
    ExpectVectorNear(box.GetShape()->GetGeometry().halfExtents, Vector3f(0.5f, 1.0f, 0.25f));

    GameObject& renderedSphere = MakeGameObject("RenderedSphere");
    AddRenderer(renderedSphere, &bounds);
    SphereCollider& sphere = AddCollider<SphereCollider>(renderedSphere);
    // Set only to see it cleared: a reset restores the other properties too, besides fitting the
    // shape.
    sphere.SetIsTrigger(true);
    sphere.ResetForGameObject();
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 1.0f);
    ExpectVectorNear(sphere.GetCenter(), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(sphere.GetIsTrigger());

    GameObject& renderedCapsule = MakeGameObject("RenderedCapsule");
    AddRenderer(renderedCapsule, &bounds);
    CapsuleCollider& capsule = AddCollider<CapsuleCollider>(renderedCapsule);
    // Direction 0 is the x axis; the reset must put it back to 1, or the height of 2 would lie
    // sideways.
    capsule.SetDirection(0);
    capsule.ResetForGameObject();
    EXPECT_FLOAT_EQ(capsule.GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(capsule.GetHeight(), 2.0f);
    EXPECT_EQ(capsule.GetDirection(), 1);
    ExpectVectorNear(capsule.GetCenter(), Vector3f(0.0f, 1.0f, 0.0f));
}

// The renderer's bounds come back into the game object's space whatever its
// pose, and a statically combined renderer's world-space geometry fits the
// same and posts the static-batch warning; a renderer without geometry has
// no bounds to fit.
TEST_F(RenderedColliderFixture, TheBoxFitsTheRendererInItsObjectsSpace)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        float yawDegrees;
        bool geometry;
        bool staticallyCombined;
        Vector3f size;
        Vector3f center;
    };
    // With unequal x and z extents, a box fitted to the world bounds of the object turned by 90
    // degrees would come out as (0.5, 1, 2) instead of (2, 1, 0.5).
    const AABB local(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.5f, 0.25f));
    const Case cases[] = {
        {"moved and turned", Vector3f(0.0f, 5.0f, 0.0f), 90.0f, true, false, Vector3f(2.0f, 1.0f, 0.5f), Vector3f(1.0f, 0.0f, 0.0f)},
        {"statically combined", Vector3f(0.0f, 5.0f, 0.0f), 0.0f, true, true, Vector3f(2.0f, 1.0f, 0.5f), Vector3f(1.0f, 0.0f, 0.0f)},
        {"no geometry", Vector3f(3.0f, 0.0f, 0.0f), 0.0f, false, false, Vector3f::one, Vector3f::zero},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeGameObject(c.name, c.position);
        gameObject.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, c.yawDegrees * kPI / 180.0f, 0.0f), 0));
        // The combined mesh holds the geometry where the world sees it.
        const AABB geometry = c.staticallyCombined ? AABB(local.GetCenter() + c.position, local.GetExtent()) : local;
        // For the combined case the mesh centre is (1, 0, 0) + (0, 5, 0) = (1, 5, 0), and the fit
        // has to bring it back to (1, 0, 0).
        AddRenderer(gameObject, c.geometry ? &geometry : nullptr, c.staticallyCombined);
        BoxCollider& box = AddCollider<BoxCollider>(gameObject);
        // A size that no case expects, so a reset that did nothing would fail even in the row
        // without geometry.
        box.SetSize(Vector3f(4.0f, 4.0f, 4.0f));
        box.ResetForGameObject();
        ExpectVectorNear(box.GetSize(), c.size);
        ExpectVectorNear(box.GetCenter(), c.center);
        EXPECT_EQ(box.IsStaticBatchWarningPending(), c.staticallyCombined);
    }
}

// The radius is multiplied by the largest absolute scale, so 0.5 under (-4, 1, 1) gives 2. A
// negative radius counts by its magnitude, a zero scale leaves a floor of 0.00001, and unlike a
// box the sphere posts no warning for either sign.
TEST_F(ColliderFixture, SphereRadiusFollowsTheLargestScaledAxis)
{
    struct Case
    {
        float radius;
        Vector3f scale;
        float expected;
    };
    for (const Case& c : {Case{0.5f, Vector3f(1.0f, 3.0f, 2.0f), 1.5f}, Case{0.5f, Vector3f::zero, 0.00001f},
                          Case{-2.0f, Vector3f::one, 2.0f}, Case{0.5f, Vector3f(-4.0f, 1.0f, 1.0f), 2.0f}})
    {
        LogCapture capture;
        GameObject& gameObject = MakeGameObject("Sphere");
        gameObject.GetTransform().SetLocalScale(c.scale);
        SphereCollider& sphere = AddCollider<SphereCollider>(gameObject);
        sphere.SetRadius(c.radius);
        EXPECT_FLOAT_EQ(sphere.GetShape()->GetGeometry().radius, c.expected);
        EXPECT_FALSE(m_Manager->HasPendingColliderWarnings()) << "no warning for a sphere";
        EXPECT_EQ(capture.Count(), 0u);
    }

    SphereCollider& moved = MakeCollider<SphereCollider>("Centred", Vector3f(1.0f, 0.0f, 0.0f));
    moved.SetCenter(Vector3f(0.0f, 2.0f, 0.0f));
    // The centre offset goes into the actor's position: (1, 0, 0) + (0, 2, 0).
    ExpectVectorNear(moved.GetShape()->GetActor()->GetGlobalPose().p, Vector3f(1.0f, 2.0f, 0.0f));
    const AABB bounds = moved.ComputeBoundsForTransform(moved.GetGameObject().GetTransform());
    ExpectVectorNear(bounds.GetCenter(), Vector3f(1.0f, 2.0f, 0.0f));
    EXPECT_NEAR(bounds.GetExtent().x, 0.5f, 0.05f);
}

// For a capsule along y the radius follows the larger of the x and z scales and the height follows
// y. Here that is 0.5 * 4 = 2 and 2 * 3 = 6, which leaves (6 - 2 * 2) / 2 = 1 for the half height
// of the cylinder.
TEST_F(ColliderFixture, CapsuleGeometryAxisAndBounds)
{
    GameObject& scaled = MakeGameObject("Scaled");
    scaled.GetTransform().SetLocalScale(Vector3f(2.0f, 3.0f, 4.0f));
    CapsuleCollider& capsule = AddCollider<CapsuleCollider>(scaled);
    capsule.SetRadius(0.5f);
    capsule.SetHeight(2.0f);
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetGeometry().radius, 2.0f);
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetGeometry().halfHeight, 1.0f);

    CapsuleCollider& round = MakeCollider<CapsuleCollider>("Round");
    // Two caps of radius 0.5 already need a height of 1, so the cylinder would be 0.5 - 1, below
    // zero; it is held at a tiny positive length.
    round.SetHeight(0.5f);
    const CapsuleCollider::Geometry geometry = round.ComputeGeometry();
    EXPECT_FLOAT_EQ(geometry.radius, 0.5f);
    EXPECT_FLOAT_EQ(geometry.cylinderLength, 1e-5f);

    struct Case
    {
        int direction;
        Vector3f axis;
    };
    for (const Case& c : {Case{0, Vector3f(1.0f, 0.0f, 0.0f)}, Case{1, Vector3f(0.0f, 1.0f, 0.0f)}, Case{2, Vector3f(0.0f, 0.0f, 1.0f)}})
    {
        CapsuleCollider& axial = MakeCollider<CapsuleCollider>("Axial", Vector3f(0.0f, 0.0f, 10.0f));
        axial.SetDirection(c.direction);
        axial.SetHeight(4.0f);
        // The kit's capsule lies along its own x axis, so the actor's rotation has to carry x onto
        // the chosen direction.
        const Vector3f kitAxis = RotateVectorByQuat(axial.GetShape()->GetActor()->GetGlobalPose().q, Vector3f(1.0f, 0.0f, 0.0f));
        // The sign is dropped because a capsule pointing the opposite way is the same capsule.
        ExpectVectorNear(Abs(kitAxis), c.axis);
        const AABB bounds = axial.GetWorldBounds();
        // The dot product picks the extent along the axis: half of height 4, caps included.
        EXPECT_NEAR(Dot(bounds.GetExtent(), c.axis), 2.0f, 0.05f) << c.direction;
        axial.SetEnabled(false);
    }

    // Without a shape both bounds queries collapse to a point at the transform's position and
    // ignore the centre. GetWorldCenter() needs no shape and still adds it, giving y = 4 + 1 = 5.
    CapsuleCollider& shapeless = MakeCollider<CapsuleCollider>("Shapeless", Vector3f(3.0f, 4.0f, 5.0f));
    shapeless.SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    shapeless.SetEnabled(false);
    for (const AABB& bounds : {shapeless.GetWorldBounds(), shapeless.ComputeBoundsForTransform(shapeless.GetGameObject().GetTransform())})
    {
        ExpectVectorNear(bounds.GetCenter(), Vector3f(3.0f, 4.0f, 5.0f));
        ExpectVectorNear(bounds.GetExtent(), Vector3f::zero, 0.0f);
    }
    ExpectVectorNear(shapeless.GetWorldCenter(), Vector3f(3.0f, 5.0f, 5.0f));
}

// The stored values differ from what a new capsule holds, such as direction 2 against 1, so a
// field that was skipped in the copy would show.
TEST_F(ColliderFixture, CapsuleStoredFormRoundTrips)
{
    CapsuleCollider& capsule = *Make<CapsuleCollider>();
    capsule.SetRadius(0.25f);
    capsule.SetHeight(3.0f);
    capsule.SetDirection(2);
    capsule.SetCenter(Vector3f(1.0f, 2.0f, 3.0f));
    CapsuleCollider* copy = Make<CapsuleCollider>();
    BinaryCopy(capsule, *copy);
    EXPECT_FLOAT_EQ(copy->GetRadius(), 0.25f);
    EXPECT_FLOAT_EQ(copy->GetHeight(), 3.0f);
    EXPECT_EQ(copy->GetDirection(), 2);
    ExpectVectorNear(copy->GetCenter(), Vector3f(1.0f, 2.0f, 3.0f));

    SphereCollider& sphere = *Make<SphereCollider>();
    sphere.SetRadius(0.75f);
    SphereCollider* sphereCopy = Make<SphereCollider>();
    BinaryCopy(sphere, *sphereCopy);
    EXPECT_FLOAT_EQ(sphereCopy->GetRadius(), 0.75f);
}
