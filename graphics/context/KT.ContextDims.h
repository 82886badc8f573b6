/*
 * Keeps the geometry of a context: output, buffer and screen sizes, zoom, camera, and the three
 * matrices that place vertices. Painters work through the abstract interface, and the concrete
 * class answers the plain getters inline from its fields. Setters with an inline body store a
 * value and do no more, while a change that other values depend on goes through UpdateSizes or an
 * out-of-line setter. Resetting the view or projection matrix only raises an event, which leaves
 * the new matrix to the handler. StartBuffering hands out a record that the matching EndBuffering
 * takes back.
 */
#pragma once
// The coordinate spaces of a context and the conversions between them:
//   element space: fractions of the output, (0, 0) top-left, (1, 1) bottom-right, y down;
//   world space: one unit is the longer output side, the output's top-left at (-0.5, 0.5), y up;
//   screen space: pixels of the window at the current zoom, relative to the camera;
//   paint space: pixels of the current render buffer (the off-screen buffer while buffering).
// Also the projection, view and world matrices (row vectors) with their change events.
#include "graphics/context/KT.Context.h"

// The base is inherited virtually, so a class that implements several such interfaces still holds
// a single IInterface.
class IktContextDims : public virtual IInterface {
public:
    virtual bool Buffering() = 0;
    virtual TktVectorRectF BufferSize() = 0;
    virtual double OutputAspect() = 0;
    virtual bool OutputSizeSet() = 0;
    virtual void SetOutputSizeLow(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF OutputSize() = 0;
    virtual void SetOutputSize(const TktVectorRectF& Value) = 0;
    virtual bool SimpleOutput() = 0;
    virtual void SetSimpleOutput(bool Value) = 0;
    virtual float ScreenWidth() = 0;
    virtual float ScreenHeight() = 0;
    virtual float ActualScreenWidth() = 0;
    virtual float ActualScreenHeight() = 0;
    virtual float Scale() = 0;
    virtual float Zoom() = 0;
    virtual void SetZoom(float Value) = 0;
    virtual bool ZoomAuto() = 0;
    virtual void SetZoomAuto(bool Value) = 0;
    virtual float ZoomBorder() = 0;
    virtual void SetZoomBorder(float Value) = 0;
    virtual float ZoomMax() = 0;
    virtual void SetZoomMax(float Value) = 0;
    virtual float ZoomMin() = 0;
    virtual void SetZoomMin(float Value) = 0;
    virtual TktVectorRectF ViewPort() = 0;
    virtual void SetViewPort(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF ViewPortPost() = 0;
    virtual void SetViewPortPost(const TktVectorRectF& Value) = 0;
    virtual void UpdateCameraPos(TktCameraAction CameraAction) = 0;
    virtual double AspectRatio() = 0;
    virtual TPointF Camera() = 0;
    virtual TktVectorRectF ClipRect() = 0;
    virtual TktVectorRectF DisplayArea() = 0;
    virtual TPointF ScrollPos() = 0;
    virtual void SetScrollPos(const TPointF& Value) = 0;
    virtual TMatrix3D ProjMatrix() = 0;
    virtual void SetProjMatrix(const TMatrix3D& Value) = 0;
    virtual TMatrix3D ViewMatrix() = 0;
    virtual void SetViewMatrix(const TMatrix3D& Value) = 0;
    virtual TMatrix3D WorldMatrix() = 0;
    // The name painters use beside SetWorldMatrix when they combine a turn with the current matrix.
    TMatrix3D GetWorldMatrix() { return WorldMatrix(); }
    virtual void SetWorldMatrix(const TMatrix3D& Value) = 0;
    virtual TMatrix3D WorldViewProj() = 0;
    virtual TNotifyEvent OnProjMatrixChanged() = 0;
    virtual void SetOnProjMatrixChanged(TNotifyEvent Value) = 0;
    virtual TNotifyEvent OnViewMatrixChanged() = 0;
    virtual void SetOnViewMatrixChanged(TNotifyEvent Value) = 0;
    virtual TNotifyEvent OnWorldMatrixChanged() = 0;
    virtual void SetOnWorldMatrixChanged(TNotifyEvent Value) = 0;
    virtual bool SetScreenSizeLow(float Width, float Height, float Scale) = 0;
    virtual void SetScreenSize(float Width, float Height, float Scale) = 0;
    virtual void OutputSizeChanged() = 0;
    virtual bool SetMinMaxDims(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF CalculateMinMaxDims(bool aWantPadding) = 0;
    virtual void ResetAllMatrix() = 0;
    virtual void ResetViewMatrix() = 0;
    virtual void ResetProjMatrix() = 0;
    virtual void ResetWorldMatrix() = 0;
    virtual TktVectorRectF WorldToScreen(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF WorldToScreenPos(const TktVectorRectF& Value) = 0;
    virtual TPointF WorldToScreenPos(const TPointF& Value) = 0;
    virtual TktVectorRectF ScreenToWorld(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF ScreenToWorldPos(const TktVectorRectF& Value) = 0;
    virtual TPointF ScreenToWorldPos(const TPointF& Value) = 0;
    virtual TPointF ScreenToWorldDims(const TPointF& Value) = 0;
    virtual TPointF ScreenToWorldDimsLow(const TPointF& Value) = 0;
    virtual TktVectorRectF ScreenToWorldPaint(const TktVectorRectF& Value) = 0;
    // FillRect builds its quad through this conversion, while PaintTexture and the PaintRect form
    // of RenderTexture use ScreenToWorldPaint. Keep the choice when you move code between those
    // painters.
    virtual TktVectorRectF ScreenToWorldPaintNPA(const TktVectorRectF& Value) = 0;
    virtual TPointF ScreenToWorldPaintPos(const TPointF& Value) = 0;
    // Converts an extent and not a position. DrawPrimitive passes (0.5, 0.5) to learn how far half
    // a pixel reaches in world units, an answer that must not depend on where the origin lies.
    virtual TPointF ScreenToWorldPaintDims(const TPointF& Value) = 0;
    virtual TktVectorRectF ElementToWorld(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF ElementToWorld(const TktVectorRectF& ElementDims,
                                          const TktContextAspectDims& AspectDims) = 0;
    virtual TktVectorRectF ElementToWorldPaint(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF ElementToWorldPaint(const TktVectorRectF& ElementDims,
                                               const TktContextAspectDims& AspectDims) = 0;
    virtual TktVectorRectF WorldToElement(const TktVectorRectF& Value,
                                          const TktContextAspectDims& AspectDims) = 0;
    virtual TPointF WorldValToElement(const TPointF& Value) = 0;
    virtual TPointF ValToWorld(const TPointF& Value) = 0;
    virtual TPointF ValToWorldDims(const TPointF& Value) = 0;
    virtual TPointF ValToElement(const TPointF& Value, bool ValueZoomed) = 0;
    virtual TPointF MouseValToElement(const TPointF& Value, bool ValueZoomed) = 0;
    virtual TPointF ElementToValPt(const TPointF& Value, bool ResultZoomed) = 0;
    virtual TPointF ElementToVal(const TPointF& Value, bool ResultZoomed) = 0;
    virtual TktVectorRectF ScreenToElement(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF ScreenToElementFull(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF ElementToScreen(const TktVectorRectF& Value) = 0;
    virtual TktVectorRectF ElementToScreenFull(const TktVectorRectF& Value) = 0;
    virtual TPointF MouseToElement(const TPointF& Value) = 0;
    virtual TktVectorRectF ElementToMouse(const TktVectorRectF& Value) = 0;
    // Keep the returned record and give it to EndBuffering. The calls form a pair, and between
    // them paint space means the off-screen buffer and not the output.
    virtual TktContextBufferingInfo StartBuffering(const TktVectorRectF& BufferSize) = 0;
    virtual void EndBuffering(const TktContextBufferingInfo& BufferingInfo) = 0;
};

// Left-handed perspective (row vectors, depth 0..1) and look-at, as the device conventions want.
TMatrix3D CreatePerspectiveFovLH(double FOVy, double Aspect, double ZNear, double ZFar) noexcept;
// The eye must differ from the target, and the up vector must not run along the line between them.
// Otherwise the cross products that span a look-at basis come out as zero and no orientation is
// defined. The function is noexcept, so such input cannot be reported by an exception.
TMatrix3D CreateLookAtLH(double EyeX, double EyeY, double EyeZ, double AtX, double AtY, double AtZ,
                         double UpX, double UpY, double UpZ) noexcept;

// Sizes, aspects, scale and zoom all start at 1 and not at 0, so a ratio taken before any real
// size has arrived is still finite.
class TktContextDims : public IktContextDims {
public:
    TktContextDims();

    bool Buffering() override { return FBuffering; }
    TktVectorRectF BufferSize() override { return FBufferSize; }
    double OutputAspect() override { return FOutputAspect; }
    bool OutputSizeSet() override { return FOutputSizeSet; }
    // Replaces the rectangle alone. FOutputAspect, FOutputSizeSet and the matrices keep their
    // earlier values, so a caller that needs them to follow the new size calls OutputSizeChanged
    // afterwards or uses SetOutputSize from the start.
    void SetOutputSizeLow(const TktVectorRectF& Value) override { FOutputSize = Value; }
    TktVectorRectF OutputSize() override { return FOutputSize; }
    void SetOutputSize(const TktVectorRectF& Value) override;
    bool SimpleOutput() override { return FSimpleOutput; }
    void SetSimpleOutput(bool Value) override;
    float ScreenWidth() override { return FScreenWidth; }
    float ScreenHeight() override { return FScreenHeight; }
    float ActualScreenWidth() override { return FActualScreenWidth; }
    float ActualScreenHeight() override { return FActualScreenHeight; }
    float Scale() override { return FScale; }
    float Zoom() override { return FZoom; }
    void SetZoom(float Value) override;
    bool ZoomAuto() override { return FZoomAuto; }
    void SetZoomAuto(bool Value) override;
    float ZoomBorder() override { return FZoomBorder; }
    void SetZoomBorder(float Value) override;
    float ZoomMax() override { return FZoomMax; }
    void SetZoomMax(float Value) override;
    float ZoomMin() override { return FZoomMin; }
    void SetZoomMin(float Value) override;
    TktVectorRectF ViewPort() override { return FViewPort; }
    // Stores the rectangle without touching sizes, camera or matrices, and without raising an
    // event.
    void SetViewPort(const TktVectorRectF& Value) override { FViewPort = Value; }
    TktVectorRectF ViewPortPost() override { return FViewPortPost; }
    void SetViewPortPost(const TktVectorRectF& Value) override { FViewPortPost = Value; }
    void UpdateCameraPos(TktCameraAction CameraAction) override;
    double AspectRatio() override { return FAspectRatio; }
    TPointF Camera() override { return FCamera; }
    TktVectorRectF ClipRect() override;
    TktVectorRectF DisplayArea() override;
    TPointF ScrollPos() override { return FScrollPos; }
    void SetScrollPos(const TPointF& Value) override;
    TMatrix3D ProjMatrix() override { return FProjMatrix; }
    void SetProjMatrix(const TMatrix3D& Value) override;
    TMatrix3D ViewMatrix() override { return FViewMatrix; }
    void SetViewMatrix(const TMatrix3D& Value) override;
    TMatrix3D WorldMatrix() override { return FWorldMatrix; }
    void SetWorldMatrix(const TMatrix3D& Value) override;
    // Vectors are rows and stand on the left, so the factors apply from left to right: world
    // first, then view, then projection. Any other order gives a different transform. The product
    // is not cached, and each call costs two matrix multiplications, so fetch it once for a whole
    // batch of vertices.
    TMatrix3D WorldViewProj() override { return FWorldMatrix * FViewMatrix * FProjMatrix; }
    TNotifyEvent OnProjMatrixChanged() override { return FOnProjMatrixChanged; }
    // There is one slot for each event: a new handler replaces the earlier one, and an empty value
    // switches the notification off.
    void SetOnProjMatrixChanged(TNotifyEvent Value) override { FOnProjMatrixChanged = std::move(Value); }
    TNotifyEvent OnViewMatrixChanged() override { return FOnViewMatrixChanged; }
    void SetOnViewMatrixChanged(TNotifyEvent Value) override { FOnViewMatrixChanged = std::move(Value); }
    TNotifyEvent OnWorldMatrixChanged() override { return FOnWorldMatrixChanged; }
    void SetOnWorldMatrixChanged(TNotifyEvent Value) override { FOnWorldMatrixChanged = std::move(Value); }
    bool SetScreenSizeLow(float Width, float Height, float Scale) override;
    void SetScreenSize(float Width, float Height, float Scale) override;
    // Runs the same recalculation as other size changes, with the normal camera action. This is
    // the step that makes a rectangle stored by SetOutputSizeLow take effect.
    void OutputSizeChanged() override { UpdateSizes(TktCameraAction::caNormal); }
    bool SetMinMaxDims(const TktVectorRectF& Value) override;
    TktVectorRectF CalculateMinMaxDims(bool aWantPadding) override;
    void ResetAllMatrix() override;
    // FViewMatrix is not changed here. The handler is expected to compute a matrix and set it, and
    // with no handler attached the old one stays in force.
    void ResetViewMatrix() override { Fire(FOnViewMatrixChanged); }
    // Works like ResetViewMatrix: only the handler can bring in a new projection. Until it does,
    // WorldViewProj goes on multiplying by the old one.
    void ResetProjMatrix() override { Fire(FOnProjMatrixChanged); }
    void ResetWorldMatrix() override;
    TktVectorRectF WorldToScreen(const TktVectorRectF& Value) override;
    TktVectorRectF WorldToScreenPos(const TktVectorRectF& Value) override;
    TPointF WorldToScreenPos(const TPointF& Value) override;
    TktVectorRectF ScreenToWorld(const TktVectorRectF& Value) override;
    TktVectorRectF ScreenToWorldPos(const TktVectorRectF& Value) override;
    TPointF ScreenToWorldPos(const TPointF& Value) override;
    TPointF ScreenToWorldDims(const TPointF& Value) override { return ScreenToWorldDimsLow(Value); }
    TPointF ScreenToWorldDimsLow(const TPointF& Value) override;
    TktVectorRectF ScreenToWorldPaint(const TktVectorRectF& Value) override;
    TktVectorRectF ScreenToWorldPaintNPA(const TktVectorRectF& Value) override;
    TPointF ScreenToWorldPaintPos(const TPointF& Value) override;
    TPointF ScreenToWorldPaintDims(const TPointF& Value) override;
    // The second argument is a double, so overload resolution picks the static function below and
    // not the virtual one that takes TktContextAspectDims. Changing the type of FOutputAspect
    // could silently change which of them is called.
    TktVectorRectF ElementToWorld(const TktVectorRectF& Value) override {
        return ElementToWorld(Value, FOutputAspect);
    }
    TktVectorRectF ElementToWorld(const TktVectorRectF& ElementDims,
                                  const TktContextAspectDims& AspectDims) override;
    TktVectorRectF ElementToWorldPaint(const TktVectorRectF& Value) override;
    TktVectorRectF ElementToWorldPaint(const TktVectorRectF& ElementDims,
                                       const TktContextAspectDims& AspectDims) override;
    TktVectorRectF WorldToElement(const TktVectorRectF& Value,
                                  const TktContextAspectDims& AspectDims) override;
    TPointF WorldValToElement(const TPointF& Value) override;
    TPointF ValToWorld(const TPointF& Value) override;
    TPointF ValToWorldDims(const TPointF& Value) override;
    TPointF ValToElement(const TPointF& Value, bool ValueZoomed) override;
    TPointF MouseValToElement(const TPointF& Value, bool ValueZoomed) override;
    TPointF ElementToValPt(const TPointF& Value, bool ResultZoomed) override {
        return ElementToVal(Value, ResultZoomed);
    }
    TPointF ElementToVal(const TPointF& Value, bool ResultZoomed) override;
    // Passes true so that the current zoom takes part. ElementToScreen is the counterpart for the
    // way back. Combining it with one of the Full forms would mix a zoomed and an unzoomed
    // conversion.
    TktVectorRectF ScreenToElement(const TktVectorRectF& Value) override {
        return ScreenToElementBy(Value, true);
    }
    TktVectorRectF ScreenToElementFull(const TktVectorRectF& Value) override {
        return ScreenToElementBy(Value, false);
    }
    // The zoom goes in as a plain factor. At zoom 2 this passes 2 while ElementToScreenFull passes
    // 1, and at zoom 1 the two return the same rectangle.
    TktVectorRectF ElementToScreen(const TktVectorRectF& Value) override {
        return ElementToScreenBy(Value, FZoom);
    }
    TktVectorRectF ElementToScreenFull(const TktVectorRectF& Value) override {
        return ElementToScreenBy(Value, 1);
    }
    TPointF MouseToElement(const TPointF& Value) override;
    TktVectorRectF ElementToMouse(const TktVectorRectF& Value) override;
    TktContextBufferingInfo StartBuffering(const TktVectorRectF& BufferSize) override;
    void EndBuffering(const TktContextBufferingInfo& BufferingInfo) override;

    // Not part of the interface, so only code that holds the concrete class can ask for it.
    TPointF CenterPos() const noexcept { return FCenterPos; }
    // Needs no instance and takes the aspect as an argument, so a rectangle can be converted for
    // an output other than the current one.
    static TktVectorRectF ElementToWorld(const TktVectorRectF& Value, double aOutputAspect);
    static float TriangleASA(float Angle1, float Side1, float Angle2, bool LeftSide);
    // Rewrites the four arguments in place, so pass copies when the original values are still
    // needed.
    static void AbsCords(float& X, float& Y, float& Width, float& Height) noexcept;
    static bool IntersectRect(TktVectorRectF& Rect, const TktVectorRectF& R1, const TktVectorRectF& R2);

private:
    void UpdateSizes(TktCameraAction CameraAction);
    // An empty event is skipped, so callers need no check of their own. The handler runs before
    // Fire returns and receives this object as the sender. Any field it is going to read must
    // therefore be up to date before the call.
    void Fire(const TNotifyEvent& Event) {
        if (Event)
            Event(this);
    }
    TktVectorRectF ScreenToElementBy(const TktVectorRectF& Value, bool Zoomed);
    TktVectorRectF ElementToScreenBy(const TktVectorRectF& Value, float Factor);

    double FAspectRatio = 1;
    bool FBuffering = false;
    float FOutputHeight = 1, FOutputWidth = 1;
    double FOutputAspect = 1;
    // Starts as false although FOutputSize already holds a 1 by 1 rectangle, so the rectangle
    // alone does not tell whether a size was ever given. SetOutputSizeLow leaves this flag as it
    // is.
    bool FOutputSizeSet = false;
    TktVectorRectF FOutputSize = TktVectorRectF::Create(TPointF{0, 0}, 1, 1);
    bool FSimpleOutput = false;
    // The buffer has its own size, aspect, zoom and camera beside those of the output, so the
    // output's values need not be overwritten while painting goes to a buffer.
    float FBufferHeight = 1, FBufferWidth = 1;
    double FBufferAspect = 1;
    TktVectorRectF FBufferSize;
    float FBufferZoom = 1;
    TPointF FBufferCamera;
    float FActualScreenWidth = 1, FActualScreenHeight = 1;
    float FScreenWidth = 1, FScreenHeight = 1;
    float FScale = 1;
    float FZoom = 1;
    bool FZoomAuto = false;
    float FZoomBorder = 0;
    // With both limits at 1, the only zoom inside the range is 1, which is also the initial FZoom.
    // Zooming needs at least one limit to be moved first.
    float FZoomMin = 1, FZoomMax = 1;
    TktVectorRectF FViewPort, FViewPortPost;
    TPointF FCamera, FCenterPos, FScrollPos;
    TktVectorRectF FMinMaxDims;
    TMatrix3D FProjMatrix, FViewMatrix, FWorldMatrix;
    TNotifyEvent FOnProjMatrixChanged, FOnViewMatrixChanged, FOnWorldMatrixChanged;
};
