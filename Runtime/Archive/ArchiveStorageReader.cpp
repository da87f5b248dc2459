/*
 * Serves byte ranges of an archive's uncompressed stream by turning them into file reads and block
 * decodes. Open reads the description and builds the two offset tables that later steps index by
 * block number, so it must succeed before Read. Read cuts a range at block borders: whole
 * compressed blocks are decoded straight into the caller's memory, parts of them go through a
 * cache that threads share, and plain blocks are read from the file directly. An entry's users
 * count keeps it from being given to another block, and its busy flag marks the one thread that
 * may change it. Where locks nest, the order is file, cache, then decompressor mutex.
 */
#include "Runtime/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/File/DamagedFiles.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/File/MemoryFileData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Reads the open archive file without locking, so m_FileMutex must be held for as long as the
// source is used, as both places in Open do. The size is taken once, at construction.
class AccessorByteSource : public ArchiveByteSource
{
public:
    explicit AccessorByteSource(FileAccessor& file) : m_File(file), m_Size(file.Size()) {}
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        *bytesRead = 0;
        // A position at or past the end is a successful read of zero bytes; this test also keeps
        // the subtraction below from wrapping.
        if (position >= m_Size)
            return true;
        return m_File.ReadAt(position, std::min(size, m_Size - position), buffer, bytesRead);
    }
    uint64_t Size() override { return m_Size; }

private:
    FileAccessor& m_File;
    uint64_t m_Size;
};

// Its size is what has been gathered so far, so a directory that runs past it reads as cut short
// and can be tried again after the next read.
class CollectorByteSource : public ArchiveByteSource
{
public:
    explicit CollectorByteSource(MemoryFileData& data) : m_Data(data) {}
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        *bytesRead = m_Data.Read(position, size, buffer);
        return true;
    }
    uint64_t Size() override { return m_Data.GetSize(); }

private:
    MemoryFileData& m_Data;
};

// A reader waiting for another thread's decode sleeps 10 ms between looks at the busy flag.
constexpr double kBusyPollSeconds = 0.010;

// The most a block of each coder can grow by when decoded: LZ4 cannot pass
// 255 to 1; LZMA reaches about 7,000 to 1 on runs of one byte. A block that
// claims more is corrupt, and is refused before its buffer is allocated.
constexpr uint64_t kMaxLz4Expansion = 256;
constexpr uint64_t kMaxLzmaExpansion = 8192;
// Added to the limit so that very small blocks are not refused: 10 stored LZ4 bytes may claim up
// to 10 * 256 + 65536 = 68096 bytes.
constexpr uint64_t kExpansionSlack = 1u << 16;

bool IsPlausibleExpansion(const ArchiveBlock& block)
{
    const uint64_t factor = block.CompressionType() == kArchiveCompressionLzma ? kMaxLzmaExpansion : kMaxLz4Expansion;
    // The product is taken in 64 bits, since a 32-bit size times 8192 can overflow 32 bits.
    return block.uncompressedSize <= static_cast<uint64_t>(block.compressedSize) * factor + kExpansionSlack;
}
} // namespace

// With skipLzmaSize the 8 bytes ReadRaw steps over must fit too: data at 100, a block at stored
// offset 50 and 20 stored bytes need a file of 170 bytes, or 178 with the skip.
bool ArchiveStorageReader::StoredBytesFit(const ArchiveBlock& block, uint64_t storedOffset) const
{
    // Stored bytes the file cannot hold are missing data, found before any
    // buffer is sized from the table.
    return static_cast<uint64_t>(m_Description.dataStart) + storedOffset + block.compressedSize + (m_Description.skipLzmaSize ? 8 : 0) <= m_FileSize;
}

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label) : ThreadSharedObject<ArchiveStorageReader>(label)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_DirectoryCollector != nullptr)
        m_DirectoryCollector->Release();
    // Must come before the decompressors are destroyed, because stream states are given back
    // through the decompressor that made them.
    FreeCachedBlocks();
    for (IDecompressor*& decompressor : m_Decompressors)
    {
        DestroyDecompressor(decompressor, kMemFile);
        decompressor = nullptr;
    }
    m_File.Close();
}

