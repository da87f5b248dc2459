#include "Runtime/Graphics/Image/TextureDecodeValues.h"

Vector4f GetTextureDecodeValues(int32_t usage, bool linear)
{
    switch (usage)
    {
    case 1:
    case 7:
        return linear ? Vector4f(4.5947938f, 1.0f, 0.0f, 0.0f) : Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
    case 2:
    case 5:
    case 9:
        return linear ? Vector4f(34.493244f, 2.2f, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
    case 4:
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}
