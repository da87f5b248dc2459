#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterIMGUIModuleClasses(managed::Image& image)
{
    image.Register<EventType>();
    image.Register<EventModifiers>();
    image.Register<Event>();
}
} // namespace

const managed::AssemblyRegistration kIMGUIModuleRegistration = {kIMGUIModuleAssembly, &RegisterIMGUIModuleClasses};
} // namespace VeltoEngine
