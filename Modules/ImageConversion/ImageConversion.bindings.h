#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The native sides of the internal calls of VeltoEngine.ImageConversion,
// registered at start-up through the engine's internal-call manifest.

// What an encode call makes before it becomes a managed array: the bytes, or
// "no result" (the call returns null).
struct EncodedBytesResult
{
    dynamic_array<uint8_t> bytes;
    bool noResult = false;
};

// The shared "no result": an empty array (label "DynamicArray") with the flag
// set.
const EncodedBytesResult& GetNoEncodedBytesResult();

// "VeltoEngine.ImageConversion::EncodeToPNG" (Texture2D) returning byte[]:
// null for a null or destroyed texture and when the encode fails (its error
// logged); a texture that is not readable raises System.ArgumentException.
ScriptingArrayRef ImageConversion_EncodeToPNG(ScriptingObjectPtr tex);
// "VeltoEngine.ImageConversion::EncodeToJPG" (Texture2D, int quality)
// returning byte[]: as EncodeToPNG, the quality clamped to 0..100.
ScriptingArrayRef ImageConversion_EncodeToJPG(ScriptingObjectPtr tex, int32_t quality);
// "VeltoEngine.ImageConversion::LoadImage" (Texture2D tex, byte[] data, bool
// markNonReadable) returning bool: the bytes (null reads as empty) loaded
// into the texture; a null or destroyed texture raises
// System.ArgumentNullException for "tex".
bool ImageConversion_LoadImage(ScriptingObjectPtr tex, ScriptingArrayPtr data, bool markNonReadable);