int ArchiveStorageReader::Open(const FileEntry& entry, uint64_t startOffset, bool closeWhenIdle, bool logErrors)
{
    m_Entry = entry;
    m_CloseWhenIdle = closeWhenIdle;
    if (!OpenFile(logErrors))
    {
        ReleaseFile();
        return kArchiveReadInvalid;
    }
    // The lock covers only this scope, because ReleaseFile below takes the same mutex.
    int result;
    {
        Mutex::AutoUnlock lock(m_FileMutex);
        AccessorByteSource source(m_File);
        m_FileSize = source.Size();
        result = ReadArchiveDescription(source, startOffset, m_Description);
    }
    if (result != kArchiveReadOk)
    {
        // A cut-short archive (kArchiveReadMissingData) is returned to the caller without an error
        // message.
        if (result == kArchiveReadInvalid && logErrors)
            ErrorString(Format("Unable to read header from archive file: %s", m_Entry.GetPath()).c_str());
        ReleaseFile();
        return result;
    }
    // The last entry of each table is the total size; for the compressed table that is the number
    // of stored bytes the hash check below covers.
    BuildArchiveBlockOffsets(m_Description.blocks, m_UncompressedOffsets, m_CompressedOffsets);
    // An archive that carries the hash of its data is read only while its
    // data is whole: a damaged block would be read as if it were sound.
    if (ArchiveDataHashIsSet(m_Description.blockInfoPrefix))
    {
        bool whole;
        {
            Mutex::AutoUnlock lock(m_FileMutex);
            AccessorByteSource source(m_File);
            // Tested before the cast, which would turn a negative start into a huge offset.
            whole = m_Description.dataStart >= 0 &&
                    ArchiveDataMatchesHash(source, static_cast<uint64_t>(m_Description.dataStart),
                                           static_cast<uint64_t>(m_CompressedOffsets[m_CompressedOffsets.size() - 1]), m_Description.blockInfoPrefix);
        }
        if (!whole)
        {
            NoteDamagedFile(m_Entry.GetPath(), "does not match the hash of its data in its header (its data is damaged or cut short)");
            if (logErrors)
                ErrorString(Format("The archive file %s is damaged: its data does not match the hash in its header.", m_Entry.GetPath()).c_str());
            ReleaseFile();
            return kArchiveReadInvalid;
        }
    }
    return kArchiveReadOk;
}

bool ArchiveStorageReader::OpenFile(bool logErrors)
{
    Mutex::AutoUnlock lock(m_FileMutex);
    // The count goes up even when the open then fails, which is why Open calls ReleaseFile on its
    // failure paths. m_FileOpen is tested as well because a count above zero does not prove that
    // the file is open.
    if (m_OpenCount++ > 0 && m_FileOpen)
        return true;
    // A file that could not be opened before is tried again, so that a later
    // open never reports success over a closed file.
    m_FileOpen = m_File.Open(m_Entry, kFileModeRead);
    if (!m_FileOpen)
    {
        m_File.Close();
        if (logErrors)
            ErrorString(Format("Unable to open archive file: %s", m_Entry.GetPath()).c_str());
    }
    return m_FileOpen;
}

// Undoes one OpenFile. The last release deletes cached blocks, so a caller must keep its own open
// counted for as long as it is inside Read.
void ArchiveStorageReader::ReleaseFile()
{
    // Without m_CloseWhenIdle the count never goes down, and the file and the cache stay until the
    // destructor.
    if (!m_CloseWhenIdle)
        return;
    Mutex::AutoUnlock lock(m_FileMutex);
    // A release with no matching open is ignored instead of taking the count below zero.
    if (m_OpenCount <= 0 || --m_OpenCount > 0)
        return;
    m_File.Close();
    m_FileOpen = false;
    FreeCachedBlocks();
}

int32_t ArchiveStorageReader::GetOpenCount()
{
    Mutex::AutoUnlock lock(m_FileMutex);
    return m_OpenCount;
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoUnlock lock(m_CacheMutex);
    return m_CachedBlocks.size();
}

