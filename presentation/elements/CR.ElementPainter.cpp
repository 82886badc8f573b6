/*
 * Runs one layer of a slide element: it decides which resource the layer shows, keeps the render
 * data made from it, and passes paint, mouse, key and playback calls on to that data. Control runs
 * from Resource(), which follows the element's masters, through UpdateResourceData(), which finds
 * or creates matching data, to Prepare() and then Paint(), which draws the data it finds and
 * creates none. Settings such as volume, rotation and opacity live in the element's style under
 * the layer's section name and are read afresh on each call. FAquireLock guards the acquire count
 * together with the swap of render data. Playback commands reach the data only when this painter's
 * controller is the data's master controller.
 */
#include "presentation/elements/CR.ElementPainter.h"

#include "base/core/KT.GUID.h"
#include "base/core/KT.HighResTimer.h"
#include "base/core/KT.Utf8.h"
#include "graphics/context/KT.ContextDims.h"
#include "graphics/context/KT.ContextVertex.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.SlideElementBuffer.h"
#include "presentation/elements/CR.ThemeElements.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

using T = TktShowResourceType;

// SectionName() indexes this array with the numeric value of the painter type, so the order here
// has to follow that enum. The strings are also the keys under which style values are stored, so
// renaming one cuts a layer off from its saved settings.
const std::u16string SectionNames[] = {u"Background", u"Foreground", u"Shape"};

// Each painter gets its own matching id, so interactive data are never shared by accident.
std::atomic<int64_t> GMatchedUIDCounter{0};

// Ties go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double Value) {
    return static_cast<int32_t>(std::nearbyint(Value));
}

// Decides which resources can be interactive at all: Interactive() answers false for the other
// kinds, and SetInteractive() ignores them.
bool IsMediaKind(T Type) {
    return Type == T::rtVideo || Type == T::rtImage || Type == T::rtFeed || Type == T::rtDVD ||
           Type == T::rtAudio;
}

// For these kinds GetTrueAspectRatio() honours the aspect ratio stored in the style.
bool IsImageDerived(T Type) {
    return Type == T::rtImage || Type == T::rtVideo || Type == T::rtAudio || Type == T::rtBuildVideo ||
           Type == T::rtPowerPoint;
}

// A flag may be stored as a real boolean or as a number; any number except 0 counts as true.
bool AsBool(const TVariant& Value) {
    return Value.VarType() == varBoolean ? Value.VBoolean() : Value.VInt() != 0;
}

// Holds the data lock for a scope.
class TDataLock {
public:
    explicit TDataLock(TktShowResourceData& Data) : FData(Data) { FData.Lock(); }
    ~TDataLock() {
        // After an early Release() the lock is already given back, and unlocking it again would
        // unbalance the data's lock.
        if (FHeld)
            FData.UnLock();
    }
    void Release() {
        // The flag is cleared in the same step as it is tested, so a second Release() does
        // nothing.
        if (std::exchange(FHeld, false))
            FData.UnLock();
    }
    TDataLock(const TDataLock&) = delete;
    TDataLock& operator=(const TDataLock&) = delete;

private:
    // Held by reference, so the data must outlive this object. Paint() sees to that with a shared
    // pointer declared before the lock.
    TktShowResourceData& FData;
    bool FHeld = true;
};

} // namespace

// Quarter sine curves: showing starts fast and slows down, hiding starts slowly and speeds up. At
// T = 0.5 showing gives about 0.71 and hiding about 0.29. From T = 1 on the result is exactly 1,
// so a late frame cannot run back along the curve.
float IktElementHost::MessageAlertEase(float T, bool Showing) {
    if (T >= 1)
        return 1;
    const double angle = T * std::numbers::pi / 2;
    return static_cast<float>(Showing ? std::sin(angle) : 1 - std::cos(angle));
}

TktElementPainter::TktElementPainter(TktSlideElement* AElement, TktElementPainterType AType)
    : FElement(AElement), FPainterType(AType) {
    // The atomic increment gives painters built on different threads different ids: "#1", "#2" and
    // so on. Assign() later replaces the id with that of its source.
    FMatchedUID = u"#" + KTStr::FromUTF8(std::to_string(++GMatchedUIDCounter));
}

TktElementPainter::~TktElementPainter() {
    // Going through SetResourceData() gives back the acquires this painter still holds and takes
    // it off the data's painter list. The call reads the host through FElement, so the element
    // must still be usable at this point.
    if (FResourceData)
        SetResourceData(nullptr);
    // The back link is cleared only while it still names this element; a resource that has since
    // been tied to another element keeps its link.
    if (FResource && FResource->Element() == FElement)
        FResource->SetElement(nullptr);
}

// ---- links ------------------------------------------------------------------------------------

IktElementHost* TktElementPainter::Host() const {
    // A painter without an element has no host, and the methods that begin with Host() or
    // ShowController() then do nothing. The style accessors use FElement unchecked and do need an
    // element.
    return FElement ? FElement->Host() : nullptr;
}

IktShowResourceDataHost* TktElementPainter::ShowController() const {
    IktElementHost* host = Host();
    return host ? host->ShowController() : nullptr;
}

std::shared_ptr<IktContext> TktElementPainter::Context() const {
    IktElementHost* host = Host();
    // A host without a show controller counts as having no context, even if it could supply one.
    return host && host->ShowController() ? host->Context() : nullptr;
}

const std::u16string& TktElementPainter::SectionName() const {
    return SectionNames[static_cast<size_t>(FPainterType)];
}

TVariant TktElementPainter::StyleValue(const char16_t* Key, const TVariant& Default) const {
    // The section name keeps the layers apart: the same key, such as Opacity, holds a separate
    // value for background, foreground and shape.
    return FElement->GetStylePropertyValue(SectionName(), Key, Default);
}

void TktElementPainter::SetStyleValue(const char16_t* Key, TktFieldType FieldType, const TVariant& Value) {
    FElement->SetStylePropertyValue(SectionName(), Key, FieldType, Value);
}

// ---- resources --------------------------------------------------------------------------------

namespace {

// The painter of Type shows its own element's resource (else the master's, through resolution).
bool ShowsOwn(const TktSlideElement& Element, TktElementPainterType Type) {
    using F = TktMasterOverrideFlag;
    switch (Type) {
    case TktElementPainterType::eptBackground:
        return Element.IsMasterOverride(F::mofBackground);
    case TktElementPainterType::eptForeground: {
        const auto type = Element.ElementType();
        // Text, shape and comment elements own their foreground without any override flag. For
        // other element types either the foreground or the text override is enough.
        return Element.IsMasterOverride(F::mofForeground) || Element.IsMasterOverride(F::mofText) ||
               type == TktSlideElementType::etText || type == TktSlideElementType::etShape ||
               type == TktSlideElementType::etComment;
    }
    case TktElementPainterType::eptShape:
        return true;
    }
    return true;
}

// Master chains are short; a chain that loops back shows nothing rather than recursing forever.
constexpr int MaxMasterDepth = 64;

} // namespace

// Walks up the masters until a layer shows its own resource. If a slide element has no background
// override but its master has one, the first pass moves to the master and the second returns the
// master's resource. The result may be null and stays owned by the painter it came from, so
// callers must not delete it.
TktShowResource* TktElementPainter::Resource() const {
    const TktSlideElement* element = FElement;
    for (int depth = 0; depth < MaxMasterDepth; ++depth) {
        const TktSlideElement* source =
            ShowsOwn(*element, FPainterType) ? element : element->ResolveMasterElement(2);
        // The walk ends here when the element shows its own layer, has no master, or has a master
        // without painters. In the last two cases the element's own resource is used even though
        // it is not marked as an override.
        if (!source || source == element || !source->HasPainters())
            return element->HasPainters() ? element->Painter(FPainterType).FResource.get() : nullptr;
        element = source;
    }
    return nullptr;
}

