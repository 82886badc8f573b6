#include "richtext/input/KT.AdvEditInputManagerUndo.h"

#include "base/settings/KT.PropertySet.h"

namespace KTImUndo {

void SetInt(IktUndoActionPropSet& A, const std::u16string& Key, int32_t V) {
    A.GetPropSet()->SetPropertyValue(Key, TktFieldType::Int, TVariant(V));
}
void SetBool(IktUndoActionPropSet& A, const std::u16string& Key, bool V) {
    A.GetPropSet()->SetPropertyValue(Key, TktFieldType::Boolean, TVariant(V));
}
void SetStr(IktUndoActionPropSet& A, const std::u16string& Key, const std::u16string& V) {
    A.GetPropSet()->SetPropertyValue(Key, TktFieldType::Str, TVariant(V));
}
bool Has(const IktUndoActionPropSet& A, const std::u16string& Key) {
    return A.GetPropSet()->Contains(Key);
}
int32_t Int(const IktUndoActionPropSet& A, const std::u16string& Key, int32_t Default) {
    const TVariant v = A.GetPropSet()->GetPropertyValue(Key, TVariant(Default));
    return static_cast<int32_t>(v.VInt());
}
bool Bool(const IktUndoActionPropSet& A, const std::u16string& Key, bool Default) {
    return A.GetPropSet()->GetPropertyValue(Key, TVariant(Default)).VBoolean();
}
std::u16string Str(const IktUndoActionPropSet& A, const std::u16string& Key) {
    return A.GetPropSet()->GetPropertyValue(Key, TVariant(std::u16string())).VUString();
}

} // namespace KTImUndo

std::shared_ptr<IktUndoActionPropSet> NewInputManagerUndoAction(const TGUID& OwnerID,
                                                                const std::u16string& Caption) {
    auto action = NewUndoActionPropSet(OwnerID, Caption);
    KTImUndo::SetBool(*action, u"ActionFromInputManager", true);
    return action;
}

bool IsInputManagerUndoAction(const std::shared_ptr<IInterface>& Action) {
    auto a = std::dynamic_pointer_cast<IktUndoActionPropSet>(Action);
    return a && a->GetPropSet() && KTImUndo::Bool(*a, u"ActionFromInputManager", false);
}

void WriteSelectionPos(const TaeSelectionPos& Pos, TktPropertySet& Props, const std::u16string& Prefix) {
    Props.SetPropertyValue(Prefix + u"-TextPos", TktFieldType::Int, TVariant(Pos.TextPos));
    Props.SetPropertyValue(Prefix + u"-AfterChar", TktFieldType::Boolean, TVariant(Pos.AfterChar));
}

bool ReadSelectionPos(TaeSelectionPos& Pos, const TktPropertySet& Props, const std::u16string& Prefix) {
    Pos.TextPos = static_cast<int32_t>(Props.GetPropertyValue(Prefix + u"-TextPos", TVariant(0)).VInt());
    Pos.AfterChar = Props.GetPropertyValue(Prefix + u"-AfterChar", TVariant(false)).VBoolean();
    return Props.Contains(Prefix + u"-TextPos");
}

void WriteSavedSelectionPos(const TaeSavedSelectionPos& Pos, TktPropertySet& Props,
                            const std::u16string& Prefix) {
    Props.SetPropertyValue(Prefix + u"-Valid", TktFieldType::Boolean, TVariant(Pos.Valid));
    Props.SetPropertyValue(Prefix + u"-Selecting", TktFieldType::Boolean, TVariant(Pos.Selecting));
    WriteSelectionPos(Pos.Caret, Props, Prefix + u"-Caret");
    WriteSelectionPos(Pos.Anchor, Props, Prefix + u"-Anchor");
}

bool ReadSavedSelectionPos(TaeSavedSelectionPos& Pos, const TktPropertySet& Props,
                           const std::u16string& Prefix) {
    Pos.Valid = Props.GetPropertyValue(Prefix + u"-Valid", TVariant(false)).VBoolean();
    Pos.Selecting = Props.GetPropertyValue(Prefix + u"-Selecting", TVariant(false)).VBoolean();
    ReadSelectionPos(Pos.Anchor, Props, Prefix + u"-Anchor");
    return ReadSelectionPos(Pos.Caret, Props, Prefix + u"-Caret");
}
