/*
 * Turns an asset name into a read-only file mapping owned by the returned object. WithName checks
 * the name, opens the file below the bundle, maps it and passes pointer and length to the
 * constructor; the destructor unmaps that same pair. A step that fails gives null, with the
 * descriptor closed if it was open.
 */
#include "Host/iOS/DataAsset.h"

#include <cstdlib>
#include <utility>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/HostFiles.h"

namespace ios
{

namespace
{
// Names stay inside the catalog folder: no way up, no second separator, and
// no empty component that would make two names of one asset.
bool IsDataAssetName(const std::string& name)
{
    if (name.empty() || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (true)
    {
        // Checks one component per round: "a/b" passes, while "/a", "a//b" and "a/" each yield an
        // empty component and fail. For "a/" the second round starts at the end of the text and
        // gets "".
        const size_t end = name.find('/', start);
        const std::string component = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (component.empty() || component == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}
} // namespace

bool DataAsset::IsAvailable()
{
    // Compared as a number, since as text "10.3" would sort before "9"; atoi stops at the first
    // dot and gives 10.
    return std::atoi(Device::Current().SystemVersion().c_str()) >= 9;
}

Ref<DataAsset> DataAsset::WithName(const std::string& name)
{
    if (!IsDataAssetName(name))
        return nullptr;
    const std::string path = JoinPath(JoinPath(Bundle::Main()->Path(), "DataAssets"), name);
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return nullptr;
    struct stat status = {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(file);
        return nullptr;
    }
    const uint64_t length = static_cast<uint64_t>(status.st_size);
    const uint8_t* data = nullptr;
    // mmap refuses a zero length, so an empty file becomes an asset with null data and length 0,
    // and the destructor has nothing to unmap.
    if (length > 0)
    {
        void* mapped = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, file, 0);
        if (mapped == MAP_FAILED)
        {
            close(file);
            return nullptr;
        }
        data = static_cast<const uint8_t*>(mapped);
    }
    // The mapping stays valid after its descriptor is closed.
    close(file);
    return Ref<DataAsset>(new DataAsset(name, data, length));
}

DataAsset::DataAsset(std::string name, const uint8_t* data, uint64_t length) : m_Name(std::move(name)), m_Data(data), m_Length(length)
{
}

DataAsset::~DataAsset()
{
    if (m_Data != nullptr)
        munmap(const_cast<uint8_t*>(m_Data), static_cast<size_t>(m_Length));
}

} // namespace ios
