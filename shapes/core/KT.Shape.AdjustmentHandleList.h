#pragma once
// TktAdjustmentHandleList: an ordered list of adjustment handles held by counted references.
#include "shapes/core/KT.Shape.Intf.h"

#include <vector>

class TktAdjustmentHandleList : public IktShapeAdjustmentHandles {
public:
    // Raises EListError for an index outside 0..HandleCount() - 1.
    std::shared_ptr<IktShapeAdjustmentHandle> GetHandle(int32_t Index) const override;
    int32_t HandleCount() const override { return static_cast<int32_t>(FHandles.size()); }
    void AddHandle(const std::shared_ptr<IktShapeAdjustmentHandle>& aHandle) override {
        FHandles.push_back(aHandle);
    }
    void Clear() override { FHandles.clear(); }

private:
    std::vector<std::shared_ptr<IktShapeAdjustmentHandle>> FHandles;
};

std::shared_ptr<IktShapeAdjustmentHandles> NewAdjustmentHandleList();
