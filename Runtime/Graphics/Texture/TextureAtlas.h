#pragma once

#include "Runtime/Math/Rect.h"

class Texture2D;

// Packs 2D textures into one atlas texture: the atlas size (powers of two up
// to the maximum) and format (a block format the sources share, else
// RGBA32), a binary-tree placement, the pixel copy level by level (block by
// block for block formats) and each texture's rectangle in atlas units.

// A node of the placement tree; edges: 1 left, 2 right, 4 bottom, 8 top.
struct AtlasNode
{
    AtlasNode* left = nullptr;
    AtlasNode* right = nullptr;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool used = false;
    int edges = 0;

    AtlasNode() = default;
    AtlasNode(float x_, float y_, float width_, float height_, int edges_) : x(x_), y(y_), width(width_), height(height_), edges(edges_) {}
    ~AtlasNode();
    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;

    // The leaf that takes a w x h rectangle with the padding (none on an
    // edge of the atlas), or null.
    AtlasNode* Insert(int w, int h, bool alignTo4, float paddingX, float paddingY);
};

// Textures may be null (rectangle 0, 0, 0, 0) or repeated (one rectangle).
// False when the atlas cannot be made ("Unable to init atlas texture") or
// the textures do not fit after 100 rounds of shrinking; rectangles are then
// not written.
bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rectangles, int padding,
                           bool finish, bool makeNoLongerReadable);
// The uncompressed atlas's mip chain rebuilt, readability dropped when
// asked, then the upload.
void FinishAtlasTexture(Texture2D& atlas, bool makeNoLongerReadable);
