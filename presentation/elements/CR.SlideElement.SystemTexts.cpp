// Texts the system writes into theme elements: what comes next on the fold-back output, the
// nursery number and the song's copyright line. Text is measured and drawn at the same point size
// (a template style's "Font_Size" share of the output height, in points at 72 / 96), so a line
// that was measured to fit is drawn where it fits.
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "richtext/builder/KT.AdvEditTextBuilder.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::u16string StyleSection(int32_t TextStyle) {
    const std::string n = std::to_string(TextStyle);
    return u"Text_Style_" + std::u16string(n.begin(), n.end());
}

std::vector<std::u16string> SplitLines(const std::u16string& Text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = Text.find(u"\r\n", start);
        lines.push_back(Text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            return lines;
        start = end + 2;
    }
}

std::u16string JoinLines(const std::vector<std::u16string>& Lines, size_t Count) {
    std::u16string text;
    for (size_t i = 0; i < Lines.size() && i < Count; ++i)
        text += (i ? u"\r\n" : u"") + Lines[i];
    return text;
}

double RoundTo6(double Value) {
    return std::round(Value * 1e6) / 1e6;
}

} // namespace

std::u16string TktSlideElement::FormatTimeLeft(int64_t Ticks) {
    if (Ticks < 0)
        Ticks = 0;
    const int64_t s = Ticks / 10000000;
    const int64_t sec = s - (Ticks / 600000000) * 60;
    const int64_t min = (s - sec) / 60 - ((s - sec) / 3600) * 60;
    const int64_t hours = (s - min * 60 - sec) / 3600;
    char text[80]; // room for any three 64-bit numbers
    if (hours <= 0)
        std::snprintf(text, sizeof text, "%lld:%.2lld", static_cast<long long>(min),
                      static_cast<long long>(sec));
    else
        std::snprintf(text, sizeof text, "%lld:%.2lld:%.2lld", static_cast<long long>(hours),
                      static_cast<long long>(min), static_cast<long long>(sec));
    return {text, text + std::char_traits<char>::length(text)};
}

std::u16string TktSlideElement::WrapTextToWidth(const std::u16string& Text, float Width,
                                                const std::u16string& FontName, float SizePt) const {
    IktElementHost* host = Host();
    if (!host || !host->HasTextMeasure())
        return Text;
    const auto fits = [&](const std::u16string& Line) {
        return host->MeasureText(Line, FontName, SizePt, false, false, false).X <= Width;
    };
    std::vector<std::u16string> wrapped;
    for (const std::u16string& paragraph : SplitLines(Text)) {
        // Greedy by words; a word wider than the line keeps a line of its own.
        std::u16string line;
        size_t pos = 0;
        while (pos <= paragraph.size()) {
            const size_t space = paragraph.find(u' ', pos);
            const std::u16string word =
                paragraph.substr(pos, space == std::u16string::npos ? std::u16string::npos : space - pos);
            const std::u16string candidate = line.empty() ? word : line + u" " + word;
            if (line.empty() || fits(candidate)) {
                line = candidate;
            } else {
                wrapped.push_back(line);
                line = word;
            }
            if (space == std::u16string::npos)
                break;
            pos = space + 1;
        }
        wrapped.push_back(line);
    }
    return JoinLines(wrapped, wrapped.size());
}

void TktSlideElement::UpdateFoldBackNextItem(const std::u16string& NextItem, int64_t DurationLeft) {
    FFoldBackDurationLeft = DurationLeft;
    auto* resource = dynamic_cast<TktTextResource*>(ForegroundResource());
    if (Fuid != u"NEXT_SLIDE" || !resource || Hidden())
        return;
    BeginUpdate();
    IktElementHost* host = Host();
    std::u16string text = NextItem;
    const float w = static_cast<float>(ScreenDims().Round().Right - ScreenDims().Round().Left);
    const float h = host ? std::round(host->OutputSize().Y) : ScreenDims().Height;
    const std::u16string section = StyleSection(400);
    const std::u16string font = GetStylePropertyValue(section, u"Font_Name", TVariant(u"Arial")).VUString();
    const double fontSize = KTVar::ToDouble(GetStylePropertyValue(section, u"Font_Size", TVariant(0.05)));
    // Measured at the point size the text is drawn with.
    const float sizePt = TextStylePointSize(h, fontSize);
    const int64_t lineCount = host ? host->GlobalStyleInt(u"NextLine_Attributes", u"Line_Count", 1) : 1;
    if (lineCount > 1) {
        const std::u16string first = SplitLines(text).front();
        if (first != SplitLines(WrapTextToWidth(text, w, font, sizePt)).front()) {
            // A first line too wide for one line flows as one paragraph.
            std::u16string flowed;
            for (const std::u16string& line : SplitLines(text))
                flowed += (flowed.empty() ? u"" : u" ") + line;
            text = flowed;
        }
    }
    text = JoinLines(SplitLines(WrapTextToWidth(text, w, font, sizePt)), lineCount > 1 ? 2 : 1);
    if (!text.empty() && DurationLeft != 0)
        text += u" in " + FormatTimeLeft(DurationLeft);
    if (text != FLastSlideNextItem) {
        SetNextItemText(*resource, text);
        AddMasterOverride(TktMasterOverrideFlag::mofText);
        UnPrepared();
        Changed();
        FLastSlideNextItem = text;
    }
    EndUpdate();
}

