/*
 * Holds colours, line widths and a point size as plain properties, with two macros writing the
 * getter and setter of each. Values are stored unchecked and a change notifies nobody, so a reader
 * sees a new value the next time it asks. A holder either has its own object or shares the
 * process-wide one.
 */
#pragma once
// The look of the handles around a selected shape. Colours are shared references: a getter hands
// out the stored object and a setter stores the one it gets.
#include "shapes/core/KT.Shape.Intf.h"

// Name is pasted into the getter, the setter and the field: PointFillColor needs a field
// FPointFillColor, and a pair of the same name in the interface, or override fails to compile. A
// null pointer is stored as it comes.
#define KT_HANDLE_COLOR_PROP(Name)                                                                           \
    IktShapeColorPtr Get##Name() const override {                                                            \
        return F##Name;                                                                                      \
    }                                                                                                        \
    void Set##Name(const IktShapeColorPtr& Value) override {                                                 \
        F##Name = Value;                                                                                     \
    }
// Floats go by value, so a width read earlier does not follow later changes, as a colour object
// changed in place would.
#define KT_HANDLE_FLOAT_PROP(Name)                                                                           \
    float Get##Name() const override {                                                                       \
        return F##Name;                                                                                      \
    }                                                                                                        \
    void Set##Name(float Value) override {                                                                   \
        F##Name = Value;                                                                                     \
    }

// A new property takes a pair in the interface, a macro line, a field and a default in the
// constructor. A float left out of the constructor would start with an indeterminate value.
class TktShapeAdjustmentHandleVisibleProperties : public IktShapeAdjustmentHandleVisibleProperties {
public:
    TktShapeAdjustmentHandleVisibleProperties(); // the defaults

    KT_HANDLE_COLOR_PROP(OuterStrokeColor)
    KT_HANDLE_COLOR_PROP(OuterBoundsLineColor)
    KT_HANDLE_FLOAT_PROP(OuterBoundsLineWidth)
    KT_HANDLE_COLOR_PROP(OuterOuterFillColor)
    KT_HANDLE_COLOR_PROP(PointStrokeColor)
    KT_HANDLE_COLOR_PROP(PointFillColor)
    KT_HANDLE_FLOAT_PROP(PointSize)
    KT_HANDLE_FLOAT_PROP(PointStrokeWidth)
    KT_HANDLE_COLOR_PROP(ControlLineColor)
    KT_HANDLE_FLOAT_PROP(ControlLineWidth)
    KT_HANDLE_COLOR_PROP(ControlPointStrokeColor)
    KT_HANDLE_COLOR_PROP(ControlPointFillColor)

private:
    // The constructor lists its initialisers in this same order, which is the order members are
    // initialised in.
    IktShapeColorPtr FOuterStrokeColor;
    IktShapeColorPtr FOuterBoundsLineColor;
    float FOuterBoundsLineWidth;
    IktShapeColorPtr FOuterOuterFillColor;
    IktShapeColorPtr FPointStrokeColor;
    IktShapeColorPtr FPointFillColor;
    float FPointSize;
    float FPointStrokeWidth;
    IktShapeColorPtr FControlLineColor;
    float FControlLineWidth;
    IktShapeColorPtr FControlPointStrokeColor;
    IktShapeColorPtr FControlPointFillColor;
};

#undef KT_HANDLE_COLOR_PROP
#undef KT_HANDLE_FLOAT_PROP

std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties> NewHandleVisibleProperties();
// One object for the whole process (in the services pool), made on first use; a change to it
// reaches every holder.
std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties> DefaultHandleVisibleProperties();
