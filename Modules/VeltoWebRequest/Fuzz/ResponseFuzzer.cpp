// Fuzz target of the response side as the HTTP transport fills it: the
// input is a script of the shell connection's callbacks (status, headers,
// the end of the headers with an announced length, body pieces, a failure,
// the end), played into a TransportiPhone over a buffer download handler.
// Whatever the script, the transmission completes at most once, the body
// holds no more than the bytes delivered, progress stays within 0 to 1, and
// a status of 400 or more reads as an HTTP error.
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
// The enumerator order is part of the input format: the loop takes a script byte modulo kOpCount,
// so with six operations byte 6 plays kStatus again. Moving or adding entries gives stored corpus
// files another meaning.
enum Op : uint8_t
{
    kStatus,
    kHeader,
    kHeadersDone,
    kData,
    kError,
    kFinished,
    kOpCount,
};

int s_Connection;
// Hands out the address of a dummy, which gives the transport a non-null handle with nothing
// behind it.
void* Create(void*, const char*, const WebConnectionHeader*, size_t, const char*)
{
    return &s_Connection;
}
// Starts nothing, so the callbacks come from the script alone and in its order.
void Start(void*, const void*, size_t, void*, int64_t, bool) {}
void Ignore(void*) {}

struct Completions : TransportCompletion
{
    void OnTransportComplete(int64_t) override { ++count; }
    int count = 0;
};

void WriteResponseSeeds(const char* folder)
{
    // Copies the string with its NUL, which is the terminator Reader::Text looks for.
    auto text = [](std::vector<uint8_t>& bytes, const char* s) { bytes.insert(bytes.end(), s, s + std::strlen(s) + 1); };
    std::vector<uint8_t> ok = {kStatus, 200, 0, kHeader};
    text(ok, "Content-Length");
    text(ok, "5");
    ok.insert(ok.end(), {kHeadersDone, 5, 0, 0, 0, kData, 5, 'h', 'e', 'l', 'l', 'o', kFinished});
    WriteFuzzSeed(folder, "ok", ok);
    // Status bytes are read low first: 0x2e and 1 give 46 + 256 = 302.
    std::vector<uint8_t> redirect = {kStatus, 0x2e, 1, kHeader};
    text(redirect, "Location");
    text(redirect, "http://127.0.0.1/next");
    redirect.insert(redirect.end(), {kHeadersDone, 0, 0, 0, 0, kData, 2, 'n', 'o', kFinished});
    WriteFuzzSeed(folder, "redirect", redirect);
    // The header names a length beyond 32 bits while the announced one is 0xffffffff and three
    // bytes arrive, followed by a failure and an end, so lengths that disagree and a second ending
    // are both covered.
    std::vector<uint8_t> huge = {kStatus, 200, 0, kHeader};
    text(huge, "content-length");
    text(huge, "1099511627776");
    huge.insert(huge.end(), {kHeadersDone, 0xff, 0xff, 0xff, 0xff, kData, 3, 'a', 'b', 'c', kError, 0x0c, 0xfc, kFinished});
    WriteFuzzSeed(folder, "huge", huge);
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    // Past the end it yields 0, so a script cut off in the middle of an operation still plays
    // through.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Text()
    {
        std::string text;
        while (at < size && data[at] != 0)
            text.push_back(static_cast<char>(data[at++]));
        // Steps over the NUL. On text that runs to the end of the input this leaves at beyond
        // size, which More, Byte and Text tolerate because they compare with "<".
        ++at;
        return text;
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteResponseSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the fake shell is installed at the first input and stays for the later ones.
    static Seam<WebConnectionFunctions>::ScopedOverride s_Shell{WebConnectionFunctions{&Create, &Start, &Ignore, &Ignore}};
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    {
        // The inner scope destroys the transport before the response and completions it was given
        // pointers to, and all of them before the handler is released below.
        StatusHelper response;
        Completions completions;
        TransportiPhone transport;
        TransportRequestData request;
        request.url = "http://127.0.0.1/";
        request.downloadHandler = handler;
        request.response = &response;
        request.request = &completions;
        if (transport.Send(request) != 0)
            __builtin_trap();
        Reader reader{data, size};
        uint64_t delivered = 0;
        while (reader.More())
        {
            switch (reader.Byte() % kOpCount)
            {
                case kStatus:
                {
                    // Read in a statement of its own, because the operands of "|" have no fixed
                    // evaluation order and the two bytes could otherwise swap.
                    const int64_t low = reader.Byte();
                    transport.OnResponseStatus(low | (int64_t(reader.Byte()) << 8));
                    break;
                }
                case kHeader:
                {
                    const std::string name = reader.Text();
                    const std::string value = reader.Text();
                    transport.OnResponseHeader(name.c_str(), value.c_str());
                    break;
                }
                case kHeadersDone:
                {
                    uint32_t length = 0;
                    // Little-endian: 5, 0, 0, 0 announces 5 bytes. The cast keeps the top byte
                    // from being shifted into the sign of an int.
                    for (int i = 0; i < 4; ++i)
                        length |= uint32_t(reader.Byte()) << (8 * i);
                    transport.OnResponseHeadersDone(length);
                    break;
                }
                case kData:
                {
                    size_t length = reader.Byte();
                    // Cuts the piece to what is left, so a claimed 255 with 3 bytes remaining
                    // delivers 3. The subtraction cannot wrap, since at is at most size after
                    // Byte.
                    if (length > reader.size - reader.at)
                        length = reader.size - reader.at;
                    transport.OnReceiveData(reader.data + reader.at, length, length);
                    reader.at += length;
                    // Counts what was offered, even if the handler refused it, so it is an upper
                    // bound for the stored body.
                    delivered += length;
                    break;
                }
                case kError:
                {
                    const int64_t low = reader.Byte();
                    // Errors are passed as zero or negative: bytes 0x0c and 0xfc give -(12 + 252 *
                    // 256) = -64524.
                    transport.OnConnectionError(-(low | (int64_t(reader.Byte()) << 8)));
                    break;
                }
                default:
                    transport.OnConnectionFinished();
                    break;
            }
            // Checked after each operation, so the trap fires at the step that completed a second
            // time.
            if (completions.count > 1)
                __builtin_trap();
        }
        if (handler->GetDataLength() > delivered)
            __builtin_trap();
        const float progress = handler->GetProgress();
        // Written as a negated range so that a NaN, which fails both comparisons, traps too.
        if (!(progress >= 0.0f && progress <= 1.0f))
            __builtin_trap();
        if (response.GetStatusCode() >= 400 && transport.GetResponseResult() != kWebErrorGenericHttpError)
            __builtin_trap();
        transport.ReleaseConnection();
    }
    handler->Release();
    return 0;
}
