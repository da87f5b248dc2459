#pragma once

#include <cstddef>
#include <cstdint>

#include "Host/GIKit/GeoStream.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

class FileAccessor;

// The precomputed GI data of a scene: one small file per data kind and per
// GI system or probe set, named after the data's hash.

// "ref" 0, "sse" 1, "nil" 2 to 4, "neo" 5 and -1; "nil" for any other index.
const char* GetGIPlatformName(int index);

// The file of a hash and an extension, relative to the scene's GI data
// folder: the hash text's first two characters, the 32-character text, a dot
// and the extension ("3f/3f...c1.iws.neo" for "iws.neo").
core::string MakeGIDataFilePath(const Hash128& hash, const char* extension);

// The base folder and the relative path joined; a base folder no mounted
// handler claims is resolved through the file system.
core::string ResolveGIDataFilePath(const char* baseFolder, const char* relativePath);
// Opens a GI data file for reading. When it cannot be opened and the base
// folder lies in a mounted asset bundle, the bundle's "Lightmaps" folder two
// levels up is tried. A file still not open logs "Failed opening GI file at
// relative path: '%s'. Absolute path: '%s'.\n" (the last path tried) unless
// quiet. True when the file is open.
bool OpenGIDataFile(FileAccessor& accessor, const char* baseFolder, const char* relativePath, bool quiet);

// Reads and writes an open file through one 4,096-byte page. A read inside
// the page, or one that a refill of its page brings inside, is copied from
// it; any other read goes straight to the file and sets the end flag. A
// failed read or write clears the ok flag and answers 0. The stream never
// closes the file.
class VeltoGeoStream : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kPageSize = 4096;

    explicit VeltoGeoStream(FileAccessor& file);
    VeltoGeoStream(const VeltoGeoStream&) = delete;
    VeltoGeoStream& operator=(const VeltoGeoStream&) = delete;

    // Elements read (count, or 0 on failure and for 0 bytes).
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    // Elements written (count, or 0 on failure).
    size_t Write(const void* source, size_t elementSize, size_t count) override;
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    // Writes what the page holds; true when nothing is left pending.
    bool Flush();

    uint64_t GetPosition() const override { return m_Position; }
    // The bytes from the position to the file's end (its size when opened).
    uint64_t GetRemaining() const override { return m_Position < m_FileSize ? m_FileSize - m_Position : 0; }
    bool IsEof() const override { return m_End; }
    bool IsOk() const override { return m_Ok; }
    // The bytes buffered: their file offset and count.
    uint64_t GetPageStart() const { return m_PageStart; }
    uint64_t GetPageLength() const { return m_PageLength; }

private:
    bool InPage(uint64_t position, uint64_t size) const
    {
        return position >= m_PageStart && position + size <= m_PageStart + m_PageLength;
    }

    FileAccessor& m_File;
    bool m_Ok = true;
    bool m_End = false;
    uint64_t m_Position = 0;
    uint64_t m_PageStart = 0;
    uint64_t m_PageLength = 0;
    uint64_t m_FileSize = 0;
    uint8_t m_Page[kPageSize];
};
