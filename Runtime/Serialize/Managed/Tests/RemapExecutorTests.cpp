/*
 * Checks how a PPtrRemapTransfer walks the reference fields of managed instances and hands their
 * ids to a functor. The fixture creates three native assets, and the tests put wrappers of them
 * into the fields of a managed subject. The Remap helper runs one transfer over that subject,
 * after which the tests compare the recorded ids and the fields left behind. The write-back switch
 * decides whether returned ids are stored, so results are checked with it off and on. The callback
 * counters are static and need a reset before each run.
 */
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Serialize/Managed/Tests/ManagedSerializeTestSupport.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

namespace mstest
{
namespace
{
// Maps one id to another and records every id it is handed.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    RecordingFunctor(InstanceID from, InstanceID to) : m_From(from), m_To(to) {}
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
    {
        // Duplicates and null ids (0) are recorded too, since the tests compare the exact order of
        // visits.
        seen.push_back(instanceID);
        return instanceID == m_From ? m_To : instanceID;
    }
    std::vector<InstanceID> seen;

private:
    InstanceID m_From;
    InstanceID m_To;
};

// Walks the instance by its run-time class with a transfer made for this call only. The functor
// belongs to the caller, so ids recorded in one call are still in it at the next.
void Remap(managed::Object* instance, GenerateIDFunctor& functor, bool writeBack, TransferFlags flags = kNoTransferFlags)
{
    PPtrRemapTransfer transfer(flags, writeBack);
    transfer.SetGenerateIDFunctor(&functor);
    TransferManagedObject(transfer, instance, instance->GetClass(), nullptr);
}

class RemapExecutorTest : public ManagedSerializeTest
{
protected:
    void SetUp() override
    {
        ManagedSerializeTest::SetUp();
        // The loop variable is a reference to the pointer, so the new asset lands in m_Assets and
        // not in a copy.
        for (TestAsset*& asset : m_Assets)
            asset = CreateObjectFromCode<TestAsset>();
    }
    void TearDown() override
    {
        for (TestAsset* asset : m_Assets)
            Object::DeleteInstance(asset);
    }

    // The tests compare wrappers by pointer, which works because a live asset gives back the
    // wrapper it already has.
    Ref<EngineTestAsset> Wrapper(int index) const
    {
        return managed::Cast<EngineTestAsset>(GetOrCreateScriptingWrapper(m_Assets[index]).Get());
    }
    InstanceID ID(int index) const { return m_Assets[index]->GetInstanceID(); }

