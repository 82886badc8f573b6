#pragma once
// The undo actions of a slide, one record per kind. A record names the keys of the action's
// property set and object maps once: its Record writes them, its Apply reads them back and
// reverts (Undo) or re-applies the change. The property sets keep their stored form: the mark
// "ActionFromSlide" = True (set where the action is made), the action name under NameKey, then
// the record's own values.
//
// Apply runs inside TktSlide::UndoAction / RedoAction, under the slide's lock (and, for undo, an
// update bracket) with undo logging suspended; it answers false when the action lacks what it
// needs.
#include "base/types/KT.Variant.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/show/CR.PresentationUndoRecords.h"
#include "presentation/show/CR.UndoValues.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class TktSlide;
class TktSlideElement;
class TktPresentation;

// The element list logs nothing while it lives: for changes the slide logs in its own actions
// (or, for a copy, as the whole slide).
class TElementListLogPause {
public:
    explicit TElementListLogPause(TktSlideElementList& List) : FList(List) {
        FList.UndoLogState().DisableUndoLog();
    }
    ~TElementListLogPause() { FList.UndoLogState().EnableUndoLog(); }
    TElementListLogPause(const TElementListLogPause&) = delete;
    TElementListLogPause& operator=(const TElementListLogPause&) = delete;

private:
    TktSlideElementList& FList;
};

class TSlideUndoRecords {
public:
    using TApply = TUndoApply<TktSlide>;

    static constexpr TUndoKey NameKey = u"sl-undo-action";
    // Marks an action made by a slide (NewSlideUndoAction, IsSlideAction).
    static constexpr TUndoKey FromSlideKey = u"ActionFromSlide";

    // One style value. Undo sets the old value back, or removes the slide's own value when it
    // had none; redo sets the new one.
    struct TStylePropChange {
        static constexpr TUndoKey Name = u"spc-stylepropchange";
        static constexpr TUndoKey Section = u"spc-styleprop-section";
        static constexpr TUndoKey Field = u"spc-styleprop-field";
        static constexpr TUndoKey NewValue = u"spc-styleprop-newvalue";
        static constexpr TUndoKey ValueExisted = u"spc-styleprop-valueexisted";
        static constexpr TUndoKey OldValue = u"spc-styleprop-oldvalue";
        // OldValue is written only when Existed.
        static void Record(IktUndoActionPropSet& Action, const std::u16string& SectionName,
                           const std::u16string& FieldName, TktFieldType FieldType, const TVariant& Value,
                           bool Existed, const TVariant& Old);
        static bool Apply(const TApply& A);
    };

    struct TSelect {
        static constexpr TUndoKey Name = u"sl-select";
        static constexpr TUndoKey Before = u"sl-selected-before";
        static constexpr TUndoKey After = u"sl-selected-after";
        static void Record(IktUndoActionPropSet& Action, bool BeforeValue, bool AfterValue);
        static bool Apply(const TApply& A);
    };

    struct TReorderElement {
        static constexpr TUndoKey Name = u"sl-reorder-element-low";
        static constexpr TUndoKey CurIndex = u"curindex";
        static constexpr TUndoKey NewIndex = u"newindex";
        static void Record(IktUndoActionPropSet& Action, int32_t Cur, int32_t New);
        static bool Apply(const TApply& A);
    };

    // A snapshot of one style section, taken before (IsBefore) or after a change: undo applies
    // the "before" snapshot, redo the "after" one.
    struct TLogProperties {
        static constexpr TUndoKey Name = u"sl-log-properties";
        static constexpr TUndoKey Before = u"lp-before";
        static constexpr TUndoKey Section = u"lp-section";
        static constexpr TUndoKey SectionObj = u"lp-section-obj";
        static void Record(IktUndoActionPropSet& Action, const std::u16string& SectionName, bool IsBefore,
                           const TktPropertySet* Snapshot);
        static bool Apply(const TApply& A);
    };

    // The same for all style properties of the slide.
    struct TLogAllProperties {
        static constexpr TUndoKey Name = u"sl-log-all-properties";
        static constexpr TUndoKey Before = TLogProperties::Before;
        static constexpr TUndoKey SectionObj = TLogProperties::SectionObj;
        static void Record(IktUndoActionPropSet& Action, bool IsBefore, const TktPropertySet* Snapshot);
        static bool Apply(const TApply& A);
    };

    struct TSetMasterSlide {
        static constexpr TUndoKey Name = u"sl-set-master-slide-low";
        static constexpr TUndoKey OldMaster = u"old-master-slide";
        static constexpr TUndoKey NewMaster = u"new-master-slide";
        static void Record(IktUndoActionPropSet& Action, TktSlide* Old, TktSlide* New);
        static bool Apply(const TApply& A);
    };

    // A theme link. OwnOnUndo: the new theme was made for this link, so undo takes it into limbo
    // and redo takes it back from there.
    struct TSetTheme {
        static constexpr TUndoKey Name = u"sl-set-theme";
        static constexpr TUndoKey OldTheme = u"old-theme";
        static constexpr TUndoKey NewTheme = u"new-theme";
        static constexpr TUndoKey OwnOnUndo = u"own-on-undo";
        static constexpr TUndoKey ThemeObj = TPresentationUndoRecords::TThemeLimbo::ThemeObj;
        static constexpr TUndoKey StateUndo = TPresentationUndoRecords::TThemeLimbo::StateUndo;
        // OwnOnUndo is written only with a new theme.
        static void Record(IktUndoActionPropSet& Action, TktPresentation* Old, TktPresentation* New,
                           bool Own);
        static bool Apply(const TApply& A);
    };

