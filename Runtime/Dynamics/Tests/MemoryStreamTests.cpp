/*
 * Checks how a MemoryStream grows, where reads stop, and who owns the memory when the stream
 * starts over a caller's buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Dynamics/MemoryStream.h"

TEST(MemoryStream, GrowsByAPageOrTwiceTheWrite)
{
    struct Case
    {
        uint32_t write;
        uint32_t capacity;
    };
    // From an empty stream, writes up to 4096 bytes give one page, and larger ones twice their
    // size: 4097 gives 8194.
    for (const Case c : {Case{1, 4096}, Case{4096, 4096}, Case{4097, 8194}, Case{10000, 20000}})
    {
        SCOPED_TRACE(c.write);
        std::vector<uint8_t> bytes(c.write, 0x5A);
        MemoryStream stream(nullptr, 0, kMemPhysics);
        EXPECT_EQ(stream.Write(bytes.data(), c.write), c.write);
        EXPECT_EQ(stream.GetCapacity(), c.capacity);
        EXPECT_EQ(stream.GetLength(), c.write);
        EXPECT_EQ(std::memcmp(stream.GetBuffer(), bytes.data(), c.write), 0);
    }
}

TEST(MemoryStream, AWriteEndingAtTheCapacityGrowsAndKeepsTheBytes)
{
    MemoryStream stream(nullptr, 16, kMemPhysics);
    const char first[10] = "abcdefghi";
    stream.Write(first, 10);
    EXPECT_EQ(stream.GetCapacity(), 16u);
    // 10 + 6 = 16 bytes would just fit, yet reaching the capacity already adds a page.
    stream.Write("012345", 6);
    EXPECT_EQ(stream.GetCapacity(), 16u + 4096u);
    EXPECT_EQ(stream.GetLength(), 16u);
    char back[16];
    EXPECT_EQ(stream.Read(back, 16), 16u);
    // The tenth byte is the terminating zero of the first array. The literal is split because
    // "\0012" would be read as the octal escape \001 followed by 2.
    EXPECT_EQ(std::memcmp(back, "abcdefghi\0" "012345", 16), 0);
}

TEST(MemoryStream, ReadsOverACallersBufferStopAtItsSizeAndLeaveItAlone)
{
    std::vector<uint8_t> buffer(64);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = uint8_t(i);
    {
        MemoryStream stream(buffer.data(), 64, kMemPhysics);
        EXPECT_FALSE(stream.OwnsBuffer());
        uint8_t out[100] = {};
        EXPECT_EQ(stream.Read(out, 100), 64u);
        EXPECT_EQ(stream.GetReadPosition(), 64u);
        EXPECT_EQ(out[63], 63);
        // At the end a read returns 0 and leaves the position alone.
        EXPECT_EQ(stream.Read(out, 100), 0u);
        EXPECT_EQ(stream.GetReadPosition(), 64u);
    }
    // Still the caller's (the sanitizer reports a use after free otherwise).
    EXPECT_EQ(buffer[10], 10);
}

TEST(MemoryStream, GrowingOverACallersBufferMovesToABufferOfItsOwn)
{
    uint8_t* buffer = new uint8_t[8]{1, 2, 3, 4, 5, 6, 7, 8};
    {
        MemoryStream stream(buffer, 8, kMemPhysics);
        stream.Write("0123456789", 10);
        EXPECT_TRUE(stream.OwnsBuffer());
        EXPECT_NE(stream.GetBuffer(), buffer);
        EXPECT_EQ(std::memcmp(stream.GetBuffer(), "0123456789", 10), 0);
    }
    // The ten bytes went to the new buffer. Written in place, this would be '0' and not 1.
    EXPECT_EQ(buffer[0], 1);
    delete[] buffer;
}
