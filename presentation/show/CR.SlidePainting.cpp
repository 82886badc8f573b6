// What a slide paints on each kind of surface, its editing overlay and the snap guides.
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <cmath>

namespace {

using ES = TktSlideElementSizer;

// Chooses which elements of a slide are drawn and in what order, draws them, and works out how a
// dragged selection snaps. PaintSlide first passes the slide number to a live show, narrows the
// context's view port where needed, then paints the result of PaintList in order, so later
// elements cover earlier ones. PaintList makes two passes, background layer then the rest,
// filtered by display mode, output type and view port. SnapGuides stands apart: it works during a
// mouse drag, returns a correction and can draw guide lines.
bool IsBackgroundElement(const TktSlideElement& Element) {
    return Element.UID() == u"BACKGROUND";
}

// Fold-back target elements and fold-back elements make the background layer with "BACKGROUND".
bool InBackgroundLayer(const TktSlideElement& Element) {
    return IsBackgroundElement(Element) || Element.ElementType() == TktSlideElementType::etFoldBackTarget ||
           Element.ElementStyleType() == TktSlideElementStyleType::estFoldBack;
}

bool IsEditorSymbol(const TktSlideElement& Element) {
    return Element.ElementType() == TktSlideElementType::etAudio ||
           Element.ElementType() == TktSlideElementType::etComment;
}

// An "AUDIO" element without any sound, picture or shape has nothing to outline or snap to.
bool IsEmptyAudio(const TktSlideElement& Element) {
    if (Element.UID() != u"AUDIO" || !Element.HasPainters())
        return Element.UID() == u"AUDIO";
    return !Element.BackgroundPainter().Resource() && !Element.ForegroundPainter().Resource() &&
           !Element.ShapePainter().Resource();
}

IktLiveShowData* LiveShow(TktShowResourceData* Data) {
    return dynamic_cast<IktLiveShowData*>(Data);
}

TktVectorRectF RotatedOuter(const TktSlideElement& Element) {
    return Element.ScreenOuterDims().GetAngleRect(Element.Rotation());
}

// The edge tests name the sides a sizer handle moves. A corner belongs to two of them, a middle
// handle to one and esMove to none, so SnapGuides tests for moving separately.
bool LeftEdge(ES S) {
    return S == ES::esTopLeft || S == ES::esBottomLeft || S == ES::esLeftCenter;
}
bool RightEdge(ES S) {
    return S == ES::esTopRight || S == ES::esRightCenter || S == ES::esBottomRight;
}
bool TopEdge(ES S) {
    return S == ES::esTopLeft || S == ES::esTopCenter || S == ES::esTopRight;
}
bool BottomEdge(ES S) {
    return S == ES::esBottomRight || S == ES::esBottomCenter || S == ES::esBottomLeft;
}

// The best correction along one axis, and the guide lines of exact alignments.
struct TSnapAxis {
    float Tolerance = 0;
    float Best = 0;
    // V is the dragged position and G the guide. Half is for the centre while one edge is resized:
    // the centre travels half as far as the edge, so the reach is halved and the correction
    // doubled. With Tolerance 8, a centre at 100 and a guide at 103 are 3 apart, within 4, and the
    // edge has to move 6.
    void Check(float V, float G, bool Half) {
        const float f = Half ? 2.0f : 1.0f;
        // Written so that a position that is not a number (a damaged element) is never in reach.
        if (!(std::fabs(V - G) <= Tolerance / f))
            return;
        const float candidate = (G - V) * f;
        if (Best == 0 || std::fabs(Best) > std::fabs(candidate))
            Best = candidate;
    }
};

} // namespace

// Finds the smallest number of side-by-side slices that are at most twice as wide as high. 3840 by
// 1080 has a ratio of 3.56, and 1.78 when halved, so the answer is 2. Anything wider than 10 to 1
// gives 6; an empty size gives 1 before any division by a zero height.
int32_t ScreenSliceCount(float Width, float Height) {
    if (Width <= 0 || Height <= 0)
        return 1;
    for (int32_t n = 1; n < 6; ++n)
        if (Width / n / Height <= 2.0f)
            return n;
    return 6;
}

TktVectorRectF TktSlide::OutputRect() {
    TktPresentation* presentation = Presentation();
    return presentation ? presentation->OutputRect() : TktVectorRectF{};
}

