/*
 * Expands the two attribute lists twice, once into each class's Describe and definition and once
 * into its registration, so a name added to a list needs no edit here.
 */
#include "ScriptingApi/Core/CollectionAttributes.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Core/CoreModule.h"

// kNamespace is looked up where the macro is expanded, not here, so one macro serves both
// namespaces.
#define VELTO_DEFINE_COLLECTION_ATTRIBUTE(Marker)                                                                                          \
    void Marker::Describe(managed::ClassBuilder<Marker>& d)                                                                                \
    {                                                                                                                                      \
        d.Name(kNamespace, #Marker, VeltoEngine::kCoreModuleAssembly).Flags(managed::kTypeSealed);                                         \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Marker)

namespace Velto::Collections
{
namespace
{
constexpr const char* kNamespace = "Velto.Collections";
} // namespace

VELTO_COLLECTION_ATTRIBUTES(VELTO_DEFINE_COLLECTION_ATTRIBUTE)

namespace LowLevel::Unsafe
{
namespace
{
// Hides the outer kNamespace for the expansion below. Without it the code would still compile, but
// the unsafe attributes would be described under Velto.Collections.
constexpr const char* kNamespace = "Velto.Collections.LowLevel.Unsafe";
} // namespace

VELTO_UNSAFE_COLLECTION_ATTRIBUTES(VELTO_DEFINE_COLLECTION_ATTRIBUTE)
} // namespace LowLevel::Unsafe

void RegisterCollectionAttributes(managed::Image& image)
{
#define VELTO_REGISTER_COLLECTION_ATTRIBUTE(Marker) image.Register<Marker>();
// The function sits in Velto::Collections, so the names of the second list need this qualification
// to be found.
#define VELTO_REGISTER_UNSAFE_COLLECTION_ATTRIBUTE(Marker) image.Register<LowLevel::Unsafe::Marker>();
    VELTO_COLLECTION_ATTRIBUTES(VELTO_REGISTER_COLLECTION_ATTRIBUTE)
    VELTO_UNSAFE_COLLECTION_ATTRIBUTES(VELTO_REGISTER_UNSAFE_COLLECTION_ATTRIBUTE)
#undef VELTO_REGISTER_UNSAFE_COLLECTION_ATTRIBUTE
#undef VELTO_REGISTER_COLLECTION_ATTRIBUTE
}
} // namespace Velto::Collections

#undef VELTO_DEFINE_COLLECTION_ATTRIBUTE
