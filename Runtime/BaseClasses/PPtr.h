#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"

// A persistent pointer: a reference to an engine object by instance id, so it
// survives the object being unloaded and loaded again and can be stored in a
// file as (file id, path id). In memory it is the 32-bit id alone.
//
// Resolution comes in three behaviours:
// - Resolve: 0 gives null without a look-up; a registered object is the
//   answer; a positive id is loaded by the persistent manager; otherwise null.
// - ResolveNoZeroCheck: the same without the shortcut for 0.
// - IsLoaded / InstanceIDToObjectIfLoaded: a look-up that never loads.
// Resolution is safe while other threads register and destroy objects.
class PPtrBase
{
public:
    static Object* Resolve(InstanceID instanceID)
    {
        return instanceID == kInstanceIDNone ? nullptr : InstanceIDToObjectUnchecked(instanceID);
    }
    static Object* ResolveNoZeroCheck(InstanceID instanceID) { return InstanceIDToObjectUnchecked(instanceID); }
    static Object* ResolveCopy(InstanceID instanceID) { return Resolve(instanceID); }
    static Object* Dereference(InstanceID instanceID) { return Resolve(instanceID); }
};

template <class T> class PPtr : public PPtrBase
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : kInstanceIDNone) {}
    static PPtr FromInstanceID(InstanceID instanceID)
    {
        PPtr pointer;
        pointer.m_InstanceID = instanceID;
        return pointer;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == kInstanceIDNone; }

    // The object, loaded when needed; null when it cannot be had or is not a T.
    T* Get() const { return AsT(Resolve(m_InstanceID)); }
    // Without loading.
    T* GetIfLoaded() const { return AsT(InstanceIDToObjectIfLoaded(m_InstanceID)); }
    bool IsLoaded() const { return InstanceIDToObjectIfLoaded(m_InstanceID) != nullptr; }

    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }

    // "PPtr<" + the class's registered name + ">". Asked before the class is
    // registered (only tests do), the text is "PPtr<>" and is not kept.
    static const char* GetTypeString()
    {
        if (*TypeOf<T>()->GetName() == '\0')
            return "PPtr<>";
        static const core::string name = core::string("PPtr<") + TypeOf<T>()->GetName() + ">";
        return name.c_str();
    }
    // Stored as "m_FileID" (int) and "m_PathID" (SInt64). Transfers of a file
    // (flag 0x1) convert to and from file-local identifiers; others carry the
    // instance id itself in "m_FileID" (cloning does). The pointer visitor
    // hands the id to its functor.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsRemappingPPtrs)
        {
            m_InstanceID = transfer.RemapInstanceID(m_InstanceID);
            return;
        }
        const bool ofFile = (transfer.GetFlags() & kReadWriteFromSerializedFile) != 0;
        LocalSerializedObjectIdentifier identifier;
        if constexpr (TransferFunction::kIsWriting)
        {
            if (ofFile)
                identifier = InstanceIDToLocalIdentifierForWriting(m_InstanceID);
            else
                identifier.localSerializedFileIndex = m_InstanceID;
        }
        else if constexpr (TransferFunction::kIsReading)
            identifier.localSerializedFileIndex = m_InstanceID;
        transfer.Transfer(identifier.localSerializedFileIndex, "m_FileID", kPPtrMemberFlags);
        transfer.Transfer(identifier.localIdentifierInFile, "m_PathID", kPPtrMemberFlags);
        if constexpr (TransferFunction::kIsReading)
        {
            if (ofFile)
                PersistentIDToInstanceID(identifier, m_InstanceID);
            else
                m_InstanceID = identifier.localSerializedFileIndex;
        }
    }

private:
    static T* AsT(Object* object)
    {
        if (object == nullptr || !object->IsDerivedFrom(TypeOf<T>()))
            return nullptr;
        return static_cast<T*>(object);
    }

    InstanceID m_InstanceID = kInstanceIDNone;
};
