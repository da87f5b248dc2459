#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// An engine object that uses meshes and writes down the mesh messages it gets.
class MeshTestUser : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(MeshTestUser, NamedObject)

public:
    MeshTestUser(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), node(this) {}

    ListNode<Object> node;
    std::vector<std::string> journal;
    bool leaveOnMessage = false; // stops using the mesh while it handles a message
};

inline void JournalMeshMessage(void*, Object& receiver, int32_t messageID, MessageData& data)
{
    MeshTestUser& user = static_cast<MeshTestUser&>(receiver);
    const char* name = GetMessageHandler().GetMessageRegistry().GetMessage(messageID).name;
    std::string entry = name;
    if (data.type == TypeOf<Mesh>())
        entry += std::string("@") + data.GetPointer<Mesh>()->GetName();
    user.journal.push_back(entry);
    if (user.leaveOnMessage)
        user.node.RemoveFromList();
}

// The object model, Mesh and the test user, registered once per process.
inline void EnsureMeshClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        EnsureObjectClassRegisteredForTests<MeshTestUser>(900701, "MeshTestUser", "", "Tests");
        InitializeTypeRegistry();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize();
        for (const MessageIdentifier* message : {&kOnDidModifyMesh, &kOnDidModifyMeshBounds, &kOnDidModifyMeshDelete})
            handler.RegisterMessageCallback(TypeOf<MeshTestUser>(), *message, &JournalMeshMessage, message->GetParameterType());
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// Log records with the object they name, quietly.
using MeshLogCapture = LogCapture;

// A mesh made in code and destroyed with the fixture.
class MeshTest : public testing::Test
{
protected:
    void SetUp() override { EnsureMeshClassesForTests(); }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
    }

    Mesh& NewMesh(const char* name = "TestMesh")
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetName(name);
        m_Objects.push_back(mesh);
        return *mesh;
    }
    MeshTestUser& NewUser(Mesh& mesh)
    {
        MeshTestUser* user = CreateObjectFromCode<MeshTestUser>();
        m_Objects.insert(m_Objects.begin(), user);
        mesh.GetObjectUsers().push_back(user->node);
        return *user;
    }
    // Forgets an object the test destroyed itself.
    void Forget(Object* object) { std::erase(m_Objects, object); }

    std::vector<Object*> m_Objects;
};