    // A slide that starts or stops using this slide as its master.
    struct TChildAddOrRemove {
        static constexpr TUndoKey Name = u"sl-child-add-or-remove";
        static constexpr TUndoKey Removed = TPresentationUndoRecords::TChildAddOrRemove::Removed;
        static constexpr TUndoKey Child = TPresentationUndoRecords::TChildAddOrRemove::Child;
        static void Record(IktUndoActionPropSet& Action, TktSlide* Slide, bool IsRemoved);
        static bool Apply(const TApply& A);
    };

    // The marks around a selection value change: the first one acts on undo, the last on redo.
    struct TSetSelectionValue {
        static constexpr TUndoKey Name = u"sl-setselectionval";
        static constexpr TUndoKey Field = u"sl-setselectionval-fn";
        static constexpr TUndoKey OnUndo = u"sl-setselectionval-fn-undo";
        static constexpr TUndoKey OnRedo = u"sl-setselectionval-fn-redo";
        static void Record(IktUndoActionPropSet& Action, const std::u16string& FieldName, bool First);
        static bool Apply(const TApply& A);
    };

    // The keys of the element actions: the element, its index, and the element while the action
    // owns it.
    struct TElementKeys {
        static constexpr TUndoKey Index = u"sel-element-idx";
        static constexpr TUndoKey ElementRef = u"sel-element-ref";
        static constexpr TUndoKey ElementObj = u"sel-element-obj";
        static void Record(IktUndoActionPropSet& Action, int32_t ElementIndex, TktSlideElement* Element);
        // The element leaves its list into the action, which owns it from then on; nothing when
        // the action holds an element already.
        static void HandToAction(TktSlideElementList& List, TktSlideElement* Element,
                                 IktUndoActionPropSet& Action);
        // The element the action holds goes back to its index; false when it holds none.
        static bool TakeFromAction(TktSlideElementList& List, IktUndoActionPropSet& Action);
    };

    // A hidden theme element taken out into the action; undo puts it back.
    struct TThemeElementFree : TElementKeys {
        static constexpr TUndoKey Name = u"sl-hide-theme-element-free";
        static bool Apply(const TApply& A);
    };

    // A deleted element, owned by the action while it is out; undo puts it back.
    struct TElementDelete : TElementKeys {
        static constexpr TUndoKey Name = u"sel-delete";
        static bool Apply(const TApply& A);
    };

    // A created element: undo takes it into the action, redo puts it back.
    struct TElementCreate : TElementKeys {
        static constexpr TUndoKey Name = u"sel-create-element";
        static bool Apply(const TApply& A);
    };

    // The resource of one painter layer of an element, cleared: the action owns it meanwhile.
    struct TNilResource {
        static constexpr TUndoKey Name = u"se-nil-resource";
        static constexpr TUndoKey PainterType = u"painter-type";
        static constexpr TUndoKey Element = u"element";
        static constexpr TUndoKey ResourceObj = u"resource-obj";
        // Takes the layer's resource into the action.
        static void Record(IktUndoActionPropSet& Action, TktSlideElement& Target, TktElementPainterType Type);
        static bool Apply(const TApply& A);
    };

    // The resource of one painter layer moved from one element to another.
    struct TMoveElementResource {
        static constexpr TUndoKey Name = u"sl-move-element-resource";
        static constexpr TUndoKey PainterType = TNilResource::PainterType;
        static constexpr TUndoKey SourceOwned = u"source-owned-resource";
        static constexpr TUndoKey Source = u"source-element";
        static constexpr TUndoKey Dest = u"dest-element";
        static void Record(IktUndoActionPropSet& Action, TktSlideElement* From, TktSlideElement* To,
                           TktElementPainterType Type, bool FromOwned);
        // The layer's resource moves from From to To; a resource that named From (FromOwned)
        // names To afterwards.
        static void Move(TktSlideElement& From, TktSlideElement& To, TktElementPainterType Type,
                         bool FromOwned);
        static bool Apply(const TApply& A);
    };

    // The row ids of a theme slide around its backup.
    struct TSaveTheme {
        static constexpr TUndoKey Name = u"sl-save-theme";
        static constexpr TUndoKey RowIDBefore = u"rowid-before";
        static constexpr TUndoKey RowIDAfter = u"rowid-after";
        static void Record(IktUndoActionPropSet& Action, int64_t Before, int64_t After);
        static bool Apply(const TApply& A);
    };

    // The row ids of a theme slide around its restore from the backup.
    struct TRestoreTheme {
        static constexpr TUndoKey Name = u"sl-restore-theme";
        static constexpr TUndoKey RowIDBefore = TSaveTheme::RowIDBefore;
        static constexpr TUndoKey RowIDAfter = TSaveTheme::RowIDAfter;
        static void Record(IktUndoActionPropSet& Action, int64_t Before, int64_t After);
        static bool Apply(const TApply& A);
    };

    // The table from action name to record.
    static std::span<const TUndoKind<TktSlide>> Kinds();
    // Applies a slide action through the table; an unknown name raises "Incorrect undo object".
    static bool Apply(TktSlide& Target, const std::shared_ptr<IktUndoActionPropSet>& Action, bool Undo);
};
