#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Utilities/CoreString.h"

// An object with a name ("m_Name"), kept under the object's own label: the
// base of assets such as shaders, materials, meshes, clips and textures.
class NamedObject : public EditorExtension
{
    VELTO_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    // Starts with an empty name.
    NamedObject(MemLabelId label, ObjectCreationMode mode);

    const char* GetName() const override { return m_Name.c_str(); }
    // Stores the name only when it differs; null is the empty name.
    void SetName(const char* name) override;

protected:
    core::string m_Name;
};

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Name);
}