// Deletes entries without looking at users or busy, so no read may be in progress.
void ArchiveStorageReader::FreeCachedBlocks()
{
    Mutex::AutoUnlock lock(m_CacheMutex);
    for (ArchiveCachedBlock* entry : m_CachedBlocks)
    {
        // The index test also rules out kNoBlock, which is larger than a real block index.
        if (entry->streamState != nullptr && entry->blockIndex < m_Description.blocks.size())
        {
            IDecompressor* decompressor = GetDecompressor(m_Description.blocks[entry->blockIndex].CompressionType());
            if (decompressor != nullptr)
                decompressor->ReleaseStreamState(entry->streamState);
        }
        DeleteFileObject(entry, kMemFile);
    }
    m_CachedBlocks.clear();
}

bool ArchiveStorageReader::FindBlock(uint64_t offset, uint32_t& index) const
{
    // Fewer than two entries means no blocks. Refusing offsets at or past the total ensures that
    // upper_bound finds an entry, so the index below is that of a real block.
    if (m_UncompressedOffsets.size() < 2 || offset >= static_cast<uint64_t>(m_UncompressedOffsets.back()))
        return false;
    const int64_t* first = m_UncompressedOffsets.begin();
    // Taking the first entry greater than the offset and stepping back one skips empty blocks:
    // with offsets 0, 100, 100, 250, offset 100 finds entry 3 and gives block 2, not the empty
    // block 1.
    const int64_t* after = std::upper_bound(first, m_UncompressedOffsets.end(), static_cast<int64_t>(offset));
    index = static_cast<uint32_t>(after - first - 1);
    return true;
}

IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    if (type >= kDecompressorSlots)
        return CreateDecompressor(type, kMemFile);
    // The lock covers only the creation of the shared decoder. Decoding runs outside it, so
    // several threads may be inside one decoder at once; what a streamed block needs between calls
    // is kept in the entry's streamState.
    Mutex::AutoUnlock lock(m_DecompressorMutex);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor(type, kMemFile);
    return m_Decompressors[type];
}

// Offsets here count stored bytes from the first block. With skipLzmaSize, bytes 0 to 4 lie at the
// data start and byte 5 onwards lies 8 bytes further on. A read of 10 bytes at offset 3 takes 2
// bytes at base + 3, then 8 at base + 13.
bool ArchiveStorageReader::ReadRaw(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    Mutex::AutoUnlock lock(m_FileMutex);
    *bytesRead = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const uint64_t base = static_cast<uint64_t>(m_Description.dataStart);
    if (m_Description.skipLzmaSize && offset < 5)
    {
        const uint64_t head = std::min<uint64_t>(size, 5 - offset);
        uint64_t read = 0;
        if (!m_File.ReadAt(base + offset, head, out, &read))
            return false;
        *bytesRead += read;
        // Stops when the file ended inside the property bytes or the request did not reach past
        // them.
        if (read < head || head == size)
            return true;
        out += head;
        size -= head;
        offset = 5;
    }
    const uint64_t position = base + offset + (m_Description.skipLzmaSize ? 8 : 0);
    uint64_t read = 0;
    const bool ok = m_File.ReadAt(position, size, out, &read);
    *bytesRead += read;
    return ok;
}

bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    uint32_t index;
    if (m_Description.blocks.empty() || !FindBlock(offset, index))
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t delivered = 0;
    uint64_t offsetInBlock = offset - static_cast<uint64_t>(m_UncompressedOffsets[index]);
    // Only the first block can start in its middle; the loop sets offsetInBlock to 0 for the rest.
    // With blocks of 100 and 50 bytes, 60 bytes at offset 80 take 20 from block 0 and 40 from
    // block 1.
    for (uint32_t block = index; delivered < size && block < m_Description.blocks.size(); ++block, offsetInBlock = 0)
    {
        const uint32_t blockSize = m_Description.blocks[block].uncompressedSize;
        if (blockSize == 0)
            continue;
        const uint64_t piece = std::min<uint64_t>(size - delivered, blockSize - offsetInBlock);
        uint64_t got = 0;
        bool ok;
        // A fully covered block needs no cached copy, so it is decoded in place. The cache is not
        // searched either: a block already held there is decoded again.
        if (offsetInBlock == 0 && piece == blockSize)
            ok = ReadWholeBlock(block, out + delivered, &got);
        else
            ok = ReadPartial(block, static_cast<uint32_t>(offsetInBlock), static_cast<uint32_t>(piece), out + delivered, &got);
        if (!ok)
        {
            *bytesRead = delivered;
            return false;
        }
        delivered += got;
        // A short piece leaves a gap: the bytes after it are not the stream's.
        if (got < piece)
            break;
    }
    // Each successful read is also offered to the directory search, because the older forms keep
    // their directory at the start of this stream.
    if (delivered > 0)
        CollectLegacyDirectory(offset, buffer, delivered);
    *bytesRead = delivered;
    return true;
}

