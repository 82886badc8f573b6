#include "base/core/KT.Utf8.h"
#include "base/test/KT.ServiceScope.h"
#include "base/test/KT.TestSupport.h"
#include "base/types/KT.Variant.h"
#include "presentation/show/CR.ClipboardPort.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.PresentationUndoRecords.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideList.h"
#include "presentation/show/CR.SlideUndoRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::u16string& S) {
    return std::string(S.begin(), S.end());
}

// A stack that keeps every property-set action pushed on it, so a test can read what was written.
class TRecordingStack : public TktUndoStack {
public:
    using TktUndoStack::TktUndoStack;
    void Push(const std::shared_ptr<IktUndoAction>& UndoAction) override {
        TktUndoStack::Push(UndoAction);
        if (auto action = std::dynamic_pointer_cast<IktUndoActionPropSet>(UndoAction))
            Pushed.push_back(action);
    }
    std::vector<std::shared_ptr<IktUndoActionPropSet>> Pushed;
};

// A controller with one presentation whose changes are logged on an undo stack.
struct TUndoFixture {
    TktShowController Controller;
    TktPresentation* P;
    std::shared_ptr<TRecordingStack> Stack;

    TUndoFixture() {
        P = Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        Stack = std::make_shared<TRecordingStack>(P->UndoAwareRef());
        P->InitUndoStackInfo(Stack);
    }
    ~TUndoFixture() {
        Stack->Pushed.clear(); // the actions may own objects that hold the stack
        Stack->Clear();
    }
    TktSlide* Slide(int I) { return P->GetSlide(I); }
    std::string Uids() {
        std::string text;
        for (int i = 0; i < P->SlideCount(); ++i)
            text += std::to_string(Slide(i)->RowID()) + ",";
        return text;
    }
};

std::string Section(TktSlide* S, const char16_t* Name, const char16_t* Field) {
    const TVariant v = S->StyleProperties().GetPropertyValue(Name, Field, TVariant());
    if (v.IsEmpty())
        return "-";
    return v.VarType() == varUString ? Narrow(v.VUString()) : std::to_string(v.VInt());
}

std::string ElementUids(TktSlide* S) {
    std::string text;
    for (int i = 0; i < S->ElementCount(); ++i)
        text += Narrow(S->Elements(i)->UID()) + " ";
    return text;
}

// Render data that counts how often its volume is recomputed.
struct TCountingData : TktShowResourceData {
    TCountingData() : TktShowResourceData(TktShowResourceType::rtAudio, nullptr) {}
    void VolumeChanged() override { ++VolumeChanges; }
    int VolumeChanges = 0;
};

// What the selection editing does: a value set between the two marks of one sequence.
void SetSelectionValue(TktSlide* S, const char16_t* Field, int Value) {
    S->BeginUndo(false, u"sl-setselectionval", u"Slide Selection Property Change");
    S->LogSetSelectionValue(Field, true);
    S->SetStylePropertyValue(u"Element", Field, TktFieldType::Int, Value);
    S->LogSetSelectionValue(Field, false);
    S->EndUndo();
}

// A clipboard that keeps what it is given.
class TKeepingClipboard : public TktPresentationClipboardAccess {
public:
    void TakeAndCopy(TktObject*& Presentation, TktPresentationPasteKind Item) override {
        FHeld.reset(Presentation);
        Presentation = nullptr;
        FItem = Item;
    }
    bool ValidPaste() override { return FHeld != nullptr; }
    TktPresentationPasteKind PasteItem() override { return FItem; }
    TktObject* PresentationRef() override { return FHeld.get(); }

private:
    std::unique_ptr<TktObject> FHeld;
    TktPresentationPasteKind FItem = TktPresentationPasteKind::piSelectedSlides;
};

struct TUndoCase {
    const char* Name;
    std::function<void(TUndoFixture&)> Setup;
    std::function<void(TUndoFixture&)> Act;
    std::function<std::string(TUndoFixture&)> Observe;
};

