#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "ScriptingApi/Core/MemoryProfiler.h"
#include "ScriptingApi/Core/Playables.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using PlayablesApiTest = apitest::ScriptingApiTest;

TEST_F(PlayablesApiTest, TheEngineFindsThePlayableBehaviourBaseWithItsTenMethods)
{
    EXPECT_EQ(GetCoreScriptingClasses().playableBehaviour, VeltoEngine::Playables::PlayableBehaviour::StaticClass());
    const managed::Class* base = VeltoEngine::Playables::PlayableBehaviour::StaticClass();
    for (const char* name : {"PrepareData", "PrepareFrame", "ProcessFrame", "OnPlayableCreate", "OnPlayableDestroy", "OnBehaviourDelay",
                             "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart", "OnGraphStop"})
        EXPECT_NE(base->FindMethod(name), nullptr) << name;
    EXPECT_EQ(base->GetMethods().size(), 10u);
    EXPECT_TRUE(base->GetFields().empty());
}

namespace pl = VeltoEngine::Playables;
namespace mp = VeltoEngine::Profiling::Memory::Experimental;

pl::PlayableHandle Handle(intptr_t node, uint32_t version)
{
    pl::PlayableHandle handle;
    handle.m_Handle = node;
    handle.m_Version = version;
    return handle;
}

// Handles are equal exactly when pointer and version are; a boxed value
// equals a handle only when it is a boxed handle.
TEST_F(PlayablesApiTest, HandlesCompareByPointerAndVersionAndOnlyWithBoxedHandles)
{
    struct Case
    {
        pl::PlayableHandle a, b;
        bool equal;
    };
    const Case cases[] = {{Handle(0, 0), pl::PlayableHandle::get_Null(), true},
                          {Handle(64, 2), Handle(64, 2), true},
                          {Handle(64, 2), Handle(64, 4), false},
                          {Handle(64, 2), Handle(128, 2), false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(pl::PlayableHandle::op_Equality(c.a, c.b), c.equal);
        EXPECT_EQ(c.a.Equals(managed::Box(c.b).Get()), c.equal);
    }
    pl::Playable playable;
    playable.m_Handle = Handle(64, 2);
    EXPECT_FALSE(Handle(64, 2).Equals(managed::Box(playable).Get()));
    EXPECT_TRUE(playable.Equals(playable));
    EXPECT_TRUE(pl::Playable::get_Null().GetHandle().Equals(pl::PlayableHandle::get_Null()));
    EXPECT_TRUE(pl::PlayableOutput::get_Null().GetHandle().Equals(pl::PlayableOutputHandle::get_Null()));
}

class InfiniteAsset : public pl::PlayableAsset
{
    MANAGED_CLASS(InfiniteAsset, pl::PlayableAsset)
};

void InfiniteAsset::Describe(managed::ClassBuilder<InfiniteAsset>& d)
{
    d.Name("Tests", "InfiniteAsset", "PlayablesApiTests.dll");
}
MANAGED_CLASS_DEFINE(InfiniteAsset)

// The default asset lasts forever and has no outputs; the engine's
// create entry writes the null playable for an asset that is gone.
TEST_F(PlayablesApiTest, TheDefaultAssetIsInfiniteWithoutOutputsAndAGoneAssetMakesTheNullPlayable)
{
    const managed::Ref<InfiniteAsset> asset = managed::New<InfiniteAsset>();
    EXPECT_TRUE(std::isinf(asset->get_duration()));
    EXPECT_EQ(asset->get_outputs()->GetLength(), 0);
    double duration = 0.0;
    pl::PlayableAsset::Internal_GetPlayableAssetDuration(asset.Get(), reinterpret_cast<intptr_t>(&duration));
    EXPECT_TRUE(std::isinf(duration) && duration > 0.0);

    pl::Playable written;
    written.m_Handle = Handle(64, 2);
    pl::PlayableAsset::Internal_CreatePlayable(asset.Get(), pl::PlayableGraph{}, nullptr, reinterpret_cast<intptr_t>(&written));
    EXPECT_TRUE(written.Equals(pl::Playable::get_Null()));
}

TEST_F(PlayablesApiTest, MetadataWithContentAbIsSixteenBytesAndTheSnapshotCallbackFiresOnce)
{
    using Provider = mp::MemoryProfiler::MetadataProvider;
    mp::MemoryProfiler::SetMetadataProvider(nullptr);
    EXPECT_EQ(mp::MemoryProfiler::PrepareMetadata()->GetLength(), 0);
    mp::MemoryProfiler::SetMetadataProvider(
        Provider::Create([](managed::Ref<VeltoEngine::MemoryProfilerMetadata> data) { data->content = managed::String::Create("ab"); }).Get());
    const managed::Ref<managed::Array<uint8_t>> message = mp::MemoryProfiler::PrepareMetadata();
    const std::vector<uint8_t> bytes(message->begin(), message->end());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    mp::MemoryProfiler::SetMetadataProvider(nullptr);

    static int s_Calls = 0;
    s_Calls = 0;
    mp::MemoryProfiler::SetSnapshotFinished(
        mp::MemoryProfiler::SnapshotFinishedCallback::Create([](managed::Ref<managed::String>, bool) { ++s_Calls; }).Get());
    mp::MemoryProfiler::FinalizeSnapshot(managed::String::Create("snap").Get(), true);
    mp::MemoryProfiler::FinalizeSnapshot(managed::String::Create("snap").Get(), true);
    EXPECT_EQ(s_Calls, 1);
}
} // namespace
