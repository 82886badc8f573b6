/*
 * Implements show resources with their hashes and row storage, the registry that creates them by
 * kind, and the render data that painters share. A resource loads its metadata from rows, writes
 * it back, and computes its hashes on demand after a change has marked them invalid. The list's
 * SetResourceData finds existing render data by hash and gives it to a painter; AddPainter and
 * RemovePainter track the users, and data without painters can be retired to the garbage
 * collector. Painter entries are guarded by the owning list's lock, textures by the data's own
 * lock. The model lock comes before the list's monitor.
 */
#include "presentation/elements/CR.ShowResources.h"

#include "base/core/KT.CharSet.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Services.h"
#include "data/core/KT.EntityStore.h"
#include "data/models/CR.PresentationDefs.h"
#include "data/models/Media_Model.h"
#include "data/models/PresDocument_Model.h"
#include "graphics/context/KT.Context.h"
#include "graphics/helpers/KT.FNVHash.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "richtext/builder/KT.AdvEditTextBuilder.h"
#include "richtext/decl/KT.RichTextServices.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

void TktShowResource::SetElement(TktSlideElement* Value) {
    if (Value == FElement)
        return;
    // Stored before ElementChanged runs, so that the handler finds the new element in place.
    FElement = Value;
    ElementChanged();
}

std::shared_ptr<IktContext> TktShowResource::Context() const {
    return FElement ? FElement->Context() : nullptr;
}

// The element, its host and the controller may each be missing. Null then goes on to the caller,
// and Renderer passes it on in the same way.
IktShowResourceDataHost* TktShowResource::ShowController() const {
    IktElementHost* host = FElement ? FElement->Host() : nullptr;
    return host ? host->ShowController() : nullptr;
}

IktPresentationsRenderer* TktShowResource::Renderer() const {
    IktShowResourceDataHost* controller = ShowController();
    return controller ? controller->ResourceDataRenderer() : nullptr;
}

void TktShowResource::SetText(std::u16string& Field, std::u16string Value) {
    std::lock_guard lock(FLock);
    if (Field == Value)
        return;
    Field = std::move(Value);
    FResourceHashValid = false;
}

// Computes the hash on first use and keeps it until a change clears the flag. AssignTo calls this
// while it holds FLock, so the lock must be re-entrant.
uint32_t TktShowResource::ResourceHash() {
    std::lock_guard lock(FLock);
    if (!FResourceHashValid) {
        FResourceHash = FNVHashInit();
        UpdateResourceHash(FResourceHash);
        // Set last, so an exception from the update leaves the hash marked invalid.
        FResourceHashValid = true;
    }
    return FResourceHash;
}

// Works like ResourceHash but has a flag of its own: a text changed through SetText clears the
// resource hash alone, and the data hash stays cached.
uint32_t TktShowResource::DataHash() {
    std::lock_guard lock(FLock);
    if (!FDataHashValid) {
        FDataHash = FNVHashInit();
        UpdateDataHash(FDataHash);
        FDataHashValid = true;
    }
    return FDataHash;
}

void TktShowResource::InvalidateResourceHash() {
    std::lock_guard lock(FLock);
    FResourceHashValid = false;
}

void TktShowResource::InvalidateDataHash() {
    std::lock_guard lock(FLock);
    FDataHashValid = false;
}

// An empty text folds a fixed marker, so that "" and a missing field hash alike everywhere.
void TktShowResource::FoldText(const std::u16string& Text, uint32_t& Hash) {
    static constexpr uint8_t EmptyMarker[4] = {0xFF, 0xFF, 0x1F, 0x00};
    if (Text.empty())
        FNVHashUpdate(EmptyMarker, sizeof EmptyMarker, Hash);
    else
        FNVHashUpdate(Text, Hash);
}

std::shared_ptr<IEntityObj> TktShowResource::FindRow(IEntityObjList& List, std::u16string_view Table) {
    // Lists match rows by their table's name alone, so the entity needs no qualifier here.
    TEntityRef ref;
    TQueryEntity entity;
    entity.Init(ref, u"", Table);
    TEntityObjRef row;
    // A list without such a row gives null, which FindStoredRow uses to fall back from one table
    // to the other.
    return List.TryFind(entity, row) ? row : nullptr;
}

