#pragma once
// Property sets: the settings tree of the system. A TktPropertySet maps keys (compared exactly,
// letter case matters) to typed values (TktPropertyValue); a PropSet value holds a nested set.
//
// File form: a UTF-8 INI file (TktMemIniFile) whose section names and keys compare exactly, as
// the set's keys do, so keys that differ in letter case alone stay apart. The empty-named section
// "[]" holds the top-level values that are not sets; every nested set is a section named by its
// own key, at any depth, so sets deeper than one level come back one level up when read. Reading
// merges the file into the set: existing values are read by their type, unknown keys become Str
// values. Writing replaces the set's own sections and keeps the file's other sections. Int64
// values are written whole, dates as "yyyy-mm-dd hh:nn:ss" in local time; a key or nested-set key
// that the INI file refuses (a line break, "=", a leading "[" or ";") fails the write with
// EIniError before the file is touched.
#include "base/settings/KT.Fields.h"
#include "base/types/KT.Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TktMemIniFile;
class TktPropertySet;

class TktPropertyValue : public TktBaseField {
public:
    // Type Int, null.
    TktPropertyValue() = default;
    explicit TktPropertyValue(TktFieldType AFieldType) : TktBaseField(AFieldType) {}
    ~TktPropertyValue() override { ClearLow(); }

    TktPropertySet* Owner() const noexcept { return FOwner; }
    void SetOwner(TktPropertySet* Value) noexcept { FOwner = Value; }

    // A null value answers false unless the owner's OnPropSetDefVal supplies a default, which is
    // copied out but not stored.
    bool GetData(TktFieldData* Buffer) const override;
    bool SetData(const TktFieldData* Buffer) override;

    // The held set of a PropSet value, made empty on first use; nullptr for other types.
    TktPropertySet* GetPropSet();
    // A deep copy: nested sets are copied, and so are the contents of blobs and lists.
    void Assign(const TktPropertyValue& Source);

private:
    bool DefaultData(TktFieldData& Buffer) const;

    TktPropertySet* FOwner = nullptr;
    TktFieldData FValue;
    bool FNull = true;
};

using TktPropertyOrderList = std::vector<std::u16string>;
using TktPropertyDictionary = std::unordered_map<std::u16string, std::unique_ptr<TktPropertyValue>>;

class TktPropertySet : public TktObject {
public:
    using TNotifyEvent = std::function<void(TktPropertySet* Sender)>;
    using TDefValEvent =
        std::function<void(TktPropertySet* Sender, TktPropertyValue* Value, TVariant& Default)>;

    explicit TktPropertySet(bool Ordered = false);
    ~TktPropertySet() override;
    TktPropertySet(const TktPropertySet&) = delete;
    TktPropertySet& operator=(const TktPropertySet&) = delete;

    const TktPropertyDictionary& Dictionary() const noexcept { return FDictionary; }
    // Keys in the order they were first stored; nullptr for an unordered set.
    const TktPropertyOrderList* OrderedList() const noexcept { return FOrderedList.get(); }
    bool IsOrderedList() const noexcept { return FOrderedList != nullptr; }

    const TNotifyEvent& OnPropSetRead() const noexcept { return FOnPropSetRead; }
    void SetOnPropSetRead(TNotifyEvent Value) { FOnPropSetRead = std::move(Value); }
    const TNotifyEvent& OnPropSetWrite() const noexcept { return FOnPropSetWrite; }
    void SetOnPropSetWrite(TNotifyEvent Value) { FOnPropSetWrite = std::move(Value); }
    const TDefValEvent& OnPropSetDefVal() const noexcept { return FOnPropSetDefVal; }
    void SetOnPropSetDefVal(TDefValEvent Value) { FOnPropSetDefVal = std::move(Value); }

    // Takes the value; a value stored before under the key is freed. Answers the stored value.
    TktPropertyValue* SetField(const std::u16string& Key, std::unique_ptr<TktPropertyValue> Value);
    TktPropertyValue* Field(const std::u16string& Key) const;
    TktPropertyValue* Field(const std::u16string& Key, bool Create, TktFieldType FieldType);
    TktPropertyValue* Field(const std::u16string& Section, const std::u16string& Key) const;
    TktPropertyValue* Field(const std::u16string& Section, const std::u16string& Key, bool Create,
                            TktFieldType FieldType);
    bool Contains(const std::u16string& Key) const;
    bool Contains(const std::u16string& Section, const std::u16string& Key) const;
    void Remove(const std::u16string& Key);
    void Remove(const std::u16string& Section, const std::u16string& Key);
    // Here and in every nested set at any depth.
    void RemoveRecursive(const std::u16string& Key);
    void Clear();

    // Deep copies; Source may be nullptr (an empty copy).
    void Assign(const TktPropertySet* Source);
    void Merge(const TktPropertySet* Source, bool CanOverride);
    void AssignSection(const TktPropertySet& Source, const std::u16string& Section);
    void AssignPropertySetToSection(const TktPropertySet* Source, const std::u16string& Section);

    // Default when the key is missing or null. A Str value asked with a number or Boolean default
    // answers its text as a double when it parses.
    TVariant GetPropertyValue(const std::u16string& Key, const TVariant& Default) const;
    TVariant GetPropertyValue(const std::u16string& Section, const std::u16string& Key,
                              const TVariant& Default) const;
    // True when the value changed (a missing key is created with FieldType).
    bool SetPropertyValue(const std::u16string& Key, TktFieldType FieldType, const TVariant& Value);
    // Only a missing key is created and set.
    bool SetPropertyValueIfNeeded(const std::u16string& Key, TktFieldType FieldType, const TVariant& Value);
    std::vector<std::u16string> DelimitedFieldToStringList(const std::u16string& Key,
                                                           char16_t Delimiter) const;

    void ReadFile(const std::u16string& FileName);
    void WriteFile(const std::u16string& FileName);
    void WriteFileSection(const std::u16string& FileName, const std::u16string& Section);
    // False only when the remembered file has been written since it was last read or written.
    bool IsUpToDate() const;
    const std::u16string& FileName() const noexcept { return FFileName; }

    // The text dump, keys sorted by UTF-16 code units, nested sets indented by four blanks a level.
    void WriteToStringList(std::vector<std::u16string>& List, int32_t Indent) const;
    // The dump as UTF-8 lines ending with CR LF.
    void DebugInspect(IOutStream& Stream) const;

private:
    std::vector<std::u16string> SortedKeys() const;
    void ReadEntry(const TktMemIniFile& Ini, const std::u16string& Section, const std::u16string& Key);
    void WriteSection(TktMemIniFile& Ini, const std::u16string& Section);
    void RememberFile(const std::u16string& FileName);

    TktPropertyDictionary FDictionary;
    std::unique_ptr<TktPropertyOrderList> FOrderedList;
    std::u16string FFileName;
    uint32_t FLastFileDate = 0;
    TNotifyEvent FOnPropSetRead;
    TNotifyEvent FOnPropSetWrite;
    TDefValEvent FOnPropSetDefVal;
};
