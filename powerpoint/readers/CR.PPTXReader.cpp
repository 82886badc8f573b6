/*
 * Reads a zipped presentation by searching its XML as text. Open empties the reader and then
 * either takes in the entries it accepts, when no file types are given, or leaves each part to be
 * fetched by Part on first use; FParts holds what was read. LoadSlides finds the presentation part
 * and fills FSlides and FSlideParts side by side, and LoadSlideText and StripAnimations go by
 * those part names. StripAnimations edits the held parts in memory, and SaveFileTo writes them
 * out.
 */
#include "powerpoint/readers/CR.PPTXReader.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "powerpoint/readers/KT.XMLUtils.h"
#include "powerpoint/zip/KT.OOXPartName.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

using KTStr::FromUTF8;
using KTStr::ToUTF8;

namespace {

const std::u16string CorePart = u"docProps/core.xml";
const std::u16string PresentationPart = u"ppt/presentation.xml";
const std::u16string PackageRels = u"_rels/.rels";
const std::u16string ContentTypesPart = u"[Content_Types].xml";

// A name that stays inside the package when written out: relative, "/" separated, no "." or ".."
// segment, no empty segment, no NUL or backslash.
bool SafeEntryName(std::u16string_view Name) {
    if (Name.empty() || Name.front() == u'/' ||
        Name.find_first_of(std::u16string_view(u"\\\0:", 3)) != std::u16string_view::npos)
        return false;
    size_t start = 0;
    // Running up to and including the size makes a trailing slash show as an empty last segment,
    // so a/ is refused, while a/b ends with start at 4, past its size of 3.
    while (start <= Name.size()) {
        const size_t slash = std::min(Name.find(u'/', start), Name.size());
        const std::u16string_view segment = Name.substr(start, slash - start);
        if (segment.empty() || segment == u"." || segment == u"..")
            return false;
        start = slash + 1;
    }
    return true;
}

// Text must be a whole decimal number that fits 32 bits: empty text, 12a, a leading space or plus
// sign and an overflow all fail, and so does a non-ASCII character, which becomes a question mark.
// Raise picks between an exception and Default.
int32_t IntegerOr(std::u16string_view Text, int32_t Default, bool Raise) {
    std::string ascii;
    for (const char16_t c : Text)
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    int32_t value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ascii.empty() || error != std::errc() || end != ascii.data() + ascii.size()) {
        if (Raise)
            throw TraceRaise(EConvertError(u"'" + std::u16string(Text) + u"' is not a valid integer value"));
        return Default;
    }
    return value;
}

template <typename TChar>
constexpr TChar QuoteChars[] = {'"', '\'', 0};

