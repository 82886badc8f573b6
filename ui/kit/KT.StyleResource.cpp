/*
 * Loads style documents into a book and resolves style names to colours and pictures. The book
 * keeps one layout per resource name, with one child per interface colour; below that, a resource
 * may hold one object per state. A lookup therefore goes from name to colour to state, and then
 * through forwards to a brush or picture. TktStyleResource caches a raw pointer into the book and
 * compares the book's revision and the interface colour before each use, so whatever replaces
 * objects in the book has to raise the revision.
 */
#include "ui/kit/KT.StyleResource.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.StyleData.h"

#include <nlohmann/json.hpp>

namespace {

[[noreturn]] void RaiseStyle(std::u16string_view Details) {
    throw TraceRaise(
        EKTException(ComposeMessage(u"TktStyleBook.LoadFromJson", u"Invalid style document", Details)));
}

// "#AARRGGBB" (or "#RRGGBB", opaque).
TAlphaColor ParseColor(const std::string& Text, const std::u16string& Name) {
    // Checked in full first, because std::stoul would accept a sign or stop at a bad character.
    const bool ok = (Text.size() == 9 || Text.size() == 7) && Text[0] == '#' &&
                    Text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok)
        RaiseStyle(Name + u": colour \"" + KTStr::FromUTF8(Text) + u"\"");
    const auto value = static_cast<TAlphaColor>(std::stoul(Text.substr(1), nullptr, 16));
    // "#FF0000" becomes 0xFFFF0000, while "#80FF0000" keeps its own alpha.
    return Text.size() == 7 ? 0xFF000000u | value : value;
}

constexpr int MaxDepth = 16; // a style nests two levels; anything deeper is not ours

// The first matching key decides the kind, in the order color, lookup, image, and other keys
// beside it are not read. An object with none of them is a layout whose members are read as
// children.
std::shared_ptr<TktStyleObject> ReadObject(const nlohmann::json& Node, std::u16string Name, int Depth) {
    if (!Node.is_object())
        RaiseStyle(Name + u": not an object");
    if (Depth > MaxDepth)
        RaiseStyle(Name + u": nested too deeply");
    auto object = std::make_shared<TktStyleObject>();
    object->StyleName = Name;
    if (const auto it = Node.find("color"); it != Node.end()) {
        object->Kind = TktStyleObject::TKind::Brush;
        // A colour that is not a string is passed on as empty text, so ParseColor raises the error
        // with the resource's name.
        object->Color = ParseColor(it->is_string() ? it->get<std::string>() : std::string(), Name);
    } else if (const auto it = Node.find("lookup"); it != Node.end() && it->is_string()) {
        object->Kind = TktStyleObject::TKind::Forward;
        object->Lookup = KTStr::FromUTF8(it->get<std::string>());
        // The forward is a resource of its own that looks up the target name.
        object->Forward = std::make_shared<TktStyleResourceObject>();
        object->Forward->SetName(Name);
        object->Forward->SetStyleLookup(object->Lookup);
        object->Forward->AddToResourcePool();
    } else if (const auto it = Node.find("image"); it != Node.end() && it->is_string()) {
        object->Kind = TktStyleObject::TKind::Picture;
        object->PictureName = KTStr::FromUTF8(it->get<std::string>());
    } else {
        // A lookup or image that is not a string also lands here as a child, and raises unless it
        // is an object.
        for (const auto& [key, child] : Node.items())
            object->Children.push_back(ReadObject(child, KTStr::FromUTF8(key), Depth + 1));
    }
    return object;
}

} // namespace

// Names must match exactly. The returned pointer belongs to Children and lives only as long as the
// child does.
const TktStyleObject* TktStyleObject::FindChildByStyleName(std::u16string_view Name) const {
    for (const auto& child : Children)
        if (child->StyleName == Name)
            return child.get();
    return nullptr;
}

