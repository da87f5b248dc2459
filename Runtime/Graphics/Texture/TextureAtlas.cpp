/*
 * Builds one atlas out of many textures: repeated textures are folded into single entries, then
 * format, size and placement are settled, and the pixels are copied once the atlas texture exists.
 * Placement is retried with a growing atlas and then with shrinking entries, each try rebuilding
 * the AtlasNode tree from its root. The format candidate can drop to 4 at several points, which
 * decides between copying raw blocks and blitting pixels. Corners are saved into the entries
 * before the tree dies, because the copy and the final rectangles read them there.
 */
#include "Runtime/Graphics/Texture/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Counts shrinking rounds, not growth of the atlas; the test is attempt > 99, so packing gives up
// after the 100th shrink.
constexpr int kMaxPackingRounds = 99;
constexpr GraphicsFormat kAtlasGraphicsFormat67 = static_cast<GraphicsFormat>(67);
constexpr GraphicsFormat kAtlasGraphicsFormat66 = static_cast<GraphicsFormat>(66);

// One distinct source texture. Width and height are the size it takes in the atlas, which can be
// smaller than the source after halving or shrinking.
struct AtlasEntry
{
    Texture2D* texture = nullptr;
    int width = 0;
    int height = 0;
    // Borrowed from the placement tree; not to be used once PlaceAll resets the tree or the root
    // goes out of scope.
    AtlasNode* leaf = nullptr;
    // The placed corner, kept once the tree is gone.
    int x = 0;
    int y = 0;
};

// Smallest power of two not below value: 5 gives 8, 8 stays 8, zero and negatives give 1. Stopping
// at 1 << 30 keeps the shift from overflowing an int.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

bool IsBlockFormat(int format)
{
    return IsAnyCompressedTextureFormat(static_cast<TextureFormat>(format));
}

int SourceFormat(const Texture2D& texture)
{
    return static_cast<int>(texture.GetDataFormat());
}

// Has to list the same formats as the cases of MergeCandidate, whose default turns the rest into
// 4.
bool KeptAsCandidate(int format)
{
    return format == 2 || format == 10 || format == 12 || format == 13 || format == 34 || format == 45 || format == 47;
}

// The candidate after a texture of format c joins.
int MergeCandidate(int candidate, int c)
{
    // Once the candidate is 4 it stays 4, whatever joins later. Starting from 10, a 12 lifts it to
    // 12, a further 10 leaves it there, and a 2 then drops it to 4.
    switch (candidate)
    {
        case 2:
        case 13:
            return c == 2 || c == 13 ? candidate : 4;
        case 10:
            return c == 10 ? 10 : c == 12 ? 12 : 4;
        case 12:
            return c == 10 || c == 12 ? 12 : 4;
        case 34:
            return c == 34 ? 34 : (c == 45 || c == 47) ? c : 4;
        case 45:
            return c == 34 || c == 45 ? 45 : c == 47 ? 47 : 4;
        case 47:
            return c == 34 || c == 45 || c == 47 ? 47 : 4;
        default:
            return 4;
    }
}

int MipCountOf(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetSharedTextureData();
    return data != nullptr ? std::max(data->mipCount, 1) : std::max(texture.CountMipmaps(), 1);
}

// Places the entries in the given order on an emptied tree and stops at the first that does not
// fit. After false the leaves mix new and stale pointers and must not be read.
bool PlaceAll(std::vector<AtlasEntry*>& order, AtlasNode& root, int width, int height, int padding, bool align)
{
    // The children are nulled because Insert takes a non-null left for a split node, and used is
    // cleared because a single exact fit occupies the root itself.
    delete root.left;
    delete root.right;
    root.left = nullptr;
    root.right = nullptr;
    root.used = false;
    root.x = 0.0f;
    root.y = 0.0f;
    root.width = static_cast<float>(width);
    root.height = static_cast<float>(height);
    root.edges = 15;
    for (AtlasEntry* entry : order)
    {
        entry->leaf = root.Insert(entry->width, entry->height, align, static_cast<float>(padding), static_cast<float>(padding));
        if (entry->leaf == nullptr)
            return false;
    }
    return true;
}

