/*
 * Puts ICU collators behind the ICollator interface, lists the locales that have one, and provides
 * two C callbacks that order raw text through such a collator. NewCollator opens and configures
 * the ICU object once, and the comparisons afterwards go through const methods. Views, prefixes
 * and the comparer all end in CompareUTF16, while UTF-8 text has its own path; both settle empty
 * texts before ICU is asked. The callbacks receive the collator as an untyped pointer and let no
 * exception out: a failure is logged and the texts are ordered by their code units.
 */
#include "base/i18n/KT.Collator.h"

#include "base/core/KT.Intf.h"
#include "base/core/KT.Utf8.h"
#include "base/i18n/KT.ICU.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Closes the collator on every way out, also when the constructor of TICUCollator throws after
// opening it.
struct TCollatorCloser {
    void operator()(UCollator* Collator) const noexcept { ICU::ucol_close(Collator); }
};
using TCollatorPtr = std::unique_ptr<UCollator, TCollatorCloser>;

// Closes an enumeration even when the loop over it is left early, as HasCollationKeyword does on a
// match.
struct TEnumerationCloser {
    void operator()(UEnumeration* Enumeration) const noexcept { ICU::uenum_close(Enumeration); }
};
using TEnumerationPtr = std::unique_ptr<UEnumeration, TEnumerationCloser>;

// Reduces a comparison result of any size to -1, 0 or 1: for 7 it is 1 - 0, for -7 it is 0 - 1.
int32_t Sign(int32_t Value) {
    return (Value > 0) - (Value < 0);
}

// Empty texts order without ICU; nullopt when both texts have characters.
std::optional<int32_t> EmptyTextOrder(int32_t Count1, int32_t Count2) {
    if (Count1 == 0)
        return Count2 <= 0 ? 0 : -1;
    if (Count2 == 0)
        return 1;
    return std::nullopt;
}

// ICU takes 32-bit counts. A larger size that was merely cast could turn negative, and ICU reads
// -1 as "zero-terminated". The cap means that longer texts are compared by their first INT32_MAX
// units.
int32_t Count32(size_t Size) {
    return static_cast<int32_t>(std::min<size_t>(Size, INT32_MAX));
}

// Declared ahead because the comparer refers to it; the body of Compare has to wait until the
// class is complete.
class TICUCollator;

// Compares through its collator, which owns it.
class TCollatorComparer final : public IComparer<std::u16string> {
public:
    explicit TCollatorComparer(const TICUCollator& Collator) : FCollator(Collator) {}
    int32_t Compare(const std::u16string& Left, const std::u16string& Right) const override;

private:
    // A plain reference on purpose: a shared pointer back to the collator would form a cycle with
    // FComparer, and neither object would be freed.
    const TICUCollator& FCollator;
};

// Objects must be owned by a shared_ptr, as NewCollator makes them, because GetComparer calls
// shared_from_this.
class TICUCollator final : public ICollator, public std::enable_shared_from_this<TICUCollator> {
public:
    TICUCollator(const TICULocaleID& Locale, bool NumericalSort, TCollatorOptions Options);

    TICULocaleID GetICULocaleID() const override;
    int32_t Compare(std::u16string_view FirstString, std::u16string_view SecondString) const override;
    int32_t ComparePrefix(std::u16string_view Text, std::u16string_view Prefix) const override;
    int32_t CompareUTF16(int32_t CharCount1, const char16_t* U16Str1, int32_t CharCount2,
                         const char16_t* U16Str2) const override;
    int32_t CompareUTF8(int32_t CharCount1, const char* U8Str1, int32_t CharCount2,
                        const char* U8Str2) const override;
    std::shared_ptr<IComparer<std::u16string>> GetComparer() const override;

private:
    void SetAttribute(UColAttribute Attribute, UColAttributeValue Value);

    // The locale as requested, which GetICULocaleID returns when ICU cannot name the one it uses.
    TICULocaleID FOriginalLocaleID;
    TCollatorPtr FCollator;
    TLazy<IComparer<std::u16string>> FComparer;
};

int32_t TCollatorComparer::Compare(const std::u16string& Left, const std::u16string& Right) const {
    return FCollator.Compare(Left, Right);
}

// Primary strength compares base letters only, secondary adds accents and tertiary adds case.
// Ignoring accents is tested first because it needs the lowest level, whatever is asked about
// case: with it, "e" and "é" are equal.
UColAttributeValue StrengthOf(TCollatorOptions Options) {
    if (Options.Contains(TCollatorOption::IgnoreAccents))
        return UCOL_PRIMARY;
    return Options.Contains(TCollatorOption::IgnoreCase) ? UCOL_SECONDARY : UCOL_TERTIARY;
}

