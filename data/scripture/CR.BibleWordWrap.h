#pragma once
// The word-wrap lists of every verse of a translation, kept in the application's bible-wraps
// database together with the inputs they were built for; rebuilt and replaced when those change.
//
// The stored blob holds, per verse in the order of the translation's sorted verse ids, a 2-byte
// little-endian length and that many bytes. A list of 65,536 bytes or more has no such length, so
// it is never packed: the lists are then answered without being stored. After the last entry the
// blob holds the stamp of the translation file the lists were built from ("CRWS", then its size
// and modification time as 8-byte little-endian numbers): a file replaced by another with the same
// id and version rebuilds them. Readers that know no stamp ignore it.
#include "data/access/CR.Data.App.h"
#include "data/scripture/CR.BibleTranslation.h"
#include "data/scripture/CR.WordWrap.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The size and modification time (in the file clock's units) of a translation file; -1 and 0 when it
// cannot be read.
struct TWordWrapFileStamp {
    int64_t Size = -1;
    int64_t Time = 0;
    bool operator==(const TWordWrapFileStamp&) const = default;
};
TWordWrapFileStamp WordWrapFileStamp(const TFilePath& FileName);

struct TWordWrapInputs {
    int32_t Version = 0;
    std::u16string FontName;
    double FontSize = 0;
    double Scale = 0;
    TWordWrapFileStamp File{};

    // Font names compare ignoring ASCII letter case.
    bool operator==(const TWordWrapInputs& Other) const;
};

class EWordWrapCacheError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EWordWrapCacheError)
};

using TVerseTextFunc = std::function<std::u16string(const TScriptureRef& Ref)>;
using TWordWrapLists = std::vector<TBytes>;

constexpr size_t WordWrapListLimit = 65535; // the longest list a stored length can say

TWordWrapInputs MakeWordWrapInputs(const TBibleTranslation& Translation, IWordWrapBuilder& Builder,
                                   std::u16string_view FontName, double FontSize, float Scale);
// The inputs a cache row was built for: its first four columns (version, font name, size, scale);
// the file stamp is read from the blob.
TWordWrapInputs ReadWordWrapInputs(IDataObj& Row);
// One list per verse id of Translation, in the same order.
TWordWrapLists GetCachedWordWraps(IAppDataAccess& Data, const TBibleTranslation& Translation,
                                  const TVerseTextFunc& VerseText, IWordWrapBuilder& Builder,
                                  const TWordWrapInputs& Inputs);

// Raises EWordWrapCacheError for a list longer than WordWrapListLimit.
TBytes PackWordWrapLists(const TWordWrapLists& Lists);
// Count entries from the start of Blob; none when the blob runs short. Bytes after the last entry
// are ignored.
std::optional<TWordWrapLists> UnpackWordWrapLists(const TBytes& Blob, size_t Count);