bool TktElementPainter::ResourceOverriden() const {
    // Holding a resource is not enough: it must also be the one resolution arrives at. A layer
    // that keeps a resource but shows its master's gives false.
    return FResource && Resource() == FResource.get();
}

void TktElementPainter::SetResource(std::unique_ptr<TktShowResource> Value) {
    if (Value && Value.get() == FResource.get())
        return;
    // The old resource has to be detached before the move assignment below destroys it. The link
    // is left alone if it already names another element.
    if (FResource && FResource->Element() == FElement)
        FResource->SetElement(nullptr);
    FResource = std::move(Value);
    if (FResource) {
        FResource->SetElement(FElement);
    }
    // Both calls come after the new resource is in place, so a host that reads the layer in answer
    // sees the new state. FResourceData is not replaced here; that happens in
    // UpdateResourceData().
    NotifySlideChanged();
    VolumeChanged();
}

void TktElementPainter::SetResource(TktShowResource* Value) {
    // Passing the resource already held changes nothing and sends no notification.
    if (Value == FResource.get())
        return;
    if (!Value) {
        SetResource(std::unique_ptr<TktShowResource>());
        return;
    }
    // A resource of another element is never taken over: the layer gets its own copy.
    const bool content = TktShowResource::OwnsContent(Value);
    // A resource that owns its content gets a fresh id, because the copy will live and be edited
    // on its own. Other resources keep the id of their source.
    auto copy = TktPresentationsLoader::CreateResource(Value->ResourceType(),
                                                       content ? NewGUIDString() : Value->UID());
    // Resources without own content are filled before they are installed, so the notifications in
    // SetResource() meet a complete resource. Content owners are filled after installation, when
    // they already know their element.
    if (!content)
        copy->Assign(*Value);
    TktShowResource* installed = copy.get();
    SetResource(std::move(copy));
    // SetResource() notifies the host, which may have put another resource here in the meantime.
    // The stored pointer is only compared, not followed, so the check holds even if the copy is
    // already gone.
    if (content && FResource.get() == installed)
        FResource->Assign(*Value);
}

TktMasterOverrideFlag TktElementPainter::OverrideFlagFor(const TktShowResource* Source) const {
    using F = TktMasterOverrideFlag;
    // The kind of resource is asked before the layer: text in a foreground layer maps to mofText,
    // not mofForeground. With a null source the painter type alone decides.
    if (Source && Source->ResourceType() == T::rtText)
        return F::mofText;
    if ((Source && Source->ResourceType() == T::rtShape) || FPainterType == TktElementPainterType::eptShape)
        return F::mofShape;
    return FPainterType == TktElementPainterType::eptForeground ? F::mofForeground : F::mofBackground;
}

// Takes either a direct edit or, with FromMaster set, a change handed down from the master. A
// handed-down change must not overwrite a layer that the element overrides.
void TktElementPainter::AssignResource(TktShowResource* Value, bool FromMaster) {
    using F = TktMasterOverrideFlag;
    const bool fromMaster = FromMaster;
    // For shapes a direct edit replaces the resource, and null clears it. A change from the master
    // copies content only, and only while the element has no shape override.
    if (FPainterType == TktElementPainterType::eptShape) {
        if (!fromMaster)
            SetResource(Value);
        else if (!FElement->IsMasterOverride(F::mofShape) && Value)
            AssignResourceContent(Value);
        return;
    }
    // With no content of its own on either side, the resource is swapped as a whole instead of
    // being copied into.
    if (!TktShowResource::OwnsContent(Value) && !TktShowResource::OwnsContent(FResource.get())) {
        const F layer =
            FPainterType == TktElementPainterType::eptBackground ? F::mofBackground : F::mofForeground;
        // With an override a direct edit is installed and a change from the master is ignored.
        // Without one the layer's own resource is dropped in both cases, and the element is marked
        // as not prepared so that the master's resource is picked up.
        if (FElement->IsMasterOverride(layer)) {
            if (!fromMaster)
                SetResource(Value);
        } else {
            // The layer shows the master's resource through resolution.
            SetResource(std::unique_ptr<TktShowResource>());
            FElement->SetPreparedFlag(false);
        }
        return;
    }
    // Reached when one side owns its content; a null value then leaves the layer as it is.
    if (Value)
        AssignResourceContent(Value);
}

// Copies into the resource the layer already has, so the object and its tie to the element
// survive. Only an empty layer gets a new resource, through SetResource().
void TktElementPainter::AssignResourceContent(TktShowResource* Source) {
    if (!Source)
        return;
    if (!FResource) {
        SetResource(Source);
        return;
    }
    // Copying a resource onto itself has nothing to add and could clear content before it is read.
    if (FResource.get() == Source)
        return;
    TktSlideElement* sourceElement = Source->Element();
    IktElementHost* sourceHost = sourceElement ? sourceElement->Host() : nullptr;
    IktElementHost* host = Host();
    const bool sourceIsTheme = sourceHost && sourceHost->IsThemePresentation();
    const bool ownIsTheme = host && host->IsThemePresentation();
    // Shapes, sources outside a theme, and targets that are themselves part of a theme take a
    // plain full copy. Only the step from a theme into an ordinary presentation needs the rules
    // below.
    if (FResource->ResourceType() == T::rtShape || !sourceIsTheme || ownIsTheme) {
        FResource->Assign(*Source);
        return;
    }
    // From a theme into an ordinary slide: a theme placeholder keeps the theme's look with its own
    // (empty) text, and the slide's own edit wins where it overrides the layer.
    const bool overridden = FElement->IsMasterOverride(OverrideFlagFor(Source));
    if (FElement->IsThemeType() && !overridden) {
        FResource->AssignNoData(*Source);
        if (FResource->ResourceType() == T::rtText)
            static_cast<TktTextResource&>(*FResource).ClearPlainText();
    } else if (!FElement->StaticElement() && overridden) {
        // The layer keeps its content here: the element is not static and overrides the layer.
        return;
    } else {
        // Static elements that override the layer end up here, as do elements of no theme type
        // without an override.
        FResource->Assign(*Source);
    }
}

void TktElementPainter::Assign(const TktElementPainter& Src) {
    if (const TktShowResource* resource = Src.FResource.get()) {
        // Unlike SetResource() with a raw pointer, this copy keeps the source's id even when the
        // resource owns its content. It is filled before it is installed, and the source's render
        // data are not taken along.
        auto copy = TktPresentationsLoader::CreateResource(resource->ResourceType(), resource->UID());
        copy->Assign(*resource);
        SetResource(std::move(copy));
    } else {
        SetResource(std::unique_ptr<TktShowResource>());
    }
    // Sharing the source's id lets the two painters match. UpdateResourceData() hands it to the
    // data it creates from then on.
    FMatchedUID = Src.FMatchedUID;
}

bool TktElementPainter::FindUndoObject(const TGUID& ID,
                                       std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) {
    // Cleared first, so the caller gets null on failure. If the resource is undo aware its answer
    // is final: the render data are not searched even when it finds nothing.
    UndoAwareObject = nullptr;
    if (auto* aware = dynamic_cast<IktUndoAwareObject*>(FResource.get()))
        return aware->FindUndoObject(ID, UndoAwareObject);
    if (auto* aware = dynamic_cast<IktUndoAwareObject*>(FResourceData.get()))
        return aware->FindUndoObject(ID, UndoAwareObject);
    return false;
}

