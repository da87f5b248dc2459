/*
 * Each engine routine is timed beside baselines that start from the same bytes. TypicalShaderEntry
 * makes the one entry they share; ShaderAssetBench repeats it into blocks, writes the stored asset
 * and keeps the compressed bytes of one block for the LZ4 baseline. The bench is built on first
 * use and its constructor also sets up the name registries, which is why parse benchmarks call
 * GetShaderAssetBench and ignore the result. PlainEntryReader is the bounds-checked cursor under
 * ParsePlainEntry, which fills a PlainSubProgram and returns null at the first read that fails.
 */
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/Tests/StoredShader.h"

// Reading a shader asset whose blob holds three platform blocks (64 KB of
// program data each) beside LZ4_decompress_safe of the chosen block alone;
// parsing a typical binary sub-program entry beside a memcpy of its bytes and
// beside the same parse written plainly on the standard library (the same
// checked reads, every name, the code and each record in std::string and
// std::vector, each keyword looked up in a std::unordered_map): the memcpy
// builds none of the records a parse must hand back.

namespace
{
// The calls must follow the order in which ParsePlainEntry reads: header, keywords, code,
// channels, buffers, bindings. Each count is written by hand before its items, so adding an item
// means raising the count in front of it.
std::vector<uint8_t> TypicalShaderEntry()
{
    BinarySubProgramWriter entry;
    entry.Header(kBinarySubProgramSamplerIndexVersion, 4).Word(2).String("FOG_LINEAR").String("INSTANCING_ON");
    // 1500 is a multiple of 4, so the code needs no padding before the next word.
    std::vector<char> code(1500, ' ');
    std::memcpy(code.data(), "#version 300 es", 15);
    entry.Word(static_cast<uint32_t>(code.size())).Bytes(code.data(), code.size());
    // A source mask of 0, then three channel pairs: (0, 0), (3, 1) and (4, 2).
    entry.Word(0).Word(3).Int(0).Int(0).Int(3).Int(1).Int(4).Int(2);
    entry.Word(2).String("$Globals").Int(0).Word(2).Value("_Color", 0, 1, 4, false, 0, 0).Value("_MainTex_ST", 0, 1, 4, false, 0, 1);
    entry.Word(0);
    // The size of 128 covers two 4x4 float matrices of 64 bytes each, at offsets 0 and 64.
    entry.String("VeltoPerDraw").Int(128).Word(2).Value("velto_ObjectToWorld", 0, 4, 4, true, 0, 0).Value("velto_WorldToObject", 0, 4, 4, true, 0, 64);
    entry.Word(0);
    // The two bindings differ in length: kind 0 carries three more words after its kind, kind 1
    // only two.
    entry.Word(2).String("_MainTex").Int(0).Int(0).Int(0).Int(4).String("VeltoPerDraw").Int(1).Int(0).Int(0);
    return entry.Data();
}

struct ShaderAssetBench
{
    std::vector<uint8_t> stored;
    // The compressed bytes of the platform 9 block, copied out because the StoredShader they come
    // from is local to the constructor.
    std::vector<char> chosenBlock;
    // The uncompressed size of that block; both asset benchmarks base their throughput on it.
    size_t chosenSize = 0;
    RecordingGfxDevice device;

