/*
 * Carries vertex data through the serializer in a fixed order: vertex count, channel table, byte
 * size, raw bytes. One body serves writing and reading. A read also upgrades version 1 channel
 * tables, recomputes the streams before the bytes arrive, and replaces the old block with a new
 * one that is validated against its size.
 */
#pragma once

#include <type_traits>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"

template <> struct SerializeTraits<ChannelInfo>
{
    static const char* GetTypeString(const ChannelInfo* = nullptr) { return "ChannelInfo"; }
    template <class TransferFunction> static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.stream, "stream");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.format, "format");
        transfer.Transfer(data.dimension, "dimension");
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinimumBinarySize = 4;
};

template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsRemappingPPtrs)
        return;
    // Taken before the vertex count and channels are overwritten, because a record without data
    // keeps the old block and is validated against this size.
    const uint64_t blockSizeBefore = m_Data != nullptr ? m_DataSize : 0;
    transfer.Transfer(m_VertexCount, "m_VertexCount");

    std::vector<ChannelInfo> channels;
    if constexpr (!TransferFunction::kIsReading)
        channels.assign(m_Channels.channels, m_Channels.channels + kVertexChannelCount);
    transfer.Transfer(channels, "m_Channels");
    transfer.Align();
    const bool legacy = transfer.IsStoredVersionAtMost(1);
    if constexpr (TransferFunction::kIsReading)
    {
        // Refers to m_Channels, so it must be asked before legacyMask is transferred.
        const bool hasChannels = transfer.DidReadLastField();
        if (!hasChannels && legacy)
        {
            uint32_t legacyMask = 0;
            transfer.Transfer(legacyMask, "m_CurrentChannels");
            // Six entries satisfy the size test below, so a table built from the mask goes through
            // the legacy remapping too.
            channels.assign(6, ChannelInfo{});
            ConvertLegacyChannelMask(legacyMask, channels.data());
        }
        if (hasChannels || legacy)
        {
            // Cleared first, so channels the stored table does not cover stay absent; entries past
            // kVertexChannelCount are dropped.
            m_Channels = {};
            if (legacy && channels.size() > 5)
                RemapLegacyChannels(channels.data(), channels.size(), m_Channels);
            else
                for (size_t i = 0; i < channels.size() && i < kVertexChannelCount; ++i)
                    m_Channels.channels[i] = channels[i];
        }
        RecomputeStreams();
    }

    uint32_t byteSize = m_Data != nullptr ? static_cast<uint32_t>(m_DataSize) : 0;
    transfer.TransferTypeless(&byteSize, "m_DataSize");
    if constexpr (TransferFunction::kIsReading)
    {
        // The type-converting reader keeps the existing block when the stored
        // record has none.
        if (!transfer.DidReadLastField())
        {
            ValidateAfterRead(blockSizeBefore);
            return;
        }
        Deallocate();
        m_Data = AllocateVertexDataBlock(byteSize);
        // When no block was obtained, both the transferred and the validated size are 0.
        transfer.TransferTypelessData(m_Data != nullptr ? byteSize : 0, m_Data);
        if (!ValidateAfterRead(m_Data != nullptr ? byteSize : 0))
            return;
        // Repacking works on the loaded bytes, so it comes last and only after validation has
        // succeeded.
        if (legacy && HasChannel(kVertexChannelTangent))
            RepackLegacyTangents();
    }
    else
    {
        transfer.TransferTypelessData(byteSize, m_Data);
    }
}
