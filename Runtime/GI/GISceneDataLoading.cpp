/*
 * Loads a scene's GI data from hash-named files into records and hands the complete ones to a
 * store. LoadSceneGIData gathers the hashes the mapping names, drops duplicates and fills one
 * record per hash. Each data file goes through ReadGIDataFile, which opens it, wraps it in a
 * stream and lets a lambda parse it into one record field. Texel maps, positions and the RGBX
 * texture sit in the records as untyped pointers, so the two Extras functions have to cast them
 * back to free them.
 */
#include "Runtime/GI/GISceneDataLoading.h"

#include "Host/GIKit/GeoRGBXTexture.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataReaders.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/Hash128SortedSet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

GITexelIdMap* CreateGITexelIdMap(int32_t width, int32_t height)
{
    GITexelIdMap* map = new GITexelIdMap();
    map->width = width;
    map->height = height;
    return map;
}

bool ReadGITexelIdMap(GITexelIdMap& map, VeltoGeoStream& stream)
{
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return false;
    map.width = width;
    map.height = height;
    // Widened before multiplying, since 70000 x 70000 already exceeds 32 bits. The later count * 4
    // still fits in 64 unsigned bits for any two positive int32 sizes.
    const int64_t count = static_cast<int64_t>(width) * height;
    // Both sides are tested as well as the product, because -2 x -3 gives a count of 6. Such a map
    // keeps its sizes, reads no ids and counts as success.
    if (width < 1 || height < 1 || count < 1)
        return true;
    // A damaged header has to fail here, before it can make the resize below ask for gigabytes.
    if (static_cast<uint64_t>(count) * 4 > stream.GetRemaining())
        return false;
    map.texels.resize_uninitialized(static_cast<size_t>(count));
    return stream.Read(map.texels.data(), 4, static_cast<size_t>(count)) == static_cast<size_t>(count);
}

void DestroyGITexelIdMap(GITexelIdMap* map)
{
    delete map;
}

ProbeSetPositions* CreateProbeSetPositions()
{
    return new ProbeSetPositions();
}

bool ReadProbeSetPositions(ProbeSetPositions& positions, VeltoGeoStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, 4, 1) != 1)
        return false;
    // With 16-byte positions, a count of 1000 needs 16000 bytes left in the stream; fewer fails
    // before anything is allocated.
    if (static_cast<uint64_t>(count) * sizeof(Vector4f) > stream.GetRemaining())
        return false;
    positions.positions.resize_uninitialized(count);
    return count == 0 || stream.Read(positions.positions.data(), sizeof(Vector4f), count) == count;
}

void DestroyProbeSetPositions(ProbeSetPositions* positions)
{
    delete positions;
}

// Each pointer is nulled once freed, so a second call finds nothing left to free. The casts
// matter: the untyped pointers must regain their real types for Release and for the destructor of
// the texel array to run.
void ReleaseGISystemDataExtras(GISystemData& record)
{
    if (record.rgbxTexture != nullptr)
        static_cast<Geo::GeoRGBXTexture*>(record.rgbxTexture)->Release();
    record.rgbxTexture = nullptr;
    DestroyGITexelIdMap(static_cast<GITexelIdMap*>(record.texelIdMap));
    record.texelIdMap = nullptr;
}

void ReleaseGIProbeSetDataExtras(GIProbeSetData& record)
{
    DestroyProbeSetPositions(static_cast<ProbeSetPositions*>(record.probeSetPositions));
    record.probeSetPositions = nullptr;
}

namespace
{
// Opens the kind's file of the hash and runs read over it; read answers
// the object made (or null).
template <class Read> bool ReadGIDataFile(const char* folder, const Hash128& hash, const char* extension, bool platform, Read&& read)
{
    core::string kind(extension);
    // A platform-dependent kind gains a suffix, so "iws" is looked up as "iws." plus the
    // platform's name, while "vis" keeps its bare extension.
    if (platform)
        kind = Format("%s.%s", extension, GetGIPlatformName(-1));
    const core::string relative = MakeGIDataFilePath(hash, kind.c_str());
    FileAccessor file;
    if (!OpenGIDataFile(file, folder, relative.c_str(), false))
        return false;
    VeltoGeoStream stream(file);
    const bool read_ok = read(stream);
    file.Close();
    if (!read_ok)
        ErrorString(Format("Failed reading from: '%s'.\n", relative.c_str()).c_str());
    return read_ok;
}
} // namespace

