/*
 * Times three kinds of string work for std::string and core::string or their integer-formatting
 * peers: appending, comparing and turning integers into text. The append and compare benchmarks
 * are templates instantiated once per string type, so both types run identical code. The integer
 * benchmarks share one driver, which fetches a table of prepared values and hands each one to a
 * conversion lambda along with a flag for the 32-bit case. The benchmark's argument picks both the
 * table and that flag. Each result goes through DoNotOptimize, since the compiler could otherwise
 * drop work whose outcome nobody reads.
 */
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/printf.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/StringFormat.h"

// Short: three pieces that stay within the inline storage of both strings.
// Long: 100 pieces of 10 bytes, growing through the heap.

template <class String> static void AppendShort(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A new string per iteration keeps construction and destruction inside the measured time;
        // the three pieces add up to 12 characters.
        String s;
        s.append("abcd", 4);
        s.append("efgh", 4);
        s.append("ijkl", 4);
        benchmark::DoNotOptimize(s.data());
    }
}

template <class String> static void AppendLong(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Starting empty, with no reserve, makes each iteration repeat the whole series of growth
        // steps. A string kept across iterations would soon have its capacity and stop measuring
        // growth.
        String s;
        for (int i = 0; i < 100; ++i)
            s.append("0123456789", 10);
        benchmark::DoNotOptimize(s.data());
    }
    // The 1000 is 100 appends of 10 bytes, so it must change together with the loop above.
    state.SetBytesProcessed(state.iterations() * 1000);
}

BENCHMARK_TEMPLATE(AppendShort, std::string)->Name("StringAppendShort/std::string");
BENCHMARK_TEMPLATE(AppendShort, core::string)->Name("StringAppendShort/core::string");
BENCHMARK_TEMPLATE(AppendLong, std::string)->Name("StringAppendLong/std::string");
BENCHMARK_TEMPLATE(AppendLong, core::string)->Name("StringAppendLong/core::string");

