/*
 * Checks the completion callback and the reference count of AsyncOperation by writing each event
 * to a shared journal. The test operation logs its destruction, and the two callbacks log their
 * calls with the text passed as user data, so comparing the journal proves both which calls ran
 * and their order. SetUp empties the journal, since it lives across tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/PreloadManager/AsyncOperation.h"
#include "Runtime/PreloadManager/Tests/LoadingTestClasses.h"

namespace
{
std::vector<std::string> s_AsyncJournal;

class JournalOperation final : public AsyncOperation
{
public:
    explicit JournalOperation(MemLabelId label) : AsyncOperation(label) {}
    ~JournalOperation() override { s_AsyncJournal.push_back("destroyed"); }
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.5f; }
};

// Reads userData as text, so the tests pass a null-terminated array that lives until the callbacks
// have run.
int JournalCompletion(Object* target, void* userData)
{
    s_AsyncJournal.push_back(std::string("completion ") + static_cast<const char*>(userData) + (target != nullptr ? " with target" : ""));
    return 0;
}

void JournalCleanup(void* userData)
{
    s_AsyncJournal.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}

class AsyncOperationTest : public ::testing::Test
{
protected:
    void SetUp() override { s_AsyncJournal.clear(); }

    // The caller receives the operation with a reference count of one and must balance it with
    // Release.
    static JournalOperation* Make() { return NewAsyncOperation<JournalOperation>(kMemDefault); }
};

TEST_F(AsyncOperationTest, TheWaiterRunsOnceAndItsCleanupAfterIt)
{
    PersistentTestObject* target = CreateObjectFromCode<PersistentTestObject>();
    JournalOperation* operation = Make();
    char waiter[] = "waiter";
    operation->SetCompletionCallback(&JournalCompletion, target, waiter, &JournalCleanup);
    EXPECT_TRUE(operation->HasCompletionCallback());
    operation->InvokeCompletion();
    // The first call used up the waiter, so this one must add nothing to the journal.
    operation->InvokeCompletion();
    EXPECT_FALSE(operation->HasCompletionCallback());
    EXPECT_EQ(s_AsyncJournal, (std::vector<std::string>{"completion waiter with target", "cleanup waiter"}));
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->Release();
    Object::DeleteInstance(target);
}

TEST_F(AsyncOperationTest, AWaiterWhoseTargetIsGoneIsSkippedButCleanedUp)
{
    PersistentTestObject* target = CreateObjectFromCode<PersistentTestObject>();
    JournalOperation* operation = Make();
    char waiter[] = "orphan";
    operation->SetCompletionCallback(&JournalCompletion, target, waiter, &JournalCleanup);
    // The target dies before the operation completes. The completion must then be skipped, yet the
    // cleanup still runs so that the user data can be freed.
    Object::DeleteInstance(target);
    operation->InvokeCompletion();
    EXPECT_EQ(s_AsyncJournal, (std::vector<std::string>{"cleanup orphan"}));
    operation->Release();
}

TEST_F(AsyncOperationTest, CancellingRunsOnlyTheCleanupAndNothingWithoutAWaiter)
{
    JournalOperation* operation = Make();
    operation->CancelCompletion();
    EXPECT_TRUE(s_AsyncJournal.empty());
    char waiter[] = "dropped";
    operation->SetCompletionCallback(&JournalCompletion, nullptr, waiter, &JournalCleanup);
    // The first cancel runs the cleanup and forgets the waiter, so the second cancel and the later
    // invoke find nothing to do.
    operation->CancelCompletion();
    operation->CancelCompletion();
    operation->InvokeCompletion();
    EXPECT_EQ(s_AsyncJournal, (std::vector<std::string>{"cleanup dropped"}));

    operation->SetCompletionCallback(&JournalCompletion, nullptr, waiter, &JournalCleanup);
    // Setting a null callback drops the waiter without running its cleanup, so whoever clears it
    // keeps charge of the user data.
    operation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
    operation->CancelCompletion();
    EXPECT_EQ(s_AsyncJournal.size(), 1u) << "a cleared waiter is not cleaned up by the operation";
    operation->Release();
}

TEST_F(AsyncOperationTest, TheLastReleaseDestroysTheOperation)
{
    JournalOperation* operation = Make();
    operation->Retain();
    operation->Release();
    EXPECT_TRUE(s_AsyncJournal.empty());
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(operation->GetMemoryLabel().identifier, kMemDefault.identifier);
    operation->Release();
    EXPECT_EQ(s_AsyncJournal, (std::vector<std::string>{"destroyed"}));
}
} // namespace
