#pragma once
// The front end of message boxes: it turns a message type and a set of standard buttons into a
// title and (caption, modal result) pairs and hands them to the implementation a window unit
// registers. Without one a box shows nothing and answers its default result.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

using TMsgDlgButtons = uint16_t;
inline constexpr TMsgDlgButtons mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8, mbAbort = 0x10,
                                mbRetry = 0x20, mbIgnore = 0x40, mbAll = 0x80, mbNoToAll = 0x100,
                                mbYesToAll = 0x200, mbHelp = 0x400, mbClose = 0x800;

using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7, mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14;

struct TktMsgDlgButton {
    std::u16string Caption;
    TModalResult Result = mrNone;
    bool operator==(const TktMsgDlgButton&) const = default;
};
using TktMsgDlgButtons = std::vector<TktMsgDlgButton>;

// A box's own identity: nothing else (a progress dialog in particular) answers as one.
class IktMessageDlg {
public:
    virtual ~IktMessageDlg() = default;
    virtual TModalResult ktMessageDlgEx(const std::u16string& Title, const std::u16string& Msg,
                                        TMsgDlgType AType, const TktMsgDlgButtons& LeftButtons,
                                        const TktMsgDlgButtons& RightButtons, int32_t HelpCtx,
                                        TModalResult DefaultResult) = 0;
};

using TktMessageDlgCreateMethod = std::function<std::shared_ptr<IktMessageDlg>()>;

class TktMessageDlg {
public:
    TktMessageDlg() = delete;
    // A later registration replaces an earlier one; an empty method unregisters.
    static void RegisterDefaultCreateMethod(TktMessageDlgCreateMethod Method);
    static bool HasDefaultCreateMethod();
    static std::u16string TypeToTitle(TMsgDlgType AType);
    // In the fixed order Yes, No, OK, Cancel, All, Yes to all, No to all, Abort, Retry, Ignore,
    // Close; Help gives no button.
    static TktMsgDlgButtons ButtonsToVarArray(TMsgDlgButtons AButtons);
    // Releases a button array (its captions and entries).
    static void FinalizeVarArray(TktMsgDlgButtons& Buttons) { TktMsgDlgButtons().swap(Buttons); }
    static TModalResult ktMessageDlg(const std::u16string& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons,
                                     int32_t HelpCtx, TModalResult DefaultResult);
    static TModalResult ktMessageDlgEx(const std::u16string& Title, const std::u16string& Msg,
                                       TMsgDlgType AType, const TktMsgDlgButtons& LeftButtons,
                                       const TktMsgDlgButtons& RightButtons, int32_t HelpCtx,
                                       TModalResult DefaultResult);
    static void ktShowMessage(const std::u16string& Msg);
    // The result Escape answers on a box with these buttons, by Qt's rule for message boxes:
    // Cancel; else the only button; else the one rejecting button (Close, Abort); else the one
    // declining button (No, No to all); else none (mrNone), and Escape leaves the box open.
    static TModalResult EscapeResult(const std::vector<TModalResult>& Results);
};
