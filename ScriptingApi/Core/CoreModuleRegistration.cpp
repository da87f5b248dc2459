#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/DocumentationAttributes.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/VeltoException.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterCoreModuleClasses(managed::Image& image)
{
    image.Register<Vector3>();
    image.Register<Quaternion>();
    image.Register<HideFlags>();
    image.Register<Object>();
    image.Register<Component>();
    image.Register<Behaviour>();
    image.Register<MonoBehaviour>();
    image.Register<GameObject>();
    image.Register<ScriptableObject>();
    image.Register<VeltoException>();
    image.Register<ParameterDefaultAttribute>();
    image.Register<InternalMarkerAttribute>();
    image.Register<ResultTypeRuleAttribute>();
    image.Register<HoverTextAttribute>();
    image.Register<MultiLineTextAttribute>();
    image.Register<EngineApiVersionAttribute>();
    image.Register<SendMessageOptions>();
}
} // namespace

const managed::AssemblyRegistration kCoreModuleRegistration = {kCoreModuleAssembly, &RegisterCoreModuleClasses};
} // namespace VeltoEngine