// Largest first. A 100x10 entry precedes a 30x30 one by area (1000 against 900) and by width, but
// follows it by height.
void SortEntries(std::vector<AtlasEntry*>& order, int sortOrder)
{
    std::sort(order.begin(), order.end(),
              [sortOrder](const AtlasEntry* a, const AtlasEntry* b)
              {
                  switch (sortOrder)
                  {
                      case 0:
                          return a->width * a->height > b->width * b->height;
                      case 1:
                          return a->width != b->width ? a->width > b->width : a->height > b->height;
                      default:
                          return a->height != b->height ? a->height > b->height : a->width > b->width;
                  }
              });
}

void LogUnreadable(const Texture2D& texture)
{
    ErrorString(Format("Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled in the texture importer "
                       "advanced settings\n",
                       texture.GetName())
                    .c_str());
}

// Copies whole 4x4 blocks. Both data arrays hold their levels back to back, so running offsets
// find each one. Levels not reached keep the zeros written by PackAtlasRectangles.
void CopyBlockLevels(SharedTextureData& atlasData, int atlasFormat, const AtlasEntry& entry)
{
    const SharedTextureData* source = entry.texture->GetSharedTextureData();
    if (source == nullptr || !source->HasData())
    {
        LogUnreadable(*entry.texture);
        return;
    }
    const TextureFormat destinationFormat = static_cast<TextureFormat>(atlasFormat);
    const TextureFormat sourceFormat = source->format;
    const bool same = sourceFormat == destinationFormat;
    const bool expand = (atlasFormat == 12 && sourceFormat == 10) || (atlasFormat == 47 && (sourceFormat == 34 || sourceFormat == 45));
    if (!same && !expand)
        return;
    const int blockBytes = atlasFormat == 12 || atlasFormat == 47 ? 16 : 8;
    int x = entry.x;
    int y = entry.y;
    int nodeWidth = entry.width;
    int nodeHeight = entry.height;
    int sourceWidth = source->width;
    int sourceHeight = source->height;
    int atlasWidth = atlasData.width;
    int atlasHeight = atlasData.height;
    uint64_t sourceOffset = 0;
    uint64_t destinationOffset = 0;
    const int levels = std::min(std::max(atlasData.mipCount, 1), std::max(source->mipCount, 1));
    for (int level = 0; level < levels; ++level)
    {
        // A corner inside a block cannot be addressed. With x = 8 the levels start at 8, 4 and 2,
        // so the third is not copied.
        if (x % 4 != 0 || y % 4 != 0)
            break;
        const uint64_t sourceLevel = CalculateImageDataSize(sourceWidth, sourceHeight, sourceFormat);
        const uint64_t destinationLevel = CalculateImageDataSize(atlasWidth, atlasHeight, destinationFormat);
        const int copyWidth = std::min(sourceWidth, atlasWidth - x);
        const int copyHeight = std::min(sourceHeight, atlasHeight - y);
        if (sourceOffset + sourceLevel > source->data.size() || destinationOffset + destinationLevel > atlasData.data.size() ||
            copyWidth <= 0 || copyHeight <= 0)
            break;
        // Rows here are rows of blocks. In a 512 wide atlas with 16 byte blocks a row is 128 * 16
        // = 2048 bytes, so x = 4, y = 8 begins at 2 * 2048 + 16 = 4112 within the level.
        const size_t destinationRow = static_cast<size_t>((atlasWidth + 3) / 4) * blockBytes;
        uint8_t* destination = atlasData.GetData() + destinationOffset + static_cast<size_t>(y / 4) * destinationRow +
                               static_cast<size_t>(x / 4) * blockBytes;
        const uint8_t* from = source->GetData() + sourceOffset;
        const int blocksWide = (copyWidth + 3) / 4;
        const int blocksHigh = (copyHeight + 3) / 4;
        const size_t sourceRow = static_cast<size_t>((sourceWidth + 3) / 4) * (same ? blockBytes : 8);
        for (int row = 0; row < blocksHigh; ++row)
        {
            uint8_t* target = destination + row * destinationRow;
            const uint8_t* blocks = from + row * sourceRow;
            if (same)
                std::memcpy(target, blocks, static_cast<size_t>(blocksWide) * blockBytes);
            else
                ExpandDXT1ToDXT5(blocks, blocksWide * 4, 4, target, blocksWide * 4);
        }
        // Judged before the halving: below 8, the next level would be less than one block wide or
        // high. A 16x16 entry on a suitable corner copies 16, 8 and 4, then stops.
        const bool smallNode = nodeWidth < 8 || nodeHeight < 8;
        sourceOffset += sourceLevel;
        destinationOffset += destinationLevel;
        x /= 2;
        y /= 2;
        nodeWidth /= 2;
        nodeHeight /= 2;
        sourceWidth = std::max(sourceWidth / 2, 4);
        sourceHeight = std::max(sourceHeight / 2, 4);
        atlasWidth = std::max(atlasWidth / 2, 4);
        atlasHeight = std::max(atlasHeight / 2, 4);
        if (smallNode)
            break;
    }
}

