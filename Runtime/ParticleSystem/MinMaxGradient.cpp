#include "Runtime/ParticleSystem/MinMaxGradient.h"

#include <new>
#include <utility>

#include "Runtime/Allocator/Memory.h"

static Gradient* NewGradient(MemLabelId label, const Gradient* source)
{
    void* block = VELTO_MALLOC_ALIGNED(label, sizeof(Gradient), 16);
    return source != nullptr ? new (block) Gradient(*source) : new (block) Gradient();
}

static void DeleteGradient(Gradient*& gradient, MemLabelId label)
{
    if (gradient == nullptr)
        return;
    gradient->~Gradient();
    VELTO_FREE(label, gradient);
    gradient = nullptr;
}

MinMaxGradient::MinMaxGradient(MemLabelId label, uint16_t mode)
    : m_Label(label), m_MinGradient(nullptr), m_MaxGradient(nullptr), minColor(1.0f, 1.0f, 1.0f, 1.0f), maxColor(1.0f, 1.0f, 1.0f, 1.0f),
      minMaxState(mode)
{
    Reset(mode);
}

MinMaxGradient::MinMaxGradient(const MinMaxGradient& other)
    : m_Label(other.m_Label), m_MinGradient(other.m_MinGradient != nullptr ? NewGradient(other.m_Label, other.m_MinGradient) : nullptr),
      m_MaxGradient(other.m_MaxGradient != nullptr ? NewGradient(other.m_Label, other.m_MaxGradient) : nullptr), minColor(other.minColor),
      maxColor(other.maxColor), minMaxState(other.minMaxState)
{
}

MinMaxGradient& MinMaxGradient::operator=(const MinMaxGradient& other)
{
    if (this == &other)
        return *this;
    MinMaxGradient copy(other);
    FreeGradients();
    minColor = copy.minColor;
    maxColor = copy.maxColor;
    minMaxState = copy.minMaxState;
    m_Label = copy.m_Label;
    std::swap(m_MinGradient, copy.m_MinGradient);
    std::swap(m_MaxGradient, copy.m_MaxGradient);
    return *this;
}

MinMaxGradient::~MinMaxGradient()
{
    FreeGradients();
}

void MinMaxGradient::FreeGradients()
{
    DeleteGradient(m_MaxGradient, m_Label);
    DeleteGradient(m_MinGradient, m_Label);
}

Gradient& MinMaxGradient::EditMaxGradient()
{
    if (m_MaxGradient == nullptr)
        m_MaxGradient = NewGradient(m_Label, nullptr);
    return *m_MaxGradient;
}

Gradient& MinMaxGradient::EditMinGradient()
{
    if (m_MinGradient == nullptr)
        m_MinGradient = NewGradient(m_Label, nullptr);
    return *m_MinGradient;
}

void MinMaxGradient::Reset(uint16_t mode)
{
    minColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    maxColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_MaxGradient != nullptr)
        *m_MaxGradient = Gradient();
    if (m_MinGradient != nullptr)
        *m_MinGradient = Gradient();
    minMaxState = mode;
    if (UsesMaxGradient())
        EditMaxGradient();
    if (UsesMinGradient())
        EditMinGradient();
}

void MinMaxGradient::BuildLookupTables(GradientLookupTable& upper, GradientLookupTable& lower) const
{
    switch (minMaxState)
    {
    case kMinMaxGradientGradient:
    case kMinMaxGradientRandomColor:
        if (m_MaxGradient != nullptr)
            m_MaxGradient->BuildLookupTable(upper);
        break;
    case kMinMaxGradientTwoGradients:
        if (m_MaxGradient != nullptr)
            m_MaxGradient->BuildLookupTable(upper);
        if (m_MinGradient != nullptr)
            m_MinGradient->BuildLookupTable(lower);
        break;
    default:
        break;
    }
}
