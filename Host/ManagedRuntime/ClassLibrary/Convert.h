#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{
// System.Convert: Base64 (Base64.h) between byte arrays and strings.
class Convert final : public Object
{
    MANAGED_CLASS(Convert, Object)

public:
    // A null array raises System.ArgumentNullException; a range outside the
    // array System.ArgumentOutOfRangeException.
    static Ref<String> ToBase64String(Array<uint8_t>* inArray);
    static Ref<String> ToBase64String(Array<uint8_t>* inArray, int32_t offset, int32_t length);
    // White space is skipped; text that is not Base64 raises
    // System.FormatException, a null text System.ArgumentNullException.
    static Ref<Array<uint8_t>> FromBase64String(String* s);

private:
    Convert() = default;
};
} // namespace managed
