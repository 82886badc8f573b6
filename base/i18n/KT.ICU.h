#pragma once
// The ICU binding: the C entry points of the ICU common and internationalisation libraries that the
// system calls, reached through one table of function pointers in namespace ICU (ICU::ucol_open,
// ICU::ubrk_next, ...), the check every user makes before its first call, and helpers for ICU's
// status codes and its caller-buffer text functions.
//
// ICU is linked; the binding fills its table from the linked library when the process starts, so
// the versioned names ("ucol_open_72") come from ICU's own headers.
//
//   TktICUDependecies::CheckForErrors();
//   UErrorCode status = U_ZERO_ERROR;
//   UCollator* collator = ICU::ucol_open("de", &status);
#include <unicode/ubrk.h>
#include <unicode/ucol.h>
#include <unicode/uenum.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

using UCollator_ptr = UCollator*;
using UBreakIterator_ptr = UBreakIterator*;

// The entry points of the common library, in binding order.
#define KT_ICU_UC_ENTRY_POINTS(X)                                                                            \
    X(uloc_canonicalize)                                                                                     \
    X(uloc_getName)                                                                                          \
    X(uloc_forLanguageTag)                                                                                   \
    X(uloc_getDisplayKeyword)                                                                                \
    X(uloc_getDisplayName)                                                                                   \
    X(uloc_getDefault)                                                                                       \
    X(uloc_setDefault)                                                                                       \
    X(ubrk_open)                                                                                             \
    X(ubrk_close)                                                                                            \
    X(ubrk_setText)                                                                                          \
    X(ubrk_current)                                                                                          \
    X(ubrk_first)                                                                                            \
    X(ubrk_last)                                                                                             \
    X(ubrk_next)                                                                                             \
    X(ubrk_previous)                                                                                         \
    X(ubrk_following)                                                                                        \
    X(ubrk_preceding)                                                                                        \
    X(ubrk_isBoundary)                                                                                       \
    X(ubrk_getRuleStatus)                                                                                    \
    X(uenum_close)                                                                                           \
    X(uenum_count)                                                                                           \
    X(uenum_unext)                                                                                           \
    X(uenum_next)                                                                                            \
    X(uenum_reset)                                                                                           \
    X(u_strToLower)                                                                                          \
    X(u_errorName)

// The entry points of the internationalisation library, in binding order.
#define KT_ICU_IN_ENTRY_POINTS(X)                                                                            \
    X(ucol_open)                                                                                             \
    X(ucol_close)                                                                                            \
    X(ucol_strcoll)                                                                                          \
    X(ucol_strcollUTF8)                                                                                      \
    X(ucol_setAttribute)                                                                                     \
    X(ucol_getAttribute)                                                                                     \
    X(ucol_getLocaleByType)                                                                                  \
    X(ucol_getDisplayName)                                                                                   \
    X(ucol_getAvailable)                                                                                     \
    X(ucol_countAvailable)                                                                                   \
    X(ucol_getKeywords)                                                                                      \
    X(ucol_getKeywordValues)                                                                                 \
    X(ucol_getKeywordValuesForLocale)                                                                        \
    X(ucol_openAvailableLocales)

// ICU's headers rename every entry point to its versioned name, so each pointer below carries the
// versioned name too; callers write ICU::ucol_open and get the bound ucol_open_72.
namespace ICU {
#define KT_ICU_DECLARE_ENTRY_POINT(Name) extern decltype(&::Name) Name;
KT_ICU_UC_ENTRY_POINTS(KT_ICU_DECLARE_ENTRY_POINT)
KT_ICU_IN_ENTRY_POINTS(KT_ICU_DECLARE_ENTRY_POINT)
#undef KT_ICU_DECLARE_ENTRY_POINT
} // namespace ICU

// One library of a binding: its name, the step that binds its entry points (False: one is
// missing) and the step that clears them. Either step may be absent.
struct TICULibItem {
    std::u16string_view Name;
    bool (*Fixup)();
    void (*Unfix)();
};

// A binding over a table of libraries: binds every item in table order; when one fails, every
// item is cleared again and the binding stays unloaded for good.
class TICUBinding {
public:
    explicit TICUBinding(std::span<const TICULibItem> Items);
    TICUBinding(const TICUBinding&) = delete;
    TICUBinding& operator=(const TICUBinding&) = delete;

    bool Loaded() const noexcept { return FLoaded; }
    // Raises the kept load error (CR LF "Unable to load library(s). " and the missing libraries)
    // when the binding is not loaded.
    void CheckForErrors() const;

private:
    void Unload() noexcept;

    std::span<const TICULibItem> FItems;
    std::u16string FErrors;
    bool FLoaded = false;
};

// The process's ICU binding, loaded once before its first use.
class TktICUDependecies {
public:
    TktICUDependecies() = delete;

    static void CheckForErrors();
    static bool Loaded();
    // The data, common and internationalisation libraries, in load order.
    static std::span<const TICULibItem> Libraries();
};

// ICU's name of a status code ("U_ILLEGAL_ARGUMENT_ERROR").
std::u16string ICUErrorName(int32_t Status);

// Zero and below is success (warnings are negative), above zero failure.
constexpr bool ICUSucceeded(int32_t Status) noexcept {
    return Status <= 0;
}

// Calls an ICU function that writes text into a caller buffer of Capacity characters and answers
// the length it needs; a too small buffer is grown to that length and the call made once more.
// True when ICU succeeded with a non-empty text; otherwise Text is empty.
using TICUCharsFill = std::function<int32_t(char* Buffer, int32_t Capacity, UErrorCode* Status)>;
using TICUUCharsFill = std::function<int32_t(char16_t* Buffer, int32_t Capacity, UErrorCode* Status)>;
bool ICUGetChars(const TICUCharsFill& Fill, std::string& Text, UErrorCode& Status);
bool ICUGetUChars(const TICUUCharsFill& Fill, std::u16string& Text, UErrorCode& Status);
