/*
 * Packs a device call's arguments into one byte buffer, compares and prints such calls, and
 * replays them on a device. Two tables, expanded from the same operation lists, map an operation's
 * slot to a text writer and a dispatcher that know its parameter types. ToText and
 * DispatchRecordedCall both check the slot, then index their table with it; the typed code reads
 * each argument back through its recorded offset. The AppendRecordedArgumentText overloads supply
 * the text of the single arguments.
 */
#include "Runtime/GfxDevice/GfxRecordedCall.h"

#include <cinttypes>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

void GfxRecordedCall::AppendBytes(const void* bytes, size_t size, size_t alignment)
{
    // Both m_Offsets and m_Sizes have kGfxMaxOperationParameters entries, so one more argument
    // would write past their ends.
    DebugAssertMsg(m_ArgumentCount < kGfxMaxOperationParameters, "too many arguments for a recorded call");
    size_t offset = m_Bytes.size();
    // Rounds up to the alignment, which must be a power of two: offset 5 with alignment 4 becomes
    // (5 + 3) & ~3 = 8. Const-reference arguments are later handed out as references straight into
    // this buffer, so they have to lie aligned in it.
    offset = (offset + alignment - 1) & ~(alignment - 1);
    m_Bytes.resize_initialized(offset + size);
    std::memcpy(m_Bytes.data() + offset, bytes, size);
    // An offset, unlike a pointer, stays valid when the buffer moves as it grows or the call is
    // copied.
    m_Offsets[m_ArgumentCount] = static_cast<uint32_t>(offset);
    m_Sizes[m_ArgumentCount] = static_cast<uint32_t>(size);
    ++m_ArgumentCount;
}

bool operator==(const GfxRecordedCall& a, const GfxRecordedCall& b)
{
    if (a.m_Operation != b.m_Operation || a.m_Depth != b.m_Depth || a.m_ArgumentCount != b.m_ArgumentCount)
        return false;
    for (int i = 0; i < a.m_ArgumentCount; ++i)
    {
        // Sizes are compared first so that memcmp stays within both arguments. The match is by
        // bytes: 0.0f and -0.0f differ, and pointers match by address, whatever they point to.
        // Alignment gaps between arguments are not looked at.
        if (a.m_Sizes[i] != b.m_Sizes[i] || std::memcmp(a.GetArgumentBytes(i), b.GetArgumentBytes(i), a.m_Sizes[i]) != 0)
            return false;
    }
    return true;
}

// One text writer and one dispatcher per operation, generated from the table.
namespace
{
using GfxRecordedTextWriter = void (*)(const GfxRecordedCall& call, core::string& out);
using GfxRecordedDispatcher = void (*)(GfxDevice& device, const GfxRecordedCall& call);

#define VELTO_GFX_RECORDED_TEXT_WRITER(slot, name, returnType, parameters, behaviour, detail, threaded)                                    \
    [](const GfxRecordedCall& call, core::string& out) { GfxRecordedSignature<VELTO_GFX_TYPES parameters>::AppendText(call, out); },

#define VELTO_GFX_RECORDED_DISPATCHER(slot, name, returnType, parameters, behaviour, detail, threaded)                                     \
    [](GfxDevice& device, const GfxRecordedCall& call) {                                                                                  \
        GfxRecordedSignature<VELTO_GFX_TYPES parameters>::Invoke(device, &GfxDevice::name, call);                                          \
    },

// These operations are members of GfxThreadableDevice, so the device is cast first and a failed
// cast must end the call before the pointer is dereferenced.
#define VELTO_GFX_RECORDED_THREADABLE_DISPATCHER(slot, name, returnType, parameters, behaviour, detail, threaded)                          \
    [](GfxDevice& device, const GfxRecordedCall& call) {                                                                                  \
        GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device);                                                      \
        CheckOrReturn(threadable != nullptr, #name ": the device is not a threadable device");                                             \
        GfxRecordedSignature<VELTO_GFX_TYPES parameters>::Invoke(*threadable, &GfxThreadableDevice::name, call);                           \
    },

// Entries are found by position, so the lists must run in slot order, device operations before
// threadable ones, starting at kGfxFirstOperationSlot.
const GfxRecordedTextWriter kGfxRecordedTextWriters[] = {VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_RECORDED_TEXT_WRITER)
                                                             VELTO_GFX_THREADABLE_OPERATIONS(VELTO_GFX_RECORDED_TEXT_WRITER)};
