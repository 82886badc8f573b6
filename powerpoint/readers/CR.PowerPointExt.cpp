/*
 * Takes the lower-cased extension of a file name, dot included, and compares it with the
 * PowerPoint ones; the general check accepts whatever the XML check accepts, plus the two older
 * binary kinds.
 */
#include "powerpoint/readers/CR.PowerPointExt.h"

#include <string>

namespace CRPowerPointExt {

namespace {

std::u16string LowerExtension(std::u16string_view FileName) {
    const size_t slash = FileName.find_last_of(u"/\\");
    const size_t dot = FileName.rfind(u'.');
    // A dot before the last separator belongs to a folder name, so "a.pptx/deck" has no extension.
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return {};
    std::u16string extension(FileName.substr(dot));
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return extension;
}

} // namespace

bool IsPowerPointXMLFile(std::u16string_view FileName) {
    const std::u16string extension = LowerExtension(FileName);
    return extension == u".pptx" || extension == u".pptm" || extension == u".ppsx" || extension == u".ppsm";
}

bool IsPowerPointFile(std::u16string_view FileName) {
    const std::u16string extension = LowerExtension(FileName);
    return extension == u".ppt" || extension == u".pps" || IsPowerPointXMLFile(FileName);
}

} // namespace CRPowerPointExt
