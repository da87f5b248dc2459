#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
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
        RegisterObjectModelClasses();
        RegisterClass_Mesh("Core");
        RegisterObjectClass<MeshTestUser>(900701, "MeshTestUser", "", "Tests");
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

// Collects error records with the object they name, quietly.
class MeshLogCapture
{
public:
    struct Entry
    {
        std::string message;
        int32_t instanceID;
    };

    MeshLogCapture() { RegisterLogCallback(&Receive, this); }
    ~MeshLogCapture() { UnregisterLogCallback(&Receive, this); }
    MeshLogCapture(const MeshLogCapture&) = delete;
    MeshLogCapture& operator=(const MeshLogCapture&) = delete;

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const Entry& entry : Entries())
            messages.push_back(entry.message);
        return messages;
    }

private:
    static void Receive(void* userData, const LogRecord& record, LogType, bool)
    {
        MeshLogCapture& self = *static_cast<MeshLogCapture*>(userData);
        std::lock_guard<std::mutex> lock(self.m_Mutex);
        self.m_Entries.push_back({record.message, record.instanceID});
    }

    LogCapture m_Quiet;
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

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