void TktElementPainter::NotifySlideChanged() {
    if (IktElementHost* host = Host())
        host->PlayBackChanged();
}

// ---- render data ------------------------------------------------------------------------------

void TktElementPainter::SetResourceData(std::shared_ptr<TktShowResourceData> Value,
                                        IktShowResourceDataHost* Host) {
    // Without an explicit controller the one from the element's host is used, which may be null.
    if (!Host)
        Host = ShowController();
    // Unchanged data are registered again, because the controller passed this time may be a
    // different one. The acquire count is left alone and the slide is not notified.
    if (Value == FResourceData) {
        if (Value)
            Value->AddPainter(this, Host);
        return;
    }
    std::shared_ptr<TktShowResourceData> previous;
    {
        // The swap and the transfer of acquires form one step under the lock. With FAquireCount at
        // 2 the old data get two releases and the new data two acquires; an Acquire() slipping in
        // between would leave one side miscounted.
        std::lock_guard<TktCriticalSection> lock(FAquireLock);
        previous = std::exchange(FResourceData, std::move(Value));
        // The painter carries its acquires from data to data.
        if (previous)
            for (int32_t i = 0; i < FAquireCount; ++i)
                previous->Release();
        if (FResourceData) {
            // The painter is registered before the first acquire, so the data already know whom
            // the acquires belong to.
            FResourceData->AddPainter(this, Host);
            for (int32_t i = 0; i < FAquireCount; ++i)
                FResourceData->Acquire();
        }
    }
    // Unregistering runs after the lock is dropped, so it can call back into this painter without
    // holding up Acquire() on other threads. The collector takes over this painter's reference
    // instead of letting it end here.
    if (previous) {
        previous->RemovePainter(this);
        TktGarbageCollector::Delete(std::move(previous));
    }
    NotifySlideChanged();
}

void TktElementPainter::Acquire() {
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    // Counted even while there are no data; SetResourceData() passes the saved count on to the
    // data that arrive later.
    ++FAquireCount;
    if (FResourceData)
        FResourceData->Acquire();
}

void TktElementPainter::Release() {
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    if (FAquireCount <= 0)
        return; // an unpaired release would unprepare data other painters still hold
    // The data are released before the count goes down, both under the same lock that
    // SetResourceData() uses when it replays the count.
    if (FResourceData)
        FResourceData->Release();
    --FAquireCount;
}

int32_t TktElementPainter::AquireCount() const {
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    return FAquireCount;
}

// Brings FResourceData in line with whatever Resource() currently resolves to. Without a
// controller the present data stay as they are; without a resource they are dropped.
void TktElementPainter::UpdateResourceData() {
    IktElementHost* host = Host();
    IktShowResourceDataHost* controller = host ? host->ShowController() : nullptr;
    if (!controller)
        return;
    TktShowResource* resource = Resource();
    if (!resource) {
        SetResourceData(nullptr);
        return;
    }
    if (!TktShowResource::OwnsContent(resource)) {
        // The hash stands for the data this painter needs from the resource. As long as it equals
        // the hash of the current data they are kept, so repeated calls are cheap.
        const uint32_t hash = resource->PainterDataHash(*this);
        if (!FResourceData || FResourceData->DataHash() != hash) {
            TktShowResourceDataList* list = host->ResourceDataList();
            if (!list)
                return;
            // The host's list gets the first chance to supply data under this hash, which lets
            // painters share them. New data are created only when it returns false.
            if (!list->SetResourceData(*this, hash, controller)) {
                auto data = resource->CreateResourceData(hash, controller);
                if (data) {
                    // Hash, interactive flag and matching id are filled in before the data enter
                    // the list, so another painter that finds them there sees complete values.
                    data->SetDataHash(hash);
                    data->SetInteractive(Interactive());
                    data->SetMatchedUID(FMatchedUID);
                    // Listed first: the data register painters only once they have an owner.
                    list->Add(data);
                    SetResourceData(std::move(data), controller);
                }
            }
        }
    } else {
        // Text and shape data belong to their resource and are never shared.
        auto data = resource->CreateResourceData(resource->DataHash(), controller);
        // When the resource returns the data already in use, nothing is set and the slide is not
        // notified.
        if (data && data != FResourceData)
            SetResourceData(std::move(data), controller);
    }
    // New data know nothing of a selection made earlier, so they are told here. This runs on every
    // update, also when the data did not change.
    if (FResourceData && (FElement->Selected() || FElement->Focused()))
        FResourceData->SelectedChanged(true);
}

bool TktElementPainter::Prepared() const {
    const TktShowResource* resource = Resource();
    // Checks the resolved resource, which may belong to a master. A layer with neither resource
    // nor data counts as prepared, so it does not hold up the slide.
    if (resource && !resource->Prepared())
        return false;
    return !FResourceData || FResourceData->Prepared();
}

// Updates the data and then lets them load. False also covers a missing controller and a layer
// without data. With UnlockController set, the caller must hold the controller lock; it holds it
// again on return, also when Prepare throws.
bool TktElementPainter::Prepare(bool UnlockController) {
    IktElementHost* host = Host();
    if (!host || !host->ShowController())
        return false;
    UpdateResourceData();
    // The local reference keeps the data alive while the controller is unlocked, even if another
    // thread gives the painter different data meanwhile.
    std::shared_ptr<TktShowResourceData> data = FResourceData;
    if (!data)
        return false;
    TktShowResource* resource = Resource();
    // The resource is flagged before its data are prepared, whatever the outcome; Prepared() still
    // asks the data as well.
    if (resource)
        resource->SetPrepared(true);
    bool result;
    if (UnlockController) {
        // Media may open files here: rendering and editing go on meanwhile.
        host->UnLockShowController();
        try {
            result = data->Prepare(false, FElement, resource);
        } catch (...) {
            // The caller's own lock guard will unlock during unwinding, so the lock has to be
            // taken again before the exception leaves.
            host->LockShowController();
            throw;
        }
        host->LockShowController();
    } else {
        result = data->Prepare(false, FElement, resource);
    }
    return result;
}

// ---- style-backed settings --------------------------------------------------------------------

int32_t TktElementPainter::AspectRatioOrd() const {
    // The raw stored number, unchecked; code that needs a valid enum value goes through
    // AspectRatioOrdOr().
    return static_cast<int32_t>(StyleValue(u"AspectRatio", TVariant(0)).VInt());
}

void TktElementPainter::SetAspectRatioOrd(int32_t Value) {
    SetStyleValue(u"AspectRatio", TktFieldType::Byte, TVariant(Value));
}

int32_t TktElementPainter::AspectRatioOrdOr(int32_t Fallback) const {
    const int32_t value = AspectRatioOrd();
    // Numbers below 0 or above arZoom give the fallback, so AspectRatio() does not cast a stray
    // stored value to the enum.
    return value >= 0 && value <= static_cast<int32_t>(TAspectRatio::arZoom) ? value : Fallback;
}

TAspectRatio TktElementPainter::AspectRatio() const {
    return static_cast<TAspectRatio>(AspectRatioOrdOr(static_cast<int32_t>(TAspectRatio::arAuto)));
}

