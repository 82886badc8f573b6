#pragma once
// The enumerations of the presentation model and the show controller. Their ordinals are stored
// in render states, compared in code and passed between subsystems.
#include "presentation/elements/CR.PlayBackAttributes.h"

#include <cstdint>

enum class TktGoLiveState : uint8_t {
    lsNone,
    lsPaint,
    lsNextPresentation,
    lsSlide,
    lsBlack,
    lsUnBlack,
    lsClear,
    lsUnClear,
    lsLogo,
    lsUnLogo,
    lsNextPresSaveBookMark,
    lsRestoreBookMark,
    lsOptions,
    lsRestoreOptions,
    lsReset
};

enum class TktPresentationDisplayMode : uint8_t {
    dmEdit,
    dmPreview,
    dmPreviewEdit,
    dmLive,
    dmFoldBack,
    dmPreviewTransition,
    dmPreviewEditorTransition,
    dmThumbs
};

enum class TktPresentationDisplayType : uint8_t { dtMain, dtFoldBack, dtAltOutput };

// What covers an output: its own drawing, a live PowerPoint show or web page, or a preview.
enum class TktRenderViewPort : uint8_t { rvpDirectX, rvpPowerPoint, rvpWeb, rvpPreview };
// A bit per display type.
using TktPresentationDisplayTypes = uint8_t;

enum class TktPlayBackState : uint8_t { pbsStopped, pbsPaused, pbsPlaying };

// What a spelling check covers: all slides, the current slide, or its selected text element.
enum class TktSpellCheckScope : uint8_t { scsPresentation, scsSlide, scsSelectedTextElement };

// Element types as a set: bit (1 << ordinal of TktSlideElementType).
using TktSlideElementTypes = uint32_t;

// The part of an element the mouse holds in the editor: none, the body, a handle, the rotate
// handle, or one of the eight sizing handles clockwise from the top left.
enum class TktSlideElementSizer : uint8_t {
    esNone,
    esMove,
    esHandle,
    esRotate,
    esTopLeft,
    esTopCenter,
    esTopRight,
    esRightCenter,
    esBottomRight,
    esBottomCenter,
    esBottomLeft,
    esLeftCenter
};

enum class TcrPPTState : uint8_t { Nothing, TimingAndImages, Videos };

// What a copy on the presentation clipboard is for.
enum class TktPresentationPasteItem : uint8_t { piSelectedElements, piSelectedSlides, piElementStyle };

// The eight render states of a show controller, in the order the controller declares them.
enum class TktRenderStateSlot : uint8_t {
    rsActive,
    rsPrepare,
    rsDelayed,
    rsPaint,
    rsPaused,
    rsLastActive,
    rsCurrent,
    rsBookMark
};
inline constexpr int RenderStateSlotCount = 8;
