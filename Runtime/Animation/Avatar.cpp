/*
 * Checks an avatar's constant after it is read and tells the linked users when the avatar changes
 * or goes away. A read ends in CheckReadConstant, which decides whether GetConstant hands the
 * constant out, and AwakeAfterLoad then notifies the users.
 */
#include "Runtime/Animation/Avatar.h"

#include "Runtime/Animation/Humanoid/AvatarConstantCheck.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Avatar, Avatar::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Avatar)

Avatar::Avatar(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Allocator(kBlobBlockSize, label), m_UserList(this)
{
}

void Avatar::NotifyUsers()
{
    m_UserList.SendMessage(kOnDidModifyAvatar);
}

void Avatar::PrepareForDestruction()
{
    // Sent before the base class teardown, while the avatar's constant is still there for users
    // reacting to the message.
    NotifyUsers();
    NamedObject::PrepareForDestruction();
}

void Avatar::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    NotifyUsers();
}

void Avatar::CheckConsistency()
{
    NamedObject::CheckConsistency();
    if (m_Avatar != nullptr)
        gestalo::RepairHumanSkeletonIndexArray(*m_Avatar, m_Allocator);
}

void Avatar::CheckReadConstant()
{
    CheckConsistency();
    // Reset before the null return, so a refusal from an earlier read does not outlast it.
    m_ConstantRefused = false;
    if (m_Avatar == nullptr)
        return;
    if (const char* reason = gestalo::CheckAvatarConstant(*m_Avatar))
    {
        m_ConstantRefused = true;
        ErrorStringObject(Format("The avatar '%s' is damaged and is not used: it holds %s.", GetName(), reason).c_str(), GetInstanceID());
    }
}

void Avatar::SetConstant(gestalo::AvatarConstant* constant, uint32_t imageSize)
{
    // The previous constant is not freed here; its memory stays in the chained allocator.
    m_Avatar = constant;
    m_AvatarSize = imageSize;
    m_ConstantRefused = false;
}