TICUCollator::TICUCollator(const TICULocaleID& Locale, bool NumericalSort, TCollatorOptions Options)
    : FOriginalLocaleID(Locale) {
    const std::u16string name = FOriginalLocaleID.Name();
    if (name.empty())
        ReportAndFree(EInternalException(u"TICUCollator.Create", u"a locale id never renders empty"));
    UErrorCode status = U_ZERO_ERROR;
    // The temporary UTF-8 string lives until the end of this statement, long enough for the call.
    FCollator.reset(ICU::ucol_open(KTStr::ToUTF8(name).c_str(), &status));
    // The pointer is tested and not the status, since ICU also sets warnings there, such as for a
    // fallback to another locale, while the collator is usable.
    if (!FCollator)
        throw TraceRaise(ECollatorError(
            Format(u"Unable to open collator for %s [%d]", {name, static_cast<int32_t>(status)})));
    // Set in both cases, so that the argument decides and not a setting that comes with the
    // locale. Numerical sorting puts "a2" before "a10".
    SetAttribute(UCOL_NUMERIC_COLLATION, NumericalSort ? UCOL_ON : UCOL_OFF);
    SetAttribute(UCOL_STRENGTH, StrengthOf(Options));
    // Accents ignored but case kept needs the case level on top of the primary strength.
    SetAttribute(UCOL_CASE_LEVEL,
                 Options == TCollatorOptions{TCollatorOption::IgnoreAccents} ? UCOL_ON : UCOL_OFF);
    // Capturing the bare pointer works because the function is held by a member and so does not
    // outlive the object.
    FComparer.Init([this] { return std::make_shared<TCollatorComparer>(*this); });
}

void TICUCollator::SetAttribute(UColAttribute Attribute, UColAttributeValue Value) {
    // Each call starts with a fresh status, because ICU functions do nothing when they are handed
    // one that already holds a failure.
    UErrorCode status = U_ZERO_ERROR;
    ICU::ucol_setAttribute(FCollator.get(), Attribute, Value, &status);
    if (U_FAILURE(status))
        throw TraceRaise(ECollatorError(
            Format(u"Unable to set collator attribute %d [%d, %s]",
                   {static_cast<int32_t>(Attribute), static_cast<int32_t>(status), ICUErrorName(status)})));
}

TICULocaleID TICUCollator::GetICULocaleID() const {
    UErrorCode status = U_ZERO_ERROR;
    // The returned string belongs to the collator, so it is converted here and not freed.
    const char* valid = ICU::ucol_getLocaleByType(FCollator.get(), ULOC_VALID_LOCALE, &status);
    if (U_FAILURE(status) || valid == nullptr || *valid == '\0')
        return FOriginalLocaleID;
    return TICULocaleID::New(KTStr::FromUTF8(valid));
}

int32_t TICUCollator::Compare(std::u16string_view FirstString, std::u16string_view SecondString) const {
    return CompareUTF16(Count32(FirstString.size()), FirstString.data(), Count32(SecondString.size()),
                        SecondString.data());
}

int32_t TICUCollator::ComparePrefix(std::u16string_view Text, std::u16string_view Prefix) const {
    // The text is cut to as many code units as the prefix has, and 0 means that it starts with the
    // prefix. A shorter text is taken whole: "ab" against "abc" is less. An empty prefix matches
    // every text, since both sides are then empty.
    return Compare(Text.substr(0, Prefix.size()), Prefix);
}

int32_t TICUCollator::CompareUTF16(int32_t CharCount1, const char16_t* U16Str1, int32_t CharCount2,
                                   const char16_t* U16Str2) const {
    // An empty view may carry a null pointer; settling it here keeps that pointer away from ICU.
    if (const auto order = EmptyTextOrder(CharCount1, CharCount2))
        return *order;
    return ICU::ucol_strcoll(FCollator.get(), U16Str1, CharCount1, U16Str2, CharCount2);
}

// The counts are bytes of UTF-8, not characters: "é" counts as 2.
int32_t TICUCollator::CompareUTF8(int32_t CharCount1, const char* U8Str1, int32_t CharCount2,
                                  const char* U8Str2) const {
    if (const auto order = EmptyTextOrder(CharCount1, CharCount2))
        return *order;
    // Unlike ucol_strcoll, the UTF-8 function reports failures through a status, so this path can
    // throw where CompareUTF16 does not.
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        ICU::ucol_strcollUTF8(FCollator.get(), U8Str1, CharCount1, U8Str2, CharCount2, &status);
    if (U_FAILURE(status))
        throw TraceRaise(ECollatorError(Format(u"Failure on ucol_strcollUTF8 [%d, %s]",
                                               {static_cast<int32_t>(status), ICUErrorName(status)})));
    return result;
}

