/*
 * Checks that serialized files held in memory open with the right result, tables and object data,
 * across format versions and both byte orders. A test builds bytes with SerializedFileWriter or by
 * hand, may patch a header or table field, and passes them to the fixture, which keeps each opened
 * file until TearDown. Object contents come back through ReadObject, which picks a reader by byte
 * order. Other tests compare log text through LogCapture or call the reporting and class id
 * functions directly. SetUp prepares the test classes, which has to happen before a test creates
 * an object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

namespace
{
class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePersistentTestClasses();
    }
    void TearDown() override
    {
        // Files are released here and not in the tests, because a failed ASSERT leaves the test
        // body early while TearDown still runs.
        for (SerializedFile* file : m_Files)
            file->Release();
    }

    // Returns the file even when opening failed, so a caller has to check result before it uses
    // the tables.
    SerializedFile& Open(const dynamic_array<uint8_t>& bytes, int32_t& result, TransferFlags options = kNoTransferFlags)
    {
        SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization);
        // Stored before the open, so that a file whose open fails is released as well.
        m_Files.push_back(file);
        result = file->OpenFromMemory(bytes.data(), bytes.size(), options);
        return *file;
    }
    // For tests that need just the result code; the file itself stays in m_Files until TearDown.
    int32_t OpenResult(const dynamic_array<uint8_t>& bytes, TransferFlags options = kNoTransferFlags)
    {
        int32_t result = 0;
        Open(bytes, result, options);
        return result;
    }

    // Holds pointers, so a reference returned by Open stays valid when a later Open makes the
    // vector grow.
    std::vector<SerializedFile*> m_Files;
};

// The caller owns the returned object and frees it with Object::DeleteInstance.
PersistentTestObject* MakeObject(float speed, std::initializer_list<int32_t> values)
{
    PersistentTestObject* object = CreateObjectFromCode<PersistentTestObject>();
    object->m_Enabled = true;
    object->m_Speed = speed;
    for (int32_t value : values)
        object->m_Values.push_back(value);
    return object;
}

// Three objects at path ids 5, 1 and 2 (the table lists them sorted).
dynamic_array<uint8_t> WriteThreeObjects(uint32_t version, bool bigEndian, bool typeTrees)
{
    SerializedFileWriter writer(version, bigEndian, typeTrees);
    // These speeds have exact binary forms, so tests can compare the values read back with
    // EXPECT_EQ.
    const float speeds[] = {1.5f, -2.0f, 8.25f};
    // The index ties the arrays together: path id 5 holds speed 1.5 and values 0, 0, -7; id 1
    // holds -2.0 and 1, 100, -7; id 2 holds 8.25 and 2, 200, -7. Tests that expect a certain speed
    // rely on this pairing.
    const int64_t pathIDs[] = {5, 1, 2};
    for (int i = 0; i < 3; ++i)
    {
        PersistentTestObject* object = MakeObject(speeds[i], {i, i * 100, -7});
        writer.AddObject(pathIDs[i], *object);
        // The object is gone before Write runs, so AddObject has to take its data during the call.
        Object::DeleteInstance(object);
    }
    writer.AddExternal("sharedassets0.assets");
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    return bytes;
}

// Reads an object as the persistent manager does: binary when the layout is
// the stored one in the machine's order, else the type-converting reader.
void ReadObject(SerializedFile& file, const SerializedObjectEntry& entry, PersistentTestObject& object)
{
    const SerializedTypeRecord& record = file.GetTypes()[entry.typeIndex];
    // The entry's offset counts from the start of the file's stream, so the stream start is added
    // to get a position in the cache.
    const uint64_t start = file.GetStreamStart() + entry.byteStart;
    if (file.IsBigEndian())
    {
        // SafeReader is driven by the stored type tree, so a big-endian file written without trees
        // cannot be read here. A failed ASSERT leaves this helper alone, and the calling test goes
        // on.
        ASSERT_NE(record.tree, nullptr);
        // Swapping for a big-endian file presumes that the machine is little-endian.
        SafeReader reader(kReadWriteFromSerializedFile | kSwapEndianess, kMemDefault, record.tree->Root(), start, entry.byteSize);
        reader.GetCachedReader().InitRead(*file.GetCache(), start, entry.byteSize);
        object.DispatchTransferSafeRead(reader);
        // The reader has to stop exactly at the object's end. A smaller distance means that stored
        // bytes were left unread, a larger one that the read ran into whatever follows.
        EXPECT_EQ(reader.GetCachedReader().End() - start, entry.byteSize);
        return;
    }
    StreamBinaryReader reader(kReadWriteFromSerializedFile);
    reader.GetCachedReader().InitRead(*file.GetCache(), start, entry.byteSize);
    object.DispatchTransferRead(reader);
    EXPECT_EQ(reader.GetCachedReader().End() - start, entry.byteSize);
}

// Used to fill or patch header numbers, which are big-endian even in a little-endian file: 17
// becomes the bytes 0, 0, 0, 17. Four bytes have to exist from position at on, as nothing here
// checks the range.
void WriteBigEndian32(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}
} // namespace

TEST_F(SerializedFileTest, EveryVersionAndByteOrderRoundTripsThroughWriterAndReader)
{
    // 16 versions in two byte orders make 32 files. Type trees are on throughout, because
    // ReadObject needs them for the big-endian half.
    for (uint32_t version = 2; version <= 17; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big-endian" : " little-endian"));
            const dynamic_array<uint8_t> bytes = WriteThreeObjects(version, bigEndian, true);
            int32_t result = -2;
            SerializedFile& file = Open(bytes, result);
            ASSERT_EQ(result, kSerializedFileOpenSucceeded);
            EXPECT_EQ(file.GetFormatVersion(), version);
            EXPECT_EQ(file.IsBigEndian(), bigEndian);
            ASSERT_EQ(file.GetObjects().size(), 3u);
            // The objects were added as 5, 1, 2 and are listed as 1, 2, 5, so index 0 is id 1 and
            // index 2 is id 5.
            EXPECT_EQ(file.GetObjects()[0].pathID, 1);
            EXPECT_EQ(file.GetObjects()[2].pathID, 5);
            ASSERT_EQ(file.GetExternals().size(), 1u);
            EXPECT_EQ(file.GetExternals()[0].path, "sharedassets0.assets");
            const SerializedObjectEntry* entry = file.FindObject(5);
            ASSERT_NE(entry, nullptr);
            // Id 3 lies between the stored ids 2 and 5, so a search that settles for the nearest
            // entry fails here.
            EXPECT_EQ(file.FindObject(3), nullptr);
            const SerializedTypeRecord& record = file.GetTypes()[entry->typeIndex];
            EXPECT_EQ(record.GetClassID(), kPersistentTestObjectClassID);
            ASSERT_NE(record.tree, nullptr);
            EXPECT_STREQ(record.tree->Root().Type(), "PersistentTestObject");

            // Version 3 trees carry no meta flags, so the alignment after
            // m_Enabled that today's routine writes cannot be described: only
            // the little-endian binary read of such a file follows it.
            if (version == 3 && bigEndian)
                continue;
            PersistentTestObject* read = CreateObjectFromCode<PersistentTestObject>();
            ReadObject(file, *entry, *read);
            EXPECT_TRUE(read->m_Enabled);
            EXPECT_EQ(read->m_Speed, 1.5f);
            ASSERT_EQ(read->m_Values.size(), 3u);
            // A negative number shows that the sign survives the byte swap, and as the last
            // element it is right only if the reader kept in step through the fields before it.
            EXPECT_EQ(read->m_Values[2], -7);
            Object::DeleteInstance(read);
        }
    }
}

TEST_F(SerializedFileTest, FilesWithoutTypeTreesCarryNoTreesAndReadBinary)
{
    const dynamic_array<uint8_t> bytes = WriteThreeObjects(17, false, false);
    int32_t result = -2;
    SerializedFile& file = Open(bytes, result);
    ASSERT_EQ(result, kSerializedFileOpenSucceeded);
    EXPECT_FALSE(file.HasTypeTrees());
    EXPECT_EQ(file.GetTypes()[0].tree, nullptr);
    PersistentTestObject* read = CreateObjectFromCode<PersistentTestObject>();
    // With no tree to match fields against, the binary read depends on reading the fields in the
    // order in which they were written. Path id 2 was added third, hence the speed 8.25.
    ReadObject(file, *file.FindObject(2), *read);
    EXPECT_EQ(read->m_Speed, 8.25f);
    Object::DeleteInstance(read);
}

// Bytes laid out by hand: version 17, little-endian, no type trees, one
// object of class 900004 at path id 3 whose data is the four bytes 1 2 3 4.
TEST_F(SerializedFileTest, HandLaidVersion17FileReadsAndTheWriterMakesTheSameBytes)
{
    // Collects everything between the 20-byte header and the data. The header states this block's
    // size, so it is filled in afterwards.
    std::vector<uint8_t> metadata;
    auto put = [&metadata](const void* data, size_t size)
    { metadata.insert(metadata.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size); };
    // Copies the number as it lies in memory, which gives the little-endian layout wanted here on
    // a little-endian machine.
    auto put32 = [&put](int32_t value) { put(&value, 4); };
    put(kEngineVersionString, std::strlen(kEngineVersionString) + 1);
    put32(9);                  // target platform
    metadata.push_back(0);     // no type trees
    put32(1);                  // type count
    put32(900004);             // class id
    metadata.push_back(0);     // stripped
    const int16_t noScript = -1;
    put(&noScript, 2);         // script type index
    metadata.insert(metadata.end(), 16, 0); // type hash
    put32(1);                  // object count
    // The object entry starts on a multiple of four. Counting from the start of the metadata gives
    // the same padding as counting from the start of the file, because the 20 header bytes are a
    // multiple of four themselves.
    while (metadata.size() % 4 != 0)
        metadata.push_back(0);
    const int64_t pathID = 3;
    put(&pathID, 8);
    // Relative to the data offset: the opened entry is expected to report dataOffset + 0 as its
    // start.
    put32(0);                  // byte start
    put32(4);                  // byte size
    put32(0);                  // type index
    put32(0);                  // script types
    put32(0);                  // externals
    metadata.push_back(0);     // user information
    // Rounds the end of the metadata up to a multiple of 16. With 71 metadata bytes, 20 + 71 + 15
    // is 106, and clearing the low four bits gives 96.
    const uint32_t dataOffset = (20 + uint32_t(metadata.size()) + 15) & ~15u;
    dynamic_array<uint8_t> bytes;
    // The zero fill also supplies the gap before the data and the byte order at offset 16, where 0
    // means little-endian.
    bytes.resize_initialized(dataOffset + 4, 0);
    // The four header numbers are metadata size, file size, version and data offset, at offsets 0,
    // 4, 8 and 12.
    WriteBigEndian32(bytes, 0, uint32_t(metadata.size()));
    WriteBigEndian32(bytes, 4, dataOffset + 4);
    WriteBigEndian32(bytes, 8, 17);
    WriteBigEndian32(bytes, 12, dataOffset);
    std::memcpy(bytes.data() + 20, metadata.data(), metadata.size());
    const uint8_t data[] = {1, 2, 3, 4};
    std::memcpy(bytes.data() + dataOffset, data, 4);

    int32_t result = -2;
    SerializedFile& file = Open(bytes, result);
    ASSERT_EQ(result, kSerializedFileOpenSucceeded);
    ASSERT_EQ(file.GetObjects().size(), 1u);
    EXPECT_EQ(file.GetObjects()[0].pathID, 3);
    EXPECT_EQ(file.GetObjects()[0].byteStart, dataOffset);
    EXPECT_EQ(file.GetObjects()[0].byteSize, 4u);

    // The writer's defaults, such as engine version, target platform 9 and empty user information,
    // have to equal the values laid out above, or the comparison fails.
    SerializedFileWriter writer(17, false, false);
    writer.AddObject(3, writer.AddType(900004, nullptr), data, 4);
    dynamic_array<uint8_t> written;
    writer.Write(written);
    // Checked first because memcmp reads bytes.size() bytes from both arrays.
    ASSERT_EQ(written.size(), bytes.size());
    EXPECT_EQ(std::memcmp(written.data(), bytes.data(), bytes.size()), 0);
}

// Version 8, big-endian: objects follow the header and the metadata is the
// file's tail, its first byte the byte order.
TEST_F(SerializedFileTest, HandLaidVersion8FileKeepsItsMetadataAtTheEnd)
{
    const dynamic_array<uint8_t> bytes = WriteThreeObjects(8, true, true);
    // Puts the size together from the high byte down: the bytes 0, 0, 1, 44 give 256 + 44 = 300.
    const uint32_t metadataSize = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    EXPECT_EQ(bytes[bytes.size() - metadataSize], 1); // byte order
    // Counting back from the end of the file finds the block, and the + 1 steps over the byte
    // order.
    const uint8_t* metadata = bytes.data() + bytes.size() - metadataSize + 1;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(metadata)), kEngineVersionString);
    // The version string ends in a zero byte, which the + 1 skips to reach the four platform
    // bytes.
    const uint8_t* platform = metadata + std::strlen(kEngineVersionString) + 1;
    EXPECT_EQ(platform[0], 0); // 9, big-endian
    EXPECT_EQ(platform[3], 9);
    int32_t result = -2;
    SerializedFile& file = Open(bytes, result);
    ASSERT_EQ(result, kSerializedFileOpenSucceeded);
    // The first entry is path id 1 although id 5 was added first, so the data lies in path id
    // order too, from byte 20 on.
    EXPECT_EQ(file.GetObjects()[0].byteStart, 20u);
}

TEST_F(SerializedFileTest, HeaderResults)
{
    const dynamic_array<uint8_t> good = WriteThreeObjects(17, false, true);
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
        int32_t expected;
    };
    const uint32_t fileSize = uint32_t(good.size());
    // Each case changes one header number in a fresh copy of a good file, so its result comes from
    // that number alone. Versions 2 to 17 open, which makes 1 and 18 the nearest values outside;
    // 18 has a result of its own, while the other cases count as invalid.
    const Case cases[] = {
        {"metadata size 0xFFFFFFFF", 0, 0xFFFFFFFFu, kSerializedFileInvalid},
        {"version 1", 8, 1, kSerializedFileInvalid},
        {"version 18", 8, 18, kSerializedFileNewerVersion},
        {"data offset beyond the file", 12, fileSize + 1, kSerializedFileInvalid},
        {"metadata larger than the file", 0, fileSize, kSerializedFileInvalid},
        {"file size 0", 4, 0, kSerializedFileInvalid},
        {"file size beyond the data", 4, fileSize + 4, kSerializedFileInvalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> bytes = good;
        WriteBigEndian32(bytes, c.at, c.value);
        EXPECT_EQ(OpenResult(bytes), c.expected);
    }
    dynamic_array<uint8_t> shortFile = good;
    // One byte less than the header needs.
    shortFile.resize_uninitialized(19);
    EXPECT_EQ(OpenResult(shortFile), kSerializedFileInvalid);
    dynamic_array<uint8_t> badOrder = good;
    // Byte 16 is the byte order: 0 is little-endian, 1 is big-endian and 2 is neither.
    badOrder[16] = 2;
    EXPECT_EQ(OpenResult(badOrder), kSerializedFileInvalid);
    dynamic_array<uint8_t> trailingByte = good;
    // The stated metadata size grows by one while the tables stay as they were. The size then no
    // longer matches what the tables take up, which has to fail the open.
    WriteBigEndian32(trailingByte, 0, ((uint32_t(good[0]) << 24) | (uint32_t(good[1]) << 16) | (uint32_t(good[2]) << 8) | good[3]) + 1);
    EXPECT_EQ(OpenResult(trailingByte), kSerializedFileInvalid);
}

TEST_F(SerializedFileTest, ObjectsBeyondTheDataAndOutOfRangeTypeIndicesFailTheFile)
{
    SerializedFileWriter writer(17, false, true);
    const uint8_t data[8] = {};
    // One type and one object of 8 bytes, so that each limit can be passed by exactly one below: a
    // byte size of 9 and a type index of 1.
    writer.AddObject(1, writer.AddType(900004, nullptr), data, 8);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    // The unpatched file has to open, otherwise the failures below would prove nothing about the
    // patches.
    ASSERT_EQ(OpenResult(bytes), kSerializedFileOpenSucceeded);

    // The entry ends 9 bytes before the metadata (two counts and the user
    // information follow it); its byte size sits 8 bytes before its end, its
    // type index 4.
    const uint32_t metadataSize = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    // The 9 bytes are two counts of four bytes and the single zero byte of an empty string.
    const size_t entryEnd = 20 + metadataSize - 9;
    dynamic_array<uint8_t> tooLong = bytes;
    const uint32_t size = 9;
    // The tables follow the file's byte order, unlike the header, so a plain copy fits this
    // little-endian file where WriteBigEndian32 would not.
    std::memcpy(tooLong.data() + entryEnd - 8, &size, 4);
    LogCapture capture;
    EXPECT_EQ(OpenResult(tooLong), kSerializedFileInvalid);
    dynamic_array<uint8_t> badType = bytes;
    const int32_t typeIndex = 1;
    std::memcpy(badType.data() + entryEnd - 4, &typeIndex, 4);
    EXPECT_EQ(OpenResult(badType), kSerializedFileInvalid);
    // Both failures are told through the result alone; a message logged by the open would break
    // this.
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(SerializedFileTest, TargetPlatformAndTypeCountMessages)
{
    LogCapture capture;
    SerializedFileWriter otherPlatform(17);
    // The writer's default platform is 9, as the hand-laid file shows, and files with it open; 13
    // has to be refused and named in the message.
    otherPlatform.SetTargetPlatform(13);
    dynamic_array<uint8_t> bytes;
    otherPlatform.Write(bytes);
    EXPECT_EQ(OpenResult(bytes), kSerializedFileInvalid);
    EXPECT_TRUE(capture.Contains("The file can not be loaded because it was created for another build target that is not compatible with this "
                                 "platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's "
                                 "Build target is: 13\n"));

    // No type was added, so the type count is 0, which version 15 refuses and version 16 accepts.
    // The array is used again for each file, so Write has to replace what it held.
    SerializedFileWriter(15).Write(bytes);
    EXPECT_EQ(OpenResult(bytes), kSerializedFileInvalid);
    EXPECT_TRUE(capture.Contains("Unable to load type information from this file."));
    SerializedFileWriter(16).Write(bytes);
    EXPECT_EQ(OpenResult(bytes), kSerializedFileOpenSucceeded);
}

TEST_F(SerializedFileTest, EngineVersionCheckOfFilesWithoutTypeTrees)
{
    struct Case
    {
        const char* version;
        TransferFlags options;
        int32_t expected;
    };
    // In the second and third case the number after the newline makes the difference: 2 is
    // accepted and 3 is not. The plain string 4.0.0 fails for not being the engine's version, but
    // passes once kFileHidesObjects is given.
    const Case cases[] = {
        {kEngineVersionString, kNoTransferFlags, kSerializedFileOpenSucceeded},
        {"anything\n2", kNoTransferFlags, kSerializedFileOpenSucceeded},
        {"anything\n3", kNoTransferFlags, kSerializedFileInvalid},
        {"4.0.0", kNoTransferFlags, kSerializedFileInvalid},
        {"4.0.0", kFileHidesObjects, kSerializedFileOpenSucceeded},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SerializedFileWriter writer(17, false, false);
        writer.SetEngineVersion(c.version);
        const uint8_t data[4] = {};
        writer.AddObject(1, writer.AddType(900004, nullptr), data, 4);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        // Created anew for each case, so a message from an earlier case cannot satisfy the check
        // below.
        LogCapture capture;
        EXPECT_EQ(OpenResult(bytes, c.options), c.expected);
        if (c.expected == kSerializedFileInvalid)
        {
            // A file opened from memory goes by the name memory, and the stored version appears in
            // full, newline included.
            EXPECT_TRUE(capture.Contains(std::string("Invalid serialized file version. File: \"memory\". Expected version: ") + kEngineVersionString +
                                         ". Actual version: " + c.version + "."));
        }
    }
}

TEST_F(SerializedFileTest, BuiltinScriptsBecomeClass218AndBadScriptIndicesMeanNoScript)
{
    SerializedFileWriter writer(17);
    const uint8_t data[4] = {};
    // File index 1 refers to the first external, which the next line adds; the reference is
    // resolved when the file is opened.
    const int32_t script = writer.AddScriptType(1, 12000);
    writer.AddExternal("library/velto default resources");
    writer.AddObject(1, writer.AddType(-1, nullptr, static_cast<int16_t>(script)), data, 4);
    // Two script types exist in the end, so index 7 is out of range. The type then keeps class id
    // -1 and the file still opens.
    writer.AddObject(2, writer.AddType(-1, nullptr, 7), data, 4);
    // Here the script type index is valid, but the script type points to file 9 while the file has
    // a single external.
    const int32_t badFile = writer.AddScriptType(9, 12000);
    writer.AddObject(3, writer.AddType(-1, nullptr, static_cast<int16_t>(badFile)), data, 4);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    int32_t result = -2;
    SerializedFile& file = Open(bytes, result);
    ASSERT_EQ(result, kSerializedFileOpenSucceeded);
    EXPECT_EQ(file.GetTypes()[file.FindObject(1)->typeIndex].GetClassID(), 218);
    EXPECT_EQ(file.GetTypes()[file.FindObject(2)->typeIndex].GetClassID(), -1);
    EXPECT_EQ(file.GetTypes()[file.FindObject(3)->typeIndex].GetClassID(), -1);
}

TEST_F(SerializedFileTest, FormerClassIDsAreMappedToTheCurrentOne)
{
    // Has to come before the open, which maps the stored id 900099 to 900001 and so finds
    // TestAsset.
    RegisterFormerClassID(900099, 900001);
    SerializedFileWriter writer(17);
    const uint8_t data[4] = {};
    writer.AddObject(1, writer.AddType(900099, nullptr), data, 4);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    int32_t result = -2;
    SerializedFile& file = Open(bytes, result);
    // Cleared before the ASSERT, because a failed one returns at once and would leave the mapping
    // behind for later tests.
    ClearFormerClassIDs();
    ASSERT_EQ(result, kSerializedFileOpenSucceeded);
    EXPECT_EQ(file.GetTypes()[file.FindObject(1)->typeIndex].type, TypeOf<TestAsset>());
    // The negative id -5 comes back as -1, and with the mapping cleared 900099 comes back
    // unchanged.
    EXPECT_EQ(LookupCurrentClassID(-5), -1);
    EXPECT_EQ(LookupCurrentClassID(900099), 900099);
}

TEST_F(SerializedFileTest, OpenResultAndLayoutMismatchMessages)
{
    LogCapture capture;
    ReportSerializedFileOpenResult(kSerializedFileInvalid, "a.assets", 0);
    ReportSerializedFileOpenResult(kSerializedFileNewerVersion, "b.assets", 0);
    ReportSerializedFileOpenResult(kSerializedFileTooLarge, "c.assets", 5000000000ull);
    // The expected size comes before the size read, so 8, 12 turns into "Read 12 bytes but
    // expected 8 bytes".
    ReportLayoutMismatch(nullptr, 8, 12, nullptr);
    ReportLayoutMismatch(TypeOf<TestAsset>(), 8, 4, nullptr);
    ReportLayoutMismatch(LookupOrPlaceholderTypeByID(777777), 8, 4, nullptr);
    const std::vector<std::string> messages = capture.Messages();
    // An ASSERT, since the indexing below needs six messages. They stand in the order of the calls
    // above.
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0], "Unknown error occurred while loading 'a.assets'.");
    EXPECT_EQ(messages[1], "Failed to load 'b.assets' because it was serialized with a newer version of Velto. (Has a higher SerializedFile version)");
    // Just parts of this message are compared. The size 5000000000 does not fit into 32 bits, so
    // it has to stay 64 bits wide all the way into the text.
    EXPECT_NE(messages[2].find("(5000000000 bytes) exceeds maximum. File name: 'c.assets'.  Serialized files over "), std::string::npos);
    EXPECT_NE(messages[2].find("(4294967295 bytes) cannot be loaded by the player."), std::string::npos);
    EXPECT_EQ(messages[3], "Mismatched serialization in an unknown class. (Read 12 bytes but expected 8 bytes)");
    EXPECT_EQ(messages[4], "Mismatched serialization in the builtin class 'TestAsset'. (Read 4 bytes but expected 8 bytes)");
    EXPECT_EQ(messages[5], "Mismatched serialization in the unknown class with type id '777777'. (Read 4 bytes but expected 8 bytes)");
}

namespace
{
// Data that claims more than 32-bit offsets can address.
class HugeCache : public CacheReaderBase
{
public:
    // Zeroes the buffer although it reports failure, so a caller does not see uninitialised bytes.
    bool DirectRead(void* destination, uint64_t, uint64_t size) override
    {
        std::memset(destination, 0, size);
        return false;
    }
    bool LockCacheBlock(int32_t, uint8_t**, uint8_t**) override { return false; }
    void UnlockCacheBlock(int32_t) override {}
    uint64_t GetCacheSize() const override { return 4096; }
    core::string GetPathName() const override { return core::string("huge"); }
    // This is 4294967295, the largest 32-bit number, and a file of this length already has to be
    // refused.
    uint64_t GetFileLength() const override { return 0xFFFFFFFFull; }
    const void* GetAddressOfMemory() override { return nullptr; }
};
} // namespace

TEST_F(SerializedFileTest, DataOfFourGibibytesIsTooLarge)
{
    SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization);
    // Added by hand because Open takes just bytes in memory; TearDown then releases this file like
    // the others.
    m_Files.push_back(file);
    EXPECT_EQ(file->OpenFromCache(NewFileObject<HugeCache>(kMemSerialization), 0, -1, kNoTransferFlags), kSerializedFileTooLarge);
}

TEST_F(SerializedFileTest, ObjectsAreFoundByPathIdWhetherTheIdsAreSmallHugeOrNegative)
{
    struct Case
    {
        std::vector<int64_t> stored;
        std::vector<int64_t> absent;
    };
    // Several absent ids sit right beside stored ones to catch lookups that are off by one. The id
    // (1 << 40) + 1 has 1 in its low 32 bits, and 1 is stored, so a lookup that cut ids to 32 bits
    // would return that object instead of null.
    const Case cases[] = {
        // Small ids (an index by path id).
        {{2, 5, 9, 1030}, {0, 1, 3, 10, 1029, 1031, 5000, -1, int64_t(1) << 40}},
        // One id far beyond the others, and a negative one (the sorted search).
        {{1, 2, int64_t(1) << 40}, {0, 3, (int64_t(1) << 40) + 1, -1}},
        {{-5, 3, 4}, {-4, 0, 5}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "first stored id " << test.stored.front());
        SerializedFileWriter writer;
        for (size_t i = 0; i < test.stored.size(); ++i)
        {
            // The speed is the object's position in stored, which tells the objects apart when
            // they are read back.
            PersistentTestObject* object = MakeObject(static_cast<float>(i), {});
            writer.AddObject(test.stored[i], *object);
            Object::DeleteInstance(object);
        }
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        int32_t result = -2;
        SerializedFile& file = Open(bytes, result);
        ASSERT_EQ(result, kSerializedFileOpenSucceeded);
        for (size_t i = 0; i < test.stored.size(); ++i)
        {
            const SerializedObjectEntry* entry = file.FindObject(test.stored[i]);
            ASSERT_NE(entry, nullptr) << test.stored[i];
            EXPECT_EQ(entry->pathID, test.stored[i]);
            PersistentTestObject* read = CreateObjectFromCode<PersistentTestObject>();
            // A matching path id does not yet prove that the entry points to the right data, so
            // the object is read as well.
            ReadObject(file, *entry, *read);
            EXPECT_EQ(read->m_Speed, static_cast<float>(i)) << test.stored[i];
            Object::DeleteInstance(read);
        }
        for (int64_t pathID : test.absent)
            EXPECT_EQ(file.FindObject(pathID), nullptr) << pathID;
    }
}
