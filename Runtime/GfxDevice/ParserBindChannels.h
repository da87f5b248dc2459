#pragma once

#include <cstdint>

#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The messages of the shader parser, in the order they were found.
using ShaderParserErrorList = dynamic_array<core::string>;

// Whether a vertex channel may feed a program input: both 0, target -1,
// target 13..28, (1,1), (2,2), (3,3), or source 4..11 with target 4..12.
// Otherwise "Invalid channel binding (%d to %d)" joins the errors (when a
// list is given) and the answer is false.
bool ValidateChannelBinding(int32_t source, int32_t target, ShaderParserErrorList* errors);

// Which vertex channel feeds which program input, as shader programs store
// it. A number is kept as an int32 but stored as one signed byte ("SInt8"):
// only its low byte is written, and it is read back sign-extended.
struct ShaderBindChannel
{
    int32_t source = -1;
    int32_t target = -1;

    static const char* GetTypeString() { return "ShaderBindChannel"; }
    static constexpr size_t kSerializedMinimumSize = 2;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferAsSInt8(transfer, source, "source");
        TransferAsSInt8(transfer, target, "target");
    }

    template <class TransferFunction> static void TransferAsSInt8(TransferFunction& transfer, int32_t& value, const char* name)
    {
        signed char stored = static_cast<signed char>(value);
        transfer.Transfer(stored, name);
        if constexpr (TransferFunction::kIsReading)
        {
            if (transfer.DidReadLastField())
                value = stored;
        }
    }
};

// The bindings of one program and the set of bound sources (bit s: vertex
// channel s feeds the program).
struct ParserBindChannels
{
    dynamic_array<ShaderBindChannel> m_Channels{kMemShader};
    int32_t m_SourceMap = 0;

    // Binds without checking the pair: a target other than -1 takes the
    // source in the channel that has it already, or gets a new channel; in
    // every case the source's bit is set.
    void Bind(int32_t source, int32_t target)
    {
        if (target != -1)
        {
            ShaderBindChannel* found = nullptr;
            for (ShaderBindChannel& channel : m_Channels)
            {
                if (channel.target == target)
                {
                    found = &channel;
                    break;
                }
            }
            if (found != nullptr)
                found->source = source;
            else
                m_Channels.push_back(ShaderBindChannel{source, target});
        }
        m_SourceMap |= static_cast<int32_t>(1u << (static_cast<uint32_t>(source) & 31u));
    }

    // As Bind, but with validation asked for an invalid pair changes nothing
    // (its message joins the errors).
    void Bind(int32_t source, int32_t target, bool validate, ShaderParserErrorList* errors)
    {
        if (validate && !ValidateChannelBinding(source, target, errors))
            return;
        Bind(source, target);
    }

    // The bound sources as the channels say: bit `source` of every channel
    // with a target.
    uint32_t GetSourceMap() const
    {
        uint32_t map = 0;
        for (const ShaderBindChannel& channel : m_Channels)
        {
            if (channel.target != -1)
                map |= 1u << (static_cast<uint32_t>(channel.source) & 31u);
        }
        return map;
    }

    static const char* GetTypeString() { return "ParserBindChannels"; }
    static constexpr size_t kSerializedMinimumSize = 8;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Channels);
        // The field's own node carries the alignment too, as stored trees do.
        transfer.Align();
        TRANSFER(m_SourceMap);
    }
};
