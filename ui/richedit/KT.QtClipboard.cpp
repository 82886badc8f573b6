/*
 * Carries the editors' payloads to and from the system clipboard as MIME data, one entry per
 * format. Writing builds a new QMimeData, and reading asks the clipboard afresh each time, so
 * nothing is cached. HasFormat and GetFormat apply the same two tests, the exact type first and
 * then any readable text, so they agree on what is present.
 */
#include "ui/richedit/KT.QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QString MimeName(std::string_view Format) {
    return QString::fromUtf8(Format.data(), static_cast<qsizetype>(Format.size()));
}

// Plain text comes in several forms ("text/plain", with or without a charset, the X11 text
// atoms): every form QMimeData::text() reads serves the UTF-8 text format.
bool IsPlainText(std::string_view Format) {
    return Format == CF_PLAIN_TEXT_UTF8;
}

// The clipboard owns the result, so use it at once and do not keep it. Null means there is nothing
// to read.
const QMimeData* ClipboardData() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

} // namespace

QMimeData* NewMimeData(const TktClipboardFormats& Formats) {
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : Formats)
        data->setData(MimeName(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return data;
}

PktClipboard TktQtClipboard::CreateClipBoard() {
    // The cast also gives null when no application object exists at all.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_shared<TktQtClipboard>();
}

void TktQtClipboard::SetFormats(const TktClipboardFormats& Formats) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(NewMimeData(Formats)); // the clipboard takes it
}

bool TktQtClipboard::HasFormat(std::string_view Format) const {
    const QMimeData* data = ClipboardData();
    return data && (data->hasFormat(MimeName(Format)) || (IsPlainText(Format) && data->hasText()));
}

bool TktQtClipboard::GetFormat(std::string_view Format, std::string& Data) const {
    const QMimeData* data = ClipboardData();
    if (!data)
        return false;
    QByteArray bytes;
    // The exact type wins because its bytes pass unchanged; the text fallback is encoded anew. On
    // failure Data is left untouched.
    if (data->hasFormat(MimeName(Format)))
        bytes = data->data(MimeName(Format));
    else if (IsPlainText(Format) && data->hasText())
        bytes = data->text().toUtf8();
    else
        return false;
    Data.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}
