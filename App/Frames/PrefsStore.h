#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace managed::Collections::Generic
{
template <class T> class List;
}

namespace Frames
{
// The first byte of every typed array in the preference store.
enum class PrefsArrayType : int32_t
{
    Float = 0,
    Int32 = 1,
    Bool = 2,
    String = 3,
    Vector2 = 4,
    Vector3 = 5,
    Quaternion = 6,
    Color = 7,
};

// Where one array operation is in its buffer: each write and read starts at
// byte 1 and moves on by 4 per value. Every operation has its own.
struct PrefsCursor
{
    managed::Array<uint8_t>* buffer = nullptr;
    int32_t position = 1;
};

// Helpers over the engine's preference store (VeltoEngine.PlayerPrefs):
// flags as the integers 1 and 0, 64-bit integers as two 32-bit entries, and
// typed arrays as one text entry each, the Base64 text of a type byte and the
// values in 32-bit little-endian order (a text array: the Base64 text of a
// header of lengths, a separator, then the texts). Main thread only.
//
// Readers never fail on a missing key: they give an empty array, a fallback
// or the caller's default, and log nothing. An entry that cannot be read (a
// length that does not fit its element size, text that is not Base64, a flag
// count outside the stored bits, a text past the end) logs the corrupt-entry
// error with the key and reads as empty; an entry of another type logs a type
// error naming the key. Writers answer false when the store refuses, logging
// nothing; a null array raises System.ArgumentNullException before anything
// is stored.
class PrefsStore final : public managed::Object
{
    MANAGED_CLASS(PrefsStore, managed::Object)

public:
    using String = managed::String;
    template <class T> using ArrayOf = managed::Array<T>;
    template <class T> using ArrayRef = managed::Ref<managed::Array<T>>;
    using TextArray = managed::Array<managed::Ref<managed::String>>;

    // Flags and 64-bit integers.
    static bool TrySetInt(String* key, bool flag);
    static bool GetFlag(String* key);
    static bool GetFlagOrDefault(String* key, bool defaultFlag);
    // A store failure is not caught.
    static void SetInt64(String* key, int64_t value);
    static int64_t GetInt64(String* key);
    static int64_t GetInt64OrDefault(String* key, int64_t defaultValue);
    static void SplitInt64(int64_t value, int32_t& low, int32_t& high);

    // Single values, stored as Float arrays.
    static bool SetVector2(String* key, VeltoEngine::Vector2 v);
    static bool SetVector3(String* key, VeltoEngine::Vector3 v);
    static bool SetQuaternion(String* key, VeltoEngine::Quaternion q);
    static bool SetColor(String* key, VeltoEngine::Color c);
    static VeltoEngine::Vector2 GetVector2(String* key);
    static VeltoEngine::Vector3 GetVector3(String* key);
    // The identity below 4 stored values.
    static VeltoEngine::Quaternion GetQuaternion(String* key);
    // (0, 0, 0, 0) below 4 stored values.
    static VeltoEngine::Color GetColor(String* key);
    static VeltoEngine::Vector2 GetVector2OrDefault(String* key, VeltoEngine::Vector2 defaultValue);
    static VeltoEngine::Vector3 GetVector3OrDefault(String* key, VeltoEngine::Vector3 defaultValue);
    static VeltoEngine::Quaternion GetQuaternionOrDefault(String* key, VeltoEngine::Quaternion defaultValue);
    static VeltoEngine::Color GetColorOrDefault(String* key, VeltoEngine::Color defaultValue);

