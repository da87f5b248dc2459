#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/TextRendering/UIVertex.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterTextRenderingModuleClasses(managed::Image& image)
{
    image.Register<UIVertex>();
}
} // namespace

const managed::AssemblyRegistration kTextRenderingModuleRegistration = {kTextRenderingModuleAssembly, &RegisterTextRenderingModuleClasses};
} // namespace VeltoEngine
