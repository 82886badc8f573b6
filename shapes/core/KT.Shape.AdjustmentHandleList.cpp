/*
 * Gives bounds-checked access to an ordered list of shared handles, raising an error before the
 * vector is touched, and makes empty lists behind their interface.
 */
#include "shapes/core/KT.Shape.AdjustmentHandleList.h"

#include "base/containers/KT.Objects.h"
#include "base/core/KT.Exceptions.h"

std::shared_ptr<IktShapeAdjustmentHandle> TktAdjustmentHandleList::GetHandle(int32_t Index) const {
    if (Index < 0 || Index >= HandleCount())
        throw TraceRaise(EListError(Format(u"List index out of bounds (%d)", {Index})));
    return FHandles[static_cast<size_t>(Index)];
}

std::shared_ptr<IktShapeAdjustmentHandles> NewAdjustmentHandleList() {
    return std::make_shared<TktAdjustmentHandleList>();
}
