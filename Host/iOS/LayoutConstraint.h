#pragma once

#include "Host/iOS/Object.h"

namespace ios
{

class View;

enum LayoutAttribute : int
{
    kLayoutAttributeWidth = 7,
};

// "item.attribute = multiplier × constant" for a size attribute; while it is
// installed on a view (View::AddConstraint) the item takes that size.
class LayoutConstraint : public Object
{
public:
    LayoutConstraint(View* item, int attribute, double multiplier, double constant)
        : m_Item(item), m_Attribute(attribute), m_Multiplier(multiplier), m_Constant(constant)
    {
    }

    View* Item() const { return m_Item; }
    int Attribute() const { return m_Attribute; }
    double Multiplier() const { return m_Multiplier; }
    double Constant() const { return m_Constant; }
    void SetConstant(double constant) { m_Constant = constant; }
    // Gives the item the size the constraint asks for.
    void Apply() const;

private:
    // Not retained: the constraint lives on the item (or its ancestor).
    View* m_Item;
    int m_Attribute;
    double m_Multiplier;
    double m_Constant;
};

} // namespace ios
