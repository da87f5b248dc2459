/*
 * Keeps a process-wide list of asset kinds that registration fills and lookups scan by name, in
 * registration order. It also holds what kind builders share: the search of the built-in resource
 * table and ReadAssetEntry, which resolves an optional table id first and then parses the entry's
 * JSON.
 */
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

#include <cstring>

#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"

namespace
{
std::vector<AssetKind>& AssetKindList()
{
    // Built on first use, so a registration made during static initialization still finds a
    // constructed list.
    static std::vector<AssetKind> kinds;
    return kinds;
}
} // namespace

void RegisterAssetKind(const AssetKind& kind)
{
    for (AssetKind& registered : AssetKindList())
    {
        if (std::string(registered.name) == kind.name)
        {
            registered = kind;
            return;
        }
    }
    AssetKindList().push_back(kind);
}

const AssetKind* FindAssetKind(const std::string& name)
{
    // The result points into the vector: a later registration may move or overwrite what it refers
    // to.
    for (const AssetKind& kind : AssetKindList())
        if (name == kind.name)
            return &kind;
    return nullptr;
}

std::string ListAssetKindNames()
{
    std::string names;
    for (const AssetKind& kind : AssetKindList())
    {
        if (!names.empty())
            names += ", ";
        names += '"';
        names += kind.name;
        names += '"';
    }
    return names.empty() ? std::string("none") : names;
}

int64_t FindBuiltinResourceLocalID(const std::string& name, const char* typeName)
{
    for (const BuiltinResourceRow& row : kBuiltinResourceTable)
        if (name == row.name && std::strcmp(row.typeName, typeName) == 0)
            return row.localIdentifierInFile;
    return 0;
}

bool ReadAssetEntry(const AssetDescription& entry, const char* typeName, const char* noun, int64_t& localID,
                    rapidjson::Document& parameters, std::string& error)
{
    // An id of 0 means "no row" here, so a table row must have a nonzero id to be found.
    localID = typeName != nullptr ? FindBuiltinResourceLocalID(entry.name, typeName) : 0;
    if (typeName != nullptr && localID == 0)
    {
        error = "no built-in resource " + std::string(noun) + " is named \"" + entry.name + "\"";
        return false;
    }
    parameters.Parse(entry.parameters.c_str(), entry.parameters.size());
    if (parameters.HasParseError() || !parameters.IsObject())
    {
        error = "the parameters are not a JSON object";
        return false;
    }
    return true;
}
