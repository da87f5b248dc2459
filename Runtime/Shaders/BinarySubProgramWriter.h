#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Lays out a binary sub-program entry (little-endian words, strings as a byte
// count and the bytes padded to 4), as the data maker writes them and tests
// build them. The caller writes the items in entry order.
class BinarySubProgramWriter
{
public:
    BinarySubProgramWriter& Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    BinarySubProgramWriter& Int(int32_t value) { return Word(static_cast<uint32_t>(value)); }
    BinarySubProgramWriter& String(std::string_view text)
    {
        Word(static_cast<uint32_t>(text.size()));
        return Bytes(text.data(), text.size());
    }
    // Bytes padded with zeros to a multiple of 4.
    BinarySubProgramWriter& Bytes(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    // Version, program type and the four unread words.
    BinarySubProgramWriter& Header(uint32_t version, uint32_t programType)
    {
        Word(version).Word(programType);
        for (int i = 0; i < 4; ++i)
            Word(0);
        return *this;
    }
    // A value record of a constant buffer entry.
    BinarySubProgramWriter& Value(std::string_view name, int32_t type, int32_t rows, int32_t columns, bool isMatrix, int32_t arraySize,
                                  int32_t index)
    {
        String(name).Int(type).Int(rows).Int(columns).Int(isMatrix ? 1 : 0).Int(arraySize);
        return Int(index);
    }

    const std::vector<uint8_t>& Data() const { return m_Bytes; }
    std::vector<uint8_t>& Data() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};