bool TktElementPainter::Interactive() const {
    const TktShowResource* resource = Resource();
    // A setting left over from an earlier media resource has no effect once the layer shows text,
    // a shape or nothing.
    if (!resource || !IsMediaKind(resource->ResourceType()))
        return false;
    // The show model's selection edits write the element's section; the layer's own value wins.
    const TVariant own = StyleValue(u"Interactive", TVariant());
    if (own.VarType() != varEmpty)
        return AsBool(own);
    return AsBool(FElement->GetStylePropertyValue(u"Element", u"Interactive", TVariant(false)));
}

void TktElementPainter::SetInteractive(bool Value) {
    const TktShowResource* resource = Resource();
    // Only a resource of the wrong kind blocks the change. With no resource yet the value is
    // stored and applies once media arrive.
    if (resource && !IsMediaKind(resource->ResourceType()))
        return;
    SetStyleValue(u"Interactive", TktFieldType::Boolean, TVariant(Value));
    NotifySlideChanged();
}

bool TktElementPainter::IsAnimatedType() const {
    TktShowResource* resource = Resource();
    auto* playable = dynamic_cast<IktPlayableResource*>(resource);
    // The cast also gives null for a missing resource, so resource is followed only when it
    // exists.
    return playable && resource->ResourceType() == T::rtVideo && playable->IsAnimatedType();
}

bool TktElementPainter::Mute() const {
    return AsBool(StyleValue(u"Mute", TVariant(false)));
}

void TktElementPainter::SetMute(bool Value) {
    SetStyleValue(u"Mute", TktFieldType::Boolean, TVariant(Value));
    // Reset before VolumeChanged(), so that a volume computed in answer to that call already sees
    // both the new style value and the reset.
    FElement->SetInternalMuteLow(false);
    VolumeChanged();
}

int32_t TktElementPainter::Volume() const {
    // Clamped as 64-bit before narrowing, so a huge stored value cannot wrap into the valid range.
    // A stored 300 gives 100, -5 gives 0, and an unset value means full volume.
    return static_cast<int32_t>(std::clamp<int64_t>(StyleValue(u"Volume", TVariant(100)).VInt(), 0, 100));
}

void TktElementPainter::SetVolume(int32_t Value) {
    SetStyleValue(u"Volume", TktFieldType::Int, TVariant(std::clamp(Value, 0, 100)));
    VolumeChanged();
}

int32_t TktElementPainter::RepeatingTypeOrd() const {
    const TktShowResource* resource = Resource();
    if (!resource)
        return 0;
    const T type = resource->ResourceType();
    // Kinds that do not play over time report 0 even if the style still holds a value from an
    // earlier resource.
    if (type != T::rtVideo && type != T::rtDVD && type != T::rtAudio)
        return 0;
    return static_cast<int32_t>(StyleValue(u"RepeatingType", TVariant(0)).VInt());
}

void TktElementPainter::SetRepeatingTypeOrd(int32_t Value) {
    if (const TktShowResource* resource = Resource()) {
        const T type = resource->ResourceType();
        // A layer without a resource skips this check and stores the value for later.
        if (type != T::rtVideo && type != T::rtDVD && type != T::rtAudio)
            return;
    }
    SetStyleValue(u"RepeatingType", TktFieldType::Byte, TVariant(Value));
    NotifySlideChanged();
}

int32_t TktElementPainter::RepeatingTypeOrdOr(int32_t Fallback) const {
    const int32_t value = RepeatingTypeOrd();
    // Same guard as for the aspect ratio: a number outside 0 to tsFalse becomes the fallback,
    // which RepeatingType() sets to tsAutomatic.
    return value >= 0 && value <= static_cast<int32_t>(TktTriState::tsFalse) ? value : Fallback;
}

TktTriState TktElementPainter::RepeatingType() const {
    return static_cast<TktTriState>(RepeatingTypeOrdOr(static_cast<int32_t>(TktTriState::tsAutomatic)));
}

bool TktElementPainter::Repeating() const {
    switch (RepeatingType()) {
    case TktTriState::tsTrue:
        return true;
    case TktTriState::tsFalse:
        return false;
    default:
        // Automatic means looping, except for interactive media that are not of the animated type.
        // An interactive ordinary video therefore plays once, while an interactive animated one
        // goes on looping.
        return !(Interactive() && !IsAnimatedType());
    }
}

// Adds the layer's own angle to the element's and brings the sum into 0 to 359. Own 300 and
// element 90 give 30. The second round of adding 360 is needed because % keeps the sign in C++: a
// sum of -500 leaves -140, which becomes 220.
int32_t TktElementPainter::Rotation() const {
    const int64_t own = StyleValue(u"Rotation", TVariant(0)).VInt();
    return static_cast<int32_t>(((own + FElement->Rotation() + 360) % 360 + 360) % 360);
}

void TktElementPainter::SetRotation(int32_t Value) {
    // Takes an absolute angle but stores it relative to the element, so the layer turns along when
    // the element is rotated. With the element at 90, setting 30 stores 300, and Rotation()
    // returns 30 again.
    const int32_t relative = ((Value - FElement->Rotation() + 360) % 360 + 360) % 360;
    SetStyleValue(u"Rotation", TktFieldType::Int, TVariant(relative));
}

int32_t TktElementPainter::PaintRotation() const {
    // The shape layer is not turned at paint time. Paint() uses the shape's Rotation() to work out
    // the angle of the other layers.
    return FPainterType == TktElementPainterType::eptShape ? 0 : Rotation();
}

bool TktElementPainter::IsFlipped() const {
    return AsBool(StyleValue(u"IsFlipped", TVariant(false)));
}

void TktElementPainter::SetIsFlipped(bool Value) {
    SetStyleValue(u"IsFlipped", TktFieldType::Boolean, TVariant(Value));
}

bool TktElementPainter::IsPaintFlipped() const {
    // A flip of the element and a flip of the layer cancel out: the layer is mirrored only when
    // exactly one of them is set.
    return FPainterType != TktElementPainterType::eptShape && FElement->IsFlipped() != IsFlipped();
}

int32_t TktElementPainter::Opacity() const {
    return static_cast<int32_t>(std::clamp<int64_t>(StyleValue(u"Opacity", TVariant(100)).VInt(), 0, 100));
}

void TktElementPainter::SetOpacity(int32_t Value) {
    SetStyleValue(u"Opacity", TktFieldType::Byte, TVariant(std::clamp(Value, 0, 100)));
}

int64_t TktElementPainter::Duration() const {
    if (!InteractiveOrPreview())
        return 0;
    // The data's own length is preferred. Before there are data, only a video resource can answer.
    if (FResourceData)
        return FResourceData->GetDuration();
    TktShowResource* resource = Resource();
    auto* playable = dynamic_cast<IktPlayableResource*>(resource);
    return playable && resource->ResourceType() == T::rtVideo ? playable->Duration() : 0;
}

int64_t TktElementPainter::Progress() const {
    return FResourceData && InteractiveOrPreview() ? FResourceData->GetProgress() : 0;
}

void TktElementPainter::SetProgress(int64_t Value) {
    // Seeking needs the master controller as well as interactive or preview mode; otherwise a
    // slide that merely shows the same data could move its position.
    TktShowResourceData* data = DrivenData();
    if (!data || !InteractiveOrPreview())
        return;
    // Media that do not loop have nothing past their end.
    if (data->ResourceType() == T::rtVideo && !data->GetRepeating() && Value > data->GetDuration())
        return;
    data->SetProgress(Value);
}

// ---- data facts -------------------------------------------------------------------------------

bool TktElementPainter::Transparent() const {
    return FResourceData && FResourceData->Transparent();
}

