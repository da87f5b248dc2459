/*
 * Keeps messages sent by name from any thread in one bounded, mutex-guarded queue until the main
 * thread delivers them. Queueing copies the three texts into the queue, so the caller's buffers
 * need not outlive the call. Delivery takes the whole batch out under the lock, then finds the
 * targets and calls the scripts with the lock released, so a receiver can queue again without a
 * deadlock. The overflow flag shares the lock with the messages, and delivery and clearing both
 * reset it.
 */
#include "Runtime/Mono/ScriptComponent/ScriptMessageQueue.h"

#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
struct QueuedScriptMessage
{
    std::string objectName;
    std::string methodName;
    std::string text;
};

struct ScriptMessageQueue
{
    std::mutex lock;
    std::deque<QueuedScriptMessage> messages;
    // Set by the first drop since the last delivery.
    bool reportedOverflow = false;
};

// Made on first use and kept for the process: plug-in threads may queue
// while the engine shuts down.
ScriptMessageQueue& Queue()
{
    static ScriptMessageQueue* queue = new ScriptMessageQueue();
    return *queue;
}

const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

bool QueueScriptMessage(const char* objectName, const char* methodName, const char* text)
{
    ScriptMessageQueue& queue = Queue();
    // Decided under the lock, acted on after it: a log hook that queues a message would otherwise
    // block on a mutex its own thread holds.
    bool report = false;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        if (queue.messages.size() < kScriptMessageQueueCapacity)
        {
            queue.messages.push_back({TextOrEmpty(objectName), TextOrEmpty(methodName), TextOrEmpty(text)});
            return true;
        }
        // With 4096 messages waiting, the 4097th turns the flag on and logs; the 4098th finds it
        // on and is dropped silently.
        report = !queue.reportedOverflow;
        queue.reportedOverflow = true;
    }
    if (report)
        ErrorString(Format("SendMessage: the message queue holds %zu messages: dropping %s.%s and further messages until the next delivery.",
                           kScriptMessageQueueCapacity, TextOrEmpty(objectName), TextOrEmpty(methodName))
                        .c_str());
    return false;
}

void DeliverQueuedScriptMessages()
{
    std::deque<QueuedScriptMessage> messages;
    {
        ScriptMessageQueue& queue = Queue();
        std::lock_guard<std::mutex> guard(queue.lock);
        // The local deque is empty, so the swap also empties the shared queue, without copying a
        // message.
        messages.swap(queue.messages);
        queue.reportedOverflow = false;
    }
    for (const QueuedScriptMessage& message : messages)
    {
        // Looked up for each message, since an earlier receiver may have made, renamed or
        // destroyed the object this one names.
        Transform* found = FindActiveTransformWithPath(message.objectName.c_str());
        GameObject* target = found != nullptr ? found->GetGameObjectPtr() : nullptr;
        if (target == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", message.objectName.c_str());
            continue;
        }
        managed::Ref<managed::String> argument = managed::String::Create(message.text.c_str());
        if (!SendScriptMessage(*target, message.methodName.c_str(), argument.Get()))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", message.objectName.c_str(), message.methodName.c_str());
    }
}

size_t GetQueuedScriptMessageCount()
{
    ScriptMessageQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    return queue.messages.size();
}

void ClearQueuedScriptMessages()
{
    ScriptMessageQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.messages.clear();
    queue.reportedOverflow = false;
}