// The result is in paint order. LayerSelector 1 keeps just the BACKGROUND element, as
// BackgroundOnly does, 2 keeps everything but that, and other values do not filter. A slide
// without a controller is treated as being edited on the main output.
std::vector<TktSlideElement*> TktSlide::PaintList(bool BackgroundOnly, int32_t LayerSelector) {
    std::vector<TktSlideElement*> result;
    if (FLockPaintCount > 0)
        return result;
    TktShowController* controller = ShowController();
    TktPresentation* presentation = Presentation();
    const auto mode = controller ? controller->DisplayMode() : TktPresentationDisplayMode::dmEdit;
    const auto type = controller ? controller->DisplayType() : TktPresentationDisplayType::dtMain;
    IktPresentationsRenderer* renderer = controller ? controller->Renderer() : nullptr;
    const TktRenderViewPort viewPort = renderer ? renderer->ViewPort() : TktRenderViewPort::rvpDirectX;
    const bool frozen = renderer && renderer->FoldBackFrozen();
    const bool frozenOnOther = frozen && renderer->FoldBackFrozenSlide() != this;
    const bool powerPoint = presentation && presentation->PresentationType() == TPresentationKind::PowerPoint;

    TktSlideElement* live = GetLivePowerPointElement();
    TktShowResourceData* liveData = live ? GetLivePowerPointResourceData() : nullptr;
    // The cast cannot give null here: LiveData hands out render data only after the same cast
    // succeeded.
    bool liveTransitioning = liveData && LiveShow(liveData)->Transitioning();
    if (!liveData) {
        // The sources are tried in turn: PowerPoint, build-video control, web. The control leaves
        // liveTransitioning false, so it does not get the early place in the first pass.
        live = GetLiveBuildVideoControlElement();
        liveData = live ? GetLiveBuildVideoControllerResourceData() : nullptr;
    }
    if (!liveData) {
        live = GetLiveWebElement();
        liveData = live ? GetLiveWebResourceData() : nullptr;
        liveTransitioning = liveData && LiveShow(liveData)->Transitioning();
    }

    // On a preview view port, dtAltOutput and dtFoldBack show neither kind of fold-back element.
    // On a DirectX fold-back output the two kinds replace each other: targets show normally,
    // fold-back elements only while the output is frozen on another slide. Other combinations let
    // everything through.
    const auto passesOutputFilter = [&](const TktSlideElement& e) {
        const bool target = e.ElementType() == TktSlideElementType::etFoldBackTarget;
        const bool foldBack = e.ElementStyleType() == TktSlideElementStyleType::estFoldBack;
        if (viewPort == TktRenderViewPort::rvpPreview && (type == TktPresentationDisplayType::dtAltOutput ||
                                                          type == TktPresentationDisplayType::dtFoldBack))
            return !target && !foldBack;
        if (type == TktPresentationDisplayType::dtFoldBack && viewPort == TktRenderViewPort::rvpDirectX) {
            if (target)
                return !frozenOnOther;
            if (foldBack)
                return frozenOnOther;
        }
        return true;
    };
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < ElementCount(); ++i) {
            TktSlideElement* e = Elements(i);
            // This comes before the filters, so the picture held during a changeover is painted
            // even with BackgroundOnly or a LayerSelector set.
            if (pass == 0 && e == live && liveData && e->Prepared() && liveTransitioning)
                result.push_back(e);
            if (!passesOutputFilter(*e) || IsEditorSymbol(*e) || e->Hidden())
                continue;
            if (powerPoint &&
                (IsBackgroundElement(*e) || (mode == TktPresentationDisplayMode::dmThumbs &&
                                             e->ElementType() == TktSlideElementType::etBuildVideo)))
                continue;
            if (e->UID() == u"COPYRIGHT" && !FFirstSlide) {
                const TVariant firstOnly =
                    e->GetStylePropertyValue(u"Song_Copyright_Attributes", u"First_Slide_Only");
                if (firstOnly.VarType() == varBoolean && firstOnly.VBoolean())
                    continue;
            }
            // Pass 0 takes the background layer and pass 1 the rest, so both keep the element
            // order while the background lies beneath.
            if (InBackgroundLayer(*e) != (pass == 0))
                continue;
            if ((BackgroundOnly || LayerSelector == 1) && !IsBackgroundElement(*e))
                continue;
            if (LayerSelector == 2 && IsBackgroundElement(*e))
                continue;
            result.push_back(e);
        }
    if (mode == TktPresentationDisplayMode::dmEdit)
        for (int32_t i = 0; i < ElementCount(); ++i)
            if (IsEditorSymbol(*Elements(i)))
                result.push_back(Elements(i));
    return result;
}