// FNV depends on the order of its input, so the sequence of fields is part of the value. AssignTo
// stores this hash, and a changed sequence would no longer agree with stored ones. The marker for
// empty texts keeps title "A" without an author apart from author "A" without a title.
void TktShowResource::UpdateResourceHash(uint32_t& Hash) {
    FoldText(Fuid, Hash);
    const auto type = static_cast<uint8_t>(FResourceType);
    FNVHashUpdate(&type, 1, Hash);
    for (const auto* text : {&FTitle, &FAuthor, &FCopyright, &FDescription, &FTags})
        FoldText(*text, Hash);
}

bool TktShowResource::OwnsContent(const TktShowResource* Resource) noexcept {
    return Resource && (Resource->FResourceType == TktShowResourceType::rtText ||
                        Resource->FResourceType == TktShowResourceType::rtShape);
}

void TktShowResource::Assign(const TktShowResource& Src) {
    if (&Src == this)
        return;
    // Both locks without waiting on one while holding the other: two resources assigned to each
    // other on two threads cannot deadlock.
    std::scoped_lock both(FLock, Src.FLock);
    // Fuid, FResourceType and FElement are not copied, so the target keeps its identity and its
    // place.
    FPrepared = Src.FPrepared;
    FTitle = Src.FTitle;
    FAuthor = Src.FAuthor;
    FCopyright = Src.FCopyright;
    FDescription = Src.FDescription;
    FTags = Src.FTags;
    FVendorID = Src.FVendorID;
    FLayoutRev = Src.FLayoutRev;
    FRevision = Src.FRevision;
    FResourceHashValid = false;
    FDataHashValid = false;
}

void TktShowResource::Assign(const std::shared_ptr<ITokenMap>& /*Tokens*/,
                             const std::shared_ptr<IDataSource>& /*DB*/,
                             const std::shared_ptr<IEntityObjList>& Src,
                             const std::vector<TFilePath>& /*MediaDirs*/) {
    if (!Src)
        return;
    std::lock_guard lock(FLock);
    bool fromMedia = false;
    // Raises an error before the first field is written if neither row is there, so such a failed
    // load leaves the metadata unchanged.
    const auto row = FindStoredRow(*Src, u"TktShowResource.Assign", fromMedia);
    const auto text = [&](std::u16string_view Name) { return row->GetByName(Name).AsStringOr(u""); };
    FTitle = text(u"title");
    FAuthor = text(u"author");
    FCopyright = text(u"copyright");
    FDescription = text(u"description");
    FTags = text(u"tags");
    // A document's resource row does not supply these three values; they then stay as they were.
    if (fromMedia) {
        FVendorID = row->GetByName(u"vendor_id").AsInt64Or(0);
        FLayoutRev = row->GetByName(u"layout_revision").AsInt64Or(0);
        FRevision = row->GetByName(u"revision").AsInt64Or(0);
    }
    FResourceHashValid = false;
    FDataHashValid = false;
    FPrepared = false;
}

// Prefers the resource row to the media row and reports through FromMedia which one it took. The
// result is not null, because a list with neither raises an error in the name of Method.
std::shared_ptr<IEntityObj> TktShowResource::FindStoredRow(IEntityObjList& List, std::u16string_view Method,
                                                           bool& FromMedia) {
    auto row = FindRow(List, PresDocumentMdl::resource_Name);
    FromMedia = !row;
    if (FromMedia)
        row = FindRow(List, MediaMdl::media_Name);
    if (!row)
        RaiseKTErrorCtxMsg(Method, u"The rows hold neither a resource nor a media row.");
    return row;
}