template <typename TChar>
bool IsWordChar(TChar C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

template <typename TChar>
bool IsSpace(TChar C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

template <typename TChar>
bool Continues(std::basic_string_view<TChar> Text, size_t Pos, std::u16string_view What) {
    if (Pos > Text.size() || Text.size() - Pos < What.size())
        return false;
    for (size_t i = 0; i < What.size(); ++i)
        if (static_cast<char16_t>(Text[Pos + i]) != What[i])
            return false;
    return true;
}

template <typename TChar>
bool Equals(std::basic_string_view<TChar> Text, std::u16string_view What) {
    return Text.size() == What.size() && Continues(Text, 0, What);
}

// The value of ` Name="..."` or ` Name='...'` inside one tag's text; false when absent.
template <typename TChar>
bool QuotedAttribute(std::basic_string_view<TChar> Tag, std::u16string_view Name,
                     std::basic_string<TChar>& Value) {
    // The name must follow white space, so Id is not found inside rId, and the equals sign and the
    // quote must follow it directly. The value is returned as it stands; callers decode entities
    // where they need to.
    for (size_t i = 1; i + Name.size() + 2 < Tag.size(); ++i) {
        if (!IsSpace(Tag[i - 1]) || !Continues(Tag, i, Name) || Tag[i + Name.size()] != '=')
            continue;
        const TChar quote = Tag[i + Name.size() + 1];
        if (quote != '"' && quote != '\'')
            continue;
        const size_t start = i + Name.size() + 2;
        const size_t end = Tag.find_first_of(std::basic_string_view<TChar>(QuoteChars<TChar>), start);
        if (end == Tag.npos)
            return false;
        Value = Tag.substr(start, end - start);
        return true;
    }
    return false;
}

// Whether the slide's root element (any prefix) says show="0" or show="false": the first element
// named sld decides, so the scan ends there.
template <typename TChar>
bool SlideHidden(std::basic_string_view<TChar> Text) {
    // For p:sld the name starts after the colon, and the word test after sld keeps out
    // p:sldLayout. Without a show attribute the slide is visible. The text may be raw UTF-8, as
    // the names compared are ASCII.
    for (size_t i = Text.find('<'); i != Text.npos; i = Text.find('<', i + 1)) {
        size_t name = i + 1;
        size_t j = name;
        while (j < Text.size() && IsWordChar(Text[j]))
            ++j;
        if (j < Text.size() && Text[j] == ':')
            name = j + 1;
        if (!Continues(Text, name, u"sld") || (name + 3 < Text.size() && IsWordChar(Text[name + 3])))
            continue;
        const size_t end = Text.find('>', name);
        std::basic_string<TChar> show;
        return QuotedAttribute(Text.substr(i, end == Text.npos ? Text.npos : end - i), u"show", show) &&
               (Equals<TChar>(show, u"0") || Equals<TChar>(show, u"false"));
    }
    return false;
}

std::u16string Trimmed(std::u16string_view Text) {
    size_t start = 0, end = Text.size();
    while (start < end && Text[start] <= u' ')
        ++start;
    while (end > start && Text[end - 1] <= u' ')
        --end;
    return std::u16string(Text.substr(start, end - start));
}

// A relationships part indexed once: each internal relationship's id to its type and its target
// resolved against the folder of the part it belongs to. Values are decoded; a target that names
// no part of the package is left out.
struct TRelationship {
    std::u16string Type, Target;
};

std::map<std::u16string, TRelationship> IndexRelationships(std::u16string_view Text,
                                                           std::u16string_view Folder) {
    std::map<std::u16string, TRelationship> index;
    constexpr std::u16string_view open = u"<Relationship";
    for (size_t i = Text.find(open); i != std::u16string_view::npos; i = Text.find(open, i + 1)) {
        const size_t after = i + open.size();
        // The search also hits the enclosing Relationships element; the letter after the match
        // gives it away.
        if (after < Text.size() && IsWordChar(Text[after]))
            continue;
        const size_t end = Text.find(u'>', i);
        const std::u16string_view tag =
            Text.substr(i, end == std::u16string_view::npos ? Text.npos : end - i + 1);
        std::u16string id, target, type, mode;
        if (!QuotedAttribute(tag, u"Id", id) || !QuotedAttribute(tag, u"Target", target) || target.empty())
            continue;
        if (QuotedAttribute(tag, u"TargetMode", mode) && mode == u"External")
            continue;
        QuotedAttribute(tag, u"Type", type);
        std::optional<std::u16string> resolved =
            KTOOXPartName::ResolveTarget(Folder, KTXMLUtils::DecodeEntities(target));
        // emplace keeps the first relationship when an id occurs twice.
        if (resolved && !resolved->empty())
            index.emplace(KTXMLUtils::DecodeEntities(id),
                          TRelationship{KTXMLUtils::DecodeEntities(type), std::move(*resolved)});
    }
    return index;
}

} // namespace

TktPPTXReader::~TktPPTXReader() {
    CloseFile();
}

void TktPPTXReader::CloseFile() {
    FFileName.clear();
    FZip.Close();
    FParts.clear();
    FMissing.clear();
    FLeftOut.clear();
    FLeftOutIndex.clear();
    FSlideParts.clear();
    FTotalSize = 0;
}

// Reads one entry into FParts if it fits both the cap for an entry and what is left of the total.
// The inner min keeps the subtraction from going below zero: once the total is used up the budget
// is 0. A refused entry is put in FLeftOut once, with its index, so SaveFileTo can copy it from
// the file.
void TktPPTXReader::Hold(const std::u16string& Name, int64_t Index) {
    const size_t budget = FMaxTotalSize - std::min(FTotalSize, FMaxTotalSize);
    std::string bytes;
    if (!FZip.ReadWithin(Index, std::min(FMaxEntrySize, budget), bytes)) {
        if (FLeftOutIndex.emplace(Name, Index).second)
            FLeftOut.push_back(Name);
        return;
    }
    FTotalSize += bytes.size();
    FParts[Name] = std::move(bytes);
}

// Folder entries, links and names SafeEntryName refuses are passed over, so they appear neither in
// FParts nor in FLeftOut. A name's position in the list serves as the entry's index.
void TktPPTXReader::ReadEntries() {
    const std::vector<std::u16string> names = FZip.Names();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::u16string& name = names[i];
        if (!name.ends_with(u'/') && SafeEntryName(name) && !FZip.IsLink(static_cast<int64_t>(i)))
            Hold(name, static_cast<int64_t>(i));
    }
}

