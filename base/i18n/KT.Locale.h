#pragma once
// ICU locale ids and the locale routines over ICU: normalisation, display names and keyword
// labels, and the user's default locale.
#include <string>
#include <string_view>

// An ICU locale id (language, optional script and region, optional keywords after "@"), kept as
// given. Empty and root both denote ICU's root locale.
struct TICULocaleID {
    std::u16string FValue;

    // An empty text, "root" and "und" (any letter case) give the root locale; any other text is
    // kept unchanged, without normalisation or validation.
    void Init(std::u16string_view Text);
    static TICULocaleID New(std::u16string_view Text);
    static TICULocaleID Root();
    static TICULocaleID Empty() { return {}; }
    void Clear() { FValue.clear(); }

    // "root" for the root locale, otherwise the id as given.
    std::u16string Name() const;
    bool IsRoot() const;
    // "Root" for the root locale, otherwise ICU's display name, computed once per id.
    std::u16string DisplayName() const;
    static void PurgeDisplayNames();

    // The names compared under Unicode case folding; empty equals root.
    friend bool operator==(const TICULocaleID& Left, const TICULocaleID& Right);
};

namespace KTLocale {

// ICU's normal form of the id; empty for an empty id or one ICU cannot normalise.
std::u16string Normalize(std::u16string_view LocaleID);
// ICU's display name of the id in ICU's default display locale, without the labels of its
// keywords ("German (Phonebook Sort Order)"). Raises Exception when ICU has none.
std::u16string GetDisplayName(std::u16string_view LocaleID);
// ICU's display label of a locale keyword ("Sort Order" for "collation"); empty when it has none.
// Callers check the ICU binding first.
std::u16string GetKeywordLabel(std::u16string_view Keyword);
// The user's locale, normalised.
TICULocaleID UserDefault();

} // namespace KTLocale