bool ArchiveStorageReader::ReadWholeBlock(uint32_t block, void* destination, uint64_t* bytesRead)
{
    const ArchiveBlock& info = m_Description.blocks[block];
    if (info.CompressionType() == kArchiveCompressionNone)
        return ReadRaw(static_cast<uint64_t>(m_CompressedOffsets[block]), info.uncompressedSize, destination, bytesRead);

    *bytesRead = 0;
    // The stored bytes of a block decoded straight into the caller's memory
    // live only for this call.
    ArchiveCachedBlock temporary;
    temporary.input = dynamic_array<uint8_t>(kMemTempAlloc);
    if (!ResetCachedBlock(&temporary, block))
        return false;
    uint8_t* output = static_cast<uint8_t*>(destination);
    // A streamed block is decoded as one window of the block's full size.
    const int result = info.IsStreamed() ? DecodeStreamedWindow(temporary, info.uncompressedSize, output) : DecodeWholeBlock(temporary, output);
    // Resetting to kNoBlock gives the stream state back before the temporary entry goes out of
    // scope.
    ResetCachedBlock(&temporary, ArchiveCachedBlock::kNoBlock);
    // Negative results are failures. kDecodeNoMoreData is positive and gives success with zero
    // bytes, which Read takes as the end of the data.
    if (result < 0)
        return false;
    if (result == kDecodeOk)
        *bytesRead = info.uncompressedSize;
    return true;
}

bool ArchiveStorageReader::ReadPartial(uint32_t block, uint32_t offsetInBlock, uint32_t size, void* destination, uint64_t* bytesRead)
{
    const ArchiveBlock& info = m_Description.blocks[block];
    if (info.CompressionType() == kArchiveCompressionNone)
        return ReadRaw(static_cast<uint64_t>(m_CompressedOffsets[block]) + offsetInBlock, size, destination, bytesRead);

    *bytesRead = 0;
    int result = kDecodeOk;
    ArchiveCachedBlock* entry = nullptr;
    // Repeats only while another thread takes the same block between the search and the acquire;
    // the next search then finds that thread's entry and waits for its decode.
    for (;;)
    {
        entry = FindCachedBlock(block, offsetInBlock);
        if (entry != nullptr)
            break;
        bool raced = false;
        entry = AcquireCachedBlock(block, result, raced);
        if (!raced)
            break;
    }
    // The block could not be decoded: missing stored bytes count as an empty read, other results
    // as failure.
    if (entry == nullptr)
        return result >= 0;

    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    uint32_t offset = offsetInBlock;
    while (copied < size)
    {
        const uint32_t windowEnd = entry->windowStart + entry->windowLength;
        if (offset >= entry->windowStart && offset < windowEnd)
        {
            const uint32_t count = std::min(size - copied, windowEnd - offset);
            memcpy(out + copied, entry->output.data() + (offset - entry->windowStart), count);
            copied += count;
            offset += count;
        }
        else if (info.IsStreamed() && offset >= windowEnd)
        {
            result = DecodeStreamedWindow(*entry, kStreamWindowSize, nullptr);
            if (result < 0 || entry->windowLength == 0)
                break;
        }
        else
            break;
    }
    ReleaseCachedBlock(entry);
    *bytesRead = copied;
    return result >= 0;
}

