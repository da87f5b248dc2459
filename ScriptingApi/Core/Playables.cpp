#include "ScriptingApi/Core/Playables.h"

#include "Host/ManagedRuntime/Describe.h"

namespace VeltoEngine::Playables
{
void PlayableBehaviour::Describe(managed::ClassBuilder<PlayableBehaviour>& d)
{
    constexpr uint32_t kVirtual = managed::kMethodPublic | managed::kMethodVirtual;
    d.Name("VeltoEngine.Playables", "PlayableBehaviour", "VeltoEngine.CoreModule.dll");
    d.Method<&PlayableBehaviour::PrepareData>("PrepareData", kVirtual);
    d.Method<&PlayableBehaviour::PrepareFrame>("PrepareFrame", kVirtual);
    d.Method<&PlayableBehaviour::ProcessFrame>("ProcessFrame", kVirtual);
    d.Method<&PlayableBehaviour::OnPlayableCreate>("OnPlayableCreate", kVirtual);
    d.Method<&PlayableBehaviour::OnPlayableDestroy>("OnPlayableDestroy", kVirtual);
    d.Method<&PlayableBehaviour::OnBehaviourDelay>("OnBehaviourDelay", kVirtual);
    d.Method<&PlayableBehaviour::OnBehaviourPlay>("OnBehaviourPlay", kVirtual);
    d.Method<&PlayableBehaviour::OnBehaviourPause>("OnBehaviourPause", kVirtual);
    d.Method<&PlayableBehaviour::OnGraphStart>("OnGraphStart", kVirtual);
    d.Method<&PlayableBehaviour::OnGraphStop>("OnGraphStop", kVirtual);
}
MANAGED_CLASS_DEFINE(PlayableBehaviour)
} // namespace VeltoEngine::Playables