const TUndoCase UndoCases[] = {
    {"title",
     [](TUndoFixture& f) {
         f.P->SetTitle(u"A");
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->SetTitle(u"B"); }, [](TUndoFixture& f) { return Narrow(f.P->Title()); }},
    {"author", nullptr, [](TUndoFixture& f) { f.P->SetAuthor(u"X"); },
     [](TUndoFixture& f) { return Narrow(f.P->Author()); }},
    {"copyright, admin, reference", nullptr,
     [](TUndoFixture& f) {
         f.Stack->BeginEventSequence(f.P->UndoObjectID(), u"all", u"all");
         f.P->SetCopyright(u"C");
         f.P->SetAdministrator(u"D");
         f.P->SetReferenceNumber(u"R");
         f.Stack->EndEventSequence();
     },
     [](TUndoFixture& f) {
         return Narrow(f.P->Copyright() + f.P->Administrator() + f.P->ReferenceNumber());
     }},
    {"aspect", nullptr, [](TUndoFixture& f) { f.P->SetAspectRatioStr(u"4:3"); },
     [](TUndoFixture& f) { return Narrow(f.P->AspectRatioStr()) + std::to_string(f.P->AspectRatio()); }},
    {"provider", nullptr, [](TUndoFixture& f) { f.P->SetProviderID(7); },
     [](TUndoFixture& f) { return std::to_string(f.P->ProviderID()); }},
    {"auto theme", nullptr, [](TUndoFixture& f) { f.P->SetAutoTheme(false); },
     [](TUndoFixture& f) { return std::to_string(f.P->AutoTheme()); }},
    {"current slide",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->SetCurrentSlideNum(2); },
     [](TUndoFixture& f) { return std::to_string(f.P->CurrentSlideNum()); }},
    {"create slide",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->CreateSlideAtIndex(0, false); }, [](TUndoFixture& f) { return f.Uids(); }},
    {"move slide",
     [](TUndoFixture& f) {
         for (int i = 0; i < 3; ++i)
             f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->MoveSlide(0, 2); }, [](TUndoFixture& f) { return f.Uids(); }},
    {"add slide",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->AddSlide(false); },
     [](TUndoFixture& f) { return f.Uids() + std::to_string(f.P->CurrentSlideNum()); }},
    {"duplicate selected slides",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->AddSlide(true); },
     [](TUndoFixture& f) {
         return std::to_string(f.P->SlideCount()) + "/" + std::to_string(f.P->CurrentSlideNum());
     }},
    {"cut selected elements",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.Slide(0)->CreateElement(TktSlideElementType::etShape)->SetSelected(true);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         TServiceScope<TktPresentationClipboardAccess> clipboard(std::make_shared<TKeepingClipboard>());
         f.P->CutSelectedElementsToClipboard();
     },
     [](TUndoFixture& f) { return ElementUids(f.Slide(0)); }},
    {"add presentation",
     [](TUndoFixture& f) {
         f.P->CreateSlide()->SetUID(u"X");
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         TktPresentation src(nullptr, TPresentationKind::Song);
         src.CreateSlide()->SetUID(u"A");
         src.CreateSlide()->SetUID(u"B");
         int32_t index = 0;
         f.P->AddPresentationAtIndex(&src, index, true);
     },
     [](TUndoFixture& f) {
         std::string text;
         for (int i = 0; i < f.P->SlideCount(); ++i)
             text += Narrow(f.Slide(i)->UID());
         return text;
     }},
    {"delete slide",
     [](TUndoFixture& f) {
         for (const char16_t* uid : {u"A", u"B", u"C"})
             f.P->CreateSlide()->SetUID(uid);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->DeleteSlide(1); }, [](TUndoFixture& f) { return f.Uids(); }},
    {"delete last slide",
     [](TUndoFixture& f) {
         for (const char16_t* uid : {u"A", u"B"})
             f.P->CreateSlide()->SetUID(uid);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->DeleteSlide(1); }, [](TUndoFixture& f) { return f.Uids(); }},
    {"clear slide list",
     [](TUndoFixture& f) {
         for (const char16_t* uid : {u"A", u"B", u"C"})
             f.P->CreateSlide()->SetUID(uid);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->ClearSlideListWithLog(); }, [](TUndoFixture& f) { return f.Uids(); }},
    {"delete unused theme",
     [](TUndoFixture& f) {
         f.P->Themes().CreatePresentation(TPresentationKind::PresentationTheme)->SetUID(u"T");
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.P->DeleteThemeIfNotUsed(f.P->Themes().GetItem(0)); },
     [](TUndoFixture& f) {
         return std::to_string(f.P->Themes().Count()) + "/" + std::to_string(f.P->UndoLimboCount());
     }},
    {"slide selection",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.Slide(1)->SetSelected(true); },
     [](TUndoFixture& f) { return std::to_string(f.Slide(1)->SelectedLow()); }},
    {"slide style value",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         f.Slide(0)->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 2000);
     },
     [](TUndoFixture& f) { return Section(f.Slide(0), u"SlideAdvance", u"Delay"); }},
    {"slide style value replaced",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.Slide(0)->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 1000);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         f.Slide(0)->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 3000);
     },
     [](TUndoFixture& f) { return Section(f.Slide(0), u"SlideAdvance", u"Delay"); }},
    {"slide element order",
     [](TUndoFixture& f) {
         f.P->CreateSlide()->CreateElement(TktSlideElementType::etText)->SetUID(u"TITLE");
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.Slide(0)->ReorderElementLow(2, 0); },
     [](TUndoFixture& f) { return Narrow(f.Slide(0)->Elements(0)->UID()); }},
    {"slide section applied",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.P->CreateSlide()->SetStylePropertyValue(u"TransitionIn", u"Duration", TktFieldType::Int, 900);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         // The callers open the slide's bracket; the snapshots are logged inside it.
         f.Slide(0)->BeginUndo(false, u"apply", u"Apply");
         f.Slide(0)->ApplyStyleProperties(u"TransitionIn", f.Slide(1));
         f.Slide(0)->EndUndo();
     },
     [](TUndoFixture& f) { return Section(f.Slide(0), u"TransitionIn", u"Duration"); }},
    {"slide selection value",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { SetSelectionValue(f.Slide(0), u"Interactive", 1); },
     [](TUndoFixture& f) { return Section(f.Slide(0), u"Element", u"Interactive"); }},
    {"theme element freed",
     [](TUndoFixture& f) {
         f.P->CreateSlide()->CreateElement(TktSlideElementType::etText)->SetUID(u"TITLE");
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.Slide(0)->FreeThemeElement(f.Slide(0)->FindElementByUID(u"TITLE")); },
     [](TUndoFixture& f) { return ElementUids(f.Slide(0)); }},
    {"element created",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.Slide(0)->CreateElement(TktSlideElementType::etText, 1)->SetUID(u"T"); },
     [](TUndoFixture& f) { return ElementUids(f.Slide(0)); }},
    {"element deleted",
     [](TUndoFixture& f) {
         f.P->CreateSlide()->CreateElement(TktSlideElementType::etText)->SetUID(u"T");
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.Slide(0)->DeleteElement(1); },
     [](TUndoFixture& f) { return ElementUids(f.Slide(0)); }},
    {"elements cleared",
     [](TUndoFixture& f) {
         TktSlide* s = f.P->CreateSlide();
         for (const char16_t* uid : {u"X", u"Y"})
             s->CreateElement(TktSlideElementType::etShape)->SetUID(uid);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.Slide(0)->ClearElements(); },
     [](TUndoFixture& f) { return ElementUids(f.Slide(0)); }},
    {"selected elements deleted",
     [](TUndoFixture& f) {
         TktSlide* s = f.P->CreateSlide();
         for (const char16_t* uid : {u"X", u"Y", u"Z"})
             s->CreateElement(TktSlideElementType::etShape)->SetUID(uid);
         s->FindElementByUID(u"X")->SetSelected(true);
         s->FindElementByUID(u"Z")->SetSelected(true);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.Slide(0)->DeleteSelectedElements(); },
     [](TUndoFixture& f) { return ElementUids(f.Slide(0)); }},
    {"element resource cleared",
     [](TUndoFixture& f) {
         f.P->CreateSlide()
             ->FindElementByUID(u"BACKGROUND")
             ->BackgroundPainter()
             .SetResource(TktPresentationsLoader::CreateResource(TktShowResourceType::rtColor, u"RED"));
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         TktSlide* s = f.Slide(0);
         s->BeginUndo(false, u"clear", u"Clear");
         s->ClearResource(*s->FindElementByUID(u"BACKGROUND"), TktElementPainterType::eptBackground);
         s->EndUndo();
     },
     [](TUndoFixture& f) {
         TktShowResource* r = f.Slide(0)->FindElementByUID(u"BACKGROUND")->BackgroundPainter().OwnResource();
         return r ? Narrow(r->UID()) : std::string("-");
     }},
    {"element resource moved",
     [](TUndoFixture& f) {
         TktSlide* s = f.P->CreateSlide();
         s->CreateElement(TktSlideElementType::etImage)->SetUID(u"PHOTO");
         s->FindElementByUID(u"BACKGROUND")
             ->SetForegroundResource(
                 TktPresentationsLoader::CreateResource(TktShowResourceType::rtImage, u"IMG"));
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         TktSlide* s = f.Slide(0);
         s->MoveElementResource(s->FindElementByUID(u"BACKGROUND"), s->FindElementByUID(u"PHOTO"),
                                TktElementPainterType::eptForeground);
     },
     [](TUndoFixture& f) {
         std::string text;
         for (const char16_t* uid : {u"BACKGROUND", u"PHOTO"}) {
             TktShowResource* r = f.Slide(0)->FindElementByUID(uid)->ForegroundResource();
             text += r ? Narrow(r->Element()->UID()) + " " : "- ";
         }
         return text;
     }},
    {"slide master",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) { f.Slide(1)->SetMasterSlideLow(f.Slide(0)); },
     [](TUndoFixture& f) { return std::to_string(f.Slide(1)->MasterSlide() != nullptr); }},
    {"master link with its child lists",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         f.Stack->BeginEventSequence(f.P->UndoObjectID(), u"link", u"link");
         f.Slide(1)->SetMasterSlide(f.Slide(0));
         f.Stack->EndEventSequence();
     },
     [](TUndoFixture& f) {
         return std::to_string(f.Slide(1)->MasterSlide() != nullptr) + "/" +
                std::to_string(f.Slide(0)->ChildSlides().Count()) + "/" +
                std::to_string(f.Slide(1)->Theme() != nullptr) + "/" +
                std::to_string(f.P->ChildSlides().size());
     }},
    {"master unlinked from its child lists",
     [](TUndoFixture& f) {
         f.P->CreateSlide();
         f.P->CreateSlide()->SetMasterSlide(f.Slide(0));
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         f.Stack->BeginEventSequence(f.P->UndoObjectID(), u"unlink", u"unlink");
         f.Slide(1)->SetMasterSlide(nullptr);
         f.Stack->EndEventSequence();
     },
     [](TUndoFixture& f) {
         return std::to_string(f.Slide(1)->MasterSlide() != nullptr) + "/" +
                std::to_string(f.Slide(0)->ChildSlides().Count()) + "/" +
                std::to_string(f.Slide(1)->Theme() != nullptr) + "/" +
                std::to_string(f.P->ChildSlides().size());
     }},
    {"theme backup on the first change of a theme slide",
     [](TUndoFixture& f) {
         TktPresentation* theme = f.P->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
         theme->InitUndoStackInfo(f.Stack);
         theme->CreateSlide()->SetRowID(42);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         TktSlide* slide = f.P->Themes().GetItem(0)->GetSlide(0);
         slide->BeginUndo(false, u"edit", u"Edit");
         slide->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 700);
         slide->EndUndo();
     },
     [](TUndoFixture& f) {
         TktPresentation* theme = f.P->Themes().GetItem(0);
         TktSlide* slide = theme->GetSlide(0);
         return std::to_string(theme->SlideCount()) + "/" + std::to_string(slide->RowID() == 42) + "/" +
                std::to_string(slide->IsModifiedTheme()) + "/" + Section(slide, u"SlideAdvance", u"Delay");
     }},
    {"theme slide restored from its backup",
     [](TUndoFixture& f) {
         TktPresentation* theme = f.P->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
         theme->InitUndoStackInfo(f.Stack);
         TktSlide* slide = theme->CreateSlide();
         slide->SetUID(u"TITLE");
         slide->SetRowID(42);
         slide->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 700);
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         // As the element edits do: the restore runs inside the slide's bracket.
         TktSlide* slide = f.P->Themes().GetItem(0)->GetSlide(0);
         slide->BeginUndo(false, u"restore", u"Restore");
         slide->RestoreThemeIfNeeded();
         slide->EndUndo();
     },
     [](TUndoFixture& f) {
         TktPresentation* theme = f.P->Themes().GetItem(0);
         TktSlide* slide = theme->GetSlide(0);
         return std::to_string(theme->SlideCount()) + "/" + std::to_string(slide->RowID() == 42) + "/" +
                std::to_string(slide->IsModifiedTheme()) + "/" + Section(slide, u"SlideAdvance", u"Delay");
     }},
    {"slide copied",
     [](TUndoFixture& f) {
         f.P->CreateSlide()->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 700);
         f.P->CreateSlide();
         f.Stack->Clear();
     },
     [](TUndoFixture& f) {
         f.Slide(1)->BeginUndo(false, u"copy", u"Copy");
         f.Slide(1)->Assign(f.Slide(0), 0);
         f.Slide(1)->EndUndo();
     },
     [](TUndoFixture& f) { return Section(f.Slide(1), u"SlideAdvance", u"Delay"); }},
};

} // namespace

