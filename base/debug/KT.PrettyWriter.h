#pragma once
// A text stream with an indentation level: a line break writes CR LF followed by the indentation
// of the next line, so text written after it lands indented. TPrettyStringWriter collects the
// text in memory.
//
//   auto w = TPrettyStringWriter::New();
//   w->WLn(u"items:", TBeginNewLine::Indent).WLn(u"a", TBeginNewLine::Normal).Wrt(u"b");
//   // "items:\r\n\ta\r\n\tb"
#include "base/core/KT.Format.h"
#include "base/core/KT.StrBuilder.h"
#include "base/io/KT.Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// What a line break does to the indentation.
enum class TBeginNewLine : uint8_t { Normal, Indent, Outdent };
KT_ENUM_INFO("KT.PrettyWriter", TBeginNewLine, Normal, Indent, Outdent)

// Every operation but GetIndentStr returns the writer, so calls chain. Wrt and WLn are short
// names of Write and WriteLine.
class IPrettyWriter : public virtual IBaseStream {
public:
    // A run of tab characters, one per level.
    virtual std::u16string GetIndentStr() const = 0;
    virtual IPrettyWriter& Write(std::u16string_view Value) = 0;
    virtual IPrettyWriter& Write(std::u16string_view Fmt, TVarRecs Args) = 0;
    // Value, CR LF, then the indentation changed by BeginLine.
    virtual IPrettyWriter& WriteLine(std::u16string_view Value,
                                     TBeginNewLine BeginLine = TBeginNewLine::Normal) = 0;
    virtual IPrettyWriter& WriteLine(std::u16string_view Fmt, TVarRecs Args,
                                     TBeginNewLine BeginLine = TBeginNewLine::Normal) = 0;
    virtual IPrettyWriter& Wrt(std::u16string_view Value) = 0;
    virtual IPrettyWriter& Wrt(std::u16string_view Fmt, TVarRecs Args) = 0;
    virtual IPrettyWriter& WLn(std::u16string_view Value,
                               TBeginNewLine BeginLine = TBeginNewLine::Normal) = 0;
    virtual IPrettyWriter& WLn(std::u16string_view Fmt, TVarRecs Args,
                               TBeginNewLine BeginLine = TBeginNewLine::Normal) = 0;
    virtual IPrettyWriter& Indent() = 0;
    // Nothing at indentation 0.
    virtual IPrettyWriter& Outdent() = 0;
};

class IPrettyStringWriter : public virtual IPrettyWriter {
public:
    virtual std::u16string GetText() const = 0;
    virtual IPrettyStringWriter& SetText(std::u16string_view Value) = 0;
    // Empties the text; the indentation stays.
    virtual IPrettyStringWriter& Clear() = 0;
};

// Indentation and line breaks over WriteRaw.
class TPrettyWriterBase : public TBaseStream, public virtual IPrettyWriter {
public:
    std::u16string GetIndentStr() const override { return FIndent; }
    IPrettyWriter& Write(std::u16string_view Value) override;
    IPrettyWriter& Write(std::u16string_view Fmt, TVarRecs Args) override;
    IPrettyWriter& WriteLine(std::u16string_view Value, TBeginNewLine BeginLine) override;
    IPrettyWriter& WriteLine(std::u16string_view Fmt, TVarRecs Args, TBeginNewLine BeginLine) override;
    IPrettyWriter& Wrt(std::u16string_view Value) override { return Write(Value); }
    IPrettyWriter& Wrt(std::u16string_view Fmt, TVarRecs Args) override { return Write(Fmt, Args); }
    IPrettyWriter& WLn(std::u16string_view Value, TBeginNewLine BeginLine) override {
        return WriteLine(Value, BeginLine);
    }
    IPrettyWriter& WLn(std::u16string_view Fmt, TVarRecs Args, TBeginNewLine BeginLine) override {
        return WriteLine(Fmt, Args, BeginLine);
    }
    IPrettyWriter& Indent() override;
    IPrettyWriter& Outdent() override;

protected:
    explicit TPrettyWriterBase(TStreamCloseMode CloseMode) : TBaseStream(CloseMode) {}
    // Puts S out unchanged.
    virtual void WriteRaw(std::u16string_view S) = 0;

    std::u16string FIndent;
};

class TPrettyStringWriter : public TPrettyWriterBase, public virtual IPrettyStringWriter {
public:
    TPrettyStringWriter() : TPrettyWriterBase(TStreamCloseMode::Recursive) {}
    static std::shared_ptr<IPrettyStringWriter> New();

    std::u16string GetText() const override { return FWriter.ToString(); }
    IPrettyStringWriter& SetText(std::u16string_view Value) override;
    IPrettyStringWriter& Clear() override;

protected:
    void WriteRaw(std::u16string_view S) override { FWriter.Add(S); }

    TStrBuilder FWriter;
};