// Returns a held part, or reads it now if Wanted is set and the reader was opened for chosen file
// types. With no file types given, ReadEntries has already been through the package, so a miss is
// final. FMissing remembers failed names, which saves a second search.
const std::string* TktPPTXReader::Part(const std::u16string& Name, bool Wanted) {
    if (const auto found = FParts.find(Name); found != FParts.end())
        return &found->second;
    if (!Wanted || FFileTypes.Empty() || !FZip.Active() || FMissing.contains(Name) ||
        FLeftOutIndex.contains(Name))
        return nullptr;
    const int64_t index = SafeEntryName(Name) ? FZip.Find(Name) : -1;
    try {
        if (index >= 0 && !FZip.IsLink(index))
            Hold(Name, index);
    } catch (const Exception&) {
        // A part that cannot be read counts as absent.
    }
    if (const auto found = FParts.find(Name); found != FParts.end())
        return &found->second;
    FMissing.insert(Name);
    return nullptr;
}

std::u16string TktPPTXReader::PartText(const std::u16string& Name, bool Wanted) {
    const std::string* bytes = Part(Name, Wanted);
    return bytes == nullptr ? std::u16string() : FromUTF8(*bytes);
}

bool TktPPTXReader::Wants(TktPPTXReaderFileType Type) const {
    return FFileTypes.Empty() || FFileTypes.Contains(Type);
}

std::u16string TktPPTXReader::PackagePart(std::initializer_list<std::u16string_view> ContentTypes,
                                          std::u16string_view RelationshipTypeEnd,
                                          const std::u16string& Default, bool Wanted) {
    // As the package's own reader finds them: by the content types (the last override of one of
    // those types); then by the package's relationship of that type; then at the usual name. The
    // first of them the package holds is the part.
    std::vector<std::u16string> candidates;
    // The content types and the package relationships are read with Wanted set, whatever types the
    // caller chose, as the part is located through them.
    const std::u16string types = PartText(ContentTypesPart, true);
    constexpr std::u16string_view open = u"<Override";
    std::u16string last;
    for (size_t i = types.find(open); i != std::u16string::npos; i = types.find(open, i + 1)) {
        const size_t end = types.find(u'>', i);
        const std::u16string_view tag = std::u16string_view(types).substr(
            i, end == std::u16string::npos ? std::u16string::npos : end - i + 1);
        std::u16string name, type;
        if (QuotedAttribute(tag, u"PartName", name) && QuotedAttribute(tag, u"ContentType", type) &&
            std::find(ContentTypes.begin(), ContentTypes.end(), KTXMLUtils::DecodeEntities(type)) !=
                ContentTypes.end())
            last = KTOOXPartName::WithoutLeadingSlash(KTXMLUtils::DecodeEntities(name));
    }
    if (!last.empty())
        candidates.push_back(last);
    // The map is sorted by id as text, so with two matching relationships rId10 is taken before
    // rId2.
    for (const auto& [id, relationship] : IndexRelationships(PartText(PackageRels, true), u""))
        if (relationship.Type.ends_with(RelationshipTypeEnd)) {
            candidates.push_back(relationship.Target);
            break;
        }
    for (const std::u16string& candidate : candidates)
        if (Part(candidate, Wanted) != nullptr)
            return candidate;
    // Returned without a check; a caller that then asks for its text gets an empty string if it is
    // absent.
    return Default;
}