namespace {

// Undo, redo and undo again, each observed against the states before and after the act.
void CheckUndoRedoUndo(const TUndoCase& C, TUndoFixture& F, const std::string& Before,
                       const std::string& After) {
    ASSERT_TRUE(F.Stack->CanUndo()) << C.Name;
    F.Stack->Undo();
    EXPECT_EQ(C.Observe(F), Before) << C.Name << " undone";
    ASSERT_TRUE(F.Stack->CanRedo()) << C.Name;
    F.Stack->Redo();
    EXPECT_EQ(C.Observe(F), After) << C.Name << " redone";
    F.Stack->Undo();
    EXPECT_EQ(C.Observe(F), Before) << C.Name << " undone again";
}

// ---- The stored form of the actions' property sets ------------------------------------------
// Per row, the actions its act logged in push order: the caption, the property-set dump
// ("key (Type): value"), then the keys of the referenced ("&") and owned ("*") objects.
// Temporary row ids depend on the tests run before, so they are written as their distance from
// one drawn just before the row's setup.

const char* const GoldenFile = CR_SHOW_TEST_DATA_DIR "/UndoActions.golden.txt";
const std::string TempRowIDMark = "temp-";
const std::string Int64Mark = " (Int64): ";

std::string MaskTempRowID(const std::string& Line, int64_t Base) {
    const size_t at = Line.find(Int64Mark);
    if (at == std::string::npos)
        return Line;
    const int64_t value = std::stoll(Line.substr(at + Int64Mark.size()));
    if (value >= Base || value < Base - 1000000)
        return Line;
    return Line.substr(0, at + Int64Mark.size()) + TempRowIDMark + std::to_string(Base - value);
}

std::string UnmaskTempRowID(const std::string& Value, int64_t Base) {
    if (Value.rfind(TempRowIDMark, 0) != 0)
        return Value;
    return std::to_string(Base - std::stoll(Value.substr(TempRowIDMark.size())));
}

template <class TMap>
std::vector<std::string> SortedKeys(const TMap& Map) {
    std::vector<std::string> keys;
    for (const auto& entry : Map)
        keys.push_back(KTStr::ToUTF8(entry.first));
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::string StoredForm(IktUndoActionPropSet& Action, int64_t Base) {
    std::string text = "-- " + KTStr::ToUTF8(Action.GetCaption()) + "\n";
    std::vector<std::u16string> dump;
    Action.GetPropSet()->WriteToStringList(dump, 0);
    for (const auto& line : dump)
        text += MaskTempRowID(KTStr::ToUTF8(line), Base) + "\n";
    for (const auto& key : SortedKeys(Action.GetObjectRefDictionary()))
        text += "& " + key + "\n";
    for (const auto& key : SortedKeys(Action.GetObjectDictionary()))
        text += "* " + key + "\n";
    return text;
}

// A row set up and acted, with the actions its act logged.
struct TActedRow {
    TUndoFixture F;
    int64_t Base = 0;
    std::string Before, After;
    std::vector<std::shared_ptr<IktUndoActionPropSet>> Actions;

    explicit TActedRow(const TUndoCase& C) {
        Base = NextTempRowID();
        if (C.Setup)
            C.Setup(F);
        Before = C.Observe(F);
        F.Stack->Pushed.clear();
        C.Act(F);
        After = C.Observe(F);
        Actions = F.Stack->Pushed;
    }
};

std::string StoredFormOfAllRows() {
    std::string text;
    for (const auto& c : UndoCases) {
        TActedRow row(c);
        text += std::string("[") + c.Name + "]\n";
        for (const auto& action : row.Actions)
            text += StoredForm(*action, row.Base);
    }
    return text;
}

std::string ReadText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The golden file's property lines: row name -> one list of "key (Type): value" lines per action.
using TStoredActions = std::map<std::string, std::vector<std::vector<std::string>>>;

TStoredActions ParseStoredForm(const std::string& Text) {
    TStoredActions rows;
    std::vector<std::vector<std::string>>* row = nullptr;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("["))
            row = &rows[line.substr(1, line.size() - 2)];
        else if (line.starts_with("-- "))
            row->emplace_back();
        else if (!line.starts_with("& ") && !line.starts_with("* "))
            row->back().push_back(line);
    }
    return rows;
}

