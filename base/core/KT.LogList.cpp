#include "base/core/KT.LogList.h"

#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"

namespace {

constexpr int32_t GlobalLogListCapacity = 5;

std::u16string HeaderLine(int32_t Number) {
    return std::u16string(45, u'*') + u"[" + KTStr::FromUTF8(std::to_string(Number)) + u"]";
}

// Blanks and control characters, line breaks among them.
bool IsBlank(char16_t C) {
    return C <= u' ';
}

std::u16string_view TrimBlanks(std::u16string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

} // namespace

TktLogList::TktLogList(int32_t MaxCount) : FMaxCount(MaxCount < 0 ? 0 : MaxCount) {}

void TktLogList::TakeList(std::vector<std::u16string> List) {
    std::lock_guard lock(FLock);
    // Wraps instead of overflowing after 2^31 logs.
    FCount = static_cast<int32_t>(static_cast<uint32_t>(FCount) + 1u);
    List.insert(List.begin(), HeaderLine(FCount));
    FList.push_front(std::move(List));
    while (FList.size() > static_cast<size_t>(FMaxCount))
        FList.pop_back();
}

void TktLogList::AddListFromString(std::u16string_view Text) {
    TakeList(SplitLines(Text, false));
}

std::u16string TktLogList::GetText() const {
    std::u16string text;
    {
        std::lock_guard lock(FLock);
        for (const auto& log : FList) {
            for (const auto& line : log) {
                text += line;
                text += u"\r\n";
            }
            text += u"\r\n";
        }
    }
    return std::u16string(TrimBlanks(text));
}

TktLogList& GlobalLogList() {
    // Never destroyed: threads may still add logs while static objects are torn down at exit.
    static TktLogList& list = *new TktLogList(GlobalLogListCapacity);
    return list;
}
