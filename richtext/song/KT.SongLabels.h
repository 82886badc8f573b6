#pragma once
// Slide labels: the section names (Verse, Chorus, ...) that the first line of a song slide may
// carry, each with light and dark colours and shortcut texts, in one locked process-wide list
// (a service installed at start-up and filled by the options), and the routines that read the
// label of a slide's first line in any of the label languages.
#include "base/ui/KT.InterfaceColorType.h"
#include "base/ui/KT.ShortCutText.h"
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TcrLabelInfo {
public:
    TcrLabelInfo(std::u16string_view ALabelName, TAlphaColor BKColor, TAlphaColor TXColor,
                 TAlphaColor BKColorDK, TAlphaColor TXColorDK, std::u16string_view AShortCut);

    // The colours of the current interface colour.
    TAlphaColor BKColor() const { return FBKColor[size_t(GetInterfaceColor())]; }
    TAlphaColor TXColor() const { return FTXColor[size_t(GetInterfaceColor())]; }
    TAlphaColor BKColorOf(TktInterfaceColorType C) const { return FBKColor[size_t(C)]; }
    TAlphaColor TXColorOf(TktInterfaceColorType C) const { return FTXColor[size_t(C)]; }
    void SetColors(TAlphaColor BKColor, TAlphaColor TXColor, TAlphaColor BKColorDK, TAlphaColor TXColorDK);

    TAlphaColor FBKColor[2];
    TAlphaColor FTXColor[2];
    std::u16string LabelName;
    // Comma-separated setting texts.
    std::u16string ShortCut;
};
using PcrLabelInfo = std::unique_ptr<TcrLabelInfo>;

enum class TcrLabelInfoSortFlag : uint8_t { lisfNone, lisfSorted, lisfLargestFirst };

class TcrLabelInfos {
public:
    using TList = std::unordered_map<std::u16string, PcrLabelInfo>;

    TcrLabelInfos() = default;
    TcrLabelInfos(const TcrLabelInfos&) = delete;
    TcrLabelInfos& operator=(const TcrLabelInfos&) = delete;

    // Every use of the dictionary outside the class is bracketed by these two.
    TList& LockList();
    void UnLockList();

    // Takes Src's labels over, leaving Src empty.
    void TakeList(TcrLabelInfos& Src);
    void Assign(TcrLabelInfos& Src);
    // A copy of the label stored under the upper-cased name, or null.
    PcrLabelInfo CreateLabelInfo(std::u16string_view LabelName);
    void AddLabelInfo(std::u16string_view LabelName, TAlphaColor BKColor, TAlphaColor TXColor,
                      TAlphaColor BKColorDK, TAlphaColor TXColorDK, std::u16string_view ShortCut);
    // The list's own labels, valid while they stay in the list.
    std::vector<std::pair<std::u16string, const TcrLabelInfo*>> ToArray(TcrLabelInfoSortFlag SortFlag);

    TShortCut ChorusShortCut() const;
    TShortCut VerseShortCut() const;
    TShortCut SlideShortCut() const;

    static TAlphaColor GetBKColorDK(TAlphaColor BKColor);
    static TAlphaColor GetTXColorDK(TAlphaColor TXColor);
    static TAlphaColor GetBKColor(TAlphaColor BKColorDK) { return BKColorDK; }
    static TAlphaColor GetTXColor(TAlphaColor TXColorDK) { return TXColorDK; }

private:
    mutable std::recursive_mutex FLock;
    TList FList;
    TShortCut FChorusShortCut = 0, FVerseShortCut = 0, FSlideShortCut = 0;
};

// Label names of scripture slides, of a first line that starts with a label word but is no
// label line, and of empty slides.
inline constexpr std::u16string_view ScriptureLabelName = u"<SCRIPTURE>";
inline constexpr std::u16string_view OtherLabelName = u"<OTHER>";
inline constexpr std::u16string_view EmptyLabelName = u"<EMPTY>";

// The template style of scripture title lines.
inline constexpr int32_t ScriptureTitleTemplateStyle = 202;

// The installed list; null when none is.
std::shared_ptr<TcrLabelInfos> GlobalLabelInfos();
// The label set the options install when no label settings are stored.
void AddDefaultLabelInfos(TcrLabelInfos& List);

PcrLabelInfo LookupLabelInfo(std::u16string_view Text, bool WithFallback);
PcrLabelInfo ParseSlideLabel(std::u16string_view Text, int32_t TemplateStyle, std::u16string& ShortCut,
                             std::u16string& Number, bool WithFallback, bool OtherFallback);
PcrLabelInfo FindLabelInfo(std::u16string_view Text, int32_t TemplateStyle, bool WithFallback);
bool SplitSlideLabel(std::u16string_view Text, std::u16string& ShortCut, std::u16string& Number,
                     bool WithFallback);
bool IsSlideLabel(std::u16string_view Text, bool WithFallback);
PcrLabelInfo EmptyLabelInfo();
PcrLabelInfo SlideLabelInfo();