template <typename TOpen>
void TktPPTXReader::Open(const std::u16string& Name, TktPPTXReaderFileTypes FileTypes, TOpen OpenZip) {
    // CloseFile clears FFileName and FParts, so it has to come before the new name is set.
    // FFileTypes must be set before anything calls Part, which decides by it whether to read on
    // demand.
    CloseFile();
    FFileName = Name;
    FFileTypes = FileTypes;
    try {
        OpenZip();
        if (FileTypes.Empty())
            ReadEntries();
    } catch (const Exception&) {
        // An unreadable package leaves the reader without data.
        FZip.Close();
        FParts.clear();
        FLeftOut.clear();
        FLeftOutIndex.clear();
    }
    FSlidesLoaded = false;
    FSlideTextLoaded = false;
    FSlides.clear();
    const size_t slash = Name.rfind(u'/');
    std::u16string title = Name.substr(slash == std::u16string::npos ? 0 : slash + 1);
    const size_t dot = title.rfind(u'.');
    if (dot != std::u16string::npos)
        title.erase(dot);
    FTitle = title;
    ReadCoreProperties();
}

// The author is read whatever file types were chosen, since the lookups here pass Wanted as true;
// with no such part or element it stays empty.
void TktPPTXReader::ReadCoreProperties() {
    FAuthor.clear();
    std::u16string author;
    if (KTXMLUtils::GetElementText(
            u"dc:creator",
            PartText(PackagePart({u"application/vnd.openxmlformats-package.core-properties+xml"},
                                 u"/core-properties", CorePart, true),
                     true),
            author))
        FAuthor = KTXMLUtils::DecodeEntities(author);
}

// Returns true even when the package could not be read, because Open catches the exception; such a
// reader simply holds no parts.
bool TktPPTXReader::OpenFile(const std::u16string& XMLPackagedName, TktPPTXReaderFileTypes FileTypes) {
    Open(XMLPackagedName, FileTypes, [&] { FZip.OpenFile(XMLPackagedName); });
    return true;
}

bool TktPPTXReader::OpenBytes(std::vector<uint8_t> Bytes, const std::u16string& Name,
                              TktPPTXReaderFileTypes FileTypes) {
    Open(Name, FileTypes, [&] { FZip.OpenBytes(std::move(Bytes)); });
    return true;
}

// Does its work once per opened file. An exception on the way, from too many slides or a bad id,
// leaves FSlidesLoaded false, so a later call starts afresh.
void TktPPTXReader::LoadSlides() {
    if (FSlidesLoaded || !Active())
        return;
    const bool presentationWanted = Wants(TktPPTXReaderFileType::pptFTPres);
    const std::u16string main =
        PackagePart({u"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
                     u"application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
                     u"application/vnd.openxmlformats-officedocument.presentationml.template.main+xml"},
                    u"/officeDocument", PresentationPart, presentationWanted);
    const std::u16string presentation = PartText(main, presentationWanted);
    if (!presentation.empty()) {
        FWidth = FHeight = 0;
        std::u16string value;
        size_t pos = 0;
        if (KTXMLUtils::GetTagAttribute(u"p:sldSz", u"cx", presentation, value, pos))
            FWidth = IntegerOr(value, 0, false);
        pos = 0;
        if (KTXMLUtils::GetTagAttribute(u"p:sldSz", u"cy", presentation, value, pos))
            FHeight = IntegerOr(value, 0, false);
    }
    std::vector<std::u16string> ids, rids;
    std::u16string value;
    const auto collect = [&](std::u16string_view Attribute, std::vector<std::u16string>& Values) {
        for (size_t pos = 0; KTXMLUtils::GetTagAttribute(u"p:sldId", Attribute, presentation, value, pos);) {
            if (Values.size() == MaxSlideCount)
                throw TraceRaise(
                    EktPPReaderError(Format(u"\"%s\" lists more than %d slides, more than are read",
                                            {FFileName, static_cast<int>(MaxSlideCount)})));
            Values.push_back(KTXMLUtils::DecodeEntities(value));
        }
    };
    collect(u"id", ids);
    collect(u"r:id", rids);
    FSlides.clear();
    FSlideParts.clear();
    // Ids and relationship ids are paired by position; if their counts differ the pairing is
    // unknown and the list stays empty.
    if (ids.size() == rids.size())
        for (size_t i = 0; i < ids.size(); ++i) {
            auto slide = std::make_unique<TktPPSlide>();
            // A slide without a readable id is an error, whereas a bad width or height above just
            // becomes 0.
            slide->ID = IntegerOr(ids[i], 0, true);
            slide->RID = rids[i];
            FSlides.push_back(std::move(slide));
        }
    const bool slidesWanted = Wants(TktPPTXReaderFileType::pptFTSlides);
    const auto rels = IndexRelationships(PartText(KTOOXPartName::RelationshipsOf(main), slidesWanted),
                                         KTOOXPartName::FolderOf(main));
    for (const auto& slide : FSlides) {
        const auto found = rels.find(slide->RID);
        // An unresolved relationship adds an empty name, because FSlideParts must keep one entry
        // for each slide; LoadSlideText indexes both lists with the same i.
        FSlideParts.push_back(found == rels.end() ? std::u16string() : found->second.Target);
        const std::string* part =
            FSlideParts.back().empty() ? nullptr : Part(FSlideParts.back(), slidesWanted);
        // A slide whose part cannot be had stays visible.
        if (part != nullptr)
            slide->Hidden = SlideHidden(std::string_view(*part));
    }
    FSlidesLoaded = true;
}

