#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Host/iOS/Object.h"
#include "Host/iOS/Value.h"

namespace ios
{

struct Notification
{
    std::string name;
    Ref<Object> object;
    Ref<Dictionary> userInfo;
};

// Observers are kept by owner: the owner removes all of its observers at once
// (as it must before it goes away). An observer with an object filter hears
// only posts with that object. Posting calls the observers in the order they
// were added, synchronously, on the posting thread; an observer added during
// a post hears from the next post on, one removed during a post is not called
// again. Any thread may add, remove and post.
class NotificationCenter
{
public:
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    void AddObserver(const void* owner, const std::string& name, const Object* objectFilter, Observer observer);
    void RemoveObserver(const void* owner);
    void RemoveObserver(const void* owner, const std::string& name);
    size_t ObserverCount(const void* owner) const;

    void Post(const std::string& name, const Ref<Object>& object = nullptr, const Ref<Dictionary>& userInfo = nullptr);

    void Reset();

private:
    struct Entry
    {
        const void* owner;
        std::string name;
        const Object* objectFilter;
        std::shared_ptr<Observer> observer;
    };
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

} // namespace ios
