/*
 * Checks the script-side playable types, the engine entries behind them and the memory profiler's
 * message format. Handles are built from raw numbers where only comparison matters, and from a
 * live native node where the engine has to look the node up. Small behaviour and asset classes
 * defined here supply the fields and defaults that the cloning and asset tests read. The profiler
 * tests install static callbacks and read the resulting bytes one by one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "ScriptingApi/Core/MemoryProfiler.h"
#include "ScriptingApi/Core/Playables.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using PlayablesApiTest = apitest::ScriptingApiTest;

TEST_F(PlayablesApiTest, TheEngineFindsThePlayableBehaviourBaseWithItsTenMethodsAndItsClone)
{
    // The engine's class table and the script class must name the same class object, as the engine
    // finds the behaviour's methods through it.
    EXPECT_EQ(GetCoreScriptingClasses().playableBehaviour, VeltoEngine::Playables::PlayableBehaviour::StaticClass());
    const managed::Class* base = VeltoEngine::Playables::PlayableBehaviour::StaticClass();
    for (const char* name : {"PrepareData", "PrepareFrame", "ProcessFrame", "OnPlayableCreate", "OnPlayableDestroy", "OnBehaviourDelay",
                             "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart", "OnGraphStop", "Clone"})
        EXPECT_NE(base->FindMethod(name), nullptr) << name;
    // Ten callbacks plus Clone make 11, so an extra method added to the base fails here even
    // though each name above is found. The base must also stay free of fields.
    EXPECT_EQ(base->GetMethods().size(), 11u);
    EXPECT_TRUE(base->GetFields().empty());
}

namespace pl = VeltoEngine::Playables;
namespace mp = VeltoEngine::Profiling::Memory::Experimental;

// Fills in a handle without creating a node. Made-up addresses such as 64 are enough for
// comparisons; tests that ask the engine about a handle pass the address of a real node.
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
    // One row matches the null handle and one matches a non-null handle; the other two change just
    // the version or just the pointer, so dropping either from the comparison fails a row.
    const Case cases[] = {{Handle(0, 0), pl::PlayableHandle::get_Null(), true},
                          {Handle(64, 2), Handle(64, 2), true},
                          {Handle(64, 2), Handle(64, 4), false},
                          {Handle(64, 2), Handle(128, 2), false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(pl::PlayableHandle::op_Equality(c.a, c.b), c.equal);
        EXPECT_EQ(c.a.Equals(managed::Box(c.b).Get()), c.equal);
    }
    // This playable wraps the very handle it is compared with, yet its box is of another type, so
    // the handle must answer false.
    pl::Playable playable;
    playable.m_Handle = Handle(64, 2);
    EXPECT_FALSE(Handle(64, 2).Equals(managed::Box(playable).Get()));
    EXPECT_TRUE(playable.Equals(playable));
    EXPECT_TRUE(pl::Playable::get_Null().GetHandle().Equals(pl::PlayableHandle::get_Null()));
    EXPECT_TRUE(pl::PlayableOutput::get_Null().GetHandle().Equals(pl::PlayableOutputHandle::get_Null()));
}

// A script behaviour with the kinds of fields scripts keep: plain values, a
// text, an object reference and a playable (a handle holding a native node
// pointer as a value).
class TallyBehaviour : public pl::PlayableBehaviour
{
    MANAGED_CLASS(TallyBehaviour, pl::PlayableBehaviour)

public:
    int32_t m_Count = 0;
    float m_Weight = 0;
    managed::Ref<managed::String> m_Name;
    managed::Ref<managed::Object> m_Target;
    pl::Playable m_Playable{};
};

// The fields are registered by name and member pointer, covering both plain values and references,
// so the clone test can check how each kind is carried over.
void TallyBehaviour::Describe(managed::ClassBuilder<TallyBehaviour>& d)
{
    d.Name("Tests", "TallyBehaviour", "PlayablesApiTests.dll");
    d.Field("m_Count", &TallyBehaviour::m_Count, managed::kFieldPublic);
    d.Field("m_Weight", &TallyBehaviour::m_Weight, managed::kFieldPublic);
    d.Field("m_Name", &TallyBehaviour::m_Name, managed::kFieldPublic);
    d.Field("m_Target", &TallyBehaviour::m_Target, managed::kFieldPublic);
    d.Field("m_Playable", &TallyBehaviour::m_Playable, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(TallyBehaviour)

// A behaviour whose finalizer gives back what it keeps in a 64-bit field.
class NativeBackedBehaviour : public TallyBehaviour
{
    // Inherits the cloneable fields of TallyBehaviour and adds a finalizer and an address-sized
    // field. A member-wise copy would leave two objects giving back the same resource.
    MANAGED_CLASS(NativeBackedBehaviour, TallyBehaviour)

public:
    void Finalize() override { m_Buffer = 0; }

    intptr_t m_Buffer = 0;
};

void NativeBackedBehaviour::Describe(managed::ClassBuilder<NativeBackedBehaviour>& d)
{
    d.Name("Tests", "NativeBackedBehaviour", "PlayablesApiTests.dll");
    d.Field("m_Buffer", &NativeBackedBehaviour::m_Buffer, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(NativeBackedBehaviour)

// The behaviour's Clone as a script calls it (through the base's virtual).
managed::Ref<managed::Object> CallClone(pl::PlayableBehaviour* behaviour, managed::Ref<managed::Exception>* exception)
{
    // The method is looked up on the base with no parameters and then resolved against the
    // object's own class, so an override would be the one called. A managed exception comes back
    // through the out parameter, which callers check before using the result.
    const managed::Method* clone = pl::PlayableBehaviour::StaticClass()->FindMethod("Clone", 0);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so needs a void
    // function.
    EXPECT_NE(clone, nullptr);
    return managed::Invoke(behaviour->GetClass()->ResolveVirtualMethod(clone), behaviour, nullptr, exception);
}

TEST_F(PlayablesApiTest, ABehavioursCloneIsANewBehaviourOfItsClassSharingItsReferences)
{
    const managed::Ref<TallyBehaviour> source = managed::New<TallyBehaviour>();
    const managed::Ref<managed::Object> target = managed::New<managed::Object>();
    source->m_Count = 12;
    source->m_Weight = 0.75f;
    source->m_Name = managed::String::Create("left foot");
    source->m_Target = target;
    // No node lives at this address. The clone only has to carry the handle over as a value.
    source->m_Playable.m_Handle = Handle(4096, 6);

    managed::Ref<managed::Exception> exception;
    managed::Ref<managed::Object> made = CallClone(source.Get(), &exception);
    ASSERT_EQ(exception.Get(), nullptr);
    const managed::Ref<TallyBehaviour> copy = managed::As<TallyBehaviour>(made.Get());
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_NE(copy.Get(), source.Get());
    // The clone must have the source's own class, not PlayableBehaviour, although the lookup
    // started at the base.
    EXPECT_EQ(copy->GetClass(), TallyBehaviour::StaticClass());
    EXPECT_EQ(copy->m_Count, 12);
    EXPECT_EQ(copy->m_Weight, 0.75f);
    // The same string object, not an equal one: references are shared, nothing behind them is
    // duplicated.
    EXPECT_EQ(copy->m_Name.Get(), source->m_Name.Get());
    EXPECT_EQ(copy->m_Target.Get(), target.Get());
    // Three owners: the local variable, the source's field and the clone's field. A clone that
    // copied the pointer without counting it would leave 2 here and release the target once too
    // often later.
    EXPECT_EQ(target->GetRefCount(), 3);
    EXPECT_TRUE(copy->m_Playable.Equals(source->m_Playable));

    // Plain values are separate after the copy, so changing the clone leaves the source at 12.
    copy->m_Count = 13;
    EXPECT_EQ(source->m_Count, 12);
}

TEST_F(PlayablesApiTest, ABehaviourThatGivesBackNativeDataWhenItGoesIsNotCloned)
{
    const managed::Ref<NativeBackedBehaviour> source = managed::New<NativeBackedBehaviour>();
    managed::Ref<managed::Exception> exception;
    // The refusal shows in two ways: no object is returned and the exception is set.
    EXPECT_EQ(CallClone(source.Get(), &exception).Get(), nullptr);
    ASSERT_NE(exception.Get(), nullptr);
    EXPECT_EQ(exception->GetClass()->GetFullName(), "System.NotSupportedException");
    // The message carries the namespace and class given in Describe, so renaming the class there
    // changes this text.
    EXPECT_STREQ(managed::String::ToUTF8(exception->GetMessage().Get()).c_str(),
                 "Objects of class Tests.NativeBackedBehaviour hold native data of their own and cannot be copied member-wise.");
}

// Overrides nothing, so what the tests read from it are the defaults of PlayableAsset.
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
    // The entry takes the address of a double as an integer and writes through it, so the variable
    // must outlive the call. Starting at 0.0 makes a missing write visible.
    double duration = 0.0;
    pl::PlayableAsset::Internal_GetPlayableAssetDuration(asset.Get(), reinterpret_cast<intptr_t>(&duration));
    // Checks the sign too, since isinf is also true for negative infinity.
    EXPECT_TRUE(std::isinf(duration) && duration > 0.0);

    pl::Playable written;
    // Starts from a handle that is not null, so that the null playable found below must have been
    // written by the call.
    written.m_Handle = Handle(64, 2);
    pl::PlayableAsset::Internal_CreatePlayable(asset.Get(), pl::PlayableGraph{}, nullptr, reinterpret_cast<intptr_t>(&written));
    EXPECT_TRUE(written.Equals(pl::Playable::get_Null()));
}

TEST_F(PlayablesApiTest, MetadataWithContentAbIsSixteenBytesAndTheSnapshotCallbackFiresOnce)
{
    using Provider = mp::MemoryProfiler::MetadataProvider;
    // The provider is static, so the test clears it first. With none installed the message is an
    // empty array, not a header of zeros.
    mp::MemoryProfiler::SetMetadataProvider(nullptr);
    EXPECT_EQ(mp::MemoryProfiler::PrepareMetadata()->GetLength(), 0);
    mp::MemoryProfiler::SetMetadataProvider(
        Provider::Create([](managed::Ref<VeltoEngine::MemoryProfilerMetadata> data) { data->content = managed::String::Create("ab"); })
            .Get());
    const managed::Ref<managed::Array<uint8_t>> message = mp::MemoryProfiler::PrepareMetadata();
    const std::vector<uint8_t> bytes(message->begin(), message->end());
    // The leading 2 counts UTF-16 units, not bytes, and is stored low byte first. Then come two
    // bytes for each of the two characters and eight zero bytes for the parts left unset: 4 + 4 +
    // 8 = 16.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    mp::MemoryProfiler::SetMetadataProvider(nullptr);

    static int s_Calls = 0;
    // A function static is initialised only once per process, so it is set again for runs that
    // repeat the test.
    s_Calls = 0;
    mp::MemoryProfiler::SetSnapshotFinished(
        mp::MemoryProfiler::SnapshotFinishedCallback::Create([](managed::Ref<managed::String>, bool) { ++s_Calls; }).Get());
    mp::MemoryProfiler::FinalizeSnapshot(managed::String::Create("snap").Get(), true);
    // The second call finds no callback left: it is dropped once it has fired, and must be set
    // again for another snapshot.
    mp::MemoryProfiler::FinalizeSnapshot(managed::String::Create("snap").Get(), true);
    EXPECT_EQ(s_Calls, 1);
}
// The engine's answer through the registered internal call: alive while the
// node is at the handle's version with its lowest bit cleared.
TEST_F(PlayablesApiTest, AHandleIsValidWhileItsNodeIsAtItsVersionBarTheLowestBit)
{
    ::Playable node;
    // The node is the engine's own Playable, not the script struct of the same name. It is a
    // local, so its address stays good for all the rows below.
    const HPlayable native = node.GetPlayableHandle();
    const intptr_t address = reinterpret_cast<intptr_t>(native.node);
    // With a node at version 4, a handle at 5 passes because the lowest bit is ignored, while 6
    // fails. Flipping the top bit fails as well, so the other end of the version is compared too.
    // A null pointer is invalid whatever its version.
    const struct
    {
        pl::PlayableHandle handle;
        bool valid;
    } cases[] = {
        {Handle(address, native.version), true},      {Handle(address, native.version | 1u), true},
        {Handle(address, native.version + 2), false}, {Handle(address, native.version ^ 0x80000000u), false},
        {Handle(0, native.version), false},           {pl::PlayableHandle::get_Null(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.handle.IsValid(), c.valid) << c.handle.m_Handle << " " << c.handle.m_Version;
}

// A live handle's type is its playable's class; the null handle and a gone
// one raise the engine's two errors.
TEST_F(PlayablesApiTest, APlayablesTypeIsItsClassAndNullOrGoneHandlesRaise)
{
    ::Playable node;
    const HPlayable native = node.GetPlayableHandle();
    const pl::PlayableHandle live = Handle(reinterpret_cast<intptr_t>(native.node), native.version);
    const managed::Ref<managed::Type> type = live.GetPlayableType();
    ASSERT_NE(type, nullptr);
    // A node with no script class of its own reports the base Playable.
    EXPECT_EQ(type->GetTypeClass(), pl::Playable::StaticClass());
    EXPECT_TRUE(live.HasPlayableType<pl::Playable>());
    EXPECT_FALSE(live.HasPlayableType<pl::PlayableHandle>());

    EXPECT_EQ(apitest::CallAndCatch([] { pl::PlayableHandle::get_Null().GetPlayableType(); }),
              "System.ArgumentNullException: The Playable is null.");
    // Adds 2 rather than 1, because a change confined to the lowest bit would still count as the
    // same version.
    const pl::PlayableHandle gone = Handle(live.m_Handle, live.m_Version + 2);
    EXPECT_EQ(apitest::CallAndCatch([&] { gone.GetPlayableType(); }),
              "System.ArgumentException: The Playable is invalid. It has either been Disposed or was never created.");
}

// Output handles compare by pointer and version, with the boxed form only
// of their own type; outputs compare by their handles.
TEST_F(PlayablesApiTest, OutputHandlesCompareByPointerAndVersionAndOnlyWithBoxedOutputHandles)
{
    // The counterpart of Handle for outputs, kept apart because the two handle types must not
    // compare equal.
    const auto output = [](intptr_t node, uint32_t version)
    {
        pl::PlayableOutputHandle handle;
        handle.m_Handle = node;
        handle.m_Version = version;
        return handle;
    };
    // Equality uses the whole version: 2 and 3 differ here, although they differ only in the
    // lowest bit that the validity check on playable handles ignores.
    const struct
    {
        pl::PlayableOutputHandle a, b;
        bool equal;
    } cases[] = {
        {output(0, 0), pl::PlayableOutputHandle::get_Null(), true},
        {output(64, 2), output(64, 2), true},
        {output(64, 2), output(64, 3), false},
        {output(64, 2), output(128, 2), false},
    };
    for (const auto& c : cases)
    {
        // Each row goes through both operators, the typed Equals, the boxed Equals and the outputs
        // wrapping the handles, so the different ways to compare cannot drift apart.
        EXPECT_EQ(pl::PlayableOutputHandle::op_Equality(c.a, c.b), c.equal);
        EXPECT_EQ(pl::PlayableOutputHandle::op_Inequality(c.a, c.b), !c.equal);
        EXPECT_EQ(c.a.Equals(c.b), c.equal);
        EXPECT_EQ(c.a.Equals(managed::Box(c.b).Get()), c.equal);
        pl::PlayableOutput x, y;
        x.m_Handle = c.a;
        y.m_Handle = c.b;
        EXPECT_EQ(x.Equals(y), c.equal);
    }
    // The same pointer and version in a playable handle is another type.
    EXPECT_FALSE(output(64, 2).Equals(managed::Box(Handle(64, 2)).Get()));
    // A null object is simply unequal and raises nothing.
    EXPECT_FALSE(output(64, 2).Equals(nullptr));
}
// Missing texts count as empty: two zero lengths and no screenshot.
TEST_F(PlayablesApiTest, MetadataTakesEmptyTextsForMissingOnes)
{
    using Provider = mp::MemoryProfiler::MetadataProvider;
    // The provider runs but leaves the data as it got it, which differs from having no provider:
    // that yields an empty array.
    mp::MemoryProfiler::SetMetadataProvider(Provider::Create([](managed::Ref<VeltoEngine::MemoryProfilerMetadata>) {}).Get());
    const managed::Ref<managed::Array<uint8_t>> empty = mp::MemoryProfiler::PrepareMetadata();
    // Three 32-bit zeros, 3 * 4 = 12 bytes.
    EXPECT_EQ(std::vector<uint8_t>(empty->begin(), empty->end()), std::vector<uint8_t>(12, 0));

    mp::MemoryProfiler::SetMetadataProvider(nullptr);
}

TEST_F(PlayablesApiTest, TheMessageWritersPutLowBytesFirstAndRefuseAPositionPastTheEnd)
{
    const managed::Ref<managed::Array<uint8_t>> bytes = managed::NewArray<uint8_t>(6);
    // Writing at 1 fills bytes 1 to 4 and returns 5, the next free position. As 32 bits, -2 is
    // 0xFFFFFFFE, so 0xFE comes first; bytes 0 and 5 stay zero, showing that nothing spills over.
    EXPECT_EQ(mp::MemoryProfiler::PutInt32(bytes.Get(), 1, -2), 5);
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()), (std::vector<uint8_t>{0, 0xFE, 0xFF, 0xFF, 0xFF, 0}));
    // Position 3 would need bytes 3 to 6 and the last index is 5. The rfind from 0 tests for a
    // prefix, leaving the message text open.
    EXPECT_EQ(apitest::CallAndCatch([&] { mp::MemoryProfiler::PutInt32(bytes.Get(), 3, 7); }).rfind("System.IndexOutOfRangeException", 0),
              0u);
    // Null and empty texts write nothing and return the position unchanged. PutString writes no
    // length of its own, so the caller has to.
    EXPECT_EQ(mp::MemoryProfiler::PutString(bytes.Get(), 2, nullptr), 2);
    EXPECT_EQ(mp::MemoryProfiler::PutString(bytes.Get(), 2, managed::String::Create("").Get()), 2);
    const char16_t units[] = {0x263A};
    // One unit at position 4 takes the last two bytes exactly, and the returned 6 equals the
    // array's length: ending at the end is allowed.
    EXPECT_EQ(mp::MemoryProfiler::PutString(bytes.Get(), 4, managed::String::CreateFromUTF16(units, 1).Get()), 6);
    EXPECT_EQ((*bytes)[4], 0x3A);
    EXPECT_EQ((*bytes)[5], 0x26);
}
} // namespace