    ShaderAssetBench()
    {
        // The registries come before the shader and its entries are made, and before any benchmark
        // parses a name.
        InitShaderNameRegistries();
        InitializeShaderPropertyNames();
        EnsureObjectModelForBenchmarks();
        StoredShader shader;
        shader.m_Name = "Bench";
        shader.m_ParsedForm.m_Name = "Bench/Shader";
        const std::vector<uint8_t> entry = TypicalShaderEntry();
        // Rounds down to whole entries: as ParsePlainEntry walks it, an entry takes 1888 bytes, so
        // 65536 / 1888 gives 34.
        const uint32_t count = 64 * 1024 / static_cast<uint32_t>(entry.size());
        for (const uint32_t platform : {14u, 9u, 5u})
        {
            std::vector<uint8_t> data = ProgramDataOf(std::vector<std::vector<uint8_t>>(count, entry));
            // The last byte is overwritten so that the three blocks, otherwise built from the same
            // entries, differ from one another.
            data[data.size() - 1] = static_cast<uint8_t>(platform);
            shader.AddBlock(platform, data);
            if (platform == 9)
            {
                // back() means the block just added, so this has to run before the next AddBlock
                // call.
                const uint8_t* block = shader.compressedBlob.data() + shader.offsets.back();
                chosenBlock.assign(block, block + shader.compressedLengths.back());
                chosenSize = data.size();
            }
        }
        stored = WriteBinary(shader);
        device.SetRenderer(kGfxRendererOpenGLES3x);
    }
};

ShaderAssetBench& GetShaderAssetBench()
{
    static ShaderAssetBench bench;
    return bench;
}

void BM_ShaderAssetRead(benchmark::State& state)
{
    ShaderAssetBench& bench = GetShaderAssetBench();
    // The device is installed before the first read and removed only after the shader is deleted.
    // It belongs to the static bench, so it outlives both.
    SetBackendGfxDevice(&bench.device);
    BytesCache cache(bench.stored);
    // One shader is read into again and again, so creating and deleting the object stays outside
    // the timing.
    Shader* shader = CreateObjectFromCode<Shader>();
    for (auto _ : state)
    {
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bench.stored.size());
        shader->DispatchTransferRead(reader);
        benchmark::DoNotOptimize(shader->GetProgramData().data());
    }
    Object::DeleteInstance(shader);
    SetBackendGfxDevice(nullptr);
    // Counts the chosen block's uncompressed bytes rather than the stored asset's size, which puts
    // the rate on the same scale as the LZ4 baseline.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.chosenSize));
}
BENCHMARK(BM_ShaderAssetRead);

void BM_ShaderAssetReadBaselineLz4Block(benchmark::State& state)
{
    ShaderAssetBench& bench = GetShaderAssetBench();
    // Exactly the uncompressed size, which is also the output limit passed to LZ4.
    std::vector<char> out(bench.chosenSize);
    for (auto _ : state)
    {
        const int size = LZ4_decompress_safe(bench.chosenBlock.data(), out.data(), static_cast<int>(bench.chosenBlock.size()),
                                             static_cast<int>(out.size()));
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.chosenSize));
}
BENCHMARK(BM_ShaderAssetReadBaselineLz4Block);

void BM_ParseBinarySubProgram(benchmark::State& state)
{
    // Called for its side effect: the constructor initializes the registries before the parse
    // needs them.
    GetShaderAssetBench();
    const std::vector<uint8_t> entry = TypicalShaderEntry();
    for (auto _ : state)
    {
        // The result is destroyed at the end of each iteration, so the time includes freeing the
        // records as well as building them.
        std::unique_ptr<SerializedSubProgram> parsed(ParseBinarySubProgram(entry.data(), entry.data() + entry.size()));
        benchmark::DoNotOptimize(parsed.get());
    }
}
BENCHMARK(BM_ParseBinarySubProgram);

void BM_ParseBinarySubProgramBaselineMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t> entry = TypicalShaderEntry();
    std::vector<uint8_t> copy(entry.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), entry.data(), entry.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ParseBinarySubProgramBaselineMemcpy);

// The entry's records as a plain parser on the standard library keeps them.
struct PlainSubProgram
{
    struct Value
    {
        std::string name;
        int32_t type = 0, rows = 0, columns = 0, arraySize = 0, index = 0;
        bool matrix = false;
    };
    struct Buffer
    {
        std::string name;
        int32_t size = 0;
        std::vector<Value> values;
    };
    struct Binding
    {
        std::string name;
        int32_t kind = 0, a = 0, b = 0, c = 0;
    };
    int32_t type = 0;
    std::vector<int32_t> keywords;
    std::vector<uint8_t> code;
    std::vector<std::pair<int32_t, int32_t>> channels;
    // Values of the entry's first buffer; that buffer itself gets no element in buffers.
    std::vector<Value> values;
    std::vector<Buffer> buffers;
    std::vector<Binding> bindings;
};

