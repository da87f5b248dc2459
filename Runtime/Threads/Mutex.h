#pragma once

#include <pthread.h>

// The engine mutex. Recursive: the thread that holds it may lock it again and
// must unlock it as many times. Not copyable.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // Takes the mutex when no other thread holds it; answers whether it did.
    bool TryLock();

    // Holds the mutex for the lifetime of the scope.
    class AutoUnlock
    {
    public:
        explicit AutoUnlock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoUnlock() { m_Mutex.Unlock(); }
        AutoUnlock(const AutoUnlock&) = delete;
        AutoUnlock& operator=(const AutoUnlock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};