TktVectorRectF TktElementPainter::MinMaxDims() const {
    if (!FResourceData)
        return {};
    TktVectorRectF dims = FResourceData->GetMinMaxDims(FElement->ScreenDims());
    // The data do not know where the text block sits in the element, so that is added here. For
    // other kinds TextOffset() returns 0, 0 and nothing moves.
    const TPointF offset = TextOffset();
    dims.Offset(offset.X, offset.Y);
    return dims;
}

TktVectorRectF TktElementPainter::MinMaxDimsReal() const {
    if (!FResourceData)
        return {};
    TktVectorRectF dims = FResourceData->GetMinMaxDimsReal(FElement->ScreenDims());
    const TPointF offset = TextOffset();
    dims.Offset(offset.X, offset.Y);
    return dims;
}

bool TktElementPainter::CanFocus() const {
    return FResourceData && FResourceData->GetCanFocus();
}
bool TktElementPainter::CanDBLClickFocus() const {
    return FResourceData && FResourceData->GetCanDBLClickFocus();
}
bool TktElementPainter::WantDBLClick() const {
    return FResourceData && FResourceData->GetWantDBLClick();
}

// ---- geometry ---------------------------------------------------------------------------------

TAspectRatio TktElementPainter::GetTrueAspectRatio() const {
    // Audio elements keep their proportions whatever resource they hold.
    if (FElement->ElementType() == TktSlideElementType::etAudio)
        return TAspectRatio::arMaintain;
    const TktShowResource* resource = Resource();
    const T type = resource ? resource->ResourceType() : T::rtNone;
    if (IsImageDerived(type) || type == T::rtFeed) {
        const TAspectRatio stored = AspectRatio();
        if (stored != TAspectRatio::arAuto)
            return stored;
        // With arAuto, interactive media keep their proportions, and so does a feed outside the
        // background layer. Everything else in this group is stretched over the element.
        if (Interactive() || (type == T::rtFeed && FPainterType != TktElementPainterType::eptBackground))
            return TAspectRatio::arMaintain;
        return TAspectRatio::arStretch;
    }
    if (type == T::rtFoldBackTarget || type == T::rtAudio)
        return TAspectRatio::arMaintain;
    return TAspectRatio::arStretch;
}

// Places the text block inside the element. With margins of 10 at top and bottom, text 100 high
// and an element 300 high, block is 120: centred text starts at 100, and bottom text at 190, so it
// ends 10 above the lower edge.
TPointF TktElementPainter::TextOffset() const {
    if (!FResourceData || FResourceData->ResourceType() != T::rtText || FElement->WantTextPolygonWrapping())
        return {0, 0};
    const float scale = FElement->TargetToScreenScale();
    const float height = FResourceData->Height() * scale;
    const TktVectorRectF margins = FElement->GetElementMarginsScaled();
    const float top = margins.Top;
    const float bottom = margins.Height; // bottom margin in Height (left, top, right, bottom)
    const float block = height + top + bottom;
    const float elementHeight = FElement->ScreenDims().Height;
    float y = top;
    switch (FElement->VertTextAlignment()) {
    case TktElementVertAlignment::evaCenter:
        y = top + (elementHeight - block) / 2;
        break;
    case TktElementVertAlignment::evaBottom:
        y = top + elementHeight - block;
        break;
    default:
        break;
    }
    // Text taller than the element would get a start above the top margin when centred or bottom
    // aligned. Holding it at the margin keeps the first lines in view.
    y = std::max(y, top);
    return {std::nearbyint(margins.Left), std::nearbyint(y)};
}

// The rectangle the content covers, relative to the element's own corner and not to the screen.
// The two coordinate conversions below are built on it.
TRect TktElementPainter::ResourcePaintRect() const {
    if (!FResourceData)
        return {};
    if (FResourceData->ResourceType() == T::rtText) {
        const float zoom = FElement->Zoom();
        const TPointF offset = TextOffset();
        TktVectorRectF r = TktVectorRectF::Create(TPointF{0, 0}, FResourceData->Width() * zoom,
                                                  FResourceData->Height() * zoom);
        r.Offset(offset.X, offset.Y);
        return r.Round();
    }
    TktVectorRectF dims = FResourceData->GetPaintDims(*FElement);
    // The position is dropped on purpose, because mouse points arrive relative to the element.
    dims.SetLocation(0, 0);
    const TktVectorRectF size =
        TktVectorRectF::Create(TPointF{0, 0}, static_cast<float>(FResourceData->Width()),
                               static_cast<float>(FResourceData->Height()));
    // Uses the same fitting arguments as the destination in Paint(), so a click lands on the
    // picture where it is seen, also when there are bars beside it.
    return size.FitInto(dims, GetTrueAspectRatio(), 2).Round();
}

// Converts in place from element to content units. If the content covers 100 to 300 across and the
// data are 400 wide, X = 150 becomes 50 / 200 * 400 = 100. Without data, controller or renderer
// the point is unchanged, and so is the coordinate along an axis where the rectangle is empty.
void TktElementPainter::ElementToResource(TPointF& Pt) const {
    IktElementHost* host = Host();
    if (!FResourceData || !host || !host->ShowController() || !host->HasRenderer())
        return;
    const TRect r = ResourcePaintRect();
    if (r.Right != r.Left)
        Pt.X = (Pt.X - r.Left) / static_cast<float>(r.Right - r.Left) * FResourceData->Width();
    if (r.Bottom != r.Top)
        Pt.Y = (Pt.Y - r.Top) / static_cast<float>(r.Bottom - r.Top) * FResourceData->Height();
}

void TktElementPainter::ResourceToElement(TPointF& Pt) const {
    IktElementHost* host = Host();
    if (!FResourceData || !host || !host->ShowController() || !host->HasRenderer())
        return;
    const TRect r = ResourcePaintRect();
    const float w = static_cast<float>(FResourceData->Width());
    const float h = static_cast<float>(FResourceData->Height());
    // The inverse of ElementToResource(): with the same numbers X = 100 becomes 100 * 200 / 400 +
    // 100 = 150. An axis without extent gives 0 here instead of keeping the input.
    Pt.X = r.Right != r.Left && w != 0 ? Pt.X * (r.Right - r.Left) / w + r.Left : 0;
    Pt.Y = r.Bottom != r.Top && h != 0 ? Pt.Y * (r.Bottom - r.Top) / h + r.Top : 0;
}

bool TktElementPainter::GetCaretDims(bool DragCaret, TktVectorRectF& Dims) const {
    if (!FResourceData || !FResourceData->GetCaretDims(DragCaret, Dims))
        return false;
    if (FResourceData->ResourceType() == T::rtText) {
        const float zoom = FElement->Zoom();
        const TPointF offset = TextOffset();
        // The caret is measured in unzoomed text units while the offset is in screen units. At
        // zoom 1.5 an offset of 30 therefore moves it by 20. The check avoids a division by zero.
        if (zoom != 0)
            Dims.Offset(offset.X / zoom, offset.Y / zoom);
    }
    return true;
}

// ---- playback ---------------------------------------------------------------------------------

TktShowResourceData* TktElementPainter::DrivenData() const {
    // Data can be shared by painters under different controllers, and only the master controller
    // may drive them. For the others this returns null, which turns their playback commands into
    // no-ops.
    IktShowResourceDataHost* controller = ShowController();
    if (!controller || !FResourceData || !FResourceData->IsMasterController(controller))
        return nullptr;
    return FResourceData.get();
}

