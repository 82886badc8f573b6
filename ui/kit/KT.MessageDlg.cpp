/*
 * Turns a message request into a title and a list of buttons and hands it to a dialog made by the
 * registered create method. The short forms end in the static ktMessageDlgEx, which asks the
 * method for a dialog; without a method, or when it gives null, the caller's DefaultResult is the
 * answer. EscapeResult stands apart from this path and picks, from the results of a dialog's
 * buttons, the one that means dismissing it.
 */
#include "ui/kit/KT.MessageDlg.h"

#include "base/core/KT.Services.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The registered create method, a service so that tests install their own.
struct TktMessageDlgCreateSlot {
    TktMessageDlgCreateMethod Method;
};

} // namespace

void TktMessageDlg::RegisterDefaultCreateMethod(TktMessageDlgCreateMethod Method) {
    // An empty Method is passed on as a null slot, not as a slot around an empty function.
    KTServices::Exchange(
        Method ? std::make_shared<TktMessageDlgCreateSlot>(TktMessageDlgCreateSlot{std::move(Method)})
               : nullptr);
}

bool TktMessageDlg::HasDefaultCreateMethod() {
    const auto slot = KTServices::Find<TktMessageDlgCreateSlot>();
    return slot && slot->Method;
}

std::u16string TktMessageDlg::TypeToTitle(TMsgDlgType AType) {
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return u"Warning";
    case TMsgDlgType::mtError:
        return u"Error";
    case TMsgDlgType::mtInformation:
        return u"Information";
    case TMsgDlgType::mtConfirmation:
        return u"Confirm";
    default:
        return u"Application Message";
    }
}

TktMsgDlgButtons TktMessageDlg::ButtonsToVarArray(TMsgDlgButtons AButtons) {
    // The table, not the flags, sets the order of the buttons: mbCancel with mbYes gives Yes, then
    // Cancel. A flag without a row adds no button.
    static constexpr struct {
        TMsgDlgButtons Button;
        const char16_t* Caption;
        TModalResult Result;
    } order[] = {{mbYes, u"Yes", mrYes},
                 {mbNo, u"No", mrNo},
                 {mbOK, u"OK", mrOk},
                 {mbCancel, u"Cancel", mrCancel},
                 {mbAll, u"All", mrAll},
                 {mbYesToAll, u"Yes to &All", mrYesToAll},
                 {mbNoToAll, u"No to All", mrNoToAll},
                 {mbAbort, u"Abort", mrAbort},
                 {mbRetry, u"Retry", mrRetry},
                 {mbIgnore, u"Ignore", mrIgnore},
                 {mbClose, u"Close", mrClose}};
    TktMsgDlgButtons buttons;
    for (const auto& entry : order)
        if (AButtons & entry.Button)
            buttons.push_back({entry.Caption, entry.Result});
    return buttons;
}

TModalResult TktMessageDlg::ktMessageDlg(const std::u16string& Msg, TMsgDlgType AType,
                                         TMsgDlgButtons AButtons, int32_t HelpCtx,
                                         TModalResult DefaultResult) {
    return ktMessageDlgEx(TypeToTitle(AType), Msg, AType, {}, ButtonsToVarArray(AButtons), HelpCtx,
                          DefaultResult);
}

TModalResult TktMessageDlg::ktMessageDlgEx(const std::u16string& Title, const std::u16string& Msg,
                                           TMsgDlgType AType, const TktMsgDlgButtons& LeftButtons,
                                           const TktMsgDlgButtons& RightButtons, int32_t HelpCtx,
                                           TModalResult DefaultResult) {
    // The slot is looked up at each call, so a method registered later serves the next message.
    const auto slot = KTServices::Find<TktMessageDlgCreateSlot>();
    const auto dlg = slot && slot->Method ? slot->Method() : nullptr;
    if (!dlg)
        return DefaultResult;
    return dlg->ktMessageDlgEx(Title, Msg, AType, LeftButtons, RightButtons, HelpCtx, DefaultResult);
}

void TktMessageDlg::ktShowMessage(const std::u16string& Msg) {
    ktMessageDlg(Msg, TMsgDlgType::mtInformation, mbOK, 0, mrOk);
}

// Tries Cancel, then a sole button whatever it is, then the one Close or Abort, then the one No or
// No to All. Abort, Retry, Ignore gives mrAbort; Yes, No gives mrNo; an empty list gives mrNone.
TModalResult TktMessageDlg::EscapeResult(const std::vector<TModalResult>& Results) {
    auto has = [&](TModalResult Result) {
        return std::find(Results.begin(), Results.end(), Result) != Results.end();
    };
    if (has(mrCancel))
        return mrCancel;
    if (Results.size() == 1)
        return Results.front();
    // The one button of a role, none when two share it.
    auto onlyOf = [&](std::initializer_list<TModalResult> Role) {
        TModalResult found = mrNone;
        for (TModalResult result : Results)
            if (std::find(Role.begin(), Role.end(), result) != Role.end()) {
                // A second match makes the role ambiguous, even when it is the same result twice.
                // Yes, No, No to All thus ends in mrNone, while Close, Abort, No falls through to
                // mrNo.
                if (found != mrNone)
                    return mrNone;
                found = result;
            }
        return found;
    };
    if (const TModalResult reject = onlyOf({mrClose, mrAbort}); reject != mrNone)
        return reject;
    return onlyOf({mrNo, mrNoToAll});
}