    // Numeric typed arrays. The default forms give defaultSize copies of the
    // default for an absent key, the plain getter's result otherwise.
    static bool SetFloatArray(String* key, ArrayOf<float>* floats);
    static bool SetIntArray(String* key, ArrayOf<int32_t>* ints);
    static bool SetVector2Array(String* key, ArrayOf<VeltoEngine::Vector2>* vectors);
    static bool SetVector3Array(String* key, ArrayOf<VeltoEngine::Vector3>* vectors);
    static bool SetQuaternionArray(String* key, ArrayOf<VeltoEngine::Quaternion>* rotations);
    static bool SetColorArray(String* key, ArrayOf<VeltoEngine::Color>* colors);
    static ArrayRef<float> GetFloatArray(String* key);
    static ArrayRef<int32_t> GetIntArray(String* key);
    static ArrayRef<VeltoEngine::Vector2> GetVector2Array(String* key);
    static ArrayRef<VeltoEngine::Vector3> GetVector3Array(String* key);
    static ArrayRef<VeltoEngine::Quaternion> GetQuaternionArray(String* key);
    static ArrayRef<VeltoEngine::Color> GetColorArray(String* key);
    static ArrayRef<float> GetFloatArrayOrDefault(String* key, float defaultValue, int32_t defaultSize);
    static ArrayRef<int32_t> GetIntArrayOrDefault(String* key, int32_t defaultValue, int32_t defaultSize);
    static ArrayRef<VeltoEngine::Vector2> GetVector2ArrayOrDefault(String* key, VeltoEngine::Vector2 defaultValue, int32_t defaultSize);
    static ArrayRef<VeltoEngine::Vector3> GetVector3ArrayOrDefault(String* key, VeltoEngine::Vector3 defaultValue, int32_t defaultSize);
    static ArrayRef<VeltoEngine::Quaternion> GetQuaternionArrayOrDefault(String* key, VeltoEngine::Quaternion defaultValue,
                                                                         int32_t defaultSize);
    static ArrayRef<VeltoEngine::Color> GetColorArrayOrDefault(String* key, VeltoEngine::Color defaultValue, int32_t defaultSize);

    // Flag and text arrays. A text longer than kMaxTextLength UTF-16 units,
    // or a null text, is refused with an error and nothing is stored.
    static bool SetBoolArray(String* key, ArrayOf<bool>* flags);
    static ArrayRef<bool> GetBoolArray(String* key);
    static ArrayRef<bool> GetBoolArrayOrDefault(String* key, bool defaultFlag, int32_t defaultSize);
    static bool SetStringArray(String* key, TextArray* texts);
    static managed::Ref<TextArray> GetStringArray(String* key);
    static managed::Ref<TextArray> GetStringArrayOrDefault(String* key, String* defaultText, int32_t defaultSize);

    // Logs the stored array's type with Debug.Log; nothing for an entry that
    // holds no bytes or is not Base64.
    static void LogStoredType(String* key);

    // The generic core. A writer puts element `index`'s k values at the
    // cursor; a reader takes k values at the cursor and appends one element.
    template <class T> using ElementWriter = void (*)(ArrayOf<T>& values, PrefsCursor& cursor, int32_t index);
    template <class T> using ElementReader = void (*)(managed::Collections::Generic::List<T>& list, PrefsCursor& cursor);
    template <class T>
    static bool SetArray(String* key, ArrayOf<T>* values, PrefsArrayType type, int32_t k, ElementWriter<T> writeElement);
    template <class T>
    static void GetArray(String* key, managed::Collections::Generic::List<T>* list, PrefsArrayType type, int32_t k,
                         ElementReader<T> readElement);
    // Stores the buffer's Base64 text; false when the store refuses.
    static bool StoreBuffer(String* key, ArrayOf<uint8_t>* buffer);

    // The 4-byte value writer and readers: little-endian on every machine.
    // Each reads or writes at the cursor and moves it on by 4; a buffer
    // shorter than cursor + 4 raises System.IndexOutOfRangeException.
    static void WriteValue(PrefsCursor& cursor, float value);
    static void WriteValue(PrefsCursor& cursor, int32_t value);
    static float ConvertToFloat(PrefsCursor& cursor);
    static int32_t ConvertToInt(PrefsCursor& cursor);

    // The element readers GetArray calls for the numeric arrays: each takes
    // its values at the cursor in the stored order (x, y, z, w or r, g, b,
    // a) and appends one element. They keep no state of their own.
    static void ReadFloatElement(managed::Collections::Generic::List<float>& list, PrefsCursor& cursor);
    static void ReadIntElement(managed::Collections::Generic::List<int32_t>& list, PrefsCursor& cursor);
    static void ReadVector2Element(managed::Collections::Generic::List<VeltoEngine::Vector2>& list, PrefsCursor& cursor);
    static void ReadVector3Element(managed::Collections::Generic::List<VeltoEngine::Vector3>& list, PrefsCursor& cursor);
    static void ReadQuaternionElement(managed::Collections::Generic::List<VeltoEngine::Quaternion>& list, PrefsCursor& cursor);
    static void ReadColorElement(managed::Collections::Generic::List<VeltoEngine::Color>& list, PrefsCursor& cursor);

    static constexpr int32_t kMaxTextLength = 255;

private:
    PrefsStore() = default;
};
} // namespace Frames

MANAGED_ENUM(Frames::PrefsArrayType)
