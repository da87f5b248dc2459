/*
 * Builds a four-level figure with an Animator before a test and takes it down afterwards. SetUp
 * leaves the Animator without an avatar or controller, so a test calls GiveAvatar or
 * MakeController for what it needs. Both makers hand their asset to m_Objects, which TearDown
 * deletes once the figure is gone. The test world is set up before the figure and taken down after
 * the last asset.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/AnimatorTestWorld.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// A figure with an Animator for the tests of what scripts reach on it: the
// operations themselves and the managed Animator's internal calls.
namespace animatortest
{
using namespace gestalo;

// A figure "Figure" over "Rig" over "Hips" over "Spine" whose Animator's
// avatar skeleton is the root, "Hips" and "Hips/Spine"; with a human the
// hips and the spine are its bones 0 and 1 and every other bone is absent.
class AnimatorScriptOperationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_World.SetUp();
        m_Figure = &MakeTestGameObject("Figure", false);
        m_Rig = &MakeTestChild(*m_Figure, "Rig").GetTransform();
        m_Hips = &MakeTestChild(m_Rig->GetGameObject(), "Hips").GetTransform();
        m_Spine = &MakeTestChild(m_Hips->GetGameObject(), "Spine").GetTransform();
        m_Animator = &AddTestComponent<Animator>(*m_Figure);
    }
    void TearDown() override
    {
        LogCapture quiet;
        // The figure goes first because its Animator may still refer to the avatars and
        // controllers in m_Objects. Those are raw pointers that this fixture has to delete, and
        // the flush still needs the director manager, so the world goes last.
        DestroyObjectChecked(m_Figure);
        GetDirectorManagerPtr()->FlushCommands();
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        m_World.TearDown();
    }
    Avatar& GiveAvatar(bool human)
    {
        Avatar* asset = CreateObjectFromCode<Avatar>();
        asset->SetName(human ? "Human" : "Generic");
        m_Objects.push_back(asset);
        // The records below come from the asset's own allocator, so they need no delete of their
        // own here.
        memory::ChainedAllocator& allocator = asset->GetAllocator();
        AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
        Skeleton* skeleton = animatortest::MakeHipsSpineSkeleton(allocator);
        uint32_t ids = 0;
        avatar->m_AvatarSkeleton.Set(skeleton);
        if (human)
        {
            Human* record = NewBlobRecord<Human>(allocator);
            Skeleton* humanSkeleton = NewBlobRecord<Skeleton>(allocator);
            BlobArrayResize(humanSkeleton->m_Node, humanSkeleton->m_Count, allocator, 2);
            BlobArrayResize4(humanSkeleton->m_ID, ids, allocator, 2);
            record->m_Skeleton.Set(humanSkeleton);
            // A bone left at 0 would name human node 0 and so answer with the hips; -1 marks it as
            // absent.
            for (int32_t& index : record->m_HumanBoneIndex)
                index = -1;
            record->m_HumanBoneIndex[0] = 0;
            record->m_HumanBoneIndex[1] = 1;
            avatar->m_Human.Set(record);
            BlobArrayResize4(avatar->m_HumanSkeletonIndexArray, avatar->m_HumanSkeletonIndexCount, allocator, 2);
            // Entry i gives the avatar node of human node i. Bone 1 leads to human node 1, and
            // entry 1 leads on to avatar node 2, "Hips/Spine".
            avatar->m_HumanSkeletonIndexArray[0] = 1;
            avatar->m_HumanSkeletonIndexArray[1] = 2;
        }
        asset->SetConstant(avatar, 0);
        m_Animator->SetAvatarReference(PPtr<Avatar>(asset));
        return *asset;
    }
    AnimatorController& MakeController(const char* name)
    {
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName(name);
        controllertest::FillController(*controller, {{1.0f}});
        m_Objects.push_back(controller);
        return *controller;
    }

    GameObject* m_Figure = nullptr;
    Transform* m_Rig = nullptr;
    Transform* m_Hips = nullptr;
    Transform* m_Spine = nullptr;
    Animator* m_Animator = nullptr;
    std::vector<Object*> m_Objects;
    animatortest::AnimatorTestWorld m_World;
};
} // namespace animatortest
