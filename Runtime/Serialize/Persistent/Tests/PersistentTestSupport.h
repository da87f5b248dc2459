#pragma once

#include <vector>

#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"

// A class with stored fields and a class id that old formats (16-bit class
// ids in the object table) can hold; it records every awake.
class PersistentTestObject : public Object
{
    VELTO_DECLARE_OBJECT_CLASS(PersistentTestObject, Object)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    PersistentTestObject(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    void AwakeFromLoadThreaded() override
    {
        ++s_ThreadedAwakes;
        if (s_DereferenceWhenAwakenedThreaded != kInstanceIDNone)
        {
            const InstanceID id = s_DereferenceWhenAwakenedThreaded;
            s_DereferenceWhenAwakenedThreaded = kInstanceIDNone;
            PPtr<Object>::FromInstanceID(id).Get();
        }
    }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        s_Awakened.push_back(GetInstanceID());
        s_GuardFlagsSeen.push_back(GetMessageGuardFlags());
        lastAwakeMode = mode;
        if (s_DeleteWhenAwakened != kInstanceIDNone && s_DeleteWhenAwakened != GetInstanceID())
        {
            Object* doomed = InstanceIDToObjectIfLoaded(s_DeleteWhenAwakened);
            s_DeleteWhenAwakened = kInstanceIDNone;
            if (doomed != nullptr)
                Object::DeleteInstance(doomed);
        }
    }

    bool m_Enabled = false;
    float m_Speed = 0;
    dynamic_array<int32_t> m_Values;
    // Followed by the reference collector.
    PPtr<Object> m_Other;
    AwakeFromLoadMode lastAwakeMode = kAwakeCreated;

    static inline std::vector<InstanceID> s_Awakened;
    static inline int s_ThreadedAwakes = 0;
    // When set, reading an object dereferences this id, as a managed
    // constructor might; the result lands in s_DereferencedDuringRead.
    static inline InstanceID s_DereferenceWhileReading = kInstanceIDNone;
    static inline Object* s_DereferencedDuringRead = nullptr;
    // When set, the next threaded awake dereferences this id once (after the
    // read, where a dereference is allowed).
    static inline InstanceID s_DereferenceWhenAwakenedThreaded = kInstanceIDNone;
    // When set, the next awake of another object destroys the object of this
    // id for good (it cannot be loaded again).
    static inline InstanceID s_DeleteWhenAwakened = kInstanceIDNone;
    static inline std::vector<uint32_t> s_GuardFlagsSeen;
};

// The same fields; tests give it awake ranks of their choosing.
class PersistentTestRankedObject : public PersistentTestObject
{
    VELTO_DECLARE_OBJECT_CLASS(PersistentTestRankedObject, PersistentTestObject)

public:
    PersistentTestRankedObject(MemLabelId label, ObjectCreationMode mode) : PersistentTestObject(label, mode) {}
};

template <class TransferFunction> void PersistentTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Enabled);
    transfer.Align();
    TRANSFER(m_Speed);
    TRANSFER(m_Values);
    transfer.Transfer(m_Other, "m_Other", kStrongPPtrFlag);
    if constexpr (TransferFunction::kIsReading)
    {
        if (s_DereferenceWhileReading != kInstanceIDNone)
            s_DereferencedDuringRead = PPtr<Object>::FromInstanceID(s_DereferenceWhileReading).Get();
    }
}
VELTO_IMPLEMENT_OBJECT_TRANSFER_INLINE(PersistentTestObject)

// A behaviour holding a reference.
class PersistentTestLink : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(PersistentTestLink, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    PersistentTestLink(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        Behaviour::AwakeAfterLoad(mode);
        awakeModes.push_back(mode);
    }

    PPtr<Object> m_Target;
    std::vector<AwakeFromLoadMode> awakeModes;
};

template <class TransferFunction> void PersistentTestLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Target);
}
VELTO_IMPLEMENT_OBJECT_TRANSFER_INLINE(PersistentTestLink)

// One field of every value type with a transfer of its own.
class PersistentTestValues : public Object
{
    VELTO_DECLARE_OBJECT_CLASS(PersistentTestValues, Object)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    PersistentTestValues(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    Vector2f m_Vector2 = Vector2f(0, 0);
    Vector3f m_Vector3 = Vector3f(0, 0, 0);
    Vector4f m_Vector4 = Vector4f(0, 0, 0, 0);
    Quaternionf m_Rotation = Quaternionf(0, 0, 0, 1);
    Matrix4x4f m_Matrix = Matrix4x4f::identity;
    AABB m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Rectf m_Rect = Rectf(0, 0, 0, 0);
    ColorRGBAf m_Color = ColorRGBAf(0, 0, 0, 0);
    ColorRGBA32 m_Color32 = ColorRGBA32(0, 0, 0, 0);
    AnimationCurve m_Curve;
    Gradient m_Gradient;
};

template <class TransferFunction> void PersistentTestValues::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Vector2);
    TRANSFER(m_Vector3);
    TRANSFER(m_Vector4);
    TRANSFER(m_Rotation);
    TRANSFER(m_Matrix);
    TRANSFER(m_Bounds);
    TRANSFER(m_Rect);
    TRANSFER(m_Color);
    TRANSFER(m_Color32);
    TRANSFER(m_Curve);
    TRANSFER(m_Gradient);
}
VELTO_IMPLEMENT_OBJECT_TRANSFER_INLINE(PersistentTestValues)

constexpr int32_t kPersistentTestObjectClassID = 31001;

inline void EnsurePersistentTestClasses()
{
    static const bool registered = []
    {
        RegisterObjectClass<PersistentTestObject>(kPersistentTestObjectClassID, "PersistentTestObject", "", "Tests");
        RegisterObjectClass<PersistentTestRankedObject>(kPersistentTestObjectClassID + 1, "PersistentTestRankedObject", "", "Tests");
        RegisterObjectClass<PersistentTestLink>(kPersistentTestObjectClassID + 2, "PersistentTestLink", "", "Tests");
        RegisterObjectClass<PersistentTestValues>(kPersistentTestObjectClassID + 3, "PersistentTestValues", "", "Tests");
        EnsureObjectModelForTests();
        // The object model's set-up may have initialised the registry before
        // these classes were registered (another test asked for it first):
        // numbered only then, they derive from nothing and cannot be made.
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    InitializeObjectSerialization();
}