void TktShowResource::AssignTo(const std::shared_ptr<ITokenMap>& /*Tokens*/,
                               const std::shared_ptr<IDataSource>& /*DB*/,
                               const std::shared_ptr<IEntityObjList>& Dst, TktElementPainter* /*Painter*/) {
    if (!Dst)
        return;
    std::lock_guard lock(FLock);
    bool toMedia = false;
    const auto row = FindStoredRow(*Dst, u"TktShowResource.AssignTo", toMedia);
    // The row found decides the form: a media row gets the revisions and the media kind, a
    // resource row the hash and the resource type. A hash of 0xFFFFFFFF, for example, is stored as
    // -1.
    if (toMedia) {
        // A kind outside this range has no media counterpart and is stored as None, so the cast
        // below is made inside the range alone.
        const bool mediaKind =
            FResourceType >= TktShowResourceType::rtVideo && FResourceType <= TktShowResourceType::rtAudio;
        // rtVideo to rtAudio have the ordinals of the media kinds Video to Audio.
        const auto kind = mediaKind ? static_cast<TMediaKind>(FResourceType) : TMediaKind::None;
        row->GetByName(u"media_uid").SetAsString(Fuid);
        row->GetByName(u"layout_revision").SetAsInt64(FLayoutRev);
        row->GetByName(u"revision").SetAsInt64(FRevision);
        row->GetByName(u"media_type").SetAsInteger(TMediaKindHelper::FixedIndex(kind));
        row->GetByName(u"vendor_id").SetAsInt64(FVendorID);
    } else {
        // The hash is stored as the signed 32-bit integer of its bits.
        row->GetByName(u"resource_hash").SetAsInteger(static_cast<int32_t>(ResourceHash()));
        row->GetByName(u"resource_uid").SetAsString(Fuid);
        row->GetByName(u"resource_type").SetAsInteger(static_cast<int32_t>(FResourceType));
    }
    row->GetByName(u"title").SetAsString(FTitle);
    row->GetByName(u"author").SetAsString(FAuthor);
    row->GetByName(u"copyright").SetAsString(FCopyright);
    row->GetByName(u"description").SetAsString(FDescription);
    row->GetByName(u"tags").SetAsString(FTags);
}

void TktTextResource::Assign(const TktShowResource& Src) {
    TktShowResource::Assign(Src);
    // A source that is not a text gives just its metadata; FText and FPlainText then stay as they
    // are.
    if (const auto* text = dynamic_cast<const TktTextResource*>(&Src)) {
        FText.Assign(text->FText, false);
        FPlainText = text->FPlainText;
    }
}

// Handles the reset to defaults and nothing else: another attribute, or a value other than
// tssDefault, returns without a change.
void TktTextResource::SetAttribute(TaeAttributeVar Attrib, int32_t Value) {
    const bool everything = Attrib == TaeAttributeVar::avEverything;
    if ((!everything && Attrib != TaeAttributeVar::avEverythingExceptListStyles) ||
        Value != static_cast<int32_t>(TaeToggleStyleState::tssDefault))
        return;
    Lock();
    for (int32_t p = 0; p < FText.ParagraphCount(); ++p) {
        TaeRawParagraph& paragraph = FText.Paragraph(p);
        // The second argument is true for avEverythingExceptListStyles and false for avEverything.
        // The runs are reset in both cases.
        paragraph.ParagraphAttributes().SetAllDefaults(false, !everything);
        for (int32_t r = 0; r < paragraph.RunCount(); ++r)
            paragraph.RunAttributes(r)->SetAllDefault();
    }
    UnLock();
}

