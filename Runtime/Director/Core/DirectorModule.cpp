/*
 * Connects the director manager to the player loop, the pause service and shutdown.
 * RegisterDirectorModule joins each entry of a name-to-function table to the loop; those functions
 * sample time or run one phase on the current manager. The loop must call a sampling system before
 * the phases that use its record, because the phases take their deltas from it. Without a manager
 * the systems do nothing.
 */
#include "Runtime/Director/Core/DirectorModule.h"

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerPauseServices.h"

namespace
{
// The manager is looked up on every call, so no pointer outlives a clean-up and a manager made
// later is picked up.
void RunDirectorPhase(DirectorPhase phase)
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->RunPhase(phase);
}

class DirectorPlayerPlayables : public IPlayerPlayables
{
public:
    void SetAllGraphsPaused(bool paused) override
    {
        if (DirectorManager* manager = GetDirectorManagerPtr())
            manager->SetPaused(paused);
    }
};
// Has static storage because its address is handed to the seam, which may use it long after the
// install function has returned.
DirectorPlayerPlayables s_PlayerPlayables;

void InstallPlayerPlayables()
{
    Seam<IPlayerPlayables>::Install(&s_PlayerPlayables);
}

// Pairs a player-loop path with the plain function to run there; the path has to match the name
// the loop knows.
struct DirectorSystem
{
    const char* name;
    void (*function)();
};
// clang-format off
constexpr DirectorSystem kDirectorSystems[] = {
    {"EarlyUpdate/DirectorSampleTime",              &DirectorSampleTimeSystem},
    {"FixedUpdate/DirectorFixedSampleTime",         &DirectorFixedSampleTimeSystem},
    {"FixedUpdate/DirectorFixedUpdate",             &DirectorFixedUpdateSystem},
    {"FixedUpdate/DirectorFixedUpdatePostPhysics",  &DirectorFixedUpdatePostPhysicsSystem},
    {"Update/DirectorUpdate",                       &DirectorUpdateSystem},
    {"PreLateUpdate/DirectorUpdateAnimationBegin",  &DirectorUpdateAnimationBeginSystem},
    {"PreLateUpdate/DirectorUpdateAnimationEnd",    &DirectorUpdateAnimationEndSystem},
    {"PreLateUpdate/DirectorDeferredEvaluate",      &DirectorDeferredEvaluateSystem},
    {"PostLateUpdate/DirectorLateUpdate",           &DirectorLateUpdateSystem},
    {"PostLateUpdate/DirectorRenderImage",          &DirectorRenderImageSystem},
};
// clang-format on
} // namespace

void DirectorSampleTimeSystem()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->SampleTime(GetEngineDirectorTimeSource());
}

void DirectorFixedSampleTimeSystem()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->FixedSampleTime(GetEngineDirectorTimeSource());
}

void DirectorFixedUpdateSystem()
{
    RunDirectorPhase(kDirectorFixedUpdate);
}

void DirectorFixedUpdatePostPhysicsSystem()
{
    RunDirectorPhase(kDirectorFixedUpdatePostPhysics);
}

void DirectorUpdateSystem()
{
    RunDirectorPhase(kDirectorUpdate);
}

void DirectorUpdateAnimationBeginSystem()
{
    RunDirectorPhase(kDirectorUpdateAnimationBegin);
}

void DirectorUpdateAnimationEndSystem()
{
    RunDirectorPhase(kDirectorUpdateAnimationEnd);
}

void DirectorDeferredEvaluateSystem()
{
    // The system keeps its place in the loop; nothing is evaluated there.
}

void DirectorLateUpdateSystem()
{
    RunDirectorPhase(kDirectorLateUpdate);
    // RunPhase flushes at its start, so commands queued during this phase or by its callbacks
    // would wait for another phase. This second flush applies them now, even if the render-image
    // phase is skipped.
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->FlushCommands();
}

void DirectorRenderImageSystem()
{
    IPlayerGfxDevice& device = GetPlayerGfxDevice();
    // Without a usable graphics device the whole phase is skipped, including the flush at its
    // start. Existence is tested first, so the state is asked only of a device that exists.
    if (device.Exists() && device.IsValidState())
        RunDirectorPhase(kDirectorRenderImage);
}

// Goes through DestroyAllGraphs so each graph gets its destroy evaluation, which the manager's
// destructor does not run. The manager itself stays alive.
void DestroyDirectorGraphsAtShutdown()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->DestroyAllGraphs();
}

void RegisterDirectorModule(ModuleRegistration& registration)
{
    for (const DirectorSystem& system : kDirectorSystems)
        registration.JoinPlayerLoopSystem(system.name, system.function);
    // Registration only hands over function pointers; the seam is filled when the player starts,
    // and the graphs are destroyed at shutdown.
    registration.FillSeamAtPlayerStart(&InstallPlayerPlayables);
    registration.AtShutdown(&DestroyDirectorGraphsAtShutdown);
}