void TktStyleBook::LoadFromJson(std::string_view Json, const std::u16string& InterfaceColorName) {
    // Parsing without exceptions gives a discarded value on bad syntax, which is then reported
    // like any other invalid document.
    const auto document = nlohmann::json::parse(Json, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        RaiseStyle(u"not a JSON object");
    // Read everything first, so that a faulty document changes nothing.
    std::vector<std::pair<std::u16string, std::shared_ptr<TktStyleObject>>> read;
    for (const auto& [key, node] : document.items())
        read.emplace_back(KTStr::FromUTF8(key), ReadObject(node, InterfaceColorName, 1));
    // Loading "light" and then "dark" leaves two children under each shared name. Loading "light"
    // again replaces only the light child, and names absent from the new document keep what they
    // had.
    for (auto& [name, object] : read) {
        auto& layout = FResources[name];
        if (!layout) {
            layout = std::make_shared<TktStyleObject>();
            layout->StyleName = name;
        }
        std::erase_if(layout->Children, [&](const auto& c) { return c->StyleName == InterfaceColorName; });
        layout->Children.push_back(std::move(object));
    }
    // Tells each TktStyleResource to drop its pointer, since the erased children may be among
    // those cached.
    ++FRevision;
}

const TktStyleObject* TktStyleBook::FindStyleResource(std::u16string_view Lookup) const {
    const auto it = FResources.find(Lookup);
    return it == FResources.end() ? nullptr : it->second.get();
}

std::vector<std::u16string> TktStyleBook::MissingRequiredNames(std::u16string_view InterfaceColorName) const {
    std::vector<std::u16string> missing;
    for (const char16_t* name : StyleRequiredNames) {
        const TktStyleObject* layout = FindStyleResource(name);
        // A name known only for another interface colour counts as missing too.
        if (!layout || !layout->FindChildByStyleName(InterfaceColorName))
            missing.emplace_back(name);
    }
    return missing;
}

bool TktStyleBook::FirstReportOfMissing(std::u16string_view Lookup) const {
    // emplace reports true only for a new entry, so each name is logged once. Clear does not empty
    // this set.
    return FReportedMissing.emplace(Lookup).second;
}

void TktStyleBook::Clear() {
    FResources.clear();
    ++FRevision;
}

TktStyleBook& ApplicationStyleBook() {
    // Services stay installed while the interface runs.
    return *KTServices::FindOrInstall<TktStyleBook>([] {
        auto book = std::make_shared<TktStyleBook>();
        book->LoadFromJson(LightStyleJson, u"light");
        book->LoadFromJson(DarkStyleJson, u"dark");
        for (const char16_t* color : {u"light", u"dark"})
            for (const std::u16string& name : book->MissingRequiredNames(color))
                KTLog::WarningFmt(u"TktStyleBook", u"The %s style lacks \"%s\"", {color, name});
        return book;
    });
}

TktStyleResource::TktStyleResource(std::u16string Lookup, std::u16string State)
    : FStyleLookup(std::move(Lookup)), FStyleState(std::move(State)) {}

const TktStyleObject* TktStyleResource::FindInterfaceColorResource(std::u16string_view Lookup) {
    const TktStyleBook& book = ApplicationStyleBook();
    const TktStyleObject* object = book.FindStyleResource(Lookup);
    if (!object && !Lookup.empty() && book.FirstReportOfMissing(Lookup))
        KTLog::WarningFmt(u"TktStyleResource", u"The style holds no \"%s\": it reads as colour 0", {Lookup});
    // Only a layout is divided by interface colour; without a child for the current colour the
    // layout itself is the answer.
    if (!object || object->Kind != TktStyleObject::TKind::Layout)
        return object;
    const TktStyleObject* child = object->FindChildByStyleName(GetInterfaceColorName());
    return child ? child : object;
}

const TktStyleObject* TktStyleResource::FindStyleObject(std::u16string_view Lookup,
                                                        std::u16string_view State) {
    if (Lookup.empty())
        return nullptr;
    const TktStyleObject* res = FindInterfaceColorResource(Lookup);
    if (!res || res->Kind != TktStyleObject::TKind::Layout || State.empty())
        return res;
    // Tries ever more general states until one exists: "hotdown" goes to "hot" and then "normal",
    // "hotselected" to "selected", "hot" and then "normal", any other state straight to "normal".
    // When "normal" is missing too, the loop ends and the layout itself is returned, which gives
    // colour 0.
    std::u16string_view name = State;
    const TktStyleObject* child = res->FindChildByStyleName(name);
    while (!child) {
        if (name == u"hotdown")
            name = u"hot";
        else if (name == u"hotselected")
            name = u"selected";
        else if (name == u"selected" && State == u"hotselected")
            name = u"hot";
        else if (name == u"normal")
            break;
        else
            name = u"normal";
        child = res->FindChildByStyleName(name);
    }
    return child ? child : res;
}

namespace {

// Forwards followed on this thread right now: a loop in the style ends instead of recursing.
thread_local int ForwardDepth = 0;

// Counts one followed forward for the lifetime of the object, so the depth drops again on every
// way out. Copying is barred because a copy would decrement without having incremented.
class TForwardStep {
public:
    TForwardStep() { ++ForwardDepth; }
    ~TForwardStep() { --ForwardDepth; }
    TForwardStep(const TForwardStep&) = delete;
    TForwardStep& operator=(const TForwardStep&) = delete;
    static bool TooDeep() { return ForwardDepth >= TktStyleResource::MaxForwards; }
};

} // namespace

const TktStyleObject* TktStyleResource::GetObjectBrush(const TktStyleObject* Object) {
    if (!Object)
        return nullptr;
    if (Object->Kind == TktStyleObject::TKind::Brush)
        return Object;
    // The depth is tested before a step is taken. Two forwards pointing at each other end here
    // with null after MaxForwards steps, and the colour reads as 0.
    if (Object->Kind != TktStyleObject::TKind::Forward || !Object->Forward || TForwardStep::TooDeep())
        return nullptr;
    // Must live until the nested Brush call returns, as that call comes back into this function
    // for the next forward.
    TForwardStep step;
    return Object->Forward->StyleResource().Brush();
}

TAlphaColor TktStyleResource::GetObjectColor(const TktStyleObject* Object) {
    const TktStyleObject* brush = GetObjectBrush(Object);
    return brush ? brush->Color : 0;
}

const TktStyleObject* TktStyleResource::GetObjectPictureHelper(const TktStyleObject* Object) {
    if (!Object)
        return nullptr;
    if (Object->Kind == TktStyleObject::TKind::Picture)
        return Object;
    if (Object->Kind != TktStyleObject::TKind::Forward || !Object->Forward || TForwardStep::TooDeep())
        return nullptr;
    TForwardStep step;
    // Resolves the forward's target and calls itself on it, so a chain of forwards ends at its
    // picture; a brush at the end gives null.
    return GetObjectPictureHelper(Object->Forward->StyleResource().StyleResourceItem());
}

void TktStyleResourceObject::SetName(const std::u16string& Name) {
    FStyleName = Name;
}

TAlphaColor TktStyleResource::GetColor(std::u16string_view StyleLookup, std::u16string_view StyleState) {
    return GetObjectColor(FindStyleObject(StyleLookup, StyleState));
}

TAlphaColor TktStyleResource::GetColor(std::u16string_view StyleLookup, TktStyleState StyleState) {
    // The enum value is the index, so StyleStateNames must keep the order of TktStyleState.
    return GetColor(StyleLookup, StyleStateNames[static_cast<int>(StyleState)]);
}

void TktStyleResource::SetStyleLookup(const std::u16string& Value) {
    if (Value == FStyleLookup)
        return;
    FStyleLookup = Value;
    // Clearing both the item and the remembered name forces a new search, which waits until the
    // item is next asked for.
    FItem = nullptr;
    FLastStyleLookup.clear();
    DoChanged();
}

void TktStyleResource::DoChanged() {
    if (OnChanged)
        OnChanged(*this);
}

void TktStyleResource::UpdateStyleResourceItem() {
    // A new book or interface colour drops what was found; a lookup that found nothing is not
    // searched again until its name changes.
    const uint64_t revision = ApplicationStyleBook().Revision();
    std::u16string color = GetInterfaceColorName();
    if (revision != FResolvedRevision || color != FResolvedColor) {
        if (FItem)
            FLastStyleLookup.clear();
        FItem = nullptr;
        FResolvedRevision = revision;
        FResolvedColor = std::move(color);
    }
    if (FItem || FStyleLookup.empty() || FStyleLookup == FLastStyleLookup)
        return;
    // Remembered before the search, so that a miss is recorded as well as a find.
    FLastStyleLookup = FStyleLookup;
    const TktStyleObject* found = FindStyleObject(FStyleLookup, FStyleState);
    // A layout has no colour or picture of its own, so ending on one counts as finding nothing.
    FItem = found && found->Kind != TktStyleObject::TKind::Layout ? found : nullptr;
}

const TktStyleObject* TktStyleResource::StyleResourceItem() {
    UpdateStyleResourceItem();
    return FItem;
}

TAlphaColor TktStyleResource::Color() {
    return GetObjectColor(StyleResourceItem());
}

const TktStyleObject* TktStyleResource::Brush() {
    return GetObjectBrush(StyleResourceItem());
}

void TktStyleResource::DoStyleChanged() {
    // Keeps the rule of UpdateStyleResourceItem: only a name that had been found is searched
    // again, a remembered miss stays.
    if (FItem)
        FLastStyleLookup.clear();
    FItem = nullptr;
}

std::u16string TktStyleResource::PictureName() {
    const TktStyleObject* picture = GetObjectPictureHelper(StyleResourceItem());
    return picture ? picture->PictureName : std::u16string();
}

TktStyleStates TktStyleResource::ValidStates() {
    // The mask is worked out once per lookup name and then reused.
    if (FStyleLookup.empty() || FStyleLookup == FLastStyleStateLookup)
        return FValidStates;
    FLastStyleStateLookup = FStyleLookup;
    FValidStates = 0;
    const TktStyleObject* res = FindInterfaceColorResource(FStyleLookup);
    if (res && res->Kind == TktStyleObject::TKind::Layout)
        for (int state = 0; state < 6; ++state)
            if (res->FindChildByStyleName(StyleStateNames[state]))
                FValidStates |= TktStyleStates(1u << state);
    return FValidStates;
}
