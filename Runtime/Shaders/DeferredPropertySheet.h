#pragma once

#include <cstdint>

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

// A property sheet filled with many per-draw values in a row: a new value
// gets its data bytes at once, while its name and descriptor wait in a
// pending list until one flush places them all at the ends of their kinds'
// ranges (instead of shifting later entries once per value).
//
// Invariant: a pending addition's bytes lie in the sheet's data at its
// descriptor's offset; the sheet's names, descriptors and bounds do not
// count it yet. Only floats, vectors and matrices are deferred.
//
// Threads: one thread fills and flushes a sheet.
class DeferredPropertySheet
{
public:
    struct PendingAddition
    {
        int32_t kind;
        int32_t name;
        uint32_t descriptor;
    };

    explicit DeferredPropertySheet(MemLabelId label);

    ShaderPropertySheet& GetSheet() { return m_Sheet; }
    const ShaderPropertySheet& GetSheet() const { return m_Sheet; }
    const dynamic_array<PendingAddition>& GetPending() const { return m_Pending; }

    // The first pending addition with that name and kind; -1 when none.
    int32_t FindPending(int32_t name, ShaderPropertyKind kind) const;
    // The data of a single value of the kind under the name: the sheet's,
    // else a pending one's, else a new pending addition's (zeroed; the colour
    // flag when asked). Null for textures and buffers, which are never
    // deferred, and when the sheet's data is full (logged by the sheet's
    // limit check).
    uint8_t* Reserve(FastPropertyName name, ShaderPropertyKind kind, bool color);
    // Every pending addition becomes an ordinary sheet property.
    void FlushPending();

private:
    ShaderPropertySheet m_Sheet;
    dynamic_array<PendingAddition> m_Pending;
};