void TktSlide::PaintSlide(bool BackgroundOnly, int32_t LayerSelector) {
    if (FLockPaintCount > 0)
        return;
    // The live show's data follows the slide shown, whether or not it paints this frame.
    if (TktSlideElement* live = GetLivePowerPointElement(); live && live->Prepared()) {
        if (IktLiveShowData* data = LiveShow(GetLivePowerPointResourceData()); data && !data->Transitioning())
            data->SetCurrentSlide(SlideNo());
    } else if (TktSlideElement* control = GetLiveBuildVideoControlElement(); control && control->Prepared()) {
        if (IktLiveShowData* data = LiveShow(GetLiveBuildVideoControllerResourceData()))
            data->SetLiveSlide(control, SlideNo());
    }
    TktShowController* controller = ShowController();
    std::shared_ptr<IktContext> context = Context();
    const bool clip =
        controller && context && controller->DisplayMode() != TktPresentationDisplayMode::dmEdit;
    TktVectorRectF savedViewPort;
    if (clip) {
        savedViewPort = context->ViewPortPost();
        // Drawing into a texture that covers only part of the output: elements stay inside it.
        const auto dims = context->Dims();
        if (dims && dims->Buffering()) {
            const TktVectorRectF buffer = dims->BufferSize();
            TktVectorRectF output = TktVectorRectF::Create(OutputRect().Round());
            if (!(buffer.Round() == output.Round())) {
                // Moves the output into the buffer's own coordinates. An output 1920 wide and a
                // buffer starting at 960 give an output from -960 to 960; cutting off what lies
                // below zero leaves 0 to 960.
                output.Offset(-buffer.Left, -buffer.Top);
                const TktVectorRectF bounds =
                    TktVectorRectF::Create(std::max(0.0f, output.Left), std::max(0.0f, output.Top),
                                           output.GetRight(), output.GetBottom());
                context->SetViewPortPost(TktVectorRectF::Intersect(output, bounds));
            }
        }
    }
    // Set up before the first Paint, so the saved view port returns even if an element throws.
    TScopeExit restore([&] {
        if (clip)
            context->SetViewPortPost(savedViewPort);
    });
    for (TktSlideElement* element : PaintList(BackgroundOnly, LayerSelector))
        element->Paint();
}

std::vector<TktSlideElement*> TktSlide::SelectionList() {
    std::vector<TktSlideElement*> result;
    TktShowController* controller = ShowController();
    if (controller && controller->DisplayMode() == TktPresentationDisplayMode::dmThumbs)
        return result;
    TktPresentation* presentation = Presentation();
    const bool themeEdit = presentation && presentation->IsThemeEdit();
    for (int32_t i = 0; i < ElementCount(); ++i) {
        TktSlideElement* e = Elements(i);
        if (e->Hidden() || IsBackgroundElement(*e) || IsEmptyAudio(*e))
            continue;
        if (e->Selected() || (!e->IsShowing() && !e->HasShape()) || themeEdit)
            result.push_back(e);
    }
    return result;
}

void TktSlide::PaintSelection() {
    for (TktSlideElement* element : SelectionList())
        element->PaintSelection();
}

