/*
 * Turns a mesh entry's JSON parameters into a Mesh, for scene assets and built-in resources alike.
 * BuildMeshEntry reads the entry, checks the generator's name and creates the mesh;
 * FillGeneratedMesh then lays the given parameters over the generator's defaults, generates the
 * geometry and fills the mesh. The table in DefaultMeshGeneratorNumbers decides which number
 * parameters a generator accepts and which appear in its error messages. The skinned figure takes
 * its own path and fills the mesh directly. A new generator must be known to IsMeshGenerator and
 * handled before the plane case that ends GenerateMeshGeometry.
 */
#include "Tools/BundleMaker/Kinds/MeshKind.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "App/Shared/BipedFigure.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tools/BundleMaker/Kinds/FigureMeshes.h"
#include "Tools/BundleMaker/Kinds/MeshGenerators.h"

namespace
{
// The numbers of a generator, each with its default.
using MeshGeneratorNumbers = std::map<std::string, double>;

// An empty result means either an unknown generator or one without numbers. IsMeshGenerator
// therefore lists the latter by name.
MeshGeneratorNumbers DefaultMeshGeneratorNumbers(const std::string& generator)
{
    if (generator == "cube")
        return {{"size", 1.0}};
    if (generator == "sphere")
        return {{"radius", 0.5}, {"rings", 16}, {"segments", 24}};
    if (generator == "capsule")
        return {{"radius", 0.5}, {"height", 2.0}, {"rings", 8}, {"segments", 24}};
    if (generator == "plane")
        return {{"width", 10.0}, {"depth", 10.0}, {"cellsX", 10}, {"cellsZ", 10}};
    if (generator == "lightSphere")
        return {{"subdivisions", 0}};
    return {};
}

bool IsMeshGenerator(const std::string& generator)
{
    return !DefaultMeshGeneratorNumbers(generator).empty() || generator == "bodyPart" || generator == "figure" ||
           generator == "lightPyramid";
}

// Built from the same defaults that ReadMeshParameters checks against, so the number names in the
// message match what is accepted.
std::string MeshGeneratorParameterNames(const std::string& generator)
{
    std::string names = "\"generator\"";
    for (const auto& [name, value] : DefaultMeshGeneratorNumbers(generator))
        names += ", \"" + name + "\"";
    if (generator == "bodyPart")
        names += ", \"bone\"";
    return names + ", \"readable\", \"compression\", \"lightmapUVs\"";
}

// Compares exactly, including case. kNoParent doubles as "not found", which the caller must test
// before using the result as an index.
int FindFigureBone(const char* name)
{
    for (size_t i = 0; i < BipedFigure::kBoneCount; ++i)
        if (std::strcmp(BipedFigure::kBones[i].name, name) == 0)
            return static_cast<int>(i);
    return BipedFigure::kNoParent;
}

// Reads the parameters other than "generator" into numbers, bone,
// readable, compression and lightmapUVs; false with the reason.
bool ReadMeshParameters(const rapidjson::Value& parameters, const std::string& generator, MeshGeneratorNumbers& numbers, std::string& bone,
                        bool& readable, int& compression, bool& lightmapUVs, std::string& error)
{
    for (const auto& member : parameters.GetObject())
    {
        const std::string key = member.name.GetString();
        // BuildMeshEntry has already checked it.
        if (key == "generator")
            continue;
        // Every branch tests name, type and range together, so "compression": 4 or a "bone" for a
        // "cube" ends in the error below. "lightmapUVs" is refused for "figure", which leaves
        // FillGeneratedMesh before the UV copy. Number names count only if the defaults hold them,
        // so numbers never gains a key.
        if (key == "readable" && member.value.IsBool())
            readable = member.value.GetBool();
        else if (key == "lightmapUVs" && member.value.IsBool() && generator != "figure")
            lightmapUVs = member.value.GetBool();
        else if (key == "compression" && member.value.IsInt() && member.value.GetInt() >= 0 && member.value.GetInt() <= 3)
            compression = member.value.GetInt();
        else if (key == "bone" && generator == "bodyPart" && member.value.IsString())
            bone = member.value.GetString();
        else if (numbers.count(key) != 0 && member.value.IsNumber())
            numbers[key] = member.value.GetDouble();
        else
        {
            error = "\"" + key + "\" is unknown or of the wrong type; the parameters of \"" + generator + "\" are " +
                    MeshGeneratorParameterNames(generator);
            return false;
        }
    }
    return true;
}

// A whole number of the parameters, refused when it has a fraction.
bool MeshParameterInteger(const MeshGeneratorNumbers& numbers, const char* name, int& out, std::string& error)
{
    // at() throws for a name that is not in the map, so name must be one of the generator's
    // defaults.
    const double value = numbers.at(name);
    // The range test is negated so that NaN fails too, and it keeps the cast to int within range.
    // 16 and 16.0 pass; 16.5 is refused.
    if (!(value >= -1e9 && value <= 1e9) || value != std::floor(value))
    {
        error = "\"" + std::string(name) + "\" must be a whole number";
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool GenerateMeshGeometry(const std::string& generator, const MeshGeneratorNumbers& numbers, GeneratedGeometry& geometry,
                          std::string& error)
{
    const auto number = [&numbers](const char* name) { return static_cast<float>(numbers.at(name)); };
    // Shared by the cases below; each fills only those it needs before passing them on.
    int rings = 0, segments = 0, cellsX = 0, cellsZ = 0;
    if (generator == "cube")
    {
        if (!(number("size") > 0.0f) || !std::isfinite(number("size")))
        {
            error = "\"size\" must be a positive number";
            return false;
        }
        GenerateBoxGeometry(Vector3f(0, 0, 0), Vector3f(1, 1, 1) * number("size"), geometry);
        return true;
    }
    // The chain stops at the first failure, so error holds the reason of that step and nothing is
    // generated from unread numbers.
    if (generator == "sphere")
        return MeshParameterInteger(numbers, "rings", rings, error) && MeshParameterInteger(numbers, "segments", segments, error) &&
               GenerateSphereGeometry(number("radius"), rings, segments, geometry, error);
    if (generator == "capsule")
        return MeshParameterInteger(numbers, "rings", rings, error) && MeshParameterInteger(numbers, "segments", segments, error) &&
               GenerateCapsuleGeometry(number("radius"), number("height"), rings, segments, geometry, error);
    if (generator == "lightSphere")
    {
        int subdivisions = 0;
        if (!MeshParameterInteger(numbers, "subdivisions", subdivisions, error))
            return false;
        // GenerateEnclosingSphereGeometry does not check its argument, so the bound has to be
        // here. Each level has four times the faces: 4 levels give 20 x 256 = 5120 faces and 2562
        // vertices.
        if (subdivisions < 0 || subdivisions > 4)
        {
            error = "\"subdivisions\" must be 0 to 4, not " + std::to_string(subdivisions);
            return false;
        }
        GenerateEnclosingSphereGeometry(subdivisions, geometry);
        return true;
    }
    if (generator == "lightPyramid")
    {
        GeneratePyramidGeometry(geometry);
        return true;
    }
    // What remains is "plane". "figure" and "bodyPart" are handled by the caller and unknown names
    // are refused earlier; any other generator reaching this line would make at() throw for
    // "cellsX".
    return MeshParameterInteger(numbers, "cellsX", cellsX, error) && MeshParameterInteger(numbers, "cellsZ", cellsZ, error) &&
           GeneratePlaneGeometry(number("width"), number("depth"), cellsX, cellsZ, geometry, error);
}

bool FillGeneratedMesh(const rapidjson::Value& parameters, const std::string& generator, Mesh& mesh, std::string& error)
{
    // Starts from the defaults, so parameters left out keep them: a "sphere" with only "radius"
    // still has 16 rings and 24 segments.
    MeshGeneratorNumbers numbers = DefaultMeshGeneratorNumbers(generator);
    std::string bone;
    bool readable = true;
    int compression = 0;
    bool lightmapUVs = false;
    if (!ReadMeshParameters(parameters, generator, numbers, bone, readable, compression, lightmapUVs, error))
        return false;
    // Set before the generators part ways, so that the figure gets both settings as well.
    mesh.SetIsReadable(readable);
    mesh.SetMeshCompression(static_cast<uint8_t>(compression));
    if (generator == "figure")
        return BuildFigureSkinnedMesh(mesh, error);
    GeneratedGeometry geometry;
    if (generator == "bodyPart")
    {
        const int index = FindFigureBone(bone.c_str());
        // The failed lookup is tested before the index is cast and used. A known bone for which no
        // geometry can be generated gives the same message, and so does an entry without "bone",
        // unless a bone has an empty name.
        if (index == BipedFigure::kNoParent || !GenerateFigureBodyPartGeometry(static_cast<size_t>(index), geometry))
        {
            error = "\"bone\": the biped figure has no bone with a body part named \"" + bone + "\"";
            return false;
        }
    }
    else if (!GenerateMeshGeometry(generator, numbers, geometry, error))
        return false;
    // This clears the mesh first, so the second UV set has to be written after it.
    if (!FillMeshWithGeometry(geometry, mesh, error))
        return false;
    // The realtime lightmap's UV set (the second), a copy of the first: the
    // generated charts already cover 0..1 without overlapping.
    if (lightmapUVs)
        mesh.SetUVs(1, &geometry.uvs.data()->x, static_cast<uint32_t>(geometry.uvs.size()), 2);
    return true;
}

bool BuildMeshEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error, bool builtinResource)
{
    int64_t localID = 0;
    rapidjson::Document parameters;
    // For a built-in resource the type name "Mesh" is passed along, for a scene asset none.
    // localID starts at 0 and goes into made with the mesh.
    if (!ReadAssetEntry(entry, builtinResource ? "Mesh" : nullptr, "mesh", localID, parameters, error))
        return false;
    // A missing or non-string "generator" becomes an empty string, which IsMeshGenerator refuses,
    // so these cases share the message below.
    const std::string generator =
        parameters.HasMember("generator") && parameters["generator"].IsString() ? parameters["generator"].GetString() : std::string();
    if (!IsMeshGenerator(generator))
    {
        error = "\"generator\" must be one of \"cube\", \"sphere\", \"capsule\", \"plane\", \"lightSphere\", \"lightPyramid\", "
                "\"bodyPart\", \"figure\"";
        return false;
    }
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    // The mesh is created only for a known generator, and listed before it is filled. A later
    // failure thus returns false with the mesh already in made.
    made.push_back({mesh, localID, nullptr});
    mesh->SetName(entry.name.c_str());
    return FillGeneratedMesh(parameters, generator, *mesh, error);
}

void AddDefaultMeshEntry(DataFolderDescription& description, const char* kind, const std::string& name, const std::string& parameters)
{
    AssetDescription& entry = description.assets.emplace_back();
    entry.kind = kind;
    entry.name = name;
    entry.parameters = parameters;
}
} // namespace

void RegisterMeshAssetKinds()
{
    // One builder serves both kinds; its builtinResource argument tells them apart.
    RegisterSceneAndBuiltinAssetKinds<&BuildMeshEntry>(kMeshAssetKind, kBuiltinMeshAssetKind);
}

void AddDefaultMeshAssets(DataFolderDescription& description)
{
    AddDefaultMeshEntry(description, kBuiltinMeshAssetKind, "Cube.fbx", R"({"generator": "cube"})");
    AddDefaultMeshEntry(description, kBuiltinMeshAssetKind, "New-Sphere.fbx", R"({"generator": "sphere"})");
    AddDefaultMeshEntry(description, kBuiltinMeshAssetKind, "New-Capsule.fbx", R"({"generator": "capsule"})");
    AddDefaultMeshEntry(description, kBuiltinMeshAssetKind, "New-Plane.fbx", R"({"generator": "plane"})");
    // Without "subdivisions" the default 0 applies: the plain icosahedron with 20 faces. The next
    // entry's 2 levels give 320 faces.
    AddDefaultMeshEntry(description, kBuiltinMeshAssetKind, "icosahedron.fbx", R"({"generator": "lightSphere"})");
    AddDefaultMeshEntry(description, kBuiltinMeshAssetKind, "icosphere.fbx", R"({"generator": "lightSphere", "subdivisions": 2})");
    AddDefaultMeshEntry(description, kBuiltinMeshAssetKind, "pyramid.fbx", R"({"generator": "lightPyramid"})");
    // Only bones with a size above 0 along the first axis get a mesh entry. The name is pasted
    // into the JSON text without escaping, so a bone's name must not contain quotes or
    // backslashes.
    for (const BipedFigure::Bone& bone : BipedFigure::kBones)
        if (bone.size[0] > 0.0f)
            AddDefaultMeshEntry(description, kMeshAssetKind, bone.name,
                                std::string(R"({"generator": "bodyPart", "bone": ")") + bone.name + "\"}");
    // The figure's skinned mesh comes in addition to the separate body parts. Its entry needs no
    // numbers, since BuildFigureSkinnedMesh receives only the mesh.
    AddDefaultMeshEntry(description, kMeshAssetKind, kFigureSkinnedMeshName, R"({"generator": "figure"})");
}
