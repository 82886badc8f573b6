#pragma once
// Drags of editor text over the toolkit: the drag beginner that starts a QDrag with the text's
// formats, and the conversion of dropped MIME data into the editors' drag data.
#include "richtext/input/KT.AdvEditDragDrop.h"

#include <QPointer>

class QMimeData;
class QObject;

// The formats of dropped data that the editors read, plus dropped files as "text/uri-list".
TktDataObject DataObjectFromMime(const QMimeData& Mime);

class TktQtDragBeginner : public IaeDragBeginner {
public:
    explicit TktQtDragBeginner(QObject* Source) : FSource(Source) {}
    // Runs the toolkit's drag loop with copy and move allowed.
    void BeginAdvEditTextDrag(const std::u16string& PlainText, const std::u16string& RTFText,
                              int64_t InputManagerID) override;

private:
    QPointer<QObject> FSource;
};
