/*
 * Decodes a serialized file's metadata block into the file's type, object, script and external
 * tables. ParseMetadata builds a parser over the bytes, and Parse walks one cursor through the
 * block in a fixed order: version and platform, type records, objects, script types, externals.
 * The format version decides which fields exist, so a field read under the wrong version shifts
 * everything behind it. Each reader answers false on bad input and the failure passes straight up
 * to the opener, with tables possibly part filled. Objects may still alter or append type records
 * while they are read.
 */
#include <cstring>
#include <map>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Serialize/SwapEndian.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/Utilities/StringFormat.h"

// Reading the metadata block: every field is checked against the block's end,
// so a short or corrupt block fails the file instead of reading past it.
// Positions are aligned from the block's first byte.
class SerializedFileMetadataParser
{
public:
    // The version and byte order are copied from the file, so ReadHeader must have set both before
    // the parser is made. The bytes are borrowed and must outlive it.
    SerializedFileMetadataParser(SerializedFile& file, const uint8_t* metadata, uint64_t size, uint32_t dataOffset, uint64_t dataEnd)
        : m_File(file), m_Begin(metadata), m_Cursor(metadata), m_End(metadata + size), m_Version(file.m_FormatVersion),
          m_Swap(file.m_BigEndian), m_DataOffset(dataOffset), m_DataEnd(dataEnd)
    {
    }