bool ReadGISystemDataFiles(const char* folder, const Hash128& hash, GISystemData& record)
{
    bool ok = ReadGIDataFile(folder, hash, "iws", true, [&](VeltoGeoStream& s) {
        record.inputWorkspace = ReadInputWorkspace(s, 0xFFFFFFFFu);
        return record.inputWorkspace != nullptr;
    });
    // The &= evaluates its right side even when ok is already false, where && would skip it. One
    // bad file therefore leaves the other fields filled, and the caller has to release them.
    ok &= ReadGIDataFile(folder, hash, "vis", false, [&](VeltoGeoStream& s) {
        record.visibilityData = ReadVisibilityData(s);
        return record.visibilityData != nullptr;
    });
    ok &= ReadGIDataFile(folder, hash, "rsc", true, [&](VeltoGeoStream& s) {
        record.radSystemCore = ReadRadSystemCore(s, 4);
        return record.radSystemCore != nullptr;
    });
    ok &= ReadGIDataFile(folder, hash, "rgb", false, [&](VeltoGeoStream& s) {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        if (texture != nullptr && !texture->ReadFromStream(s, -1))
        {
            // A half-read texture is dropped here, so the record holds either a complete texture
            // or null.
            texture->Release();
            texture = nullptr;
        }
        record.rgbxTexture = texture;
        return texture != nullptr;
    });
    ok &= ReadGIDataFile(folder, hash, "ecm", false, [&](VeltoGeoStream& s) {
        GITexelIdMap* map = CreateGITexelIdMap(0, 0);
        if (!ReadGITexelIdMap(*map, s))
        {
            DestroyGITexelIdMap(map);
            map = nullptr;
        }
        record.texelIdMap = map;
        return map != nullptr;
    });
    ok &= ReadGIDataFile(folder, hash, "caw", false, [&](VeltoGeoStream& s) {
        record.clusterAlbedoWorkspaceMaterialData = ReadClusterAlbedoWorkspaceMaterialData(s);
        return record.clusterAlbedoWorkspaceMaterialData != nullptr;
    });
    return ok;
}

bool ReadGIProbeSetDataFiles(const char* folder, const Hash128& hash, GIProbeSetData& record)
{
    bool ok = ReadGIDataFile(folder, hash, "rpc", true, [&](VeltoGeoStream& s) {
        record.radProbeSetCore = ReadRadProbeSetCore(s, 0xFFFFFFFFu);
        return record.radProbeSetCore != nullptr;
    });
    ok &= ReadGIDataFile(folder, hash, "pos", false, [&](VeltoGeoStream& s) {
        ProbeSetPositions* positions = CreateProbeSetPositions();
        if (!ReadProbeSetPositions(*positions, s))
        {
            DestroyProbeSetPositions(positions);
            positions = nullptr;
        }
        record.probeSetPositions = positions;
        return positions != nullptr;
    });
    return ok;
}

void LoadSceneGIData(GIDataStore& store, SceneHandle scene, const char* folder, const EnlightenSceneMapping& mapping)
{
    Hash128SortedSet systems, probeSets;
    for (const EnlightenSystemInformation& system : mapping.GetSystems())
        systems.Append(system.radiositySystemHash);
    for (const Hash128& hash : mapping.GetProbesets())
        probeSets.Append(hash);
    // Elements gives the raw append order until Sort has run. Systems with hashes B, A, B become
    // A, B here, so each data set is read once.
    systems.Sort();
    probeSets.Sort();
    for (const Hash128& hash : systems.Elements())
    {
        GISystemData record;
        const bool ok = ReadGISystemDataFiles(folder, hash, record);
        // ReadGISystemDataFiles leaves the hash unset, so it is filled in before the store sees
        // the record.
        record.hash = hash;
        if (ok)
            store.AddPendingSystem(scene, record);
        else
            record.Release();
    }
    for (const Hash128& hash : probeSets.Elements())
    {
        GIProbeSetData record;
        const bool ok = ReadGIProbeSetDataFiles(folder, hash, record);
        record.hash = hash;
        if (ok)
            store.AddPendingProbeSet(scene, record);
        else
            record.Release();
    }
}