// Starts playback if the flags fit the kind of layer. The Interactive bit is recomputed on both
// paths, so whatever the caller put there is overwritten.
void TktElementPainter::Play(uint32_t Flags) {
    using PlayFlags::PrepareShow, PlayFlags::Shown, PlayFlags::Operator, PlayFlags::Preview;
    IktElementHost* host = Host();
    if (InteractiveOrPreview() || (Flags & Preview)) {
        // Interactive media follow the operator's play state, not the slide.
        if (!(Flags & (Shown | Operator | Preview)) || !host || !host->ControllerPlaying() ||
            host->WaitingForUserAction())
            return;
        Flags |= PlayFlags::Interactive;
    } else {
        const bool audio = FElement->ElementType() == TktSlideElementType::etAudio;
        // Slide-driven media may start as early as PrepareShow, but an audio element waits for
        // Shown so that it is not heard before its slide appears.
        if (!((Flags & PrepareShow) && !audio) && !(Flags & Shown))
            return;
        Flags &= ~PlayFlags::Interactive;
    }
    if (TktShowResourceData* data = DrivenData())
        data->DoPlay(Flags);
}

// Follows the flag rules of Play(), except that interactive media can be paused even while the
// controller is not playing or is waiting for the user.
void TktElementPainter::Pause(uint32_t Flags) {
    using PlayFlags::PrepareShow, PlayFlags::Shown, PlayFlags::Operator, PlayFlags::Preview;
    TktShowResourceData* data = DrivenData();
    if (!data)
        return;
    if (InteractiveOrPreview() || (Flags & Preview)) {
        if (!(Flags & (Shown | Operator | Preview)))
            return;
        Flags |= PlayFlags::Interactive;
    } else {
        const bool audio = FElement->ElementType() == TktSlideElementType::etAudio;
        if (!((Flags & PrepareShow) && !audio) && !(Flags & Shown))
            return;
        Flags &= ~PlayFlags::Interactive;
    }
    data->DoPause(Flags);
}

void TktElementPainter::Stop() {
    // No flags are checked: interactive and slide-driven media stop alike, as long as this
    // controller drives the data.
    if (TktShowResourceData* data = DrivenData())
        data->DoStop();
}

void TktElementPainter::PlayPrev() {
    if (TktShowResourceData* data = InteractiveData())
        data->PlayPrev();
}

void TktElementPainter::PlayNext() {
    if (TktShowResourceData* data = InteractiveData())
        data->PlayNext();
}

// The common gate for skipping, seeking and jumping: the controller must drive the data and the
// layer must be interactive or in preview. Slide-driven media follow the slide and ignore these
// commands.
TktShowResourceData* TktElementPainter::InteractiveData() const {
    TktShowResourceData* data = DrivenData();
    return data && InteractiveOrPreview() ? data : nullptr;
}

bool TktElementPainter::SeekStart(bool Rewinding) {
    TktShowResourceData* data = InteractiveData();
    return data && data->SeekStart(Rewinding);
}

void TktElementPainter::SeekEnd() {
    if (TktShowResourceData* data = InteractiveData())
        data->SeekEnd();
}

void TktElementPainter::ProgressStart() {
    if (TktShowResourceData* data = InteractiveData())
        data->ProgressStart();
}

void TktElementPainter::ProgressEnd() {
    if (TktShowResourceData* data = InteractiveData())
        data->ProgressEnd();
}

void TktElementPainter::GotoStart() {
    if (TktShowResourceData* data = InteractiveData())
        data->GotoStart();
}

void TktElementPainter::SetAtEndOfSlide() {
    if (TktShowResourceData* data = InteractiveData())
        data->SetAtEndOfSlide();
}

void TktElementPainter::VolumeChanged() {
    // A slide that gives its elements no controller link mixes the volumes itself: the data are
    // told as before; with a link only the driving controller tells them.
    if (!FResourceData)
        return;
    if (!ShowController() || DrivenData())
        FResourceData->VolumeChanged();
}

// Hands the current repeat setting to the video resource and its data. The result tells the caller
// whether the slide itself has to repeat, which takes an exact match of the two durations.
bool TktElementPainter::UpdatePlayback() {
    const bool repeating = Repeating();
    TktShowResource* resource = Resource();
    // This is the resolved resource, so for a layer that follows its master the master's resource
    // is the one updated.
    if (auto* playable = dynamic_cast<IktPlayableResource*>(resource);
        playable && resource->ResourceType() == T::rtVideo) {
        playable->SetRepeating(repeating);
        playable->SetInteractive(Interactive());
    }
    if (!FResourceData || FResourceData->ResourceType() != T::rtVideo)
        return false;
    FResourceData->SetRepeating(repeating);
    // The slide repeats itself when its length is the video's; otherwise the media loop alone.
    IktElementHost* host = Host();
    const int64_t controllerDuration = host ? host->ControllerDuration() : 0;
    return repeating && FResourceData->GetDuration() == controllerDuration;
}

// Multiplies layer, controller and view level. Volume 50 with a controller volume of 80 and a view
// percent of 0.5 gives 20. Data that are not this painter's current data get 0, as does any mute.
int32_t TktElementPainter::VolumeFor(const TktShowResourceData& Data) const {
    IktElementHost* host = Host();
    if (!host || !host->ShowController() || &Data != FResourceData.get() || host->ControllerMuted() ||
        Mute() || FElement->InternalMute())
        return 0;
    return RoundHalfEven(Volume() * (host->ControllerVolume() / 100.0) * host->ViewPercent());
}

// For callers that bring their own mix. The host is not consulted, so a muted controller has to be
// passed in as volume 0.
int32_t TktElementPainter::VolumeFor(const TktShowResourceData& Data, int32_t ControllerVolume,
                                     float ViewPercent) const {
    if (Mute() || FElement->InternalMute() || FResourceData.get() != &Data)
        return 0;
    return RoundHalfEven(Volume() * (ControllerVolume / 100.0) * ViewPercent);
}

void TktElementPainter::DataChanged(const TktShowResourceData* Data, uint32_t Flags) {
    // Data that were just replaced may still report a change; it no longer concerns this layer.
    if (!Data || Data != FResourceData.get())
        return;
    // A change of content or size outranks a plain invalidate, which is looked at only when
    // neither of those flags is set.
    if (Flags & (ResourceDataFlags::cfChanged | ResourceDataFlags::cfDimsChanged)) {
        FElement->ContentChanged();
        FElement->Changed();
    } else if (Flags & ResourceDataFlags::cfInvalidate) {
        FElement->Invalidate1();
    }
}

// ---- forwarders -------------------------------------------------------------------------------

void TktElementPainter::SelectedChanged(bool Value) {
    if (FResourceData)
        FResourceData->SelectedChanged(Value);
}

void TktElementPainter::FocusedChanged(bool Value) {
    if (FResourceData)
        FResourceData->FocusedChanged(Value);
}

void TktElementPainter::ElementHidden() {
    if (FResourceData)
        FResourceData->ElementHidden();
}

void TktElementPainter::VisibilityChanged() {
    if (FResourceData)
        FResourceData->VisibilityChanged();
}

bool TktElementPainter::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Keys need a controller as well as data, whereas TextInput() needs data only. Key is passed
    // by reference, so the data may alter it.
    return FResourceData && ShowController() && FResourceData->KeyDown(Key, Shift);
}

bool TktElementPainter::TextInput(const std::u16string& Text) {
    return FResourceData && FResourceData->TextInput(Text);
}

bool TktElementPainter::ContextPopup(TPointF& Pt, void* Menu) {
    if (!FResourceData)
        return false;
    TPointF pt = Pt;
    ElementToResource(pt);
    if (!FResourceData->ContextPopup(pt, Menu))
        return false;
    // The data may have moved the point, so it is converted back to element units. Pt is written
    // only when the data handled the call.
    ResourceToElement(pt);
    Pt = pt;
    return true;
}

