/*
 * Collects payloads in memory under integer handles and writes each one to a numbered outbox
 * folder when it is committed. A create call stores a payload in the map of BridgeState, the add
 * calls append items to it, and ShareBridgeCommit takes it out, writes it on the calling thread
 * and then starts a thread for the completion. One lock guards the map, the outbox path and the
 * thread list, but it is released while files are written and while completions run.
 */
#include "Host/Share/ShareBridge.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Host/Share/ShareLog.h"
#include "Host/Share/ShareOutbox.h"
#include "Host/iOS/FrameSink.h"

namespace
{
enum class PayloadKind
{
    Share,
    Save,
    Print,
};

// The add functions fill this with positional braces, so a field added or moved here must be
// matched there.
struct PayloadItem
{
    enum class Kind
    {
        Text,
        Image,
        Media,
    } kind;
    std::string text; // the text, or the media file's path
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
};

struct Payload
{
    PayloadKind kind = PayloadKind::Share;
    std::string subject;
    // Tells a null album from an empty one: null writes no album line, while an empty name still
    // writes one.
    bool hasAlbum = false;
    std::string album;
    bool greyscale = false;
    bool landscape = false;
    ShareBridgeCompletionFunction completion = nullptr;
    intptr_t context = 0;
    std::vector<PayloadItem> items;
};

struct BridgeState
{
    std::mutex lock;
    // Owns each payload from its creation until its commit.
    std::map<intptr_t, std::unique_ptr<Payload>> payloads;
    // Counts up and does not go back, so the handle of a committed payload finds nothing instead
    // of a newer payload.
    intptr_t nextHandle = 1;
    std::string outbox;
    std::vector<std::thread> completions;
};

// Allocated once and not destroyed, because destroying a completion thread that was not joined
// would terminate the process at exit.
BridgeState& Bridge()
{
    static BridgeState* state = new BridgeState();
    return *state;
}

intptr_t AddPayload(std::unique_ptr<Payload> payload)
{
    BridgeState& state = Bridge();
    std::lock_guard<std::mutex> lock(state.lock);
    const intptr_t handle = state.nextHandle++;
    state.payloads.emplace(handle, std::move(payload));
    return handle;
}

// Runs the change under the lock, so a commit cannot take the payload away halfway. The change
// must not call a function that takes the same lock. An unknown handle is ignored.
template <class F> void WithPayload(intptr_t handle, F&& change)
{
    BridgeState& state = Bridge();
    std::lock_guard<std::mutex> lock(state.lock);
    auto found = state.payloads.find(handle);
    if (found != state.payloads.end())
        change(*found->second);
}

// Rows arrive from the bottom up; the PNG writer takes them from the top.
bool WritePNG(const std::filesystem::path& path, const PayloadItem& image)
{
    ios::FrameImage upright;
    upright.width = image.width;
    upright.height = image.height;
    const size_t stride = static_cast<size_t>(image.width) * 4;
    upright.pixels.reserve(image.rgba.size());
    // For a 2 x 2 image the stride is 8: row 1 copies bytes 8 to 15 first, then row 0 copies bytes
    // 0 to 7. This relies on rgba holding width x height x 4 bytes, as ShareBridgeAddImage stores
    // it.
    for (int32_t row = image.height - 1; row >= 0; --row)
        upright.pixels.insert(upright.pixels.end(), image.rgba.begin() + static_cast<ptrdiff_t>(row * stride),
                              image.rgba.begin() + static_cast<ptrdiff_t>((row + 1) * stride));
    return ios::WritePng(path.string(), upright);
}

// The name serves both as the folder's name prefix and as the first line of the manifest.
const char* KindName(PayloadKind kind)
{
    switch (kind)
    {
        case PayloadKind::Share:
            return "share";
        case PayloadKind::Save:
            return "save";
        case PayloadKind::Print:
            return "print";
    }
    return "share";
}

// Called without the bridge's lock on a payload that has already left the map, so slow file work
// does not hold up other calls.
void WritePayload(const Payload& payload, const std::string& outbox)
{
    if (outbox.empty())
    {
        sharekit::ReportShareError("The share bridge has no outbox folder; the payload is dropped.");
        return;
    }
    std::filesystem::path folder;
    if (!shareoutbox::MakeNumberedFolder(outbox, KindName(payload.kind), folder))
    {
        sharekit::ReportShareError(("The share bridge could not make a payload folder in '" + outbox + "'.").c_str());
        return;
    }
    std::ofstream manifest(folder / "payload.txt");
    manifest << KindName(payload.kind) << '\n';
    if (payload.kind == PayloadKind::Share)
        manifest << "subject " << shareoutbox::EscapeLine(payload.subject) << '\n';
    if (payload.kind == PayloadKind::Save && payload.hasAlbum)
        manifest << "album " << shareoutbox::EscapeLine(payload.album) << '\n';
    if (payload.kind == PayloadKind::Print)
        manifest << "greyscale " << (payload.greyscale ? 1 : 0) << '\n' << "landscape " << (payload.landscape ? 1 : 0) << '\n';
    int index = 0;
    for (const PayloadItem& item : payload.items)
    {
        // The number counts items, including those that fail. A text, an unreadable video and an
        // image give item_1.txt and item_3.png, with no manifest line for the second.
        const std::string stem = "item_" + std::to_string(++index);
        switch (item.kind)
        {
            case PayloadItem::Kind::Text:
            {
                // The temporary stream closes at the end of this statement, before the manifest
                // names the file. Binary mode keeps the line ends as they were given.
                std::ofstream(folder / (stem + ".txt"), std::ios::binary) << item.text;
                manifest << "text " << stem << ".txt\n";
                break;
            }
            case PayloadItem::Kind::Image:
            {
                if (WritePNG(folder / (stem + ".png"), item))
                    manifest << "image " << stem << ".png\n";
                else
                    sharekit::ReportShareError(("The share bridge could not write an image into '" + folder.string() + "'.").c_str());
                break;
            }
            case PayloadItem::Kind::Media:
            {
                // Keeps the extension of the source file; a path without one gives just the stem.
                const std::string name = stem + std::filesystem::path(item.text).extension().string();
                std::error_code error;
                if (std::filesystem::copy_file(item.text, folder / name, error))
                    manifest << "media " << name << '\n';
                else
                    sharekit::ReportShareError(("The share bridge could not read the media file '" + item.text + "'; it is left out.").c_str());
                break;
            }
        }
    }
}
} // namespace

