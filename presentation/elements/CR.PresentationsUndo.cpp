/*
 * Tags undo actions with the kind of owner that made them and stores rectangles in them, both as
 * values in the action's property set. Each New function passes its mark to Marked, and the
 * matching Is function looks for the same mark through HasMark. SetUndoActionRect and
 * GetUndoActionRect build the same four property names from a prefix, so a reader must pass the
 * prefix the writer used.
 */
#include "presentation/elements/CR.PresentationsUndo.h"

#include "base/settings/KT.PropertySet.h"

namespace {

// Each mark is written by one New function and read by one Is function; their different texts keep
// the kinds apart.
constexpr std::u16string_view SlideElementMark = u"ActionFromSlideElement";
constexpr std::u16string_view PresentationMark = u"ActionFromPresentation";
constexpr std::u16string_view SlideMark = u"ActionFromSlide";
constexpr std::u16string_view ElementListMark = u"ActionFromElementList";

std::shared_ptr<IktUndoActionPropSet> Marked(const TGUID& OwnerID, std::u16string_view Caption,
                                             std::u16string_view Mark) {
    auto action = NewUndoActionPropSet(OwnerID, Caption);
    // The field must be a Boolean, since HasMark turns away other types.
    action->GetPropSet()->SetPropertyValue(std::u16string(Mark), TktFieldType::Boolean, true);
    return action;
}

bool HasMark(const std::shared_ptr<IktUndoAction>& Action, std::u16string_view Mark) {
    // The cast gives null for a null action as well as for another class of action, so both answer
    // false.
    const auto action = std::dynamic_pointer_cast<IktUndoActionPropSet>(Action);
    if (!action || !action->GetPropSet())
        return false;
    const TktPropertyValue* value = action->GetPropSet()->Field(std::u16string(Mark));
    // The type is tested before AsBoolean reads the value; a missing field, another type or a
    // stored false all mean no mark.
    return value && value->FieldType() == TktFieldType::Boolean && value->AsBoolean();
}

} // namespace

std::shared_ptr<IktUndoActionPropSet> NewSlideElementUndoAction(const TGUID& OwnerID,
                                                                std::u16string_view Caption) {
    return Marked(OwnerID, Caption, SlideElementMark);
}
std::shared_ptr<IktUndoActionPropSet> NewPresentationUndoAction(const TGUID& OwnerID,
                                                                std::u16string_view Caption) {
    return Marked(OwnerID, Caption, PresentationMark);
}
std::shared_ptr<IktUndoActionPropSet> NewSlideUndoAction(const TGUID& OwnerID, std::u16string_view Caption) {
    return Marked(OwnerID, Caption, SlideMark);
}
std::shared_ptr<IktUndoActionPropSet> NewElementListUndoAction(const TGUID& OwnerID,
                                                               std::u16string_view Caption) {
    return Marked(OwnerID, Caption, ElementListMark);
}

bool IsSlideElementUndoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return HasMark(Action, SlideElementMark);
}
bool IsPresentationUndoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return HasMark(Action, PresentationMark);
}
bool IsSlideUndoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return HasMark(Action, SlideMark);
}
bool IsElementListUndoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return HasMark(Action, ElementListMark);
}

void SetUndoActionRect(IktUndoActionPropSet& Action, float X, float Y, float W, float H,
                       std::u16string_view Prefix) {
    // The property set is used without a test, so the action must have one.
    TktPropertySet& set = *Action.GetPropSet();
    const std::u16string prefix(Prefix);
    // Prefix "Old" gives Oldx, Oldy, Oldw and Oldh, so one action can hold several rectangles
    // under different prefixes. A float widens to double exactly.
    set.SetPropertyValue(prefix + u"x", TktFieldType::Numeric, TVariant(static_cast<double>(X)));
    set.SetPropertyValue(prefix + u"y", TktFieldType::Numeric, TVariant(static_cast<double>(Y)));
    set.SetPropertyValue(prefix + u"w", TktFieldType::Numeric, TVariant(static_cast<double>(W)));
    set.SetPropertyValue(prefix + u"h", TktFieldType::Numeric, TVariant(static_cast<double>(H)));
}

bool GetUndoActionRect(const IktUndoActionPropSet& Action, float& X, float& Y, float& W, float& H,
                       std::u16string_view Prefix) {
    const TktPropertySet* set = Action.GetPropSet();
    if (!set)
        return false;
    const std::u16string prefix(Prefix);
    const TktPropertyValue* values[] = {set->Field(prefix + u"x"), set->Field(prefix + u"y"),
                                        set->Field(prefix + u"w"), set->Field(prefix + u"h")};
    // All four are looked at before X is written; assigning inside this loop could change some
    // outputs and then fail.
    for (const TktPropertyValue* value : values)
        if (!value)
            return false;
    X = static_cast<float>(values[0]->AsDouble());
    Y = static_cast<float>(values[1]->AsDouble());
    W = static_cast<float>(values[2]->AsDouble());
    H = static_cast<float>(values[3]->AsDouble());
    return true;
}
