/*
 * Dumps a list's size and first items, leaving each item's form to the derived class.
 */
#include "data/core/KT.List.h"

void TListBase::InspectProps(IInspectWriter& Writer) const {
    constexpr int32_t MaxItems = 5;
    const int32_t count = GetCount();
    Writer.Prop(u"Count", count);
    Writer.BeginList(u"Objs");
    for (int32_t i = 0; i < count && i < MaxItems; ++i)
        InspectItem(Writer, i);
    // Five items get no marker; six do.
    if (count > MaxItems)
        Writer.Value(u"...");
    Writer.EndList();
}
