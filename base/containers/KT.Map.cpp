// Hash maps: the errors raised by every instantiation.
#include "base/containers/KT.Map.h"

namespace KTMapDetail {

void RaiseKeyNotFound(std::u16string_view Method) {
    RaiseInvalidArgument(Method, u"Key not found", u"");
}

void RaiseDuplicateKey() {
    RaiseInvalidArgument(u"Add", u"Duplicate key", u"");
}

void RaiseNotOwnable(std::u16string_view What) {
    RaiseInvalidArgument(u"TObjectMap.Create", u"Owns", SafeFormat(u"the %s are no objects", {What}));
}

} // namespace KTMapDetail