void CopyPixelLevels(Texture2D& atlas, const AtlasEntry& entry, ImageBuffer& scratch)
{
    const SharedTextureData* source = entry.texture->GetSharedTextureData();
    const int atlasLevels = std::max(atlas.GetSharedTextureData()->mipCount, 1);
    const int levels = std::min(atlasLevels, MipCountOf(*entry.texture));
    int x = entry.x;
    int y = entry.y;
    int w = entry.width;
    int h = entry.height;
    for (int level = 0; level < levels; ++level)
    {
        ImageView levelView;
        if (!atlas.GetWritableImageReference(levelView, 0, level))
            break;
        const ImageView target = ImageView::ClipRect(levelView, x, y, std::max(w, 1), std::max(h, 1));
        if (target.HasPixels() && source != nullptr)
        {
            ImageView sourceLevel;
            if (source->GetImageView(sourceLevel, 0, level))
            {
                ImageView::BlitFrom(target, sourceLevel, sourceLevel.width == target.width && sourceLevel.height == target.height ? 0 : 2);
            }
            else
            {
                // With no direct view of this level, the source is extracted into a buffer already
                // of the target's size, which makes the second blit a same-size one.
                scratch.Allocate(std::max(target.width, 1), std::max(target.height, 1), 0, kTexFormatRGBA32);
                if (scratch.HasPixels() && source->ExtractImage(scratch, 2, true, 0))
                    ImageView::BlitFrom(target, scratch, 0);
            }
        }
        x /= 2;
        y /= 2;
        w /= 2;
        h /= 2;
    }
}

