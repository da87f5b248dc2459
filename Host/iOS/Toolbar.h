#pragma once

#include <functional>
#include <vector>

#include "Host/iOS/View.h"

namespace ios
{

enum BarButtonSystemItem : int
{
    kBarButtonSystemItemDone = 0,
    kBarButtonSystemItemCancel = 1,
};

// An item of a toolbar: a view of the caller's (custom) or a system button
// whose action runs when it is tapped.
class BarButtonItem : public Object
{
public:
    using Action = std::function<void(BarButtonItem& item)>;

    static Ref<BarButtonItem> WithCustomView(const Ref<View>& view);
    static Ref<BarButtonItem> WithSystemItem(int systemItem, Action action);

    View* CustomView() const { return m_CustomView.Get(); }
    bool IsSystemItem() const { return m_SystemItem >= 0; }
    // -1 for a custom item.
    int SystemItem() const { return m_SystemItem; }
    void Tap();

private:
    Ref<View> m_CustomView;
    int m_SystemItem = -1;
    Action m_Action;
};

// A bar of items; an item's custom view is one of its subviews.
class Toolbar : public View
{
public:
    using View::View;

    const std::vector<Ref<BarButtonItem>>& Items() const { return m_Items; }
    void SetItems(std::vector<Ref<BarButtonItem>> items);
    // The first system item of the kind, or null.
    BarButtonItem* SystemItem(int systemItem) const;

private:
    std::vector<Ref<BarButtonItem>> m_Items;
};

} // namespace ios
