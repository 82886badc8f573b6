/*
 * Declares the interface through which a message is handled and the class that implements it. The
 * queue, as a friend, makes items through the two private factories and hands them out as shared
 * pointers to the interface. Most setters just store a value; those for current, priority and next
 * go on to the queue, and SetRepeatCount also raises the change event. The end of a message is
 * derived on each call of MessageFinished from the scroll flags, the end type, the count and the
 * end token, so no one has to report an expired token to the item.
 */
#pragma once
// One message waiting in, or running on, the alert queue of an output: a copy of a template or a
// typed text, with its own token set, its scroll state and the rule that ends it. Shared between
// the queue, the output's message element and the alert lists; it takes no lock of its own (its
// state changes under the queue's lock or on the main thread).
#include "base/core/KT.GUID.h"
#include "presentation/tokens/CR.AlertTypes.h"
#include "richtext/model/KT.AdvEditAttributes.Para.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Declared, not included: CR.MessageAlerts.h includes this header, so including it here would make
// a circle.
class TktMessageAlerts;
class TktTokenData;
class TktAlert;
class IktMessageAlertItem;

using TktMessageAlertEvent = std::function<void(IktMessageAlertItem& Sender)>;

// The queue's TItem is a shared pointer to this, so an item taken out of the queue lives on while
// someone still holds it.
class IktMessageAlertItem {
public:
    virtual ~IktMessageAlertItem() = default;
    virtual TktMessageAlerts* Parent() const = 0;
    virtual bool Current() const = 0;
    virtual void SetCurrent(bool Value) = 0;
    virtual bool Priority() const = 0;
    virtual void SetPriority(bool Value) = 0;
    virtual bool Next() const = 0;
    virtual void SetNext(bool Value) = 0;
    virtual int64_t RowId() const = 0;
    virtual void SetRowId(int64_t Value) = 0;
    virtual TktAlertType AlertType() const = 0;
    virtual void SetAlertType(TktAlertType Value) = 0;
    virtual std::u16string Name() const = 0;
    virtual void SetName(const std::u16string& Value) = 0;
    virtual std::u16string RTF() const = 0;
    virtual void SetRTF(const std::u16string& Value) = 0;
    virtual TktAlertDisplayType DisplayType() const = 0;
    virtual void SetDisplayType(TktAlertDisplayType Value) = 0;
    virtual TaeParagraphAlignment TextAlignment() const = 0;
    virtual void SetTextAlignment(TaeParagraphAlignment Value) = 0;
    virtual TktAlertEndType ExpirationType() const = 0;
    virtual void SetExpirationType(TktAlertEndType Value) = 0;
    virtual std::u16string EndToken() const = 0;
    virtual void SetEndToken(const std::u16string& Value) = 0;
    virtual int32_t RepeatCount() const = 0;
    virtual void SetRepeatCount(int32_t Value) = 0;
    virtual std::u16string ID() const = 0;
    // New for each object, while ID is the key in the queue: it tells a message from the one it
    // replaced under the same ID.
    virtual TGUID InstanceID() const = 0;
    // A high-resolution tick count taken at construction, not a date.
    virtual double CreationTime() const = 0;
    virtual bool Scrolling() const = 0;
    virtual void SetScrolling(bool Value) = 0;
    virtual bool ScrollCompleted() const = 0;
    virtual void SetScrollCompleted(bool Value) = 0;
    virtual bool MessageFinished() const = 0;
    // Ends a message by hand. For etManual this flag is the one way MessageFinished becomes true.
    virtual void SetMessageFinished(bool Value) = 0;
    // Not const, because the first call works the text out and stores it.
    virtual std::u16string Caption() = 0;
    // The reference is valid as long as the item lives, so keep the shared pointer while using it.
    virtual TktTokenData& TokenData() = 0;
    virtual const TktMessageAlertEvent& OnChange() const = 0;
    virtual void SetOnChange(TktMessageAlertEvent Value) = 0;
    // The output's element finished one pass.
    virtual void FinishedScrolling() = 0;
    // Calls the OnChange handler, if one is set, directly on the calling thread.
    virtual void Changed() = 0;
};

