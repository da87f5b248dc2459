#pragma once

#include <cstdint>
#include <string>

class Avatar;

// The avatar of the made figure (the biped figure's table,
// App/Shared/BipedFigure.h, laid out as Kinds/FigureKind.h lays it out): its
// own library, so that the avatar fuzz target seeds itself with the avatars
// the data maker makes.
//
// The avatar skeleton holds the figure's root object and every bone below it,
// depth first (a bone's children in table order), each node's identifier the
// CRC-32 of its "/"-joined path below the root (the root's is 0) and its name
// identifier the CRC-32 of its own name; both poses are the rest pose (the root
// at the identity). A humanoid avatar adds a human over the same nodes whose
// bones come from the name table below, with one axes record per mapped bone
// (FigureAvatarAxes).

namespace FigureAvatar
{
// The human body bone (0 to 24) a figure bone maps to, -1 for one that stays
// unmapped ("Root", the holder above the hips).
int32_t GetHumanBoneOfFigureBone(const char* figureBoneName);
} // namespace FigureAvatar

// A new avatar named name of the figure whose root object is named rootName,
// human when humanoid is set; its "m_AvatarSize" is the constant's image
// length.
Avatar* MakeFigureAvatar(const std::string& name, const std::string& rootName, bool humanoid);
