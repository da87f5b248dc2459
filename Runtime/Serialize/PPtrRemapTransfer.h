#pragma once

#include <cstdint>

#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/dynamic_array.h"

// Receives every persistent pointer a PPtrRemapTransfer visits: the pointer's
// instance id (0 for null) and the field's effective meta flags; answers the
// id to store back when the transfer writes back.
class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

// The transfer kind that visits only persistent pointers. Fields that cannot
// hold pointers (basic values, strings, containers of them) cost nothing;
// composites are entered with their meta flags pushed when non-zero, so a
// pointer receives the flags of every field it lies under. The pointer types'
// own transfer step calls RemapInstanceID.
class PPtrRemapTransfer
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemappingPPtrs = true;

    PPtrRemapTransfer(TransferFlags flags, bool writeBack);
    PPtrRemapTransfer(const PPtrRemapTransfer&) = delete;
    PPtrRemapTransfer& operator=(const PPtrRemapTransfer&) = delete;

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWritingBack() const { return m_WriteBack; }
    TransferFlags GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    void PushMetaFlags(FieldMetaFlags metaFlags) { m_MetaFlags.push_back(metaFlags | m_MetaFlags.back()); }
    void PopMetaFlags() { m_MetaFlags.pop_back(); }
    FieldMetaFlags GetMetaFlags() const { return m_MetaFlags.back(); }

    // Hands the id to the functor with the current meta flags; answers the id
    // the pointer holds afterwards (the functor's answer when writing back).
    int32_t RemapInstanceID(int32_t instanceID);

    template <class T> void Transfer(T& data, const char*, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        if constexpr (SerializeTraits<T>::kMightContainPPtr)
        {
            if (metaFlags != kNoFieldMetaFlags)
                PushMetaFlags(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != kNoFieldMetaFlags)
                PopMetaFlags();
        }
    }
    template <class T> void TransferWithTypeString(T& data, const char* name, const char*, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T> void TransferBasicData(T&) {}

    template <class Container> void TransferSTLStyleArray(Container& data, FieldMetaFlags metaFlags)
    {
        using Traits = ContainerTransferTraits<Container>;
        using Element = typename Traits::Element;
        if constexpr (SerializeTraits<Element>::kMightContainPPtr)
        {
            if (metaFlags != kNoFieldMetaFlags)
                PushMetaFlags(metaFlags);
            Traits::ForEach(data, [this](auto& element) { SerializeTraits<std::remove_reference_t<decltype(element)>>::Transfer(element, *this); });
            if (metaFlags != kNoFieldMetaFlags)
                PopMetaFlags();
        }
    }

    void Align() {}
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsStoredVersion(int) const { return false; }
    bool IsStoredVersionAtMost(int) const { return false; }
    bool DidReadLastField() const { return true; }
    void TransferTypeless(uint32_t*, const char*, FieldMetaFlags = kNoFieldMetaFlags) {}
    void TransferTypelessData(uint32_t, void*) {}
    void TransferStreamingInfo(const char*, StreamingInfo&) {}

private:
    TransferFlags m_Flags;
    bool m_WriteBack;
    void* m_UserData = nullptr;
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<FieldMetaFlags> m_MetaFlags;
};
