#include "Host/GIKit/GeoStream.h"

#include <algorithm>

namespace Geo
{
bool IGeoInputStream::ReadAll(std::vector<uint8_t>& out)
{
    constexpr uint64_t kPiece = 1024;
    uint8_t piece[kPiece];
    // The end flag marks a completed direct read, not the end of the data,
    // so the bytes left decide when to stop.
    while (const uint64_t size = std::min(kPiece, GetRemaining()))
    {
        if (Read(piece, 1, static_cast<size_t>(size)) != size)
            return false;
        out.insert(out.end(), piece, piece + size);
    }
    return IsOk();
}
} // namespace Geo
