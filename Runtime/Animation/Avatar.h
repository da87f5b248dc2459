#pragma once

#include <cstdint>
#include <map>
#include <type_traits>

#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLinkList.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Utilities/CoreString.h"

// The avatar asset: a named object owning one avatar constant in its own
// chained allocator (freed as a whole with the avatar), the constant's image
// size when it was made and a table of names behind identifiers. Animators
// link themselves into its user list and hear "OnDidModifyAvatar" when it has
// been loaded and before it goes away.
//
// Every read checks the constant it read (after the repair of a human map of
// the wrong length): a constant whose indices would send the walks outside its
// arrays is refused with one error naming the avatar, and GetConstant then
// answers null, as for an avatar without one.
class Avatar : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 90;
    static constexpr size_t kBlobBlockSize = 4096;

    Avatar(MemLabelId label, ObjectCreationMode mode);

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // The repair of a human map whose length is not the human skeleton's.
    void CheckConsistency() override;

    // Null without a constant, and when the last read was refused.
    const gestalo::AvatarConstant* GetConstant() const { return m_ConstantRefused ? nullptr : m_Avatar; }
    // A constant whose human skeleton has a node.
    bool IsHuman() const { return GetConstant() != nullptr && GetConstant()->IsHuman(); }

    // Makes constant (built in GetAllocator(), or null) the avatar's, with the
    // image size it is stored with.
    void SetConstant(gestalo::AvatarConstant* constant, uint32_t imageSize);
    gestalo::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    std::map<uint32_t, core::string>& GetTOS() { return m_TOS; }
    const std::map<uint32_t, core::string>& GetTOS() const { return m_TOS; }

    // The users: an animator adds its own slot or list here.
    ObjectLinkList& GetUserList() { return m_UserList; }

private:
    void NotifyUsers();
    // After a read: the repair, then the whole-constant check.
    void CheckReadConstant();

    gestalo::memory::ChainedAllocator m_Allocator;
    gestalo::AvatarConstant* m_Avatar = nullptr;
    std::map<uint32_t, core::string> m_TOS;
    uint32_t m_AvatarSize = 0;
    ObjectLinkList m_UserList;
    bool m_ConstantRefused = false;
};

template <class TransferFunction> void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The avatar references no objects.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        gestalo::TransferBlobRoot(transfer, m_AvatarSize, m_Avatar, m_Allocator, "m_AvatarSize", "m_Avatar");
        TRANSFER(m_TOS);
        if constexpr (gestalo::blob_detail::kIsSafeRead<TransferFunction> || gestalo::blob_detail::kIsBinaryRead<TransferFunction>)
            CheckReadConstant();
    }
}

// The class's registration entry, which the animation module's registration
// adds (AnimationModule.h), called with its module name.
void RegisterClass_Avatar(const char* moduleName);
