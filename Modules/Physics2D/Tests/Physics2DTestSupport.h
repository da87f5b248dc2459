/*
 * Sets up the ground that 2D physics tests share: it registers the needed classes, records the
 * collision, trigger and joint messages that reach a TestPlainComponent, and starts and stops the
 * physics manager around each test. A test on Physics2DFixture builds its objects through
 * MakeGameObject, MakeBox and Attach, runs the manager, and then reads Heard and HeardPoints.
 * Those lists and the OnHeard hook belong to the whole process, so SetUp clears them. The many-box
 * collider's static settings are not reset there, so a test that changes them has to put them
 * back. Classes are registered before the message listeners, and both before the first object is
 * made.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Modules/Physics2D/Physics2DModule.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Tests/Physics2DClassesForTests.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

#include <functional>
#include <string>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DMessages.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/r2Shapes.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace physics2dtests
{
// A collider of as many unit boxes at its position as asked (each the
// spacing further along x): one pair of colliders then has that many
// contacts.
class TestManyBoxCollider2D : public Collider2D
{
    VELTO_DECLARE_OBJECT_CLASS(TestManyBoxCollider2D, Collider2D)

public:
    TestManyBoxCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    int GetCompositeCapability() const override { return 1; }
    // Reads just the x and y translation of the matrix, so rotation and scale do not change the
    // boxes. At x 2 with two boxes and a spacing of 3, the centres are at x 2 and x 5. A count of
    // zero adds no shape and returns false.
    bool PrepareShapes(dynamic_array<r2Shape*>& shapes, const Matrix4x4f& m) override
    {
        // The shapes live in the memory of the world's own block allocator, so the collider must
        // already be in a scene with a world when its shapes are prepared.
        r2BlockAllocator& allocator = GetScene()->GetWorld()->GetBlockAllocator();
        for (int i = 0; i < boxCount; ++i)
        {
            const float x = m.Get(0, 3) + boxSpacing * static_cast<float>(i), y = m.Get(1, 3);
            const r2Vec2 corners[4] = {{x - 0.5f, y - 0.5f}, {x + 0.5f, y - 0.5f}, {x + 0.5f, y + 0.5f}, {x - 0.5f, y + 0.5f}};
            r2PolygonShape* shape = new (allocator.Allocate(sizeof(r2PolygonShape))) r2PolygonShape();
            shape->Set(corners, 4);
            shapes.push_back(shape);
        }
        return boxCount > 0;
    }

    // Both values are read while shapes are being prepared, so set them before the collider is
    // added; a later change does not touch fixtures that exist. The defaults stack 33 boxes on the
    // same spot.
    static inline int boxCount = 33;
    static inline float boxSpacing = 0.0f;
};

inline void EnsurePhysics2DClassesForTests()
{
    // The lambda initialises a function-local static, so the registration runs once in a process
    // and later calls do nothing.
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        // Sprite renderers beside boxes, before the registry is built.
        EnsureSpriteClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(SpriteRenderer, "Core");
        // A mesh renderer for the boxes fitted to a renderer that draws no
        // sprite.
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshFilter, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        EnsurePhysics2DModuleClassesForTests();
        EnsureObjectClassRegisteredForTests<TestManyBoxCollider2D>(900100, "TestManyBoxCollider2D", "", "Tests");
        // Runs after the registrations above, because the registry is built from the classes known
        // by then. A new test class belongs above this line.
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        return true;
    }();
    (void)registered;
}

// Data as an older version (or hostile data) stored it: the fields that
// `Fields` states, under a root of the class's type at the given version.
template <class Fields> struct StoredObject
{
    static const char* GetTypeString() { return Fields::kTypeName; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        fields.Transfer(transfer);
    }
    int version = 1;
    Fields fields;
};

// Writes the object with the binary writer and reads it into another.
inline void BinaryCopy(Object& source, Object& destination)
{
    const std::vector<uint8_t> bytes = WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    destination.DispatchTransferRead(reader);
    // The reader has to stop exactly at the last byte. Stopping short or running past it means
    // that the write and read sides disagree on the layout.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
}
} // namespace physics2dtests

namespace physics2dtests
{
// What the 2D messages delivered, in order: "<message> <game object>".
inline std::vector<std::string>& Heard()
{
    // A static inside an inline function is one object for the whole program, so the listener and
    // each test file that includes this header use the same list.
    static std::vector<std::string> heard;
    return heard;
}

// Point counts of the collision records the messages carried, in order.
inline std::vector<int>& HeardPoints()
{
    static std::vector<int> points;
    return points;
}

// Run by every message heard, when set.
inline std::function<void()>& OnHeard()
{
    static std::function<void()> hook;
    return hook;
}

// The user data is the message identifier given at registration, which is how one function can
// serve all seven messages. The hook runs before anything is recorded, so it sees the lists
// without the current message.
inline void HearMessage(void* userData, Object& receiver, int32_t, MessageData& data)
{
    if (OnHeard())
        OnHeard()();
    const MessageIdentifier& message = *static_cast<const MessageIdentifier*>(userData);
    Heard().push_back(std::string(message.GetName()) + " " + static_cast<Component&>(receiver).GetGameObject().GetName());
    // Trigger and joint messages add no entry here, so HeardPoints can be shorter than Heard and
    // their indices need not match. A record with two entries of 2 and 1 points adds a single 3.
    if (data.type == TypeOf<Collision2D>())
    {
        const CollisionRecord2D& record = *static_cast<const CollisionRecord2D*>(data.pointer);
        int points = 0;
        for (int32_t i = 0; i < record.entryCount; ++i)
            points += record.entries[i].pointCount;
        HeardPoints().push_back(points);
    }
}

inline void EnsureMessageListeners()
{
    static const bool registered = []
    {
        MessageHandler& handler = GetMessageHandler();
        for (MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D, &kOnTriggerEnter2D,
                                           &kOnTriggerStay2D, &kOnTriggerExit2D, &kOnJointBreak2D})
            handler.RegisterMessageCallback(TypeOf<TestPlainComponent>(), *message, &HearMessage, nullptr, message);
        Collider2D::InitializeClass();
        BoxCollider2D::InitializeClass();
        Renderer::InitializeClass();
        SpriteRenderer::InitializeClass();
        MeshRenderer::InitializeClass();
        // Built last, so that the table covers the callbacks registered above.
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// Settings reset in their slot, the manager started with its default scene,
// and everything taken down again.
class Physics2DFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePhysics2DClassesForTests();
        EnsureMessageListeners();
        InitializeManagerContext();
        // The settings object exists and holds its reset values before InitializeClass starts the
        // manager, whose default scene takes its gravity from it.
        m_Settings = CreateObjectFromCode<Physics2DSettings>();
        m_Settings->Reset();
        Physics2DSettings::InitializeClass();
        m_Manager = GetPhysicsManager2D();
        Heard().clear();
        HeardPoints().clear();
        OnHeard() = nullptr;
    }

    // Takes things down in the reverse order of their making: bodies while their game objects
    // still live, then the objects, the manager and finally the settings.
    void TearDown() override
    {
        // These are raw pointers, so a test that detaches a body itself must also remove it from
        // m_Rigidbodies, or it would be detached twice.
        for (Rigidbody2D* rigidbody : m_Rigidbodies)
            DetachRigidbody2D(rigidbody);
        // Ids are kept instead of pointers, so an object that the test has already destroyed is
        // simply not found and is skipped.
        for (InstanceID id : m_GameObjects)
            if (Object* gameObject = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(gameObject);
        Physics2DSettings::CleanupClass();
        DestroyPhysicsManager2D();
        Object::DeleteInstance(m_Settings);
    }

    PhysicsScene2D& DefaultScene() { return *m_Manager->GetScene(m_Manager->GetDefaultScene()); }

    GameObject& MakeGameObject(const char* name, const Vector3f& position = Vector3f::zero, GameObject* parent = nullptr)
    {
        GameObject& gameObject = parent != nullptr ? MakeTestChild(*parent, name) : MakeTestGameObject(name);
        gameObject.GetTransform().SetLocalPosition(position);
        // Children are left out of the list because destroying a root takes its children with it.
        // The position is local, so for a child it is relative to the parent.
        if (parent == nullptr)
            m_GameObjects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    BoxCollider2D& MakeBox(const char* name, const Vector3f& position = Vector3f::zero)
    {
        GameObject& gameObject = MakeGameObject(name, position);
        // The plain component is the one that hears messages; a box on an object without it would
        // leave no trace in Heard.
        AddTestComponent<TestPlainComponent>(gameObject);
        return AddTestComponent<BoxCollider2D>(gameObject);
    }

    Rigidbody2D& Attach(GameObject& gameObject, r2BodyType type = r2_dynamicBody)
    {
        Rigidbody2D* rigidbody = AttachRigidbody2D(gameObject, type);
        EXPECT_NE(rigidbody, nullptr);
        m_Rigidbodies.push_back(rigidbody);
        return *rigidbody;
    }

    // A test may delete and replace this object, as long as the pointer names a live one by
    // TearDown, which deletes it.
    Physics2DSettings* m_Settings = nullptr;
    PhysicsManager2D* m_Manager = nullptr;
    std::vector<InstanceID> m_GameObjects;
    std::vector<Rigidbody2D*> m_Rigidbodies;
};
} // namespace physics2dtests
