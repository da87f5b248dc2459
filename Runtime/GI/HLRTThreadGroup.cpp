/*
 * Runs GI work on a fixed set of worker threads, each with its own slot holding a task and two
 * semaphores. RunTasks fills each slot, signals start and waits for done; the worker loop runs the
 * task and signals back. CreateThreads must come before RunTasks, and DestroyThreads wakes idle
 * workers so that they can quit.
 */
#include "Runtime/GI/HLRTThreadGroup.h"

#include <algorithm>

#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

// 8 processors at 25 percent give 2 workers; 4 at 20 percent give 0.8, which is truncated to 0 and
// raised to 1.
int32_t ComputeGIWorkerCount(int32_t processorCount, int32_t usagePercent)
{
    const float share = std::clamp(static_cast<float>(usagePercent) / 100.0f, 0.0f, 1.0f);
    int32_t count = static_cast<int32_t>(static_cast<float>(processorCount) * share);
    count = std::min(count, processorCount);
    return count > 1 ? count : 1;
}

int32_t ComputeGIWorkerCount(int32_t processorCount)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return ComputeGIWorkerCount(processorCount, settings != nullptr ? settings->GetTierSettings().realtimeGICPUUsage : 0);
}

void RunGIWorkerTask(Enlighten::ThreadTask& task)
{
    if (task.m_Worker == nullptr)
        return;
    // The stop test comes after a piece, so one piece is tried even when a stop is already asked
    // for.
    while (task.m_Worker->RunNextPiece(task.m_WorkerIndex) && (task.m_Stop == nullptr || !task.m_Stop->ShouldStop()))
    {
    }
}

namespace
{
void* GIWorkerThreadMain(void* userData)
{
    HLRTThreadGroup::WorkerSlot& slot = *static_cast<HLRTThreadGroup::WorkerSlot*>(userData);
    slot.thread->SetPriority(kBelowNormalPriority);
    PrintConsole("  Thread -> id: %llx -> priority: %d \n", static_cast<unsigned long long>(slot.thread->GetThreadID()),
                 static_cast<int>(kBelowNormalPriority));
    while (!slot.thread->IsQuitSignaled())
    {
        slot.start.WaitForSignal();
        // DestroyThreads signals start without setting a task, so quitting is checked again right
        // after waking.
        if (slot.thread->IsQuitSignaled())
            break;
        if (slot.task != nullptr)
            RunGIWorkerTask(*slot.task);
        slot.task = nullptr;
        // The start semaphore is reset before done is signalled. The other way round, RunTasks
        // could return and signal start for the next batch, only for this reset to erase it and
        // leave the worker asleep.
        slot.start.Reset();
        slot.done.Signal();
    }
    return nullptr;
}
} // namespace

HLRTThreadGroup* HLRTThreadGroup::CreateThreadGroup(int32_t threadCount)
{
    return new HLRTThreadGroup(std::max(threadCount, 1));
}

void HLRTThreadGroup::Release()
{
    delete this;
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    DestroyThreads();
}

void HLRTThreadGroup::CreateThreads()
{
    DestroyThreads();
    m_Threads.assign(static_cast<size_t>(m_ThreadCount), nullptr);
    m_Slots.assign(static_cast<size_t>(m_ThreadCount), nullptr);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        m_Threads[static_cast<size_t>(i)] = new Thread();
        WorkerSlot* slot = new WorkerSlot();
        slot->start.Create();
        slot->done.Create();
        m_Slots[static_cast<size_t>(i)] = slot;
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        WorkerSlot& slot = *m_Slots[static_cast<size_t>(i)];
        slot.task = nullptr;
        // The worker reads slot.thread as soon as it runs, so the slot must be complete before
        // Run.
        slot.thread = m_Threads[static_cast<size_t>(i)];
        slot.start.Reset();
        slot.thread->SetName("EnlightenWorker");
        slot.thread->Run(&GIWorkerThreadMain, &slot);
    }
}

void HLRTThreadGroup::DestroyThreads()
{
    for (WorkerSlot* slot : m_Slots)
        if (slot != nullptr && slot->thread != nullptr)
        {
            // Quit is set before the wake-up, since a worker woken first could see no quit and
            // wait again. Only after the join may the thread and its slot be deleted.
            slot->thread->SignalQuit();
            slot->start.Signal();
            slot->thread->WaitForExit();
        }
    for (Thread*& thread : m_Threads)
    {
        delete thread;
        thread = nullptr;
    }
    for (WorkerSlot*& slot : m_Slots)
    {
        if (slot != nullptr)
        {
            slot->start.Release();
            slot->done.Release();
        }
        delete slot;
        slot = nullptr;
    }
}

void HLRTThreadGroup::RunTasks(Enlighten::ThreadTask* tasks)
{
    if (tasks == nullptr || m_Slots.size() != static_cast<size_t>(m_ThreadCount))
        return;
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        WorkerSlot& slot = *m_Slots[static_cast<size_t>(i)];
        slot.task = &tasks[i];
        // Cleared before the worker starts, since a quick worker might otherwise finish first and
        // lose its signal, leaving the wait below stuck.
        slot.done.Reset();
        slot.start.Signal();
    }
    for (int32_t i = 0; i < m_ThreadCount; ++i)
        m_Slots[static_cast<size_t>(i)]->done.WaitForSignal();
}