// Walks a copy of the plain text word by word. Apostrophes belong to words, so "Don't go" gives
// the ranges 0 to 5 and 6 to 8, end excluded. The dialog is asked about words the speller rejects,
// and a false answer sets Canceled, which ends the walk.
void TktTextResource::DoFullSpellCheck(IaeSpeller& Speller, IaeSpellerDialogCheck& DialogCheck,
                                       bool& Canceled) {
    Canceled = false;
    const std::u16string text = FText.TextPlain();
    const auto inWord = [](char16_t C) {
        return CharSetAlphaNumeric().Contains(C) || CharSetApostrophes().Contains(C);
    };
    size_t i = 0;
    while (i < text.size() && !Canceled) {
        while (i < text.size() && !inWord(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && inWord(text[i]))
            ++i;
        // No word character is left, as after a final full stop. Without this exit an empty word
        // would reach the speller.
        if (i == start)
            break;
        const std::u16string word = text.substr(start, i - start);
        std::u16string replacement;
        if (!Speller.IsWordCorrect(word))
            Canceled = !DialogCheck.CheckWord(word, replacement);
    }
}

namespace {

[[noreturn]] void RaiseNoResourceKind(size_t Kind) {
    throw TraceRaise(EKTException(
        Format(u"No show resource kind %d registered. Call RegisterShowResourceKinds at start-up.",
               {static_cast<int32_t>(Kind)})));
}

} // namespace

// A second call for the same kind replaces the factory, which is how a plain kind gets a class of
// its own.
void TktShowResourceKinds::Register(TktShowResourceType ResourceType, TktShowResourceFactory Factory) {
    const auto kind = static_cast<size_t>(ResourceType);
    // Must come before the array access. One comparison covers both ends, since a negative ordinal
    // becomes a huge size_t.
    if (kind >= KindCount)
        throw TraceRaise(
            EKTException(Format(u"Show resource kind %d does not exist", {static_cast<int32_t>(kind)})));
    FFactories[kind] = std::move(Factory);
}

std::unique_ptr<TktShowResource> TktShowResourceKinds::Create(TktShowResourceType ResourceType,
                                                              std::u16string UID) const {
    const auto kind = static_cast<size_t>(ResourceType);
    // An empty slot is refused like an unknown kind, so the caller gets the message with the
    // kind's number and not a failed call.
    if (kind >= KindCount || !FFactories[kind])
        RaiseNoResourceKind(kind);
    return FFactories[kind](std::move(UID));
}

void TktPresentationsLoader::RegisterResourceKind(TktShowResourceType ResourceType,
                                                  TktShowResourceFactory Factory) {
    KTServices::Get<TktShowResourceKinds>()->Register(ResourceType, std::move(Factory));
}

std::unique_ptr<TktShowResource> TktPresentationsLoader::CreateResource(TktShowResourceType ResourceType,
                                                                        std::u16string UID) {
    // Find is tested for null here, so a missing service raises the same message as a missing
    // kind.
    const auto kinds = KTServices::Find<TktShowResourceKinds>();
    if (!kinds)
        RaiseNoResourceKind(static_cast<size_t>(ResourceType));
    return kinds->Create(ResourceType, std::move(UID));
}

// Goes through CreateResource, so the kind must be registered. The caller owns the result, which
// keeps the address of Element; the element has to stay valid while the bars use it.
std::unique_ptr<TktShowResource> TktPresentationsLoader::CreateBlackBars(TktSlideElement& Element,
                                                                         TktShowResourceType ResourceType) {
    auto bars = CreateResource(ResourceType, u"BLACKBARS");
    bars->SetElement(&Element);
    return bars;
}

TktSlideElement* TktPresentationsLoader::CreateTextElement(TktSlideElementList& List, std::u16string UID) {
    return List.CreateElement(TktSlideElementType::etText, -1, std::move(UID));
}

void TktTextResource::SetTextFromBuilder(TaeTextBuilder& Builder) {
    FText.Assign(Builder.TextData(), false);
}

void TktSlideElement::InvalidateAutoSizeRevision() {
    // The int64_t makes the variant 64 bits wide, in line with the field type; a plain -2 would be
    // an int.
    SetStylePropertyValue(u"Text_Format", u"$revision$", TktFieldType::Int64, TVariant(int64_t{-2}));
}

std::shared_ptr<IktMsgHandle> TktShowResource::PrepareNotifyHandle() const {
    std::lock_guard lock(FLock);
    // The handle is held weakly, so this gives null once its owners have released it. The returned
    // pointer keeps it alive while the caller uses it.
    return FPrepareNotifyHandle.lock();
}

void TktShowResource::SetPrepareNotifyHandle(const std::shared_ptr<IktMsgHandle>& Value) {
    std::lock_guard lock(FLock);
    FPrepareNotifyHandle = Value;
}

// ---- Shared render data -----------------------------------------------------------------------

void TktShowResourceData::SetReady(bool Value) {
    // exchange returns the old value, so when several threads set true together, one of them sees
    // false and tells the host. Setting false, or true again, sends nothing.
    const bool becameReady = !FReady.exchange(Value) && Value;
    if (becameReady && FHost)
        FHost->ResourceDataReady(*this);
}

void TktShowResourceData::ResourceChanged(uint32_t Flags) {
    // Flags gather here until ResourceChangedDelay takes them: 1 followed by 4 leaves 5. A host is
    // also told of this change at once.
    FChangeFlags |= Flags;
    if (FHost)
        FHost->ResourceDataChanged(*this, Flags);
}

void TktShowResourceData::DoPlay(uint32_t Flags) {
    // Calls with this bit are counted, so that DoPause can tell whether another output is still
    // playing.
    if (Flags & 2)
        ++FOutputCount;
    Play(Flags);
}

void TktShowResourceData::DoPause(uint32_t Flags) {
    if (Flags & 2) {
        // Lowers the count without going below 0, even when threads pause together: a failed
        // exchange reloads count. Afterwards count holds the value before the decrease. With two
        // outputs the first pause sees 2 and returns, the second sees 1 and goes on to Pause.
        int32_t count = FOutputCount.load();
        while (count > 0 && !FOutputCount.compare_exchange_weak(count, count - 1)) {
        }
        if (count > 1)
            return; // another output still shows it
    }
    Pause(Flags);
}

void TktShowResourceData::Play(uint32_t /*Flags*/) {
    FPlaying = true;
}

void TktShowResourceData::Pause(uint32_t /*Flags*/) {
    FPlaying = false;
}

bool TktShowResourceData::Prepare(bool /*Force*/, TktSlideElement* /*Element*/,
                                  TktShowResource* /*Resource*/) {
    // The base class has nothing to load. FReady is written directly and not through SetReady, so
    // the host gets no ResourceDataReady call.
    FReady = true;
    FPrepared = true;
    return false;
}

void TktShowResourceData::UnPrepare() {
    {
        // The inner block ends this lock before StopAnimation, which therefore does not run under
        // it.
        std::lock_guard lock(FResourceLock);
        FTexture.reset();
        FPosterFrameTexture.reset();
    }
    FPrepared = false;
    StopAnimation();
}

// Drops the textures, which belong to the lost device. Unlike UnPrepare, it does not stop the
// animation.
void TktShowResourceData::DeviceLost() {
    FPrepared = false;
    std::lock_guard lock(FResourceLock);
    FTexture.reset();
    FPosterFrameTexture.reset();
}

std::shared_ptr<IktTexture> TktShowResourceData::GetTexture() {
    // The returned shared pointer keeps the texture alive for the caller, even if another thread
    // resets FTexture in the meantime.
    std::lock_guard lock(FResourceLock);
    return FTexture;
}

void TktShowResourceData::SetTexture(std::shared_ptr<IktTexture> Value) {
    std::lock_guard lock(FResourceLock);
    FTexture = std::move(Value);
}

std::shared_ptr<IktTexture> TktShowResourceData::GetPosterFrameTexture() {
    std::lock_guard lock(FResourceLock);
    return FPosterFrameTexture;
}

void TktShowResourceData::SetPosterFrameTexture(std::shared_ptr<IktTexture> Value) {
    std::lock_guard lock(FResourceLock);
    FPosterFrameTexture = std::move(Value);
}

void TktShowResourceData::SetPosterFrameAndTexture(std::shared_ptr<IktTexture> NewTexture) {
    Lock();
    // The destructor calls UnLock however the method is left, also by an exception.
    struct TUnlock {
        TktShowResourceData& Data;
        ~TUnlock() { Data.UnLock(); }
    } unlock{*this};
    SetPosterFrameTexture(std::move(NewTexture));
}

void TktShowResourceData::ClearPosterFrame() {
    std::lock_guard lock(FResourceLock);
    FPosterFrameTexture.reset();
}

// ---- Sharing ----------------------------------------------------------------------------------

IktShowResourceDataHost* TktShowResourceData::GetShowController() const {
    auto* owner = FOwner;
    return owner ? owner->Host() : nullptr;
}

// Copies the pointers under the owner's lock, so the caller can walk them without it. The copy
// does not keep the painters alive. Data without an owner gives an empty list.
std::vector<TktElementPainter*> TktShowResourceData::ElementPainterList() const {
    std::vector<TktElementPainter*> painters;
    auto* owner = FOwner;
    if (!owner)
        return painters;
    std::lock_guard<TktShowResourceDataList> lock(*owner);
    for (const auto& entry : FPainters)
        painters.push_back(entry.Painter);
    return painters;
}

// Enters a painter once and returns the number of painters, or 0 without an owner. A repeated call
// can change the painter's host, but a null host does not erase the stored one.
int32_t TktShowResourceData::AddPainter(TktElementPainter* Painter, IktShowResourceDataHost* PainterHost) {
    auto* owner = FOwner;
    if (!owner)
        return 0;
    std::lock_guard<TktShowResourceDataList> lock(*owner);
    auto it = std::find_if(FPainters.begin(), FPainters.end(), [&](auto& e) { return e.Painter == Painter; });
    if (it == FPainters.end())
        FPainters.push_back({Painter, PainterHost});
    else if (PainterHost)
        it->Host = PainterHost;
    return static_cast<int32_t>(FPainters.size());
}

int32_t TktShowResourceData::RemovePainter(TktElementPainter* Painter) {
    auto* owner = FOwner;
    if (!owner)
        return 0;
    // Holds the reference that the list gives up, so this object survives the locked block. The
    // count is a local for the same reason: after the hand-over to the collector the members may
    // be gone.
    std::shared_ptr<TktShowResourceData> retired;
    int32_t count;
    {
        std::lock_guard<TktShowResourceDataList> lock(*owner);
        std::erase_if(FPainters, [&](auto& e) { return e.Painter == Painter; });
        count = static_cast<int32_t>(FPainters.size());
        // RemoveResource gives null if the list does not hold this data; FOwner is then kept and
        // nothing is handed over.
        if (count == 0 && FAutoDestroy)
            retired = owner->RemoveResource(this);
        if (retired)
            FOwner = nullptr;
    }
    // Freed on the collector's thread: a render thread may still hold the data's texture.
    if (retired)
        TktGarbageCollector::Delete(std::move(retired));
    return count;
}

int32_t TktShowResourceData::PainterCount() const {
    auto* owner = FOwner;
    if (!owner)
        return 0;
    std::lock_guard<TktShowResourceDataList> lock(*owner);
    return static_cast<int32_t>(FPainters.size());
}

// For the owning list's host, one painter of its own is enough. Another host needs a painter here
// and the lowest index of the hosts: with indices 1 and 3, asking for 3 brings lowest down to 1
// and gives false, while asking for 1 gives true.
bool TktShowResourceData::IsMasterController(IktShowResourceDataHost* Host) const {
    auto* owner = FOwner;
    if (!owner || !Host)
        return false;
    std::lock_guard<TktShowResourceDataList> lock(*owner);
    int32_t lowest = Host->ResourceDataHostIndex();
    bool found = false;
    for (const auto& entry : FPainters) {
        // A painter entered without a host takes no part in the choice.
        if (!entry.Host)
            continue;
        if (Host == owner->Host() && entry.Host == Host)
            return true;
        if (entry.Host == Host)
            found = true;
        else
            lowest = std::min(lowest, entry.Host->ResourceDataHostIndex());
    }
    return found && lowest == Host->ResourceDataHostIndex();
}

void TktShowResourceData::Acquire() {
    std::lock_guard lock(FAcquireLock);
    ++FAquireCount;
}

void TktShowResourceData::Release() {
    std::lock_guard lock(FAcquireLock);
    // Compares the count before the decrease: going from 2 to 1 does nothing, going from 1 to 0
    // unprepares the data. FAcquireLock stays held meanwhile, so an Acquire on another thread
    // waits until the textures are dropped.
    if (FAquireCount-- == 1)
        UnPrepare();
}

int32_t TktShowResourceData::AquireCount() const {
    std::lock_guard lock(FAcquireLock);
    return FAquireCount;
}

// Takes the data away from its painters and its list. The list's lock is not held while the
// painters are called, so the loop works on a copy of the entries, and the real ones are cleared
// afterwards.
void TktShowResourceData::Detach() {
    StopAnimation();
    auto* owner = FOwner;
    if (!owner)
        return;
    std::shared_ptr<TktShowResourceData> self;
    std::vector<TPainterEntry> painters;
    {
        std::lock_guard<TktShowResourceDataList> lock(*owner);
        // Cleared before the loop, so that a painter leaving through RemovePainter does not retire
        // the data halfway.
        FAutoDestroy = false;
        painters = FPainters;
    }
    // A painter that has changed to other data since the copy was made is left alone.
    for (auto it = painters.rbegin(); it != painters.rend(); ++it)
        if (it->Painter->ResourceData().get() == this)
            it->Painter->SetResourceData(nullptr);
    {
        std::lock_guard<TktShowResourceDataList> lock(*owner);
        FPainters.clear();
        // self takes over the list's reference, which keeps this object alive up to the hand-over
        // below.
        self = owner->RemoveResource(this);
        FOwner = nullptr;
    }
    TktGarbageCollector::Delete(std::move(self));
}

TktShowResourceDataList::~TktShowResourceDataList() {
    std::lock_guard<TktCriticalSection> lock(FMonitor);
    // Data can outlive the list through other shared pointers. With FOwner null, its painter
    // methods return 0, false or an empty list and do not reach for the destroyed list.
    for (auto& data : FItems) {
        data->FOwner = nullptr;
        data->FPainters.clear();
    }
}

void TktShowResourceDataList::ForgetHost() {
    std::lock_guard<TktCriticalSection> lock(FMonitor);
    // The data hold host pointers of their own, so clearing FHost alone would leave them calling
    // the old host.
    for (auto& data : FItems)
        data->ForgetHost();
    FHost = nullptr;
}

IktShowResourceDataHost* TktShowResourceDataList::GetShowController() {
    std::lock_guard<TktCriticalSection> lock(FMonitor);
    return FHost;
}

IktPresentationsRenderer* TktShowResourceDataList::GetRenderer() {
    // GetShowController has left the monitor again before the host is called, so the host's code
    // does not run under it. GetContext works the same way.
    IktShowResourceDataHost* host = GetShowController();
    return host ? host->ResourceDataRenderer() : nullptr;
}

std::shared_ptr<IktContext> TktShowResourceDataList::GetContext() {
    IktShowResourceDataHost* host = GetShowController();
    return host ? host->ResourceDataContext() : nullptr;
}

void TktShowResourceDataList::Add(std::shared_ptr<TktShowResourceData> Data) {
    if (!Data)
        return;
    std::lock_guard<TktCriticalSection> lock(FMonitor);
    // Has to come before the push, because Data is empty after the move.
    Data->FOwner = this;
    FItems.push_back(std::move(Data));
}

std::shared_ptr<TktShowResourceData> TktShowResourceDataList::RemoveResource(TktShowResourceData* Data) {
    std::lock_guard<TktCriticalSection> lock(FMonitor);
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](auto& d) { return d.get() == Data; });
    if (it == FItems.end())
        return nullptr;
    // Moved out and returned, so the caller decides where the data is destroyed. FOwner is not
    // cleared here; RemovePainter and Detach do that themselves.
    auto removed = std::move(*it);
    FItems.erase(it);
    return removed;
}

