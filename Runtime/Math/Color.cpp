/*
 * Turns a colour temperature into an RGB colour by evaluating fitted ratios of polynomials and
 * clamping the results.
 */
#include "Runtime/Math/Color.h"

#include <algorithm>

static float Saturate(float v)
{
    // NaN fails the first comparison and gives 0.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

ColorRGBAf ColorTemperatureToRGB(float kelvin)
{
    // Rational fits of the black-body colour in thousands of kelvin.
    const float t = kelvin < 1000.0f ? 1.0f : std::min(kelvin, 40000.0f) / 1000.0f;
    const float t2 = t * t;
    float r, g, b;
    // The fits change near 6570 K: red is full below it and blue above it. At 1000 K the result is
    // about (1, 0.042, 0.003).
    if (t < 6.57f)
    {
        r = 1.0f;
        g = (111.543f * t2 + 414.271f * t - 399.809f) / (84.7356f * t2 + 164.143f * t + 2779.24f);
    }
    else
    {
        r = (0.000633715f * t2 + 0.216422f * t + 1.35651f) / (0.918711f * t - 3.24223f);
        g = (0.689955f * t2 + 734.616f * t + 1370.38f) / (1699.87f * t - 4625.69f);
    }
    if (t > 6.57f)
        b = 1.0f;
    else
        b = (183.62f * t2 - 523.53f * t + 348.963f) / (78.8614f * t2 - 214.52f * t + 2848.82f);
    return ColorRGBAf(Saturate(r), Saturate(g), Saturate(b), 1.0f);
}
