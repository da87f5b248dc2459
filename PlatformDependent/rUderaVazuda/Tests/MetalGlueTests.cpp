#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/rUderaVazuda/MetalGlue.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

// The Metal device's vertex-format conversions, as whole tables.
namespace
{
using mtl::DataType;
using mtl::VertexFormat;
constexpr VertexFormat kNone = VertexFormat::Invalid;

TEST(MetalGlueFormats, EveryEngineChannelFormatAndDimension)
{
    const std::vector<std::vector<VertexFormat>> expected = {
        {VertexFormat::Float, VertexFormat::Float2, VertexFormat::Float3, VertexFormat::Float4},
        {kNone, VertexFormat::Half2, VertexFormat::Half3, VertexFormat::Half4},
        {kNone, VertexFormat::UChar2Normalized, VertexFormat::UChar3Normalized, VertexFormat::UChar4Normalized},
        {kNone, VertexFormat::UChar2Normalized, VertexFormat::UChar3Normalized, VertexFormat::UChar4Normalized},
        {kNone, VertexFormat::Char2Normalized, VertexFormat::Char3Normalized, VertexFormat::Char4Normalized},
        {kNone, VertexFormat::UShort2Normalized, VertexFormat::UShort3Normalized, VertexFormat::UShort4Normalized},
        {kNone, VertexFormat::Short2Normalized, VertexFormat::Short3Normalized, VertexFormat::Short4Normalized},
        {kNone, VertexFormat::UChar2, VertexFormat::UChar3, VertexFormat::UChar4},
        {kNone, VertexFormat::Char2, VertexFormat::Char3, VertexFormat::Char4},
        {kNone, VertexFormat::UShort2, VertexFormat::UShort3, VertexFormat::UShort4},
        {kNone, VertexFormat::Short2, VertexFormat::Short3, VertexFormat::Short4},
        {VertexFormat::UInt, VertexFormat::UInt2, VertexFormat::UInt3, VertexFormat::UInt4},
        {VertexFormat::Int, VertexFormat::Int2, VertexFormat::Int3, VertexFormat::Int4},
    };
    ASSERT_EQ(expected.size(), static_cast<size_t>(kVertexFormatCount));
    for (int format = 0; format < kVertexFormatCount; ++format)
        for (int dimension = 1; dimension <= 4; ++dimension)
            EXPECT_EQ(MetalVertexFormatForChannel(format, dimension), expected[format][dimension - 1]) << format << " x" << dimension;
    EXPECT_EQ(MetalVertexFormatForChannel(kVertexFormatFloat16, 1), kNone);
    EXPECT_EQ(MetalVertexFormatForChannel(kVertexFormatColor, 3), VertexFormat::UChar3Normalized);
    EXPECT_EQ(MetalVertexFormatForChannel(kVertexFormatSInt32, 1), VertexFormat::Int);
    for (const auto& outside : {std::vector<int>{-1, 1}, {13, 1}, {0, 0}, {0, 5}})
        EXPECT_EQ(MetalVertexFormatForChannel(outside[0], outside[1]), kNone);
}

TEST(MetalGlueFormats, EveryShaderTypeAsAVertexFormatAndWithItsSize)
{
    const struct
    {
        DataType type;
        VertexFormat input;
        VertexFormat scalar;
        int size;
    } cases[] = {
        {DataType::None, kNone, kNone, 0},
        {DataType::Float, VertexFormat::Float, VertexFormat::Float, 4},
        {DataType::Float2, VertexFormat::Float2, VertexFormat::Float2, 8},
        {DataType::Float3, VertexFormat::Float3, VertexFormat::Float3, 16},
        {DataType::Float4, VertexFormat::Float4, VertexFormat::Float4, 16},
        {DataType::Float2x2, kNone, kNone, 16},
        {DataType::Float2x3, kNone, kNone, 32},
        {DataType::Float3x3, kNone, kNone, 64},
        {DataType::Float4x4, kNone, kNone, 64},
        {DataType::Half, kNone, VertexFormat::Half, 2},
        {DataType::Half2, VertexFormat::Half2, VertexFormat::Half2, 4},
        {DataType::Half3, VertexFormat::Half3, VertexFormat::Half3, 8},
        {DataType::Half4, VertexFormat::Half4, VertexFormat::Half4, 8},
        {DataType::Half3x3, kNone, kNone, 32},
        {DataType::Int, VertexFormat::Int, VertexFormat::Int, 4},
        {DataType::Int3, VertexFormat::Int3, VertexFormat::Int3, 16},
        {DataType::UInt, VertexFormat::UInt, VertexFormat::UInt, 4},
        {DataType::UInt4, VertexFormat::UInt4, VertexFormat::UInt4, 16},
        {DataType::Short, kNone, VertexFormat::Short, 2},
        {DataType::Short2, kNone, VertexFormat::Short2, 4},
        {DataType::Short3, kNone, VertexFormat::Short3, 8},
        {DataType::UShort, kNone, VertexFormat::UShort, 2},
        {DataType::UShort2, VertexFormat::UShort2, VertexFormat::UShort2, 4},
        {DataType::UShort4, VertexFormat::UShort4, VertexFormat::UShort4, 8},
        {DataType::Char, kNone, VertexFormat::Char, 1},
        {DataType::Char3, kNone, VertexFormat::Char3, 4},
        {DataType::UChar, kNone, VertexFormat::UChar, 1},
        {DataType::UChar2, VertexFormat::UChar2, VertexFormat::UChar2, 2},
        {DataType::UChar3, VertexFormat::UChar3, VertexFormat::UChar3, 4},
        {DataType::Bool, kNone, kNone, 1},
        {DataType::Bool3, kNone, kNone, 4},
    };
    for (const auto& c : cases)
    {
        const int type = static_cast<int>(c.type);
        EXPECT_EQ(MetalVertexFormatForShaderType(c.type), c.input) << type;
        int size = -1;
        EXPECT_EQ(MetalVertexFormatAndSizeForShaderType(c.type, &size), c.scalar) << type;
        EXPECT_EQ(size, c.size) << type;
    }
}
} // namespace
