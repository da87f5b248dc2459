#include "Runtime/Graphics/AsyncReadback/AsyncReadbackModule.h"

#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequests.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
// Once a frame, early: callbacks of requests that finished since the last
// frame run before the scripts' updates.
void UpdateAsyncReadbackRequests()
{
    if (AsyncReadbackRequests* requests = AsyncReadbackRequests::Get())
        requests->Update();
}
} // namespace

void RegisterAsyncReadbackModule(ModuleRegistration& registration)
{
    registration.AddEngineModuleWork("Core", &AsyncReadbackRequests::Create, &AsyncReadbackRequests::Destroy);
    registration.JoinPlayerLoopSystem("EarlyUpdate/UpdateAsyncReadbackManager", &UpdateAsyncReadbackRequests);
}