// A hit comes back with users raised. For a streamed block the caller also owns the busy flag,
// since reading on replaces the window; a whole block is shared by its readers and does not change
// while they hold it.
ArchiveCachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t offsetInBlock)
{
    const bool streamed = m_Description.blocks[block].IsStreamed();
    Mutex::AutoUnlock lock(m_CacheMutex);
    for (ArchiveCachedBlock* entry : m_CachedBlocks)
    {
        if (entry->blockIndex != block)
            continue;
        if (!streamed)
        {
            // Raised while the cache mutex is still held, so that AcquireCachedBlock cannot pick
            // this entry for another block during the wait.
            entry->users.fetch_add(1);
            // The mutex is let go for the wait because a decoder that fails needs it to reset the
            // entry. The list may change meanwhile, so both paths after relocking return instead
            // of continuing the loop.
            m_CacheMutex.Unlock();
            while (entry->busy.load() != 0)
                Thread::Sleep(kBusyPollSeconds);
            m_CacheMutex.Lock();
            // The decode failed and the entry was reset; the caller then acquires an entry and
            // tries the decode itself.
            if (entry->blockIndex != block)
            {
                entry->users.fetch_sub(1);
                return nullptr;
            }
            entry->stamp = ++m_StampCounter;
            return entry;
        }
        int32_t expected = 0;
        // A busy streamed entry is passed over, not waited for, so two threads reading one
        // streamed block can each have their own entry and position.
        if (!entry->busy.compare_exchange_strong(expected, 1))
            continue;
        // The end is included so that a sequential reader can carry on: offset 65536 fits a window
        // of 65536 bytes at 0, and ReadPartial then decodes the next one.
        if (offsetInBlock >= entry->windowStart && offsetInBlock <= entry->windowStart + entry->windowLength)
        {
            entry->users.fetch_add(1);
            entry->stamp = ++m_StampCounter;
            return entry;
        }
        entry->busy.store(0);
    }
    return nullptr;
}

ArchiveCachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t block, int& result, bool& raced)
{
    const bool streamed = m_Description.blocks[block].IsStreamed();
    ArchiveCachedBlock* victim = nullptr;
    {
        Mutex::AutoUnlock lock(m_CacheMutex);
        // Another reader may have taken this block since the search: share
        // its decode instead of decoding the block a second time.
        if (!streamed)
        {
            for (ArchiveCachedBlock* entry : m_CachedBlocks)
            {
                if (entry->blockIndex == block)
                {
                    raced = true;
                    return nullptr;
                }
            }
        }
        // Picks the idle entry with the lowest stamp, the one used longest ago. The best candidate
        // so far stays marked busy and is freed when an older one turns up.
        for (ArchiveCachedBlock* entry : m_CachedBlocks)
        {
            int32_t expected = 0;
            if (entry->users.load() != 0 || !entry->busy.compare_exchange_strong(expected, 1))
                continue;
            if (entry->users.load() == 0 && (victim == nullptr || entry->stamp < victim->stamp))
            {
                if (victim != nullptr)
                    victim->busy.store(0);
                victim = entry;
            }
            else
                entry->busy.store(0);
        }
        // The cache grows only when no entry is idle, so its size follows the number of readers at
        // work at once; one thread reading alone reuses a single entry.
        if (victim == nullptr)
        {
            victim = NewFileObject<ArchiveCachedBlock>(kMemFile);
            victim->busy.store(1);
            m_CachedBlocks.push_back(victim);
        }
        // The block index is set under the cache mutex, before the decode, so that other readers
        // of a whole block find the entry and wait for it.
        const bool reset = ResetCachedBlock(victim, block);
        if (!reset)
        {
            ResetCachedBlock(victim, ArchiveCachedBlock::kNoBlock);
            victim->busy.store(0);
            result = kDecodeFailed;
            return nullptr;
        }
        victim->users.store(1);
    }

    result = streamed ? DecodeStreamedWindow(*victim, kStreamWindowSize, nullptr) : DecodeWholeBlock(*victim, nullptr);
    // A streamed block that ends early is still returned, as its short window may hold usable
    // bytes; a whole block is returned only when complete.
    if (result == kDecodeOk || (result == kDecodeNoMoreData && streamed))
    {
        // Lets waiting readers in. A streamed entry stays busy until ReleaseCachedBlock.
        if (!streamed)
            victim->busy.store(0);
        return victim;
    }
    Mutex::AutoUnlock lock(m_CacheMutex);
    ResetCachedBlock(victim, ArchiveCachedBlock::kNoBlock);
    // Subtracts instead of storing 0, because waiting readers have added themselves to the count
    // and will each take their own share off.
    victim->users.fetch_sub(1);
    victim->busy.store(0);
    return nullptr;
}

