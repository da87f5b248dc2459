// Fuzz target of the avatar reads, followed by what an animator does first
// with a loaded avatar: the repair of its human map, and a local-to-global walk
// of every skeleton of the constant it hands out (with a fresh pose, and with
// the stored pose when it has the skeleton's length).
//
// Input: an avatar stored with its tree (TreeAndBytesInput.h's form). A tree
// that is read drives the type-converting reader; the bytes are also read by
// the binary reader. Seeds: the figure's generic and humanoid avatars as the
// data maker makes them. VELTO_FUZZ_WRITE_SEEDS=<folder> writes them there
// and exits.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"
#include "Tools/BundleMaker/Kinds/AvatarKind/FigureAvatar.h"

using namespace gestalo;

namespace
{
std::vector<uint8_t> AvatarBytes(Avatar& avatar)
{
    return WriteBinaryWith([&avatar](StreamBinaryWriter& writer) { avatar.DispatchTransferWrite(writer); });
}

void WriteAvatarReadSeeds(const char* folder)
{
    for (bool humanoid : {false, true})
    {
        Avatar* avatar = MakeFigureAvatar("Seed", "Mannequin", humanoid);
        TypeTree tree;
        GenerateTypeTree(*avatar, tree, kNoTransferFlags);
        const std::vector<uint8_t> bytes = AvatarBytes(*avatar);
        const char* name = humanoid ? "avatar-humanoid" : "avatar-generic";
        WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
        WriteFuzzSeed(folder, std::string(name) + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
        Object::DeleteInstance(avatar);
    }
}

void WalkSkeleton(const OffsetPtr<Skeleton>& skeleton, const OffsetPtr<SkeletonPose>& stored, memory::RuntimeBaseAllocator& allocator)
{
    if (skeleton.IsNull())
        return;
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    if (local == nullptr || global == nullptr)
        return;
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    if (!stored.IsNull() && stored->m_Count == skeleton->m_Count)
        SkeletonPoseComputeGlobal(*skeleton, *stored, *global);
}

void UseReadAvatar(Avatar& avatar)
{
    avatar.CheckConsistency();
    const AvatarConstant* constant = avatar.GetConstant();
    if (constant == nullptr)
        return;
    memory::ChainedAllocator poses(4096, kMemAnimation);
    WalkSkeleton(constant->m_AvatarSkeleton, constant->m_DefaultPose, poses);
    WalkSkeleton(constant->m_AvatarSkeleton, constant->m_AvatarSkeletonPose, poses);
    WalkSkeleton(constant->m_RootMotionSkeleton, constant->m_RootMotionSkeletonPose, poses);
    if (!constant->m_Human.IsNull())
        WalkSkeleton(constant->m_Human->m_Skeleton, constant->m_Human->m_SkeletonPose, poses);
    (void)avatar.IsHuman();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterObjectModelClasses();
    RegisterClass_Avatar("Animation");
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
    RegisterAnimationFieldRenames();
    WriteFuzzSeedsAndExitWhenAsked(&WriteAvatarReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesWith(
        data, size, false,
        [](SafeReader& reader)
        {
            Avatar* avatar = CreateObjectFromCode<Avatar>();
            avatar->DispatchTransferSafeRead(reader);
            UseReadAvatar(*avatar);
            Object::DeleteInstance(avatar);
        },
        [](StreamBinaryReader& binary)
        {
            Avatar* avatar = CreateObjectFromCode<Avatar>();
            avatar->DispatchTransferRead(binary);
            UseReadAvatar(*avatar);
            Object::DeleteInstance(avatar);
        });
    return 0;
}