// The returned pointer leads to the comparer but shares the reference count of the collator, which
// the aliasing constructor of shared_ptr allows.
std::shared_ptr<IComparer<std::u16string>> TICUCollator::GetComparer() const {
    // Shares ownership of the collator, so a comparer never outlives the collator it compares with.
    return std::shared_ptr<IComparer<std::u16string>>(shared_from_this(), FComparer.Value().get());
}

constexpr char CollationKeyword[] = "collation";

// Tells whether ICU knows the collation keyword at all. A failure counts as no, so the list of
// locales then comes without variants instead of failing.
bool HasCollationKeyword() {
    UErrorCode status = U_ZERO_ERROR;
    const TEnumerationPtr keywords(ICU::ucol_getKeywords(&status));
    if (U_FAILURE(status) || !keywords)
        return false;
    // uenum_next gives null at the end and also on an error, so the loop ends either way.
    while (const char* keyword = ICU::uenum_next(keywords.get(), nullptr, &status)) {
        if (std::strcmp(keyword, CollationKeyword) == 0)
            return true;
    }
    return false;
}

// Variants that every locale has or that serve searching, not sorting.
bool IsListedCollation(std::string_view Value) {
    constexpr std::array<std::string_view, 4> Unlisted{"standard", "emoji", "search", "searchjl"};
    return std::find(Unlisted.begin(), Unlisted.end(), Value) == Unlisted.end();
}

// Adds the variants of one locale behind what the list already holds. If ICU cannot name them, the
// list stays as it is and the locale itself remains in it.
void AppendCollationVariants(const char* Locale, std::vector<TICULocaleID>& Locales) {
    UErrorCode status = U_ZERO_ERROR;
    const TEnumerationPtr values(
        ICU::ucol_getKeywordValuesForLocale(CollationKeyword, Locale, true, &status));
    if (U_FAILURE(status) || !values)
        return;
    // For the locale "de" and the value "phonebook" the id becomes "de@collation=phonebook".
    const std::u16string stem = KTStr::FromUTF8(Locale) + u"@" + KTStr::FromUTF8(CollationKeyword) + u"=";
    while (const char* value = ICU::uenum_next(values.get(), nullptr, &status)) {
        if (IsListedCollation(value))
            Locales.push_back(TICULocaleID::New(stem + KTStr::FromUTF8(value)));
    }
}

} // namespace

std::shared_ptr<ICollator> NewCollator(const TICULocaleID& Locale, bool NumericalSort,
                                       TCollatorOptions Options) {
    // Checked before the constructor runs, since that calls straight into ICU.
    TktICUDependecies::CheckForErrors();
    return std::make_shared<TICUCollator>(Locale, NumericalSort, Options);
}