    bool Parse();

private:
    // Compares the size with the bytes left, so the cursor never passes m_End, and leaves the
    // value alone on failure. The copy is needed because fields may lie at unaligned addresses.
    // Swapping follows the file's byte order flag.
    template <class T> bool Read(T& value)
    {
        if (static_cast<size_t>(m_End - m_Cursor) < sizeof(T))
            return false;
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    // For raw bytes such as hashes, which are kept in file order and not swapped.
    bool ReadBytes(void* destination, size_t size)
    {
        if (static_cast<size_t>(m_End - m_Cursor) < size)
            return false;
        std::memcpy(destination, m_Cursor, size);
        m_Cursor += size;
        return true;
    }
    // A string runs to its NUL or to the end of the block.
    core::string ReadString()
    {
        // Cannot fail: at the end of the block it answers an empty string, and a missing field
        // shows up in the next checked read or in Parse's final test. The NUL is consumed when
        // there is one.
        const uint8_t* start = m_Cursor;
        while (m_Cursor < m_End && *m_Cursor != 0)
            ++m_Cursor;
        core::string text(reinterpret_cast<const char*>(start), static_cast<size_t>(m_Cursor - start));
        if (m_Cursor < m_End)
            ++m_Cursor;
        return text;
    }
    // Skips to the next multiple of 4: offset 21 needs 3 bytes and goes to 24, while the outer
    // mask turns the 4 computed for offset 24 into 0. The skipped bytes are not inspected.
    bool Align()
    {
        const size_t offset = static_cast<size_t>(m_Cursor - m_Begin);
        const size_t padding = (4 - (offset & 3)) & 3;
        if (static_cast<size_t>(m_End - m_Cursor) < padding)
            return false;
        m_Cursor += padding;
        return true;
    }

    bool ReadTypeRecord(SerializedTypeRecord& record, int32_t& storedClassID);
    bool ReadObjects(const std::map<int32_t, uint32_t>& recordOfKey);
    bool ReadObject(const std::map<int32_t, uint32_t>& recordOfKey, dynamic_array<uint8_t>& recordSeen);
    bool ExtractOldScriptReference(const SerializedObjectEntry& entry, int16_t& scriptTypeIndex);
    bool CheckEngineVersion(const core::string& versionString);
    bool ReadScriptTypesAndExternals();

    SerializedFile& m_File;
    const uint8_t* m_Begin;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    uint32_t m_Version;
    bool m_Swap;
    uint32_t m_DataOffset;
    uint64_t m_DataEnd;
};

bool SerializedFile::ParseMetadata(const uint8_t* metadata, uint64_t size, uint32_t dataOffset, uint64_t dataEnd)
{
    SerializedFileMetadataParser parser(*this, metadata, size, dataOffset, dataEnd);
    return parser.Parse();
}

bool SerializedFileMetadataParser::Parse()
{
    core::string versionString;
    // Below version 7 the string stays empty. That does no harm, as the version check needs a file
    // without type trees, which can occur from version 13 on.
    if (m_Version >= 7)
        versionString = ReadString();
    m_File.m_HasTypeTrees = true;
    if (m_Version >= 8)
    {
        if (!Read(m_File.m_TargetPlatform))
            return false;
        if (m_File.m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is not compatible with this "
                               "platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's "
                               "Build target is: %d\n",
                               m_File.m_TargetPlatform)
                            .c_str());
            return false;
        }
    }
    if (m_Version >= 13)
    {
        uint8_t present = 0;
        if (!Read(present))
            return false;
        m_File.m_HasTypeTrees = present != 0;
    }

    int32_t typeCount = 0;
    if (!Read(typeCount) || typeCount < 0)
        return false;
    // Below version 16 an object whose key matches no record falls back to record 0, so at least
    // one record has to exist.
    if (m_Version <= 15 && typeCount < 1)
    {
        ErrorString("Unable to load type information from this file.");
        return false;
    }
    // Each record takes at least its 4-byte class id: a count the block cannot
    // hold is corrupt.
    if (static_cast<uint64_t>(typeCount) * 4 > static_cast<uint64_t>(m_End - m_Cursor))
        return false;
    // Maps a stored class id to its record for versions below 16, whose objects name their record
    // by that id and not by index. The raw id is the key, so records stored as -1 and -2 stay
    // apart although neither has a type. For a repeated id the first record wins, as emplace does
    // not overwrite.
    std::map<int32_t, uint32_t> recordOfKey;
    m_File.m_Types.reserve(static_cast<size_t>(typeCount));
    for (int32_t i = 0; i < typeCount; ++i)
    {
        SerializedTypeRecord& record = m_File.m_Types.emplace_back();
        int32_t storedClassID = 0;
        if (!ReadTypeRecord(record, storedClassID))
            return false;
        if (m_Version < 16)
            recordOfKey.emplace(storedClassID, static_cast<uint32_t>(i));
    }
    if (m_Version >= 7 && m_Version <= 13)
    {
        // The value is unused but has to be consumed, or the object count would be read from the
        // wrong place.
        int32_t skipped = 0;
        if (!Read(skipped))
            return false;
    }
    // Objects come before the script types. Up to version 10 reading them also builds the script
    // table; from version 11 the table is read from the block instead, so the two sources do not
    // mix.
    if (!ReadObjects(recordOfKey))
        return false;
    // Without type trees nothing in the file describes its objects' layout, so the engine version
    // must agree. Files with no objects, or with the option that hides them, are let through.
    if (!m_File.m_Objects.empty() && !m_File.m_HasTypeTrees && (m_File.m_Options & kFileHidesObjects) == 0 && !CheckEngineVersion(versionString))
        return false;
    if (!ReadScriptTypesAndExternals())
        return false;
    // The block must be used up exactly; leftover bytes mean that some field was misread, and the
    // file fails.
    return m_Cursor == m_End;
}