extern "C" {
intptr_t ShareBridgeCreateSharePayload(const char* subject, ShareBridgeCompletionFunction completion, intptr_t context)
{
    auto payload = std::make_unique<Payload>();
    payload->kind = PayloadKind::Share;
    // A null subject is stored as an empty text.
    payload->subject = subject != nullptr ? subject : "";
    payload->completion = completion;
    payload->context = context;
    return AddPayload(std::move(payload));
}

intptr_t ShareBridgeCreateSavePayload(const char* album, ShareBridgeCompletionFunction completion, intptr_t context)
{
    auto payload = std::make_unique<Payload>();
    payload->kind = PayloadKind::Save;
    payload->hasAlbum = album != nullptr;
    payload->album = album != nullptr ? album : "";
    payload->completion = completion;
    payload->context = context;
    return AddPayload(std::move(payload));
}

intptr_t ShareBridgeCreatePrintPayload(bool greyscale, bool landscape, ShareBridgeCompletionFunction completion, intptr_t context)
{
    auto payload = std::make_unique<Payload>();
    payload->kind = PayloadKind::Print;
    payload->greyscale = greyscale;
    payload->landscape = landscape;
    payload->completion = completion;
    payload->context = context;
    return AddPayload(std::move(payload));
}

void ShareBridgeAddText(intptr_t handle, const char* text)
{
    if (text == nullptr)
        return;
    WithPayload(handle, [&](Payload& payload) { payload.items.push_back({PayloadItem::Kind::Text, text, {}, 0, 0}); });
}

void ShareBridgeAddImage(intptr_t handle, const uint8_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    // Widened before multiplying: 30000 x 30000 x 4 is 3600000000, too large for int32_t but not
    // for a 64-bit size_t. The caller's buffer must hold this many bytes.
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    WithPayload(handle, [&](Payload& payload)
                { payload.items.push_back({PayloadItem::Kind::Image, {}, std::vector<uint8_t>(pixels, pixels + size), width, height}); });
}

void ShareBridgeAddMedia(intptr_t handle, const char* path)
{
    if (path == nullptr)
        return;
    // Only the path is stored, so the file has to remain in place until the commit.
    WithPayload(handle, [&](Payload& payload) { payload.items.push_back({PayloadItem::Kind::Media, path, {}, 0, 0}); });
}

void ShareBridgeCommit(intptr_t handle)
{
    BridgeState& state = Bridge();
    std::unique_ptr<Payload> payload;
    std::string outbox;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        auto found = state.payloads.find(handle);
        if (found == state.payloads.end())
            return;
        // Moving the payload out and erasing its entry under one lock lets a handle be committed
        // once; a second commit returns early, without writing or completing.
        payload = std::move(found->second);
        state.payloads.erase(found);
        // Copied here, so a folder set during the write applies only to later commits.
        outbox = state.outbox;
    }
    WritePayload(*payload, outbox);
    // The completion receives only the context, so it also runs when items could not be written
    // and cannot tell the difference.
    if (payload->completion == nullptr || payload->context == 0)
        return;
    std::lock_guard<std::mutex> lock(state.lock);
    // Function and context are captured by value because the payload is freed when this call
    // returns, possibly before the thread runs.
    state.completions.emplace_back([completion = payload->completion, context = payload->context] { completion(context); });
}
}

namespace sharebridge
{
void SetOutboxFolder(const std::string& folder)
{
    BridgeState& state = Bridge();
    std::lock_guard<std::mutex> lock(state.lock);
    state.outbox = folder;
}

// Returns a copy made under the lock, so an export on the picker's thread can use it while another
// thread sets a new folder.
std::string GetOutboxFolder()
{
    BridgeState& state = Bridge();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.outbox;
}

void WaitForCommits()
{
    std::vector<std::thread> completions;
    {
        BridgeState& state = Bridge();
        std::lock_guard<std::mutex> lock(state.lock);
        // Swapped out so the joins happen without the lock: a completion may itself create or
        // commit a payload, which needs it. Threads started by such commits land in the new list
        // and are left for the next call.
        completions.swap(state.completions);
    }
    for (std::thread& completion : completions)
        completion.join();
}
} // namespace sharebridge
