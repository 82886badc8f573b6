#pragma once
// The inspection contract: objects that can describe themselves as text implement IInspectable
// and write their properties into an IInspectWriter.
//
//   Writer.BeginObject(u"").Prop(u"Count", Count).Prop(u"Items").Value(Items).EndObject();
//
// Objects are passed as const IInterface* (may be null; the writer names the dynamic type),
// interfaces as shared pointers, and values of any other type with their type descriptor.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.TypInfo.h"

#include <cstdint>
#include <memory>
#include <string_view>

class IInspectWriter;

class IInspectable : public virtual IInterface {
public:
    // Describing an object does not change it, so writers can inspect what they are given as const.
    virtual void InspectProps(IInspectWriter& Writer) const = 0;
};

// Writes a value of any type through the writer that made it; see IInspectWriter::Prop(Name).
class TInspectAny {
public:
    explicit TInspectAny(IInspectWriter& Writer) noexcept : FWriter(&Writer) {}

    template <class T>
    IInspectWriter& Value(const T& V) const;

private:
    IInspectWriter* FWriter;
};

// Every operation returns the writer, so calls chain. Implementations that override some
// overloads of Prop or Value should add `using IInspectWriter::Prop; using IInspectWriter::Value;`
// so the text-literal forms below stay visible.
class IInspectWriter : public virtual IInterface {
public:
    virtual IInspectWriter& BeginObject(std::u16string_view Name) = 0;
    virtual IInspectWriter& EndObject() = 0;
    virtual IInspectWriter& BeginList(std::u16string_view Name) = 0;
    virtual IInspectWriter& EndList() = 0;

    virtual IInspectWriter& Prop(std::u16string_view Name, std::u16string_view Value) = 0;
    virtual IInspectWriter& Prop(std::u16string_view Name, int32_t Value) = 0;
    virtual IInspectWriter& Prop(std::u16string_view Name, int64_t Value) = 0;
    virtual IInspectWriter& Prop(std::u16string_view Name, bool Value) = 0;
    virtual IInspectWriter& Prop(std::u16string_view Name, double Value) = 0;
    virtual IInspectWriter& Prop(std::u16string_view Name, const IInterface* Value) = 0;
    virtual IInspectWriter& Prop(std::u16string_view Name, const std::shared_ptr<IInterface>& Value) = 0;
    // Writes the name; the TInspectAny then writes the value of any type.
    virtual TInspectAny Prop(std::u16string_view Name) = 0;

    virtual IInspectWriter& Value(std::u16string_view Value) = 0;
    virtual IInspectWriter& Value(int32_t Value) = 0;
    virtual IInspectWriter& Value(int64_t Value) = 0;
    virtual IInspectWriter& Value(bool Value) = 0;
    virtual IInspectWriter& Value(double Value) = 0;
    virtual IInspectWriter& Value(const IInterface* Value) = 0;
    virtual IInspectWriter& Value(const std::shared_ptr<IInterface>& Value) = 0;
    virtual IInspectWriter& Value(const void* Value, PTypeInfo Info) = 0;

    // A text literal would otherwise pick the bool overloads (pointer to bool beats the view).
    IInspectWriter& Prop(std::u16string_view Name, const char16_t* Value) {
        return Prop(Name, std::u16string_view(Value ? Value : u""));
    }
    IInspectWriter& Value(const char16_t* Value) {
        return this->Value(std::u16string_view(Value ? Value : u""));
    }
};

template <class T>
IInspectWriter& TInspectAny::Value(const T& V) const {
    return FWriter->Value(static_cast<const void*>(std::addressof(V)), TypeInfo<T>());
}
