#pragma once
// The text rules that keep one INI line one entry, shared by the line-by-line INI file and the
// in-memory one.
//
// Names: a section name may not hold a line break, nor be empty where keys under "[]" are not
// looked up; a key may not hold a line break or "=" and may not start with "[" or ";" (nor "#"
// where "#" starts a comment). Such names would not read back as themselves, so writing them
// raises EIniError.
//
// Values: a value without a line break is written as it is, which is how every older file was
// written. A value holding CR or LF is written quoted, with XML's character references: `"`, the
// value with "&" as "&amp;", CR as "&#13;" and LF as "&#10;", then `"`. Backslashes are no escape
// here: settings hold Windows paths ("C:\new"). Reading decodes a value only when it is such a
// quoted text as a whole, every "&" in it starts one of those three references and at least one
// does; anything else (a quoted text without references, a bare "&", "&#9;") reads as written,
// so older files read as before. A value that would itself decode is written quoted too, so every
// value reads back as written (apart from blanks at its ends, which reading trims from unquoted
// values).
#include "base/core/KT.Exceptions.h"

#include <string>
#include <string_view>

class EIniError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EIniError)
};

namespace KTIniText {

// Removes leading and trailing characters up to and including the blank.
std::u16string_view Trim(std::u16string_view S);

// Raise EIniError for a name that would not read back as itself.
void CheckSectionName(std::u16string_view Name, bool EmptyNameHoldsKeys);
void CheckKey(std::u16string_view Key, bool HashStartsComment);

// Whether a trimmed line is a section line, with its name: every line starting with "[" is one,
// its name running to a "]" that ends the line or to the end of the line ("[b" names "b"), so
// that no line reads as a key the writer would refuse.
bool IsSectionLine(std::u16string_view Trimmed, std::u16string& Name);

// The value as it is written after "key=".
std::u16string EncodeValue(std::u16string_view Value);
// The value of the text after "key=" (trimmed), quoted values decoded.
std::u16string DecodeValue(std::u16string_view Text);

} // namespace KTIniText