// The marker setters pass shared_from_this to the queue, so an item has to be owned by a
// shared_ptr, as both factories ensure; on a plain object they would throw.
class TktMessageAlertItem : public IktMessageAlertItem,
                            public std::enable_shared_from_this<TktMessageAlertItem> {
public:
    // Scrolling, ending by hand, with a token data of its own in display mode.
    TktMessageAlertItem(TktMessageAlerts* AParent, std::u16string AID);
    // Defined in the source file, where TktTokenData is a complete type, as the unique_ptr needs
    // to delete it.
    ~TktMessageAlertItem() override;

    TktMessageAlerts* Parent() const override { return FParent; }
    bool Current() const override;
    void SetCurrent(bool Value) override;
    bool Priority() const override;
    void SetPriority(bool Value) override;
    bool Next() const override;
    void SetNext(bool Value) override;
    int64_t RowId() const override { return FRowId; }
    // Like the other inline setters, stores without raising Changed; a caller whose listeners need
    // to know calls Changed afterwards.
    void SetRowId(int64_t Value) override { FRowId = Value; }
    TktAlertType AlertType() const override { return FAlertType; }
    void SetAlertType(TktAlertType Value) override { FAlertType = Value; }
    std::u16string Name() const override { return FName; }
    void SetName(const std::u16string& Value) override { FName = Value; }
    std::u16string RTF() const override { return FRTF; }
    void SetRTF(const std::u16string& Value) override { FRTF = Value; }
    TktAlertDisplayType DisplayType() const override { return FDisplayType; }
    void SetDisplayType(TktAlertDisplayType Value) override { FDisplayType = Value; }
    TaeParagraphAlignment TextAlignment() const override { return FTextAlignment; }
    void SetTextAlignment(TaeParagraphAlignment Value) override { FTextAlignment = Value; }
    TktAlertEndType ExpirationType() const override { return FExpirationType; }
    // Set this before SetRepeatCount, which drops the count for other types. Switching to
    // etDuration while the count is still 0 makes an idle item finished at once.
    void SetExpirationType(TktAlertEndType Value) override { FExpirationType = Value; }
    std::u16string EndToken() const override { return FEndToken; }
    void SetEndToken(const std::u16string& Value) override { FEndToken = Value; }
    int32_t RepeatCount() const override { return FRepeatCount; }
    // Stored only for an item that ends after its passes.
    void SetRepeatCount(int32_t Value) override;
    std::u16string ID() const override { return FID; }
    TGUID InstanceID() const override { return FInstanceID; }
    double CreationTime() const override { return FCreationTime; }
    bool Scrolling() const override { return FScrolling; }
    void SetScrolling(bool Value) override;
    bool ScrollCompleted() const override { return FScrollCompleted; }
    void SetScrollCompleted(bool Value) override { FScrollCompleted = Value; }
    // Never while a pass is under way.
    bool MessageFinished() const override;
    void SetMessageFinished(bool Value) override { FMessageFinished = Value; }
    std::u16string Caption() override;
    TktTokenData& TokenData() override { return *FTokenData; }
    const TktMessageAlertEvent& OnChange() const override { return FOnChange; }
    // Holds one handler; a new one replaces the former.
    void SetOnChange(TktMessageAlertEvent Value) override { FOnChange = std::move(Value); }
    void FinishedScrolling() override;
    void Changed() override;

private:
    friend class TktMessageAlerts;
    static std::shared_ptr<TktMessageAlertItem> NewAlertItemFromTemplate(TktMessageAlerts* Parent,
                                                                         const std::u16string& ID,
                                                                         const TktAlert& Alert,
                                                                         const TktTokenData* TokenData);
    static std::shared_ptr<TktMessageAlertItem>
    NewAlertItemFromText(TktMessageAlerts* Parent, const std::u16string& ID, const std::u16string& RTF,
                         int32_t RepeatCount, const TktTokenData* TokenData);

    // Not owned, and not kept alive by the item. With null, the marker getters answer false and
    // their setters do nothing.
    TktMessageAlerts* FParent;
    int64_t FRowId = 0;
    TktAlertType FAlertType = TktAlertType::atLive;
    std::u16string FName;
    std::u16string FRTF;
    TktAlertDisplayType FDisplayType = TktAlertDisplayType::dtScrolling;
    TaeParagraphAlignment FTextAlignment = TaeParagraphAlignment::aepaLeft;
    TktAlertEndType FExpirationType = TktAlertEndType::etManual;
    std::u16string FEndToken;
    // For etDuration, the passes still to run; 0 means finished.
    int32_t FRepeatCount = 0;
    std::u16string FID;
    TGUID FInstanceID;
    double FCreationTime = 0;
    // Cache for Caption; empty means not worked out yet. SetRTF does not clear it, so a caption
    // already asked for keeps the old text.
    std::u16string FCaption;
    // Together with FScrollCompleted gives the state of the pass: false/false before the first,
    // true/false while it runs, false/true after FinishedScrolling.
    bool FScrolling = false;
    bool FScrollCompleted = false;
    bool FMessageFinished = false;
    // Made in the constructor; TokenData dereferences it without a check, so it must not be reset.
    std::unique_ptr<TktTokenData> FTokenData;
    TktMessageAlertEvent FOnChange;
};
