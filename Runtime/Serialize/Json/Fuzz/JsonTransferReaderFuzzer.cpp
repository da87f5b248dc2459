// Fuzz target of the JSON transfer reader.
//
// Input: arbitrary text, read (copied and in place) into a record holding
// every engine type with a JSON form, scalars of every kind and arrays of
// them. Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the record as the
// writer gives it there, as a seed, and exits.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
// One TransferAll serves both directions, so the seeds made by the writer hold the very names the
// reader asks for. Scalars and small aggregates have initialisers, which gives a field that the
// text doesn't mention a defined value.
struct JsonFuzzRecord
{
    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    // Has the type of i64 but is transferred as a hex string, which takes a different branch of
    // the 64-bit read.
    int64_t hex = 0;
    uint8_t u8 = 0;
    uint8_t flag = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    core::string text;
    Vector2f v2{0, 0};
    Vector3f v3{0, 0, 0};
    Vector4f v4{0, 0, 0, 0};
    Quaternionf q{0, 0, 0, 1};
    int2_storage i2{};
    int3_storage i3{};
    ColorRGBAf color{0, 0, 0, 0};
    ColorRGBA32 color32{0, 0, 0, 0};
    AABB aabb;
    BoundsInt boundsInt{};
    Rectf rect{0, 0, 0, 0};
    RectInt rectInt{0, 0, 0, 0};
    Matrix4x4f matrix;
    BitField bits{0};
    PropertyName name{};
    RectOffset offset;
    Keyframe key;
    AnimationCurve curve;
    Gradient gradient;
    std::vector<int32_t> ints;
    std::vector<core::string> texts;
    std::vector<Vector3f> points;
    std::vector<AnimationCurve> curves;
    dynamic_array<Gradient> gradients;
    std::vector<std::vector<uint8_t>> nested;

    // A new field must be named here as well as declared: this list alone decides what is written
    // to the seed and looked up in the input.
    template <class Transfer> void TransferAll(Transfer& transfer)
    {
        transfer.Transfer(i8, "i8");
        transfer.Transfer(i16, "i16");
        transfer.Transfer(i32, "i32");
        transfer.Transfer(i64, "i64");
        transfer.Transfer(hex, "hex", kTransferAsHexString);
        transfer.Transfer(u8, "u8");
        // With this flag the reader takes true as 1; an 8-bit field without it, such as u8, reads
        // true as 0.
        transfer.Transfer(flag, "flag", kTreatIntegerValueAsBoolean);
        transfer.Transfer(u16, "u16");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(b, "b");
        transfer.Transfer(text, "text");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
        transfer.Transfer(v4, "v4");
        transfer.Transfer(q, "q");
        transfer.Transfer(i2, "i2");
        transfer.Transfer(i3, "i3");
        transfer.Transfer(color, "color");
        transfer.Transfer(color32, "color32");
        transfer.Transfer(aabb, "aabb");
        transfer.Transfer(boundsInt, "boundsInt");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(rectInt, "rectInt");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(bits, "bits");
        transfer.Transfer(name, "name");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(key, "key");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(gradient, "gradient");
        transfer.TransferArray(ints, "ints");
        transfer.TransferArray(texts, "texts");
        transfer.TransferArray(points, "points");
        transfer.TransferArray(curves, "curves");
        transfer.TransferArray(gradients, "gradients");
    }
};

// Gives five arrays some elements first, so that the seed text shows the mutator element forms and
// not just empty arrays.
void WriteJsonReaderSeeds(const char* folder)
{
    JsonFuzzRecord record;
    record.ints = {1, -2, 3};
    record.texts = {core::string("a"), core::string("b")};
    record.points.resize(2);
    record.curves.resize(1);
    record.gradients.resize_initialized(1);
    JsonTransferWriter writer;
    record.TransferAll(writer);
    core::string text;
    writer.OutputToString(text);
    WriteFuzzSeed(folder, "record", reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
    // Takes a second text from the same writer without another transfer, so both seeds describe
    // the same record and differ only in how they are laid out.
    writer.OutputToString(text, 1);
    WriteFuzzSeed(folder, "record-pretty", reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Comes before the console hook is set: when seeds are asked for, the process ends inside this
    // call.
    WriteFuzzSeedsAndExitWhenAsked(&WriteJsonReaderSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

// The copying pass must run first, since parsing in place rewrites the buffer that both passes
// share.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes NUL-terminated text: the buffer ends exactly there, so
    // AddressSanitizer sees any read past it.
    std::vector<char> text(data, data + size);
    // Also makes an empty input a valid empty text. A NUL inside the input ends the text early:
    // "{}", NUL, "xyz" is read as "{}".
    text.push_back('\0');
    {
        JsonFuzzRecord record;
        JsonTransferReader reader(text.data());
        record.TransferAll(reader);
    }
    {
        // A fresh record, so that nothing read by the first pass carries over.
        JsonFuzzRecord record;
        // Strings of the document now point into the buffer, which therefore has to outlive this
        // reader.
        JsonTransferReader reader(text.data(), kSkipSkippableFields, true);
        record.TransferAll(reader);
    }
    // Rejected text is a normal outcome; only a crash, a failed check or a sanitizer report counts
    // as a finding.
    return 0;
}
