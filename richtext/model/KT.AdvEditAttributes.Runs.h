#pragma once
// TaeTextRunAttributeList: the character attribute runs of one paragraph. Each run gives the
// attributes from its 1-based start offset up to the next run's start; runs may also mark
// immutable pieces of text (tags) that editing treats as one unit.
//
// Invariants: the first run starts at 1; start offsets strictly increase; a list that has a run
// keeps at least one. The list owns its runs: removing a run frees it with its attributes;
// ExtractRight moves runs to a new list without freeing them. Index errors raise ERangeError.
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TaeTextRunImmutableType : uint8_t { itNone, itGenericText, itTagPNG, itTagText };

// "{" 8-4-4-4-12 upper-case hexadecimal digits "}": a new GUID, or the all-zero one.
std::u16string MakeGUIDString(bool New);
inline const std::u16string EmptyGUIDString = u"{00000000-0000-0000-0000-000000000000}";

struct TaeTextRunAttributes {
    std::unique_ptr<TaeTextAttributes> Attributes;
    int32_t StartOffset = 1;
    TaeTextRunImmutableType ImmutableType = TaeTextRunImmutableType::itNone;
    std::u16string ImmutableGUID = EmptyGUIDString;
    std::u16string TagGUID;
    bool WYSIWYGHidden = false;

    bool IsImmutable() const { return ImmutableType != TaeTextRunImmutableType::itNone; }
    void UpdateFNVHash(uint32_t& Hash) const;
};
using PaeTextRunAttributes = TaeTextRunAttributes*;

class TaeTextRunAttributeList {
public:
    explicit TaeTextRunAttributeList(const TaeTextRunAttributeList* CopySource = nullptr);

    int32_t RunCount() const { return static_cast<int32_t>(FRuns.size()); }
    PaeTextRunAttributes GetRunPtr(int32_t Index) const;
    TaeTextAttributes* GetRunAttributes(int32_t Index) const { return GetRunPtr(Index)->Attributes.get(); }
    int32_t GetRunOffset(int32_t Index) const { return GetRunPtr(Index)->StartOffset; }
    TaeTextAttributes* GetFirstRunAttributes() const { return GetRunAttributes(0); }
    PaeTextRunAttributes GetLastRun() const { return GetRunPtr(RunCount() - 1); }
    TaeTextAttributes* GetLastRunAttributes() const { return GetLastRun()->Attributes.get(); }
    // The last run starting at or before Offset; -1 before the first; 0 for Offset 0.
    int32_t GetRunIndexAtOffset(int32_t Offset) const;
    PaeTextRunAttributes GetRunAtOffset(int32_t Offset) const;
    TaeTextAttributes* GetAttributesAtOffset(int32_t Offset) const;

    static std::unique_ptr<TaeTextRunAttributes> NewRun(int32_t StartOffset, const TaeTextAttributes* Source);
    static std::unique_ptr<TaeTextRunAttributes> CloneRun(const TaeTextRunAttributes& Source);

    PaeTextRunAttributes AddRunToEnd(int32_t StartOffset, const TaeTextAttributes* SourceAttributes);
    PaeTextRunAttributes AddRunToEnd(int32_t StartOffset, const TaeTextAttributes* SourceAttributes,
                                     TaeTextRunImmutableType ImmutableType, std::u16string_view ImmutableGUID,
                                     std::u16string_view TagGUID);
    void AppendRunList(int32_t Offset, const TaeTextRunAttributeList& SourceRunList);
    // Inserts a run before the run at Index (at the end for RunCount()).
    void InsertRun(int32_t Index, std::unique_ptr<TaeTextRunAttributes> Run);
    void DeleteRun(int32_t Index);
    void Clear() { FRuns.clear(); }

    void Insert(int32_t Index, int32_t Count);
    void Delete(int32_t Index, int32_t Count, int32_t NewTextLength);
    void Split(int32_t Index);
    std::unique_ptr<TaeTextRunAttributeList> ExtractRight(int32_t RunIndexStart);
    void CombineIdenticalAttribRuns() { CombineIdenticalAttribRunsFrom(1); }
    // The same for the runs from FirstIndex on, each compared with the run before it.
    void CombineIdenticalAttribRunsFrom(int32_t FirstIndex);
    bool ClearMisspellings();

    void SetFontSize(float Value);
    void SetAutoSizeFactor(float Factor);
    void ClearAutoSizeFactor();
    void SetScaleFactor(float Factor);
    void ReScale(float Adjust);
    void UnScale();
    void SetTemplateStyleNo(int32_t N);
    void CopyDefaultTextAttributesFromDefaults(const TaeTextAttributes& Source);
    void AssignTextAttributesForPaste(const TaeTextAttributes& Source);
    void ClearFontAttributes();

    void GetFontSizeDoubleMinMax(float& Min, float& Max) const;
    void GetFontSizeIntMinMax(int32_t& Min, int32_t& Max) const;
    void GetScaleMinMax(float& Min, float& Max) const;
    float GetMaxRealFontSize() const;
    bool CanReAutoSize(float& Size, int32_t TemplateStyle) const;
    bool FontSizeBaseLineExists(float BaseLine, int32_t TemplateStyle) const;
    bool GetFontSizeBaseLine(int32_t TextStyle, float& BaseLine, float& AutoAdjustFactor) const;
    void UpdateFNVHash(uint32_t& Hash) const;

private:
    template <class F>
    void ForEachAttributes(F Fn) {
        for (auto& run : FRuns)
            Fn(*run->Attributes);
    }
    template <class V, class F>
    void MinMaxOver(V& Min, V& Max, F Value) const;
    static bool Selected(const TaeTextAttributes& A, int32_t TemplateStyle) {
        return TemplateStyle == 0 || A.GetTemplateStyle() == TemplateStyle;
    }

    std::vector<std::unique_ptr<TaeTextRunAttributes>> FRuns;
};
