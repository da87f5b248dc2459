#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class VeltoWebRequest;

// Knows every live request, so that the engine's shut-down can abort the
// ones in flight. Requests register at creation (only while the manager is
// initialised) and unregister when destroyed, from any thread.
class VeltoWebRequestManager
{
public:
    VeltoWebRequestManager();
    virtual ~VeltoWebRequestManager() = default;

    // Engine initialisation, once.
    void Initialize();
    bool IsInitialized() const { return m_Initialized; }
    // Logs "Cannot create web request without initializing the system" and
    // leaves the request out while not initialised.
    void Register(VeltoWebRequest* request);
    void Unregister(VeltoWebRequest* request);
    // Engine shut-down, once: aborts every registered request in flight.
    void Shutdown();

    size_t GetRegisteredCount();

protected:
    virtual void OnInitialize() {}
    virtual void OnShutdown() {}

private:
    bool m_Initialized = false;
    dynamic_array<VeltoWebRequest*> m_Requests;
    Mutex m_RequestsMutex;
};

// The process's manager, made on first use under "WebRequest".
VeltoWebRequestManager& GetVeltoWebRequestManager();

// The module's engine lifecycle callbacks: the manager's initialisation and
// its shut-down, each run once.
void RegisterWebRequestLifecycleCallbacks();
