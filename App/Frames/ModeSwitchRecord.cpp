#include "App/Frames/ModeSwitchRecord.h"

#include "App/Frames/FramesKit.h"
#include "Host/ManagedRuntime/Describe.h"

namespace Frames
{
void ModeSwitchRecord::Describe(managed::ClassBuilder<ModeSwitchRecord>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "ModeSwitchRecord", kAppAssembly).Flags(kTypeSealed);
    d.Field("pending", &ModeSwitchRecord::pending, kFieldPublic);
    d.Field("done", &ModeSwitchRecord::done, kFieldPublic);
    d.Field("returnMode", &ModeSwitchRecord::returnMode, kFieldPublic);
    d.Field("requestedFrame", &ModeSwitchRecord::requestedFrame, kFieldPublic);
    d.Field("flag", &ModeSwitchRecord::flag, kFieldPublic);
}
MANAGED_CLASS_DEFINE(ModeSwitchRecord)
} // namespace Frames
