#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{
// System.Guid: 16 bytes laid out as the standard text form reads,
// "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee": a 32-bit, two 16-bit values and
// eight bytes. All zero is Guid.Empty.
struct Guid
{
    MANAGED_STRUCT(Guid)

    int32_t a = 0;
    int16_t b = 0;
    int16_t c = 0;
    uint8_t d = 0, e = 0, f = 0, g = 0, h = 0, i = 0, j = 0, k = 0;

    // The eight bytes, in text order.
    static constexpr uint8_t Guid::* kTail[8] = {&Guid::d, &Guid::e, &Guid::f, &Guid::g, &Guid::h, &Guid::i, &Guid::j, &Guid::k};

    static Guid Empty() { return Guid(); }
    bool IsEmpty() const;

    // The standard form, its 32 digits without hyphens, or the standard form
    // in braces or parentheses; hex digits in either case, white space
    // around it ignored. Null raises System.ArgumentNullException ("input"),
    // anything else System.FormatException.
    static Guid Parse(String* input);
    // The standard form in lower case.
    Ref<String> ToString() const;

    bool Equals(Guid other) const;
    bool Equals(Object* other) const;
    int32_t GetHashCode() const;
    static bool op_Equality(Guid x, Guid y) { return x.Equals(y); }
    static bool op_Inequality(Guid x, Guid y) { return !x.Equals(y); }
};
static_assert(sizeof(Guid) == 16);
} // namespace managed
