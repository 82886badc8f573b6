#pragma once
// IaeDragBeginner: the host side that starts a platform drag of the selected text.
#include <cstdint>
#include <memory>
#include <string>

class IaeDragBeginner {
public:
    virtual ~IaeDragBeginner() = default;
    virtual void BeginAdvEditTextDrag(const std::u16string& PlainText, const std::u16string& RTFText,
                                      int64_t InputManagerID) = 0;
};
using PaeDragBeginner = std::shared_ptr<IaeDragBeginner>;
