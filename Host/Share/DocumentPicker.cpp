/*
 * Answers file-picker calls from a queue of prepared answers and puts exported or shared files
 * into the outbox folder. A pick or export goes through Open, which takes the next answer or a
 * fallback and starts a thread that waits, does the work, sends the message and then clears the
 * busy mark. The share sheet takes a shorter path: it writes its folder and sends its answer on
 * the calling thread. One PickerState holds the queue, settings and threads, and its lock is not
 * held while a message is sent.
 */
#include "Host/Share/DocumentPicker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Host/Share/ShareBridge.h"
#include "Host/Share/ShareLog.h"
#include "Host/Share/ShareOutbox.h"
#include "Host/Share/SharingObjectNames.h"

namespace
{
constexpr const char* kExportFolder = "export";
constexpr const char* kGenericDataType = "public.data";
constexpr int kDefaultAnswerDelayMilliseconds = 20;
constexpr const char* kDefaultShareTarget = "com.velto.outbox";

struct Answer
{
    // The method called on the helper object. When it is empty nothing is sent and the operation
    // simply ends.
    std::string message;
    std::string text;
};

// The lock guards the plain members. The two atomics are also written by the operation's thread
// and read by PickerIsBusy, both without the lock.
struct PickerState
{
    std::mutex lock;
    std::deque<Answer> answers;
    // A thread that has finished stays here until WaitForAnswers joins it.
    std::vector<std::thread> threads;
    int delayMilliseconds = kDefaultAnswerDelayMilliseconds;
    bool canPickMultiple = true;
    bool loadedSetting = false;
    int shareResult = 1;
    std::string shareTarget = kDefaultShareTarget;
    std::atomic<int32_t> busy{0};
    // Set once an answer message is sent, until it is seen delivered.
    std::atomic<bool> answerSent{false};
};

// The state is allocated once and not destroyed: at exit, destroying a std::thread that was not
// joined would end the process through std::terminate.
PickerState& Picker()
{
    static PickerState* state = new PickerState();
    return *state;
}

// The sender is looked up for each message, so one installed later is picked up. The text pointer
// it receives is valid only until it returns.
void Send(const char* objectName, const char* method, const std::string& text)
{
    if (sharepicker::MessageSender sender = sharepicker::GetDocumentPickerMessageServices().send)
        sender(objectName, method, text.c_str());
}

// Stops at the count or at the first null entry, whichever comes first. A null array or a count of
// zero or less gives an empty list.
std::vector<std::string> Texts(const char* const* texts, int32_t count)
{
    std::vector<std::string> result;
    for (int32_t i = 0; texts != nullptr && i < count && texts[i] != nullptr; ++i)
        result.emplace_back(texts[i]);
    return result;
}

// "Message=text" entries separated by ';' (a lone "Message" has an empty
// text); the caller holds the lock.
void AppendAnswers(PickerState& state, const std::string& setting)
{
    size_t start = 0;
    while (start < setting.size())
    {
        // Without a further ';' find gives npos, which min turns into the end of the setting.
        // "A=1;;B" yields {A, "1"} and {B, ""}; the empty piece between the separators is skipped.
        const size_t end = std::min(setting.find(';', start), setting.size());
        const std::string entry = setting.substr(start, end - start);
        if (!entry.empty())
        {
            // Only the first '=' splits, so "M=a=b" has the text "a=b". An entry such as "=x" has
            // an empty message and therefore sends nothing.
            const size_t equals = entry.find('=');
            state.answers.push_back(equals == std::string::npos ? Answer{entry, ""} : Answer{entry.substr(0, equals), entry.substr(equals + 1)});
        }
        start = end + 1;
    }
}

// The player's answers, read once from the environment on the first
// operation; the caller holds the lock.
void LoadSettingOnce(PickerState& state)
{
    if (state.loadedSetting)
        return;
    // Set even if the variable does not exist, so it is looked up once at most. Its answers are
    // appended, so those queued before the first operation are used first.
    state.loadedSetting = true;
    if (const char* setting = std::getenv("VELTO_PICKER_ANSWERS"); setting != nullptr)
        AppendAnswers(state, setting);
}

// Copies each file into the outbox's export folder by its file name; the
// number copied.
int CopyIntoExportFolder(const std::vector<std::string>& paths)
{
    const std::string outbox = sharebridge::GetOutboxFolder();
    if (outbox.empty())
    {
        sharekit::ReportShareError("The document picker has no outbox folder; nothing is exported.");
        return 0;
    }
    const std::filesystem::path folder = std::filesystem::path(outbox) / kExportFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int copied = 0;
    for (const std::string& path : paths)
    {
        const std::string name = shareoutbox::SafeFileName(path);
        if (name.empty())
        {
            sharekit::ReportShareError(("The document picker cannot export '" + path + "': it names no file.").c_str());
            continue;
        }
        // Two paths with the same file name end up as one file holding the later content, yet both
        // are counted.
        if (std::filesystem::copy_file(path, folder / name, std::filesystem::copy_options::overwrite_existing, error))
            ++copied;
        else
            sharekit::ReportShareError(("The document picker could not export '" + path + "'.").c_str());
    }
    return copied;
}

// Whether an operation is open, or its answer was sent and the messages sent
// still wait for their delivery (which then hands the answer over).
bool IsOpenOrAnswering(PickerState& state)
{
    // Busy is read first. The thread marks the answer as sent before it clears busy, so whoever
    // reads 0 here also sees that mark.
    if (state.busy.load() != 0)
        return true;
    if (!state.answerSent.load())
        return false;
    // The count covers whatever messages the service has waiting, not just the answer, so the
    // picker stays busy until it reaches 0. Without such a service the mark is dropped at once.
    const auto waiting = sharepicker::GetDocumentPickerMessageServices().waiting;
    if (waiting != nullptr && waiting() > 0)
        return true;
    state.answerSent.store(false);
    return false;
}

// Opens an operation: busy until its answer is sent on the picker's thread
// and delivered.
// `fallback` gives the answer when none is programmed; `work` runs first on
// that thread.
template <class Work> void Open(Answer fallback, Work work)
{
    PickerState& state = Picker();
    std::lock_guard<std::mutex> lock(state.lock);
    LoadSettingOnce(state);
    // One operation at a time: a call made while another is open returns without using up an
    // answer or sending a message.
    if (state.busy.load() != 0)
        return;
    bool programmed = !state.answers.empty();
    Answer answer = programmed ? state.answers.front() : fallback;
    if (programmed)
        state.answers.pop_front();
    // The last answer was delivered: the caller's helper took a new
    // operation only after it.
    state.answerSent.store(false);
    // Set before the thread starts, so a caller that asks PickerIsBusy right after opening already
    // gets 1.
    state.busy.store(1);
    const int delay = state.delayMilliseconds;
    state.threads.emplace_back(
        [answer = std::move(answer), programmed, delay, work = std::move(work)]() mutable
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            // The work runs even when an answer was programmed, so an export still copies its
            // files; only the text it computes is then ignored.
            const std::string computed = work();
            // An export that copied one of two files computes "1", which replaces the fallback
            // "0". A pick computes an empty text and keeps its fallback.
            if (!programmed && !computed.empty())
                answer.text = computed;
            if (!answer.message.empty())
            {
                Send(sharenames::kFilePickerHelperObject, answer.message.c_str(), answer.text);
                Picker().answerSent.store(true);
            }
            // Must come last. Cleared before answerSent is set, it would let a poll in between see
            // a closed picker although the answer is on its way.
            Picker().busy.store(0);
        });
}

