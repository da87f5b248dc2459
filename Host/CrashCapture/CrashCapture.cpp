/*
 * Catches fatal signals and uncaught C++ exceptions and leaves a protobuf report of the dying
 * process at a fixed path. Install has to run first: it fixes the paths, warms the unwinder and
 * sets the handlers. While the program lives, the setters keep exception text, a ring of log
 * messages and metadata in g_Data under g_DataLock. At a crash, OnCrashSignal or OnTerminate
 * enters WriteReportOnce, which fills g_Crash with threads and images, links it and g_Data into
 * protobuf messages, packs them and writes the file. The process then goes on to die.
 */
#include "Host/CrashCapture/CrashCapture.h"

#include <elf.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>

#include "Host/CrashCapture/PendingReport.h"
#include "PendingReport.pb-c.h"

// Everything a crash touches is reserved here, in static storage, and the
// writer calls only async-signal-safe functions: open, read, write, fsync,
// rename, sigaction, raise, tgkill, the getdents and gettid system calls,
// clock_gettime and sched_yield. backtrace() is the one exception, and it
// is safe once libgcc's unwinder is loaded, which Install makes sure of by
// calling it once. The pack into the reserved buffer allocates nothing
// (protobuf-c's flat pack).
//
// Other threads' stacks: the dying thread sends each of them the capture
// signal and waits a short while for it to record its own frames into its
// slot; a thread that does not answer in time is reported without frames.
namespace crashcapture
{
namespace
{
constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kHandledSignalCount = sizeof(kHandledSignals) / sizeof(kHandledSignals[0]);
constexpr size_t kMaxFolderBytes = 1024;
constexpr size_t kOutputBytes = 4u * 1024u * 1024u;
constexpr size_t kAlternateStackBytes = 128u * 1024u;
// How long the dying thread waits for one other thread's frames.
constexpr long kThreadAnswerNanoseconds = 50L * 1000L * 1000L;

struct LogSlot
{
    // The byte beyond the limit, here and in the other text fields, holds the terminating zero
    // that CopyCut writes after at most the limit's bytes.
    char message[kMaxLogMessageBytes + 1];
    uint64_t timestamp;
    uint32_t frame;
    int32_t type;
};

struct MetadataSlot
{
    char key[kMaxMetadataKeyBytes + 1];
    char value[kMaxMetadataValueBytes + 1];
};

// What the engine registered, under g_DataLock.
struct RegisteredData
{
    // The exception texts count only while this is true; clearing the exception leaves them in
    // place.
    bool hasException = false;
    char exceptionType[kMaxExceptionTypeBytes + 1];
    char exceptionMessage[kMaxExceptionMessageBytes + 1];
    char exceptionStack[kMaxStackTraceBytes + 1];
    LogSlot logs[kMaxLogMessages];
    size_t logCapacity = 10;
    // The index the next message goes to. While logFull is false the messages are 0 to logWrite -
    // 1; once it is true, logWrite is also the oldest message.
    size_t logWrite = 0;
    bool logFull = false;
    MetadataSlot metadata[kMaxMetadataEntries];
    size_t metadataCount = 0;
};

struct ThreadSlot
{
    pid_t tid;
    // Stored with release after the frames are written and loaded with acquire by BuildReport, so
    // a reader that sees the count also sees the frames. Zero means the thread gave no answer.
    std::atomic<size_t> frameCount;
    uint64_t frames[kMaxCapturedFrames];
};

struct ImageSlot
{
    char name[kMaxImagePathBytes + 1];
    // 32 hexadecimal digits and the terminating zero; empty when no build id was found.
    char uuid[33];
    uint64_t base;
    // Grows as further mappings of the same file are merged in, while headerEnd stays at the end
    // of the first one.
    uint64_t end;
    // The first mapping of the image (its headers), when it is readable.
    uint64_t headerEnd;
    bool headerReadable;
};

// What one crash fills and packs.
struct CrashStorage
{
    ThreadSlot threads[kMaxCapturedThreads];
    size_t threadCount;
    ImageSlot images[kMaxCapturedImages];
    size_t imageCount;
    Crashcapture__Signal signal;
    char signalName[16];
    char signalCode[32];
    Crashcapture__Thread threadMessages[kMaxCapturedThreads];
    // protobuf-c takes a repeated message field as an array of pointers, so the message arrays
    // here have a pointer array beside them.
    Crashcapture__Thread* threadPointers[kMaxCapturedThreads];
    Crashcapture__Image imageMessages[kMaxCapturedImages];
    Crashcapture__Image* imagePointers[kMaxCapturedImages];
    Crashcapture__ManagedException exception;
    Crashcapture__LogMessage logMessages[kMaxLogMessages];
    Crashcapture__LogMessage* logPointers[kMaxLogMessages];
    Crashcapture__Metadata metadataMessages[kMaxMetadataEntries];
    Crashcapture__Metadata* metadataPointers[kMaxMetadataEntries];
    Crashcapture__Report report;
    uint8_t output[kOutputBytes];
    char mapsBuffer[8192];
    char line[kMaxImagePathBytes + 256];
    // The kernel's directory records start with 64-bit fields and are read in place, hence the
    // alignment.
    alignas(8) char taskBuffer[8192];
};

RegisteredData g_Data;
std::atomic<bool> g_DataLock{false};
CrashStorage g_Crash;

std::atomic<bool> g_Installed{false};
bool g_InstallSucceeded = false;
// The room beyond the folder limit has to hold the slash, the report's file name and the
// terminating zero; the temporary path also needs its ".tmp".
char g_ReportPath[kMaxFolderBytes + 64];
char g_TemporaryPath[kMaxFolderBytes + 80];
char g_ExecutablePath[kMaxImagePathBytes + 1];
alignas(16) uint8_t g_AlternateStack[kAlternateStackBytes];
std::terminate_handler g_PreviousTerminate = nullptr;
// Zero until Install picks the signal; CaptureThreads then asks no other thread for frames.
int g_CaptureSignal = 0;

// 0 nothing written, 1 a thread is writing, 2 written.
std::atomic<int> g_WriteState{0};
// The thread that writes the report, so that a crash inside the writing is told apart from a crash
// on another thread.
std::atomic<pid_t> g_Writer{0};
// The thread asked for its frames, or 0 for none. A signal that arrives after the wait has ended
// finds another id here and records nothing.
std::atomic<pid_t> g_CaptureTarget{0};
std::atomic<size_t> g_CaptureSlot{0};
std::atomic<bool> g_CaptureDone{false};

// Holds g_DataLock for a scope. The lock is not recursive: taking it twice on one thread spins
// forever, which is why the crash path uses TryDataLock, whose attempts are bounded.
class DataLock
{
public:
    DataLock()
    {
        while (g_DataLock.exchange(true, std::memory_order_acquire))
            sched_yield();
    }
    ~DataLock() { g_DataLock.store(false, std::memory_order_release); }
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
};

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Copies at most limit bytes and a terminating zero, so the destination needs limit + 1 bytes.
// Null counts as empty text, and a cut does not split a UTF-8 character.
void CopyCut(char* destination, const char* text, size_t limit)
{
    if (text == nullptr)
        text = "";
    size_t length = CutLengthAtCharacter(text, strlen(text), limit);
    memcpy(destination, text, length);
    destination[length] = '\0';
}

// Async-signal-safe text helpers.
void AppendText(char* destination, size_t capacity, const char* text)
{
    // Appends after the text already there, so the destination must be zero-terminated and the
    // capacity at least 1. Text that does not fit is cut: capacity 4 with "ab" in place takes one
    // more character.
    size_t length = 0;
    while (length + 1 < capacity && destination[length] != '\0')
        ++length;
    while (length + 1 < capacity && *text != '\0')
        destination[length++] = *text++;
    destination[length] = '\0';
}

void AppendDecimal(char* destination, size_t capacity, long value)
{
    char digits[24];
    size_t count = 0;
    bool negative = value < 0;
    // Negated as unsigned, because the lowest long has no positive counterpart.
    unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Digits come out lowest first, so 128 is collected as 8, 2, 1 and turned round below. The
    // loop runs at least once so that 0 gives "0".
    do
    {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    char text[26];
    size_t length = 0;
    if (negative)
        text[length++] = '-';
    while (count > 0)
        text[length++] = digits[--count];
    text[length] = '\0';
    AppendText(destination, capacity, text);
}

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "SIGNAL";
    }
}

const char* SignalCodeName(int signal, int code)
{
    // These codes tell how a signal was sent and can come with any signal, so they are looked up
    // before the tables of the single signals.
    switch (code)
    {
    case SI_USER: return "SI_USER";
    case SI_TKILL: return "SI_TKILL";
    case SI_QUEUE: return "SI_QUEUE";
    default: break;
    }
    static const char* const kSegv[] = {nullptr, "SEGV_MAPERR", "SEGV_ACCERR"};
    static const char* const kBus[] = {nullptr, "BUS_ADRALN", "BUS_ADRERR", "BUS_OBJERR"};
    static const char* const kIll[] = {nullptr, "ILL_ILLOPC", "ILL_ILLOPN", "ILL_ILLADR", "ILL_ILLTRP", "ILL_PRVOPC", "ILL_PRVREG", "ILL_COPROC", "ILL_BADSTK"};
    static const char* const kFpe[] = {nullptr, "FPE_INTDIV", "FPE_INTOVF", "FPE_FLTDIV", "FPE_FLTOVF", "FPE_FLTUND", "FPE_FLTRES", "FPE_FLTINV", "FPE_FLTSUB"};
    const char* const* table = nullptr;
    int count = 0;
    switch (signal)
    {
    case SIGSEGV: table = kSegv, count = 3; break;
    case SIGBUS: table = kBus, count = 4; break;
    case SIGILL: table = kIll, count = 9; break;
    case SIGFPE: table = kFpe, count = 9; break;
    default: break;
    }
    // The tables are indexed by the code itself, with entry 0 unused: SIGFPE with code 1 gives
    // "FPE_INTDIV". An unlisted code gives null, and OnCrashSignal then writes the number.
    return table != nullptr && code > 0 && code < count ? table[code] : nullptr;
}

// The address of the interrupted instruction, or 0 when there is no context or the architecture is
// not handled. CaptureOwnFrames takes 0 as unknown.
uint64_t ContextPc(const void* context)
{
    if (context == nullptr)
        return 0;
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uint64_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// The calling thread's frames into its slot, from the interrupted
// instruction on (the handler's own frames are left out); without a
// context, from the caller of the hook.
void CaptureOwnFrames(ThreadSlot& slot, uint64_t pc)
{
    // The 32 extra entries leave room for the handler's frames, which come first and are dropped.
    void* raw[kMaxCapturedFrames + 32];
    int count = backtrace(raw, static_cast<int>(sizeof(raw) / sizeof(raw[0])));
    int start = -1;
    if (pc != 0)
    {
        for (int i = 0; i < count; ++i)
            if (reinterpret_cast<uint64_t>(raw[i]) == pc)
            {
                start = i;
                break;
            }
    }
    else
    {
        start = count > 2 ? 2 : count;
    }
    size_t written = 0;
    if (start < 0)
    {
        // The unwinder did not pass through the interrupted instruction, so that address alone is
        // reported rather than the handler's frames.
        slot.frames[written++] = pc;
    }
    else
    {
        for (int i = start; i < count && written < kMaxCapturedFrames; ++i)
            slot.frames[written++] = reinterpret_cast<uint64_t>(raw[i]);
    }
    slot.frameCount.store(written, std::memory_order_release);
}

void OnCaptureSignal(int, siginfo_t*, void* context)
{
    // The interrupted thread runs on after this handler and may be about to read errno.
    int savedErrno = errno;
    if (g_CaptureTarget.load(std::memory_order_acquire) == CurrentThreadId())
    {
        size_t slot = g_CaptureSlot.load(std::memory_order_acquire);
        if (slot < kMaxCapturedThreads)
            CaptureOwnFrames(g_Crash.threads[slot], ContextPc(context));
        // Set after the frames are in the slot, since the dying thread stops waiting when it sees
        // this.
        g_CaptureDone.store(true, std::memory_order_release);
    }
    errno = savedErrno;
}

uint64_t NowNanoseconds()
{
    timespec now = {};
    // The monotonic clock keeps the waits right when the wall clock is changed.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// The layout of a record from getdents64. The name runs on past its declared single byte, and
// length is the distance to the next record.
struct LinuxDirent64
{
    uint64_t ino;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Lists the threads first and collects frames second, so the directory is closed before any
// waiting starts. Threads are asked one at a time, because the target, slot and done flag are
// shared by all requests.
void CaptureThreads(uint64_t crashPc)
{
    const pid_t self = CurrentThreadId();
    g_Crash.threadCount = 0;
    int directory = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0)
    {
        for (;;)
        {
            long bytes = syscall(SYS_getdents64, directory, g_Crash.taskBuffer, sizeof(g_Crash.taskBuffer));
            if (bytes <= 0)
                break;
            for (long position = 0; position < bytes;)
            {
                const LinuxDirent64* entry = reinterpret_cast<const LinuxDirent64*>(g_Crash.taskBuffer + position);
                position += entry->length;
                pid_t tid = 0;
                const char* name = entry->name;
                // Skips "." and "..", which stand beside the thread ids.
                if (*name < '0' || *name > '9')
                    continue;
                for (; *name >= '0' && *name <= '9'; ++name)
                    tid = tid * 10 + (*name - '0');
                if (g_Crash.threadCount < kMaxCapturedThreads)
                {
                    ThreadSlot& slot = g_Crash.threads[g_Crash.threadCount++];
                    slot.tid = tid;
                    slot.frameCount.store(0, std::memory_order_relaxed);
                }
            }
        }
        close(directory);
    }
    bool foundSelf = false;
    for (size_t i = 0; i < g_Crash.threadCount; ++i)
        foundSelf = foundSelf || g_Crash.threads[i].tid == self;
    if (!foundSelf)
    {
        // The dying thread must be in the report, so it takes over the last slot when the list is
        // full. Its frames are recorded in the loop below.
        size_t index = g_Crash.threadCount < kMaxCapturedThreads ? g_Crash.threadCount++ : kMaxCapturedThreads - 1;
        g_Crash.threads[index].tid = self;
    }

    const pid_t process = getpid();
    for (size_t i = 0; i < g_Crash.threadCount; ++i)
    {
        ThreadSlot& slot = g_Crash.threads[i];
        if (slot.tid == self)
        {
            CaptureOwnFrames(slot, crashPc);
            continue;
        }
        if (g_CaptureSignal == 0)
            continue;
        // The order matters: the flag is cleared and the slot set before the target is published,
        // so a handler that sees its own id also sees the right slot.
        g_CaptureDone.store(false, std::memory_order_release);
        g_CaptureSlot.store(i, std::memory_order_release);
        g_CaptureTarget.store(slot.tid, std::memory_order_release);
        // The call fails when the thread has ended since the listing, and there is then nothing to
        // wait for.
        if (syscall(SYS_tgkill, process, slot.tid, g_CaptureSignal) == 0)
        {
            uint64_t deadline = NowNanoseconds() + kThreadAnswerNanoseconds;
            // The limit holds for each thread: ten that do not answer cost about half a second.
            while (!g_CaptureDone.load(std::memory_order_acquire) && NowNanoseconds() < deadline)
                sched_yield();
        }
        g_CaptureTarget.store(0, std::memory_order_release);
    }
}

// Reads lowercase hexadecimal digits and leaves the cursor on the first other character: "7f-"
// gives 127 with the cursor on "-". No digits give 0.
uint64_t ParseHex(const char*& cursor)
{
    uint64_t value = 0;
    for (;; ++cursor)
    {
        char c = *cursor;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<uint64_t>(c - 'a' + 10);
        else
            return value;
    }
}

// One line of /proc/self/maps: "start-end perms offset dev inode path".
void ReadMapsLine(const char* line)
{
    const char* cursor = line;
    uint64_t start = ParseHex(cursor);
    // A line that ends early fails this comparison on its terminating zero, so the parser returns
    // before reading past it.
    if (*cursor++ != '-')
        return;
    uint64_t end = ParseHex(cursor);
    if (*cursor++ != ' ')
        return;
    bool readable = cursor[0] == 'r';
    while (*cursor != '\0' && *cursor != ' ')
        ++cursor;
    if (*cursor++ != ' ')
        return;
    uint64_t offset = ParseHex(cursor);
    // Skips the device and the inode.
    for (int field = 0; field < 2; ++field)
    {
        while (*cursor == ' ')
            ++cursor;
        while (*cursor != '\0' && *cursor != ' ')
            ++cursor;
    }
    while (*cursor == ' ')
        ++cursor;
    // Only mappings of files are images; anonymous memory has no path, and entries such as
    // "[heap]" do not start with a slash.
    if (*cursor != '/')
        return;
    const char* path = cursor;

    if (g_Crash.imageCount > 0)
    {
        ImageSlot& last = g_Crash.images[g_Crash.imageCount - 1];
        if (strncmp(last.name, path, kMaxImagePathBytes) == 0 && (offset != 0 || start == last.end))
        {
            if (end > last.end)
                last.end = end;
            return;
        }
    }
    // An image starts with the mapping of the file's beginning, where the ELF header is. Other
    // mappings of a file not just seen are left out.
    if (offset != 0 || g_Crash.imageCount >= kMaxCapturedImages)
        return;
    ImageSlot& image = g_Crash.images[g_Crash.imageCount++];
    image.name[0] = '\0';
    AppendText(image.name, sizeof(image.name), path);
    image.uuid[0] = '\0';
    image.base = start;
    image.end = end;
    image.headerEnd = end;
    image.headerReadable = readable;
}

void CaptureImageList()
{
    g_Crash.imageCount = 0;
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    // Kept across reads, because a line may begin in one buffer and end in the next.
    size_t lineLength = 0;
    bool overlong = false;
    for (;;)
    {
        ssize_t bytes = read(maps, g_Crash.mapsBuffer, sizeof(g_Crash.mapsBuffer));
        if (bytes < 0 && errno == EINTR)
            continue;
        if (bytes <= 0)
            break;
        for (ssize_t i = 0; i < bytes; ++i)
        {
            char c = g_Crash.mapsBuffer[i];
            if (c == '\n')
            {
                g_Crash.line[lineLength] = '\0';
                // A line too long for the buffer is dropped whole, since its path would be
                // incomplete.
                if (!overlong)
                    ReadMapsLine(g_Crash.line);
                lineLength = 0;
                overlong = false;
            }
            else if (lineLength + 1 < sizeof(g_Crash.line))
            {
                g_Crash.line[lineLength++] = c;
            }
            else
            {
                overlong = true;
            }
        }
    }
    close(maps);
}

const char kHexDigits[] = "0123456789abcdef";

// The GNU build id of the ELF image mapped at the slot's base, read from its
// headers in memory; only the first, readable mapping is looked at.
void ReadBuildId(ImageSlot& image)
{
    if (!image.headerReadable || image.headerEnd - image.base < sizeof(Elf64_Ehdr))
        return;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(image.base);
    const uint64_t mapped = image.headerEnd - image.base;
    Elf64_Ehdr header;
    // Copied out instead of read through a cast pointer, so alignment does not matter.
    memcpy(&header, base, sizeof(header));
    if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return;
    // The header's values are checked against the mapped size before use. The count is compared by
    // division, so no multiplication can overflow.
    if (header.e_phoff > mapped || header.e_phnum > (mapped - header.e_phoff) / sizeof(Elf64_Phdr))
        return;
    uint64_t firstLoad = UINT64_MAX;
    for (unsigned i = 0; i < header.e_phnum; ++i)
    {
        Elf64_Phdr program;
        memcpy(&program, base + header.e_phoff + i * sizeof(Elf64_Phdr), sizeof(program));
        // The lowest load address, rounded down to a 4096-byte page, is the address in the file
        // that the image's base stands for.
        if (program.p_type == PT_LOAD && program.p_vaddr < firstLoad)
            firstLoad = program.p_vaddr & ~static_cast<uint64_t>(0xFFF);
    }
    if (firstLoad == UINT64_MAX)
        return;
    for (unsigned i = 0; i < header.e_phnum; ++i)
    {
        Elf64_Phdr program;
        memcpy(&program, base + header.e_phoff + i * sizeof(Elf64_Phdr), sizeof(program));
        if (program.p_type != PT_NOTE || program.p_vaddr < firstLoad)
            continue;
        // An address in the file becomes an offset in memory: with the first load at 0x400000, a
        // note at 0x400254 lies 0x254 past the base. Notes that reach beyond the first mapping are
        // skipped.
        uint64_t noteOffset = program.p_vaddr - firstLoad;
        if (noteOffset > mapped || program.p_memsz > mapped - noteOffset)
            continue;
        const uint8_t* note = base + noteOffset;
        uint64_t remaining = program.p_memsz;
        while (remaining >= sizeof(Elf64_Nhdr))
        {
            Elf64_Nhdr entry;
            memcpy(&entry, note, sizeof(entry));
            // Name and description are padded to 4 bytes each: sizes of 4 and 20 stay as they are,
            // and 5 becomes 8.
            uint64_t nameSize = (static_cast<uint64_t>(entry.n_namesz) + 3) & ~3ull;
            uint64_t descriptionSize = (static_cast<uint64_t>(entry.n_descsz) + 3) & ~3ull;
            if (nameSize + descriptionSize > remaining - sizeof(entry))
                break;
            const uint8_t* name = note + sizeof(entry);
            const uint8_t* description = name + nameSize;
            // The name's size counts its terminating zero, hence 4 for "GNU".
            if (entry.n_type == NT_GNU_BUILD_ID && entry.n_namesz == 4 && memcmp(name, "GNU", 4) == 0)
            {
                // A UUID's 16 bytes: a shorter id (an 8-byte hash) is
                // filled with zero bytes, a longer one (SHA-1) cut.
                for (size_t b = 0; b < 16; ++b)
                {
                    uint8_t byte = b < entry.n_descsz ? description[b] : 0;
                    image.uuid[2 * b] = kHexDigits[byte >> 4];
                    image.uuid[2 * b + 1] = kHexDigits[byte & 0xF];
                }
                image.uuid[32] = '\0';
                return;
            }
            note += sizeof(entry) + nameSize + descriptionSize;
            remaining -= sizeof(entry) + nameSize + descriptionSize;
        }
    }
}

void PutExecutableFirst()
{
    // Moves the executable to the front and shifts the images before it back by one: A, B, X, C
    // becomes X, A, B, C. Starts at 1 because an executable already in front needs no move;
    // without a match the order stays.
    for (size_t i = 1; i < g_Crash.imageCount; ++i)
    {
        if (strcmp(g_Crash.images[i].name, g_ExecutablePath) != 0)
            continue;
        ImageSlot executable = g_Crash.images[i];
        for (size_t j = i; j > 0; --j)
            g_Crash.images[j] = g_Crash.images[j - 1];
        g_Crash.images[0] = executable;
        return;
    }
}

// Takes the data lock for a while; a crash inside an update (the dying
// thread holds it) reads the data as it stands.
bool TryDataLock()
{
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        if (!g_DataLock.exchange(true, std::memory_order_acquire))
            return true;
        sched_yield();
    }
    return false;
}

// Fills in the protobuf messages without copying frames or registered texts: they point into
// g_Crash and g_Data. Both must therefore stay unchanged until the report is packed.
void BuildReport(int signal, const char* code, uint64_t address)
{
    CrashStorage& crash = g_Crash;
    crashcapture__signal__init(&crash.signal);
    crash.signalName[0] = '\0';
    AppendText(crash.signalName, sizeof(crash.signalName), SignalName(signal));
    crash.signalCode[0] = '\0';
    AppendText(crash.signalCode, sizeof(crash.signalCode), code);
    crash.signal.name = crash.signalName;
    crash.signal.code = crash.signalCode;
    crash.signal.address = address;

    const pid_t self = CurrentThreadId();
    for (size_t i = 0; i < crash.threadCount; ++i)
    {
        Crashcapture__Thread& message = crash.threadMessages[i];
        crashcapture__thread__init(&message);
        message.number = static_cast<uint32_t>(i);
        message.crashed = crash.threads[i].tid == self;
        size_t count = crash.threads[i].frameCount.load(std::memory_order_acquire);
        // Frames are read from the slot, so a thread that did not answer is listed with none.
        message.n_frames = count < kMaxCapturedFrames ? count : kMaxCapturedFrames;
        message.frames = crash.threads[i].frames;
        crash.threadPointers[i] = &message;
    }
    for (size_t i = 0; i < crash.imageCount; ++i)
    {
        Crashcapture__Image& message = crash.imageMessages[i];
        crashcapture__image__init(&message);
        message.name = crash.images[i].name;
        message.uuid = crash.images[i].uuid;
        message.base_address = crash.images[i].base;
        message.size = crash.images[i].end - crash.images[i].base;
        crash.imagePointers[i] = &message;
    }

    crashcapture__report__init(&crash.report);
    crash.report.format_version = kPendingReportFormatVersion;
    crash.report.signal = &crash.signal;
    crash.report.n_threads = crash.threadCount;
    crash.report.threads = crash.threadPointers;
    crash.report.n_images = crash.imageCount;
    crash.report.images = crash.imagePointers;

    RegisteredData& data = g_Data;
    if (data.hasException)
    {
        crashcapture__managed_exception__init(&crash.exception);
        crash.exception.type = data.exceptionType;
        crash.exception.message = data.exceptionMessage;
        crash.exception.stack_trace = data.exceptionStack;
        crash.report.managed_exception = &crash.exception;
    }
    // The counts and indices are bounded again here, because without the lock they may be read in
    // the middle of an update.
    size_t capacity = data.logCapacity <= kMaxLogMessages ? data.logCapacity : kMaxLogMessages;
    size_t write = data.logWrite < capacity ? data.logWrite : 0;
    size_t stored = capacity == 0 ? 0 : (data.logFull ? capacity : write);
    // Puts the ring in order, oldest first. With capacity 10, full and the next write at 3, the
    // messages come from 3 to 9 and then 0 to 2.
    size_t first = data.logFull ? write : 0;
    for (size_t i = 0; i < stored; ++i)
    {
        const LogSlot& slot = data.logs[(first + i) % capacity];
        Crashcapture__LogMessage& message = crash.logMessages[i];
        crashcapture__log_message__init(&message);
        message.message = const_cast<char*>(slot.message);
        message.timestamp = slot.timestamp;
        message.frame = slot.frame;
        message.type = slot.type;
        crash.logPointers[i] = &message;
    }
    crash.report.n_log_messages = stored;
    crash.report.log_messages = crash.logPointers;
    size_t metadataCount = data.metadataCount <= kMaxMetadataEntries ? data.metadataCount : kMaxMetadataEntries;
    for (size_t i = 0; i < metadataCount; ++i)
    {
        crashcapture__metadata__init(&crash.metadataMessages[i]);
        crash.metadataMessages[i].key = data.metadata[i].key;
        crash.metadataMessages[i].value = data.metadata[i].value;
        crash.metadataPointers[i] = &crash.metadataMessages[i];
    }
    crash.report.n_user_metadata = metadataCount;
    crash.report.user_metadata = crash.metadataPointers;
}

void WriteAll(int file, const uint8_t* bytes, size_t length)
{
    // A write may take only part of the bytes, so the loop goes on from where it stopped, and one
    // interrupted by a signal is tried again.
    while (length > 0)
    {
        ssize_t written = write(file, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// Captures and writes the report once per process; a second dying thread
// waits for the first one's report (the process ends with it).
void WriteReportOnce(int signal, const char* code, uint64_t address, uint64_t crashPc)
{
    int expected = 0;
    if (!g_WriteState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
        // The writer itself can come back here, as when a fault interrupts the report made by
        // OnTerminate. It must not wait for itself, so it returns at once and dies; other threads
        // wait up to two seconds.
        if (g_Writer.load(std::memory_order_acquire) != CurrentThreadId())
        {
            uint64_t deadline = NowNanoseconds() + 2000000000ull;
            while (g_WriteState.load(std::memory_order_acquire) != 2 && NowNanoseconds() < deadline)
                sched_yield();
        }
        return;
    }
    g_Writer.store(CurrentThreadId(), std::memory_order_release);

    CaptureThreads(crashPc);
    CaptureImageList();
    // The build ids are read after the maps file is closed, from the headers in memory.
    for (size_t i = 0; i < g_Crash.imageCount; ++i)
        ReadBuildId(g_Crash.images[i]);
    PutExecutableFirst();

    bool locked = TryDataLock();
    BuildReport(signal, code, address);
    size_t size = crashcapture__report__get_packed_size(&g_Crash.report);
    if (size > kOutputBytes)
    {
        // A report too large for the buffer is tried again with at most 16 frames per thread. If
        // it is still too large, no file is written.
        for (size_t i = 0; i < g_Crash.threadCount; ++i)
            g_Crash.threadMessages[i].n_frames = g_Crash.threadMessages[i].n_frames > 16 ? 16 : g_Crash.threadMessages[i].n_frames;
        size = crashcapture__report__get_packed_size(&g_Crash.report);
    }
    if (size <= kOutputBytes)
        size = crashcapture__report__pack(&g_Crash.report, g_Crash.output);
    // Released after packing, as the messages point into g_Data, and only if it was taken here:
    // otherwise another holder's lock would be opened.
    if (locked)
        g_DataLock.store(false, std::memory_order_release);

    if (size <= kOutputBytes)
    {
        // Written under a temporary name, flushed to disk and then renamed, so the final path does
        // not show a report still being written.
        int file = open(g_TemporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file >= 0)
        {
            WriteAll(file, g_Crash.output, size);
            fsync(file);
            close(file);
            rename(g_TemporaryPath, g_ReportPath);
        }
    }
    g_WriteState.store(2, std::memory_order_release);
}

void RestoreDefaultAction(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void OnCrashSignal(int signal, siginfo_t* info, void* context)
{
    int code = info != nullptr ? info->si_code : SI_USER;
    char codeText[32] = "";
    if (const char* name = SignalCodeName(signal, code))
    {
        AppendText(codeText, sizeof(codeText), name);
    }
    else
    {
        // A code without a name is written as its number: SIGSEGV with code 128 gives "#128".
        AppendText(codeText, sizeof(codeText), "#");
        AppendDecimal(codeText, sizeof(codeText), code);
    }
    // Sent signals carry the sender's ids where a fault carries its address.
    uint64_t address = info != nullptr && code > 0 ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
    WriteReportOnce(signal, codeText, address, ContextPc(context));
    // Dies of the same signal: the raised one waits until the handler
    // returns (the signal is blocked in it), a fault would come again.
    RestoreDefaultAction(signal);
    raise(signal);
}

void OnTerminate()
{
    WriteReportOnce(SIGABRT, "UNCAUGHT_EXCEPTION", 0, 0);
    // The abort that follows then ends the process without entering OnCrashSignal.
    RestoreDefaultAction(SIGABRT);
    if (g_PreviousTerminate != nullptr)
        g_PreviousTerminate();
    abort();
}

bool MakeFolders(const char* folder)
{
    char path[kMaxFolderBytes + 1];
    size_t length = strlen(folder);
    if (length == 0 || length > kMaxFolderBytes)
        return false;
    memcpy(path, folder, length + 1);
    // Creates the folders from the top down: "/a/b" makes "/a" and then "/a/b". Starting at 1
    // passes over a leading slash, and the terminating zero counts as the end of the last name.
    for (size_t i = 1; i <= length; ++i)
    {
        if (path[i] != '/' && path[i] != '\0')
            continue;
        char saved = path[i];
        path[i] = '\0';
        if (mkdir(path, 0700) != 0 && errno != EEXIST)
            return false;
        path[i] = saved;
    }
    struct stat status = {};
    // An existing name was accepted above even if it is a plain file, so the result is checked to
    // be a folder.
    return stat(folder, &status) == 0 && S_ISDIR(status.st_mode);
}
} // namespace

// Shortens UTF-8 text without splitting a character. A two-byte character at bytes 0 and 1 with
// limit 1 gives 0, since byte 1 is a continuation byte.
size_t CutLengthAtCharacter(const char* text, size_t length, size_t limit)
{
    if (length <= limit)
        return length;
    // text[limit] is the first byte left out: a continuation byte there
    // means the character it belongs to starts at or before the limit.
    size_t cut = limit;
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    // More continuation bytes than a character holds: no UTF-8, cut at the limit.
    return (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 ? limit : cut;
}

std::string GetPendingReportPath(const std::string& reportsFolder)
{
    return reportsFolder + "/" + kPendingReportFileName;
}

bool Install(const char* reportsFolder)
{
    // Only the first call does the work; later ones return its outcome, so a failed first call is
    // not tried again.
    if (g_Installed.exchange(true))
        return g_InstallSucceeded;
    if (reportsFolder == nullptr || !MakeFolders(reportsFolder))
        return false;
    std::string path = GetPendingReportPath(reportsFolder);
    memcpy(g_ReportPath, path.c_str(), path.size() + 1);
    std::string temporary = path + ".tmp";
    memcpy(g_TemporaryPath, temporary.c_str(), temporary.size() + 1);
    ssize_t length = readlink("/proc/self/exe", g_ExecutablePath, sizeof(g_ExecutablePath) - 1);
    // readlink writes no terminating zero, so one byte was held back for it. On failure the path
    // is empty and matches no image.
    g_ExecutablePath[length > 0 ? length : 0] = '\0';

    // Loads the unwinder now, so that the crash need not.
    void* warm[4];
    backtrace(warm, 4);

    stack_t current = {};
    // A stack overflow leaves no room for a handler on the normal stack. An alternate stack
    // belongs to one thread, so this one serves the installing thread, and one already set is
    // kept.
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0)
    {
        stack_t alternate = {};
        alternate.ss_sp = g_AlternateStack;
        alternate.ss_size = sizeof(g_AlternateStack);
        sigaltstack(&alternate, nullptr);
    }

    // SIGRTMIN is a value the C library gives at run time, so the number cannot be a constant.
    g_CaptureSignal = SIGRTMIN + 4;
    struct sigaction capture = {};
    capture.sa_sigaction = &OnCaptureSignal;
    // The interrupted threads live on, so their system calls are restarted where the system allows
    // it.
    capture.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&capture.sa_mask);
    sigaction(g_CaptureSignal, &capture, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = &OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kHandledSignalCount; ++i)
        sigaddset(&action.sa_mask, kHandledSignals[i]);
    for (size_t i = 0; i < kHandledSignalCount; ++i)
        sigaction(kHandledSignals[i], &action, nullptr);
    g_PreviousTerminate = std::set_terminate(&OnTerminate);
    g_InstallSucceeded = true;
    return true;
}

bool IsInstalled()
{
    // The first flag tells only that Install was called, so both are needed.
    return g_Installed.load() && g_InstallSucceeded;
}

void SetManagedException(const char* type, const char* message, const char* stackTrace)
{
    DataLock lock;
    CopyCut(g_Data.exceptionType, type, kMaxExceptionTypeBytes);
    CopyCut(g_Data.exceptionMessage, message, kMaxExceptionMessageBytes);
    CopyCut(g_Data.exceptionStack, stackTrace, kMaxStackTraceBytes);
    g_Data.hasException = true;
}

void ClearManagedException()
{
    DataLock lock;
    g_Data.hasException = false;
}

bool SetLogMessageCapacity(size_t capacity)
{
    if (capacity > kMaxLogMessages)
        return false;
    DataLock lock;
    if (capacity == g_Data.logCapacity)
        return true;
    // Static to keep the copy off the caller's stack; the data lock held here guards it too.
    static LogSlot s_Ordered[kMaxLogMessages];
    size_t oldCapacity = g_Data.logCapacity;
    size_t stored = g_Data.logFull ? oldCapacity : g_Data.logWrite;
    size_t first = g_Data.logFull ? g_Data.logWrite : 0;
    // Nothing is stored at an old capacity of 0, so the remainder is not taken then.
    for (size_t i = 0; i < stored; ++i)
        s_Ordered[i] = g_Data.logs[(first + i) % oldCapacity];
    size_t kept = stored < capacity ? stored : capacity;
    // Keeps the newest messages. Going from a full 10 to 4 moves ordered entries 6 to 9 to 0 to 3,
    // and the ring is full with the next write at 0. Going from a full 10 to 20 keeps all ten and
    // writes next at 10.
    for (size_t i = 0; i < kept; ++i)
        g_Data.logs[i] = s_Ordered[stored - kept + i];
    g_Data.logCapacity = capacity;
    g_Data.logFull = capacity != 0 && kept == capacity;
    g_Data.logWrite = g_Data.logFull ? 0 : kept;
    return true;
}

void AddLogMessage(const char* message, uint64_t timestampMs, uint32_t frame, int32_t type)
{
    DataLock lock;
    // A capacity of 0 turns the log off; the index below would otherwise reach the end without
    // wrapping.
    if (g_Data.logCapacity == 0)
        return;
    LogSlot& slot = g_Data.logs[g_Data.logWrite];
    CopyCut(slot.message, message, kMaxLogMessageBytes);
    slot.timestamp = timestampMs;
    slot.frame = frame;
    slot.type = type;
    if (++g_Data.logWrite == g_Data.logCapacity)
    {
        g_Data.logWrite = 0;
        g_Data.logFull = true;
    }
}

bool SetUserMetadata(const char* key, const char* value)
{
    DataLock lock;
    size_t index = 0;
    char cutKey[kMaxMetadataKeyBytes + 1];
    // The key is cut before the search, so two long keys that agree up to the limit are one entry.
    // A null key is the empty key.
    CopyCut(cutKey, key, kMaxMetadataKeyBytes);
    while (index < g_Data.metadataCount && strcmp(g_Data.metadata[index].key, cutKey) != 0)
        ++index;
    if (index == g_Data.metadataCount)
    {
        // Only a new key is refused when the table is full; a known key can still get a new value.
        if (g_Data.metadataCount == kMaxMetadataEntries)
            return false;
        ++g_Data.metadataCount;
        memcpy(g_Data.metadata[index].key, cutKey, sizeof(cutKey));
    }
    CopyCut(g_Data.metadata[index].value, value, kMaxMetadataValueBytes);
    return true;
}
} // namespace crashcapture
