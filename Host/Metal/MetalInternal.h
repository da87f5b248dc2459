#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Host/Metal/Metal.h"

namespace mtl
{
// What every object of one device shares: the profile, the registry of live
// objects, the validation log and the "GPU" thread that executes committed
// command buffers.
struct DeviceCore
{
    DeviceCore(const DeviceProfile& profile, CompletionMode mode);
    ~DeviceCore();

    void report(const std::string& message);
    uint64_t enlist(Object* object);
    void forget(uint64_t serial);
    std::vector<std::string> live() const;

    // Runs the command buffer now (synchronous mode) or queues it for the
    // GPU thread; either way command buffers execute in commit order.
    void submit(CommandBuffer* buffer);
    void pause();
    void resume();
    void waitIdle();
    // Executes what is queued and stops the GPU thread.
    void shutdown();

    const DeviceProfile profile;
    const CompletionMode mode;
    mutable std::mutex registryMutex;
    std::map<uint64_t, Object*> objects;
    uint64_t nextSerial = 1;
    std::vector<std::string> errors;
    std::vector<LibraryCompilation> compilations;
    std::function<void(CommandBuffer*)> commitObserver;

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<Ref<CommandBuffer>> pending;
    bool executing = false;
    bool paused = false;
    bool stopping = false;
    std::thread gpu;
    // Synchronous mode: commits made while a buffer executes (from its
    // handlers) wait until it is done, keeping commit order.
    bool inlineExecuting = false;

private:
    void run();
};

} // namespace mtl