TktFieldType FieldTypeNamed(const std::string& Name) {
    for (int32_t i = 0; i <= static_cast<int32_t>(TktFieldType::Matrix); ++i)
        if (KTStr::ToUTF8(FieldTypeName(i)) == Name)
            return static_cast<TktFieldType>(i);
    ADD_FAILURE() << "no field type " << Name;
    return TktFieldType::Null;
}

// Replaces the action's property set by the stored lines.
void LoadStoredForm(IktUndoActionPropSet& Action, const std::vector<std::string>& Lines, int64_t Base) {
    TktPropertySet& values = *Action.GetPropSet();
    values.Clear();
    for (const auto& line : Lines) {
        const size_t open = line.find(" ("), close = line.find("): ", open);
        ASSERT_NE(close, std::string::npos) << line;
        const std::string value = line.substr(close + 3);
        TktPropertyValue* field = values.Field(KTStr::FromUTF8(line.substr(0, open)), true,
                                               FieldTypeNamed(line.substr(open + 2, close - open - 2)));
        if (value != "<null>")
            field->SetAsString(KTStr::FromUTF8(UnmaskTempRowID(value, Base)));
    }
}

} // namespace

TEST(CRPresentationUndo, EveryActionIsUndoneAndRedone) {
    for (const auto& c : UndoCases) {
        TActedRow row(c);
        EXPECT_NE(row.Before, row.After) << c.Name;
        CheckUndoRedoUndo(c, row.F, row.Before, row.After);
    }
}

