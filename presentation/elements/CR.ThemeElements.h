#pragma once
// The theme elements: the element uids with a fixed role that slides take from their master
// slides, one layout bit each, and the small routines around them.
#include "data/models/CR.PresentationDefs.h"
#include "presentation/elements/CR.SlideElements.h"

#include <cstdint>
#include <span>
#include <string>

enum class TktThemePushType : uint8_t { tptNone, tptTarget, tptSource };
using TktTextPushType = TktThemePushType;

struct TThemeElementInfo {
    std::u16string UID;
    std::u16string HintText;
    TktThemePushType PushType = TktThemePushType::tptNone;
    TktSlideElementStyleType ElementStyleType = TktSlideElementStyleType::estNone;
};

// The 21 rows in table order; a row's index is its layout bit.
std::span<const TThemeElementInfo> ThemeElementTable();
// The row of the uid's base (instance ":n" and mirror "#..." suffixes dropped); empty when none.
TThemeElementInfo GetThemeElementInfo(const std::u16string& UID);
// The hint text of the theme row at Index; empty outside the table.
std::u16string ThemeElementHintText(int32_t Index);
// The row index of the uid's base; -1 for other uids.
int32_t ThemeElementIndex(const std::u16string& UID);
// 1 shifted by the row index of the uid's base; 0 for other uids.
int32_t LayoutFlagOfUID(const std::u16string& UID);
// The part before the first "#" and ":" and the number after ":" (1 when absent); false when
// that number is not an integer.
bool SplitElementUID(const std::u16string& UID, std::u16string& Base, int32_t& Instance);
std::u16string ContentUIDOfKind(TPresentationKind Kind);
bool IsThemePresentationKind(TPresentationKind Kind);
bool IsStandAlonePresentationKind(TPresentationKind Kind);
