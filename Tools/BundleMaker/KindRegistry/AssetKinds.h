#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Tools/BundleMaker/KindRegistry/AssetDescription.h"

class Object;

// Where the objects of an asset kind are written.
enum class AssetTarget
{
    // The shared assets of the entry's scene ("sharedassets%d.assets"),
    // listed by its PreloadData.
    kSceneSharedAssets,
    // "globalgamemanagers.assets", listed by its PreloadData: start-up loads
    // them with the project-wide managers.
    kGlobalAssets,
    // "velto default resources", each object at the local id its kind gives.
    kBuiltinResources,
    // "resources.assets", listed by the resource manager under the entry's
    // resource path (its name when it gives none), for scripts to load.
    // Entries of other kinds with a resource path go there too.
    kResources,
};

// An object an asset kind made. localID 0 takes the next free path id of the
// file; built-in resources give their table's id.
struct BuiltAsset
{
    Object* object = nullptr;
    int64_t localID = 0;
    // When set, writes the object's binary form in place of its class's
    // routine: for stored data the class never writes itself.
    SerializedFileWriter::BinaryFormWriter writeBinaryForm;
    // When set, the object is stored as this script's (a scriptable object
    // asset); the script is placed in the same file or a referenced one.
    const Object* script = nullptr;
    // Bytes the object keeps outside its file, in the file's resource file
    // ("<file>.resS" beside it): the maker appends them there and gives
    // *streamData their place (offset, size, and the resource file's name,
    // which the player resolves in its Data folder) before the object is
    // written. streamData points into the object.
    std::vector<uint8_t> streamedBytes = {};
    StreamingInfo* streamData = nullptr;
    // The same for an object that names its bytes with a StreamedResource
    // (64-bit offset and size): given in place of streamData.
    StreamedResource* streamResource = nullptr;
};

// One asset kind: the name description entries use ("assets" members in the
// JSON form, AssetDescription::kind in C++), the file its objects go to and
// the function that makes them with the engine's own classes from an entry
// (its parameters are the entry's JSON members). The first object made is the
// asset the entry names. A refusal fills error with the reason; objects
// already made are still handed back, and the maker destroys them.
struct AssetKind
{
    const char* name = nullptr;
    AssetTarget target = AssetTarget::kSceneSharedAssets;
    bool (*build)(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error) = nullptr;
};

// An entry with a resource path (AssetDescription::resourcePath, JSON
// "resource"), or of a kind whose target is AssetTarget::kResources (its name
// is then its path), goes to "resources.assets" instead of its kind's file;
// the made ResourceManager of "globalgamemanagers" lists its first object
// under the path (stored lower-case; several entries may share a path) and
// the entry's other objects as what it depends on. Nothing preloads them: the
// player loads them when a script asks (Resources.Load, Resources.LoadAll).
// Built-in resources cannot also be resources.
//
// Kinds register once, through RegisterBuiltinAssetKinds; a second kind of
// the same name replaces the first.
void RegisterAssetKind(const AssetKind& kind);
const AssetKind* FindAssetKind(const std::string& name);
// The registered names in order, for refusals.
std::string ListAssetKindNames();
// Registers every kind the module descriptors name (their ASSET_KINDS, in
// graph order, then in the order each descriptor gives); later calls do
// nothing. Written by the configure (velto_compose_asset_kinds,
// cmake/Velto.cmake) into the data maker's library.
void RegisterBuiltinAssetKinds();

// The local id of the built-in resource table's row of that name and type
// name ("Mesh", "Texture2D", ...); 0 when the table has none.
int64_t FindBuiltinResourceLocalID(const std::string& name, const char* typeName);

// What an entry of a kind starts with: for a built-in resource (typeName set,
// "Mesh", "Texture2D", ...) the local id of its table row of that name and
// type, refused as "no built-in resource <noun> is named ..." without one
// (0 otherwise); then the entry's parameters as a JSON object, refused when
// they are not one.
bool ReadAssetEntry(const AssetDescription& entry, const char* typeName, const char* noun, int64_t& localID,
                    rapidjson::Document& parameters, std::string& error);

// A pair of kinds over one build function: sceneKind makes into the entry's
// scene's shared assets, builtinKind into the built-in resources (Build's
// builtinResource true).
template <bool (*Build)(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error, bool builtinResource)>
void RegisterSceneAndBuiltinAssetKinds(const char* sceneKind, const char* builtinKind)
{
    RegisterAssetKind({sceneKind, AssetTarget::kSceneSharedAssets,
                       [](const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
                       { return Build(entry, made, error, false); }});
    RegisterAssetKind({builtinKind, AssetTarget::kBuiltinResources,
                       [](const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
                       { return Build(entry, made, error, true); }});
}