void TktShowResourceDataList::DeviceLost() {
    std::lock_guard<TktCriticalSection> lock(FMonitor);
    // The base DeviceLost takes FResourceLock inside the monitor, so code that holds FResourceLock
    // must not wait for the monitor.
    for (auto& data : FItems)
        data->DeviceLost();
}

void TktShowResourceDataList::DeviceChanged() {
    std::lock_guard<TktCriticalSection> lock(FMonitor);
    for (auto& data : FItems)
        data->DeviceChanged();
}

int32_t TktShowResourceDataList::Count() {
    std::lock_guard<TktCriticalSection> lock(FMonitor);
    return static_cast<int32_t>(FItems.size());
}

std::shared_ptr<TktShowResourceData>
TktShowResourceDataList::GetResourceDataFromType(TktShowResourceType ResourceType) {
    std::lock_guard<TktCriticalSection> lock(FMonitor);
    // Add appends, so the data added first wins if several have this type.
    for (auto& data : FItems)
        if (data->ResourceType() == ResourceType)
            return data;
    return nullptr;
}

// Lets a painter join render data that is already in the list. False means that nothing matched,
// or that the element is a web element, and the painter is left unchanged.
bool TktShowResourceDataList::SetResourceData(TktElementPainter& Painter, uint32_t DataHash,
                                              IktShowResourceDataHost* PainterHost) {
    TktSlideElement* element = Painter.Element();
    if (element && element->ElementType() == TktSlideElementType::etWeb)
        return false;
    // Read before the monitor: the painter's style values take the model lock, which comes before
    // the monitor in the lock order.
    const bool strict =
        !Painter.Interactive() && !(element && element->ElementType() == TktSlideElementType::etFeed);
    // A match on the hot hash is enough by itself. On the ordinary data hash, a painter that is
    // interactive or shows a feed must also have the same MatchedUID.
    const auto matchedUID = Painter.MatchedUID();
    std::shared_ptr<TktShowResourceData> match;
    {
        std::lock_guard<TktCriticalSection> lock(FMonitor);
        for (auto& data : FItems)
            if (data->GetHotDataHash() == DataHash ||
                (data->DataHash() == DataHash && (strict || matchedUID == data->MatchedUID()))) {
                // The shared pointer keeps the match alive after the monitor is left, since the
                // painter is given it outside.
                match = data;
                break;
            }
    }
    if (!match)
        return false;
    Painter.SetResourceData(std::move(match), PainterHost);
    return true;
}

