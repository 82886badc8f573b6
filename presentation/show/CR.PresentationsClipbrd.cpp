/*
 * Holds one owned presentation and pairs it with an id kept both here and on the clipboard.
 * TakeAndCopy replaces the pair, ValidPaste compares the two copies of the id, and Clear drops the
 * object and the local id.
 */
#include "presentation/show/CR.PresentationsClipbrd.h"

#include "base/containers/KT.Objects.h"
#include "base/core/KT.GUID.h"
#include "base/core/KT.Utf8.h"

#include <utility>

namespace {

// A GUID in its braced text form (38 characters).
std::u16string NewCopyID() {
    return u"{" + GUIDToIdText(NewGUID()).substr(2) + u"}";
}

} // namespace

void TktPresentationClipboardHolder::TakeAndCopy(TktObject*& Presentation,
                                                 TktPresentationPasteKind PasteItem) {
    const PktClipboard clipboard = FClipboard ? FClipboard() : nullptr;
    if (!clipboard) {
        Clear();
        return;
    }
    std::u16string copyID = NewCopyID();
    // Runs before any member changes, so an exception here leaves the old contents held and the
    // caller still owning Presentation.
    clipboard->SetFormats({{std::string(CF_CANTORELLIA_PRESENTATION_DATA), KTStr::ToUTF8(copyID)}});
    FPasteItem = PasteItem;
    FPresentationCopyID = std::move(copyID);
    // The inner exchange takes ownership and nulls the caller's pointer; the previous object is
    // deleted last.
    delete std::exchange(FPresentation, std::exchange(Presentation, nullptr));
}

bool TktPresentationClipboardHolder::ValidPaste() {
    if (!FPresentation || FPresentationCopyID.empty())
        return false;
    const PktClipboard clipboard = FClipboard ? FClipboard() : nullptr;
    std::string offered;
    if (!clipboard || !clipboard->GetFormat(CF_CANTORELLIA_PRESENTATION_DATA, offered))
        return false;
    return offered == KTStr::ToUTF8(FPresentationCopyID);
}

void TktPresentationClipboardHolder::Clear() {
    delete std::exchange(FPresentation, nullptr);
    FPresentationCopyID.clear();
}
