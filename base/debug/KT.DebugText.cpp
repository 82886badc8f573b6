#include "base/debug/KT.DebugText.h"

#include "base/core/KT.StringUtils.h"
#include "base/core/KT.SysUtils.h"
#include "base/types/KT.TypeEx.h"

#include <array>
#include <charconv>
#include <exception>
#include <typeinfo>

namespace {

std::u16string Quoted(std::u16string_view Text) {
    std::u16string out = u"\"";
    for (const char16_t c : Text) {
        out += c;
        if (c == u'"')
            out += c;
    }
    out += u'"';
    return out;
}

std::u16string IntText(int64_t Value) {
    const std::string s = std::to_string(Value);
    return std::u16string(s.begin(), s.end());
}

// The shortest text that reads back to the same value, with the user's decimal separator.
std::u16string FloatValueText(double Value) {
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), Value);
    std::u16string out(buf.data(), res.ptr);
    for (char16_t& c : out)
        if (c == u'.')
            c = UserDecimalSeparator();
    return out;
}

const char16_t* BoolText(bool Value) {
    return Value ? u"true" : u"false";
}

bool IsStringKind(TTypeKind Kind) {
    return Kind == TTypeKind::tkString || Kind == TTypeKind::tkLString || Kind == TTypeKind::tkWString ||
           Kind == TTypeKind::tkUString;
}

} // namespace

// ---- TDebugInspectWriter ----

TDebugInspectWriter::TDebugInspectWriter(std::shared_ptr<IWriter> Writer, TStreamCloseMode CloseMode)
    : TPrettyWriterBase(CloseMode), FWriter(std::move(Writer)) {
    if (!FWriter)
        RaiseInvalidArgument(u"TDebugInspectWriter.Create", u"Writer", u"is nil");
}

TDebugInspectWriter::TDebugInspectWriter(std::u16string_view FileName)
    : TDebugInspectWriter(NewFileWriter(FileName), TStreamCloseMode::Recursive) {}

std::shared_ptr<IInspectWriter> TDebugInspectWriter::New(std::shared_ptr<IWriter> Writer,
                                                         TStreamCloseMode CloseMode) {
    return KT::MakeShared<TDebugInspectWriter>(std::move(Writer), CloseMode);
}

void TDebugInspectWriter::WriteRaw(std::u16string_view S) {
    if (!FWriter)
        RaiseKTErrorCtxMsg(u"TDebugInspectWriter.WriteRaw", u"operation failed - stream is closed");
    FWriter->Wrt(S);
}

void TDebugInspectWriter::DoClose() {
    if (auto writer = std::move(FWriter))
        writer->Close();
}

void TDebugInspectWriter::DoDispose() {
    TPrettyWriterBase::DoDispose();
    FWriter.reset();
}

void TDebugInspectWriter::BeginItem() {
    if (FAfterPropName) {
        FAfterPropName = false;
        return;
    }
    if (FFirstItem.empty())
        return;
    if (FFirstItem.back()) {
        FFirstItem.back() = false;
        WriteRaw(FIndent);
    } else {
        WLn(u",", TBeginNewLine::Normal);
    }
}

void TDebugInspectWriter::WriteValueText(std::u16string_view Text) {
    BeginItem();
    Wrt(Text);
}

void TDebugInspectWriter::WriteErrorText(std::u16string_view Text) {
    WriteValueText(u"<ERROR: " + std::u16string(Text) + u">");
}

void TDebugInspectWriter::WriteErrorFmt(std::u16string_view Fmt, TVarRecs Args) {
    WriteErrorText(Format(Fmt, Args));
}

void TDebugInspectWriter::WritePropText(std::u16string_view Name, std::u16string_view Text) {
    BeginItem();
    Wrt(std::u16string(Name) + u": " + std::u16string(Text));
}

void TDebugInspectWriter::BeginContainer(std::u16string_view Name, std::u16string_view Open) {
    BeginItem();
    if (!Name.empty())
        Wrt(std::u16string(Name) + u": ");
    Wrt(std::u16string(Open) + u"\r\n");
    Indent();
    FFirstItem.push_back(true);
}

void TDebugInspectWriter::EndContainer(std::u16string_view Close) {
    const bool empty = FFirstItem.empty() || FFirstItem.back();
    if (!FFirstItem.empty())
        FFirstItem.pop_back();
    Outdent();
    if (!empty)
        WLn(u"", TBeginNewLine::Normal);
    Wrt(Close);
}

IInspectWriter& TDebugInspectWriter::BeginObject(std::u16string_view Name) {
    BeginContainer(Name, u"{");
    return *this;
}

IInspectWriter& TDebugInspectWriter::EndObject() {
    EndContainer(u"}");
    return *this;
}

IInspectWriter& TDebugInspectWriter::BeginList(std::u16string_view Name) {
    BeginContainer(Name, u"[");
    return *this;
}

IInspectWriter& TDebugInspectWriter::EndList() {
    EndContainer(u"]");
    return *this;
}

TInspectAny TDebugInspectWriter::Prop(std::u16string_view Name) {
    BeginItem();
    Wrt(std::u16string(Name) + u": ");
    FAfterPropName = true;
    return TInspectAny(*this);
}

