#pragma once
// The summary of a presentation (identity, kind, title, author, aspect ratio), read from the
// document database inside an unpacked presentation archive.
#include "base/core/KT.FilePath.h"
#include "data/core/KT.DataSource.h"
#include "data/models/CR.PresentationDefs.h"

#include <memory>
#include <string>

struct TPresentationSummary {
    TFilePath FileName; // the archive file: the caller's, never set by the reader
    TPresentationKind Kind = TPresentationKind::None;
    std::u16string UID;
    std::u16string RevUID;
    std::u16string Title;
    std::u16string Author;
    std::u16string AspectRatioStr; // "Auto" where "0" is stored
};

// Fills Summary from the top-level presentation of the archive document open on DB; false, and
// Summary untouched, when the document has none. A kind that is no stored presentation kind reads
// as None.
bool TryReadPresentationSummary(const std::shared_ptr<IDataSource>& DB, TPresentationSummary& Summary);
