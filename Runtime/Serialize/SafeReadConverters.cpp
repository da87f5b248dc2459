/*
 * Converts a stored value to the type a field asks for when the two differ, using a table keyed by
 * the stored and the requested type name. A converter reads the value through SafeReader, swaps
 * its bytes if needed, converts it and copies the result to the destination.
 * RegisterDefaultSafeReadConverters fills the table and FindSafeReadConverter looks a pair up, so
 * registration has to come first. The table has no lock here.
 */
#include <cstring>
#include <type_traits>

#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Utilities/CStringPairMap.h"

namespace
{
using SafeReadConverterTable = CStringPairMap<SafeReadConverter, kMemSerializationId>;

SafeReadConverterTable& GetSafeReadConverterTable()
{
    // Built on the first call, so a converter can be registered from another file's static
    // initialiser without depending on the order of initialisation.
    static SafeReadConverterTable table;
    return table;
}

bool g_DefaultSafeReadConvertersRegistered = false;

template <class Stored> Stored ReadStoredConverterValue(SafeReader& reader)
{
    Stored value{};
    reader.ReadStoredBytes(&value, sizeof(Stored));
    // The swap works on the stored width, so it has to happen before any conversion changes that
    // width.
    if (reader.ConvertEndianess())
        SwapEndianBytes(value);
    return value;
}

// Writes exactly sizeof(Requested) bytes, so the destination has to be that large. The copy makes
// no demand on its alignment.
template <class Requested> void StoreConvertedValue(void* destination, Requested value)
{
    std::memcpy(destination, &value, sizeof(Requested));
}

// The stored value is extended by its own signedness, then cut to the
// requested width; a requested bool is whether the value is non-zero.
template <class Stored, class Requested> bool ConvertStoredInteger(void* value, SafeReader& reader)
{
    const Stored stored = ReadStoredConverterValue<Stored>(reader);
    if constexpr (std::is_same_v<Requested, bool>)
    {
        // The whole value is tested, so a stored 256 gives true although its low byte is zero.
        StoreConvertedValue<bool>(value, stored != 0);
    }
    else
    {
        using Wide = std::conditional_t<std::is_signed_v<Stored>, int64_t, uint64_t>;
        // A stored SInt8 of -1 is extended to all one bits and gives 65535 as UInt16, while a
        // UInt8 of 255 stays 255.
        const uint64_t wide = static_cast<uint64_t>(static_cast<Wide>(stored));
        StoreConvertedValue<Requested>(value, static_cast<Requested>(wide));
    }
    return true;
}

// A plain cast that rounds where the requested type is less precise: the int 16777217 becomes the
// float 16777216.
template <class Stored, class Requested> bool ConvertStoredNumber(void* value, SafeReader& reader)
{
    StoreConvertedValue<Requested>(value, static_cast<Requested>(ReadStoredConverterValue<Stored>(reader)));
    return true;
}

// A stored class id; -1 names no type.
template <class Stored> bool ConvertStoredClassID(void* value, SafeReader& reader)
{
    const Stored stored = ReadStoredConverterValue<Stored>(reader);
    int32_t classID;
    // In 16 unsigned bits, -1 is stored as 65535, which would otherwise widen to a positive id.
    // The other stored types reach -1 through the cast, an unsigned 0xFFFFFFFF included.
    if constexpr (std::is_same_v<Stored, uint16_t>)
        classID = stored == 0xFFFF ? -1 : static_cast<int32_t>(stored);
    else
        classID = static_cast<int32_t>(stored);
    const Type* type = nullptr;
    // Without a typeOf service the result is a null type, just as for -1, and the conversion still
    // reports success.
    if (classID != -1 && GetSafeReadTypeServices().typeOf != nullptr)
        type = GetSafeReadTypeServices().typeOf(classID);
    StoreConvertedValue<const Type*>(value, type);
    return true;
}

// The name and Stored have to agree: the name selects the converter, but Stored decides how many
// bytes are read.
template <class Stored> void RegisterIntegerConvertersFrom(const char* storedName)
{
    RegisterSafeReadConverter(storedName, "UInt64", &ConvertStoredInteger<Stored, uint64_t>);
    RegisterSafeReadConverter(storedName, "SInt64", &ConvertStoredInteger<Stored, int64_t>);
    RegisterSafeReadConverter(storedName, "int", &ConvertStoredInteger<Stored, int32_t>);
    RegisterSafeReadConverter(storedName, "unsigned int", &ConvertStoredInteger<Stored, uint32_t>);
    RegisterSafeReadConverter(storedName, "UInt16", &ConvertStoredInteger<Stored, uint16_t>);
    RegisterSafeReadConverter(storedName, "SInt16", &ConvertStoredInteger<Stored, int16_t>);
    RegisterSafeReadConverter(storedName, "UInt8", &ConvertStoredInteger<Stored, uint8_t>);
    RegisterSafeReadConverter(storedName, "SInt8", &ConvertStoredInteger<Stored, int8_t>);
    RegisterSafeReadConverter(storedName, "bool", &ConvertStoredInteger<Stored, bool>);
}
} // namespace

void RegisterSafeReadConverter(const char* storedType, const char* requestedType, SafeReadConverter converter)
{
    // A second registration for the same pair replaces the first.
    GetSafeReadConverterTable()[CStringPair(storedType, requestedType)] = converter;
}

// The order of the names matters, since each direction is an entry of its own. An unknown pair
// gives null, and find, unlike the [] used for registering, adds no empty entry.
SafeReadConverter FindSafeReadConverter(const char* storedType, const char* requestedType)
{
    const SafeReadConverterTable& table = GetSafeReadConverterTable();
    const auto found = table.find(CStringPair(storedType, requestedType));
    return found != table.end() ? found->second : nullptr;
}

void RegisterDefaultSafeReadConverters()
{
    if (g_DefaultSafeReadConvertersRegistered)
        return;
    g_DefaultSafeReadConvertersRegistered = true;

    // Other pairs with floating-point types, such as float to int, get no entry here.
    RegisterSafeReadConverter("float", "double", &ConvertStoredNumber<float, double>);
    RegisterSafeReadConverter("double", "float", &ConvertStoredNumber<double, float>);
    RegisterSafeReadConverter("int", "float", &ConvertStoredNumber<int32_t, float>);

    RegisterIntegerConvertersFrom<uint64_t>("UInt64");
    RegisterIntegerConvertersFrom<int32_t>("int");
    RegisterIntegerConvertersFrom<uint32_t>("unsigned int");
    RegisterIntegerConvertersFrom<uint16_t>("UInt16");
    RegisterIntegerConvertersFrom<int16_t>("SInt16");
    RegisterIntegerConvertersFrom<uint8_t>("UInt8");
    RegisterIntegerConvertersFrom<int8_t>("SInt8");
    // A stored bool is read as its byte, so "bool" to "bool" gives 0 or 1.
    RegisterIntegerConvertersFrom<uint8_t>("bool");

    // The stored side differs in width and sign, but each of these writes a const Type* to the
    // destination.
    RegisterSafeReadConverter("SInt16", "Type*", &ConvertStoredClassID<int16_t>);
    RegisterSafeReadConverter("UInt16", "Type*", &ConvertStoredClassID<uint16_t>);
    RegisterSafeReadConverter("int", "Type*", &ConvertStoredClassID<int32_t>);
    RegisterSafeReadConverter("unsigned int", "Type*", &ConvertStoredClassID<uint32_t>);
}

void ClearSafeReadConverters()
{
    GetSafeReadConverterTable().clear();
    g_DefaultSafeReadConvertersRegistered = true;
}
