#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Host/iOS/Object.h"

class Thread;

namespace ios
{

// A serial queue: one engine thread, named after the queue, runs the
// operations one at a time in the order they were added. Destroying the queue
// lets the operations already added finish, then ends the thread.
class OperationQueue : public Object
{
public:
    explicit OperationQueue(std::string name);
    ~OperationQueue() override;

    const std::string& Name() const { return m_Name; }
    // Any thread.
    void AddOperation(std::function<void()> operation);
    // Blocks until every operation added so far has run. Not from the queue's
    // own thread (that would wait for itself; it returns at once instead).
    void WaitUntilAllOperationsAreFinished();
    size_t OperationCount() const;
    // The queue whose thread is running the caller, or null.
    static OperationQueue* Current();

private:
    static void* WorkerEntry(void* queue);
    void WorkerLoop();

    std::string m_Name;
    std::unique_ptr<Thread> m_Thread;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::function<void()>> m_Pending;
    size_t m_Running = 0;
    bool m_Quit = false;
};

} // namespace ios
