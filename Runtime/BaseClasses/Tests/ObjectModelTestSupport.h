#pragma once

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

class EditorExtension;
class GameManager;
class GlobalGameManager;
class LevelGameManager;
class TagManager;
class GameObject;
class Component;
class Behaviour;
class Transform;
class RectTransform;
class TimeManager;
class DelayedCallManager;

// Classes the object-model tests create, registered with the engine registry
// once per test process together with the object model's own classes:
//
//   Object
//     EditorExtension
//       NamedObject
//         TestAsset
//           TestDerivedAsset
//       TestComponentLike
//     TestTransferObject
//     GameManager ...
class TestAsset : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TestAsset, NamedObject)

public:
    TestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) { ++s_Constructed; }
    ~TestAsset() override { ++s_Destructed; }

    void PrepareForDestruction() override { ++s_Prepared; }

    // What the class's test attribute gives for an object.
    int interfacePart = 0;

    static inline int s_Constructed = 0;
    static inline int s_Destructed = 0;
    static inline int s_Prepared = 0;
};

class TestDerivedAsset : public TestAsset
{
    VELTO_DECLARE_OBJECT_CLASS(TestDerivedAsset, TestAsset)

public:
    TestDerivedAsset(MemLabelId label, ObjectCreationMode mode) : TestAsset(label, mode) {}
};

class TestComponentLike : public EditorExtension
{
    VELTO_DECLARE_OBJECT_CLASS(TestComponentLike, EditorExtension)

public:
    TestComponentLike(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

// An object that states its fields.
class TestTransferObject : public Object
{
    VELTO_DECLARE_OBJECT_CLASS(TestTransferObject, Object)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    TestTransferObject(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    bool m_Enabled = false;
    float m_Speed = 0;
    dynamic_array<int32_t> m_Values;
    const Type* m_Kind = nullptr;
};

template <class TransferFunction> void TestTransferObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_Enabled);
    transfer.Align();
    TRANSFER(m_Speed);
    TRANSFER(m_Values);
    TRANSFER(m_Kind);
}
VELTO_IMPLEMENT_OBJECT_TRANSFER_INLINE(TestTransferObject)

// The attribute TestAsset declares (and TestDerivedAsset does not).
struct TestInterfaceAttribute;
inline void* GetTestAssetInterface(Object* object)
{
    return &static_cast<TestAsset*>(object)->interfacePart;
}
inline const TypeAttribute kTestAssetAttributes[] = {{TypeOf<TestInterfaceAttribute>(), &GetTestAssetInterface},
                                                     {TypeOf<NotFollowedByUnusedAssetCollector>(), nullptr}};

// The engine's object-model classes and the message parameter types,
// registered once per test process whichever support set's set-up asks first
// (a second registration of a class id stops the process).
inline void EnsureObjectModelClassesRegisteredForTests()
{
    // What RegisterObjectModelClasses registers, each only when the registry
    // does not hold it yet: the engine's class list of a start-up test set
    // files the message parameter types too.
    EnsureMessageParameterTypesForTests();
    VELTO_ENSURE_CLASS_FOR_TESTS(EditorExtension, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(NamedObject, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(GameManager, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(GlobalGameManager, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(LevelGameManager, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(TagManager, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(GameObject, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Component, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Behaviour, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Transform, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(RectTransform, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(TimeManager, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(DelayedCallManager, "Core");
}

// Registers the classes above beside the object model's classes, initialises
// the registry and numbers the messages; later calls do nothing.
inline void EnsureObjectModelForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        RegisterGameObjectTestClasses();
        EnsureObjectClassRegisteredForTests<TestAsset>(900001, "TestAsset", "", "Tests", kTestAssetAttributes, 2);
        EnsureObjectClassRegisteredForTests<TestDerivedAsset>(900002, "TestDerivedAsset", "", "Tests");
        EnsureObjectClassRegisteredForTests<TestComponentLike>(900003, "TestComponentLike", "", "Tests");
        EnsureObjectClassRegisteredForTests<TestTransferObject>(900004, "TestTransferObject", "", "Tests");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        return true;
    }();
    (void)registered;
}