// Fills one record and hands back the class id as stored, which Parse uses as the key, while the
// type is looked up with all negative ids folded to -1.
bool SerializedFileMetadataParser::ReadTypeRecord(SerializedTypeRecord& record, int32_t& storedClassID)
{
    if (!Read(storedClassID))
        return false;
    const int32_t classID = storedClassID < 0 ? -1 : storedClassID;
    record.type = TypeForSerializedClassID(classID);
    if (m_Version >= 16 && !Read(record.stripped))
        return false;
    if (m_Version >= 17 && !Read(record.scriptTypeIndex))
        return false;
    if (m_Version >= 13)
    {
        // The script hash is present just for these records, so the test decides where the type
        // hash begins. Below version 17 the script type index is still -1 here and the class id
        // alone decides.
        if (classID == -1 || classID == 114 || record.scriptTypeIndex >= 0)
        {
            if (!ReadBytes(&record.scriptID, sizeof(Hash128)))
                return false;
        }
        else if (storedClassID == 2089858483)
            record.layoutState = 1;
        if (!ReadBytes(&record.typeHash, sizeof(Hash128)))
            return false;
    }
    if (!m_File.m_HasTypeTrees)
        return true;
    record.tree = NewFileObject<TypeTree>(kMemTypeTree);
    // Versions 10 and 12 onwards store the tree as one blob; 11 and those up to 9 store it node by
    // node.
    const bool blob = m_Version == 10 || m_Version >= 12;
    const bool read = blob ? ReadTypeTreeBlob(*record.tree, m_Cursor, m_End, m_Swap)
                           : ReadTypeTreeRecursive(*record.tree, m_Cursor, m_End, static_cast<int>(m_Version), m_Swap);
    if (!read)
    {
        DeleteFileObject(record.tree, kMemTypeTree);
        // The record stays in m_Types after a failure and its destructor deletes the tree, so the
        // pointer must not be left behind.
        record.tree = nullptr;
    }
    return read;
}

bool SerializedFileMetadataParser::ReadObjects(const std::map<int32_t, uint32_t>& recordOfKey)
{
    int32_t objectCount = 0;
    if (!Read(objectCount) || objectCount < 0)
        return false;
    // Each entry takes at least 12 bytes.
    if (static_cast<uint64_t>(objectCount) * 12 > static_cast<uint64_t>(m_End - m_Cursor))
        return false;
    m_File.m_Objects.reserve(static_cast<size_t>(objectCount));
    // Below version 17 the first object of each record gives the record its
    // stripped flag and script type index.
    dynamic_array<uint8_t> recordSeen(kMemTempAlloc);
    for (int32_t i = 0; i < objectCount; ++i)
    {
        if (!ReadObject(recordOfKey, recordSeen))
            return false;
    }
    return true;
}

