#include "powerpoint/readers/CR.PPTXReader.h"

#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "powerpoint/readers/KT.XMLUtils.h"

#include <unistd.h>
#include <zip.h>

#include <charconv>
#include <cstdio>

using KTStr::FromUTF8;
using KTStr::ToUTF8;

namespace {

const std::u16string CorePart = u"docProps/core.xml";
const std::u16string PresentationPart = u"ppt/presentation.xml";
const std::u16string PresentationRels = u"ppt/_rels/presentation.xml.rels";

// A name that stays inside the package when written out: relative, "/" separated, no "." or ".."
// segment, no empty segment, no NUL or backslash.
bool SafeEntryName(std::u16string_view Name) {
    if (Name.empty() || Name.front() == u'/' ||
        Name.find_first_of(std::u16string_view(u"\\\0:", 3)) != std::u16string_view::npos)
        return false;
    size_t start = 0;
    while (start <= Name.size()) {
        const size_t slash = std::min(Name.find(u'/', start), Name.size());
        const std::u16string_view segment = Name.substr(start, slash - start);
        if (segment.empty() || segment == u"." || segment == u"..")
            return false;
        start = slash + 1;
    }
    return true;
}

bool WantedSlidePart(std::u16string_view Name) {
    constexpr std::u16string_view prefix = u"ppt/slides/slide";
    return Name.starts_with(prefix) && Name.ends_with(u".xml") &&
           Name.find(u'/', prefix.size()) == std::u16string_view::npos;
}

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

bool IsWordChar(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_';
}

bool IsSpace(char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n';
}

// The value of ` Name="..."` or ` Name='...'` inside one tag's text; false when absent.
bool QuotedAttribute(std::u16string_view Tag, std::u16string_view Name, std::u16string& Value) {
    for (size_t i = 1; i + Name.size() + 2 < Tag.size(); ++i) {
        if (!IsSpace(Tag[i - 1]) || Tag.substr(i, Name.size()) != Name || Tag[i + Name.size()] != u'=')
            continue;
        const char16_t quote = Tag[i + Name.size() + 1];
        if (quote != u'"' && quote != u'\'')
            continue;
        const size_t start = i + Name.size() + 2;
        const size_t end = Tag.find_first_of(u"\"'", start);
        if (end == std::u16string_view::npos)
            return false;
        Value = Tag.substr(start, end - start);
        return true;
    }
    return false;
}

// Whether the slide's root element (any prefix) says show="0" or show="false".
bool SlideHidden(std::u16string_view Text) {
    for (size_t i = Text.find(u'<'); i != std::u16string_view::npos; i = Text.find(u'<', i + 1)) {
        size_t name = i + 1;
        size_t j = name;
        while (j < Text.size() && IsWordChar(Text[j]))
            ++j;
        if (j < Text.size() && Text[j] == u':')
            name = j + 1;
        if (Text.substr(name, 3) != u"sld" || (name + 3 < Text.size() && IsWordChar(Text[name + 3])))
            continue;
        const size_t end = Text.find(u'>', name);
        std::u16string show;
        if (QuotedAttribute(Text.substr(i, end == std::u16string_view::npos ? Text.npos : end - i), u"show",
                            show) &&
            (show == u"0" || show == u"false"))
            return true;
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

} // namespace

TktPPTXReader::~TktPPTXReader() {
    CloseFile();
}

void TktPPTXReader::CloseFile() {
    FFileName.clear();
    FParts.clear();
}

void TktPPTXReader::ReadEntries(TktOOXZip& Zip, TktPPTXReaderFileTypes FileTypes) {
    const std::vector<std::u16string> names = Zip.Names();
    size_t total = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::u16string& name = names[i];
        const bool wanted =
            FileTypes.Empty() || name == CorePart ||
            (FileTypes.Contains(TktPPTXReaderFileType::pptFTPres) && name == PresentationPart) ||
            (FileTypes.Contains(TktPPTXReaderFileType::pptFTSlides) &&
             (name == PresentationRels || WantedSlidePart(name)));
        if (!wanted || name.ends_with(u'/') || !SafeEntryName(name) || Zip.IsLink(static_cast<int64_t>(i)))
            continue;
        const std::vector<uint8_t> bytes = Zip.Read(static_cast<int64_t>(i));
        total += bytes.size();
        if (total > MaxTotalSize)
            throw TraceRaise(EktOOXZipError(u"Package too large"));
        FParts[name].assign(bytes.begin(), bytes.end());
    }
}

bool TktPPTXReader::OpenFile(const std::u16string& XMLPackagedName, TktPPTXReaderFileTypes FileTypes) {
    CloseFile();
    FFileName = XMLPackagedName;
    try {
        TktOOXZip zip;
        zip.OpenFile(XMLPackagedName);
        ReadEntries(zip, FileTypes);
    } catch (const Exception&) {
        // An unreadable package leaves the reader without data.
        FParts.clear();
    }
    FSlidesLoaded = false;
    FSlideTextLoaded = false;
    FSlides.clear();
    const size_t slash = XMLPackagedName.rfind(u'/');
    std::u16string title = XMLPackagedName.substr(slash == std::u16string::npos ? 0 : slash + 1);
    const size_t dot = title.rfind(u'.');
    if (dot != std::u16string::npos)
        title.erase(dot);
    FTitle = title;
    FAuthor.clear();
    std::u16string author;
    if (KTXMLUtils::GetElementText(u"dc:creator", PartText(CorePart), author))
        FAuthor = author;
    return true;
}

std::u16string TktPPTXReader::PartText(const std::u16string& Name) const {
    const auto found = FParts.find(Name);
    return found == FParts.end() ? std::u16string() : KTStr::FromUTF8(found->second);
}

void TktPPTXReader::SetPartText(const std::u16string& Name, const std::u16string& Text) {
    FParts[Name] = KTStr::ToUTF8(Text);
}

std::u16string TktPPTXReader::SlideTarget(const std::u16string& RelsText, const std::u16string& RID) const {
    constexpr std::u16string_view open = u"<Relationship";
    for (size_t i = RelsText.find(open); i != std::u16string::npos; i = RelsText.find(open, i + 1)) {
        const size_t after = i + open.size();
        if (after < RelsText.size() && IsWordChar(RelsText[after]))
            continue;
        const size_t end = RelsText.find(u'>', i);
        const std::u16string_view tag = std::u16string_view(RelsText).substr(
            i, end == std::u16string::npos ? std::u16string::npos : end - i + 1);
        std::u16string id, target;
        if (QuotedAttribute(tag, u"Id", id) && id == RID && QuotedAttribute(tag, u"Target", target) &&
            !target.empty())
            return target;
    }
    return {};
}

void TktPPTXReader::LoadSlides() {
    if (FSlidesLoaded || !Active())
        return;
    const std::u16string presentation = PartText(PresentationPart);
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
    for (size_t pos = 0; KTXMLUtils::GetTagAttribute(u"p:sldId", u"id", presentation, value, pos);)
        ids.push_back(value);
    for (size_t pos = 0; KTXMLUtils::GetTagAttribute(u"p:sldId", u"r:id", presentation, value, pos);)
        rids.push_back(value);
    FSlides.clear();
    if (ids.size() == rids.size())
        for (size_t i = 0; i < ids.size(); ++i) {
            auto slide = std::make_unique<TktPPSlide>();
            slide->ID = IntegerOr(ids[i], 0, true);
            slide->RID = rids[i];
            FSlides.push_back(std::move(slide));
        }
    const std::u16string rels = PartText(PresentationRels);
    for (const auto& slide : FSlides) {
        const std::u16string target = SlideTarget(rels, slide->RID);
        if (!target.empty())
            slide->Hidden = SlideHidden(PartText(u"ppt/" + target));
    }
    FSlidesLoaded = true;
}

void TktPPTXReader::LoadSlideText() {
    if (FSlideTextLoaded)
        return;
    LoadSlides();
    const std::u16string rels = PartText(PresentationRels);
    if (rels.empty())
        return;
    for (const auto& slide : FSlides) {
        const std::u16string target = SlideTarget(rels, slide->RID);
        if (target.empty())
            continue;
        const std::u16string text = PartText(u"ppt/" + target);
        if (text.empty())
            continue;
        std::u16string lines, value;
        for (size_t pos = 1; KTXMLUtils::GetElementText(u"a:t", text, value, pos);)
            lines += value + u"\r\n";
        slide->Text = Trimmed(lines);
    }
    FSlideTextLoaded = true;
}

void TktPPTXReader::StripAnimations() {
    LoadSlides();
    const std::u16string rels = PartText(PresentationRels);
    for (const auto& slide : FSlides) {
        const std::u16string target = SlideTarget(rels, slide->RID);
        if (target.empty())
            continue;
        const std::u16string part = u"ppt/" + target;
        std::u16string text = PartText(part);
        if (text.empty())
            continue;
        text = KTXMLUtils::RemoveElements(text, u"p:transition", false);
        text = KTXMLUtils::RemoveElements(text, u"p:childTnLst", true);
        text = KTXMLUtils::RemoveElements(text, u"p:bldLst", true);
        SetPartText(part, text);
    }
}

void TktPPTXReader::SaveFileTo(const std::u16string& OutputXMLPackageName) {
    const std::string output = KTStr::ToUTF8(OutputXMLPackageName);
    const std::string temporary = output + ".tmp";
    int code = 0;
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
        throw TraceRaise(EktOOXZipError(u"Cannot create " + FromUTF8(temporary)));
    for (const auto& [name, bytes] : FParts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (source == nullptr ||
            zip_file_add(archive, KTStr::ToUTF8(name).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            ::unlink(temporary.c_str());
            throw TraceRaise(EktOOXZipError(u"Cannot add " + name));
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        ::unlink(temporary.c_str());
        throw TraceRaise(EktOOXZipError(u"Cannot write " + FromUTF8(temporary)));
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw TraceRaise(EktOOXZipError(u"Cannot rename to " + OutputXMLPackageName));
    }
}
