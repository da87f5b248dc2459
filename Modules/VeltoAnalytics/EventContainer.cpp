/*
 * Collects the analytics events of a session in memory, mirrors them on disk as a directory of
 * small text files, and rebuilds the same state from that directory. The setters and AddEvent fill
 * the block and mark what changed; Save fixes the directory name from the id and the header's
 * hash, then writes the files. Load splits the name back into creation time and counter and parses
 * the event file piece by piece through the caller's buffer. The static mark and delete functions
 * need just a folder and a name, so a container can be retired without loading it. The id counter
 * is atomic and shared by the process; a container's own state has no lock, so callers must not
 * use one from two threads at once.
 */
#include "Modules/VeltoAnalytics/EventContainer.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Modules/VeltoAnalytics/AnalyticsFiles.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
// Nothing persists it: a later run starts at 0 again, and the creation
// seconds in the id keep names apart.
std::atomic<uint16_t> s_ProcessCounter{0};

uint64_t SystemClockMilliseconds()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Creates the file when missing, marks it, and writes the content from its
// first byte without truncating.
bool WriteContainerFile(const core::string& path, const char* data, size_t length)
{
    FileEntry entry(path);
    if (!entry.Exists() && !entry.CreateAsFile())
        return false;
    ExcludeAnalyticsFileFromBackup(path.c_str());
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileModeReadWrite))
    {
        accessor.Close();
        return false;
    }
    uint64_t written = 0;
    // Bytes beyond length survive from an earlier, longer text: "9" written over "12" would read
    // back as 92, so what is stored here must not get shorter. An empty text skips the write and
    // succeeds with the file merely existing; a partial write is a failure.
    const bool ok = length == 0 || (accessor.WriteAt(0, length, data, &written) && written == length);
    // Close comes first in the condition so that the file is closed after a failed write too.
    return accessor.Close() && ok;
}

bool WriteContainerFile(const core::string& path, const core::string& text)
{
    return WriteContainerFile(path, text.c_str(), text.size());
}

core::string DecimalText(uint64_t value)
{
    // Room for the 20 digits of the largest 64-bit value and the terminator.
    char text[24];
    const int length = snprintf(text, sizeof(text), "%" PRIu64, value);
    return core::string(text, static_cast<size_t>(length));
}

// The whole file; false when it is missing, empty or cannot be read.
bool ReadWholeFile(const core::string& path, core::string& text)
{
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kFileModeRead))
    {
        accessor.Close();
        return false;
    }
    const uint64_t size = accessor.Size();
    bool ok = size != 0;
    if (ok)
    {
        text.resize(static_cast<size_t>(size));
        uint64_t read = 0;
        ok = accessor.ReadAt(0, size, text.data(), &read) && read == size;
        // A short read must not pass for a shorter header or position, so the partial text is
        // dropped.
        if (!ok)
            text.clear();
    }
    accessor.Close();
    return ok;
}

bool StartsWith(const char* line, size_t length, const char* prefix)
{
    const size_t prefixLength = std::strlen(prefix);
    // The length test comes first because a line may point into the read buffer, where no
    // terminator stops the comparison.
    return length >= prefixLength && std::memcmp(line, prefix, prefixLength) == 0;
}

// "(%u)" at the start of the line: optional blanks, decimal digits (at
// least one, saturating at 2^32 - 1), then ")". The text's offset after
// the ")" goes to textStart.
bool ParseFlagsPrefix(const char* line, size_t length, uint32_t& flags, size_t& textStart)
{
    // Starts behind the "(", which the caller has already checked.
    size_t i = 1;
    while (i < length && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    const size_t digitsStart = i;
    uint64_t value = 0;
    while (i < length && line[i] >= '0' && line[i] <= '9')
    {
        value = value * 10 + static_cast<uint64_t>(line[i] - '0');
        // Clamping after each digit also keeps the next multiplication by 10 far inside 64 bits,
        // however long the digit run is.
        if (value > UINT32_MAX)
            value = UINT32_MAX;
        ++i;
    }
    if (i == digitsStart || i >= length || line[i] != ')')
        return false;
    // For "(3){...}" the ")" is at offset 2, so flags is 3 and the text starts at 3. The outputs
    // are written on success alone.
    flags = static_cast<uint32_t>(value);
    textStart = i + 1;
    return true;
}
} // namespace

