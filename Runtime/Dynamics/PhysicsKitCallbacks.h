#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Host/PhysicsKit/PhysicsKit.h"

// The engine's side of the physics kit: the allocator, the error stream, the
// CPU dispatcher that runs the kit's tasks as engine jobs, and the completion
// task a step waits on. All of them, with the kit's own objects, live in the
// process-wide PhysicsSdk.

// Every kit allocation: 16-byte aligned, under the "Physics" label; running out
// of memory stops the process.
class NovodexAllocator final : public physkit::AllocatorCallback
{
public:
    void* Allocate(size_t size, const char* typeName, const char* file, int line) override;
    void Deallocate(void* ptr) override;
};

// The kit's reports, into the log with the prefix "[Physics.PhysX] ". Debug and
// performance warnings are dropped; debug information is logged twice: once as
// a plain message, once as an error like every other report.
class ErrorStream final : public physkit::ErrorCallback
{
public:
    static constexpr size_t kMessageBufferSize = 10240;

    void ReportError(uint32_t code, const char* message, const char* file, int line) override;
};

// One engine job per submitted task: the job runs the task, then releases it.
// Without a job system the task runs on the submitting thread.
class PhysxJobDispatcher final : public physkit::CpuDispatcher
{
public:
    void SubmitTask(physkit::BaseTask& task) override;
    // The job system's worker threads plus the thread that waits on the step.
    uint32_t GetWorkerCount() const override;
};

// The task a step's simulate runs last: it only raises its done flag, which the
// waiting main thread polls while it runs queued jobs itself. The flag goes up
// once the dispatcher has released the task as well, so that the waiting
// thread may prepare it for the next step at once.
class CompletionTask : public physkit::LightCpuTask
{
public:
    // Stores the scene and its task manager, one reference, no continuation,
    // and clears the done flag.
    void Prepare(physkit::Scene& scene);
    void Run() override;
    void Release() override;
    const char* GetName() const override { return "Completion Task"; }

    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    physkit::Scene* GetScene() const { return m_Scene; }

private:
    physkit::Scene* m_Scene = nullptr;
    bool m_Ran = false;
    std::atomic<bool> m_Done{false};
};

// The kit's process-wide objects with the three callbacks they were made with.
// The system makes no visual debugger: its transport is never connected.
struct PhysicsSdk
{
    PhysxJobDispatcher dispatcher;
    ErrorStream errorStream;
    NovodexAllocator allocator;
    physkit::Foundation* foundation = nullptr;
    physkit::Physics* physics = nullptr;
    physkit::Cooking* cooking = nullptr;
    physkit::VisualDebuggerTransport* visualDebuggerTransport = nullptr;
    physkit::VisualDebugger* visualDebugger = nullptr;
};

// Created on first use under the "Physics" label, 16-byte aligned.
PhysicsSdk& GetPhysicsSdk();
// The kit's physics object; null before the class start-up and after shut-down.
physkit::Physics* GetKitPhysics();
