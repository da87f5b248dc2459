#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "Modules/VeltoAnalytics/AnalyticsClock.h"

namespace analytics_tests
{
// Around a shut-down on the main thread: moves the analytics clock (on test
// time) on from a thread of its own, since the stop gives up on a hanging
// request after a bound of that clock, and ends the process when the call
// does not return within a bound of seconds (a hung shut-down would
// otherwise hang the run). A step of 0 leaves the clock alone: a shut-down
// that still sends to a server answering everything gets its answers, where
// a moving clock would run out the stop's bound under load.
class ShutdownGuard
{
public:
    explicit ShutdownGuard(const char* what, int seconds = 60, uint64_t clockStepMilliseconds = 50)
        : m_Thread(
              [this, what, seconds, clockStepMilliseconds]
              {
                  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
                  std::unique_lock<std::mutex> lock(m_Mutex);
                  while (!m_Done)
                  {
                      if (std::chrono::steady_clock::now() > end)
                      {
                          std::fprintf(stderr, "%s did not return within %d s\n", what, seconds);
                          std::abort();
                      }
                      if (clockStepMilliseconds != 0)
                          AnalyticsClock::AdvanceTestTime(clockStepMilliseconds);
                      m_Woken.wait_for(lock, std::chrono::milliseconds(1));
                  }
              })
    {
    }
    ~ShutdownGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Woken.notify_one();
        m_Thread.join();
    }
    ShutdownGuard(const ShutdownGuard&) = delete;
    ShutdownGuard& operator=(const ShutdownGuard&) = delete;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Woken;
    bool m_Done = false;
    std::thread m_Thread;
};
} // namespace analytics_tests