// Returns the correction found for each axis, {0, 0} when nothing is being dragged. Paint only
// decides whether guide lines are drawn, not the result.
TPointF TktSlide::SnapGuides(bool Paint) {
    TktShowController* controller = ShowController();
    if (!controller || !controller->MouseDragging())
        return {0, 0};
    const float tolerance = WindowScale() * 8;
    ES sizer = controller->MouseSizer();
    if (sizer == ES::esNone)
        sizer = ES::esMove;
    TktSlideElement* down = controller->MouseDownElement();
    const bool moving = sizer == ES::esMove;
    // Resizing snaps single edges, which works only where the element's sides run along the axes,
    // at multiples of 90 degrees. A move shifts the whole rectangle, so any angle will do.
    if (!moving && down && down->Rotation() % 90 != 0)
        return {0, 0};
    TktVectorRectF r;
    if (!moving && down) {
        r = RotatedOuter(*down);
    } else {
        bool first = true;
        for (int32_t i = 0; i < ElementCount(); ++i)
            if (Elements(i)->Selected()) {
                // The first selected element replaces the empty rectangle instead of joining it,
                // as a union with it could stretch the selection to the origin.
                r = first ? RotatedOuter(*Elements(i)) : TktVectorRectF::Union(r, RotatedOuter(*Elements(i)));
                first = false;
            }
    }
    // Without a context the checks still run and the correction is still returned; the bit of
    // value 4 in the shift state suppresses only the lines.
    std::shared_ptr<IktContext> context = Paint && !(controller->ShiftState() & 4) ? Context() : nullptr;
    TSnapAxis x{tolerance}, y{tolerance};
    // Each check also draws its guide line when the two positions meet.
    const auto checkX = [&](float V, float G, bool Half, const TktVectorRectF& Ref) {
        x.Check(V, G, Half);
        if (context && std::fabs(V - G) <= 0.49f)
            context->PaintLine(V, std::min(r.Top, Ref.Top), V, std::max(r.GetBottom(), Ref.GetBottom()),
                               0xFFF7F77F, 1.0f);
    };
    const auto checkY = [&](float V, float G, bool Half, const TktVectorRectF& Ref) {
        y.Check(V, G, Half);
        if (context && std::fabs(V - G) <= 0.49f)
            context->PaintLine(std::min(r.Left, Ref.Left), V, std::max(r.GetRight(), Ref.GetRight()), V,
                               0xFFF7F77F, 1.0f);
    };
    const float rcx = r.Left + r.Width / 2, rcy = r.Top + r.Height / 2;

    const TktVectorRectF output = OutputRect();
    const int32_t slices = ScreenSliceCount(output.Width, output.Height);
    if (slices > 1) {
        // Guides stand at the edges and the middle of each slice. An output 3840 wide with 2
        // slices has a step of 960 and guides at 0, 960, 1920, 2880 and 3840 from its left. They
        // apply to x only.
        const float step = output.Width / (2.0f * slices);
        for (int32_t k = 0; k <= 2 * slices; ++k) {
            const float g = output.Left + step * k;
            if (moving || LeftEdge(sizer))
                checkX(r.Left, g, false, output);
            if (moving || RightEdge(sizer))
                checkX(r.GetRight(), g, false, output);
            if (moving || LeftEdge(sizer) || RightEdge(sizer))
                checkX(rcx, g, !moving, output);
        }
    }
    for (int32_t i = 0; i < ElementCount(); ++i) {
        TktSlideElement* e = Elements(i);
        // Selected elements are what moves, so they cannot guide themselves. BACKGROUND is not
        // skipped here, so its edges and centre serve as guides too.
        if (e->Selected() || e->Hidden() || IsEmptyAudio(*e))
            continue;
        const TktVectorRectF E = RotatedOuter(*e);
        const float guidesX[] = {E.Left, E.GetRight(), E.Left + E.Width / 2};
        const float guidesY[] = {E.Top, E.GetBottom(), E.Top + E.Height / 2};
        if (moving || LeftEdge(sizer) || RightEdge(sizer)) {
            for (float g : guidesX)
                if (moving || LeftEdge(sizer))
                    checkX(r.Left, g, false, E);
            for (float g : guidesX)
                if (moving || RightEdge(sizer))
                    checkX(r.GetRight(), g, false, E);
            for (float g : guidesX)
                checkX(rcx, g, !moving, E);
        }
        if (moving || TopEdge(sizer) || BottomEdge(sizer)) {
            for (float g : guidesY)
                if (moving || TopEdge(sizer))
                    checkY(r.Top, g, false, E);
            for (float g : guidesY)
                if (moving || BottomEdge(sizer))
                    checkY(r.GetBottom(), g, false, E);
            for (float g : guidesY)
                checkY(rcy, g, !moving, E);
        }
    }
    return {x.Best, y.Best};
}
