#pragma once

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"

// The JSON-read entry of an engine class, for classes whose field values may
// be given as JSON text (the data maker's descriptions): the class's transfer
// routine runs against a JsonTransferReader, so each field is the member of
// its name and a missing member keeps the field. A class opts in beside its
// other entries; the routine must use only what the JSON reader offers.
//
//     class TimeManager : public GlobalGameManager
//     {
//         VELTO_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
//         VELTO_DECLARE_OBJECT_TRANSFER()
//         VELTO_DECLARE_OBJECT_JSON_READ()
//         ...
//     };
//     VELTO_IMPLEMENT_OBJECT_JSON_READ(TimeManager)   // in the .cpp, with this header
//
// VELTO_DECLARE_OBJECT_JSON_READ is ObjectTransfer.h's, so that class headers
// need not include the JSON library.

#define VELTO_IMPLEMENT_OBJECT_JSON_READ(Class) VELTO_IMPLEMENT_OBJECT_JSON_READ_ENTRY(Class, )
#define VELTO_IMPLEMENT_OBJECT_JSON_READ_INLINE(Class) VELTO_IMPLEMENT_OBJECT_JSON_READ_ENTRY(Class, inline)

#define VELTO_IMPLEMENT_OBJECT_JSON_READ_ENTRY(Class, Prefix)                                                                              \
    Prefix bool Class::DispatchTransferJsonRead(JsonTransferReader& transfer)                                                              \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
        return true;                                                                                                                       \
    }
