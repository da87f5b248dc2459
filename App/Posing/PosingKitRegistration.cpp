#include "App/Posing/Kit/Easing.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Image.h"

namespace Posing
{
void RegisterPosingKitClasses(managed::Image& image)
{
    image.Register<IkLogCallback>();
    image.Register<IkLog>();
    image.Register<BoneChain>();
    image.Register<HierarchyUtility>();
    image.Register<AncestorSearch>();
    image.Register<Easing>();
    image.Register<QuaternionUtility>();
    image.Register<VectorUtility>();
}

const managed::AssemblyRegistration kPosingKitAssembly = {kAppAssembly, &RegisterPosingKitClasses};
} // namespace Posing
