/*
 * Stores flags, 64-bit integers, vectors, rotations, colors and arrays in PlayerPrefs, using only
 * its integer and string entries. Numeric and flag arrays become a byte buffer, a type byte
 * followed by the data, and are saved as Base64 text; a single vector, rotation or color takes the
 * float array path. String arrays save a Base64 header with the lengths, a separator and then the
 * characters themselves. A PrefsCursor carries the position through a buffer, so readers must take
 * values in exactly the order the writers put them. Array readers meet damaged or wrongly typed
 * entries with a logged error and an empty result.
 */
#include "App/Frames/PrefsStore.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/StringBuilder.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/PlayerPrefs.h"

namespace Frames
{
using managed::Array;
using managed::Ref;
using managed::String;
using managed::Strings;
using managed::Collections::Generic::List;
using VeltoEngine::Color;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
Ref<String> PrefsText(const char* utf8)
{
    return String::Create(utf8);
}

// `before` + key + `after`, as an error.
void LogPrefsError(const char* before, String* key, const char* after)
{
    Ref<String> message = Strings::Concat(PrefsText(before).Get(), key, PrefsText(after).Get());
    VeltoEngine::Debug::LogError(message.Get());
}

void LogCorruptPrefsEntry(String* key)
{
    LogPrefsError(FramesTexts::kCorruptEntry, key, "");
}

// A code outside the name table is shown as a prefix and the number, since LogStoredType passes in
// whatever byte it found in the store.
Ref<String> PrefsTypeName(int32_t code)
{
    if (code >= 0 && code < static_cast<int32_t>(std::size(FramesTexts::kArrayTypeNames)))
        return PrefsText(FramesTexts::kArrayTypeNames[code]);
    return PrefsText((std::string(FramesTexts::kUnknownTypePrefix) + std::to_string(code)).c_str());
}

// key + `between` + the type's name + the shared closing text.
Ref<String> PrefsTypeMessage(String* key, const char* between, int32_t code)
{
    Ref<String> head = Strings::Concat(key, PrefsText(between).Get(), PrefsTypeName(code).Get());
    return Strings::Concat(head.Get(), PrefsText(FramesTexts::kTypeClosing).Get());
}

// The bytes of Base64 text; null when the text is not Base64.
Ref<Array<uint8_t>> DecodePrefsText(String* text)
{
    try
    {
        return managed::Convert::FromBase64String(text);
    }
    catch (const managed::ManagedException& e)
    {
        // Only the format error means "not Base64"; any other exception is passed on unchanged.
        if (!managed::As<managed::FormatException>(e.GetException().Get()))
            throw;
        return nullptr;
    }
}

// Runs a store write: false when the store refused it.
template <class F> bool PrefsStoreAccepts(F&& write)
{
    try
    {
        write();
        return true;
    }
    catch (const managed::ManagedException& e)
    {
        // Only the store's own refusal becomes false. Errors of another kind, such as one raised
        // by the write for a bad argument, still reach the caller.
        if (!managed::As<VeltoEngine::PreferenceStoreException>(e.GetException().Get()))
            throw;
        return false;
    }
}

bool StorePrefsText(String* key, String* text)
{
    return PrefsStoreAccepts([&] { PlayerPrefs::SetString(key, text); });
}

Ref<String> PrefsHalfKey(String* key, const char* suffix)
{
    return Strings::Concat(key, PrefsText(suffix).Get());
}

// Hands out the next four bytes and moves the cursor past them. Every read and write of a value
// goes through here, so this is the one bounds check they share.
uint8_t* PrefsCursorBytes(PrefsCursor& cursor)
{
    if (cursor.buffer == nullptr)
        managed::RaiseArgumentNullException("buffer");
    // The 4 is taken from the length instead of being added to the position, so the test cannot
    // overflow. A buffer of 9 bytes allows positions 0 to 5; one of 3 bytes gives a limit of -1
    // and allows none.
    if (cursor.position < 0 || cursor.position > cursor.buffer->GetLength() - 4)
        managed::RaiseIndexOutOfRangeException();
    uint8_t* bytes = cursor.buffer->Data() + cursor.position;
    // Advanced only after both checks, so a raised error leaves the cursor where it was.
    cursor.position += 4;
    return bytes;
}

// The lowest byte goes first whatever the machine's own byte order: 0x01020304 is stored as 04 03
// 02 01.
void WritePrefsBits(PrefsCursor& cursor, uint32_t bits)
{
    uint8_t* bytes = PrefsCursorBytes(cursor);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The inverse of WritePrefsBits. Each byte is widened to an unsigned 32-bit value before the
// shift, so a last byte of 0x80 or more does not pass through a signed sign bit.
uint32_t ReadPrefsBits(PrefsCursor& cursor)
{
    const uint8_t* bytes = PrefsCursorBytes(cursor);
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return bits;
}

// The element writers of the numeric arrays: components in the
// stored order, x (or r) first.
void WriteFloatElement(Array<float>& values, PrefsCursor& cursor, int32_t index)
{
    // The element's type picks the WriteValue overload, here the one for floats.
    PrefsStore::WriteValue(cursor, values.Data()[index]);
}

void WriteIntElement(Array<int32_t>& values, PrefsCursor& cursor, int32_t index)
{
    PrefsStore::WriteValue(cursor, values.Data()[index]);
}

// The number of values written must equal the k that SetVector2Array passes, and their order must
// match ReadVector2Element. The same holds for each of the writer and reader pairs below.
void WriteVector2Element(Array<Vector2>& values, PrefsCursor& cursor, int32_t index)
{
    const Vector2& v = values.Data()[index];
    PrefsStore::WriteValue(cursor, v.x);
    PrefsStore::WriteValue(cursor, v.y);
}

void WriteVector3Element(Array<Vector3>& values, PrefsCursor& cursor, int32_t index)
{
    const Vector3& v = values.Data()[index];
    PrefsStore::WriteValue(cursor, v.x);
    PrefsStore::WriteValue(cursor, v.y);
    PrefsStore::WriteValue(cursor, v.z);
}

void WriteQuaternionElement(Array<Quaternion>& values, PrefsCursor& cursor, int32_t index)
{
    const Quaternion& q = values.Data()[index];
    PrefsStore::WriteValue(cursor, q.x);
    PrefsStore::WriteValue(cursor, q.y);
    PrefsStore::WriteValue(cursor, q.z);
    PrefsStore::WriteValue(cursor, q.w);
}

void WriteColorElement(Array<Color>& values, PrefsCursor& cursor, int32_t index)
{
    const Color& c = values.Data()[index];
    PrefsStore::WriteValue(cursor, c.r);
    PrefsStore::WriteValue(cursor, c.g);
    PrefsStore::WriteValue(cursor, c.b);
    PrefsStore::WriteValue(cursor, c.a);
}

// GetArray adds nothing for an absent, damaged or wrongly typed entry, so in those cases the
// caller gets an empty array, not null.
template <class T>
Ref<Array<T>> ReadPrefsArray(String* key, PrefsArrayType type, int32_t k, PrefsStore::ElementReader<T> readElement)
{
    Ref<List<T>> list = managed::New<List<T>>();
    PrefsStore::GetArray<T>(key, list.Get(), type, k, readElement);
    return list->ToArray();
}

// Every slot is assigned the same value; for strings that means all slots refer to one string
// object.
template <class T> Ref<Array<T>> FilledPrefsArray(const T& value, int32_t size)
{
    Ref<Array<T>> array = managed::NewArray<T>(size);
    for (T& element : *array)
        element = value;
    return array;
}

// The size comes in as 64 bits so that the callers' arithmetic cannot wrap before this test. For
// example, 200,000,000 quaternions need 3,200,000,001 bytes, which is refused here instead of
// turning into a small or negative size.
Ref<Array<uint8_t>> NewPrefsBuffer(int64_t size)
{
    if (size > std::numeric_limits<int32_t>::max())
        managed::RaiseOverflowException();
    return managed::NewArray<uint8_t>(static_cast<int32_t>(size));
}

Ref<Array<bool>> NoPrefsFlags()
{
    return managed::NewArray<bool>(0);
}

Ref<PrefsStore::TextArray> NoPrefsTexts()
{
    return managed::NewArray<Ref<String>>(0);
}
} // namespace

// The element readers: components in the stored order, x (or r) first.
void PrefsStore::ReadFloatElement(List<float>& list, PrefsCursor& cursor)
{
    list.Add(PrefsStore::ConvertToFloat(cursor));
}

void PrefsStore::ReadIntElement(List<int32_t>& list, PrefsCursor& cursor)
{
    list.Add(PrefsStore::ConvertToInt(cursor));
}

void PrefsStore::ReadVector2Element(List<Vector2>& list, PrefsCursor& cursor)
{
    // The components are read into named locals because C++ does not fix the order in which
    // constructor arguments are evaluated. Calling ConvertToFloat twice inside the parentheses
    // could swap x and y. The larger readers below do the same for the same reason.
    const float x = PrefsStore::ConvertToFloat(cursor);
    const float y = PrefsStore::ConvertToFloat(cursor);
    list.Add(Vector2(x, y));
}

void PrefsStore::ReadVector3Element(List<Vector3>& list, PrefsCursor& cursor)
{
    const float x = PrefsStore::ConvertToFloat(cursor);
    const float y = PrefsStore::ConvertToFloat(cursor);
    const float z = PrefsStore::ConvertToFloat(cursor);
    list.Add(Vector3(x, y, z));
}

// The w component comes last, as WriteQuaternionElement stores it.
void PrefsStore::ReadQuaternionElement(List<Quaternion>& list, PrefsCursor& cursor)
{
    const float x = PrefsStore::ConvertToFloat(cursor);
    const float y = PrefsStore::ConvertToFloat(cursor);
    const float z = PrefsStore::ConvertToFloat(cursor);
    const float w = PrefsStore::ConvertToFloat(cursor);
    list.Add(Quaternion(x, y, z, w));
}

void PrefsStore::ReadColorElement(List<Color>& list, PrefsCursor& cursor)
{
    const float r = PrefsStore::ConvertToFloat(cursor);
    const float g = PrefsStore::ConvertToFloat(cursor);
    const float b = PrefsStore::ConvertToFloat(cursor);
    const float a = PrefsStore::ConvertToFloat(cursor);
    list.Add(Color(r, g, b, a));
}

void PrefsStore::Describe(managed::ClassBuilder<PrefsStore>& d)
{
    using namespace managed;
    const uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Sealed and abstract together are how the managed type system marks a static class: it can be
    // neither instantiated nor derived from.
    d.Name(kFramesNamespace, "PrefsStore", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&PrefsStore::TrySetInt>("TrySetInt", kStatic).Params({"key", "flag"});
    d.Method<&PrefsStore::GetFlag>("GetFlag", kStatic).Params({"key"});
    // The C++ methods ending in OrDefault are registered under the plain getter's name, so managed
    // callers see them as overloads told apart by their parameters. The parameter names are listed
    // in the order of the C++ signature.
    d.Method<&PrefsStore::GetFlagOrDefault>("GetFlag", kStatic).Params({"key", "defaultFlag"});
    d.Method<&PrefsStore::SetInt64>("SetInt64", kStatic).Params({"key", "value"});
    d.Method<&PrefsStore::GetInt64>("GetInt64", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetInt64OrDefault>("GetInt64", kStatic).Params({"key", "defaultValue"});
    d.Method<&PrefsStore::SplitInt64>("SplitInt64", kStatic).Params({"value", "low", "high"});

    d.Method<&PrefsStore::SetVector2>("SetVector2", kStatic).Params({"key", "v"});
    d.Method<&PrefsStore::SetVector3>("SetVector3", kStatic).Params({"key", "v"});
    d.Method<&PrefsStore::SetQuaternion>("SetQuaternion", kStatic).Params({"key", "q"});
    d.Method<&PrefsStore::SetColor>("SetColor", kStatic).Params({"key", "c"});
    d.Method<&PrefsStore::GetVector2>("GetVector2", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetVector3>("GetVector3", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetQuaternion>("GetQuaternion", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetColor>("GetColor", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetVector2OrDefault>("GetVector2", kStatic).Params({"key", "defaultValue"});
    d.Method<&PrefsStore::GetVector3OrDefault>("GetVector3", kStatic).Params({"key", "defaultValue"});
    d.Method<&PrefsStore::GetQuaternionOrDefault>("GetQuaternion", kStatic).Params({"key", "defaultValue"});
    d.Method<&PrefsStore::GetColorOrDefault>("GetColor", kStatic).Params({"key", "defaultValue"});

    d.Method<&PrefsStore::SetFloatArray>("SetFloatArray", kStatic).Params({"key", "floats"});
    d.Method<&PrefsStore::SetIntArray>("SetIntArray", kStatic).Params({"key", "ints"});
    d.Method<&PrefsStore::SetVector2Array>("SetVector2Array", kStatic).Params({"key", "vectors"});
    d.Method<&PrefsStore::SetVector3Array>("SetVector3Array", kStatic).Params({"key", "vectors"});
    d.Method<&PrefsStore::SetQuaternionArray>("SetQuaternionArray", kStatic).Params({"key", "rotations"});
    d.Method<&PrefsStore::SetColorArray>("SetColorArray", kStatic).Params({"key", "colors"});
    d.Method<&PrefsStore::GetFloatArray>("GetFloatArray", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetIntArray>("GetIntArray", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetVector2Array>("GetVector2Array", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetVector3Array>("GetVector3Array", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetQuaternionArray>("GetQuaternionArray", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetColorArray>("GetColorArray", kStatic).Params({"key"});
    // The array getters with a default take a fill value and a size instead of a ready-made array.
    d.Method<&PrefsStore::GetFloatArrayOrDefault>("GetFloatArray", kStatic).Params({"key", "defaultValue", "defaultSize"});
    d.Method<&PrefsStore::GetIntArrayOrDefault>("GetIntArray", kStatic).Params({"key", "defaultValue", "defaultSize"});
    d.Method<&PrefsStore::GetVector2ArrayOrDefault>("GetVector2Array", kStatic).Params({"key", "defaultValue", "defaultSize"});
    d.Method<&PrefsStore::GetVector3ArrayOrDefault>("GetVector3Array", kStatic).Params({"key", "defaultValue", "defaultSize"});
    d.Method<&PrefsStore::GetQuaternionArrayOrDefault>("GetQuaternionArray", kStatic).Params({"key", "defaultValue", "defaultSize"});
    d.Method<&PrefsStore::GetColorArrayOrDefault>("GetColorArray", kStatic).Params({"key", "defaultValue", "defaultSize"});

    d.Method<&PrefsStore::SetBoolArray>("SetBoolArray", kStatic).Params({"key", "flags"});
    d.Method<&PrefsStore::GetBoolArray>("GetBoolArray", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetBoolArrayOrDefault>("GetBoolArray", kStatic).Params({"key", "defaultFlag", "defaultSize"});
    d.Method<&PrefsStore::SetStringArray>("SetStringArray", kStatic).Params({"key", "texts"});
    d.Method<&PrefsStore::GetStringArray>("GetStringArray", kStatic).Params({"key"});
    d.Method<&PrefsStore::GetStringArrayOrDefault>("GetStringArray", kStatic).Params({"key", "defaultText", "defaultSize"});
    d.Method<&PrefsStore::LogStoredType>("LogStoredType", kStatic).Params({"key"});
    d.Method<&PrefsStore::StoreBuffer>("StoreBuffer", kStatic).Params({"key", "buffer"});
}
MANAGED_CLASS_DEFINE(PrefsStore)

bool PrefsStore::TrySetInt(String* key, bool flag)
{
    // A flag is kept as the integer 1 or 0, and a refusal by the store comes back as false. That
    // result says whether the write succeeded, not what the flag is.
    return PrefsStoreAccepts([&] { PlayerPrefs::SetInt(key, flag ? 1 : 0); });
}

bool PrefsStore::GetFlag(String* key)
{
    // Only 1 counts as set; any other stored integer, such as 2 or -1, reads as false.
    return PlayerPrefs::GetIntOrZero(key) == 1;
}

bool PrefsStore::GetFlagOrDefault(String* key, bool defaultFlag)
{
    // The default is turned into 1 or 0 first, so a stored value and the default pass through the
    // same comparison.
    return PlayerPrefs::GetInt(key, defaultFlag ? 1 : 0) == 1;
}

// The value takes two integer entries, the key with a suffix for each half. These writes do not go
// through PrefsStoreAccepts, so a refusal by the store reaches the caller as an exception.
void PrefsStore::SetInt64(String* key, int64_t value)
{
    int32_t low = 0;
    int32_t high = 0;
    SplitInt64(value, low, high);
    PlayerPrefs::SetInt(PrefsHalfKey(key, FramesTexts::kLowHalfSuffix).Get(), low);
    PlayerPrefs::SetInt(PrefsHalfKey(key, FramesTexts::kHighHalfSuffix).Get(), high);
}

int64_t PrefsStore::GetInt64(String* key)
{
    return GetInt64OrDefault(key, 0);
}

// Each half falls back on its own. If one of the two entries is absent, it is filled with the
// matching half of the default and joined to the stored other half.
int64_t PrefsStore::GetInt64OrDefault(String* key, int64_t defaultValue)
{
    int32_t defaultLow = 0;
    int32_t defaultHigh = 0;
    SplitInt64(defaultValue, defaultLow, defaultHigh);
    const int32_t low = PlayerPrefs::GetInt(PrefsHalfKey(key, FramesTexts::kLowHalfSuffix).Get(), defaultLow);
    const int32_t high = PlayerPrefs::GetInt(PrefsHalfKey(key, FramesTexts::kHighHalfSuffix).Get(), defaultHigh);
    // The low half is made unsigned before it is widened. With low = -1 and high = 0 the result is
    // 4294967295; a sign-extended low half would set all the upper bits and give -1.
    const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
    return std::bit_cast<int64_t>(bits);
}

// Cuts the bit pattern, not the number, so negative values survive the round trip. 4294967297
// gives low 1 and high 1; -2 gives low -2 and high -1.
void PrefsStore::SplitInt64(int64_t value, int32_t& low, int32_t& high)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    low = std::bit_cast<int32_t>(static_cast<uint32_t>(bits));
    high = std::bit_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
}

// Saved as an ordinary float array of two, under the Float type code, so GetFloatArray can read
// the entry as well, while GetVector2Array reports a wrong type.
bool PrefsStore::SetVector2(String* key, Vector2 v)
{
    Ref<Array<float>> floats = managed::NewArray<float>(2);
    (*floats)[0] = v.x;
    (*floats)[1] = v.y;
    return SetFloatArray(key, floats.Get());
}

bool PrefsStore::SetVector3(String* key, Vector3 v)
{
    Ref<Array<float>> floats = managed::NewArray<float>(3);
    (*floats)[0] = v.x;
    (*floats)[1] = v.y;
    (*floats)[2] = v.z;
    return SetFloatArray(key, floats.Get());
}

// Stored in the same form as a color, four floats under the Float code, so the entry itself does
// not tell which of the two it was.
bool PrefsStore::SetQuaternion(String* key, Quaternion q)
{
    Ref<Array<float>> floats = managed::NewArray<float>(4);
    (*floats)[0] = q.x;
    (*floats)[1] = q.y;
    (*floats)[2] = q.z;
    (*floats)[3] = q.w;
    return SetFloatArray(key, floats.Get());
}

bool PrefsStore::SetColor(String* key, Color c)
{
    Ref<Array<float>> floats = managed::NewArray<float>(4);
    (*floats)[0] = c.r;
    (*floats)[1] = c.g;
    (*floats)[2] = c.b;
    (*floats)[3] = c.a;
    return SetFloatArray(key, floats.Get());
}

Vector2 PrefsStore::GetVector2(String* key)
{
    Ref<Array<float>> floats = GetFloatArray(key);
    // Covers an absent, damaged or wrongly typed entry, which all arrive as an empty array, as
    // well as one that is too short. Extra floats are ignored: an entry written by SetVector3
    // gives its x and y here.
    if (floats->GetLength() < 2)
        return Vector2(0.0f, 0.0f);
    return Vector2((*floats)[0], (*floats)[1]);
}

Vector3 PrefsStore::GetVector3(String* key)
{
    Ref<Array<float>> floats = GetFloatArray(key);
    if (floats->GetLength() < 3)
        return Vector3(0.0f, 0.0f, 0.0f);
    return Vector3((*floats)[0], (*floats)[1], (*floats)[2]);
}

Quaternion PrefsStore::GetQuaternion(String* key)
{
    Ref<Array<float>> floats = GetFloatArray(key);
    // The fallback is the identity rotation, since four zeros would not describe a rotation.
    if (floats->GetLength() < 4)
        return Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    return Quaternion((*floats)[0], (*floats)[1], (*floats)[2], (*floats)[3]);
}

Color PrefsStore::GetColor(String* key)
{
    Ref<Array<float>> floats = GetFloatArray(key);
    // The fallback has alpha 0 too, so a failed read gives a fully transparent color, not opaque
    // black.
    if (floats->GetLength() < 4)
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    return Color((*floats)[0], (*floats)[1], (*floats)[2], (*floats)[3]);
}

// The default stands in only for an absent key. An entry that exists but cannot be read gives
// GetVector2's zero vector instead, after an error has been logged.
Vector2 PrefsStore::GetVector2OrDefault(String* key, Vector2 defaultValue)
{
    return PlayerPrefs::HasKey(key) ? GetVector2(key) : defaultValue;
}

Vector3 PrefsStore::GetVector3OrDefault(String* key, Vector3 defaultValue)
{
    return PlayerPrefs::HasKey(key) ? GetVector3(key) : defaultValue;
}

// As with the vectors, an unreadable entry gives the plain getter's fallback, here the identity
// rotation, and not `defaultValue`.
Quaternion PrefsStore::GetQuaternionOrDefault(String* key, Quaternion defaultValue)
{
    return PlayerPrefs::HasKey(key) ? GetQuaternion(key) : defaultValue;
}

Color PrefsStore::GetColorOrDefault(String* key, Color defaultValue)
{
    return PlayerPrefs::HasKey(key) ? GetColor(key) : defaultValue;
}

bool PrefsStore::SetFloatArray(String* key, Array<float>* floats)
{
    // SetArray checks for null as well, but would name the argument "values"; checking here
    // reports the name this method's caller knows.
    if (floats == nullptr)
        managed::RaiseArgumentNullException("floats");
    return SetArray<float>(key, floats, PrefsArrayType::Float, 1, &WriteFloatElement);
}

bool PrefsStore::SetIntArray(String* key, Array<int32_t>* ints)
{
    if (ints == nullptr)
        managed::RaiseArgumentNullException("ints");
    return SetArray<int32_t>(key, ints, PrefsArrayType::Int32, 1, &WriteIntElement);
}

// The 2 is the number of four-byte values per element. Three vectors take 1 + 4 * 2 * 3 = 25 bytes
// before the Base64 step.
bool PrefsStore::SetVector2Array(String* key, Array<Vector2>* vectors)
{
    if (vectors == nullptr)
        managed::RaiseArgumentNullException("vectors");
    return SetArray<Vector2>(key, vectors, PrefsArrayType::Vector2, 2, &WriteVector2Element);
}

bool PrefsStore::SetVector3Array(String* key, Array<Vector3>* vectors)
{
    if (vectors == nullptr)
        managed::RaiseArgumentNullException("vectors");
    return SetArray<Vector3>(key, vectors, PrefsArrayType::Vector3, 3, &WriteVector3Element);
}

bool PrefsStore::SetQuaternionArray(String* key, Array<Quaternion>* rotations)
{
    if (rotations == nullptr)
        managed::RaiseArgumentNullException("rotations");
    return SetArray<Quaternion>(key, rotations, PrefsArrayType::Quaternion, 4, &WriteQuaternionElement);
}

// Colors and quaternions both take 16 bytes per element, so the type byte alone keeps one from
// being read as the other.
bool PrefsStore::SetColorArray(String* key, Array<Color>* colors)
{
    if (colors == nullptr)
        managed::RaiseArgumentNullException("colors");
    return SetArray<Color>(key, colors, PrefsArrayType::Color, 4, &WriteColorElement);
}

Ref<Array<float>> PrefsStore::GetFloatArray(String* key)
{
    return ReadPrefsArray<float>(key, PrefsArrayType::Float, 1, &PrefsStore::ReadFloatElement);
}

Ref<Array<int32_t>> PrefsStore::GetIntArray(String* key)
{
    return ReadPrefsArray<int32_t>(key, PrefsArrayType::Int32, 1, &PrefsStore::ReadIntElement);
}

Ref<Array<Vector2>> PrefsStore::GetVector2Array(String* key)
{
    return ReadPrefsArray<Vector2>(key, PrefsArrayType::Vector2, 2, &PrefsStore::ReadVector2Element);
}

Ref<Array<Vector3>> PrefsStore::GetVector3Array(String* key)
{
    return ReadPrefsArray<Vector3>(key, PrefsArrayType::Vector3, 3, &PrefsStore::ReadVector3Element);
}

Ref<Array<Quaternion>> PrefsStore::GetQuaternionArray(String* key)
{
    return ReadPrefsArray<Quaternion>(key, PrefsArrayType::Quaternion, 4, &PrefsStore::ReadQuaternionElement);
}

Ref<Array<Color>> PrefsStore::GetColorArray(String* key)
{
    return ReadPrefsArray<Color>(key, PrefsArrayType::Color, 4, &PrefsStore::ReadColorElement);
}

// The filled array is returned only when the key is absent. A damaged or wrongly typed entry gives
// an empty array whatever `defaultSize` is, so a caller must check the length before indexing.
Ref<Array<float>> PrefsStore::GetFloatArrayOrDefault(String* key, float defaultValue, int32_t defaultSize)
{
    return PlayerPrefs::HasKey(key) ? GetFloatArray(key) : FilledPrefsArray(defaultValue, defaultSize);
}

Ref<Array<int32_t>> PrefsStore::GetIntArrayOrDefault(String* key, int32_t defaultValue, int32_t defaultSize)
{
    return PlayerPrefs::HasKey(key) ? GetIntArray(key) : FilledPrefsArray(defaultValue, defaultSize);
}

Ref<Array<Vector2>> PrefsStore::GetVector2ArrayOrDefault(String* key, Vector2 defaultValue, int32_t defaultSize)
{
    return PlayerPrefs::HasKey(key) ? GetVector2Array(key) : FilledPrefsArray(defaultValue, defaultSize);
}

Ref<Array<Vector3>> PrefsStore::GetVector3ArrayOrDefault(String* key, Vector3 defaultValue, int32_t defaultSize)
{
    return PlayerPrefs::HasKey(key) ? GetVector3Array(key) : FilledPrefsArray(defaultValue, defaultSize);
}

Ref<Array<Quaternion>> PrefsStore::GetQuaternionArrayOrDefault(String* key, Quaternion defaultValue, int32_t defaultSize)
{
    return PlayerPrefs::HasKey(key) ? GetQuaternionArray(key) : FilledPrefsArray(defaultValue, defaultSize);
}

Ref<Array<Color>> PrefsStore::GetColorArrayOrDefault(String* key, Color defaultValue, int32_t defaultSize)
{
    return PlayerPrefs::HasKey(key) ? GetColorArray(key) : FilledPrefsArray(defaultValue, defaultSize);
}

// Layout: the type byte, four bytes for the count, then one bit per flag. The count is needed
// because the last byte may hold unused bits that would otherwise read back as extra flags.
bool PrefsStore::SetBoolArray(String* key, Array<bool>* flags)
{
    if (flags == nullptr)
        managed::RaiseArgumentNullException("flags");
    const int32_t count = flags->GetLength();
    // Adding 7 rounds up to whole bytes, and the 5 is the type byte plus the count: 10 flags take
    // 2 + 5 = 7 bytes and no flags take 5. The sum is done in 64 bits so that it cannot overflow
    // near the largest count.
    Ref<Array<uint8_t>> buffer = NewPrefsBuffer((static_cast<int64_t>(count) + 7) / 8 + 5);
    uint8_t* bytes = buffer->Data();
    bytes[0] = static_cast<uint8_t>(PrefsArrayType::Bool);
    // Only set flags are written, so this relies on the new buffer starting out as zeros. Flag 10
    // goes to bit 2 of byte 5 + 1 = 6.
    for (int32_t i = 0; i < count; ++i)
        if (flags->Data()[i])
            bytes[5 + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    // The cursor starts just past the type byte, so the count fills bytes 1 to 4 and does not
    // touch the flag bytes already written from 5 on.
    PrefsCursor cursor{buffer.Get(), 1};
    WriteValue(cursor, count);
    return StoreBuffer(key, buffer.Get());
}

Ref<Array<bool>> PrefsStore::GetBoolArray(String* key)
{
    if (!PlayerPrefs::HasKey(key))
        return NoPrefsFlags();
    Ref<Array<uint8_t>> buffer = DecodePrefsText(PlayerPrefs::GetString(key).Get());
    // Even an empty flag array has its five header bytes, so anything shorter is damage. A null
    // buffer means the text was not Base64.
    if (!buffer || buffer->GetLength() < 5)
    {
        LogCorruptPrefsEntry(key);
        return NoPrefsFlags();
    }
    const uint8_t* bytes = buffer->Data();
    // Readable data of another type is reported with its own message, to tell a mixed-up key from
    // a damaged entry.
    if (bytes[0] != static_cast<uint8_t>(PrefsArrayType::Bool))
    {
        LogPrefsError("", key, FramesTexts::kNotAFlagArray);
        return NoPrefsFlags();
    }
    PrefsCursor cursor{buffer.Get(), 1};
    const int32_t count = ConvertToInt(cursor);
    // A count the stored bits cannot hold is damage, never a request for
    // that many flags.
    const int64_t storedBits = 8 * (static_cast<int64_t>(buffer->GetLength()) - 5);
    // A 7-byte buffer holds 16 flag bits, so a count of 10 passes and 17 is refused. This test
    // also keeps the loop below from reading past the buffer's end.
    if (count < 0 || count > storedBits)
    {
        LogCorruptPrefsEntry(key);
        return NoPrefsFlags();
    }
    Ref<Array<bool>> flags = managed::NewArray<bool>(count);
    for (int32_t i = 0; i < count; ++i)
        flags->Data()[i] = ((bytes[5 + i / 8] >> (i % 8)) & 1) != 0;
    return flags;
}

Ref<Array<bool>> PrefsStore::GetBoolArrayOrDefault(String* key, bool defaultFlag, int32_t defaultSize)
{
    return PlayerPrefs::HasKey(key) ? GetBoolArray(key) : FilledPrefsArray(defaultFlag, defaultSize);
}

// Nothing reaches the store until every text has passed the checks, so a refused array leaves the
// earlier entry under the key as it was.
bool PrefsStore::SetStringArray(String* key, TextArray* texts)
{
    if (texts == nullptr)
        managed::RaiseArgumentNullException("texts");
    const int32_t count = texts->GetLength();
    // The header has the type byte and then one length byte per text, so the number of texts
    // follows from its size and is not stored separately.
    Ref<Array<uint8_t>> header = NewPrefsBuffer(static_cast<int64_t>(count) + 1);
    header->Data()[0] = static_cast<uint8_t>(PrefsArrayType::String);
    int32_t position = 1;
    int64_t totalLength = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const String* text = texts->Data()[i].Get();
        // A null text has no form in this layout, where a length of 0 already means an empty
        // string.
        if (text == nullptr)
        {
            LogPrefsError(FramesTexts::kAbsentText, key, "");
            return false;
        }
        // The length has to fit in the single header byte written below, so kMaxTextLength must
        // not go above 255.
        if (text->GetLength() > kMaxTextLength)
        {
            LogPrefsError(FramesTexts::kTextTooLong, key, "");
            return false;
        }
        header->Data()[position++] = static_cast<uint8_t>(text->GetLength());
        totalLength += text->GetLength();
    }
    Ref<String> headerText = managed::Convert::ToBase64String(header.Get());
    // The exact size of the final text. For "ab" and "c" the header is 3 bytes, so 4 Base64
    // characters, and the total is 4 + 1 + 3 = 8.
    const int64_t storedLength = headerText->GetLength() + 1 + totalLength;
    if (storedLength > std::numeric_limits<int32_t>::max())
        managed::RaiseOverflowException();
    Ref<managed::StringBuilder> stored = managed::New<managed::StringBuilder>(static_cast<int32_t>(storedLength));
    // The characters follow the separator without escaping. The reader splits at the first
    // separator and then goes by the lengths, so a text may contain the separator itself, but the
    // separator must never be a Base64 character.
    stored->Append(headerText.Get());
    stored->Append(FramesTexts::kTextArraySeparator);
    for (int32_t i = 0; i < count; ++i)
        stored->Append(texts->Data()[i].Get());
    return StorePrefsText(key, stored->ToString().Get());
}

Ref<PrefsStore::TextArray> PrefsStore::GetStringArray(String* key)
{
    if (!PlayerPrefs::HasKey(key))
        return NoPrefsTexts();
    Ref<String> stored = PlayerPrefs::GetString(key);
    // Four Base64 characters at least come before the separator.
    const int32_t separator = Strings::IndexOf(stored.Get(), FramesTexts::kTextArraySeparator);
    // Also catches a missing separator, for which the search gives a negative index. An empty
    // array passes: its one header byte encodes to exactly four characters.
    if (separator < 4)
    {
        LogCorruptPrefsEntry(key);
        return NoPrefsTexts();
    }
    Ref<Array<uint8_t>> header = DecodePrefsText(Strings::Substring(stored.Get(), 0, separator).Get());
    if (!header || header->GetLength() == 0)
    {
        LogCorruptPrefsEntry(key);
        return NoPrefsTexts();
    }
    if (header->Data()[0] != static_cast<uint8_t>(PrefsArrayType::String))
    {
        LogPrefsError("", key, FramesTexts::kNotATextArray);
        return NoPrefsTexts();
    }
    // Every header byte after the type byte is the length of one text.
    const int32_t count = header->GetLength() - 1;
    Ref<TextArray> texts = managed::NewArray<Ref<String>>(count);
    // Kept in 64 bits so that adding a length in the check below cannot overflow.
    int64_t position = separator + 1;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t length = header->Data()[1 + i];
        // Tested before the copy, which reads straight from the stored characters and has no bound
        // of its own. Lengths and positions count UTF-16 units, as the writer's did.
        if (position + length > stored->GetLength())
        {
            // One text running past the end discards the whole result, including the texts already
            // read, so callers never see a partly filled array.
            LogCorruptPrefsEntry(key);
            return NoPrefsTexts();
        }
        texts->Data()[i] = String::CreateFromUTF16(stored->GetChars() + position, length);
        position += length;
    }
    return texts;
}

Ref<PrefsStore::TextArray> PrefsStore::GetStringArrayOrDefault(String* key, String* defaultText, int32_t defaultSize)
{
    // All slots share the one default string. An unreadable entry still gives an empty array, as
    // with the numeric getters.
    return PlayerPrefs::HasKey(key) ? GetStringArray(key) : FilledPrefsArray(Ref<String>(defaultText), defaultSize);
}

// A diagnostic that writes to the log and changes nothing in the store. It reports the type byte
// as found, without checking that the rest of the entry fits that type.
void PrefsStore::LogStoredType(String* key)
{
    Ref<String> stored = PlayerPrefs::GetString(key);
    // A text array's type byte is in the Base64 header before its separator.
    const int32_t separator = Strings::IndexOf(stored.Get(), FramesTexts::kTextArraySeparator);
    if (separator >= 0)
        stored = Strings::Substring(stored.Get(), 0, separator);
    Ref<Array<uint8_t>> buffer = DecodePrefsText(stored.Get());
    // Text that cannot be decoded, or that decodes to nothing, has no type byte to name, so the
    // method ends without logging.
    if (!buffer || buffer->GetLength() == 0)
        return;
    VeltoEngine::Debug::Log(PrefsTypeMessage(key, FramesTexts::kStoredType, buffer->Data()[0]).Get());
}

// Shared by all the numeric setters. `k` is the number of four-byte values per element, and the
// writer must produce exactly that many: one more would run off the end of the buffer and raise,
// one fewer would shift the later elements out of place.
template <class T>
bool PrefsStore::SetArray(String* key, Array<T>* values, PrefsArrayType type, int32_t k, ElementWriter<T> writeElement)
{
    if (values == nullptr)
        managed::RaiseArgumentNullException("values");
    if (k < 1)
        managed::RaiseArgumentOutOfRangeException("k");
    const int32_t count = values->GetLength();
    // The cast makes the product 64-bit before the count is multiplied in. Three Vector3 elements
    // take 1 + 4 * 3 * 3 = 37 bytes.
    Ref<Array<uint8_t>> buffer = NewPrefsBuffer(1 + 4 * static_cast<int64_t>(k) * count);
    buffer->Data()[0] = static_cast<uint8_t>(type);
    PrefsCursor cursor{buffer.Get(), 1};
    for (int32_t i = 0; i < count; ++i)
        writeElement(*values, cursor, i);
    return StoreBuffer(key, buffer.Get());
}

// Appends to the list and does not clear it. If the key is absent or the entry is refused, the
// list is left as it was.
template <class T>
void PrefsStore::GetArray(String* key, List<T>* list, PrefsArrayType type, int32_t k, ElementReader<T> readElement)
{
    if (list == nullptr)
        managed::RaiseArgumentNullException("list");
    if (k < 1)
        managed::RaiseArgumentOutOfRangeException("k");
    // An absent key is an ordinary case and is not logged, unlike damage or a wrong type.
    if (!PlayerPrefs::HasKey(key))
        return;
    Ref<Array<uint8_t>> buffer = DecodePrefsText(PlayerPrefs::GetString(key).Get());
    // Text that is not Base64 gives a null buffer, which counts as length 0 here so that one test
    // below covers both.
    const int32_t length = buffer ? buffer->GetLength() : 0;
    // Length first: a buffer that does not split into whole elements is
    // damaged whatever its type byte says.
    if (length == 0 || (length - 1) % (4 * k) != 0)
    {
        LogCorruptPrefsEntry(key);
        return;
    }
    if (buffer->Data()[0] != static_cast<uint8_t>(type))
    {
        // The message names the type that was expected; LogStoredType reports the one actually in
        // the entry.
        VeltoEngine::Debug::LogError(PrefsTypeMessage(key, FramesTexts::kWrongType, static_cast<int32_t>(type)).Get());
        return;
    }
    // Exact, since the remainder was checked above: 37 bytes with k = 3 give 36 / 12 = 3 elements.
    const int32_t count = (length - 1) / (4 * k);
    // Room for the elements already in the list as well as the new ones, so that the loop does not
    // have to grow it step by step.
    list->SetCapacity(list->GetCount() + count);
    PrefsCursor cursor{buffer.Get(), 1};
    for (int32_t i = 0; i < count; ++i)
        readElement(*list, cursor);
}

// The buffer must already carry its type byte at the front, because the bytes are encoded just as
// they stand. False means that the store refused the text.
bool PrefsStore::StoreBuffer(String* key, Array<uint8_t>* buffer)
{
    Ref<String> text = managed::Convert::ToBase64String(buffer);
    return StorePrefsText(key, text.Get());
}

// The float's bits are stored rather than a decimal text, so nothing is rounded, and negative zero
// and the infinities come back as they were.
void PrefsStore::WriteValue(PrefsCursor& cursor, float value)
{
    WritePrefsBits(cursor, std::bit_cast<uint32_t>(value));
}

void PrefsStore::WriteValue(PrefsCursor& cursor, int32_t value)
{
    WritePrefsBits(cursor, std::bit_cast<uint32_t>(value));
}

float PrefsStore::ConvertToFloat(PrefsCursor& cursor)
{
    return std::bit_cast<float>(ReadPrefsBits(cursor));
}

// Also reads the count in a flag array, which can be negative in a damaged entry; GetBoolArray
// tests for that.
int32_t PrefsStore::ConvertToInt(PrefsCursor& cursor)
{
    return std::bit_cast<int32_t>(ReadPrefsBits(cursor));
}
} // namespace Frames

// These codes are the first byte of every stored array, so changing the number of an existing type
// would make entries already saved fail the readers' type checks.
void managed::ClassOf<Frames::PrefsArrayType>::Describe(ClassBuilder<Frames::PrefsArrayType>& d)
{
    d.Name(Frames::kFramesNamespace, "PrefsArrayType", Frames::kAppAssembly).Defines(0, 7);
}
MANAGED_ENUM_DEFINE(Frames::PrefsArrayType)
