/*
 * Connects the physics kit to the engine: its memory comes from the engine's allocator, its
 * reports go to the log and its tasks run as jobs. A step ends through CompletionTask: Prepare
 * clears the done flag beforehand, Run notes that the task ran, and Release raises the flag for
 * the polling thread.
 */
#include "Runtime/Dynamics/PhysicsKitCallbacks.h"

#include <cstdio>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

void* NovodexAllocator::Allocate(size_t size, const char* typeName, const char* file, int line)
{
    (void)typeName;
    return AllocateMemory(size, 16, kMemPhysics, kAllocateOptionNone, file, line);
}

void NovodexAllocator::Deallocate(void* ptr)
{
    FreeMemory(ptr, kMemPhysics);
}

void ErrorStream::ReportError(uint32_t code, const char* message, const char* file, int line)
{
    if (code == physkit::kErrorDebugWarning || code == physkit::kErrorPerfWarning)
        return;
    // Longer text is cut: prefix and message share 10239 characters plus the terminator.
    char text[kMessageBufferSize];
    std::snprintf(text, sizeof(text), "[Physics.PhysX] %s", message != nullptr ? message : "");

    if (code == physkit::kErrorDebugInfo)
    {
        LogRecord plain;
        plain.message = text;
        plain.mode = kLogModeLog;
        EmitLogRecord(plain);
    }
    LogRecord error;
    error.message = text;
    error.file = file != nullptr ? file : "";
    error.line = line;
    error.mode = kLogModeError;
    EmitLogRecord(error);
}

namespace
{
void RunKitTaskJob(void* userData)
{
    physkit::BaseTask& task = *static_cast<physkit::BaseTask*>(userData);
    task.Run();
    task.Release();
}
} // namespace

void PhysxJobDispatcher::SubmitTask(physkit::BaseTask& task)
{
    // The completion task is what the step waits on, so nobody keeps this fence.
    JobFence fence;
    // The job gets only the task's address, so the task must live until RunKitTaskJob has released
    // it.
    ScheduleJob(fence, &RunKitTaskJob, &task);
    fence.Clear();
}

uint32_t PhysxJobDispatcher::GetWorkerCount() const
{
    return static_cast<uint32_t>(GetJobWorkerThreadCount()) + 1;
}

void CompletionTask::Prepare(physkit::Scene& scene)
{
    m_Scene = &scene;
    SetContinuation(*scene.GetTaskManager(), nullptr);
    m_Ran = false;
    m_Done.store(false, std::memory_order_release);
}

void CompletionTask::Run()
{
    // A plain bool will do: the release store in Release publishes it to the thread that polls
    // IsDone.
    m_Ran = true;
}

void CompletionTask::Release()
{
    LightCpuTask::Release();
    // Raised last: the releasing thread touches the task no more.
    m_Done.store(m_Ran, std::memory_order_release);
}

namespace
{
RuntimeStatic<PhysicsSdk> s_PhysicsSdk(kMemPhysics, 16, "Physics", "PhysicsSdk");
}

PhysicsSdk& GetPhysicsSdk()
{
    return *s_PhysicsSdk;
}

physkit::Physics* GetKitPhysics()
{
    // Testing IsCreated first keeps a mere query from creating the PhysicsSdk.
    return s_PhysicsSdk.IsCreated() ? s_PhysicsSdk->physics : nullptr;
}
