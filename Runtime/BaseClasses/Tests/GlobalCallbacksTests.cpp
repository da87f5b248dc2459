/*
 * Exercises process-wide callback lists, the numbered engine hook slots, and the handles that tie
 * an object to its scripting wrapper. Callbacks here are plain functions, so they record into
 * file-level variables that a test resets before it registers them. The handle tests route handle
 * requests to a recorder through a scoped override, then compare the recorded calls with the state
 * of the holder. Wrappers are invented addresses that the tests only compare, so no scripting
 * runtime is needed.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineHooks.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::vector<SceneHandle> s_SceneCalls;
void RecordActiveSceneChange(SceneHandle previous, SceneHandle next)
{
    // Both handles go into one flat list, two entries per call. Invoke(-1, 42) leaves {-1, 42},
    // and a further delivery would make four entries, so one comparison also shows that nothing
    // arrived after unregistering.
    s_SceneCalls.push_back(previous);
    s_SceneCalls.push_back(next);
}

TEST(GlobalCallbacks, ListsStartEmptyAndRunWhatIsRegistered)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_EQ(callbacks.graphicsCapsReady.GetCount(), 0u);
    EXPECT_EQ(callbacks.visibleRenderersType13.GetCount(), 0u);

    s_SceneCalls.clear();
    ASSERT_TRUE(ActiveSceneChangedCallbacks::Register(&RecordActiveSceneChange));
    callbacks.activeSceneChanged.Invoke(-1, 42);
    ActiveSceneChangedCallbacks::Unregister(&RecordActiveSceneChange);
    callbacks.activeSceneChanged.Invoke(1, 2);
    EXPECT_EQ(s_SceneCalls, (std::vector<SceneHandle>{-1, 42}));
}

int s_LogHookCalls = 0;
void CountLogRecords(void*, const LogRecord&, LogType, bool)
{
    ++s_LogHookCalls;
}

TEST(GlobalCallbacks, LogMessageListIsTheLogsListenerList)
{
    LogCapture quiet;
    s_LogHookCalls = 0;
    GetGlobalCallbacks().logMessage.Register(&CountLogRecords, nullptr);
    LogString("heard");
    // Unregister gets the same function and user data pair as Register. The second LogString must
    // then leave the count at 1.
    GetGlobalCallbacks().logMessage.Unregister(&CountLogRecords, nullptr);
    LogString("not heard");
    EXPECT_EQ(s_LogHookCalls, 1);
}

void EngineHookForTest(int* value)
{
    *value = 5;
}

TEST(EngineHooks, SlotsStartNullAndHoldTheirFunction)
{
    // Needs every slot to be null on entry, which is why the test puts slot 237 back to null once
    // it has used it.
    for (int slot = 0; slot < kEngineHookCount; ++slot)
        EXPECT_EQ(GetEngineHook(slot), nullptr);
    SetEngineHookAs(237, &EngineHookForTest);
    int value = 0;
    // The cast has to name the signature the function was stored with, because calling through a
    // different function pointer type is undefined behaviour.
    GetEngineHookAs<void (*)(int*)>(237)(&value);
    EXPECT_EQ(value, 5);
    SetEngineHook(237, nullptr);
    LogCapture log;
    // 237 is accepted above and 238 is refused with one error, so the two calls pin the upper
    // bound of the slots.
    SetEngineHook(238, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError), 1u);
    EXPECT_EQ(GetEngineHook(-1), nullptr);
}

// Records the handle operations an object asks of the scripting bridge.
class RecordingHandles : public IScriptingObjectHandles
{
public:
    uint32_t NewHandle(ScriptingObjectPtr object, bool weak) override
    {
        created.push_back(object);
        weakFlags.push_back(weak);
        // The size is taken after the push, so handles run 1, 2, 3 and so on. Freed numbers are
        // not handed out again, which lets a test tell a second acquisition from the first.
        return static_cast<uint32_t>(created.size());
    }
    void FreeHandle(uint32_t handle) override { freed.push_back(handle); }
    void ClearCachedPtr(ScriptingObjectPtr wrapper) override { cleared.push_back(wrapper); }

    std::vector<ScriptingObjectPtr> created, cleared;
    std::vector<bool> weakFlags;
    std::vector<uint32_t> freed;
};

TEST(ScriptingObjectHandle, ObjectHoldsItsWrapperStronglyAndReleasesIt)
{
    EnsureObjectModelForTests();
    RecordingHandles handles;
    // Declared after the recorder, so the override ends before the recorder it points to is
    // destroyed.
    Seam<IScriptingObjectHandles>::ScopedOverride handlesSeam(&handles);
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    EXPECT_FALSE(asset->GetScriptingObjectHandle().HasTarget());
    EXPECT_FALSE(asset->ManagesOwnScriptingObject());

    auto* wrapper = reinterpret_cast<ScriptingObjectPtr>(uintptr_t(0x3000));
    asset->SetCachedScriptingObject(wrapper);
    EXPECT_EQ(asset->GetScriptingObjectHandle().handle, 1);
    EXPECT_EQ(asset->GetScriptingObjectHandle().mode, kScriptingHandleStrongPinned);
    EXPECT_EQ(asset->GetScriptingObjectHandle().GetStrongObject(), wrapper);
    EXPECT_EQ(handles.weakFlags, std::vector<bool>{false});

    // Setting null does two things at the bridge: the wrapper's cached pointer is cleared and
    // handle 1 is freed. The mode also returns to none.
    asset->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(handles.cleared, std::vector<ScriptingObjectPtr>{wrapper});
    EXPECT_EQ(handles.freed, std::vector<uint32_t>{1});
    EXPECT_FALSE(asset->GetScriptingObjectHandle().HasTarget());
    EXPECT_EQ(asset->GetScriptingObjectHandle().mode, kScriptingHandleNone);

    // Destroying the object lets go of its wrapper.
    asset->SetCachedScriptingObject(wrapper);
    // The second wrapper got handle 2. Deletion has to happen while the override is in place, so
    // that the clear and the free reach the recorder.
    Object::DeleteInstance(asset);
    EXPECT_EQ(handles.cleared, (std::vector<ScriptingObjectPtr>{wrapper, wrapper}));
    EXPECT_EQ(handles.freed, (std::vector<uint32_t>{1, 2}));
}

TEST(ScriptingObjectHandle, WeakHoldersCacheNothingAndReleaseTwiceHarmlessly)
{
    RecordingHandles handles;
    Seam<IScriptingObjectHandles>::ScopedOverride handlesSeam(&handles);
    auto* object = reinterpret_cast<ScriptingObjectPtr>(uintptr_t(0x4000));
    {
        ScriptingObjectHandle holder;
        holder.AcquireWeak(object);
        EXPECT_EQ(holder.handle, 1);
        EXPECT_EQ(holder.mode, kScriptingHandleWeak);
        EXPECT_EQ(holder.cachedObject, nullptr);
        EXPECT_EQ(holder.GetStrongObject(), nullptr);
        holder.Release();
        // The first release left the handle invalid, so this one asks the bridge for nothing and
        // the freed list stays {1}.
        holder.Release();
        EXPECT_EQ(handles.freed, std::vector<uint32_t>{1});
        EXPECT_EQ(holder.handle, kScriptingHandleInvalid);

        // A strong acquire of null still sets the mode, so the mode alone does not tell whether
        // there is a target; HasTarget does.
        holder.AcquireStrong(nullptr);
        EXPECT_FALSE(holder.HasTarget());
        EXPECT_EQ(holder.mode, kScriptingHandleStrongPinned);
        EXPECT_EQ(holder.GetStrongObject(), nullptr);
    }
    // One entry for the whole test: the weak acquire asked for a handle, the strong acquire of
    // null did not.
    EXPECT_EQ(handles.weakFlags, std::vector<bool>{true});
}
} // namespace