// Keeps m_At at or before m_End: each method compares the bytes left with what it needs before
// moving. A failed read may still have consumed its length or count word, so callers stop at the
// first false.
class PlainEntryReader
{
public:
    PlainEntryReader(const uint8_t* at, const uint8_t* end) : m_At(at), m_End(end) {}

    bool Word(uint32_t& value)
    {
        if (m_End - m_At < 4)
            return false;
        // memcpy rather than a pointer cast, as the entry's bytes need not be aligned for a
        // uint32_t.
        std::memcpy(&value, m_At, 4);
        m_At += 4;
        return true;
    }
    bool Int(int32_t& value)
    {
        uint32_t word = 0;
        const bool read = Word(word);
        value = static_cast<int32_t>(word);
        return read;
    }
    // Rejects counts that the remaining bytes cannot hold, before a caller loops or reserves on
    // them. With 40 bytes left after the count and a minimum of 12, at most 3 items pass.
    // minimumSize must not be 0.
    bool Count(uint32_t& count, size_t minimumSize) { return Word(count) && count <= static_cast<size_t>(m_End - m_At) / minimumSize; }
    bool Text(std::string& text)
    {
        uint32_t length = 0;
        if (!Word(length))
            return false;
        // Rounds up to a multiple of 4, so 10 becomes 12. The sum is done in 64 bits because a
        // length near 2^32 would wrap to a small number in 32 and pass the check below.
        const uint64_t padded = (static_cast<uint64_t>(length) + 3u) & ~uint64_t(3);
        if (padded > static_cast<uint64_t>(m_End - m_At))
            return false;
        text.assign(reinterpret_cast<const char*>(m_At), length);
        m_At += padded;
        return true;
    }
    bool Bytes(std::vector<uint8_t>& bytes)
    {
        uint32_t length = 0;
        if (!Word(length) || length > static_cast<size_t>(m_End - m_At))
            return false;
        bytes.assign(m_At, m_At + length);
        const uint64_t padded = (static_cast<uint64_t>(length) + 3u) & ~uint64_t(3);
        // Unlike Text, missing padding at the very end is accepted: with length 5 and 6 bytes left
        // the cursor moves 6, not 8.
        m_At += padded <= static_cast<uint64_t>(m_End - m_At) ? padded : static_cast<uint64_t>(m_End - m_At);
        return true;
    }
    bool Skip(size_t bytes)
    {
        if (bytes > static_cast<size_t>(m_End - m_At))
            return false;
        m_At += bytes;
        return true;
    }

private:
    const uint8_t* m_At;
    const uint8_t* m_End;
};

bool ReadPlainValue(PlainEntryReader& reader, std::vector<PlainSubProgram::Value>& values)
{
    // Filled completely before being appended, so a truncated value never reaches the list.
    PlainSubProgram::Value value;
    int32_t matrix = 0;
    if (!reader.Text(value.name) || !reader.Int(value.type) || !reader.Int(value.rows) || !reader.Int(value.columns) || !reader.Int(matrix) ||
        !reader.Int(value.arraySize) || !reader.Int(value.index))
        return false;
    value.matrix = matrix != 0;
    values.push_back(std::move(value));
    return true;
}

