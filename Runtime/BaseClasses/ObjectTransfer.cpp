/*
 * Builds an object's type tree by running its class routine against a builder, and sets up the
 * type look-up and converters for type-converting reads.
 */
#include "Runtime/BaseClasses/ObjectTransfer.h"

namespace
{

const Type* LookupTypeForSafeRead(int32_t persistentTypeID)
{
    return LookupOrPlaceholderTypeByID(persistentTypeID);
}
} // namespace

void GenerateTypeTree(Object& object, TypeTree& tree, TransferFlags flags)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, flags);
    builder.SetNativeRange(&object, object.GetType()->size);
    const void* managedStart = nullptr;
    size_t managedSize = 0;
    if (GetManagedInstanceRangeServices().query != nullptr && GetManagedInstanceRangeServices().query(object, managedStart, managedSize))
        builder.SetManagedRange(managedStart, managedSize);
    // Both ranges must be set by now, because fields record their offsets while the routine runs.
    object.DispatchTransferTypeTree(builder);
}

void InitializeObjectSerialization()
{
    GetSafeReadTypeServices().typeOf = &LookupTypeForSafeRead;
    RegisterDefaultSafeReadConverters();
}
