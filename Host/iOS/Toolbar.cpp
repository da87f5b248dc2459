/*
 * Builds toolbar items, runs their actions, and keeps each item's custom view attached to the
 * toolbar that shows it.
 */
#include "Host/iOS/Toolbar.h"

namespace ios
{

Ref<BarButtonItem> BarButtonItem::WithCustomView(const Ref<View>& view)
{
    Ref<BarButtonItem> item = MakeRef<BarButtonItem>();
    item->m_CustomView = view;
    return item;
}

Ref<BarButtonItem> BarButtonItem::WithSystemItem(int systemItem, Action action)
{
    Ref<BarButtonItem> item = MakeRef<BarButtonItem>();
    item->m_SystemItem = systemItem;
    item->m_Action = std::move(action);
    return item;
}

void BarButtonItem::Tap()
{
    // The action may drop the last other reference to this item, so one is held until it returns.
    Ref<BarButtonItem> keepAlive(this);
    if (m_Action)
        m_Action(*this);
}

void Toolbar::SetItems(std::vector<Ref<BarButtonItem>> items)
{
    // A custom view that has since moved to another parent is left there; only views still in this
    // toolbar are removed.
    for (const Ref<BarButtonItem>& item : m_Items)
        if (item->CustomView() != nullptr && item->CustomView()->Superview() == this)
            item->CustomView()->RemoveFromSuperview();
    m_Items = std::move(items);
    for (const Ref<BarButtonItem>& item : m_Items)
        if (item->CustomView() != nullptr)
            AddSubview(Ref<View>(item->CustomView()));
}

BarButtonItem* Toolbar::SystemItem(int systemItem) const
{
    for (const Ref<BarButtonItem>& item : m_Items)
        if (item->SystemItem() == systemItem)
            return item.Get();
    return nullptr;
}

} // namespace ios