void EventBlock::Clear()
{
    sessionHeader.clear();
    group.clear();
    events.clear_dealloc();
    flags.clear_dealloc();
    flaggedCount = 0;
}

EventContainer::EventContainer(const char* rootFolder, DataProducer* owner) : m_RootFolder(rootFolder != nullptr ? rootFolder : ""), m_Owner(owner)
{
}

// The root folder, owner and clock stay, and Load relies on that: it clears first and then builds
// its paths from the root folder.
void EventContainer::Clear()
{
    m_Name.clear();
    m_Group.clear();
    m_SessionHeader.clear();
    m_Block.Clear();
    m_InUse = 0;
    m_Dirty = 0;
    m_SessionDirty = 0;
    m_Keep = 0;
    m_Id = 0;
    m_CreationSeconds = 0;
    m_Counter = 0;
    m_DispatchedPosition = 0;
}

void EventContainer::SetSessionHeader(const char* header)
{
    m_SessionHeader.assign(header != nullptr ? header : "");
    // Two copies serve two files: the member goes to "s", the block's copy to the "(s)|" line in
    // "e".
    m_Block.sessionHeader = m_SessionHeader;
    m_SessionDirty = 1;
}

void EventContainer::SetGroup(const char* group)
{
    m_Group.assign(group != nullptr ? group : "");
    m_Block.group = m_Group;
    m_SessionDirty = 1;
}

void EventContainer::AddEvent(const char* text, uint32_t flags)
{
    // Events and flags are parallel arrays, so both must grow together; Save indexes them with the
    // same i.
    m_Block.events.push_back(core::string(text != nullptr ? text : ""));
    m_Block.flags.push_back(flags);
    if ((flags & kEventFlagDispatchAfter) != 0)
        ++m_Block.flaggedCount;
    // The id takes the time of the first event, not of construction or saving. Save assigns one
    // itself when there has been no event.
    if (m_Id == 0)
        AssignId();
    m_Dirty = 1;
}

void EventContainer::AssignId()
{
    const uint64_t milliseconds = m_Clock != nullptr ? m_Clock() : SystemClockMilliseconds();
    m_CreationSeconds = static_cast<uint32_t>(milliseconds / 1000u);
    // The 16-bit counter wraps from 65,535 to 0 and so stays below the 100,000 that MakeId
    // reserves for it. Second 1700000000 with counter 7 gives id 170000000000007.
    m_Counter = s_ProcessCounter.fetch_add(1, std::memory_order_relaxed);
    m_Id = MakeId(m_CreationSeconds, m_Counter);
}

uint16_t EventContainer::PeekProcessCounter()
{
    return s_ProcessCounter.load(std::memory_order_relaxed);
}

uint32_t EventContainer::GetSessionHash() const
{
    const core::string& header = GetSessionHeader();
    return ComputeXXHash32(header.c_str(), header.size(), kXXHashDefaultSeed);
}

core::string EventContainer::MakeName(uint64_t id, uint32_t sessionHash)
{
    // The longest name is 20 digits, a dot and 8 hex digits, 29 characters plus the terminator.
    char text[40];
    const int length = snprintf(text, sizeof(text), "%" PRIu64 ".%08x", id, sessionHash);
    return core::string(text, static_cast<size_t>(length));
}

uint64_t EventContainer::IdOfName(const char* name)
{
    uint64_t id = 0;
    // Stops at the first character that is no digit, so "170000000000007.0badf00d" gives
    // 170000000000007; null or a text without leading digits gives 0. Load also uses it to parse
    // the position file.
    for (const char* c = name; c != nullptr && *c >= '0' && *c <= '9'; ++c)
        id = id * 10 + static_cast<uint64_t>(*c - '0');
    return id;
}