bool TktElementPainter::MouseDown(TMouseButton Button, TShiftState Shift, const TPointF& Pt,
                                  TCursor& Cursor) {
    if (!FResourceData)
        return false;
    TPointF pt = Pt;
    // Works on a copy, because the caller may offer the same point to other layers in element
    // units. The other mouse and drag calls follow the same pattern.
    ElementToResource(pt);
    return FResourceData->MouseDown(Button, Shift, pt, Cursor);
}

bool TktElementPainter::MouseMove(TShiftState Shift, const TPointF& Pt, TCursor& Cursor) {
    if (!FResourceData)
        return false;
    TPointF pt = Pt;
    ElementToResource(pt);
    return FResourceData->MouseMove(Shift, pt, Cursor);
}

bool TktElementPainter::MouseUp(TMouseButton Button, TShiftState Shift, const TPointF& Pt, TCursor& Cursor) {
    if (!FResourceData)
        return false;
    TPointF pt = Pt;
    ElementToResource(pt);
    return FResourceData->MouseUp(Button, Shift, pt, Cursor);
}

uint8_t TktElementPainter::HitTest(const TPointF& Pt) {
    if (!FResourceData)
        return 0;
    TPointF pt = Pt;
    ElementToResource(pt);
    return FResourceData->HitTest(pt);
}

void TktElementPainter::DragOver(void* DataObject, const TPointF& Pt, int32_t& Operation) {
    if (!FResourceData)
        return;
    TPointF pt = Pt;
    ElementToResource(pt);
    FResourceData->DragOver(DataObject, pt, Operation);
}

bool TktElementPainter::DragDrop(void* DataObject, const TPointF& Pt) {
    if (!FResourceData)
        return false;
    TPointF pt = Pt;
    ElementToResource(pt);
    return FResourceData->DragDrop(DataObject, pt);
}

void TktElementPainter::DragLeave() {
    if (FResourceData)
        FResourceData->DragLeave();
}

void TktElementPainter::ValidateRender() {
    // Uses the layer's own resource and not the resolved one, so a resource shown from a master is
    // not validated from here.
    if (FResource)
        FResource->ValidateRender();
}

// ---- painting ---------------------------------------------------------------------------------

void TktElementPainter::SetAlphaStates(IktContext& Context, int32_t Alpha, bool PreMultiplied) {
    using S = TktTextureStageState;
    Context.SetTextureStageState(S::tssAlphaOp, 2);
    Context.SetTextureStageState(S::tssAlphaArg1, 16);
    Context.SetTextureStageState(S::tssAlphaArg2, 8);
    // Alpha is meant to be 0 to 255; the mask keeps a stray value out of the other channels. An
    // alpha of 128 gives the factor 0x80808080 for premultiplied textures and 0x80FFFFFF for
    // straight ones.
    const uint32_t a = static_cast<uint32_t>(Alpha) & 0xFF;
    if (PreMultiplied) {
        // Premultiplied textures scale in colour and alpha, straight ones in alpha only.
        Context.SetTextureStageState(S::tssColorOp, 2);
        Context.SetTextureStageState(S::tssColorArg1, 16);
        Context.SetTextureStageState(S::tssColorArg2, 8);
        Context.SetTFactorColor((a << 24) | (a << 16) | (a << 8) | a);
    } else {
        Context.SetTFactorColor((a << 24) | 0xFFFFFF);
    }
}

int32_t TktElementPainter::MessageAlertOffset() const {
    IktElementHost* host = Host();
    TktSlideElement& e = *FElement;
    const int32_t height = RoundHalfEven(e.ScreenDims().Height);
    int32_t offset;
    if (e.FMessageTransitioning) {
        // While the timer is still wanted the progress is not advanced, and the last stored
        // percentage is used.
        if (!e.FWantMessageTimer && host) {
            // A transition takes 1600 ms, so 400 ms give t = 0.25. The min below holds t at 1 when
            // a frame comes late.
            const float t =
                static_cast<float>(static_cast<uint32_t>(e.NowMilliseconds()) - e.FMessageTranStart) /
                1600.0f;
            e.FMessageTranPercent = host->MessageAlertEase(std::min(t, 1.0f), e.FMessageShowing);
        }
        offset = RoundHalfEven(height * e.FMessageTranPercent);
        if (e.FMessageShowing)
            offset = height - offset;
    } else {
        offset = e.FMessageShowing ? 0 : height;
    }
    // Location 0 moves the message the opposite way, out past the other edge.
    if (host && host->MessageAlertLocation() == 0)
        offset = -offset;
    return offset;
}

