/*
 * Gives every notice of the four callback interfaces its default body, which calls Noticed with
 * the notice's name and leaves Continue as it came. The lists in the header are expanded a second
 * time here, so a notice added there gets its body without an edit here.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.Intf.h"

// The defaults name their notice and ignore its arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define KT_OOX_DEFINE_DEFAULT(Class, Name, Params)                                                           \
    void Class::Name Params {                                                                                \
        Noticed(#Name);                                                                                      \
    }
// A list hands its macro just a name and parameters, so the class is bound here.
#define KT_OOX_BASE_DEFAULT(Name, Params) KT_OOX_DEFINE_DEFAULT(IktOOXParseBaseCallback, Name, Params)
#define KT_OOX_DRAWING_DEFAULT(Name, Params) KT_OOX_DEFINE_DEFAULT(IktOOXParseDrawingCallback, Name, Params)
#define KT_OOX_PRESENTATION_DEFAULT(Name, Params)                                                            \
    KT_OOX_DEFINE_DEFAULT(IktOOXParsePresentationCallback, Name, Params)
#define KT_OOX_CHART_DEFAULT(Name, Params) KT_OOX_DEFINE_DEFAULT(IktOOXParseChartCallback, Name, Params)

KT_OOX_BASE_NOTICES(KT_OOX_BASE_DEFAULT)
KT_OOX_DRAWING_NOTICES(KT_OOX_DRAWING_DEFAULT)
KT_OOX_PRESENTATION_NOTICES(KT_OOX_PRESENTATION_DEFAULT)
KT_OOX_CHART_NOTICES(KT_OOX_CHART_DEFAULT)
#pragma GCC diagnostic pop
