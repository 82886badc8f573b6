#pragma once
// Capitalisation transforms of paragraph text. Each keeps the text's length in UTF-16 units, so
// character positions found in the transformed text hold in the stored one: a character whose
// upper case needs more units (ß to SS) or another encoding length stays as it is.
#include <string>
#include <string_view>
#include <vector>

// Words the cap-words transform capitalises: sorted and matched without letter case, each once.
class TaeCapWordList {
public:
    // Replaces the words by those of a comma text (commas and white space separate; double
    // quotes keep spaces in one item).
    void SetCommaText(std::u16string_view CommaText);
    bool Contains(std::u16string_view Word) const;
    bool Empty() const { return FWords.empty(); }
    const std::vector<std::u16string>& Words() const { return FWords; }

private:
    void Add(std::u16string Word);
    std::vector<std::u16string> FWords;
};

// Every code point to its simple upper case; for Turkish and Azeri ("tr", "az") i becomes İ.
// Language empty: the language of the user's locale.
void UpperCaseCodePoints(std::u16string& Text, std::string_view Language = {});
// The first character after leading white space, when a lower-case letter, to upper case.
void CapitaliseFirstLineChar(std::u16string& Text);
// The first letter of every listed word to upper case. A word is an unbroken run of letters.
void CapitaliseCertainWords(std::u16string& Text, const TaeCapWordList& CapWords);
