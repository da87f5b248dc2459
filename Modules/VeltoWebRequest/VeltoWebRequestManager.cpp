/*
 * Keeps a mutex-guarded list of live web requests and aborts the ones in flight when the engine
 * shuts down. The lifecycle callbacks registered at the bottom drive it: initialisation opens the
 * list for registration, and clean-up aborts and closes it. The list holds plain pointers without
 * references, so a request has to unregister before its memory goes.
 */
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"

#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

static RuntimeStatic<VeltoWebRequestManager> s_Manager(kMemWebRequest, 16, "WebRequest", "VeltoWebRequestManager");

VeltoWebRequestManager& GetVeltoWebRequestManager()
{
    return *s_Manager.Get();
}

VeltoWebRequestManager::VeltoWebRequestManager() : m_Requests(kMemWebRequest) {}

void VeltoWebRequestManager::Initialize()
{
    OnInitialize();
    m_Initialized = true;
}

void VeltoWebRequestManager::Register(VeltoWebRequest* request)
{
    if (!m_Initialized)
    {
        ErrorString("Cannot create web request without initializing the system");
        return;
    }
    OnInitialize();
    Mutex::AutoUnlock lock(m_RequestsMutex);
    m_Requests.push_back(request);
}

void VeltoWebRequestManager::Unregister(VeltoWebRequest* request)
{
    OnShutdown();
    Mutex::AutoUnlock lock(m_RequestsMutex);
    for (size_t i = 0; i < m_Requests.size(); ++i)
        if (m_Requests[i] == request)
        {
            // Order does not matter, so the last entry fills the gap: removing A from [A, B, C]
            // leaves [C, B]. A request that was never registered matches nothing and the list
            // stays as it is.
            m_Requests[i] = m_Requests.back();
            m_Requests.pop_back();
            return;
        }
}

void VeltoWebRequestManager::Shutdown()
{
    if (!m_Initialized)
        return;
    // An abort may end a request whose only reference was its send's (one
    // whose creator let go after sending), which then unregisters and frees
    // it inside the abort: each request in flight is held while it is
    // aborted, and the aborts run outside the lock, off the list.
    dynamic_array<VeltoWebRequest*> inFlight(kMemTempAlloc);
    {
        Mutex::AutoUnlock lock(m_RequestsMutex);
        // A request whose count has already reached zero can still be listed until it unregisters;
        // TryAddRef fails for it and it is skipped.
        for (VeltoWebRequest* request : m_Requests)
            if (request->GetState() == kWebRequestStateInFlight && request->TryAddRef())
                inFlight.push_back(request);
    }
    for (VeltoWebRequest* request : inFlight)
    {
        request->Abort();
        request->Release();
    }
    OnShutdown();
    m_Initialized = false;
}

size_t VeltoWebRequestManager::GetRegisteredCount()
{
    Mutex::AutoUnlock lock(m_RequestsMutex);
    return m_Requests.size();
}

// Neither flag is ever reset, so a repeated callback does nothing, and a manager shut down this
// way is not initialised again through these callbacks.
static bool s_ManagerInitialized = false;
static bool s_ManagerShutDown = false;

static void InitializeWebRequestManager()
{
    if (s_ManagerInitialized)
        return;
    s_ManagerInitialized = true;
    GetVeltoWebRequestManager().Initialize();
}

static void ShutdownWebRequestManager()
{
    if (s_ManagerShutDown)
        return;
    s_ManagerShutDown = true;
    GetVeltoWebRequestManager().Shutdown();
}

void RegisterWebRequestLifecycleCallbacks()
{
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    callbacks.initialize.Register(&InitializeWebRequestManager);
    callbacks.cleanup.Register(&ShutdownWebRequestManager);
}
