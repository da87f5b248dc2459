/*
 * Generates the mannequin's geometry from the bone table, one box per bone that has a size, and
 * merges the boxes into a single skinned mesh. Rest matrices are built by walking up the parents;
 * they place each box in the figure's space, and their inverses become the bind poses. Weights,
 * bind poses and name hashes all use the table's index as the bone's number, so every bone keeps
 * its slot even when it has no box.
 */
#include "Tools/BundleMaker/Kinds/FigureMeshes.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "App/Shared/BipedFigure.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
Vector3f FigureTableVector(const float (&v)[3])
{
    return Vector3f(v[0], v[1], v[2]);
}

Matrix4x4f FigureBoneLocalMatrix(const BipedFigure::Bone& bone)
{
    const Vector3f degrees = FigureTableVector(bone.rotation);
    const Quaternionf rotation = EulerToQuaternion(degrees * (kPI / 180.0f), kOrderDefault);
    Matrix4x4f local;
    local.SetTRS(FigureTableVector(bone.position), rotation, Vector3f(1, 1, 1));
    return local;
}
} // namespace

// Recurses to the bone without a parent. The parent's matrix stands on the left, so a point is
// first placed by the bone itself and then by its ancestors; swapping the factors would misplace
// every bone below a rotated one.
Matrix4x4f GetFigureBoneRestMatrix(size_t bone)
{
    const BipedFigure::Bone& entry = BipedFigure::kBones[bone];
    const Matrix4x4f local = FigureBoneLocalMatrix(entry);
    if (entry.parent == BipedFigure::kNoParent)
        return local;
    return GetFigureBoneRestMatrix(static_cast<size_t>(entry.parent)) * local;
}

uint32_t HashFigureBoneName(const char* name)
{
    return ComputeCrc32(name, std::strlen(name));
}

// A bone with no children and a zero position has no direction to follow, so its centre stays at
// its own origin.
Vector3f GetFigureBodyPartCentre(size_t bone)
{
    const BipedFigure::Bone& entry = BipedFigure::kBones[bone];
    const Vector3f size = FigureTableVector(entry.size);
    Vector3f childrenMiddle(0, 0, 0);
    int children = 0;
    for (size_t i = 0; i < BipedFigure::kBoneCount; ++i)
        if (BipedFigure::kBones[i].parent == static_cast<int>(bone))
        {
            childrenMiddle += FigureTableVector(BipedFigure::kBones[i].position);
            ++children;
        }
    // The factor takes the mean of the children and halves it in one step: children at y 0.4 and
    // 0.6 sum to 1.0, times 0.5 / 2 gives 0.25, half of their mean 0.5.
    Vector3f centre(0, 0, 0);
    if (children > 0)
        centre = childrenMiddle * (0.5f / static_cast<float>(children));
    else if (SqrMagnitude(FigureTableVector(entry.position)) > 0.0f)
    {
        // On along the limb by the box's own extent in that direction, the
        // direction from the parent taken into the bone's own space.
        const Quaternionf rotation = EulerToQuaternion(FigureTableVector(entry.rotation) * (kPI / 180.0f), kOrderDefault);
        // The position is given in the parent's space, so the bone's rotation is undone first: for
        // a bone turned 90 degrees about z, a position along (1, 0, 0) becomes (0, -1, 0).
        const Vector3f along = Normalize(RotateVectorByQuat(Inverse(rotation), FigureTableVector(entry.position)));
        // Weighs each side of the box by how far the direction runs along it. For the direction
        // (0, 1, 0) and a height of 0.3 the extent is 0.3 and the centre lies at y 0.15, so the
        // box begins at the bone's origin.
        const float extent = std::fabs(along.x) * size.x + std::fabs(along.y) * size.y + std::fabs(along.z) * size.z;
        centre = along * (0.5f * extent);
    }
    return centre;
}

bool GenerateFigureBodyPartGeometry(size_t bone, GeneratedGeometry& out)
{
    const Vector3f size = FigureTableVector(BipedFigure::kBones[bone].size);
    if (size.x <= 0.0f || size.y <= 0.0f || size.z <= 0.0f)
        return false;
    GenerateBoxGeometry(GetFigureBodyPartCentre(bone), size, out);
    return true;
}

bool BuildFigureSkinnedMesh(Mesh& mesh, std::string& error)
{
    GeneratedGeometry figure;
    std::vector<BoneWeights4> weights;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<uint32_t> hashes;
    for (size_t bone = 0; bone < BipedFigure::kBoneCount; ++bone)
    {
        const Matrix4x4f rest = GetFigureBoneRestMatrix(bone);
        Matrix4x4f inverse;
        // The mesh has not been touched yet, so a failure here leaves it as it was passed in.
        if (!Matrix4x4f::InvertFull(rest, inverse))
        {
            error = std::string("the rest matrix of \"") + BipedFigure::kBones[bone].name + "\" cannot be inverted";
            return false;
        }
        // The bind pose and the hash are stored before the box is tried, because a bone without a
        // box must still fill its slot in both arrays.
        bindPoses.push_back(inverse);
        hashes.push_back(HashFigureBoneName(BipedFigure::kBones[bone].name));
        GeneratedGeometry part;
        if (!GenerateFigureBodyPartGeometry(bone, part))
            continue;
        AppendTransformedGeometry(part, rest, figure);
        const BoneWeights4 single = {{1.0f, 0.0f, 0.0f, 0.0f}, {static_cast<int32_t>(bone), 0, 0, 0}};
        // One weight per vertex of this part, added in the order the parts are appended, which
        // keeps the weights lined up with the merged vertices.
        weights.insert(weights.end(), part.positions.size(), single);
    }
    if (!FillMeshWithGeometry(figure, mesh, error))
        return false;
    mesh.SetBoneWeights(weights.data(), static_cast<uint32_t>(weights.size()));
    mesh.SetBindPoses(bindPoses.data(), static_cast<uint32_t>(bindPoses.size()));
    mesh.SetBoneNameHashes(hashes.data(), static_cast<uint32_t>(hashes.size()));
    // The table's first bone is taken as the root bone.
    mesh.SetRootBoneNameHash(HashFigureBoneName(BipedFigure::kBones[0].name));
    return true;
}
