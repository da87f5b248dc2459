/*
 * Defines a sample record and a filled instance of it for the fuzz targets. One Transfer template
 * serves both reading and writing, so the order of its calls is the stored layout and a change
 * there alters both directions. FuzzRecord nests FuzzElement in m_Elements.
 */
#pragma once

#include <vector>

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/HashSet.h"

// The record the fuzz targets read: a class that uses every part of the
// transfer interface (versions, alignment points, strings, arrays of plain
// values and of classes, maps, sets, blobs, streaming info).
struct FuzzElement
{
    core::string m_Name;
    uint8_t m_Flag = 0;
    dynamic_array<float> m_Weights;
    static const char* GetTypeString() { return "FuzzElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Name);
        TRANSFER(m_Flag);
        // Pads after the one-byte flag so the weights' 32-bit count starts on a multiple of 4.
        transfer.Align();
        TRANSFER(m_Weights);
    }
};

struct FuzzRecord
{
    int32_t m_Int = 0;
    bool m_Bool = false;
    float m_Float = 0;
    double m_Double = 0;
    int64_t m_Long = 0;
    core::string m_Text;
    dynamic_array<int16_t> m_Shorts;
    std::vector<core::string> m_Names;
    std::map<core::string, int32_t> m_Map;
    HashSet<int32_t, JenkinsHasher32> m_Set;
    dynamic_array<FuzzElement> m_Elements;
    std::pair<uint16_t, core::string> m_Pair;
    dynamic_array<uint8_t> m_Blob;
    StreamingInfo m_Streaming;

    static const char* GetTypeString() { return "FuzzRecord"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // Data at version 1 holds m_Int as 16 bits, so it is read into an int16_t and widened with
        // its sign: -7 stays -7.
        if (transfer.IsStoredVersionAtMost(1))
        {
            int16_t oldInt = 0;
            transfer.Transfer(oldInt, "m_Int");
            m_Int = oldInt;
        }
        else
        {
            TRANSFER(m_Int);
        }
        TRANSFER(m_Bool);
        // In the version 2 layout m_Int fills bytes 0 to 3 and m_Bool byte 4, so m_Float starts at
        // byte 8.
        transfer.Align();
        TRANSFER(m_Float);
        TRANSFER(m_Double);
        TRANSFER(m_Long);
        TRANSFER(m_Text);
        TRANSFER(m_Shorts);
        TRANSFER(m_Names);
        TRANSFER(m_Map);
        TRANSFER(m_Set);
        TRANSFER(m_Elements);
        TRANSFER(m_Pair);
        // When writing, size carries the blob's length out; when reading, the call replaces it
        // with the stored length.
        uint32_t size = static_cast<uint32_t>(m_Blob.size());
        transfer.TransferTypeless(&size, "m_Blob", kHideInEditor);
        // The blob is resized before data() is taken below, since resizing can move the buffer and
        // the read fills size bytes.
        if constexpr (TransferFunction::kIsReading)
            m_Blob.resize_initialized(size);
        transfer.TransferTypelessData(size, m_Blob.data());
        transfer.TransferStreamingInfo("m_Streaming", m_Streaming);
    }
};

inline FuzzRecord MakeFuzzRecord()
{
    FuzzRecord record;
    record.m_Int = -7;
    record.m_Bool = true;
    record.m_Float = 1.25f;
    record.m_Double = -2.5;
    record.m_Long = 1ll << 40;
    record.m_Text = "seed text";
    // Three 16-bit values take 6 bytes, so the stored array needs 2 bytes of padding.
    for (int16_t v : {1, -2, 3})
        record.m_Shorts.push_back(v);
    record.m_Names = {core::string("a"), core::string("bb")};
    record.m_Map[core::string("key")] = 5;
    record.m_Set.Insert(9);
    // Element 0 is left as created, so a seed holds an empty element beside a filled one.
    record.m_Elements.resize_initialized(2);
    record.m_Elements[1].m_Name = "element";
    record.m_Elements[1].m_Flag = 1;
    record.m_Elements[1].m_Weights.push_back(0.5f);
    record.m_Pair = {3, core::string("pair")};
    for (uint8_t b : {1, 2, 3, 4, 5})
        record.m_Blob.push_back(b);
    record.m_Streaming.offset = 4;
    record.m_Streaming.size = 8;
    record.m_Streaming.path = "res";
    return record;
}