// Expects the extension without its dot and compares it exactly, including case.
const char* TypeOfExtension(const std::string& extension)
{
    static const struct
    {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {"png", "public.png"},         {"jpg", "public.jpeg"},     {"jpeg", "public.jpeg"},
        {"gif", "com.compuserve.gif"}, {"txt", "public.plain-text"}, {"json", "public.json"},
        {"mov", "com.apple.quicktime-movie"}, {"mp4", "public.mpeg-4"}, {"pdf", "com.adobe.pdf"},
        {"zip", "public.zip-archive"},
    };
    for (const auto& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return kGenericDataType;
}

// Allocated with malloc because the receiver releases it with free(). Gives null when the
// allocation fails.
char* CopyText(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

void WriteSheet(const std::vector<std::string>& paths, const std::string& subject, const std::string& text, const std::string& link)
{
    const std::string outbox = sharebridge::GetOutboxFolder();
    if (outbox.empty())
    {
        sharekit::ReportShareError("The share sheet has no outbox folder; nothing is shared.");
        return;
    }
    std::filesystem::path folder;
    if (!shareoutbox::MakeNumberedFolder(outbox, "sheet", folder))
    {
        sharekit::ReportShareError(("The share sheet could not make a folder in '" + outbox + "'.").c_str());
        return;
    }
    std::ofstream manifest(folder / "payload.txt");
    manifest << "sheet\n"
             << "subject " << shareoutbox::EscapeLine(subject) << '\n'
             << "text " << shareoutbox::EscapeLine(text) << '\n'
             << "link " << shareoutbox::EscapeLine(link) << '\n';
    int index = 0;
    for (const std::string& path : paths)
    {
        // The number follows the position in the list, not the files copied: for a.png, an
        // unreadable file and c.txt, the folder gets item_1.png and item_3.txt, and the manifest
        // names just those two.
        const std::string name = "item_" + std::to_string(++index) + std::filesystem::path(path).extension().string();
        std::error_code error;
        if (std::filesystem::copy_file(path, folder / name, error))
            manifest << "file " << name << '\n';
        else
            sharekit::ReportShareError(("The share sheet could not read the file '" + path + "'; it is left out.").c_str());
    }
}
} // namespace

extern "C" {
// The type identifiers are not used. Unless an answer is queued, the pick ends as cancelled after
// the delay.
void PickerPickFiles(const char* const*, int32_t)
{
    Open({sharenames::kOnOperationCancelled, ""}, [] { return std::string(); });
}

void PickerPickMultipleFiles(const char* const*, int32_t)
{
    Open({sharenames::kOnOperationCancelled, ""}, [] { return std::string(); });
}

void PickerExportFiles(const char* const* paths, int32_t count)
{
    // The paths are copied into the lambda because the array belongs to the caller and the thread
    // reads them after this call has returned.
    Open({sharenames::kOnFilesExported, "0"}, [files = Texts(paths, count)] { return std::string(CopyIntoExportFolder(files) > 0 ? "1" : "0"); });
}

int32_t PickerCanPickMultipleFiles()
{
    PickerState& state = Picker();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.canPickMultiple ? 1 : 0;
}

int32_t PickerIsBusy()
{
    return IsOpenOrAnswering(Picker()) ? 1 : 0;
}

char* PickerConvertExtension(const char* extension)
{
    if (extension == nullptr)
        return nullptr;
    // One leading dot is dropped: ".png" becomes "png" and gives "public.png", while an empty text
    // or a lone "." gives "public.data".
    std::string key = extension;
    if (!key.empty() && key.front() == '.')
        key.erase(0, 1);
    return CopyText(TypeOfExtension(key));
}

void ShareSheetShare(const char* const* paths, int32_t count, const char* subject, const char* text, const char* link)
{
    // Null texts become empty ones here, since a std::string must not be built from a null
    // pointer.
    WriteSheet(Texts(paths, count), subject != nullptr ? subject : "", text != nullptr ? text : "", link != nullptr ? link : "");
    int result;
    std::string target;
    {
        // The answer is copied out so that the lock is free before sending; a sender that calls
        // back into this picker would otherwise block on it.
        PickerState& state = Picker();
        std::lock_guard<std::mutex> lock(state.lock);
        result = state.shareResult;
        target = state.shareTarget;
    }
    // The result digit and target are joined without a separator, so the default answer is
    // "1com.velto.outbox". Values other than 1 and 2 send nothing.
    if (result == 1)
        Send(sharenames::kShareResultHelperObject, sharenames::kOnShareCompleted, "1" + target);
    else if (result == 2)
        Send(sharenames::kShareResultHelperObject, sharenames::kOnShareCompleted, "2");
}
}

namespace sharepicker
{
// Used by the next operation to open; one already open took its answer when it started.
void QueueAnswer(const std::string& message, const std::string& text)
{
    PickerState& state = Picker();
    std::lock_guard<std::mutex> lock(state.lock);
    state.answers.push_back({message, text});
}

void QueueAnswersFromSetting(const std::string& setting)
{
    PickerState& state = Picker();
    std::lock_guard<std::mutex> lock(state.lock);
    AppendAnswers(state, setting);
}

void SetAnswerDelayMilliseconds(int milliseconds)
{
    PickerState& state = Picker();
    std::lock_guard<std::mutex> lock(state.lock);
    // A negative delay counts as 0. An operation already open keeps the delay it copied.
    state.delayMilliseconds = milliseconds < 0 ? 0 : milliseconds;
}

void SetCanPickMultipleFiles(bool can)
{
    PickerState& state = Picker();
    std::lock_guard<std::mutex> lock(state.lock);
    state.canPickMultiple = can;
}

void WaitForAnswers()
{
    std::vector<std::thread> threads;
    {
        PickerState& state = Picker();
        std::lock_guard<std::mutex> lock(state.lock);
        // The threads are taken out under the lock but joined without it, so a sender running on
        // one of them can still use the picker. Operations opened after the swap are not waited
        // for.
        threads.swap(state.threads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Unlike the queued answers this one is not used up: it holds for each later share until it is set
// again or reset.
void SetShareSheetAnswer(int result, const std::string& target)
{
    PickerState& state = Picker();
    std::lock_guard<std::mutex> lock(state.lock);
    state.shareResult = result;
    state.shareTarget = target;
}

void Reset()
{
    // Comes before the lock, which WaitForAnswers takes itself and which is not recursive. It also
    // keeps a running thread from setting answerSent after it was cleared below.
    WaitForAnswers();
    PickerState& state = Picker();
    std::lock_guard<std::mutex> lock(state.lock);
    state.answers.clear();
    state.answerSent.store(false);
    state.delayMilliseconds = kDefaultAnswerDelayMilliseconds;
    state.canPickMultiple = true;
    // Left as loaded, so operations after a reset start from an empty queue and do not read the
    // environment variable.
    state.loadedSetting = true;
    state.shareResult = 1;
    state.shareTarget = kDefaultShareTarget;
}
} // namespace sharepicker
