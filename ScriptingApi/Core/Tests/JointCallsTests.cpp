/*
 * Calls the connected-body binding directly, with a map standing in for the physics side. The
 * binding turns managed shells into instance ids and hands them to whatever PhysicsJointServices
 * is installed, so plain game objects can play both joint and body.
 */
#include <gtest/gtest.h>

#include <map>

#include "Runtime/Dynamics/PhysicsJointServices.h"
#include "Runtime/Dynamics/Joint.bindings.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
// Joints by instance id and the body each connects to.
class JointDouble : public PhysicsJointServices
{
public:
    // An id is a joint once it has an entry, even if that entry connects to no body.
    bool Resolves(InstanceID joint) override { return connected.count(joint) != 0; }
    void SetConnectedBody(InstanceID joint, InstanceID body) override { connected[joint] = body; }
    std::map<InstanceID, InstanceID> connected;
};

class JointCallsTest : public apitest::ScriptingApiTest
{
};

TEST_F(JointCallsTest, TheConnectedBodyReachesTheJointAndNoJointRaises)
{
    // Declared before the override, so it outlives the seam that points to it.
    JointDouble joints;
    Seam<PhysicsJointServices>::ScopedOverride seam(&joints);
    GameObject& jointObject = MakeGameObject("joint");
    GameObject& bodyObject = MakeGameObject("body");
    managed::Ref<VeltoEngine::Object> joint = ShellOf(&jointObject);
    managed::Ref<VeltoEngine::Object> body = ShellOf(&bodyObject);
    auto self = [](managed::Ref<VeltoEngine::Object>& o) { return reinterpret_cast<ScriptingObjectPtr>(o.Get()); };

    // The object exists but has no entry yet, so the call must raise and leave the map untouched.
    EXPECT_EQ(apitest::CallAndCatch([&] { Joint_set_connectedBody(self(joint), self(body)); }), "System.NullReferenceException: ");
    EXPECT_TRUE(joints.connected.empty());

    joints.connected[jointObject.GetInstanceID()] = kInstanceIDNone;
    Joint_set_connectedBody(self(joint), self(body));
    EXPECT_EQ(joints.connected[jointObject.GetInstanceID()], bodyObject.GetInstanceID());
    // A null body is valid and disconnects the joint; a null joint raises.
    Joint_set_connectedBody(self(joint), nullptr);
    EXPECT_EQ(joints.connected[jointObject.GetInstanceID()], kInstanceIDNone);
    EXPECT_EQ(apitest::CallAndCatch([&] { Joint_set_connectedBody(nullptr, self(body)); }), "System.NullReferenceException: ");
}
} // namespace
