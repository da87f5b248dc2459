/*
 * Times a settings array passing through JSON in both directions, each beside a RapidJSON
 * baseline. All four benchmarks take their data from MakeJsonBenchRecords, built before the timed
 * loop. The two readers also share WriteJsonBenchText, so they parse identical text; the writer
 * benchmark runs that same function inside its loop. The RapidJSON writer spells out by hand the
 * keys that JsonBenchRecord::Transfer names, so a field added to one has to be added to the other
 * for the comparison to hold.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

// 10,000 settings records (about 1 MB of text) read through the JSON reader
// beside RapidJSON's parse of the same text alone, and written through the
// JSON writer beside RapidJSON's Writer fed the same values directly.

namespace
{
constexpr int kJsonBenchRecords = 10000;

struct JsonBenchRecord
{
    int32_t id = 0;
    core::string name;
    Vector3f position{0, 0, 0};
    ColorRGBAf color{0, 0, 0, 0};
    uint32_t mask = 0;
    std::vector<float> weights;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // One template serves both directions: the reader fills the fields and the writer emits
        // them, so names and order are stated once.
        transfer.Transfer(id, "id");
        transfer.Transfer(name, "name");
        transfer.Transfer(position, "position");
        transfer.Transfer(color, "color");
        transfer.Transfer(mask, "mask");
        transfer.TransferArray(weights, "weights");
    }
};

std::vector<JsonBenchRecord> MakeJsonBenchRecords()
{
    std::vector<JsonBenchRecord> records(kJsonBenchRecords);
    for (int i = 0; i < kJsonBenchRecords; ++i)
    {
        JsonBenchRecord& r = records[i];
        r.id = i;
        r.name.assign("setting_name_of_record");
        // Record 2 gets (1.0, 0.5, -3.0). The minus applies to the integer i, so record 0 gets a
        // plain 0.0 rather than a negative zero.
        r.position = Vector3f(i * 0.5f, i * 0.25f, -i * 1.5f);
        // 0.1f has no exact binary form, so the baseline, which widens it to double, has to print
        // many digits (0.10000000149011612), while the weights below are exact fractions.
        r.color = ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f);
        r.mask = 0xF0F0u + static_cast<uint32_t>(i);
        r.weights = {0.25f, 0.5f, 0.125f, 1.0f};
    }
    return records;
}

core::string WriteJsonBenchText(const std::vector<JsonBenchRecord>& records)
{
    JsonTransferWriter writer;
    writer.TransferArray(records, "records");
    core::string text;
    writer.OutputToString(text);
    return text;
}

void BM_JsonTransferReaderRecords(benchmark::State& state)
{
    const core::string text = WriteJsonBenchText(MakeJsonBenchRecords());
    for (auto _ : state)
    {
        // Starting from an empty vector makes every pass pay for allocating, filling and freeing
        // all the records.
        std::vector<JsonBenchRecord> records;
        JsonTransferReader reader(text.c_str());
        // The name has to match the one WriteJsonBenchText wrote the array under.
        reader.TransferArray(records, "records");
        benchmark::DoNotOptimize(records.data());
    }
    // The rate counts bytes of JSON text, not the size of the records in memory, so it compares
    // directly with the RapidJSON parse.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonTransferReaderRecords)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParseRecords(benchmark::State& state)
{
    const core::string text = WriteJsonBenchText(MakeJsonBenchRecords());
    for (auto _ : state)
    {
        // A new document per pass keeps building and freeing the value tree inside the timing;
        // nothing is copied into records here.
        rapidjson::Document document;
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RapidJsonParseRecords)->Unit(benchmark::kMillisecond);

void BM_JsonTransferWriterRecords(benchmark::State& state)
{
    const std::vector<JsonBenchRecord> records = MakeJsonBenchRecords();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteJsonBenchText(records).size());
}
BENCHMARK(BM_JsonTransferWriterRecords)->Unit(benchmark::kMillisecond);

void BM_RapidJsonWriterRecords(benchmark::State& state)
{
    const std::vector<JsonBenchRecord> records = MakeJsonBenchRecords();
    for (auto _ : state)
    {
        // The buffer starts empty on each pass, so its growth is part of the measured cost.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        w.StartObject();
        w.Key("records");
        w.StartArray();
        for (const JsonBenchRecord& r : records)
        {
            w.StartObject();
            w.Key("id");
            w.Int(r.id);
            w.Key("name");
            // Passing the length spares RapidJSON a scan for the terminator.
            w.String(r.name.c_str(), static_cast<rapidjson::SizeType>(r.name.size()));
            w.Key("position");
            w.StartObject();
            w.Key("x");
            w.Double(r.position.x);
            w.Key("y");
            w.Double(r.position.y);
            w.Key("z");
            w.Double(r.position.z);
            w.EndObject();
            w.Key("color");
            w.StartObject();
            w.Key("r");
            w.Double(r.color.r);
            w.Key("g");
            w.Double(r.color.g);
            w.Key("b");
            w.Double(r.color.b);
            w.Key("a");
            w.Double(r.color.a);
            w.EndObject();
            w.Key("mask");
            w.Uint(r.mask);
            w.Key("weights");
            w.StartArray();
            for (float weight : r.weights)
                w.Double(weight);
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        // The copy into a string gives this baseline the same end product as WriteJsonBenchText.
        core::string text(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_RapidJsonWriterRecords)->Unit(benchmark::kMillisecond);
} // namespace
