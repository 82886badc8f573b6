#pragma once
// Text order by the rules of a locale: an ICU collator with numerical sorting and the options to
// ignore case or accents, offered as ICollator and as a comparer for the library's sorting, and
// the locales ICU can collate.
//
//   auto collator = NewCollator(TICULocaleID::New(u"de"), true, {TCollatorOption::IgnoreCase});
//   collator->Compare(u"Psalm 2", u"psalm 10");   // -1
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Types.h"
#include "base/i18n/KT.Locale.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TCollatorOption : uint8_t { IgnoreCase, IgnoreAccents };
KT_ENUM_INFO("KT.Collator", TCollatorOption, IgnoreCase, IgnoreAccents)
using TCollatorOptions = TFlags<TCollatorOption>;

class ECollatorError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(ECollatorError)
};

// Comparisons answer -1, 0 or 1. An empty text sorts before any other without asking ICU.
// A collator is immutable and may compare on any number of threads at once.
class ICollator : public virtual IInterface {
public:
    // The locale whose rules ICU uses; the locale asked for when ICU names none.
    virtual TICULocaleID GetICULocaleID() const = 0;
    virtual int32_t Compare(std::u16string_view FirstString, std::u16string_view SecondString) const = 0;
    // Text's first characters, as many as Prefix has, against Prefix: 0 when Text begins with Prefix.
    virtual int32_t ComparePrefix(std::u16string_view Text, std::u16string_view Prefix) const = 0;
    // Counts are UTF-16 code units; never raises.
    virtual int32_t CompareUTF16(int32_t CharCount1, const char16_t* U16Str1, int32_t CharCount2,
                                 const char16_t* U16Str2) const = 0;
    // Counts are bytes; raises ECollatorError when ICU rejects the input.
    virtual int32_t CompareUTF8(int32_t CharCount1, const char* U8Str1, int32_t CharCount2,
                                const char* U8Str2) const = 0;
    // The collator's comparer, the same object on every call; it keeps the collator alive.
    virtual std::shared_ptr<IComparer<std::u16string>> GetComparer() const = 0;
};

// Raises the ICU binding's load error when ICU is not bound, ECollatorError when ICU cannot open a
// collator for the locale or set its attributes.
std::shared_ptr<ICollator> NewCollator(const TICULocaleID& Locale, bool NumericalSort,
                                       TCollatorOptions Options);

// Which locale of a collator ICU reports: the one whose data it uses, or the most specific valid one.
enum class TCollatorLocaleType : uint8_t { Actual, Valid };
KT_ENUM_INFO("KT.Collator", TCollatorLocaleType, Actual, Valid)

// The locale of the given type of a collator for LocaleID; empty when LocaleID is empty or ICU
// cannot answer. Callers check the ICU binding first.
std::u16string CollatorLocaleByType(std::u16string_view LocaleID, TCollatorLocaleType LocaleType);
std::u16string ActualCollatorLocale(std::u16string_view LocaleID);
std::u16string ValidCollatorLocale(std::u16string_view LocaleID);
// The same for the user's locale (KTLocale::UserDefault); root when ICU cannot answer.
TICULocaleID DefaultActualCollatorLocale();
TICULocaleID DefaultValidCollatorLocale();

// Every locale ICU can collate, in ICU's order, each followed by its commonly used collation
// variants ("de@collation=phonebook"). The root locale comes first when ICU does not list it.
std::vector<TICULocaleID> AvailableCollatorLocales();

// Collation callbacks in the form sqlite3_create_collation takes, over the ICollator that Collator
// points to; the UTF-16 form takes byte counts. They never raise: a failing comparison is logged
// and the two texts are ordered by their code units instead.
extern "C" int CollateUTF8Callback(void* Collator, int ByteCount1, const void* Str1, int ByteCount2,
                                   const void* Str2) noexcept;
extern "C" int CollateUTF16Callback(void* Collator, int ByteCount1, const void* Str1, int ByteCount2,
                                    const void* Str2) noexcept;