// Needs at least one entry, since entries[0] seeds the format. When packing gives up the atlas is
// still untouched; the later failures come after InitTexture was called on it.
bool PackAtlasRectangles(Texture2D& atlas, int maximumSize, std::vector<AtlasEntry>& entries, int padding, bool mipmaps)
{
    const int limit = NextPowerOfTwo(std::max(maximumSize, 8));
    int candidate = SourceFormat(*entries[0].texture);
    if (!KeptAsCandidate(candidate))
        candidate = 4;
    bool anyMips = false;
    bool anyWithoutMips = false;
    for (AtlasEntry& entry : entries)
    {
        int width = entry.texture->GetDataWidth();
        int height = entry.texture->GetDataHeight();
        auto halve = [limit, &candidate](int size)
        {
            // Brings one side within the limit and forces format 4, because blocks cannot be
            // rescaled. With limit 1024, 4096 goes to 2048 in the loop and 1024 on return; 3000
            // goes to 1500, then 750. Width and height are handled separately, so proportions can
            // change.
            if (size <= limit || size <= 4)
                return size;
            while (size / 2 > limit && size > 9)
                size /= 2;
            candidate = 4;
            return size / 2 > 0 ? size / 2 : size;
        };
        entry.width = halve(width);
        entry.height = halve(height);
        candidate = MergeCandidate(candidate, SourceFormat(*entry.texture));
        if (MipCountOf(*entry.texture) > 1)
            anyMips = true;
        else
            anyWithoutMips = true;
    }
    // FinishAtlasTexture does not rebuild block levels, so a source lacking mips would leave its
    // lower levels empty in a block atlas that has them.
    if (anyMips && anyWithoutMips && IsBlockFormat(candidate))
        candidate = 4;

    int64_t area = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    for (const AtlasEntry& entry : entries)
    {
        area += static_cast<int64_t>(entry.width) * entry.height;
        maxWidth = std::max(maxWidth, entry.width);
        maxHeight = std::max(maxHeight, entry.height);
    }
    // Starts near the size the area calls for. Three 256x256 entries cover 196608 texels: the
    // square root is 443, giving width 512, and 196608 / 512 = 384 gives height 512.
    int atlasWidth = std::min(NextPowerOfTwo(std::max(maxWidth, static_cast<int>(std::sqrt(static_cast<double>(area))))), limit);
    const int64_t heightNeeded = std::min<int64_t>(std::max<int64_t>(maxHeight, area / atlasWidth), limit);
    int atlasHeight = std::min(NextPowerOfTwo(static_cast<int>(heightNeeded)), limit);

    std::vector<AtlasEntry*> order;
    for (AtlasEntry& entry : entries)
        order.push_back(&entry);
    AtlasNode root;
    for (int attempt = 0;;)
    {
        bool placed = false;
        for (int sortOrder = 0; sortOrder < 3 && !placed; ++sortOrder)
        {
            SortEntries(order, sortOrder);
            placed = PlaceAll(order, root, atlasWidth, atlasHeight, padding, IsBlockFormat(candidate));
        }
        if (placed)
        {
            for (AtlasEntry& entry : entries)
            {
                entry.x = static_cast<int>(entry.leaf->x);
                entry.y = static_cast<int>(entry.leaf->y);
                entry.leaf = nullptr;
            }
            break;
        }
        // Growth comes first, doubling the smaller side, or the height when both are equal:
        // 512x512, 512x1024, 1024x1024. Only at the full limit do entries shrink, 1000x600 to
        // 750x450, and one with a side of 4 or less keeps its size.
        if (atlasWidth == limit && atlasHeight == limit)
        {
            for (AtlasEntry& entry : entries)
            {
                if (entry.width > 4 && entry.height > 4)
                {
                    entry.width = entry.width * 3 / 4;
                    entry.height = entry.height * 3 / 4;
                }
            }
            if (IsBlockFormat(candidate))
                candidate = 4;
            ++attempt;
        }
        else if (atlasWidth == limit)
            atlasHeight *= 2;
        else if (atlasHeight == limit)
            atlasWidth *= 2;
        else if (atlasWidth < atlasHeight)
            atlasWidth *= 2;
        else
            atlasHeight *= 2;
        if (attempt > kMaxPackingRounds)
            return false;
    }

    int atlasFormat = candidate;
    if (candidate == 2 || candidate == 13)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        atlasFormat = caps.IsFormatSupported(kAtlasGraphicsFormat67, kUsageSample)   ? 2
                      : caps.IsFormatSupported(kAtlasGraphicsFormat66, kUsageSample) ? 13
                                                                                     : 4;
    }
    const bool withMips = mipmaps || anyMips;
    if (!atlas.InitTexture(atlasWidth, atlasHeight, static_cast<TextureFormat>(atlasFormat), withMips ? static_cast<uint32_t>(kTexture2DMipmaps) : 0u, 1, -1,
                           nullptr, 0))
    {
        ErrorString("Unable to init atlas texture");
        return false;
    }
    // Pixels are written straight into the data below, so it is unshared first and the pointer
    // fetched afterwards.
    atlas.UnshareTextureData();
    SharedTextureData* atlasData = atlas.GetSharedTextureData();
    if (atlasData == nullptr || !atlasData->HasData())
    {
        ErrorString("Unable to init atlas texture");
        return false;
    }
    // Padding, gaps and levels skipped by the copies stay zero.
    std::memset(atlasData->GetData(), 0, atlasData->data.size());
    ImageBuffer scratch;
    for (AtlasEntry* entry : order)
    {
        if (IsBlockFormat(atlasFormat))
            CopyBlockLevels(*atlasData, atlasFormat, *entry);
        else
            CopyPixelLevels(atlas, *entry, scratch);
    }
    return true;
}
} // namespace

AtlasNode::~AtlasNode()
{
    delete left;
    delete right;
}

