#pragma once
// Inspection into readable text: TDebugInspectWriter writes what objects tell an IInspectWriter
// as brace-and-bracket text close to JSON (CR LF line breaks, one tab per level), and the
// routines below inspect any interface or object into that text.
//
//   {
//   	a: 1,
//   	b: "x",
//   	items: [
//   		"p"
//   	]
//   }
#include "base/core/KT.Inspect.h"
#include "base/debug/KT.PrettyWriter.h"
#include "base/files/KT.TextStreams.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TDebugInspectWriter : public TPrettyWriterBase, public virtual IInspectWriter {
public:
    TDebugInspectWriter(std::shared_ptr<IWriter> Writer, TStreamCloseMode CloseMode);
    // A text file writer (UTF-8) for FileName, closed with this writer.
    explicit TDebugInspectWriter(std::u16string_view FileName);
    static std::shared_ptr<IInspectWriter> New(std::shared_ptr<IWriter> Writer, TStreamCloseMode CloseMode);

    using IInspectWriter::Prop;
    using IInspectWriter::Value;

    IInspectWriter& BeginObject(std::u16string_view Name) override;
    IInspectWriter& EndObject() override;
    IInspectWriter& BeginList(std::u16string_view Name) override;
    IInspectWriter& EndList() override;

    IInspectWriter& Prop(std::u16string_view Name, std::u16string_view Value) override;
    IInspectWriter& Prop(std::u16string_view Name, int32_t Value) override;
    IInspectWriter& Prop(std::u16string_view Name, int64_t Value) override;
    IInspectWriter& Prop(std::u16string_view Name, bool Value) override;
    IInspectWriter& Prop(std::u16string_view Name, double Value) override;
    IInspectWriter& Prop(std::u16string_view Name, const IInterface* Value) override;
    IInspectWriter& Prop(std::u16string_view Name, const std::shared_ptr<IInterface>& Value) override;
    TInspectAny Prop(std::u16string_view Name) override;

    IInspectWriter& Value(std::u16string_view Value) override;
    IInspectWriter& Value(int32_t Value) override;
    IInspectWriter& Value(int64_t Value) override;
    IInspectWriter& Value(bool Value) override;
    IInspectWriter& Value(double Value) override;
    IInspectWriter& Value(const IInterface* Value) override;
    IInspectWriter& Value(const std::shared_ptr<IInterface>& Value) override;
    IInspectWriter& Value(const void* Value, PTypeInfo Info) override;

protected:
    void WriteRaw(std::u16string_view S) override;
    void DoClose() override;
    void DoDispose() override;

    // Before every item: the separator or indentation its container needs.
    void BeginItem();
    void WriteValueText(std::u16string_view Text);
    // "<ERROR: " Text ">" in place of a value.
    void WriteErrorText(std::u16string_view Text);
    void WriteErrorFmt(std::u16string_view Fmt, TVarRecs Args);

    std::shared_ptr<IWriter> FWriter;
    // One entry per open object or list: True while it has no item yet.
    std::vector<bool> FFirstItem;
    // A property name was just written; its value follows.
    bool FAfterPropName = false;

private:
    void BeginContainer(std::u16string_view Name, std::u16string_view Open);
    void EndContainer(std::u16string_view Close);
    void WritePropText(std::u16string_view Name, std::u16string_view Text);
};

// The inspection text of Obj; never raises: failures are written into the text.
std::u16string InspectToText(const std::shared_ptr<IInterface>& Obj);
std::u16string InspectToText(const IInterface* Obj);
// Nil as "nil", an IInspectable as an object; anything else through InspectObject.
bool InspectValue(IInspectWriter& Writer, const std::shared_ptr<IInterface>& Obj);
// Nil as "nil" and an IInspectable as an object (True); False, with nothing written, otherwise.
bool InspectObject(IInspectWriter& Writer, const IInterface* Obj);
// A list of the objects, each as Value writes it.
bool InspectObject(IInspectWriter& Writer, std::span<const IInterface* const> Objects);
// A list of the strings, double-quoted.
bool InspectObject(IInspectWriter& Writer, std::span<const std::u16string> Strings);
// For an IPrettyWriter: "ERROR (<class name>):" and the message of the exception being handled,
// each on its own line. Never raises.
void WriteCurrentException(IInspectWriter& Writer) noexcept;
