#pragma once
// Typed fields. TktBaseField is the typed value cell of settings trees and in-memory tables: one
// value of one TktFieldType, a modified flag, and conversions that read and write the value as
// any other type (AsInteger, AsString, AsDateTime and their kin). It stores nothing itself: the
// virtual GetData and SetData move the raw value (TktFieldData) in and out of a subclass's
// storage (a column of a data set, a named value of a property set).
//
// Conversion rules:
//   - getters never raise for a value they cannot convert: they give the zero value (0, false,
//     empty text); setters convert, store and then set Modified, also when the field's type takes
//     no such value. Only the AsString setters of the numeric types raise (EConvertError) for text
//     that does not parse, leaving the value and Modified as they were;
//   - values are cut to the target's width, never range-checked;
//   - numbers are written with "." as decimal separator and read with ".", then the user's
//     separator, then "," (TrySettingsTextToFloat; a number beyond the double range is no
//     number); integers read an optional sign and decimal
//     digits, or "$" and hexadecimal digits;
//   - DateTime values are UTC instants in ticks (100 ns since 1601-01-01); AsDateTime shows them
//     in local time, AsDateTimeUTC as they are.
//
// Object values (Blob, the two lists, images, PropSet) are shared pointers held by the storage.
// A field hands out the held object as a plain pointer that stays valid while the field holds it.
#include "base/containers/KT.Int32List.h"
#include "base/containers/KT.Int64List.h"
#include "base/containers/KT.Objects.h"
#include "base/core/KT.TypInfo.h"
#include "base/io/KT.Streams.h"
#include "base/types/KT.Variant.h"
#include "graphics/bitmap/KT.Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The ordinals are stored (for example with property values kept in databases): never reorder.
// Float2 and Matrix are declared only: they have no storage and no conversions.
enum class TktFieldType : uint8_t {
    Int,
    Int64,
    Numeric,
    Str,
    Null,
    Boolean,
    Byte,
    DateTime,
    Blob,
    Int32a,
    Int64a,
    JPEG,
    BMP,
    PNG,
    PropSet,
    RTF,
    IMG,
    Float2,
    Matrix
};
KT_ENUM_INFO("KT.Fields", TktFieldType, Int, Int64, Numeric, Str, Null, Boolean, Byte, DateTime, Blob, Int32a,
             Int64a, JPEG, BMP, PNG, PropSet, RTF, IMG, Float2, Matrix)

// The name of a field-type ordinal ("Int" .. "Matrix"); empty outside 0 to 18.
std::u16string FieldTypeName(int32_t Ordinal);
// JPEG, BMP, PNG and IMG.
bool IsImageFieldType(TktFieldType FieldType) noexcept;

class TktPropertySet;

// The raw value a field exchanges with its storage, by field type:
//   Int int32_t; Int64 and DateTime int64_t (DateTime: UTC ticks); Numeric double;
//   Str and RTF std::string (UTF-8); Boolean bool; Byte uint8_t;
//   Blob, Int32a, Int64a, the image types and PropSet a shared pointer to the object;
//   Null, Float2 and Matrix std::monostate.
// Readers take a value of another alternative than their type's as the zero value.
using TktFieldData =
    std::variant<std::monostate, int32_t, int64_t, double, std::string, bool, uint8_t,
                 std::shared_ptr<IMemoryStream>, std::shared_ptr<TktInt32List>, std::shared_ptr<TktInt64List>,
                 std::shared_ptr<TktBitmap>, std::shared_ptr<TktPropertySet>>;

// The zero value of a type: 0, false, empty text, or no object.
TktFieldData ZeroFieldData(TktFieldType FieldType);

class TktBaseField : public TktObject {
public:
    // Type Int.
    TktBaseField() = default;
    explicit TktBaseField(TktFieldType AFieldType) : FFieldType(AFieldType) {}
    TktBaseField(const TktBaseField&) = delete;
    TktBaseField& operator=(const TktBaseField&) = delete;
    // A subclass clears its own storage (ClearLow) when it is destroyed: the base destructor no
    // longer reaches its SetData.
    ~TktBaseField() override = default;

    TktFieldType FieldType() const noexcept { return FFieldType; }
    bool Modified() const noexcept { return FModified; }
    // True unless the value was handed to another field (TakeData). The value is shared, so
    // neither field frees it while the other still holds it.
    bool FreeData() const noexcept { return FFreeData; }
    void SetFreeData(bool Value) noexcept { FFreeData = Value; }

    // ---- Storage: overridden by subclasses ----
    // True when a value is present (not null). With a buffer, also copies the raw value into it.
    // This class copies the type's zero value and answers false.
    virtual bool GetData(TktFieldData* Buffer) const;
    // Stores the value (a copy of a text; the object itself for object types); no buffer makes the
    // value null. True when the storage took it. This class stores nothing and answers false.
    virtual bool SetData(const TktFieldData* Buffer);
    // Sets Modified when it differs; subclasses add effects.
    virtual void SetModified(bool Value);

