#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"

#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/GameCenter/GameCenterPlatform.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/ParticleSystem/ParticleSystem.h"
#include "ScriptingApi/Physics2D/Physics2D.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/UIModule.h"
#include "ScriptingApi/VeltoAnalytics/VeltoAnalyticsModule.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"
#include "ScriptingApi/VeltoWebRequestWWW/WWWModule.h"

namespace VeltoEngine
{
namespace
{
void RegisterNoEngineAssemblyClasses(managed::Image&) {}
} // namespace

std::span<const managed::AssemblyRegistration> GetEngineAssemblies()
{
    // Made on first use: the modules' registrations are defined in other
    // units.
    static const managed::AssemblyRegistration assemblies[] = {
        {kEngineAssembly, &RegisterNoEngineAssemblyClasses},
        kSharedInternalsModuleRegistration,
        kCoreModuleRegistration,
        kPhysicsModuleRegistration,
        kPhysics2DModuleRegistration,
        kTextRenderingModuleRegistration,
        kIMGUIModuleRegistration,
        kUIModuleRegistration,
        kUIRegistration,
        kGameCenterModuleRegistration,
        kParticleSystemModuleRegistration,
        kAnimationModuleRegistration,
        kAudioModuleRegistration,
        kVeltoWebRequestModuleRegistration,
        kVeltoWebRequestWWWModuleRegistration,
        kVeltoAnalyticsModuleRegistration,
    };
    return assemblies;
}

std::vector<managed::AssemblyRegistration> EngineAssembliesWith(std::span<const managed::AssemblyRegistration> own)
{
    const std::span<const managed::AssemblyRegistration> engine = GetEngineAssemblies();
    std::vector<managed::AssemblyRegistration> assemblies(engine.begin(), engine.end());
    assemblies.insert(assemblies.end(), own.begin(), own.end());
    return assemblies;
}
} // namespace VeltoEngine
