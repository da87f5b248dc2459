#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"

// A managed shell over an engine-side record the engine hands out and keeps
// track of: the record's address, 0 once the record is gone. Two references
// are equal when they name one record; a null reference equals one whose
// record is gone.
namespace VeltoEngine
{
class TrackedReference : public managed::Object
{
    MANAGED_CLASS(TrackedReference, managed::Object)

public:
    static bool op_Equality(TrackedReference* x, TrackedReference* y);
    // Compares with the other object taken as a tracked reference (null when
    // it is of another class).
    bool Equals(managed::Object* other) override;
    // The record's address narrowed to 32 bits.
    int32_t GetHashCode() override;

    intptr_t m_Ptr = 0;
};
} // namespace VeltoEngine
