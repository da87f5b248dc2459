/*
 * Registers the mode switch record's fields and Awake with the managed runtime under fixed names,
 * and keeps the record's object alive when another scene loads.
 */
#include "App/Frames/ModeSwitchRecord.h"

#include "App/Frames/FramesKit.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Object.h"

namespace Frames
{
void ModeSwitchRecord::Describe(managed::ClassBuilder<ModeSwitchRecord>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "ModeSwitchRecord", kAppAssembly).Flags(kTypeSealed);
    d.Field("pending", &ModeSwitchRecord::pending, kFieldPublic);
    d.Field("openFrame", &ModeSwitchRecord::openFrame, kFieldPublic);
    d.Field("targetMode", &ModeSwitchRecord::targetMode, kFieldPublic);
    d.Field("requestedFrame", &ModeSwitchRecord::requestedFrame, kFieldPublic);
    d.Field("sketchActive", &ModeSwitchRecord::sketchActive, kFieldPublic);
    // Private and not called by any code here; this entry is what makes it known to the runtime by
    // name.
    d.Method<&ModeSwitchRecord::Awake>("Awake", kMethodPrivate);
}

void ModeSwitchRecord::Awake()
{
    VeltoEngine::Object::DontDestroyOnLoad(get_gameObject().Get());
}
MANAGED_CLASS_DEFINE(ModeSwitchRecord)
} // namespace Frames