    bool IsNull() const { return !GetData(nullptr); }
    // The value becomes null; Modified is left alone.
    void ClearLow() { SetData(nullptr); }
    // The value becomes null and Modified is set.
    void Clear();
    // Blob, Int32a, Int64a, JPEG, BMP, PNG, PropSet and IMG (not RTF).
    bool IsBlobType() const noexcept;
    // ".jpg", ".bmp", ".png" for JPEG, BMP, PNG; for IMG ".png" when the bitmap has transparency,
    // else ".jpg"; empty for other types.
    std::u16string ImageExtension() const;

    // The held object of an Int32a, Int64a, Blob or image field; when there is none yet a new
    // empty one (an image field: a btGUI bitmap) is handed to SetData, and nullptr answered when
    // the storage refuses it. nullptr for other types. The blob stream is returned at position 0.
    TktInt32List* GetInt32List();
    TktInt64List* GetInt64List();
    IMemoryStream* GetBlobStream();
    TktBitmap* GetBitmap();

    // AsString split at "," with strict delimiting (fields may be quoted with '"').
    std::vector<std::u16string> CreateStringList() const;
    // AsString becomes the lines, each followed by CR LF.
    void SetUsingStringList(const std::vector<std::u16string>& Strings);
    // When both fields have the same image type, this field stores Source's bitmap and, when it
    // took it, Source's FreeData becomes false.
    void TakeData(TktBaseField& Source);
    // "null" for a null value; otherwise an SQL string literal (single quotes, inner ones doubled)
    // of 0 or 1 for Boolean, the decimal tick count for DateTime, AsString for the rest.
    std::u16string AsDBString() const;

    // ---- Conversions ----
    int32_t AsInteger() const;
    void SetAsInteger(int32_t Value);
    int64_t AsInt64() const;
    void SetAsInt64(int64_t Value);
    double AsDouble() const;
    void SetAsDouble(double Value);
    bool AsBoolean() const;
    void SetAsBoolean(bool Value);
    uint8_t AsByte() const;
    void SetAsByte(uint8_t Value);
    // DateTime: empty when null, else the local time in the user's long time format, ", " and
    // the short date format. Blob: its bytes as UTF-8 (Windows-1252 when they are not valid
    // UTF-8), cut before the first NUL.
    std::u16string AsString() const;
    void SetAsString(std::u16string_view Value);
    // The raw UTF-8 of Str, RTF and Blob; the UTF-8 of AsString for the number, Boolean and
    // DateTime types; empty for the others.
    std::string AsUTF8String() const;
    void SetAsUTF8String(std::string_view Value);
    // A null value gives ZeroDate (1980-01-01). DateTime fields show their instant in local time,
    // Int64 fields their number as UTC ticks; other types give 1601-01-01 00:00 UTC in local time.
    // The setter takes local time for DateTime fields and UTC for Int64 fields; other types ignore
    // it and keep Modified.
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime Value);
    // As AsDateTime without any zone conversion.
    TDateTime AsDateTimeUTC() const;
    void SetAsDateTimeUTC(TDateTime Value);
    // The tick count of DateTime and Int64 fields, a stored 0 read as the current instant; 0 for
    // other types.
    int64_t AsSQLTime() const;
    void SetAsSQLTime(int64_t Value);
    // By type: Int, Int64, Numeric, Str and RTF, Boolean, Byte, and DateTime as a local date;
    // other types give an empty variant. A null value gives what the storage copies out.
    TVariant AsVariant() const;
    // A Null variant clears the value; otherwise converts by the variant conversions (raising
    // their EConversionException for a variant that does not convert).
    void SetAsVariant(const TVariant& Value);

protected:
    // For subclasses that learn or copy their type after construction.
    void SetFieldType(TktFieldType Value) noexcept { FFieldType = Value; }

private:
    // The raw value as GetData gives it (the zero value when null).
    TktFieldData ReadData() const;
    bool Store(TktFieldData Value) { return SetData(&Value); }
    template <class TObject, class TMake>
    TObject* HeldObject(TMake Make);
    std::u16string BlobText() const;
    void SetBlobBytes(std::string_view Bytes);

    TktFieldType FFieldType = TktFieldType::Int;
    bool FModified = false;
    bool FFreeData = true;
};

// ---- Helpers shared by the field storages ----

// Number text under the settings rule: with ".", then the user's decimal separator, then ",".
bool TrySettingsTextToFloat(std::u16string_view Text, double& Value);
// Number text with the given decimal separator (a "." in the text fails when it is another).
bool TryTextToFloatWith(std::u16string_view Text, char16_t DecimalSeparator, double& Value);
// Text split at Delimiter with strict delimiting: blanks are kept; a field that starts with '"'
// runs to the next single '"' ('""' inside stands for one); a trailing delimiter adds an empty
// field; an empty text gives no fields.
std::vector<std::u16string> SplitDelimitedText(std::u16string_view Text, char16_t Delimiter);
// Loads the stream's remaining bytes, detecting the image type: false (bitmap unchanged) for
// bytes of no known image type.
bool LoadBitmapFromStream(TktBitmap& Bitmap, IInStream& Stream);
// Encodes with the codec of the extension (".jpg", ".bmp", ".png") at the stream's position;
// raises EBitmapSavingFailed "Saving bitmap failed." when encoding fails.
void SaveBitmapToStream(const TktBitmap& Bitmap, IOutStream& Stream, std::u16string_view Extension);
