/*
 * Translates between MIME data and the editors' drag data in both directions. Dropped data is
 * reduced to the formats listed here, and a drag from an editor is packed by the same NewMimeData
 * that serves the clipboard.
 */
#include "ui/richedit/KT.QtDragDrop.h"

#include "ui/richedit/KT.QtClipboard.h"

#include <QDrag>
#include <QMimeData>

TktDataObject DataObjectFromMime(const QMimeData& Mime) {
    TktClipboardFormats formats;
    for (const std::string_view format :
         {CF_RTF, CF_PLAIN_TEXT_UTF8, CF_CANTORELLIA_SOURCE_ID, CF_URI_LIST}) {
        const QString name = QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
        if (!Mime.hasFormat(name))
            continue;
        const QByteArray bytes = Mime.data(name);
        formats.emplace_back(std::string(format),
                             std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    // Other programs offer plain text under the bare type.
    if (!Mime.hasFormat(QString::fromUtf8(CF_PLAIN_TEXT_UTF8.data())) && Mime.hasText())
        formats.emplace_back(std::string(CF_PLAIN_TEXT_UTF8), Mime.text().toStdString());
    return TktDataObject(std::move(formats));
}

void TktQtDragBeginner::BeginAdvEditTextDrag(const std::u16string& PlainText, const std::u16string& RTFText,
                                             int64_t InputManagerID) {
    // The pointer turns null when the source object is destroyed, and then no drag starts.
    if (!FSource)
        return;
    auto* drag = new QDrag(FSource); // the source owns it
    drag->setMimeData(NewMimeData(NewTextDragData(PlainText, RTFText, InputManagerID).Formats()));
    // Blocks until the drag ends. Copy is the proposed action, and the action finally taken is not
    // passed on.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}
