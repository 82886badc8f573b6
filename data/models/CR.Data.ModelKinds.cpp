#include "data/models/CR.Data.ModelKinds.h"

#include "base/core/KT.Exceptions.h"

TResourceFileMdl ToResFileModel(TPresentationKind Kind) {
    using K = TPresentationKind;
    switch (Kind) {
    case K::Video:
    case K::Image:
    case K::Feed:
    case K::DVD:
    case K::Audio:
        return TResourceFileMdl::Media;
    case K::Presentation:
    case K::PowerPoint:
        return TResourceFileMdl::Presentations;
    case K::Theme:
    case K::PresentationTheme:
    case K::SongTheme:
    case K::ScriptureTheme:
        return TResourceFileMdl::Themes;
    default:
        RaiseUnhandledCase(u"ToResFileModel", Kind);
    }
}

bool TryToPresThemeModel(TPresentationKind Kind, TPresThemeMdl& Model) {
    using K = TPresentationKind;
    switch (Kind) {
    case K::Presentation:
    case K::PowerPoint:
        Model = TPresThemeMdl::Presentations;
        return true;
    case K::Theme:
    case K::PresentationTheme:
    case K::SongTheme:
    case K::ScriptureTheme:
        Model = TPresThemeMdl::Themes;
        return true;
    default:
        return false;
    }
}

TPresThemeMdl ToPresThemeModel(TPresentationKind Kind) {
    TPresThemeMdl model{};
    if (!TryToPresThemeModel(Kind, model))
        RaiseUnhandledCase(u"ToPresThemeModel", Kind);
    return model;
}