// Walks down to a free leaf and cuts it until a piece fits closely. A used leaf or one too small
// yields null, which lets the parent try its right child.
AtlasNode* AtlasNode::Insert(int w, int h, bool alignTo4, float paddingX, float paddingY)
{
    if (left != nullptr)
    {
        if (AtlasNode* found = left->Insert(w, h, alignTo4, paddingX, paddingY))
            return found;
        return right != nullptr ? right->Insert(w, h, alignTo4, paddingX, paddingY) : nullptr;
    }
    if (used)
        return nullptr;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    if (!(fw <= width - paddingX + 0.5f))
    {
        // With value 2 set in edges, padding that does not fit is cut to what is left: width 30, w
        // 29 and padding 2 fail the test above, then go on with paddingX 1.
        if ((edges & 2) != 0 && fw <= width)
            paddingX = width - fw;
        else
            return nullptr;
    }
    if (!(fh <= height - paddingY + 0.5f))
    {
        if ((edges & 8) != 0 && fh <= height)
            paddingY = height - fh;
        else
            return nullptr;
    }
    const float dx = width - fw;
    const float dy = height - fh;
    // Leftover of up to twice the padding is accepted rather than split off; 1e-5 lets an exact
    // fit pass when padding is 0.
    if ((dx <= std::max(2.0f * paddingX, 1e-5f) && dy <= std::max(2.0f * paddingY, 1e-5f)) || (alignTo4 && dx < 4.0f && dy < 4.0f))
    {
        used = true;
        return this;
    }
    // Cutting at multiples of 4 keeps corners on block boundaries: padding 2 and width 32 cut at
    // 36 instead of 34.
    auto roundUp = [alignTo4](float value) { return alignTo4 ? std::ceil(value / 4.0f) * 4.0f : value; };
    // The axis with more room is cut first, so the bigger remainder stays whole. A 32x16 entry in
    // a free 64x64 node without padding has dx 32 and dy 48: the first cut makes 64x16 and 64x48,
    // the next halves the 64x16 piece into the 32x16 leaf it takes.
    if (dx > dy)
    {
        const float split = roundUp(paddingX + fw);
        left = new AtlasNode(x, y, split, height, (edges & 12) | 1);
        right = new AtlasNode(x + split, y, width - split, height, (edges & 12) | 2);
    }
    else
    {
        const float split = roundUp(paddingY + fh);
        left = new AtlasNode(x, y, width, split, (edges & 3) | 4);
        right = new AtlasNode(x, y + split, width, height - split, (edges & 3) | 8);
    }
    return left->Insert(w, h, alignTo4, paddingX, paddingY);
}

void FinishAtlasTexture(Texture2D& atlas, bool makeNoLongerReadable)
{
    if (!IsAnyCompressedTextureFormat(atlas.GetTextureFormat()))
        atlas.RebuildMipMap();
    if (makeNoLongerReadable)
        atlas.ReleaseReadability();
    atlas.AwakeAfterLoad(static_cast<AwakeFromLoadMode>(0));
}

bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rectangles, int padding,
                           bool finish, bool makeNoLongerReadable)
{
    maximumSize = std::min(maximumSize, GetGraphicsCaps().maxTextureSize);
    std::vector<AtlasEntry> entries;
    // -1 marks a null texture. Textures A, null, A, B end as 0, -1, 0, 1. The max keeps a negative
    // count from turning into a huge size.
    std::vector<int> entryOf(static_cast<size_t>(std::max(count, 0)), -1);
    for (int i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        for (int j = 0; j < i; ++j)
        {
            if (textures[j] == textures[i])
            {
                entryOf[i] = entryOf[j];
                break;
            }
        }
        if (entryOf[i] < 0)
        {
            entryOf[i] = static_cast<int>(entries.size());
            AtlasEntry entry;
            entry.texture = textures[i];
            entries.push_back(entry);
        }
    }
    if (!entries.empty())
    {
        if (!PackAtlasRectangles(atlas, maximumSize, entries, padding, false))
            return false;
        const SharedTextureData* atlasData = atlas.GetSharedTextureData();
        const float atlasWidth = static_cast<float>(atlasData != nullptr ? atlasData->width : 1);
        const float atlasHeight = static_cast<float>(atlasData != nullptr ? atlasData->height : 1);
        for (int i = 0; i < count; ++i)
        {
            if (entryOf[i] < 0)
            {
                rectangles[i] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
                continue;
            }
            const AtlasEntry& entry = entries[static_cast<size_t>(entryOf[i])];
            const float x = static_cast<float>(entry.x);
            const float y = static_cast<float>(entry.y);
            // Width is far edge minus near edge, both already divided, so x plus width lands on
            // the far edge within float rounding. An entry 128 wide at x = 256 in a 512 atlas
            // gives 0.75 - 0.5 = 0.25.
            rectangles[i] = Rectf(x / atlasWidth, y / atlasHeight, (static_cast<float>(entry.width) + x) / atlasWidth - x / atlasWidth,
                                  (static_cast<float>(entry.height) + y) / atlasHeight - y / atlasHeight);
        }
    }
    else
    {
        // With no texture at all the packing is skipped, yet finish still applies and the result
        // is true.
        for (int i = 0; i < count; ++i)
            rectangles[i] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (finish)
        FinishAtlasTexture(atlas, makeNoLongerReadable);
    return true;
}
