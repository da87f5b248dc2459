/*
 * Lets eight threads ask for the format conversion table at the same moment and checks that each
 * one finds it complete. They share one FirstUseRace, which lines them up and collects their
 * results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "Runtime/Graphics/Image/ImageFormatConversion.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct FirstUseRace
{
    std::atomic<int> ready{0};
    std::atomic<int> sawTable{0};
};

void* EnsureAndConvert(void* userData)
{
    FirstUseRace& race = *static_cast<FirstUseRace*>(userData);
    race.ready.fetch_add(1);
    // Spins until all eight threads have arrived, so that their first calls overlap; with fewer
    // threads it would never end.
    while (race.ready.load() < 8)
    {
    }
    EnsureFormatConversions();
    // Every caller sees the whole table once EnsureFormatConversions returns.
    if (CountDirectFormatConversions() == 129 && GetFormatConversion(kTexFormatARGB32, kTexFormatRGBA32))
        race.sawTable.fetch_add(1);
    const uint8_t argb[4] = {10, 20, 30, 40};
    uint8_t rgba[4] = {};
    RowConversionJob job;
    job.source = argb;
    job.destination = rgba;
    job.sourceBytesPerPixel = 4;
    job.destinationBytesPerPixel = 4;
    job.count = 1;
    GetFormatConversion(kTexFormatARGB32, kTexFormatRGBA32)(job);
    // Taking off 100 outweighs the eight possible successes, so one wrong conversion cannot be
    // hidden by the other threads.
    if (rgba[0] != 20 || rgba[3] != 10)
        race.sawTable.fetch_sub(100);
    return nullptr;
}

TEST(ImageFormatConversionStress, EightThreadsBuildTheTableOnce)
{
    FirstUseRace race;
    std::vector<std::unique_ptr<Thread>> threads;
    for (int i = 0; i < 8; ++i)
    {
        threads.push_back(std::make_unique<Thread>());
        threads.back()->Run(&EnsureAndConvert, &race);
    }
    // The threads use race on this stack frame, so they must finish before it is read and
    // destroyed.
    for (auto& thread : threads)
        thread->WaitForExit();
    EXPECT_EQ(race.sawTable.load(), 8);
    EXPECT_EQ(CountDirectFormatConversions(), 129);
}
} // namespace
