#include "base/debug/KT.PrettyWriter.h"

IPrettyWriter& TPrettyWriterBase::Write(std::u16string_view Value) {
    WriteRaw(Value);
    return *this;
}

IPrettyWriter& TPrettyWriterBase::Write(std::u16string_view Fmt, TVarRecs Args) {
    WriteRaw(Format(Fmt, Args));
    return *this;
}

IPrettyWriter& TPrettyWriterBase::WriteLine(std::u16string_view Value, TBeginNewLine BeginLine) {
    std::u16string line(Value);
    line += u"\r\n";
    WriteRaw(line);
    if (BeginLine == TBeginNewLine::Indent)
        Indent();
    else if (BeginLine == TBeginNewLine::Outdent)
        Outdent();
    // The break carries the indentation of the line that follows it.
    WriteRaw(FIndent);
    return *this;
}

IPrettyWriter& TPrettyWriterBase::WriteLine(std::u16string_view Fmt, TVarRecs Args, TBeginNewLine BeginLine) {
    return WriteLine(std::u16string_view(Format(Fmt, Args)), BeginLine);
}

IPrettyWriter& TPrettyWriterBase::Indent() {
    FIndent += u'\t';
    return *this;
}

IPrettyWriter& TPrettyWriterBase::Outdent() {
    if (!FIndent.empty())
        FIndent.pop_back();
    return *this;
}

std::shared_ptr<IPrettyStringWriter> TPrettyStringWriter::New() {
    return KT::MakeShared<TPrettyStringWriter>();
}

IPrettyStringWriter& TPrettyStringWriter::SetText(std::u16string_view Value) {
    FWriter.Clear();
    FWriter.Add(Value);
    return *this;
}

IPrettyStringWriter& TPrettyStringWriter::Clear() {
    FWriter.Clear();
    return *this;
}
