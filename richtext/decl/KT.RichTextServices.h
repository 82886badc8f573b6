#pragma once
// Rich-text services that presentations, slides and controllers hold and hand to their text
// elements. Only their names and ownership matter here; layout and spelling come with their
// own units.
#include <memory>
#include <string>

// The formatter that lays out rich text; slides keep one for normalising text sizes.
class TaeTextFormatterWin;

// The mask cache that the text renderers of the editing surfaces share (richtext/render).
class TaeRenderBitmapCache;

class IaeSpeller {
public:
    virtual ~IaeSpeller() = default;
    virtual bool IsWordCorrect(const std::u16string& Word) = 0;
};

class IaeSpellerDialogCheck {
public:
    virtual ~IaeSpellerDialogCheck() = default;
    // False when the user cancels the check.
    virtual bool CheckWord(const std::u16string& Word, std::u16string& Replacement) = 0;
};
