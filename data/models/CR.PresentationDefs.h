#pragma once
// What a library item or a presentation is, and what a media row is, with the numbers under which
// the kinds are stored in the databases. A kind enters a kind column through FixedIndex and a
// stored number becomes a kind again through the from-index operations; every stored value equals
// the ordinal today, but the mapping is a table, so that a new member can never move a stored one.
//
//   query->Where(media.media_type().In(TMediaKindSetHelper::FixedIndexes({TMediaKind::Video,
//   TMediaKind::Audio})));
#include "base/core/KT.TypInfo.h"
#include "base/core/KT.Types.h"

#include <cstdint>
#include <vector>

enum class TPresentationKind : uint8_t {
    None,
    Video,
    Image,
    Feed,
    DVD,
    Audio,
    Song,
    Scripture,
    Presentation,
    Web,
    PowerPoint,
    Theme,
    PresentationTheme,
    SongTheme,
    ScriptureTheme,
    FoldBack,
    Nursery,
    Message
};
KT_ENUM_INFO("CR.PresentationDefs", TPresentationKind, None, Video, Image, Feed, DVD, Audio, Song, Scripture,
             Presentation, Web, PowerPoint, Theme, PresentationTheme, SongTheme, ScriptureTheme, FoldBack,
             Nursery, Message)
using TPresentationKindSet = TFlags<TPresentationKind>;

// The same names and stored values as the first six presentation kinds.
enum class TMediaKind : uint8_t { None, Video, Image, Feed, DVD, Audio };
KT_ENUM_INFO("CR.PresentationDefs", TMediaKind, None, Video, Image, Feed, DVD, Audio)
using TMediaKindSet = TFlags<TMediaKind>;

// All operations are free of state. FixedIndex of a value that is no member raises
// EUnhandledCaseException; the try and ordinal operations never raise.
struct TMediaKindHelper {
    static int32_t FixedIndex(TMediaKind Kind);
    // Raises EUnhandledCaseException for a number that stores no media kind.
    static TMediaKind FromFixedIndex(int32_t Value);
    // Kind is left as it was when Value stores no media kind.
    static bool TryFromFixedIndex(int32_t Value, TMediaKind& Kind);
    // The stored value of the member with that ordinal; -1, which matches no row, for any other.
    static int32_t OrdinalFixedIndex(int32_t Ordinal);
};

struct TPresentationKindHelper {
    static int32_t FixedIndex(TPresentationKind Kind);
    static bool TryFromFixedIndex(int32_t Value, TPresentationKind& Kind);
    static int32_t OrdinalFixedIndex(int32_t Ordinal);
};

// The stored values of the members of a set, in ascending ordinal order. Every bit a set of the
// enumeration can hold is tested (0 to 7 for media kinds, 0 to 17 for presentation kinds), so a
// set carrying a bit of no member raises from FixedIndex.
struct TMediaKindSetHelper {
    static std::vector<int32_t> FixedIndexes(TMediaKindSet Kinds);
};
struct TPresentationKindSetHelper {
    static std::vector<int32_t> FixedIndexes(TPresentationKindSet Kinds);
};
