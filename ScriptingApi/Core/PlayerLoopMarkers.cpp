#include "ScriptingApi/Core/PlayerLoopMarkers.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine::Experimental::PlayerLoop
{
namespace
{
constexpr const char* kPlayerLoopNamespace = "VeltoEngine.Experimental.PlayerLoop";
} // namespace

#define VELTO_PLAYER_LOOP_DEFINE_SYSTEM(Phase, System)                                                                                     \
    void Phase::System::Describe(managed::ClassBuilder<Phase::System>& d)                                                                  \
    {                                                                                                                                      \
        d.Name(kPlayerLoopNamespace, #System, kCoreModuleAssembly).NestedIn<Phase>();                                                      \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Phase::System)
#define VELTO_PLAYER_LOOP_DEFINE_PHASE(Phase, Systems)                                                                                     \
    void Phase::Describe(managed::ClassBuilder<Phase>& d)                                                                                  \
    {                                                                                                                                      \
        d.Name(kPlayerLoopNamespace, #Phase, kCoreModuleAssembly);                                                                         \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Phase)                                                                                                            \
    Systems(VELTO_PLAYER_LOOP_DEFINE_SYSTEM)
VELTO_PLAYER_LOOP_MARKER_PHASES(VELTO_PLAYER_LOOP_DEFINE_PHASE)
#undef VELTO_PLAYER_LOOP_DEFINE_PHASE
#undef VELTO_PLAYER_LOOP_DEFINE_SYSTEM

void RegisterPlayerLoopMarkers(managed::Image& image)
{
#define VELTO_PLAYER_LOOP_REGISTER_SYSTEM(Phase, System) image.Register<Phase::System>();
#define VELTO_PLAYER_LOOP_REGISTER_PHASE(Phase, Systems)                                                                                   \
    image.Register<Phase>();                                                                                                               \
    Systems(VELTO_PLAYER_LOOP_REGISTER_SYSTEM)
    VELTO_PLAYER_LOOP_MARKER_PHASES(VELTO_PLAYER_LOOP_REGISTER_PHASE)
#undef VELTO_PLAYER_LOOP_REGISTER_PHASE
#undef VELTO_PLAYER_LOOP_REGISTER_SYSTEM
}
} // namespace VeltoEngine::Experimental::PlayerLoop

namespace VeltoEngine::Experimental::LowLevel
{
void PlayerLoopSystemInternal::Describe(managed::ClassBuilder<PlayerLoopSystemInternal>& d)
{
    d.Name("VeltoEngine.Experimental.LowLevel", "PlayerLoopSystemInternal", kCoreModuleAssembly);
}
MANAGED_CLASS_DEFINE(PlayerLoopSystemInternal)
} // namespace VeltoEngine::Experimental::LowLevel