    // A, B and C.
    TestAsset* m_Assets[3] = {};
};

TEST_F(RemapExecutorTest, EveryReferenceToTheMappedObjectIsRewrittenAndNothingElse)
{
    Ref<RemapAll> subject = managed::New<RemapAll>();
    subject->single = Wrapper(0);
    // Element 1 stays null, so the walk also meets a null reference inside an array.
    subject->many = managed::NewArray<Ref<EngineTestAsset>>(3);
    (*subject->many)[0] = Wrapper(2);
    (*subject->many)[2] = Wrapper(0);
    subject->listed = managed::New<List<Ref<EngineTestAsset>>>();
    subject->listed->Add(Wrapper(0));
    subject->holder = managed::New<ReferenceHolder>();
    subject->holder->asset = Wrapper(0);
    subject->holders = managed::NewArray<Ref<ReferenceHolder>>(2);
    (*subject->holders)[1] = managed::New<ReferenceHolder>();
    (*subject->holders)[1]->asset = Wrapper(0);
    subject->other = Wrapper(2);
    subject->number = 7;

    RecordingFunctor functor(ID(0), ID(1));
    Remap(subject.Get(), functor, false);
    EXPECT_EQ(subject->single.Get(), Wrapper(0).Get()) << "nothing is stored without write-back";
    // In field order: single gives A, many gives C, 0, A, listed and holder give A each, holders
    // gives 0 for its null element and then A, and other gives C. This must be checked before the
    // second Remap, which appends to the same list.
    EXPECT_EQ(functor.seen, (std::vector<InstanceID>{ID(0), ID(2), 0, ID(0), ID(0), ID(0), 0, ID(0), ID(2)}));

    Remap(subject.Get(), functor, true);
    EXPECT_EQ(subject->single.Get(), Wrapper(1).Get());
    EXPECT_EQ((*subject->many)[0].Get(), Wrapper(2).Get());
    EXPECT_FALSE((*subject->many)[1]);
    EXPECT_EQ((*subject->many)[2].Get(), Wrapper(1).Get());
    EXPECT_EQ(subject->listed->GetItem(0).Get(), Wrapper(1).Get());
    EXPECT_EQ(subject->holder->asset.Get(), Wrapper(1).Get());
    ASSERT_TRUE((*subject->holders)[0]) << "null elements of nested arrays get instances";
    EXPECT_EQ((*subject->holders)[1]->asset.Get(), Wrapper(1).Get());
    EXPECT_EQ(subject->other.Get(), Wrapper(2).Get());
    EXPECT_EQ(subject->number, 7);
    ASSERT_TRUE(subject->empty) << "write-back stores an empty array for a null one";
    EXPECT_EQ(subject->empty->GetLength(), 0);
}

TEST_F(RemapExecutorTest, ReferencesToDestroyedObjectsBecomeNullWithoutWriteBack)
{
    Ref<RemapAll> subject = managed::New<RemapAll>();
    TestAsset* doomed = CreateObjectFromCode<TestAsset>();
    subject->single = managed::Cast<EngineTestAsset>(GetOrCreateScriptingWrapper(doomed).Get());
    // The managed wrapper outlives its native asset, so single still holds a wrapper when the walk
    // starts.
    Object::DeleteInstance(doomed);
    // With none mapped to none the functor returns what it gets, so it cannot be the cause of the
    // null expected below.
    RecordingFunctor functor(kInstanceIDNone, kInstanceIDNone);
    Remap(subject.Get(), functor, false);
    EXPECT_FALSE(subject->single);
    EXPECT_FALSE(subject->empty) << "without write-back a null array stays null";
}

TEST_F(RemapExecutorTest, CallbacksFollowWriteBackAndTheFlags)
{
    struct Case
    {
        bool writeBack;
        TransferFlags flags;
        int before;
        int after;
    };
    // The before callback runs with and without write-back, the after callback only with it. The
    // flag holds back the before callback alone, so the third case still expects one after call.
    const Case cases[] = {
        {false, kNoTransferFlags, 1, 0},
        {true, kNoTransferFlags, 1, 1},
        {true, kDontCallSerializationCallbacks, 0, 1},
    };
    for (const Case& test : cases)
    {
        Ref<CallbackWithReference> subject = managed::New<CallbackWithReference>();
        subject->asset = Wrapper(0);
        CallbackBase::s_Before = CallbackBase::s_After = 0;
        RecordingFunctor functor(ID(0), ID(1));
        Remap(subject.Get(), functor, test.writeBack, test.flags);
        EXPECT_EQ(CallbackBase::s_Before, test.before) << test.writeBack << " " << test.flags;
        EXPECT_EQ(CallbackBase::s_After, test.after) << test.writeBack << " " << test.flags;
        // Holding a callback back does not stop the walk: the one reference is visited once in
        // each case.
        EXPECT_EQ(functor.seen.size(), 1u);
    }
}

TEST_F(RemapExecutorTest, ClassesWithoutReferencesRunNoCommand)
{
    EXPECT_TRUE(BuildTestList(BoolInt::StaticClass(), kRemapKey).commands.empty());
    Ref<AllRows> rows = managed::New<AllRows>();
    RecordingFunctor functor(kInstanceIDNone, kInstanceIDNone);
    Remap(rows.Get(), functor, true);
    // Only the two reference fields are handed over (the array is null, so
    // it has no element).
    EXPECT_EQ(functor.seen, (std::vector<InstanceID>{0}));
    ASSERT_TRUE(rows->assets);
    EXPECT_FALSE(rows->aInt) << "number arrays are not visited";
}
} // namespace
} // namespace mstest