// Joins the a:t texts of each slide, one per line, and trims the ends. Slides without a part or
// with an empty one are skipped and keep the empty text they were created with.
void TktPPTXReader::LoadSlideText() {
    if (FSlideTextLoaded)
        return;
    LoadSlides();
    for (size_t i = 0; i < FSlides.size(); ++i) {
        if (FSlideParts[i].empty())
            continue;
        const std::string* text = Part(FSlideParts[i], Wants(TktPPTXReaderFileType::pptFTSlides));
        if (text == nullptr || text->empty())
            continue;
        // Only the texts found are converted from UTF-8, not the whole part.
        std::u16string lines;
        std::string value;
        for (size_t pos = 1; KTXMLUtils::GetElementText(u"a:t", *text, value, pos);)
            lines += KTXMLUtils::DecodeEntities(FromUTF8(value)) + u"\r\n";
        FSlides[i]->Text = Trimmed(lines);
    }
    FSlideTextLoaded = true;
}

// Edits slide parts held in FParts; nothing reaches the disk before SaveFileTo. LoadSlides comes
// first because it fills FSlideParts and, when parts are fetched on demand, can bring them into
// FParts.
void TktPPTXReader::StripAnimations() {
    LoadSlides();
    for (const std::u16string& part : FSlideParts) {
        const auto found = part.empty() ? FParts.end() : FParts.find(part);
        if (found == FParts.end() || found->second.empty())
            continue;
        std::u16string text = FromUTF8(found->second);
        text = KTXMLUtils::RemoveElements(text, u"p:transition", false);
        text = KTXMLUtils::RemoveElements(text, u"p:childTnLst", true);
        text = KTXMLUtils::RemoveElements(text, u"p:bldLst", true);
        found->second = ToUTF8(text);
    }
}

// Writes beside the target and renames at the end, so a failure leaves an existing output file as
// it was. The copy contains the entries in FParts and FLeftOut and no others.
void TktPPTXReader::SaveFileTo(const std::u16string& OutputXMLPackageName) {
    const std::string output = ToUTF8(OutputXMLPackageName);
    const std::string temporary = output + ".tmp";
    int code = 0;
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
        throw TraceRaise(EktOOXZipError(u"Cannot create " + FromUTF8(temporary)));
    const auto fail = [&](const std::u16string& Message) {
        // zip_discard frees the archive without writing; it is needed after a failed zip_close
        // too, which leaves the archive open. The lambda ends in a throw, so code after a call to
        // fail does not run.
        zip_discard(archive);
        ::unlink(temporary.c_str());
        throw TraceRaise(EktOOXZipError(Message));
    };
    for (const auto& [name, bytes] : FParts) {
        // The last argument 0 means libzip neither copies nor frees the bytes, so FParts must not
        // change until zip_close has read them.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (source == nullptr || zip_file_add(archive, ToUTF8(name).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes the source over on success alone, so after a failure it is freed
            // here; null is allowed.
            zip_source_free(source);
            fail(u"Cannot add " + name);
        }
    }
    // The entries too large to hold stream from the file while the copy is written.
    for (const std::u16string& name : FLeftOut)
        if (!FZip.CopyEntryTo(FLeftOutIndex.at(name), archive, ToUTF8(name)))
            fail(u"Cannot add " + name);
    // The entries are read and written here, not in the loops above, so an error such as a full
    // disk appears at this point, and FZip must still be open.
    if (zip_close(archive) != 0)
        fail(u"Cannot write " + FromUTF8(temporary));
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw TraceRaise(EktOOXZipError(u"Cannot rename to " + OutputXMLPackageName));
    }
}
