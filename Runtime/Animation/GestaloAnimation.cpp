/*
 * Finds a skinned mesh's bones in an Animator's avatar skeleton by comparing hashes with node ids,
 * and hands binding registrations and fence requests straight on to the binding cache and the
 * Animator.
 */
#include "Runtime/Animation/GestaloAnimation.h"

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

bool GestaloAnimation::MapBonesToSkeleton(Animator& animator, const uint32_t* hashes, uint32_t count, uint16_t* out)
{
    // Bones that are real transforms are skinned from those transforms.
    if (animator.GetHasTransformHierarchy())
        return false;
    const gestalo::AvatarConstant* avatar = animator.GetAvatarBindings();
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return false;
    const gestalo::Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    for (uint32_t i = 0; i < count; ++i)
    {
        out[i] = 0xFFFF;
        // The search stops short of node 0xFFFF because that value marks a bone not found; the
        // bound also keeps the cast to 16 bits lossless. With node ids {9, 7, 7}, the hashes {7,
        // 9} give out = {1, 0}: the first of two equal ids wins.
        for (uint32_t node = 0; node < skeleton.m_Count && node < 0xFFFF; ++node)
        {
            if (skeleton.m_ID[node] == hashes[i])
            {
                out[i] = static_cast<uint16_t>(node);
                break;
            }
        }
        if (out[i] == 0xFFFF)
        {
            // The bindings can be there without an asset, so both the text and the object id of
            // the error have a fallback.
            Avatar* asset = animator.GetAvatarAsset();
            ErrorStringObject(
                Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in "
                       "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                       asset != nullptr ? asset->GetName() : "NULL")
                    .c_str(),
                asset != nullptr ? asset->GetInstanceID() : InstanceID());
            return false;
        }
    }
    return true;
}

void GestaloAnimation::RegisterAnimationBinding(const Type* type, int32_t index, IAnimationBinding* binding)
{
    // Without a cache the registration is dropped silently; it is not kept for later.
    if (AnimationBindingCache* cache = GetAnimationBindingCache())
        ::RegisterAnimationBinding(*cache, type, index, binding);
}

JobFence& GestaloAnimation::GetAnimatorFence(Animator& animator)
{
    return animator.GetEvaluationFence();
}
