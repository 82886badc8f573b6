#pragma once
// The undo actions of the input manager: property-set actions marked "ActionFromInputManager",
// named by "im-undo-action", and the keys under which a selection is saved in them.
#include "base/undo/KT.Undo.h"
#include "richtext/format/KT.AdvEditFormatterBase.h"
#include "richtext/model/KT.AdvEditTextData.Paragraph.h"

#include <memory>
#include <string>
#include <vector>

// A selection in text positions, which survive reformatting.
struct TaeSavedSelectionPos {
    TaeSelectionPos Caret;
    TaeSelectionPos Anchor;
    bool Valid = false;
    bool Selecting = false;
};

// Copies of consecutive paragraphs of a document, in order.
using TaeParagraphList = std::vector<std::unique_ptr<TaeRawParagraph>>;

// An owned copy kept in an action's object dictionary.
template <class T>
class TaeUndoObjectHolder : public TktObject {
public:
    explicit TaeUndoObjectHolder(std::unique_ptr<T> AValue) : Value(std::move(AValue)) {}
    std::unique_ptr<T> Value;
};

std::shared_ptr<IktUndoActionPropSet> NewInputManagerUndoAction(const TGUID& OwnerID,
                                                                const std::u16string& Caption);
bool IsInputManagerUndoAction(const std::shared_ptr<IInterface>& Action);

void WriteSelectionPos(const TaeSelectionPos& Pos, TktPropertySet& Props, const std::u16string& Prefix);
bool ReadSelectionPos(TaeSelectionPos& Pos, const TktPropertySet& Props, const std::u16string& Prefix);
void WriteSavedSelectionPos(const TaeSavedSelectionPos& Pos, TktPropertySet& Props,
                            const std::u16string& Prefix);
bool ReadSavedSelectionPos(TaeSavedSelectionPos& Pos, const TktPropertySet& Props,
                           const std::u16string& Prefix);

// Typed reads and writes of an action's values; a missing value reads as Default.
namespace KTImUndo {
void SetInt(IktUndoActionPropSet& A, const std::u16string& Key, int32_t V);
void SetBool(IktUndoActionPropSet& A, const std::u16string& Key, bool V);
void SetStr(IktUndoActionPropSet& A, const std::u16string& Key, const std::u16string& V);
bool Has(const IktUndoActionPropSet& A, const std::u16string& Key);
int32_t Int(const IktUndoActionPropSet& A, const std::u16string& Key, int32_t Default = 0);
bool Bool(const IktUndoActionPropSet& A, const std::u16string& Key, bool Default = false);
std::u16string Str(const IktUndoActionPropSet& A, const std::u16string& Key);

template <class T>
void PutObject(IktUndoActionPropSet& A, const std::u16string& Key, std::unique_ptr<T> V) {
    A.GetObjectDictionary()[Key] = std::make_unique<TaeUndoObjectHolder<T>>(std::move(V));
}
// The object kept under Key, or nullptr.
template <class T>
T* GetObject(IktUndoActionPropSet& A, const std::u16string& Key) {
    auto& d = A.GetObjectDictionary();
    auto it = d.find(Key);
    if (it == d.end())
        return nullptr;
    auto* h = dynamic_cast<TaeUndoObjectHolder<T>*>(it->second.get());
    return h ? h->Value.get() : nullptr;
}
// Takes the object out of the action without freeing it.
template <class T>
std::unique_ptr<T> ExtractObject(IktUndoActionPropSet& A, const std::u16string& Key) {
    auto& d = A.GetObjectDictionary();
    auto it = d.find(Key);
    if (it == d.end())
        return nullptr;
    auto* h = dynamic_cast<TaeUndoObjectHolder<T>*>(it->second.get());
    std::unique_ptr<T> result = h ? std::move(h->Value) : nullptr;
    d.erase(it);
    return result;
}
} // namespace KTImUndo
