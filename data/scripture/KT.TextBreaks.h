#pragma once
// Where text may be broken: ICU's break iterator behind IBreakIterator. Offsets are 0-based UTF-16
// positions; -1 (ICU's done value) means there is no further boundary.
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.TypInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The ordinal is ICU's break iterator type.
enum class TBreakKind : uint8_t { Character, Word, Line, Sentence };
KT_ENUM_INFO("KT.TextBreaks", TBreakKind, Character, Word, Line, Sentence)

class ETextBreaksError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(ETextBreaksError)
};

class IBreakIterator {
public:
    virtual ~IBreakIterator() = default;
    // The iterator keeps its own copy of the text.
    virtual void SetText(std::u16string_view Text) = 0;
    virtual int32_t First() = 0;
    virtual int32_t Last() = 0;
    virtual int32_t Current() = 0;
    virtual int32_t Next() = 0;
    virtual int32_t Previous() = 0;
    virtual int32_t Following(int32_t Offset) = 0;
    virtual int32_t Preceding(int32_t Offset) = 0;
    virtual bool IsBoundary(int32_t Offset) = 0;
    virtual int32_t RuleStatus() = 0;
};

// Raises the ICU binding's load error first; an empty locale is "root". A failing open raises
// ETextBreaksError "Unable to open break iterator for %s [%d, %s]".
std::shared_ptr<IBreakIterator> NewBreakIterator(TBreakKind Kind, std::u16string_view Locale);
