#pragma once

#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SharedStringTraits.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The assets to load before the objects that use them, stored at path id 1 of
// a scene's shared-assets file; a bundle's also names the bundles it needs.
class PreloadData : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 150;

    PreloadData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    bool BoolClassQuery() const override { return true; }

    dynamic_array<PPtr<Object>> m_Assets{kMemDynamicArray};
    std::vector<SharedString> m_Dependencies;
    bool m_ExplicitDataLayout = false;
};

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
    transfer.Align();
    TRANSFER(m_Dependencies);
    transfer.Align();
    TRANSFER(m_ExplicitDataLayout);
}

// The class's registration entry, which the module's registration adds
// (LoadingModule.h), called with its module name.
void RegisterClass_PreloadData(const char* moduleName);
// Registers the loading module's classes (PreloadData) where the engine's
// class list does not run (tools, tests); later calls do nothing.
void RegisterLoadingClasses();