// The property sets the actions write keep their stored form byte for byte. With
// CR_WRITE_UNDO_GOLDEN set, the test writes the golden file instead.
TEST(CRPresentationUndo, ActionsWriteTheirStoredFormByteForByte) {
    const std::string text = StoredFormOfAllRows();
    if (std::getenv("CR_WRITE_UNDO_GOLDEN")) {
        std::ofstream(GoldenFile, std::ios::binary) << text;
        GTEST_SKIP() << "wrote " << GoldenFile;
    }
    const std::string golden = ReadText(GoldenFile);
    ASSERT_FALSE(golden.empty()) << GoldenFile;
    EXPECT_EQ(text, golden);
}

// Actions whose property sets hold what the golden file stores are undone and redone as the
// table expects.
TEST(CRPresentationUndo, StoredActionsAreUndoneAndRedone) {
    const TStoredActions stored = ParseStoredForm(ReadText(GoldenFile));
    for (const auto& c : UndoCases) {
        TActedRow row(c);
        const auto found = stored.find(c.Name);
        ASSERT_NE(found, stored.end()) << c.Name;
        ASSERT_EQ(found->second.size(), row.Actions.size()) << c.Name;
        for (size_t i = 0; i < row.Actions.size(); ++i)
            LoadStoredForm(*row.Actions[i], found->second[i], row.Base);
        CheckUndoRedoUndo(c, row.F, row.Before, row.After);
    }
}