std::u16string CollatorLocaleByType(std::u16string_view LocaleID, TCollatorLocaleType LocaleType) {
    // Answered here because ICU would take an empty id as the root locale and return a name for
    // it.
    if (LocaleID.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const TCollatorPtr collator(ICU::ucol_open(KTStr::ToUTF8(LocaleID).c_str(), &status));
    if (!collator)
        return {};
    // The valid locale is the most specific one ICU knows for the request; the actual one is where
    // the rules come from, which may be root for a language without rules of its own.
    const ULocDataLocaleType type =
        LocaleType == TCollatorLocaleType::Actual ? ULOC_ACTUAL_LOCALE : ULOC_VALID_LOCALE;
    // The name belongs to the collator, so it has to be converted before the collator is closed at
    // the end of the function.
    const char* locale = ICU::ucol_getLocaleByType(collator.get(), type, &status);
    return U_SUCCESS(status) && locale != nullptr ? KTStr::FromUTF8(locale) : std::u16string();
}

std::u16string ActualCollatorLocale(std::u16string_view LocaleID) {
    return CollatorLocaleByType(LocaleID, TCollatorLocaleType::Actual);
}

std::u16string ValidCollatorLocale(std::u16string_view LocaleID) {
    return CollatorLocaleByType(LocaleID, TCollatorLocaleType::Valid);
}

TICULocaleID DefaultActualCollatorLocale() {
    return TICULocaleID::New(ActualCollatorLocale(KTLocale::UserDefault().Name()));
}

TICULocaleID DefaultValidCollatorLocale() {
    return TICULocaleID::New(ValidCollatorLocale(KTLocale::UserDefault().Name()));
}

std::vector<TICULocaleID> AvailableCollatorLocales() {
    TktICUDependecies::CheckForErrors();
    const bool hasCollationKeyword = HasCollationKeyword();
    const int32_t count = ICU::ucol_countAvailable();
    std::vector<TICULocaleID> locales;
    // A negative count would become a huge size when cast, hence the lower bound of 0. The extra
    // place is for root; variants may still make the list grow.
    locales.reserve(static_cast<size_t>(std::max(count, 0)) + 1);
    for (int32_t i = 0; i < count; ++i) {
        const char* locale = ICU::ucol_getAvailable(i);
        if (locale == nullptr)
            continue;
        // The plain locale goes in first, so its variants follow directly behind it.
        locales.push_back(TICULocaleID::New(KTStr::FromUTF8(locale)));
        if (hasCollationKeyword)
            AppendCollationVariants(locale, locales);
    }
    // ICU 72 does not list root, the order that every locale option starts from.
    if (std::none_of(locales.begin(), locales.end(), [](const TICULocaleID& Id) { return Id.IsRoot(); }))
        locales.insert(locales.begin(), TICULocaleID::Root());
    return locales;
}

// ---- Collation callbacks ----------------------------------------------------------------------

namespace {

std::string_view UTF8View(const void* Str, int ByteCount) {
    if (Str == nullptr || ByteCount <= 0)
        return {};
    return {static_cast<const char*>(Str), static_cast<size_t>(ByteCount)};
}

// Text at an odd address is copied before it is read as UTF-16: SQLite may hand out such text.
std::u16string_view UTF16View(const void* Str, int ByteCount, std::u16string& Copy) {
    // The size is cast to int because a negative ByteCount compared with an unsigned size would
    // become a large number and pass as text.
    if (Str == nullptr || ByteCount < static_cast<int>(sizeof(char16_t)))
        return {};
    // An odd byte at the end is dropped: 5 bytes give 2 units.
    const size_t count = static_cast<size_t>(ByteCount) / sizeof(char16_t);
    if (reinterpret_cast<uintptr_t>(Str) % alignof(char16_t) == 0)
        return {static_cast<const char16_t*>(Str), count};
    // The view points into Copy, so the caller has to keep that string alive and unchanged while
    // it uses the view.
    Copy.resize(count);
    std::memcpy(Copy.data(), Str, count * sizeof(char16_t));
    return Copy;
}

// The pointer must have been made from an ICollator pointer. The implementing class has a second
// base, so the address of the whole object need not be that of its ICollator part.
const ICollator& CallbackCollator(void* Collator, std::u16string_view Method) {
    if (Collator == nullptr)
        throw TraceRaise(EInvalidArgumentException(Method, u"Collator", u"nil"));
    return *static_cast<const ICollator*>(Collator);
}

// Call it only from a catch block, as it logs the exception being handled.
void ReportCollateFailure(std::u16string_view Method) noexcept {
    LogCurrentException(Method, u"collation failed; the texts are ordered by their code units",
                        TLogSeverity::Error);
}

} // namespace

extern "C" int CollateUTF8Callback(void* Collator, int ByteCount1, const void* Str1, int ByteCount2,
                                   const void* Str2) noexcept {
    // The views are made before the try block because the fallback in the handler needs them as
    // well.
    const std::string_view first = UTF8View(Str1, ByteCount1);
    const std::string_view second = UTF8View(Str2, ByteCount2);
    try {
        return CallbackCollator(Collator, u"CollateUTF8Callback")
            .CompareUTF8(Count32(first.size()), first.data(), Count32(second.size()), second.data());
    } catch (...) {
        ReportCollateFailure(u"CollateUTF8Callback");
        // The bytes are compared as unsigned values, which for UTF-8 is the order of the code
        // points.
        return Sign(first.compare(second));
    }
}

extern "C" int CollateUTF16Callback(void* Collator, int ByteCount1, const void* Str1, int ByteCount2,
                                    const void* Str2) noexcept {
    // The copies and the views are declared outside the try block so that the handler can still
    // read them. A view whose copy could not be allocated is empty there.
    std::u16string copy1, copy2;
    std::u16string_view first, second;
    try {
        first = UTF16View(Str1, ByteCount1, copy1);
        second = UTF16View(Str2, ByteCount2, copy2);
        return CallbackCollator(Collator, u"CollateUTF16Callback").Compare(first, second);
    } catch (...) {
        ReportCollateFailure(u"CollateUTF16Callback");
        return Sign(first.compare(second));
    }
}
