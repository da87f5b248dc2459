/*
 * Delivers named notifications to registered callbacks. Adding, removing and counting work on one
 * list of entries under one mutex. A post copies the matching entries while it holds the lock,
 * then calls them one by one with the lock released, so a callback may itself add, remove, count
 * or post. Since the copy can go stale meanwhile, each entry is looked up in the live list just
 * before its call.
 */
#include "Host/iOS/NotificationCenter.h"

#include <algorithm>
#include <memory>

namespace ios
{

NotificationCenter& NotificationCenter::Default()
{
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::AddObserver(const void* owner, const std::string& name, const Object* objectFilter, Observer observer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The shared pointer keeps the callable alive for a post that already holds a copy, and its
    // address tells this registration from another with the same owner and name.
    m_Entries.push_back({owner, name, objectFilter, std::make_shared<Observer>(std::move(observer))});
}

void NotificationCenter::RemoveObserver(const void* owner)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.owner == owner; }), m_Entries.end());
}

void NotificationCenter::RemoveObserver(const void* owner, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.owner == owner && e.name == name; }),
                    m_Entries.end());
}

size_t NotificationCenter::ObserverCount(const void* owner) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<size_t>(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.owner == owner; }));
}

void NotificationCenter::Post(const std::string& name, const Ref<Object>& object, const Ref<Dictionary>& userInfo)
{
    const Notification notification{name, object, userInfo};
    std::vector<Entry> matching;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Entry& entry : m_Entries)
            if (entry.name == name && (entry.objectFilter == nullptr || entry.objectFilter == object.Get()))
                matching.push_back(entry);
    }
    for (const Entry& entry : matching)
    {
        // An observer removed by an earlier one during this post is skipped.
        bool stillAdded;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            stillAdded = std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.observer == entry.observer; });
        }
        if (stillAdded)
            (*entry.observer)(notification);
    }
}

void NotificationCenter::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.clear();
}

} // namespace ios
