/*
 * Checks that Animation data stored in an older layout, and data from a current binary write, both
 * come back with the expected culling type. The first half sends a hand-written version 2 layout
 * through the safe read, once per flag value. The second half writes one component to bytes and
 * reads another from them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// An Animation of an older file: version 2 kept a visibility flag.
struct StoredVersion2Animation
{
    static const char* GetTypeString() { return "Animation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.TransferWithTypeString(gameObject, "m_GameObject", "PPtr<GameObject>");
        TRANSFER(m_Enabled);
        // Pads after the one-byte flag so that the 32-bit wrap mode starts on an aligned offset;
        // the two bools further down are padded the same way.
        transfer.Align();
        TRANSFER(m_WrapMode);
        TRANSFER(m_PlayAutomatically);
        TRANSFER(m_AnimateOnlyIfVisible);
        transfer.Align();
    }
    PPtr<GameObject> gameObject;
    uint8_t m_Enabled = 1;
    int32_t m_WrapMode = 2;
    bool m_PlayAutomatically = false;
    bool m_AnimateOnlyIfVisible = true;
};

TEST(AnimationStoredFormTest, OlderVisibilityFlagsAndCullingTypesReadAsCullingType1)
{
    EnsureAnimationClassesForTests();
    for (const bool onlyIfVisible : {true, false})
    {
        Animation* animation = CreateObjectFromCode<Animation>();
        StoredVersion2Animation stored;
        stored.m_AnimateOnlyIfVisible = onlyIfVisible;
        SafeReadInto(stored, *animation);
        EXPECT_EQ(animation->GetCullingType(), onlyIfVisible ? 1 : 0);
        EXPECT_EQ(animation->GetWrapMode(), 2);
        EXPECT_FALSE(animation->GetPlayAutomatically());
        Object::DeleteInstance(animation);
    }

    Animation* animation = CreateObjectFromCode<Animation>();
    // 3 goes in here and the copy reports 1, while the wrap mode and the physics flag come back as
    // they were set.
    animation->SetCullingType(3);
    animation->SetWrapMode(kLegacyWrapPingPong);
    animation->SetAnimatePhysics(true);
    const std::vector<uint8_t> bytes =
        WriteBinaryWith([animation](StreamBinaryWriter& writer) { animation->DispatchTransferWrite(writer); });
    Animation* copy = CreateObjectFromCode<Animation>();
    BytesCache cache(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    // The read has to stop exactly at the written size, so a field handled in one direction only
    // shows up here.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    EXPECT_EQ(copy->GetCullingType(), 1);
    EXPECT_EQ(copy->GetWrapMode(), kLegacyWrapPingPong);
    EXPECT_TRUE(copy->GetAnimatePhysics());
    EXPECT_TRUE(copy->GetPlayAutomatically());
    Object::DeleteInstance(copy);
    Object::DeleteInstance(animation);
}
} // namespace
