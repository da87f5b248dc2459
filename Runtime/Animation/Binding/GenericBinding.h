#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SafeReader.h"

class Object;

// One animated value of a compiled clip: which property of which object it
// drives (path and attribute as identifiers, the owner's script or type, the
// custom binding code). Clips store it in their binding constant; the
// classes' animation bindings fill its attribute (and the integer flag) when
// they accept a curve attribute.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    int32_t typeID = -1;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
    // Set by a binding whose property takes whole numbers (the curve is
    // discrete); not stored with the clip.
    uint8_t isIntCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    static constexpr size_t kSerializedMinimumSize = 28;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(path);
        TRANSFER(attribute);
        TRANSFER(script);
        if constexpr (std::is_same_v<TransferFunction, SafeReader>)
        {
            if (transfer.IsStoredVersionAtMost(1))
            {
                // Older bindings named the owner's class by its type.
                const Type* type = nullptr;
                transfer.Transfer(type, "classID");
                if (transfer.DidReadLastField())
                    typeID = type != nullptr ? type->GetPersistentTypeID() : -1;
            }
            else
                TRANSFER(typeID);
        }
        else
            TRANSFER(typeID);
        TRANSFER(customType);
        TRANSFER(isPPtrCurve);
        transfer.Align();
    }
};
