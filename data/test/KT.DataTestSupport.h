#pragma once
// Test helpers shared by the data-layer tests.
#include "base/core/KT.Inspect.h"
#include "base/core/KT.Utf8.h"
#include "base/types/KT.TypeEx.h"
#include "data/core/KT.DataRow.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Records every inspect call as one line of text, such as "Prop Count=7" or "Value ...".
class TRecordingWriter : public IInspectWriter {
public:
    std::vector<std::u16string> Lines;

    IInspectWriter& BeginObject(std::u16string_view Name) override { return Add(u"BeginObject ", Name); }
    IInspectWriter& EndObject() override { return Add(u"EndObject", u""); }
    IInspectWriter& BeginList(std::u16string_view Name) override { return Add(u"BeginList ", Name); }
    IInspectWriter& EndList() override { return Add(u"EndList", u""); }

    IInspectWriter& Prop(std::u16string_view Name, std::u16string_view Value) override {
        return Add(u"Prop ", std::u16string(Name) + u"=" + std::u16string(Value));
    }
    IInspectWriter& Prop(std::u16string_view Name, int32_t Value) override { return Prop(Name, Text(Value)); }
    IInspectWriter& Prop(std::u16string_view Name, int64_t Value) override { return Prop(Name, Text(Value)); }
    IInspectWriter& Prop(std::u16string_view Name, bool Value) override { return Prop(Name, Text(Value)); }
    IInspectWriter& Prop(std::u16string_view Name, double Value) override { return Prop(Name, Text(Value)); }
    IInspectWriter& Prop(std::u16string_view Name, const IInterface*) override {
        return Prop(Name, std::u16string_view(u"<object>"));
    }
    IInspectWriter& Prop(std::u16string_view Name, const std::shared_ptr<IInterface>&) override {
        return Prop(Name, std::u16string_view(u"<interface>"));
    }
    TInspectAny Prop(std::u16string_view Name) override {
        Add(u"Name ", Name);
        return TInspectAny(*this);
    }

    IInspectWriter& Value(std::u16string_view Value) override { return Add(u"Value ", Value); }
    IInspectWriter& Value(int32_t Value) override { return this->Value(Text(Value)); }
    IInspectWriter& Value(int64_t Value) override { return this->Value(Text(Value)); }
    IInspectWriter& Value(bool Value) override { return this->Value(Text(Value)); }
    IInspectWriter& Value(double Value) override { return this->Value(Text(Value)); }
    IInspectWriter& Value(const IInterface*) override { return this->Value(u"<object>"); }
    IInspectWriter& Value(const std::shared_ptr<IInterface>&) override { return this->Value(u"<interface>"); }
    IInspectWriter& Value(const void* Value, PTypeInfo Info) override {
        std::u16string text;
        KTType::DoTryToStr(Value, Info, text, false);
        return this->Value(std::u16string_view(text));
    }

private:
    template <class T>
    static std::u16string Text(const T& Value) {
        std::u16string text;
        KTType::DoTryToStr(&Value, TypeInfo<T>(), text, false);
        return text;
    }
    IInspectWriter& Add(std::u16string_view Head, std::u16string_view Tail) {
        Lines.push_back(std::u16string(Head) + std::u16string(Tail));
        return *this;
    }
};

// A row with one field per (name, kind), every cell Empty.
inline TDataRow MakeRow(std::initializer_list<std::pair<std::u16string_view, TFieldKind>> Fields) {
    TDataFieldBuilder builder;
    for (const auto& [name, kind] : Fields)
        builder.Add(name, kind, u"");
    TDataRow row;
    row.Init(builder);
    return row;
}
