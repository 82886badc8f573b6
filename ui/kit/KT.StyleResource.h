#pragma once
// Style resources: colours and pictures of the application style, found by dotted lookup name
// ("kt.window.bk2.clr"), the interface colour and a style state. Free of the toolkit: widgets
// read colours (ARGB) and picture names from here.
//
// A resource has one of three shapes, nested in either order: a plain object (a colour, a
// picture name, or a forward to another lookup name), a layout whose children are named "light"
// and "dark", and a layout whose children are named by style state. A missing state child falls
// back: hotdown to hot, hotselected to selected to hot, everything to normal, and when normal is
// missing too, to the layout itself. A lookup the style does not hold reads colour 0 and is
// logged, once per name. StyleRequiredNames lists what every document must hold.
//
// The style book is a service loaded from one JSON document per interface colour; each loaded
// document becomes the "light" or "dark" child of every name it holds.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

enum class TktStyleState : uint8_t { Normal, Hot, HotDown, HotSelected, Selected, Focused };
using TktStyleStates = uint8_t; // one bit per state, 1 << ordinal

inline constexpr const char16_t* StyleStateNames[] = {u"normal",      u"hot",      u"hotdown",
                                                      u"hotselected", u"selected", u"focused"};

using TAlphaColor = uint32_t;

class TktStyleResourceObject;

struct TktStyleObject {
    enum class TKind : uint8_t { Layout, Brush, Forward, Picture };
    TKind Kind = TKind::Layout;
    std::u16string StyleName;
    TAlphaColor Color = 0; // Brush
    std::u16string Lookup; // Forward: the lookup it resolves in the state of its own name
    std::shared_ptr<TktStyleResourceObject> Forward;       // Forward: resolves Lookup with its own cache
    std::u16string PictureName;                            // Picture: "collection/image"
    std::vector<std::shared_ptr<TktStyleObject>> Children; // Layout, in order

    const TktStyleObject* FindChildByStyleName(std::u16string_view Name) const;
};

// The names the kit reads and every style document must hold.
inline constexpr const char16_t* StyleRequiredNames[] = {
    u"kt.window.bk0.clr",           u"kt.window.bk1.clr",
    u"kt.window.bk2.clr",           u"kt.window.border.clr",
    u"kt.window.text.clr",          u"kt.window.disabled.text.clr",
    u"kt.window.placeholder.clr",   u"kt.highlight.clr",
    u"kt.highlight.text.clr",       u"kt.selection.clr",
    u"kt.selection.text.clr",       u"kt.focusring.clr",
    u"kt.button.fill.clr",          u"kt.button.border.clr",
    u"kt.button.text.clr",          u"kt.button.bk.clr",
    u"kt.button.disabled.fill.clr", u"kt.button.disabled.border.clr",
    u"kt.button.disabled.text.clr", u"kt.button.default.border.clr",
    u"kt.buttonbar.bk.clr",         u"kt.popup.bk.clr",
    u"kt.popup.border.clr",
};

class TktStyleBook {
public:
    // Reads one interface colour's document ("light" or "dark"); raises EKTException naming the
    // fault on a document that is not an object of resources. Bumps Revision.
    void LoadFromJson(std::string_view Json, const std::u16string& InterfaceColorName);
    const TktStyleObject* FindStyleResource(std::u16string_view Lookup) const;
    // The required names the document of an interface colour lacks.
    std::vector<std::u16string> MissingRequiredNames(std::u16string_view InterfaceColorName) const;
    // True the first time a missing Lookup is reported, so that it is logged once.
    bool FirstReportOfMissing(std::u16string_view Lookup) const;
    // Changes whenever the book changes, so that resources drop what they found.
    uint64_t Revision() const noexcept { return FRevision; }
    void Clear();

private:
    std::map<std::u16string, std::shared_ptr<TktStyleObject>, std::less<>> FResources;
    mutable std::set<std::u16string, std::less<>> FReportedMissing; // main thread, as the book
    uint64_t FRevision = 1;
};

// The application's book: the installed service; made from the built-in light and dark
// documents on first use.
TktStyleBook& ApplicationStyleBook();

class TktStyleResource {
public:
    TktStyleResource() = default;
    explicit TktStyleResource(std::u16string Lookup, std::u16string State = {});

    std::function<void(TktStyleResource&)> OnChanged;

    const std::u16string& StyleLookup() const { return FStyleLookup; }
    void SetStyleLookup(const std::u16string& Value);
    const std::u16string& StyleState() const { return FStyleState; }
    void SetStyleState(const std::u16string& Value) { FStyleState = Value; }

    TAlphaColor Color();
    // The brush object found (through forwards); nullptr for none.
    const TktStyleObject* Brush();
    // "collection/image" of a picture resource, empty when it names none.
    std::u16string PictureName();
    // The style changed or the interface colour switched: the next read resolves again (a
    // lookup that found nothing is not searched again). Fires nothing.
    void DoStyleChanged();
    TktStyleStates ValidStates();
    const TktStyleObject* StyleResourceItem();

    // Resolves on every call: for occasional reads such as a form's background.
    static TAlphaColor GetColor(std::u16string_view StyleLookup, std::u16string_view StyleState);
    static TAlphaColor GetColor(std::u16string_view StyleLookup, TktStyleState StyleState);
    static const TktStyleObject* FindInterfaceColorResource(std::u16string_view Lookup);
    static const TktStyleObject* FindStyleObject(std::u16string_view Lookup, std::u16string_view State);
    // Reading a found object: a brush gives its colour, a forward what its own resource finds
    // (at most MaxForwards forwards deep: a style whose forwards loop reads 0 / nothing).
    static TAlphaColor GetObjectColor(const TktStyleObject* Object);
    static const TktStyleObject* GetObjectBrush(const TktStyleObject* Object);
    // The picture object (Kind Picture) found through forwards; nullptr for none.
    static const TktStyleObject* GetObjectPictureHelper(const TktStyleObject* Object);
    static constexpr int MaxForwards = 16;

protected:
    virtual void DoChanged();

private:
    void UpdateStyleResourceItem();

    const TktStyleObject* FItem = nullptr;
    std::u16string FStyleLookup;
    std::u16string FStyleState;
    std::u16string FLastStyleLookup;
    std::u16string FLastStyleStateLookup;
    TktStyleStates FValidStates = 0;
    // What the item was resolved under: the book's revision and the interface colour.
    uint64_t FResolvedRevision = 0;
    std::u16string FResolvedColor;
};

// A style object that forwards to another lookup: its inner resource resolves that lookup in
// the state named by the object's own style name, and keeps what it found.
class TktStyleResourceObject {
public:
    const std::u16string& StyleLookup() const { return FStyleResource.StyleLookup(); }
    void SetStyleLookup(const std::u16string& Value) { FStyleResource.SetStyleLookup(Value); }
    TktStyleResource& StyleResource() { return FStyleResource; }
    const std::u16string& StyleName() const { return FStyleName; }
    void SetName(const std::u16string& Name);
    // Joining the style: the inner resource resolves in the state of the object's name.
    void AddToResourcePool() { FStyleResource.SetStyleState(FStyleName); }

private:
    std::u16string FStyleName;
    TktStyleResource FStyleResource;
};