uint32_t TktShowResourceDataList::ResourceChangedDelay() {
    // The host is told after the monitor is left: it takes its model lock, which comes before the
    // monitor in the lock order.
    std::vector<std::pair<std::shared_ptr<TktShowResourceData>, uint32_t>> changed;
    IktShowResourceDataHost* host;
    {
        std::lock_guard<TktCriticalSection> lock(FMonitor);
        host = FHost;
        // Data without pending flags is passed over. The copied pointers keep the changed ones
        // alive while the host is called below.
        for (auto& data : FItems)
            if (const uint32_t flags = data->TakeChangeFlags())
                changed.emplace_back(data, flags);
    }
    uint32_t all = 0;
    for (auto& [data, flags] : changed) {
        // The result joins the flags of all changes: 1 from one data and 4 from another give 5. It
        // is complete even without a host.
        all |= flags;
        if (host)
            host->ResourceDataChanged(*data, flags);
    }
    return all;
}

// Compares the sum of the frame numbers with the last one. Frames 10 and 7 give 17; with
// AnimationCounter 2 and LastFrameSum 17 the frame can be skipped. When the first moves to 11, the
// sum 18 is stored and the answer is false.
bool TktShowResourceDataList::CanSkipFrameRender(int64_t AnimationCounter, int64_t& LastFrameSum) {
    int64_t sum = 0;
    int64_t counted = 0;
    {
        std::lock_guard<TktCriticalSection> lock(FMonitor);
        for (auto& data : FItems) {
            if (!data->AnimationStarted())
                continue;
            const int32_t frame = data->GetFrameCounter();
            if (frame <= 0)
                return false; // that data cannot tell
            ++counted;
            sum += frame;
        }
    }
    // A count that differs from AnimationCounter means that the sum does not cover the animations
    // the caller knows of. LastFrameSum then stays as it was, as it does when a frame number is 0
    // or less.
    if (counted == 0 || counted != AnimationCounter)
        return false;
    if (sum == LastFrameSum)
        return true;
    LastFrameSum = sum;
    return false;
}