void TktElementPainter::Paint(TktSlideElementBuffer* Buffer) {
    IktElementHost* host = Host();
    if (!host || !host->ShowController() || !host->HasRenderer())
        return;
    std::shared_ptr<IktContext> context = host->Context();
    if (!context)
        return;
    const bool backgroundElement =
        FElement->UID() == u"BACKGROUND" && FPainterType == TktElementPainterType::eptBackground;
    // A local reference keeps the data alive to the end of the paint, even if the painter is given
    // other data meanwhile.
    std::shared_ptr<TktShowResourceData> data = FResourceData;
    // Without data there is normally nothing to draw; the background element goes on because it
    // may still show the checkerboard.
    if (!data && !(host->WantCheckerBoard() && backgroundElement))
        return;
    // Matrix and states may be left over from the layer painted before, so every layer starts from
    // a clean set.
    context->ResetWorldMatrix();
    context->ResetStates();
    const std::shared_ptr<IktContextDims> dims = context->Dims();

    std::shared_ptr<IktTexture> texture, subPicture, shapeMask;
    TktVectorRectF fill = FElement->ScreenDims();
    TktVectorRectF shapeRect = fill;
    TktVectorRectF paintRect;
    bool premultiplied = true;
    const bool textData = data && data->ResourceType() == T::rtText;
    if (data) {
        // Style values take the model lock, which comes before a data's lock: read them first.
        const int32_t angle =
            FPainterType != TktElementPainterType::eptShape
                ? ((360 - Rotation() + FElement->ShapePainter().Rotation()) % 360 + 360) % 360
                : 0;
        // Texture, sub picture and paint rectangle are read under one lock, so they belong to the
        // same state of the data.
        TDataLock lock(*data);
        if (data->UsePosterFrame()) {
            texture = data->GetPosterFrameTexture();
        } else {
            texture = data->GetTexture();
            subPicture = data->GetSubPicTexture();
        }
        fill = data->GetPaintDims(*FElement);
        TktElementPainter& shapePainter = FElement->ShapePainter();
        const std::shared_ptr<TktShowResourceData> shapeData = shapePainter.ResourceData();
        if (FPainterType != TktElementPainterType::eptShape) {
            shapeMask =
                shapeData && shapeData.get() != data.get() ? shapeData->GetShapeMaskTexture() : nullptr;
            if (shapeMask) {
                shapeRect = shapeData->GetPaintDims(*FElement);
                // Text keeps its own rectangle; other content is enlarged to fill the shape at the
                // given angle.
                if (!textData)
                    fill = shapeData->VectorCordsFillRotated(fill, *FElement, angle);
            } else if (!textData) {
                fill = fill.GetAngleRect(angle);
            }
        } else if (!FElement->HasVisibleBorder() && !FElement->HasSolidFill() && host->EditMode() &&
                   !host->PreviewMode()) {
            // An invisible shape shows as a faint outline in the editor.
            lock.Release();
            // The outline ends the work for this layer, so the opacity, blending and flip steps
            // further down do not apply to it.
            if (texture) {
                context->PaintTexture(fill, texture, 0x4FFFFFFF, true, 0, fill, false);
                context->PaintTexture(fill, texture, 0x4F000000, true, 0, fill, false);
            }
            return;
        }
        // The shared texture pointers taken above keep the textures alive, so the drawing itself
        // can run without the lock.
        lock.Release();
        // The element's offsets read its style values: outside the data lock.
        if (FElement->UID() == u"MESSAGE_ALERT")
            fill.Offset(0, static_cast<float>(MessageAlertOffset()));
        if (textData)
            FElement->ScrollingStep(fill, *data);
        else
            FElement->ApplyScrollOffset(fill);
        paintRect = dims->ScreenToWorldPaint(fill);
        // The background element goes on without a texture, since the checkerboard may be put in
        // its place below.
        if (!texture && !backgroundElement)
            return;
        premultiplied = data->PreMultiplied();
    } else {
        paintRect = dims->ScreenToWorldPaint(fill);
    }

    // Premultiplied colours already contain their alpha, so the source factor is one. Multiplying
    // by alpha again would darken half-transparent edges.
    context->SetRenderState(TktRenderState::rsSrcBlend, premultiplied
                                                            ? TktRenderStateValues::rsvBlendOne
                                                            : TktRenderStateValues::rsvBlendSrcAlpha);
    context->SetRenderState(TktRenderState::rsDstBlend, TktRenderStateValues::rsvBlendInvSrcAlpha);
    context->SetRenderState(TktRenderState::rsBlendOp, TktRenderStateValues::rsvBlendOpAdd);

    int32_t layerOpacity = FPainterType == TktElementPainterType::eptShape && FElement->HasShape()
                               ? FElement->BorderOpacity()
                               : Opacity();
    bool checkerBoard = false;
    if (backgroundElement) {
        const auto& foreground = FElement->ForegroundPainter().ResourceData();
        // A background without data, or one behind a foreground with transparency, is replaced by
        // the checkerboard. If the host wants none, the background is drawn fully transparent.
        if (!data || (foreground && foreground->Transparent())) {
            if (host->WantCheckerBoard()) {
                texture = host->GetCheckerBoardTexture();
                checkerBoard = true;
            } else {
                layerOpacity = 0;
            }
        }
    }
    if (!texture)
        return;
    // Element and layer opacity multiply: 50 and 50 give 0.25 * 255 = 63.75, which rounds to 64.
    const int32_t alpha = RoundHalfEven(FElement->Opacity() / 100.0 * layerOpacity / 100.0 * 255);

    auto flipAndRotate = [&](const TktVectorRectF& FlipRect) {
        // The mirror turns about the centre of the rectangle passed in, while the rotation uses
        // the rectangle of the whole element. The two matrices do not commute, so their order must
        // stay.
        if (IsPaintFlipped())
            dims->SetWorldMatrix(dims->GetWorldMatrix() *
                                 FlipRect.GetAngleYMatrix3D(180, FlipRect.CenterPoint()));
        // Elements turn in the plane (about z, clockwise on the screen for a positive angle);
        // the context's angle matrix turns about the vertical axis.
        if (const int32_t angle = PaintRotation(); angle != 0) {
            const TktVectorRectF world = FElement->WorldPaintDims();
            dims->SetWorldMatrix(dims->GetWorldMatrix() * world.GetAngleZMatrix3D(angle));
        }
    };

    if (textData && !checkerBoard) {
        // Text is mirrored about the whole element and not its own block, so left-aligned text
        // ends up on the right side.
        flipAndRotate(FElement->WorldPaintDims());
        SetAlphaStates(*context, alpha, premultiplied);
        context->RenderTexture(texture, paintRect, TktSamplerStateValue::tsampv_Linear);
    } else if (checkerBoard) {
        // Wrapping makes texture coordinates above 1 repeat the pattern instead of stretching its
        // edge.
        context->SetSamplerState(TktSamplerState::tsamp_AddressU, TktSamplerStateValue::tsampv_Wrap);
        context->SetSamplerState(TktSamplerState::tsamp_AddressV, TktSamplerStateValue::tsampv_Wrap);
        TktVertexBuffer quad = TktVertexBuffer::Create3D(paintRect);
        const TktVectorRectF area = dims->DisplayArea();
        // The number of tiles follows from the display area and not from the element: at an output
        // scale of 1, an area 1920 wide gives 120 repeats across.
        const float square = host->OutputScale() * 16;
        quad.Tile(area.Width / square, area.Height / square);
        SetAlphaStates(*context, alpha, premultiplied);
        context->RenderTexture(texture, quad, TktSamplerStateValue::tsampv_Linear);
    } else {
        // Data cannot be null in this branch: a layer without data has either returned by now or
        // become the checkerboard.
        const TAspectRatio aspect = GetTrueAspectRatio();
        const TPointF size = dims->ScreenToWorldPaintDims(
            TPointF{static_cast<float>(data->Width()), static_cast<float>(data->Height())});
        TktVectorRectF quadRect = paintRect;
        TktVertexBuffer quad = TktVertexBuffer::CreateVerticesWithAspect(quadRect, size, aspect);
        SetAlphaStates(*context, alpha, premultiplied);
        flipAndRotate(paintRect);
        const TktVectorRectF dest = TktVectorRectF::Create(TPointF{0, 0}, static_cast<float>(data->Width()),
                                                           static_cast<float>(data->Height()))
                                        .FitInto(fill, aspect, 2);
        context->SetFilterState(TktSamplerStateValue::tsampv_Linear);
        context->RenderTexture(texture, quad, dest, true, false, 0, alpha);
        // The same quad and destination keep the sub picture in register with the video frame,
        // including flip and rotation.
        if (subPicture)
            context->RenderTexture(subPicture, quad, dest, true, false, 0, alpha);
        // Without an element buffer the layer is left uncut.
        if (shapeMask && Buffer) {
            // Cuts the layer painted into the element buffer to the shape.
            context->ResetWorldMatrix();
            // The mask must not inherit the flip and rotation set for the layer. The reset also
            // drops the filter, which is why it is set again below.
            context->ResetStates();
            TktVectorRectF extent = FElement->GetPaintExtent(true, true, true, true);
            // One unit of margin makes sure that pixels on the very edge of the element are
            // covered by the mask as well.
            extent.Inflate(1, 1);
            const TktVectorRectF paintSpace = dims->ScreenToWorldPaint(extent);
            const TktVectorRectF textureSpace = dims->ScreenToWorldPaint(shapeRect);
            TPointF tex1{0, 0}, tex2{1, 1};
            // The quad covers the whole element while the mask belongs on shapeRect only, so the
            // coordinates are recomputed to place the mask there.
            TktVertexBuffer::FixTexCoords(paintSpace, textureSpace, tex1, tex2);
            TktVertexBuffer maskQuad = TktVertexBuffer::Create3D(paintSpace, tex1, tex2);
            // Outside the shape the border colour is sampled; wrapping or clamping would bring
            // parts of the mask back there.
            context->SetSamplerState(TktSamplerState::tsamp_AddressU, TktSamplerStateValue::tsampv_Border);
            context->SetSamplerState(TktSamplerState::tsamp_AddressV, TktSamplerStateValue::tsampv_Border);
            context->SetFilterState(TktSamplerStateValue::tsampv_Linear);
            context->RenderTexture(shapeMask, maskQuad, paintSpace, false, false, 1, 255);
        }
    }
}