IInspectWriter& TDebugInspectWriter::Prop(std::u16string_view Name, std::u16string_view Value) {
    WritePropText(Name, Quoted(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Prop(std::u16string_view Name, int32_t Value) {
    WritePropText(Name, IntText(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Prop(std::u16string_view Name, int64_t Value) {
    WritePropText(Name, IntText(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Prop(std::u16string_view Name, bool Value) {
    WritePropText(Name, BoolText(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Prop(std::u16string_view Name, double Value) {
    WritePropText(Name, FloatValueText(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Prop(std::u16string_view Name, const IInterface* Value) {
    Prop(Name);
    return this->Value(Value);
}

IInspectWriter& TDebugInspectWriter::Prop(std::u16string_view Name,
                                          const std::shared_ptr<IInterface>& Value) {
    Prop(Name);
    return this->Value(Value);
}

IInspectWriter& TDebugInspectWriter::Value(std::u16string_view Value) {
    WriteValueText(Quoted(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Value(int32_t Value) {
    WriteValueText(IntText(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Value(int64_t Value) {
    WriteValueText(IntText(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Value(bool Value) {
    WriteValueText(BoolText(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Value(double Value) {
    WriteValueText(FloatValueText(Value));
    return *this;
}

IInspectWriter& TDebugInspectWriter::Value(const IInterface* Value) {
    if (Value == nullptr) {
        WriteValueText(u"nil");
    } else if (const auto* inspectable = dynamic_cast<const IInspectable*>(Value)) {
        BeginObject(u"");
        inspectable->InspectProps(*this);
        EndObject();
    } else {
        WriteValueText(u"<" + KTTypeInfoDetail::ObjectClassName(typeid(*Value)) + u">");
    }
    return *this;
}

IInspectWriter& TDebugInspectWriter::Value(const std::shared_ptr<IInterface>& Value) {
    return this->Value(Value.get());
}

IInspectWriter& TDebugInspectWriter::Value(const void* Value, PTypeInfo Info) {
    if (Info == nullptr) {
        WriteErrorFmt(u"unsupported type: %s", {u"(no type information)"});
        return *this;
    }
    if (IsStringKind(Info->Kind)) {
        std::u16string text;
        KTType::DoTryToStr(Value, Info, text, true);
        return this->Value(std::u16string_view(text));
    }
    if (Info->Kind == TTypeKind::tkClass || Info->Kind == TTypeKind::tkInterface) {
        if (Info->Ops.IsNil && Info->Ops.IsNil(Value))
            return this->Value(static_cast<const IInterface*>(nullptr));
        if (const auto intf = Info->Ops.GetIntf ? Info->Ops.GetIntf(Value) : nullptr)
            return this->Value(intf);
        // An object that is no IInterface: its own text, its class name by default.
        if (Info->Ops.ObjectText)
            WriteValueText(u"<" + Info->Ops.ObjectText(Value) + u">");
        else
            WriteValueText(u"<" + Info->Name + u">");
        return *this;
    }
    std::u16string text;
    if (KTType::DoTryToStr(Value, Info, text, false))
        WriteValueText(text);
    else
        WriteErrorFmt(u"unsupported type: %s", {Info->Name});
    return *this;
}

// ---- Routines ----

std::u16string InspectToText(const IInterface* Obj) {
    try {
        const auto text = NewStringWriter();
        const auto writer = KT::MakeShared<TDebugInspectWriter>(text, TStreamCloseMode::Layer);
        try {
            if (!InspectObject(*writer, Obj))
                writer->Write(u"FAILURE: inspect to text failed");
        } catch (...) {
            WriteCurrentException(*writer);
        }
        writer->Close();
        return text->GetText();
    } catch (...) {
        return u"FAILURE: inspect to text failed";
    }
}

std::u16string InspectToText(const std::shared_ptr<IInterface>& Obj) {
    return InspectToText(Obj.get());
}

bool InspectValue(IInspectWriter& Writer, const std::shared_ptr<IInterface>& Obj) {
    return InspectObject(Writer, Obj.get());
}

bool InspectObject(IInspectWriter& Writer, const IInterface* Obj) {
    if (Obj != nullptr && dynamic_cast<const IInspectable*>(Obj) == nullptr)
        return false;
    Writer.Value(Obj);
    return true;
}

bool InspectObject(IInspectWriter& Writer, std::span<const IInterface* const> Objects) {
    Writer.BeginList(u"");
    for (const IInterface* obj : Objects)
        Writer.Value(obj);
    Writer.EndList();
    return true;
}

bool InspectObject(IInspectWriter& Writer, std::span<const std::u16string> Strings) {
    Writer.BeginList(u"");
    for (const std::u16string& s : Strings)
        Writer.Value(std::u16string_view(s));
    Writer.EndList();
    return true;
}

void WriteCurrentException(IInspectWriter& Writer) noexcept {
    auto* pretty = dynamic_cast<IPrettyWriter*>(&Writer);
    if (pretty == nullptr)
        return;
    try {
        std::u16string className = u"unknown";
        std::u16string message;
        try {
            if (const std::exception_ptr current = std::current_exception())
                std::rethrow_exception(current);
        } catch (const std::exception& e) {
            className = ExceptionClassName(e);
            message = ExceptionMessage(e);
        } catch (...) {
            // Not a std::exception: the "unknown" class and empty message above say so.
        }
        pretty->WriteLine(u"ERROR (" + className + u"):", TBeginNewLine::Normal);
        pretty->WriteLine(message, TBeginNewLine::Normal);
    } catch (...) {
        // Reporting a failure must not fail in turn.
    }
}