// The typical entry's version: values, structures and bindings with four words.
std::unique_ptr<PlainSubProgram> ParsePlainEntry(const uint8_t* begin, const uint8_t* end,
                                                 std::unordered_map<std::string, int32_t>& keywordIndices)
{
    PlainEntryReader reader(begin, end);
    auto parsed = std::make_unique<PlainSubProgram>();
    uint32_t version = 0, count = 0;
    // The version is read but not checked, and four words after the type are skipped. A keyword
    // takes at least its 4-byte length.
    if (!reader.Word(version) || !reader.Int(parsed->type) || !reader.Skip(16) || !reader.Count(count, 4))
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string keyword;
        if (!reader.Text(keyword))
            return nullptr;
        // An unknown keyword gets the map's current size as its index (0, then 1); a known one
        // keeps the index it has. The map belongs to the caller, so indices stay the same across
        // parses.
        const auto found = keywordIndices.try_emplace(std::move(keyword), static_cast<int32_t>(keywordIndices.size())).first;
        parsed->keywords.push_back(found->second);
    }
    uint32_t sourceMask = 0;
    if (!reader.Bytes(parsed->code) || !reader.Word(sourceMask) || !reader.Count(count, 8))
        return nullptr;
    // Cannot ask for excessive memory, since Count has already limited count to the remaining
    // bytes divided by 8.
    parsed->channels.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t source = 0, target = 0;
        if (!reader.Int(source) || !reader.Int(target))
            return nullptr;
        parsed->channels.emplace_back(source, target);
    }
    if (!reader.Count(count, 12))
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        PlainSubProgram::Buffer buffer;
        uint32_t valueCount = 0, structCount = 0;
        if (!reader.Text(buffer.name) || !reader.Int(buffer.size) || !reader.Count(valueCount, 28))
            return nullptr;
        // The first buffer's values go straight into the entry's own list, and its name and size
        // are dropped; later buffers keep theirs.
        std::vector<PlainSubProgram::Value>& values = i == 0 ? parsed->values : buffer.values;
        for (uint32_t v = 0; v < valueCount; ++v)
            if (!ReadPlainValue(reader, values))
                return nullptr;
        // Structures are not parsed, so an entry that has one is refused instead of being misread
        // from here on.
        if (!reader.Count(structCount, 20) || structCount != 0)
            return nullptr;
        if (i > 0)
            parsed->buffers.push_back(std::move(buffer));
    }
    if (!reader.Count(count, 16))
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Only kind 0 has the fourth word; for other kinds c stays 0 and the cursor stays on the
        // next binding. The minimum of 16 is the name length, kind, a and b.
        PlainSubProgram::Binding binding;
        if (!reader.Text(binding.name) || !reader.Int(binding.kind) || !reader.Int(binding.a) || !reader.Int(binding.b) ||
            (binding.kind == 0 && !reader.Int(binding.c)))
            return nullptr;
        parsed->bindings.push_back(std::move(binding));
    }
    return parsed;
}

void BM_ParseBinarySubProgramBaselinePlainParse(benchmark::State& state)
{
    GetShaderAssetBench();
    const std::vector<uint8_t> entry = TypicalShaderEntry();
    // Shared with the timed loop: the check below already adds both keywords, so timed parses only
    // look them up.
    std::unordered_map<std::string, int32_t> keywordIndices;
    // Fair only while it reads what the engine's parse reads.
    const std::unique_ptr<PlainSubProgram> plain = ParsePlainEntry(entry.data(), entry.data() + entry.size(), keywordIndices);
    const std::unique_ptr<SerializedSubProgram> engine(ParseBinarySubProgram(entry.data(), entry.data() + entry.size()));
    // For this entry both parsers must agree on 1500 code bytes, 2 vectors, 1 further buffer with
    // 2 matrices, and 2 bindings split by the engine into textures and constant buffers.
    if (plain == nullptr || engine == nullptr || plain->keywords.size() != 2 || plain->code.size() != engine->m_ProgramCode.size() ||
        std::memcmp(plain->code.data(), engine->m_ProgramCode.data(), plain->code.size()) != 0 ||
        plain->values.size() != engine->m_VectorParams.size() || plain->buffers.size() != engine->m_ConstantBuffers.size() ||
        plain->buffers[0].values.size() != engine->m_ConstantBuffers[0].m_MatrixParams.size() ||
        plain->bindings.size() != engine->m_TextureParams.size() + engine->m_ConstantBufferBindings.size())
    {
        state.SkipWithError("the plain parse reads another entry than the engine's");
        return;
    }
    for (auto _ : state)
    {
        std::unique_ptr<PlainSubProgram> parsed = ParsePlainEntry(entry.data(), entry.data() + entry.size(), keywordIndices);
        benchmark::DoNotOptimize(parsed.get());
    }
}
BENCHMARK(BM_ParseBinarySubProgramBaselinePlainParse);
} // namespace