TEST(CRPresentationUndo, TwoTitleChangesInARowAreOneStep) {
    TUndoFixture f;
    f.P->SetTitle(u"A");
    f.P->SetTitle(u"B");
    f.P->SetTitle(u"C");
    f.Stack->Undo();
    EXPECT_EQ(f.P->Title(), u"");
    EXPECT_FALSE(f.Stack->CanUndo());
}

TEST(CRPresentationUndo, ChangesWithoutAStackHappenAndLogNothing) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    p->SetTitle(u"T");
    p->CreateSlide();
    p->DeleteSlide(0);
    EXPECT_EQ(p->Title(), u"T");
    EXPECT_EQ(p->SlideCount(), 0);
}

TEST(CRPresentationUndo, AnActionOfAnotherObjectIsRefused) {
    TUndoFixture f;
    TktSlide* slide = f.P->CreateSlide();
    f.P->SetTitle(u"T");
    slide->SetSelected(true);
    auto presentationAction = NewUndoActionPropSet(f.P->UndoObjectID(), u"x");
    presentationAction->GetPropSet()->SetPropertyValue(u"ActionFromPresentation", TktFieldType::Boolean,
                                                       true);
    auto slideAction = NewUndoActionPropSet(slide->UndoObjectID(), u"x");
    slideAction->GetPropSet()->SetPropertyValue(u"ActionFromSlide", TktFieldType::Boolean, true);
    auto unmarked = NewUndoActionPropSet(f.P->UndoObjectID(), u"x");
    for (auto& [object, action] :
         std::initializer_list<std::pair<IktUndoAwareObject*, std::shared_ptr<IktUndoActionPropSet>>>{
             {slide, presentationAction}, {f.P, slideAction}, {f.P, unmarked}}) {
        try {
            object->UndoAction(action);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), u"Incorrect undo object");
        }
    }
}

// A name no record knows (a misspelt writer, or data of another version) is an error, not a
// silent refusal: it is logged with its name and raised.
TEST(CRPresentationUndo, AnUnknownActionNameIsLoggedAndRaised) {
    TUndoFixture f;
    TktSlide* slide = f.P->CreateSlide();
    const auto make = [](IktUndoAwareObject* Owner, TUndoKey MarkKey, TUndoKey NameKey,
                         const char16_t* Name) {
        auto action = NewUndoActionPropSet(Owner->GetUndoObjectID(), u"x");
        action->GetPropSet()->SetPropertyValue(MarkKey, TktFieldType::Boolean, true);
        if (Name)
            action->GetPropSet()->SetPropertyValue(NameKey, TktFieldType::Str, Name);
        return action;
    };
    const struct {
        IktUndoAwareObject* Object;
        std::shared_ptr<IktUndoActionPropSet> Action;
        std::u16string Logged;
    } cases[] = {
        {f.P, make(f.P, TPresentationUndoRecords::MarkKey, TPresentationUndoRecords::NameKey, u"p-unknown"),
         u"unknown undo action \"p-unknown\""},
        {f.P, make(f.P, TPresentationUndoRecords::MarkKey, TPresentationUndoRecords::NameKey, nullptr),
         u"unknown undo action \"\""},
        // A presentation's name is unknown to a slide.
        {slide, make(slide, u"ActionFromSlide", TSlideUndoRecords::NameKey, u"p-set-autotheme"),
         u"unknown undo action \"p-set-autotheme\""},
    };
    for (const auto& c : cases)
        for (const bool undo : {true, false}) {
            TLogCapture log;
            try {
                undo ? c.Object->UndoAction(c.Action) : c.Object->RedoAction(c.Action);
                ADD_FAILURE() << "no exception: " << KTStr::ToUTF8(c.Logged);
            } catch (const Exception& E) {
                EXPECT_EQ(E.Message(), u"Incorrect undo object");
            }
            const auto texts = log.Texts();
            ASSERT_EQ(texts.size(), 1u) << KTStr::ToUTF8(c.Logged);
            EXPECT_NE(texts[0].find(c.Logged), std::u16string::npos) << KTStr::ToUTF8(texts[0]);
        }
}

