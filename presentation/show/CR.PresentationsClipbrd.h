#pragma once
// The presentation clipboard: copied slides, elements or an element style stay in the process as
// a presentation; the system clipboard only gets a fresh copy id, so a later paste can tell
// whether anything else was copied in between, in this or any other program.
#include "presentation/show/CR.ClipboardPort.h"
#include "richtext/input/KT.AdvEditClipboardIntf.h"

#include <functional>
#include <string>

// The copy id's format on the desktop's clipboard ("Cantorellia Presentation Data").
inline constexpr std::string_view CF_CANTORELLIA_PRESENTATION_DATA =
    "application/x-cantorellia-presentation-data";

class TktPresentationClipboardHolder : public TktPresentationClipboardAccess {
public:
    // The platform clipboard, or null when there is none.
    using TClipboardSource = std::function<PktClipboard()>;

    explicit TktPresentationClipboardHolder(TClipboardSource Clipboard) : FClipboard(std::move(Clipboard)) {}
    ~TktPresentationClipboardHolder() override { Clear(); }
    TktPresentationClipboardHolder(const TktPresentationClipboardHolder&) = delete;
    TktPresentationClipboardHolder& operator=(const TktPresentationClipboardHolder&) = delete;

    // Without a clipboard the holder is emptied and the caller keeps its presentation.
    void TakeAndCopy(TktObject*& Presentation, TktPresentationPasteKind PasteItem) override;
    // Held data whose copy id the clipboard still offers, unchanged.
    bool ValidPaste() override;
    TktPresentationPasteKind PasteItem() override { return FPasteItem; }
    TktObject* PresentationRef() override { return FPresentation; }
    const std::u16string& PresentationCopyID() const noexcept { return FPresentationCopyID; }

private:
    void Clear();

    TClipboardSource FClipboard;
    std::u16string FPresentationCopyID;
    TktObject* FPresentation = nullptr;
    TktPresentationPasteKind FPasteItem = TktPresentationPasteKind::piSelectedElements;
};