// Comparing two texts of the argument's length that differ only in their last
// byte (the whole length is read). Goal: core::string within 1.2x of std::string.
template <class String> static void Compare(benchmark::State& state)
{
    const size_t length = static_cast<size_t>(state.range(0));
    std::string text(length, 'x');
    // Since 7 and 26 share no factor, the pattern visits all 26 letters before repeating: a, h, o,
    // v, c and so on (i = 4 gives 28 % 26 = 2, a 'c').
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + (i * 7) % 26);
    const String a(text.data(), text.size());
    // '#' is not a lowercase letter, so the two texts differ at the last byte for whatever length
    // is used. back() needs a length of at least 1, which the registered arguments satisfy.
    text.back() = '#';
    const String b(text.data(), text.size());
    for (auto _ : state)
    {
        // Both directions are timed, so one call finds the smaller text first and the other finds
        // it second. This is why two items are counted per iteration below.
        benchmark::DoNotOptimize(a.compare(b));
        benchmark::DoNotOptimize(b.compare(a));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK_TEMPLATE(Compare, std::string)->Name("StringCompare/std::string")->Arg(8)->Arg(1024);
BENCHMARK_TEMPLATE(Compare, core::string)->Name("StringCompare/core::string")->Arg(8)->Arg(1024);

// Integer texts: 1,024 values with every digit count equally often, half of
// them negative; argument 32 or 64 for the value width. The peers, snprintf
// and std::to_chars, write into a buffer that then becomes an engine string,
// as IntToString / Int64ToString return one; Format is the printf path those
// took before. fmt's "{}" and its format_int are the peers of IntToString, its own printf form
// (fmt::sprintf with "%i") the peer of Format. The Digits group writes into a
// buffer only.
namespace
{
// Hands out one of two tables that are built together on the first call and then shared by
// reference for the rest of the process. An argument other than 32 selects the 64-bit table.
const std::vector<int64_t>& IntegerTextValues(int64_t bits)
{
    static const auto make = [](int maxDigits, uint64_t limit)
    {
        // The fixed seed gives all the peers the same values, in this run and in later ones.
        std::mt19937_64 random(17);
        std::vector<int64_t> values(1024);
        for (int64_t& v : values)
        {
            // The digit count is drawn before the value. Drawing values evenly from the full range
            // would make nearly all of them as long as the type allows, and short numbers would
            // hardly be measured.
            const int digits = 1 + static_cast<int>(random() % static_cast<uint64_t>(maxDigits));
            // low becomes the smallest number with that many digits: three digits give 100, and
            // high is then 999.
            uint64_t low = 1;
            for (int i = 1; i < digits; ++i)
                low *= 10;
            // The longest digit count stops at the type's maximum. Ten digits run from 1000000000
            // to 2147483647, not to 9999999999, which would not fit 32 bits.
            const uint64_t high = digits == maxDigits ? limit : low * 10 - 1;
            // One digit starts at 0 instead of low's 1, so zero takes part: 0 + random % 10. Three
            // digits give 100 + random % 900, which covers 100 to 999.
            const uint64_t magnitude = (digits == 1 ? 0 : low) + random() % (high - (digits == 1 ? 0 : low) + 1);
            // The magnitude never exceeds the type's maximum, so the negation cannot overflow; the
            // type's minimum value is therefore never produced.
            v = random() % 2 ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        }
        return values;
    };
    static const std::vector<int64_t> values32 = make(10, INT32_MAX);
    static const std::vector<int64_t> values64 = make(19, INT64_MAX);
    return bits == 32 ? values32 : values64;
}

// Calls convert for each value in the table, once per iteration. The second argument tells it to
// narrow the value to 32 bits, which loses nothing because it is true just for the table limited
// to INT32_MAX.
template <class Convert> void IntegerTextBenchmark(benchmark::State& state, Convert convert)
{
    // Fetched before the loop, so building the tables on the first call is not timed.
    const std::vector<int64_t>& values = IntegerTextValues(state.range(0));
    for (auto _ : state)
    {
        for (int64_t v : values)
            convert(v, state.range(0) == 32);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

void IntToStringSnprintf(benchmark::State& state)
{
    IntegerTextBenchmark(state,
                         [](int64_t v, bool narrow)
                         {
                             // The longest 64-bit text here is a sign and 19 digits, 20
                             // characters, which leaves room for snprintf's terminator.
                             char text[24];
                             // snprintf returns the length without the terminator, which is what
                             // the string constructor needs.
                             const int length = narrow ? snprintf(text, sizeof(text), "%i", static_cast<int32_t>(v))
                                                       : snprintf(text, sizeof(text), "%lli", static_cast<long long>(v));
                             core::string s(text, static_cast<size_t>(length));
                             benchmark::DoNotOptimize(s.data());
                         });
}

void IntToStringToChars(benchmark::State& state)
{
    IntegerTextBenchmark(state,
                         [](int64_t v, bool narrow)
                         {
                             char text[24];
                             // to_chars writes no terminator; the length comes from the returned
                             // end pointer.
                             const std::to_chars_result r = narrow ? std::to_chars(text, text + sizeof(text), static_cast<int32_t>(v))
                                                                   : std::to_chars(text, text + sizeof(text), v);
                             core::string s(text, static_cast<size_t>(r.ptr - text));
                             benchmark::DoNotOptimize(s.data());
                         });
}

void IntToStringFmt(benchmark::State& state)
{
    IntegerTextBenchmark(state,
                         [](int64_t v, bool narrow)
                         {
                             char text[24];
                             const char* end = narrow ? fmt::format_to(text, "{}", static_cast<int32_t>(v)) : fmt::format_to(text, "{}", v);
                             core::string s(text, static_cast<size_t>(end - text));
                             benchmark::DoNotOptimize(s.data());
                         });
}

void IntToStringFmtFormatInt(benchmark::State& state)
{
    IntegerTextBenchmark(state,
                         [](int64_t v, bool narrow)
                         {
                             // format_int keeps the digits in a buffer inside itself and points
                             // into it. Both branches yield temporaries of the same type, so under
                             // C++17 the chosen one is built directly in text and that pointer
                             // stays valid.
                             const fmt::format_int text = narrow ? fmt::format_int(static_cast<int32_t>(v)) : fmt::format_int(v);
                             core::string s(text.data(), text.size());
                             benchmark::DoNotOptimize(s.data());
                         });
}

void IntToStringFmtPrintf(benchmark::State& state)
{
    IntegerTextBenchmark(state,
                         [](int64_t v, bool narrow)
                         {
                             // The result passes through a std::string before it becomes an engine
                             // string, so this peer pays for two strings per value.
                             const std::string text = narrow ? fmt::sprintf("%i", static_cast<int32_t>(v)) : fmt::sprintf("%lli", static_cast<long long>(v));
                             core::string s(text.data(), text.size());
                             benchmark::DoNotOptimize(s.data());
                         });
}

void IntToStringFormat(benchmark::State& state)
{
    IntegerTextBenchmark(state,
                         [](int64_t v, bool narrow)
                         {
                             // Format yields the engine string itself, so no intermediate buffer
                             // is copied here.
                             core::string s = narrow ? Format("%i", static_cast<int32_t>(v)) : Format("%lli", static_cast<long long>(v));
                             benchmark::DoNotOptimize(s.data());
                         });
}

void IntToStringEngine(benchmark::State& state)
{
    IntegerTextBenchmark(state,
                         [](int64_t v, bool narrow)
                         {
                             core::string s = narrow ? IntToString(static_cast<int32_t>(v)) : Int64ToString(v);
                             benchmark::DoNotOptimize(s.data());
                         });
}

void IntDigitsSnprintf(benchmark::State& state)
{
    // The width flag is ignored: the digits group always formats the 64-bit value and is
    // registered with 64 alone.
    IntegerTextBenchmark(state,
                         [](int64_t v, bool)
                         {
                             char text[24];
                             // Both the returned length and the buffer are marked as used, so that
                             // neither the call nor its writes can be removed.
                             benchmark::DoNotOptimize(snprintf(text, sizeof(text), "%lli", static_cast<long long>(v)));
                             benchmark::DoNotOptimize(text);
                         });
}

void IntDigitsToChars(benchmark::State& state)
{
    IntegerTextBenchmark(state,
                         [](int64_t v, bool)
                         {
                             char text[24];
                             benchmark::DoNotOptimize(std::to_chars(text, text + sizeof(text), v).ptr);
                             benchmark::DoNotOptimize(text);
                         });
}

void IntDigitsEngine(benchmark::State& state)
{
    IntegerTextBenchmark(state,
                         [](int64_t v, bool)
                         {
                             char text[kMaxIntegerTextLength];
                             // The writer is given the position one past the buffer's end, where
                             // snprintf and to_chars are given its start.
                             benchmark::DoNotOptimize(WriteSignedDecimalBackwards(v, text + sizeof(text)));
                             benchmark::DoNotOptimize(text);
                         });
}
} // namespace

// The argument reaches the driver as state.range(0). The part of the name before the slash groups
// the peers, so a filter on "IntToString/" runs them together.
BENCHMARK(IntToStringSnprintf)->Name("IntToString/snprintf")->Arg(32)->Arg(64);
BENCHMARK(IntToStringToChars)->Name("IntToString/to_chars")->Arg(32)->Arg(64);
BENCHMARK(IntToStringFmt)->Name("IntToString/fmt")->Arg(32)->Arg(64);
BENCHMARK(IntToStringFmtFormatInt)->Name("IntToString/fmt-format_int")->Arg(32)->Arg(64);
BENCHMARK(IntToStringFmtPrintf)->Name("IntToString/fmt-printf")->Arg(32)->Arg(64);
BENCHMARK(IntToStringFormat)->Name("IntToString/Format")->Arg(32)->Arg(64);
BENCHMARK(IntToStringEngine)->Name("IntToString/engine")->Arg(32)->Arg(64);
BENCHMARK(IntDigitsSnprintf)->Name("IntDigits/snprintf")->Arg(64);
BENCHMARK(IntDigitsToChars)->Name("IntDigits/to_chars")->Arg(64);
BENCHMARK(IntDigitsEngine)->Name("IntDigits/engine")->Arg(64);