// Reads one entry, settles which type record it uses, moves its start to the stream's base and
// appends it. The order matters: the script look-up for old versions works with the start as
// stored.
bool SerializedFileMetadataParser::ReadObject(const std::map<int32_t, uint32_t>& recordOfKey, dynamic_array<uint8_t>& recordSeen)
{
    SerializedObjectEntry entry;
    if (m_Version >= 14)
    {
        if (!Align() || !Read(entry.pathID))
            return false;
    }
    else
    {
        int32_t pathID = 0;
        if (!Read(pathID))
            return false;
        entry.pathID = pathID;
    }
    // A key into recordOfKey below version 16 and an index into the type records from 16 on.
    int32_t typeKey = 0;
    if (!Read(entry.byteStart) || !Read(entry.byteSize) || !Read(typeKey))
        return false;
    int16_t classID = -1;
    int16_t scriptTypeIndex = -1;
    uint8_t strippedFlag = 0;
    if (m_Version < 16 && !Read(classID))
        return false;
    if (m_Version <= 10)
    {
        // Consumed to keep the cursor in step; the value is not used.
        uint16_t skipped = 0;
        if (!Read(skipped))
            return false;
    }
    if (m_Version >= 11 && m_Version <= 16 && !Read(scriptTypeIndex))
        return false;
    if ((m_Version == 15 || m_Version == 16) && !Read(strippedFlag))
        return false;

    if (m_Version >= 16)
    {
        // A type index beyond the records fails the file.
        if (typeKey < 0 || static_cast<size_t>(typeKey) >= m_File.m_Types.size())
            return false;
        entry.typeIndex = static_cast<uint32_t>(typeKey);
    }
    else
    {
        const auto found = recordOfKey.find(typeKey);
        entry.typeIndex = found != recordOfKey.end() ? found->second : 0;
        if (m_File.m_Types.empty())
            return false;
        SerializedTypeRecord& record = m_File.m_Types[entry.typeIndex];
        // A record without a type takes the class its object names, and later objects of the
        // record see that type. For example, a record stored as -1 whose first object has class id
        // 114 gets the type of 114.
        if (record.type == nullptr || record.type->GetPersistentTypeID() == -1)
        {
            record.type = TypeForSerializedClassID(classID < 0 ? -1 : classID);
            record.comparable = 0;
        }
        else if (record.GetClassID() != classID)
        {
            // The object disagrees with its record's class, so it moves to another record and the
            // shared one stays as it is for the other objects.
            entry.typeIndex =
                m_File.FindOrAddTypeRecord(TypeForSerializedClassID(classID < 0 ? -1 : classID), strippedFlag != 0, scriptTypeIndex,
                                           static_cast<int32_t>(entry.typeIndex));
            // Indexed anew, because the append may have moved the array and left the reference
            // above dangling.
            m_File.m_Types[entry.typeIndex].comparable = 0;
        }
    }

    if (m_Version <= 16)
    {
        // Up to version 10 neither the entry nor the block names the script, so the index is taken
        // from the object's own bytes and then treated below like one that was read.
        if (m_Version <= 10 && m_File.m_Types[entry.typeIndex].GetClassID() == 114 && !ExtractOldScriptReference(entry, scriptTypeIndex))
            return false;
        SerializedTypeRecord& record = m_File.m_Types[entry.typeIndex];
        // Records may have been appended since the last object, so the flags grow to match and new
        // records start as unseen.
        if (recordSeen.size() < m_File.m_Types.size())
            recordSeen.resize_initialized(m_File.m_Types.size(), 0);
        if (recordSeen[entry.typeIndex] == 0)
        {
            recordSeen[entry.typeIndex] = 1;
            record.stripped = strippedFlag;
            record.scriptTypeIndex = scriptTypeIndex;
        }
        // Objects of one record must agree on being stripped; a mix fails the whole file.
        if ((record.stripped != 0) != (strippedFlag != 0))
        {
            ErrorString(Format("Invalid serialized file. File: \"%s\"", m_File.GetPathName().c_str()).c_str());
            return false;
        }
        // Objects of one class with different scripts need separate records. If a record's first
        // object has script 0 and a later one has script 1, the later one moves to a record of the
        // same class with script 1, which further objects of that script then find.
        if (record.scriptTypeIndex != scriptTypeIndex)
            entry.typeIndex = m_File.FindOrAddTypeRecord(record.type, strippedFlag != 0, scriptTypeIndex, static_cast<int32_t>(entry.typeIndex));
    }

    // Summed in 64 bits, so a large start is refused and does not wrap: 0xFFFFFFF0 plus an offset
    // of 0x20 is 0x100000010, which would become 0x10 in 32 bits. The end must also stay within
    // the data, which below version 9 stops where the metadata begins.
    const uint64_t start = uint64_t(entry.byteStart) + m_DataOffset;
    if (start > 0xFFFFFFFFull || start + entry.byteSize > 0xFFFFFFFFull || start + entry.byteSize > m_DataEnd)
        return false;
    entry.byteStart = static_cast<uint32_t>(start);
    m_File.m_Objects.push_back(entry);
    return true;
}

