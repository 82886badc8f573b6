#pragma once
// The progress dialog of long operations, free of any window: the operation reports through
// OnProgressEvent, a registered window unit shows it once the operation promises to take a
// while, and a Cancel there reaches the operation as the callback's answer. Its identity is its
// own: it is not a message box, and asking it for one answers nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Sender, status text, total, done; answers true to stop the operation.
using TktProgressEvent =
    std::function<bool(const void* Sender, const std::u16string& Status, int64_t Total, int64_t Written)>;

class IktPleaseWaitDlg {
public:
    virtual ~IktPleaseWaitDlg() = default;
    virtual bool AllowCancel() const = 0;
    virtual void SetAllowCancel(bool Value) = 0;
    virtual std::u16string Title() const = 0;
    virtual void SetTitle(const std::u16string& Value) = 0;
    virtual bool NoDelay() const = 0;
    virtual void SetNoDelay(bool Value) = 0;
    virtual intptr_t ProgressMarker() const = 0;
    virtual void SetProgressMarker(intptr_t Value) = 0;
    virtual int64_t Progress() const = 0;
    virtual void SetProgress(int64_t Value) = 0;
    virtual int64_t ProgressMax() const = 0;
    virtual void SetProgressMax(int64_t Value) = 0;
    virtual std::u16string ProgressStatus() const = 0;
    virtual void SetProgressStatus(const std::u16string& Value) = 0;
    virtual TktProgressEvent OnProgressEvent() = 0;
    virtual bool Cancelled() const = 0;
    virtual void Reset(const std::u16string& Title) = 0;
    virtual bool CheckForPopup() = 0;
};

using TktPleaseWaitDlgCreateMethod =
    std::function<std::shared_ptr<IktPleaseWaitDlg>(const std::u16string& Title)>;

// The state; a window unit derives and supplies the two notifications.
class TktPleaseWaitDlg : public IktPleaseWaitDlg, public std::enable_shared_from_this<TktPleaseWaitDlg> {
public:
    TktPleaseWaitDlg();

    static std::shared_ptr<IktPleaseWaitDlg> CreatePleaseWaitDlg(const std::u16string& Title);
    static void RegisterDefaultCreateMethod(TktPleaseWaitDlgCreateMethod Method);

    bool AllowCancel() const override { return FAllowCancel; }
    void SetAllowCancel(bool Value) override;
    std::u16string Title() const override { return FTitle; }
    void SetTitle(const std::u16string& Value) override { FTitle = Value; }
    bool NoDelay() const override { return FNoDelay; }
    void SetNoDelay(bool Value) override { FNoDelay = Value; }
    intptr_t ProgressMarker() const override { return FProgressMarker; }
    void SetProgressMarker(intptr_t Value) override { FProgressMarker = Value; }
    int64_t Progress() const override { return FProgress; }
    void SetProgress(int64_t Value) override;
    int64_t ProgressMax() const override { return FProgressMax; }
    void SetProgressMax(int64_t Value) override;
    std::u16string ProgressStatus() const override { return FProgressStatus; }
    void SetProgressStatus(const std::u16string& Value) override;
    TktProgressEvent OnProgressEvent() override;
    bool Cancelled() const override { return FCancelled; }
    void Reset(const std::u16string& Title) override;
    bool CheckForPopup() override;

protected:
    // Shows title, progress and status; true when the user asked to cancel.
    virtual bool ProgressChanged() = 0;
    virtual void AllowCancelChanged(bool AllowCancel) = 0;
    // The millisecond tick; tests steer it.
    virtual uint32_t TickCount() const;

    uint32_t FStartTime = 0;

private:
    bool FAllowCancel = false;
    std::u16string FTitle;
    intptr_t FProgressMarker = 0;
    bool FNoDelay = false;
    int64_t FProgress = 0;
    int64_t FProgressMax = 0;
    std::u16string FProgressStatus;
    bool FCancelled = false;
};
