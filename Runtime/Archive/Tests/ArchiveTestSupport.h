/*
 * Supplies the archive tests with repeatable input bytes, a way to turn a writer into archive
 * bytes, and a fixture that stores these in a file and reads them back. A typical test passes
 * generated bytes to an ArchiveWriter, then goes through WriteArchive, WriteArchiveFile and
 * OpenReader. The reader comes back with its file released, so OpenFile must precede a Read, as
 * ReadStream does by itself. The caller owns the reader's reference and ends it with Release.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/ArchiveWriter.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/File/Tests/FileTestSupport.h"

// Bytes that compress: words from a small vocabulary with running numbers.
inline std::vector<uint8_t> CompressibleBytes(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"mesh ", "bone ", "pose ", "frame ", "light ", "scene ", "asset ", "curve "};
    std::vector<uint8_t> bytes;
    // A word and its digit take at most 7 bytes, so the last one overshoots by at most 6 and stays
    // within the reserve; the resize below cuts it off.
    bytes.reserve(size + 16);
    uint32_t state = seed * 2654435761u + 1;
    while (bytes.size() < size)
    {
        state = state * 1664525u + 1013904223u;
        // The top bits choose the word because the low bits of such a generator repeat after very
        // few steps.
        const char* word = kWords[(state >> 24) & 7];
        bytes.insert(bytes.end(), word, word + strlen(word));
        bytes.push_back(static_cast<uint8_t>('0' + ((state >> 16) % 10)));
    }
    bytes.resize(size);
    return bytes;
}

// Bytes that do not compress.
inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    // An xorshift state of 0 would stay 0 for good; adding 7 keeps seed 0 from starting there.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 7;
    for (uint8_t& byte : bytes)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<uint8_t>(state);
    }
    return bytes;
}

inline std::vector<uint8_t> WriteArchive(const ArchiveWriter& writer, const ArchiveWriter::Options& options)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // A failed write marks the test as failed but does not stop it; the bytes present are still
    // returned.
    EXPECT_TRUE(writer.Write(options, bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The most significant byte goes first: 0x01020304 is stored as 01 02 03 04. The four bytes from
// the given position must already exist, as the vector does not grow.
inline void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A temporary folder with archives written into it.
class ArchiveTestFolder : public FileTestFolder
{
protected:
    std::string WriteArchiveFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = Path(name);
        // The string is built from a range, so zero bytes inside the archive do not end it early.
        WriteText(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    // An open reader (reference count 1, archive file released); null when
    // Open fails.
    ArchiveStorageReader* OpenReader(const std::string& path, int expected = kArchiveReadOk)
    {
        ArchiveStorageReader* reader = NewFileObject<ArchiveStorageReader>(kMemFile, kMemFile);
        const int result = reader->Open(FileEntry(path.c_str()), 0, true, true);
        EXPECT_EQ(result, expected);
        // A test that expects an error code also gets null here, since only a successful open
        // yields a reader.
        if (result != kArchiveReadOk)
        {
            reader->Release();
            return nullptr;
        }
        reader->ReleaseFile();
        return reader;
    }

    static std::vector<uint8_t> ReadStream(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, bool* ok = nullptr)
    {
        std::vector<uint8_t> bytes(size);
        uint64_t read = 0;
        EXPECT_TRUE(reader.OpenFile(true));
        const bool result = reader.Read(offset, size, bytes.data(), &read);
        reader.ReleaseFile();
        if (ok != nullptr)
            *ok = result;
        // The result is cut to the count read, so a short read shows as a shorter vector. A failed
        // Read is reported only through the optional flag.
        bytes.resize(read);
        return bytes;
    }
};