void ArchiveStorageReader::ReleaseCachedBlock(ArchiveCachedBlock* entry)
{
    // Read before users drops, because an entry with no users may at once be reset for another
    // block.
    const bool streamed = entry->blockIndex != ArchiveCachedBlock::kNoBlock && m_Description.blocks[entry->blockIndex].IsStreamed();
    entry->users.fetch_sub(1);
    if (streamed)
        entry->busy.store(0);
}

bool ArchiveStorageReader::ResetCachedBlock(ArchiveCachedBlock* entry, uint32_t block)
{
    const ArchiveBlock* previous = entry->blockIndex != ArchiveCachedBlock::kNoBlock ? &m_Description.blocks[entry->blockIndex] : nullptr;
    const ArchiveBlock* next = block != ArchiveCachedBlock::kNoBlock ? &m_Description.blocks[block] : nullptr;
    const bool nextStreams = next != nullptr && next->IsStreamed() && next->CompressionType() != kArchiveCompressionNone;
    // The stream state is kept when the entry moves between two streamed blocks of the same
    // compression type, and is otherwise given back to the decoder that made it.
    if (entry->streamState != nullptr && previous != nullptr && (!nextStreams || next->CompressionType() != previous->CompressionType()))
    {
        IDecompressor* decompressor = GetDecompressor(previous->CompressionType());
        if (decompressor != nullptr)
            decompressor->ReleaseStreamState(entry->streamState);
        entry->streamState = nullptr;
    }
    entry->blockIndex = block;
    entry->windowStart = 0;
    entry->windowLength = 0;
    entry->input.clear();
    entry->inputConsumed = 0;
    entry->compressedFetched = 0;
    entry->stamp = ++m_StampCounter;
    if (!nextStreams)
        return true;
    IDecompressor* decompressor = GetDecompressor(next->CompressionType());
    if (decompressor == nullptr || !decompressor->ResetStreamState(&entry->streamState))
        return false;
    decompressor->LimitStreamOutput(entry->streamState, next->uncompressedSize);
    return true;
}

// Decodes into output, or into the entry's own buffer when output is null. The size checks come
// before that buffer is allocated.
int ArchiveStorageReader::DecodeWholeBlock(ArchiveCachedBlock& entry, uint8_t* output)
{
    const ArchiveBlock& info = m_Description.blocks[entry.blockIndex];
    const uint64_t stored = static_cast<uint64_t>(m_CompressedOffsets[entry.blockIndex]);
    IDecompressor* decompressor = GetDecompressor(info.CompressionType());
    if (decompressor == nullptr)
        return kDecodeFailed;
    if (!StoredBytesFit(info, stored))
        return kDecodeNoMoreData;
    if (info.compressedSize != info.uncompressedSize && !IsPlausibleExpansion(info))
        return kDecodeFailed;
    if (output == nullptr)
    {
        entry.output.resize_uninitialized(info.uncompressedSize);
        output = entry.output.data();
    }
    uint64_t read = 0;
    // Equal sizes mean the block was stored plain even though its flags name a compression, so it
    // is read without the decoder.
    if (info.compressedSize == info.uncompressedSize)
    {
        if (!ReadRaw(stored, info.uncompressedSize, output, &read))
            return kDecodeReadFailed;
        if (read < info.uncompressedSize)
            return kDecodeNoMoreData;
    }
    else
    {
        entry.input.resize_uninitialized(info.compressedSize);
        if (!ReadRaw(stored, info.compressedSize, entry.input.data(), &read))
            return kDecodeReadFailed;
        if (read < info.compressedSize)
            return kDecodeNoMoreData;
        size_t sourceLength = info.compressedSize;
        size_t produced = info.uncompressedSize;
        m_WholeBlockDecodes.fetch_add(1);
        const bool decoded = decompressor->Decompress(entry.input.data(), &sourceLength, output, &produced);
        entry.input.clear();
        // The decoder must yield exactly the size in the block table; a shorter result is a
        // failure, not a short read.
        if (!decoded || produced != info.uncompressedSize)
            return kDecodeFailed;
    }
    entry.windowStart = 0;
    entry.windowLength = info.uncompressedSize;
    return kDecodeOk;
}