// Finds where m_Script lies in the object by adding up the sizes of the fields before it in the
// type tree, reads the reference from the file and answers its index in the script table, adding
// it if new.
bool SerializedFileMetadataParser::ExtractOldScriptReference(const SerializedObjectEntry& entry, int16_t& scriptTypeIndex)
{
    const SerializedTypeRecord& record = m_File.m_Types[entry.typeIndex];
    if (record.tree == nullptr)
    {
        ErrorString("Script extraction failure");
        return false;
    }
    uint64_t offset = 0;
    TypeTreeIterator child = record.tree->Root().FirstChild();
    // A size of -1 marks a field without a fixed size, behind which offsets cannot be computed.
    // The walk stops there, and the name test below fails unless that field is m_Script itself.
    while (child && child.ByteSize() != -1 && std::strcmp(child.Name(), "m_Script") != 0)
    {
        offset += static_cast<uint32_t>(child.ByteSize());
        // Padding follows the flagged field: a 4-byte field and then a flagged 1-byte field give
        // offset 5, rounded up to 8.
        if ((child.MetaFlags() & kAlignBytesFlag) != 0)
            offset = (offset + 3) & ~uint64_t(3);
        child = child.Next();
    }
    // The reference must lie inside the object's bytes.
    if (!child || std::strcmp(child.Name(), "m_Script") != 0 || offset + 8 > entry.byteSize)
    {
        ErrorString("Script extraction failure");
        return false;
    }
    int32_t reference[2] = {0, 0};
    // The entry's start is still the stored one at this point, so the data offset is added here.
    const uint64_t position = m_File.m_StreamStart + m_DataOffset + entry.byteStart + offset;
    if (!m_File.m_Cache->DirectRead(reference, position, sizeof(reference)))
    {
        ErrorString("Script extraction failure");
        return false;
    }
    // The bytes come straight from the cache and not through Read, so they are swapped here.
    if (m_Swap)
    {
        SwapEndianBytes(reference[0]);
        SwapEndianBytes(reference[1]);
    }
    dynamic_array<SerializedScriptType>& scripts = m_File.m_ScriptTypes;
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        // Objects that share a script share one table entry, and so can share a type record.
        if (scripts[i].fileIndex == reference[0] && scripts[i].localID == reference[1])
        {
            scriptTypeIndex = static_cast<int16_t>(i);
            return true;
        }
    }
    scripts.push_back(SerializedScriptType{reference[0], reference[1]});
    scriptTypeIndex = static_cast<int16_t>(scripts.size() - 1);
    return true;
}

// With a line feed in the string, the text after the first one must be exactly "2" and the part
// before it is ignored; otherwise the whole string must equal the running engine's. So "abc\n2"
// passes and "abc\n3" fails, whatever the engine version is.
bool SerializedFileMetadataParser::CheckEngineVersion(const core::string& versionString)
{
    const size_t lineFeed = versionString.find('\n');
    const bool matches = lineFeed != core::string::npos ? versionString.substr(lineFeed + 1) == "2" : versionString == GetEngineVersionString();
    if (matches)
        return true;
    core::string message = Format("Invalid serialized file version. File: \"%s\". Expected version: ", m_File.GetPathName().c_str());
    message += GetEngineVersionString();
    message += Format(". Actual version: %s.", versionString.c_str());
    ErrorString(message.c_str());
    return false;
}

bool SerializedFileMetadataParser::ReadScriptTypesAndExternals()
{
    if (m_Version >= 11)
    {
        int32_t count = 0;
        // An entry takes at least 8 bytes, a file index and a 4-byte local id, so a count the
        // block cannot hold is refused before the loop.
        if (!Read(count) || count < 0 || static_cast<uint64_t>(count) * 8 > static_cast<uint64_t>(m_End - m_Cursor))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            SerializedScriptType script;
            if (!Read(script.fileIndex))
                return false;
            if (m_Version >= 14)
            {
                // From version 14 the local id is 8 bytes and aligned, matching the path ids of
                // the object table; older 4-byte ids are widened with their sign.
                if (!Align() || !Read(script.localID))
                    return false;
            }
            else
            {
                int32_t localID = 0;
                if (!Read(localID))
                    return false;
                script.localID = localID;
            }
            m_File.m_ScriptTypes.push_back(script);
        }
    }
    int32_t externalCount = 0;
    // Each external holds at least a path, hence the bound of one byte per entry.
    if (!Read(externalCount) || externalCount < 0 || static_cast<uint64_t>(externalCount) > static_cast<uint64_t>(m_End - m_Cursor))
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        ExternalFileReference external;
        // Read to step over it; the string is not kept.
        if (m_Version >= 6)
            ReadString();
        if (m_Version >= 5)
        {
            // Read word by word so that each is swapped on its own; PostLoad compares these words
            // with the built-in file's guid.
            for (uint32_t& word : external.guid)
            {
                if (!Read(word))
                    return false;
            }
            if (!Read(external.type))
                return false;
        }
        external.path = ReadString();
        m_File.m_Externals.push_back(external);
    }
    // This closing string is dropped too, but skipping it would leave the cursor short of the end
    // and make Parse refuse the file.
    if (m_Version >= 5)
        ReadString();
    return true;
}