// Every kind in the two tables has a row in the undo table whose act logs it.
TEST(CRPresentationUndo, TheTableHasARowForEveryActionKind) {
    std::set<std::u16string> logged;
    for (const auto& c : UndoCases) {
        TActedRow row(c);
        for (const auto& action : row.Actions)
            for (TUndoKey key : {TSlideUndoRecords::NameKey, TPresentationUndoRecords::NameKey})
                if (action->GetPropSet()->Contains(key))
                    logged.insert(PropStr(*action->GetPropSet(), key));
    }
    std::set<std::u16string> kinds;
    for (const auto& kind : TSlideUndoRecords::Kinds())
        kinds.insert(kind.Name);
    for (const auto& kind : TPresentationUndoRecords::Kinds())
        kinds.insert(kind.Name);
    EXPECT_EQ(kinds.size(), TSlideUndoRecords::Kinds().size() + TPresentationUndoRecords::Kinds().size())
        << "a name in both tables";
    for (const auto& name : kinds)
        EXPECT_TRUE(logged.contains(name)) << "no row logs " << KTStr::ToUTF8(name);
    for (const auto& name : logged)
        EXPECT_TRUE(kinds.contains(name)) << "no record for " << KTStr::ToUTF8(name);
}

TEST(CRPresentationUndo, LimboThemesOutliveTheirPresentation) {
    std::shared_ptr<IktUndoStack> stack;
    {
        TktShowController controller;
        TktPresentation* p =
            controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        stack = NewUndoStack(p->UndoAwareRef());
        p->InitUndoStackInfo(stack);
        TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
        theme->CreateSlide();
        p->DeleteThemeIfNotUsed(theme);
        EXPECT_EQ(p->Themes().Count(), 0);
        EXPECT_EQ(p->UndoLimboCount(), 1);
        EXPECT_EQ(theme->Owner(), nullptr);
    }               // the presentation goes first; the theme stays with its action
    stack->Clear(); // now the theme goes, without reaching back into the freed presentation
}

TEST(CRPresentationUndo, UndoOfCreateThenDroppingTheStackFreesTheSlide) {
    TUndoFixture f;
    TktSlide* slide = f.P->CreateSlideAtIndex(0, false);
    f.Stack->Undo();
    EXPECT_EQ(f.P->SlideCount(), 0);
    f.Stack->Redo();
    EXPECT_EQ(f.P->GetSlide(0), slide); // the same object comes back
    f.Stack->Undo();
    f.Stack->Clear(); // frees the slide held by the action
    EXPECT_EQ(f.P->SlideCount(), 0);
}

TEST(CRPresentationUndo, UndoOfAThemeLinkTakesTheThemeMadeForItIntoLimbo) {
    TUndoFixture f;
    TktSlide* slide = f.P->CreateSlide();
    TktPresentation* theme = f.P->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
    f.Stack->Clear();
    const auto state = [&] {
        return std::to_string(slide->Theme() != nullptr) + "/" + std::to_string(f.P->Themes().Count()) + "/" +
               std::to_string(f.P->UndoLimboCount());
    };
    slide->SetThemeLow(theme);
    EXPECT_EQ(state(), "1/1/0");
    f.Stack->Undo();
    EXPECT_EQ(state(), "0/0/1");
    EXPECT_EQ(theme->Owner(), nullptr);
    f.Stack->Redo();
    EXPECT_EQ(state(), "1/1/0");
    EXPECT_EQ(slide->Theme(), theme);
    EXPECT_EQ(theme->Owner(), &f.P->Themes());
}