const GfxRecordedDispatcher kGfxRecordedDispatchers[] = {VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_RECORDED_DISPATCHER)
                                                             VELTO_GFX_THREADABLE_OPERATIONS(VELTO_GFX_RECORDED_THREADABLE_DISPATCHER)};
// Checks the number of entries only; a swapped pair would still compile.
static_assert(sizeof(kGfxRecordedDispatchers) / sizeof(kGfxRecordedDispatchers[0]) == kGfxOperationSlotCount - kGfxFirstOperationSlot);

bool IsRecordedOperation(int slot)
{
    return slot >= kGfxFirstOperationSlot && slot < kGfxOperationSlotCount;
}
} // namespace

// An operation without a name prints as "?", and one outside the table gets empty parentheses, so
// even a call that cannot be dispatched has a text.
core::string GfxRecordedCall::ToText() const
{
    core::string text(kMemGfxDevice);
    const char* name = GetGfxOperationName(m_Operation);
    text += name != nullptr ? name : "?";
    text += '(';
    if (IsRecordedOperation(m_Operation))
        kGfxRecordedTextWriters[m_Operation - kGfxFirstOperationSlot](*this, text);
    text += ')';
    return text;
}

void DispatchRecordedCall(GfxDevice& device, const GfxRecordedCall& call)
{
    CheckOrReturn(IsRecordedOperation(call.GetOperation()), "DispatchRecordedCall: not a device operation");
    // A copy: the device may record into the very log the call came from.
    const GfxRecordedCall copy(call);
    // The device may receive references into the copy's bytes, which stay valid only until this
    // call returns. A result of the operation is dropped.
    kGfxRecordedDispatchers[copy.GetOperation() - kGfxFirstOperationSlot](device, copy);
}

void AppendRecordedArgumentText(core::string& out, const GfxRecordedAddress& value)
{
    if (value.value == 0)
        out += "null";
    else
        out += Format("0x%" PRIxPTR, value.value);
}

void AppendRecordedArgumentText(core::string& out, bool value)
{
    out += value ? "true" : "false";
}

void AppendRecordedArgumentText(core::string& out, float value)
{
    // %g keeps six significant digits, so 1234567.0f prints as 1.23457e+06 and two different
    // floats can share one text; use operator== to tell calls apart.
    out += Format("%g", static_cast<double>(value));
}

void AppendRecordedArgumentText(core::string& out, int64_t value)
{
    out += Format("%" PRId64, value);
}

void AppendRecordedArgumentText(core::string& out, uint64_t value)
{
    out += Format("%" PRIu64, value);
}

void AppendRecordedArgumentText(core::string& out, TextureID value)
{
    AppendRecordedArgumentText(out, static_cast<uint64_t>(value.m_ID));
}

void AppendRecordedArgumentText(core::string& out, ComputeBufferID value)
{
    AppendRecordedArgumentText(out, static_cast<uint64_t>(value.m_ID));
}

void AppendRecordedArgumentText(core::string& out, const RectInt& value)
{
    out += Format("%d,%d,%d,%d", value.x, value.y, value.width, value.height);
}

// The braces keep a value's own commas apart from those between arguments, as in {1,0,0.5,1}.
static void AppendRecordedFloats(core::string& out, const float* values, int count)
{
    out += '{';
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out += ',';
        AppendRecordedArgumentText(out, values[i]);
    }
    out += '}';
}

void AppendRecordedArgumentText(core::string& out, const Matrix4x4f& value)
{
    AppendRecordedFloats(out, value.m_Data, 16);
}

void AppendRecordedArgumentText(core::string& out, const Vector4f& value)
{
    // Reads four floats onwards from x, so the vector's members must lie one after another with x
    // first; the colour overload relies on the same from r.
    AppendRecordedFloats(out, &value.x, 4);
}

void AppendRecordedArgumentText(core::string& out, const ColorRGBAf& value)
{
    AppendRecordedFloats(out, &value.r, 4);
}

void AppendRecordedBytesText(core::string& out, const void* bytes, size_t size)
{
    static const char kHexDigits[] = "0123456789abcdef";
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    out += '{';
    for (size_t i = 0; i < size; ++i)
    {
        // High digit first, bytes in memory order: 0x2f gives "2f", while a little-endian 32-bit 1
        // gives "01000000". Padding bytes inside a record are printed too.
        out += kHexDigits[data[i] >> 4];
        out += kHexDigits[data[i] & 15];
    }
    out += '}';
}
