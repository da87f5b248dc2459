/*
 * Expands the operation lists into two constant tables and has the compiler check them against the
 * header's constants. A wrong slot, count, repeated device operation name or overlong parameter
 * list stops the build. At run time GetGfxOperationName turns a slot into an index into the same
 * tables, which is correct because the slots are proved consecutive.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

// The name table and the compile-time checks of the operation table.

namespace
{
struct GfxOperationRow
{
    int slot;
    const char* name;
    bool mustProvide; // no base behaviour
};

// The row's behaviour word is pasted onto this prefix, so a word without a line here does not
// compile.
#define VELTO_GFX_MUST_PROVIDE_NONE true
#define VELTO_GFX_MUST_PROVIDE_BASE false
#define VELTO_GFX_MUST_PROVIDE_NOTHING false
#define VELTO_GFX_MUST_PROVIDE_RETURNS false
#define VELTO_GFX_MUST_PROVIDE_WAITS false
#define VELTO_GFX_OPERATION_ROW(slot, name, returnType, parameters, behaviour, detail, threaded)                                           \
    {slot, #name, VELTO_GFX_MUST_PROVIDE_##behaviour},

constexpr GfxOperationRow kGfxDeviceOperationRows[] = {VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_OPERATION_ROW)};
constexpr GfxOperationRow kGfxThreadableOperationRows[] = {VELTO_GFX_THREADABLE_OPERATIONS(VELTO_GFX_OPERATION_ROW)};

constexpr bool GfxNamesEqual(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    // Both characters are compared once more so that a prefix is not a match: for Set and SetX
    // this compares the terminator with X.
    return *a == *b;
}

constexpr bool GfxSlotsAreConsecutive()
{
    // One counter runs through both tables, so the second must begin at 279, right after 278, and
    // the counter ends at 281.
    int expected = kGfxFirstOperationSlot;
    for (const GfxOperationRow& row : kGfxDeviceOperationRows)
    {
        if (row.slot != expected++)
            return false;
    }
    for (const GfxOperationRow& row : kGfxThreadableOperationRows)
    {
        if (row.slot != expected++)
            return false;
    }
    return expected == kGfxOperationSlotCount;
}

constexpr int GfxMustProvideCount()
{
    int count = 0;
    for (const GfxOperationRow& row : kGfxDeviceOperationRows)
        count += row.mustProvide ? 1 : 0;
    return count;
}

constexpr bool GfxNamesAreUnique()
{
    // Each pair is compared once, with i below j: 277 * 276 / 2 = 38226 comparisons, all at
    // compile time.
    constexpr int count = sizeof(kGfxDeviceOperationRows) / sizeof(kGfxDeviceOperationRows[0]);
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count; ++j)
        {
            if (GfxNamesEqual(kGfxDeviceOperationRows[i].name, kGfxDeviceOperationRows[j].name))
                return false;
        }
    }
    return true;
}

static_assert(sizeof(kGfxDeviceOperationRows) / sizeof(kGfxDeviceOperationRows[0]) == kGfxDeviceOperationCount,
              "the device has 277 operations, slots 2 to 278");
static_assert(GfxSlotsAreConsecutive(), "the operations' slots run from 2 to 280 without a gap");
static_assert(GfxMustProvideCount() == 58, "every device provides exactly 58 operations itself");
static_assert(GfxNamesAreUnique(), "each operation is named once");

// An empty parameter list gives an empty pack and so a count of 0.
template <class... P> constexpr int kGfxParameterCount = sizeof...(P);
#define VELTO_GFX_CHECK_PARAMETER_COUNT(slot, name, returnType, parameters, behaviour, detail, threaded)                                   \
    static_assert(kGfxParameterCount<VELTO_GFX_TYPES parameters> <= kGfxMaxOperationParameters,                                            \
                  #name " has more parameters than a recorded call holds");
VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_CHECK_PARAMETER_COUNT)
VELTO_GFX_THREADABLE_OPERATIONS(VELTO_GFX_CHECK_PARAMETER_COUNT)
} // namespace

const char* GetGfxOperationName(int slot)
{
    if (slot == 0 || slot == 1)
        return "~GfxDevice";
    if (slot < kGfxFirstOperationSlot || slot >= kGfxOperationSlotCount)
        return nullptr;
    if (slot < kGfxFirstOperationSlot + kGfxDeviceOperationCount)
        return kGfxDeviceOperationRows[slot - kGfxFirstOperationSlot].name;
    // Slot 279 becomes index 279 - 2 - 277 = 0, slot 280 index 1.
    return kGfxThreadableOperationRows[slot - kGfxFirstOperationSlot - kGfxDeviceOperationCount].name;
}