void TktSlideElement::FitToText(const std::u16string& Text, int32_t TextStyle, int32_t Location,
                                bool KeepWidth) {
    IktElementHost* host = Host();
    double wf = 0, hf = 0;
    if (!Text.empty() && host) {
        const TPointF target = host->TargetSize();
        const std::u16string section = StyleSection(TextStyle);
        const std::u16string font =
            GetStylePropertyValue(section, u"Font_Name", TVariant(u"Arial")).VUString();
        const double fontSize = KTVar::ToDouble(GetStylePropertyValue(section, u"Font_Size", TVariant(0.05)));
        const bool bold = GetStylePropertyValue(section, u"Font_Bold", TVariant(false)).VBoolean();
        const bool italic = GetStylePropertyValue(section, u"Font_Italic", TVariant(false)).VBoolean();
        const bool underline = GetStylePropertyValue(section, u"Font_Underline", TVariant(false)).VBoolean();
        const TPointF measured =
            host->MeasureText(Text, font, TextStylePointSize(target.Y, fontSize), bold, italic, underline);
        // Margins as left, top, right and bottom, in target pixels.
        const TktVectorRectF margins = GetElementMarginsScaled();
        const float scale = TargetToScreenScale() > 0 ? TargetToScreenScale() : 1;
        wf = KeepWidth ? 1
                       : (std::ceil(measured.X) + std::ceil((margins.Left + margins.Width) / scale)) /
                             std::max(target.X, 1.0f);
        hf = (std::ceil(measured.Y) + std::ceil((margins.Top + margins.Height) / scale)) /
             std::max(target.Y, 1.0f);
    }
    double x = FDims.X, y = FDims.Y;
    switch (Location) {
    case 0:
        x = 0, y = 0;
        break;
    case 1:
        x = 1 - wf, y = 0;
        break;
    case 2:
        x = 0, y = 1 - hf;
        break;
    case 3:
        x = 1 - wf, y = 1 - hf;
        break;
    default:
        break;
    }
    const TktElementDims dims{static_cast<float>(RoundTo6(x)), static_cast<float>(RoundTo6(y)),
                              static_cast<float>(RoundTo6(wf)), static_cast<float>(RoundTo6(hf))};
    if (dims == FDims)
        return;
    SetPositionLow(dims);
    Changed();
    AddMasterOverride(TktMasterOverrideFlag::mofDims);
}

void TktSlideElement::UpdateNurseryAlert(const std::u16string& AlertText) {
    if (Fuid != u"NURSERY_ALERT" || Hidden())
        return;
    BeginUpdate();
    IktElementHost* host = Host();
    const int64_t location = host ? host->GlobalStyleInt(u"Nursery_Attributes", u"Location", 0) : 0;
    FitToText(AlertText, 500, static_cast<int32_t>(location), false);
    std::vector<TktSlideElement*> targets;
    if (host && host->IsThemePresentation())
        targets = ChildElements();
    else
        targets.push_back(this);
    for (TktSlideElement* target : targets)
        if (auto* text = dynamic_cast<TktTextResource*>(target->ForegroundResource());
            text && target->UID() == u"NURSERY_ALERT") {
            target->SetNurseryText(*text, AlertText);
            target->AddMasterOverride(TktMasterOverrideFlag::mofText);
        }
    EndUpdate();
}

void TktSlideElement::SetTemplateStyleText(TktTextResource& Resource, TaeTextBuilder& Builder,
                                           int32_t Style) {
    {
        Resource.Lock();
        TScopeExit unlock([&] { Resource.UnLock(); });
        Resource.SetTextFromBuilder(Builder);
        Resource.InvalidateTextStyles();
    }
    UpdateTextStyleDefaults(Style, false);
}

namespace {

void SetTextInStyle(TktSlideElement& Element, TktTextResource& Resource, const std::u16string& Text,
                    int32_t Style) {
    TaeTextBuilder builder;
    builder.TemplateStyleNo(Style);
    builder.AddText(Text);
    Element.SetTemplateStyleText(Resource, builder, Style);
    Resource.SetPlainText(Text);
}

} // namespace

void TktSlideElement::SetNextItemText(TktTextResource& Resource, const std::u16string& Text) {
    SetTextInStyle(*this, Resource, Text, 400);
}

void TktSlideElement::SetNurseryText(TktTextResource& Resource, const std::u16string& Text) {
    SetTextInStyle(*this, Resource, Text, 500);
}

void TktSlideElement::UpdateCopyrightInfo() {
    if (ElementStyleType() != TktSlideElementStyleType::estCopyright ||
        !dynamic_cast<TktTextResource*>(ForegroundResource()))
        return;
    BeginUpdate();
    const std::u16string licence =
        GetStylePropertyValue(u"Song_Copyright_Attributes", u"License_Info", TVariant(u"")).VUString();
    IktElementHost* host = Host();
    if (!host || !host->SetCopyrightText(*this, licence)) {
        // Without a copyright line the master's text shows.
        TktSlideElement* master = ResolveMasterElement(1, true);
        if (master && master != this && master->HasPainters() &&
            dynamic_cast<TktTextResource*>(master->ForegroundResource()))
            ForegroundPainter().AssignResource(master->ForegroundResource(), true);
    }
    AddMasterOverride(TktMasterOverrideFlag::mofText);
    UnPrepared();
    EndUpdate();
}
