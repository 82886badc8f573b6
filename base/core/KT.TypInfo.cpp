#include "base/core/KT.TypInfo.h"

#include "base/core/KT.Utf8.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace KTTypeInfoDetail {

std::u16string DemangledName(const std::type_info& Info) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(Info.name(), nullptr, nullptr, &status), std::free);
    return KTStr::FromUTF8(status == 0 && demangled ? demangled.get() : Info.name());
}

void SplitQualifiedName(const std::u16string& Qualified, std::u16string& Name, std::u16string& UnitName) {
    // Template arguments may hold "::" too: only split in front of the first "<".
    size_t limit = Qualified.find(u'<');
    size_t last = Qualified.rfind(u"::", limit == std::u16string::npos ? std::u16string::npos : limit);
    if (last == std::u16string::npos) {
        Name = Qualified;
        UnitName.clear();
        return;
    }
    Name = Qualified.substr(last + 2);
    UnitName = Qualified.substr(0, last);
    // "(anonymous namespace)::T" and "Func()::T" are not reachable from other units.
    if (UnitName.find(u'(') != std::u16string::npos) {
        UnitName.clear();
        return;
    }
    for (size_t p = UnitName.find(u"::"); p != std::u16string::npos; p = UnitName.find(u"::", p + 1))
        UnitName.replace(p, 2, u".");
}

std::u16string QualifiedName(PTypeInfo Info) {
    return Info ? Info->UnitName + u"." + Info->Name : std::u16string();
}

std::u16string ObjectClassName(const std::type_info& Dynamic) {
    std::u16string name;
    std::u16string unit;
    SplitQualifiedName(DemangledName(Dynamic), name, unit);
    return name;
}

std::vector<std::u16string> SplitEnumNames(std::u16string_view List) {
    std::vector<std::u16string> names;
    size_t start = 0;
    while (start <= List.size()) {
        size_t comma = List.find(u',', start);
        std::u16string_view part =
            List.substr(start, comma == std::u16string_view::npos ? List.npos : comma - start);
        size_t b = part.find_first_not_of(u" \t\r\n");
        size_t e = part.find_last_not_of(u" \t\r\n");
        if (b != std::u16string_view::npos)
            names.emplace_back(part.substr(b, e - b + 1));
        if (comma == std::u16string_view::npos)
            break;
        start = comma + 1;
    }
    return names;
}

} // namespace KTTypeInfoDetail

std::u16string EnumValueName(PTypeInfo Info, int64_t Ordinal) {
    if (!Info || Ordinal < Info->MinValue || Ordinal > Info->MaxValue || Info->EnumNames.empty())
        return {};
    size_t index = static_cast<size_t>(Ordinal - Info->MinValue);
    return index < Info->EnumNames.size() ? Info->EnumNames[index] : std::u16string();
}
