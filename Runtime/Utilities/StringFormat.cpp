#include "Runtime/Utilities/StringFormat.h"

#include <cstdio>

#include "Runtime/Allocator/ByteSizeText.h"

core::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return core::string();
    size_t length = static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written) : sizeof(buffer) - 1;
    return core::string(buffer, length);
}

core::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = VFormat(format, args);
    va_end(args);
    return result;
}

core::string IntToString(int32_t value)
{
    return Format("%i", value);
}

core::string UnsignedToString(uint32_t value)
{
    return Format("%u", value);
}

core::string Int64ToString(int64_t value)
{
    return Format("%lli", static_cast<long long>(value));
}

core::string UInt64ToString(uint64_t value)
{
    return Format("%llu", static_cast<unsigned long long>(value));
}

core::string DoubleToString(double value)
{
    return Format("%f", value);
}

core::string FormatByteSize(int64_t count)
{
    return core::string(FormatByteSizeText(count).text);
}