// Decodes the window that follows the current one. A block of 150000 bytes read in windows of
// 65536 gives windows at 0 and 65536, then one of 18928 bytes at 131072.
int ArchiveStorageReader::DecodeStreamedWindow(ArchiveCachedBlock& entry, uint32_t windowSize, uint8_t* output)
{
    const ArchiveBlock& info = m_Description.blocks[entry.blockIndex];
    const uint64_t stored = static_cast<uint64_t>(m_CompressedOffsets[entry.blockIndex]);
    IDecompressor* decompressor = GetDecompressor(info.CompressionType());
    if (decompressor == nullptr)
        return kDecodeFailed;
    if (!StoredBytesFit(info, stored))
        return kDecodeNoMoreData;
    const uint32_t start = entry.windowStart + entry.windowLength;
    entry.windowStart = start;
    entry.windowLength = 0;
    if (start >= info.uncompressedSize)
        return kDecodeNoMoreData;
    const uint32_t length = std::min(windowSize, info.uncompressedSize - start);
    if (output == nullptr)
    {
        entry.output.resize_uninitialized(length);
        output = entry.output.data();
    }
    const bool windowEndsBlock = start + length == info.uncompressedSize;
    uint32_t produced = 0;
    int result = kDecodeOk;
    while (produced < length)
    {
        // Stored bytes left over from the previous window are used up before more are fetched, so
        // input and inputConsumed must survive between calls.
        if (entry.inputConsumed >= entry.input.size())
        {
            const uint32_t left = info.compressedSize - entry.compressedFetched;
            if (left == 0)
            {
                result = kDecodeNoMoreData;
                break;
            }
            entry.input.resize_uninitialized(std::min(windowSize, left));
            uint64_t read = 0;
            if (!ReadRaw(stored + entry.compressedFetched, entry.input.size(), entry.input.data(), &read))
                return kDecodeReadFailed;
            entry.input.resize_uninitialized(static_cast<size_t>(read));
            entry.inputConsumed = 0;
            entry.compressedFetched += static_cast<uint32_t>(read);
            if (read == 0)
            {
                result = kDecodeNoMoreData;
                break;
            }
        }
        // Both conditions are needed: all stored bytes may already be in memory while later
        // windows are still to be decoded from them.
        const bool finalInput = entry.compressedFetched == info.compressedSize && windowEndsBlock;
        size_t consumed = entry.input.size() - entry.inputConsumed;
        size_t made = length - produced;
        if (!decompressor->DecompressStream(entry.streamState, entry.input.data() + entry.inputConsumed, &consumed, output + produced, &made, finalInput))
            return kDecodeFailed;
        entry.inputConsumed += static_cast<uint32_t>(consumed);
        produced += static_cast<uint32_t>(made);
        // The decoder neither took nor gave bytes; going on would loop forever.
        if (consumed == 0 && made == 0)
        {
            result = kDecodeNoMoreData;
            break;
        }
    }
    // Bytes decoded before an early end are kept as a short window, which ReadPartial can still
    // copy from.
    entry.windowLength = produced;
    return produced == length ? kDecodeOk : result;
}

void ArchiveStorageReader::CollectLegacyDirectory(uint64_t offset, const void* bytes, uint64_t size)
{
    Mutex::AutoUnlock lock(m_CollectorMutex);
    if (m_Description.directoryComplete)
        return;
    if (offset == 0 && m_DirectoryCollector == nullptr)
    {
        // The first read often holds the whole directory, so it is tried in the caller's buffer
        // before anything is copied.
        MemoryByteSource direct(bytes, size);
        if (ReadLegacyDirectory(direct, 0, m_Description.nodes))
        {
            m_Description.directoryComplete = true;
            return;
        }
        m_DirectoryCollector = NewFileObject<MultiBlocksMemoryFileData>(kMemFile, kMemFile, MultiBlocksMemoryFileData::kDefaultBlockSize);
    }
    // Gathering starts with a read at offset 0, and a read that begins inside what is already held
    // is ignored.
    if (m_DirectoryCollector == nullptr || offset < m_DirectoryCollector->GetSize())
        return;
    m_DirectoryCollector->Write(offset, size, bytes);
    CollectorByteSource collected(*m_DirectoryCollector);
    // Parsing starts again from byte 0 after each addition, and the gathered copy is dropped once
    // the directory is complete.
    if (ReadLegacyDirectory(collected, 0, m_Description.nodes))
    {
        m_Description.directoryComplete = true;
        m_DirectoryCollector->Release();
        m_DirectoryCollector = nullptr;
    }
}
