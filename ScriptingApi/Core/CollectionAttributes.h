/*
 * Keeps the attribute names in two list macros and declares one empty final class per name. The
 * lists stay defined after the header, because the source file expands them again to define and
 * register the same classes. The declaring macro is needed only here and is dropped at the end.
 */
#pragma once

#include "Host/ManagedRuntime/Attributes.h"

namespace managed
{
// A forward declaration is enough, as the image is only passed by reference here.
class Image;
}

// The attributes of native containers and of the jobs that use them
// (Velto.Collections and Velto.Collections.LowLevel.Unsafe). The engine's
// class record names them; they carry nothing.
// clang-format off
#define VELTO_COLLECTION_ATTRIBUTES(X) \
    X(DeallocateOnJobCompletionAttribute) \
    X(NativeDisableParallelForRestrictionAttribute) \
    X(NativeFixedLengthAttribute) \
    X(NativeMatchesParallelForLengthAttribute) \
    X(ReadOnlyAttribute) \
    X(WriteOnlyAttribute)
// Each entry is used letter for letter as class name and managed name, so
// NativeContainerSupportsDeferredConvertListToArray stays without the Attribute ending.
#define VELTO_UNSAFE_COLLECTION_ATTRIBUTES(X) \
    X(NativeContainerAttribute) \
    X(NativeContainerIsAtomicWriteOnlyAttribute) \
    X(NativeContainerIsReadOnlyAttribute) \
    X(NativeContainerNeedsThreadIndexAttribute) \
    X(NativeContainerSupportsDeallocateOnJobCompletionAttribute) \
    X(NativeContainerSupportsDeferredConvertListToArray) \
    X(NativeContainerSupportsMinMaxWriteRestrictionAttribute) \
    X(NativeDisableContainerSafetyRestrictionAttribute) \
    X(NativeDisableUnsafePtrRestrictionAttribute) \
    X(NativeSetClassTypeToNullOnScheduleAttribute) \
    X(NativeSetThreadIndexAttribute)
// clang-format on

#define VELTO_DECLARE_COLLECTION_ATTRIBUTE(Marker)                                                                                         \
    class Marker final : public managed::Attribute                                                                                         \
    {                                                                                                                                      \
        MANAGED_CLASS(Marker, managed::Attribute)                                                                                          \
    };

namespace Velto::Collections
{
VELTO_COLLECTION_ATTRIBUTES(VELTO_DECLARE_COLLECTION_ATTRIBUTE)

namespace LowLevel::Unsafe
{
// Expanded inside LowLevel::Unsafe so that these classes belong to that namespace; the definitions
// and registrations in the source file name them there.
VELTO_UNSAFE_COLLECTION_ATTRIBUTES(VELTO_DECLARE_COLLECTION_ATTRIBUTE)
} // namespace LowLevel::Unsafe

// Registers both namespaces' attributes.
void RegisterCollectionAttributes(managed::Image& image);
} // namespace Velto::Collections

#undef VELTO_DECLARE_COLLECTION_ATTRIBUTE