core::string EventContainer::FilePath(const char* file) const
{
    return AppendPathName(AppendPathName(m_RootFolder.c_str(), m_Name.c_str()).c_str(), file);
}

bool EventContainer::Save()
{
    // The name is chosen once. Later saves, and saves after Load, go to the same directory even if
    // the header, and with it the hash, has changed since.
    if (m_Name.empty())
    {
        if (m_Id == 0)
            AssignId();
        m_Name = MakeName(m_Id, GetSessionHash());
    }
    FileEntry directory(AppendPathName(m_RootFolder.c_str(), m_Name.c_str()));
    // The second presence check accepts a directory that turned up between the first check and the
    // failed creation.
    if (!directory.IsDirectoryPresent() && !directory.CreateAsDirectory() && !directory.IsDirectoryPresent())
        return false;

    bool headerResult = true;
    if (m_SessionDirty != 0)
    {
        headerResult = WriteContainerFile(FilePath("s"), GetSessionHeader());
        const core::string& group = GetGroup();
        if (!group.empty())
            WriteContainerFile(FilePath("g"), group);
    }
    // Position 0 needs no file, since Load takes a missing "p" as 0.
    if (m_DispatchedPosition != 0)
        WriteContainerFile(FilePath("p"), DecimalText(m_DispatchedPosition));
    WriteContainerFile(FilePath("c"), DecimalText(m_Block.events.size()));

    core::string lines;
    if (!m_Block.sessionHeader.empty())
    {
        lines.append("(s)|", 4);
        lines.append(m_Block.sessionHeader.c_str(), m_Block.sessionHeader.size());
        lines.append("\n", 1);
    }
    if (!m_Block.group.empty())
    {
        lines.append("(g)|", 4);
        lines.append(m_Block.group.c_str(), m_Block.group.size());
        lines.append("\n", 1);
    }
    for (size_t i = 0; i < m_Block.events.size(); ++i)
    {
        // Reading back relies on event texts that contain no line feed and do not themselves begin
        // with "(digits)"; a JSON object's "{" satisfies the latter.
        if (m_Block.flags[i] != 0)
        {
            // Ten digits, two parentheses and the terminator need 13 bytes.
            char prefix[16];
            const int length = snprintf(prefix, sizeof(prefix), "(%u)", m_Block.flags[i]);
            lines.append(prefix, static_cast<size_t>(length));
        }
        lines.append(m_Block.events[i].c_str(), m_Block.events[i].size());
        lines.append("\n", 1);
    }
    // Without events this is false even though the file was written, so saving a container that
    // has just a header rests on the header's result.
    const bool eventsResult = WriteContainerFile(FilePath("e"), lines) && !m_Block.events.empty();

    if (!headerResult && !eventsResult)
        return false;
    m_Dirty = 0;
    m_SessionDirty = 0;
    return true;
}

bool EventContainer::SavePosition()
{
    // The name exists after a Save or Load; before that there is no directory to write to.
    if (m_Name.empty())
        return false;
    return WriteContainerFile(FilePath("p"), DecimalText(m_DispatchedPosition));
}

void EventContainer::ParseLine(const char* line, size_t length)
{
    if (length == 0)
        return;
    // Must be handled before the event path, where "(s)|" fails as a flags prefix and the line
    // would be stored as an event.
    if (StartsWith(line, length, "(s)|"))
    {
        m_Block.sessionHeader.assign(line + 4, length - 4);
        return;
    }
    if (StartsWith(line, length, "(g)|"))
    {
        m_Block.group.assign(line + 4, length - 4);
        return;
    }
    uint32_t flags = 0;
    size_t textStart = 0;
    // A line without a valid prefix is kept whole as an event with flags 0: "(x)abc" stays
    // "(x)abc".
    if (line[0] != '(' || !ParseFlagsPrefix(line, length, flags, textStart))
    {
        flags = 0;
        textStart = 0;
    }
    m_Block.events.push_back(core::string(line + textStart, length - textStart));
    m_Block.flags.push_back(flags);
    if ((flags & kEventFlagDispatchAfter) != 0)
        ++m_Block.flaggedCount;
}