TEST(CRPresentationUndo, SelectionValueUndoAndRedoReevaluatePlaybackAndVolumes) {
    TUndoFixture f;
    TktSlide* slide = f.P->CreateSlide();
    auto data = std::make_shared<TCountingData>();
    f.Controller.ResourceDataList().Add(data); // the controller drives it
    slide->FindElementByUID(u"AUDIO")->ForegroundPainter().SetResourceData(data);
    f.Stack->Clear();
    SetSelectionValue(slide, u"Interactive", 1);
    const int count = slide->PlayBackChangeCount();
    f.Stack->Undo();
    EXPECT_EQ(slide->PlayBackChangeCount(), count + 1);
    f.Stack->Redo();
    EXPECT_EQ(slide->PlayBackChangeCount(), count + 2);
    SetSelectionValue(slide, u"Volume", 50);
    f.Stack->Undo();
    f.Stack->Redo();
    EXPECT_EQ(data->VolumeChanges, 2);
    EXPECT_EQ(slide->PlayBackChangeCount(), count + 2);
}

namespace {

// What undo and redo must give back: the slides in order with their own selection flags and
// elements, and the current slide.
std::string ModelAndSelection(TktPresentation* P) {
    std::string text = "current " + std::to_string(P->CurrentSlideNum()) + ":";
    for (int i = 0; i < P->SlideCount(); ++i) {
        TktSlide* slide = P->GetSlide(i);
        text += " " + std::to_string(slide->RowID()) + (slide->SelectedLow() ? "*" : "") + "[" +
                ElementUids(slide) + "]";
    }
    return text;
}

// One random editing step of the slide list and its selection; its name for the failure text.
std::string RandomStep(TUndoFixture& F, std::mt19937& Random) {
    const auto pick = [&](int Count) { return static_cast<int>(Random() % static_cast<unsigned>(Count)); };
    TktPresentation* p = F.P;
    const int count = p->SlideCount();
    switch (pick(7)) {
    case 0:
        p->AddSlide(false);
        return "add";
    case 1:
        p->AddSlide(true);
        return "duplicate";
    case 2:
        p->SetCurrentSlideNum(pick(count) + 1);
        return "step";
    case 3: {
        const int index = pick(count);
        const bool value = pick(2) == 1;
        p->GetSlide(index)->SetSelected(value);
        return "select " + std::to_string(index) + "=" + std::to_string(value);
    }
    case 4:
        p->UnSelectSlides();
        return "unselect";
    case 5: {
        if (!p->CurrentSlide())
            return "no cut";
        TktSlide* slide = p->CurrentSlide();
        slide->UnSelectElements();
        slide->CreateElement(TktSlideElementType::etShape)->SetSelected(true);
        p->CutSelectedElementsToClipboard();
        return "cut";
    }
    default: {
        const int from = pick(count), to = pick(count);
        p->MoveSlide(from, to);
        return "move " + std::to_string(from) + ">" + std::to_string(to);
    }
    }
}

} // namespace

// Any run of edits is given back whole by undoing all of it, and redone whole by redoing all.
TEST(CRPresentationUndo, UndoAllAndRedoAllOfRandomEditsGiveBackModelAndSelection) {
    TServiceScope<TktPresentationClipboardAccess> clipboard(std::make_shared<TKeepingClipboard>());
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        TUndoFixture f;
        for (int i = 0; i < 3; ++i)
            f.P->CreateSlide();
        f.P->SetCurrentSlideNum(1);
        f.Stack->Clear();
        const std::string start = ModelAndSelection(f.P);
        std::string steps;
        for (int i = 0; i < 25; ++i)
            steps += RandomStep(f, random) + "; ";
        const std::string end = ModelAndSelection(f.P);
        while (f.Stack->CanUndo())
            f.Stack->Undo();
        EXPECT_EQ(ModelAndSelection(f.P), start) << "seed " << seed << ": " << steps;
        while (f.Stack->CanRedo())
            f.Stack->Redo();
        EXPECT_EQ(ModelAndSelection(f.P), end) << "seed " << seed << ": " << steps;
    }
}

// A long run of steps stays one sequence of one action: extending it costs the same at any length.
TEST(CRPresentationUndo, ARunOfStepsKeepsOneActionThatUndoesTheWholeRun) {
    TUndoFixture f;
    for (int i = 0; i < 5; ++i)
        f.P->CreateSlide();
    f.P->SetCurrentSlideNum(1);
    f.Stack->Clear();
    for (int i = 0; i < 200; ++i)
        f.P->SetCurrentSlideNum(i % 5 + 1);
    f.P->SetCurrentSlideNum(3);
    EXPECT_EQ(f.Stack->GetActionCount(), 2); // the sequence's mark and one action
    f.Stack->Undo();
    EXPECT_EQ(f.P->CurrentSlideNum(), 1);
    EXPECT_FALSE(f.Stack->CanUndo());
    f.Stack->Redo();
    EXPECT_EQ(f.P->CurrentSlideNum(), 3);
}
