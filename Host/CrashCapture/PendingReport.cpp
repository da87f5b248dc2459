/*
 * Converts a PendingReport to and from its protobuf-c bytes. Encoding builds a temporary tree of C
 * structs that borrow the report's strings and frame arrays, then packs that tree into one buffer.
 * Parsing unpacks the bytes into a heap tree, copies its contents into the report and frees the
 * tree, so the result doesn't depend on the input buffer. The encoder stores the format version,
 * and the parser checks it before it copies a field.
 */
#include "Host/CrashCapture/PendingReport.h"

#include "PendingReport.pb-c.h"

namespace crashcapture
{
namespace
{
// The generated structs hold plain `char*`, though packing only reads through them. The pointer is
// borrowed: the string must outlive the packing and stay unchanged. Since the field is a C string,
// a text with an embedded zero byte is stored only up to that byte.
char* Text(const std::string& text)
{
    return const_cast<char*>(text.c_str());
}

// Constructing a std::string from a null pointer is undefined, so a null text becomes an empty
// one.
std::string Copy(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}
} // namespace

std::vector<uint8_t> EncodePendingReport(const PendingReport& report)
{
    Crashcapture__Signal signal = CRASHCAPTURE__SIGNAL__INIT;
    signal.name = Text(report.signalName);
    signal.code = Text(report.signalCode);
    signal.address = report.signalAddress;

    // The vector gets its final size up front because `threadPointers` keeps addresses of its
    // elements; growing it later would move them and leave those pointers dangling. The images,
    // logs and metadata below follow the same pattern.
    std::vector<Crashcapture__Thread> threads(report.threads.size());
    std::vector<Crashcapture__Thread*> threadPointers;
    for (size_t i = 0; i < threads.size(); ++i)
    {
        // The init call sets the message descriptor that packing relies on, so it has to come
        // before the fields are filled: it resets the whole struct.
        crashcapture__thread__init(&threads[i]);
        threads[i].number = report.threads[i].number;
        threads[i].crashed = report.threads[i].crashed;
        threads[i].n_frames = report.threads[i].frames.size();
        threads[i].frames = const_cast<uint64_t*>(report.threads[i].frames.data());
        threadPointers.push_back(&threads[i]);
    }
    std::vector<Crashcapture__Image> images(report.images.size());
    std::vector<Crashcapture__Image*> imagePointers;
    for (size_t i = 0; i < images.size(); ++i)
    {
        crashcapture__image__init(&images[i]);
        images[i].name = Text(report.images[i].name);
        images[i].uuid = Text(report.images[i].uuid);
        images[i].base_address = report.images[i].base;
        images[i].size = report.images[i].size;
        imagePointers.push_back(&images[i]);
    }
    // Filled in even when the report has no exception; `hasManagedException` decides further down
    // whether it is attached.
    Crashcapture__ManagedException exception = CRASHCAPTURE__MANAGED_EXCEPTION__INIT;
    exception.type = Text(report.managedException.type);
    exception.message = Text(report.managedException.message);
    exception.stack_trace = Text(report.managedException.stackTrace);
    std::vector<Crashcapture__LogMessage> logs(report.logMessages.size());
    std::vector<Crashcapture__LogMessage*> logPointers;
    for (size_t i = 0; i < logs.size(); ++i)
    {
        crashcapture__log_message__init(&logs[i]);
        logs[i].message = Text(report.logMessages[i].message);
        logs[i].timestamp = report.logMessages[i].timestamp;
        logs[i].frame = report.logMessages[i].frame;
        logs[i].type = report.logMessages[i].type;
        logPointers.push_back(&logs[i]);
    }
    std::vector<Crashcapture__Metadata> metadata(report.userMetadata.size());
    std::vector<Crashcapture__Metadata*> metadataPointers;
    for (size_t i = 0; i < metadata.size(); ++i)
    {
        crashcapture__metadata__init(&metadata[i]);
        metadata[i].key = Text(report.userMetadata[i].first);
        metadata[i].value = Text(report.userMetadata[i].second);
        metadataPointers.push_back(&metadata[i]);
    }

    Crashcapture__Report stored = CRASHCAPTURE__REPORT__INIT;
    stored.format_version = kPendingReportFormatVersion;
    stored.signal = &signal;
    stored.n_threads = threadPointers.size();
    stored.threads = threadPointers.data();
    stored.n_images = imagePointers.size();
    stored.images = imagePointers.data();
    // A null pointer leaves the submessage out of the bytes. The parser tells "no exception" from
    // "an exception with empty texts" by that absence.
    stored.managed_exception = report.hasManagedException ? &exception : nullptr;
    stored.n_log_messages = logPointers.size();
    stored.log_messages = logPointers.data();
    stored.n_user_metadata = metadataPointers.size();
    stored.user_metadata = metadataPointers.data();

    // Packing does no bounds check of its own, so the buffer must be sized from this same tree,
    // with nothing changed between the two calls.
    std::vector<uint8_t> bytes(crashcapture__report__get_packed_size(&stored));
    crashcapture__report__pack(&stored, bytes.data());
    return bytes;
}

bool ParsePendingReport(const void* data, size_t size, PendingReport& report, std::string& error)
{
    // Clearing first means that a reused object keeps nothing from an earlier call, and a refused
    // input leaves an empty report.
    report = PendingReport();
    // Checked before unpacking, so an oversized input costs no allocation for its contents. The
    // limit itself is accepted: 67108864 bytes go on to the unpacking, 67108865 are refused.
    if (size > kMaxPendingReportBytes)
    {
        error = "the file is larger than any pending report (" + std::to_string(size) + " bytes)";
        return false;
    }
    // The null allocator selects the library's default one. From here on this function owns the
    // tree, and each return below has to free it with the same allocator.
    Crashcapture__Report* stored = crashcapture__report__unpack(nullptr, size, static_cast<const uint8_t*>(data));
    if (stored == nullptr)
    {
        error = "the data is no pending crash report (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (stored->format_version != kPendingReportFormatVersion)
    {
        // The description reads the version out of the tree, so it must be built before the tree
        // is freed.
        error = "unknown pending report format version " + std::to_string(stored->format_version);
        crashcapture__report__free_unpacked(stored, nullptr);
        return false;
    }
    report.signalName = Copy(stored->signal->name);
    report.signalCode = Copy(stored->signal->code);
    report.signalAddress = stored->signal->address;
    report.threads.resize(stored->n_threads);
    for (size_t i = 0; i < stored->n_threads; ++i)
    {
        const Crashcapture__Thread& thread = *stored->threads[i];
        report.threads[i].number = thread.number;
        report.threads[i].crashed = thread.crashed != 0;
        // The frames are copied because their array belongs to the tree, which is freed at the
        // end.
        report.threads[i].frames.assign(thread.frames, thread.frames + thread.n_frames);
    }
    report.images.resize(stored->n_images);
    for (size_t i = 0; i < stored->n_images; ++i)
    {
        const Crashcapture__Image& image = *stored->images[i];
        // The values are matched by position, so their order must follow the declaration order in
        // `Image`; `base` and `size` share a type and would swap without a compile error.
        report.images[i] = {Copy(image.name), Copy(image.uuid), image.base_address, image.size};
    }
    if (stored->managed_exception != nullptr)
    {
        report.hasManagedException = true;
        report.managedException = {Copy(stored->managed_exception->type), Copy(stored->managed_exception->message),
                                   Copy(stored->managed_exception->stack_trace)};
    }
    report.logMessages.resize(stored->n_log_messages);
    for (size_t i = 0; i < stored->n_log_messages; ++i)
    {
        const Crashcapture__LogMessage& log = *stored->log_messages[i];
        report.logMessages[i] = {Copy(log.message), log.timestamp, log.frame, log.type};
    }
    // Appending works because the report was reset above. Order and repeated keys are kept as
    // stored.
    for (size_t i = 0; i < stored->n_user_metadata; ++i)
        report.userMetadata.emplace_back(Copy(stored->user_metadata[i]->key), Copy(stored->user_metadata[i]->value));
    crashcapture__report__free_unpacked(stored, nullptr);
    return true;
}
} // namespace crashcapture