bool EventContainer::ReadEvents(const core::string& path, char* buffer, size_t bufferSize)
{
    m_Block.Clear();
    if (buffer == nullptr || bufferSize == 0)
        return false;
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kFileModeRead))
    {
        accessor.Close();
        return false;
    }
    const uint64_t size = accessor.Size();
    bool ok = size != 0;
    // A line may span pieces: its start waits here for its line feed.
    core::string pending;
    uint64_t position = 0;
    while (ok && position < size)
    {
        const uint64_t wanted = size - position < bufferSize ? size - position : bufferSize;
        uint64_t read = 0;
        // Reading zero bytes counts as failure, as the position would not advance and the loop
        // would not end. Events parsed up to then remain in the block.
        if (!accessor.ReadAt(position, wanted, buffer, &read) || read == 0)
        {
            ok = false;
            break;
        }
        position += read;
        size_t lineStart = 0;
        for (size_t i = 0; i < read; ++i)
        {
            if (buffer[i] != '\n')
                continue;
            // A line lying whole within one piece is parsed in place. With a 4-byte buffer,
            // "abcdef" and its line feed arrive as "abcd", which waits in pending, and "ef", which
            // completes it.
            if (pending.empty())
                ParseLine(buffer + lineStart, i - lineStart);
            else
            {
                pending.append(buffer + lineStart, i - lineStart);
                ParseLine(pending.c_str(), pending.size());
                pending.clear();
            }
            lineStart = i + 1;
        }
        // Keeps the unfinished tail for the next piece. After the last piece nothing parses it,
        // which is how a cut line is dropped.
        pending.append(buffer + lineStart, static_cast<size_t>(read) - lineStart);
    }
    accessor.Close();
    return ok;
}

bool EventContainer::Load(const char* name, char* readBuffer, size_t readBufferSize)
{
    // The name must not point into this container's own name, which is emptied here before it is
    // read.
    Clear();
    m_Name.assign(name != nullptr ? name : "");
    m_Id = IdOfName(m_Name.c_str());
    // Reverses MakeId: 170000000000007 splits into second 1700000000 and counter 7.
    m_CreationSeconds = static_cast<uint32_t>(m_Id / 100000u);
    m_Counter = static_cast<uint16_t>(m_Id % 100000u);
    // Delivered or found unusable: the dispatcher deletes it instead.
    if (IsDispatched(m_RootFolder.c_str(), m_Name.c_str()))
        return false;

    const bool eventsResult = ReadEvents(FilePath("e"), readBuffer, readBufferSize);
    const bool headerResult = ReadWholeFile(FilePath("s"), m_SessionHeader);
    ReadWholeFile(FilePath("g"), m_Group);
    core::string position;
    m_DispatchedPosition = ReadWholeFile(FilePath("p"), position) ? static_cast<uint32_t>(IdOfName(position.c_str())) : 0;

    // One of the two is enough: if "s" is missing, GetSessionHeader falls back to the "(s)|" line
    // from "e", and a header alone makes a container without events.
    if (!eventsResult && !headerResult)
        return false;
    m_Dirty = 0;
    m_SessionDirty = 0;
    return true;
}

bool EventContainer::MarkDispatched(const char* rootFolder, const char* name)
{
    FileEntry mark(AppendPathName(AppendPathName(rootFolder, name).c_str(), "d"));
    // Marking twice is harmless; an existing mark counts as success.
    if (mark.Exists())
        return true;
    if (!mark.CreateAsFile())
        return false;
    ExcludeAnalyticsFileFromBackup(mark.GetPath());
    return true;
}

bool EventContainer::IsDispatched(const char* rootFolder, const char* name)
{
    FileEntry mark(AppendPathName(AppendPathName(rootFolder, name).c_str(), "d"));
    return mark.Exists();
}

bool EventContainer::Delete(const char* rootFolder, const char* name)
{
    // Without a name the path would be the archive folder itself.
    if (name == nullptr || *name == '\0')
        return false;
    FileEntry directory(AppendPathName(rootFolder, name));
    return directory.Delete();
}
