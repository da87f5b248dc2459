/*
 * Pairs the assembly's name with a function that lists its managed classes, and exposes the pair
 * as one constant. The function is only stored here, so no class is registered until the constant
 * is handed to the runtime, as the attribute tests do with LoadAssembly.
 */
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/SharedInternals/BindingAttributes.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterSharedInternalsClasses(managed::Image& image)
{
    image.Register<Bindings::BindingHeaderAttribute>();
    image.Register<Bindings::BindingMethodAttribute>();
    image.Register<Bindings::BindingFreeFunctionAttribute>();
    image.Register<Bindings::BindingPropertyAttribute>();
    image.Register<Bindings::BindingThreadSafeAttribute>();
    image.Register<Bindings::BindingThrowsAttribute>();
    image.Register<Bindings::BindingNameAttribute>();
    image.Register<Bindings::BindingTypeAttribute>();
    image.Register<Bindings::BindingConditionAttribute>();
    image.Register<Bindings::BindingStaticAccessorAttribute>();
    image.Register<Bindings::BindingClassAttribute>();
    image.Register<Bindings::BindingAssetExtensionAttribute>();
    image.Register<Bindings::BindingVisibleToModulesAttribute>();
    image.Register<Bindings::BindingUsedByNativeAttribute>();
    image.Register<Bindings::NotNullArgumentAttribute>();
    image.Register<Bindings::NativeStructLayoutAttribute>();
    image.Register<Bindings::WritableArgumentAttribute>();
    image.Register<Bindings::NativeOutputAttribute>();
    image.Register<Bindings::ExtendsNativeClassAttribute>();
    image.Register<Bindings::BindingIgnoreAttribute>();
    image.Register<Bindings::EngineModuleAttribute>();
    image.Register<Bindings::UnmarshalledArgumentAttribute>();
    image.Register<Bindings::TypeInferredQueryAttribute>();
    // TextFormat sits in VeltoEngine itself rather than in Bindings, so it takes no prefix.
    image.Register<TextFormat>();
}
} // namespace

// The extern declaration in SharedInternalsModule.h gives this const object external linkage.
// Without that include, a const at namespace scope would be private to this file and users of the
// header would fail to link.
const managed::AssemblyRegistration kSharedInternalsModuleRegistration = {kSharedInternalsModuleAssembly, &RegisterSharedInternalsClasses};
} // namespace VeltoEngine
