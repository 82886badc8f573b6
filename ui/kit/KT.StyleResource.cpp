#include "ui/kit/KT.StyleResource.h"

#include "base/core/KT.Exceptions.h"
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
    const bool ok = (Text.size() == 9 || Text.size() == 7) && Text[0] == '#' &&
                    Text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok)
        RaiseStyle(Name + u": colour \"" + KTStr::FromUTF8(Text) + u"\"");
    const auto value = static_cast<TAlphaColor>(std::stoul(Text.substr(1), nullptr, 16));
    return Text.size() == 7 ? 0xFF000000u | value : value;
}

constexpr int MaxDepth = 16; // a style nests two levels; anything deeper is not ours

std::shared_ptr<TktStyleObject> ReadObject(const nlohmann::json& Node, std::u16string Name, int Depth) {
    if (!Node.is_object())
        RaiseStyle(Name + u": not an object");
    if (Depth > MaxDepth)
        RaiseStyle(Name + u": nested too deeply");
    auto object = std::make_shared<TktStyleObject>();
    object->StyleName = Name;
    if (const auto it = Node.find("color"); it != Node.end()) {
        object->Kind = TktStyleObject::TKind::Brush;
        object->Color = ParseColor(it->is_string() ? it->get<std::string>() : std::string(), Name);
    } else if (const auto it = Node.find("lookup"); it != Node.end() && it->is_string()) {
        object->Kind = TktStyleObject::TKind::Forward;
        object->Lookup = KTStr::FromUTF8(it->get<std::string>());
    } else if (const auto it = Node.find("image"); it != Node.end() && it->is_string()) {
        object->Kind = TktStyleObject::TKind::Picture;
        object->PictureName = KTStr::FromUTF8(it->get<std::string>());
    } else {
        for (const auto& [key, child] : Node.items())
            object->Children.push_back(ReadObject(child, KTStr::FromUTF8(key), Depth + 1));
    }
    return object;
}

} // namespace

const TktStyleObject* TktStyleObject::FindChild(std::u16string_view Name) const {
    for (const auto& child : Children)
        if (child->StyleName == Name)
            return child.get();
    return nullptr;
}

void TktStyleBook::LoadFromJson(std::string_view Json, const std::u16string& InterfaceColorName) {
    const auto document = nlohmann::json::parse(Json, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        RaiseStyle(u"not a JSON object");
    // Read everything first, so that a faulty document changes nothing.
    std::vector<std::pair<std::u16string, std::shared_ptr<TktStyleObject>>> read;
    for (const auto& [key, node] : document.items())
        read.emplace_back(KTStr::FromUTF8(key), ReadObject(node, InterfaceColorName, 1));
    for (auto& [name, object] : read) {
        auto& layout = FResources[name];
        if (!layout) {
            layout = std::make_shared<TktStyleObject>();
            layout->StyleName = name;
        }
        std::erase_if(layout->Children, [&](const auto& c) { return c->StyleName == InterfaceColorName; });
        layout->Children.push_back(std::move(object));
    }
    ++FRevision;
}

const TktStyleObject* TktStyleBook::FindStyleResource(std::u16string_view Lookup) const {
    const auto it = FResources.find(Lookup);
    return it == FResources.end() ? nullptr : it->second.get();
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
        return book;
    });
}

TktStyleResource::TktStyleResource(std::u16string Lookup, std::u16string State)
    : FStyleLookup(std::move(Lookup)), FStyleState(std::move(State)) {}

const TktStyleObject* TktStyleResource::FindInterfaceColorResource(std::u16string_view Lookup) {
    const TktStyleObject* object = ApplicationStyleBook().FindStyleResource(Lookup);
    if (!object || object->Kind != TktStyleObject::TKind::Layout)
        return object;
    const TktStyleObject* child = object->FindChild(GetInterfaceColorName());
    return child ? child : object;
}

const TktStyleObject* TktStyleResource::FindStyleObject(std::u16string_view Lookup,
                                                        std::u16string_view State) {
    if (Lookup.empty())
        return nullptr;
    const TktStyleObject* res = FindInterfaceColorResource(Lookup);
    if (!res || res->Kind != TktStyleObject::TKind::Layout || State.empty())
        return res;
    std::u16string_view name = State;
    const TktStyleObject* child = res->FindChild(name);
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
        child = res->FindChild(name);
    }
    return child ? child : res;
}

namespace {

TAlphaColor ObjectColor(const TktStyleObject* Object) {
    if (!Object)
        return 0;
    if (Object->Kind == TktStyleObject::TKind::Brush)
        return Object->Color;
    if (Object->Kind == TktStyleObject::TKind::Forward) // resolved in the state of its own name
        return TktStyleResource::GetColor(Object->Lookup, Object->StyleName);
    return 0;
}

} // namespace

TAlphaColor TktStyleResource::GetColor(std::u16string_view StyleLookup, std::u16string_view StyleState) {
    return ObjectColor(FindStyleObject(StyleLookup, StyleState));
}

TAlphaColor TktStyleResource::GetColor(std::u16string_view StyleLookup, TktStyleState StyleState) {
    return GetColor(StyleLookup, StyleStateNames[static_cast<int>(StyleState)]);
}

void TktStyleResource::SetStyleLookup(const std::u16string& Value) {
    if (Value == FStyleLookup)
        return;
    FStyleLookup = Value;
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
    FLastStyleLookup = FStyleLookup;
    const TktStyleObject* found = FindStyleObject(FStyleLookup, FStyleState);
    FItem = found && found->Kind != TktStyleObject::TKind::Layout ? found : nullptr;
}

const TktStyleObject* TktStyleResource::StyleResourceItem() {
    UpdateStyleResourceItem();
    return FItem;
}

TAlphaColor TktStyleResource::Color() {
    return ObjectColor(StyleResourceItem());
}

std::u16string TktStyleResource::PictureName() {
    const TktStyleObject* item = StyleResourceItem();
    if (!item)
        return {};
    if (item->Kind == TktStyleObject::TKind::Picture)
        return item->PictureName;
    if (item->Kind == TktStyleObject::TKind::Forward) {
        const TktStyleObject* target = FindStyleObject(item->Lookup, item->StyleName);
        return target && target->Kind == TktStyleObject::TKind::Picture ? target->PictureName
                                                                        : std::u16string();
    }
    return {};
}

TktStyleStates TktStyleResource::ValidStates() {
    if (FStyleLookup.empty() || FStyleLookup == FLastStyleStateLookup)
        return FValidStates;
    FLastStyleStateLookup = FStyleLookup;
    FValidStates = 0;
    const TktStyleObject* res = FindInterfaceColorResource(FStyleLookup);
    if (res && res->Kind == TktStyleObject::TKind::Layout)
        for (int state = 0; state < 6; ++state)
            if (res->FindChild(StyleStateNames[state]))
                FValidStates |= TktStyleStates(1u << state);
    return FValidStates;
}
