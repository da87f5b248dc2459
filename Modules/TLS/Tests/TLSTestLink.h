#pragma once

// An in-process connection for the TLS tests: two byte queues between a
// client and a server context.

#include <cstdint>
#include <deque>

#include "Modules/TLS/TLSInterface.h"

namespace tls_test
{
// Both ends of an in-process connection: what one end writes, the other
// reads; an empty direction would block.
struct MemoryLink
{
    std::deque<uint8_t> toServer;
    std::deque<uint8_t> toClient;
    struct End
    {
        std::deque<uint8_t>* in;
        std::deque<uint8_t>* out;
        // The transport has ended: reads answer 0 bytes.
        bool ended = false;
    };
    End client{&toClient, &toServer};
    End server{&toServer, &toClient};

    MemoryLink() = default;
    MemoryLink(const MemoryLink&) = delete;
    MemoryLink& operator=(const MemoryLink&) = delete;
    void Reset()
    {
        toServer.clear();
        toClient.clear();
        client.ended = false;
        server.ended = false;
    }

    static size_t ReadEnd(void* data, uint8_t* buffer, size_t length, TlsErrorState* state)
    {
        End& end = *static_cast<End*>(data);
        if (end.in->empty() && end.ended)
            return 0;
        if (end.in->empty())
        {
            GetTlsInterface().RaiseError(state, kTlsErrorWouldBlock);
            return 0;
        }
        size_t n = 0;
        for (; n < length && !end.in->empty(); ++n)
        {
            buffer[n] = end.in->front();
            end.in->pop_front();
        }
        return n;
    }
    static size_t WriteEnd(void* data, const uint8_t* bytes, size_t length, TlsErrorState*)
    {
        End& end = *static_cast<End*>(data);
        end.out->insert(end.out->end(), bytes, bytes + length);
        return length;
    }
    TlsCallbacks ClientCallbacks() { return {&ReadEnd, &WriteEnd, &client}; }
    TlsCallbacks ServerCallbacks() { return {&ReadEnd, &WriteEnd, &server}; }
};

} // namespace tls_test
