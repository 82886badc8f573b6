#include "ui/richedit/KT.QtClipboard.h"
#include "ui/richedit/KT.QtDragDrop.h"
#include "ui/richedit/KT.QtKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

TEST(QtClipboard, FormatsRoundTripThroughTheSystemClipboard) {
    TktQtClipboard clipboard;
    const std::string rtf = "{\\rtf1 a\\b b\\b0}";
    const std::string text("caf\xC3\xA9\0x", 6); // NUL survives
    clipboard.SetFormats({{std::string(CF_RTF), rtf}, {std::string(CF_PLAIN_TEXT_UTF8), text}});
    ASSERT_TRUE(clipboard.HasFormat(CF_RTF));
    std::string read;
    ASSERT_TRUE(clipboard.GetFormat(CF_RTF, read));
    EXPECT_EQ(read, rtf);
    ASSERT_TRUE(clipboard.GetFormat(CF_PLAIN_TEXT_UTF8, read));
    EXPECT_EQ(read, text);
    EXPECT_FALSE(clipboard.HasFormat(CF_URI_LIST));
    EXPECT_FALSE(clipboard.GetFormat(CF_URI_LIST, read));
    // the create method the program registers opens the same system clipboard
    const PktClipboard made = TktQtClipboard::CreateClipBoard();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->GetFormat(CF_RTF, read));
    EXPECT_EQ(read, rtf);
}

// Text another program puts there in any plain-text form reads as the UTF-8 text format.
TEST(QtClipboard, EveryPlainTextFormReadsAsText) {
    const std::pair<const char*, std::function<void(QClipboard&)>> writers[] = {
        {"setText", [](QClipboard& C) { C.setText(QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80")); }},
        {"bare text/plain",
         [](QClipboard& C) {
             auto* data = new QMimeData;
             data->setData("text/plain", QByteArray("caf\xC3\xA9 \xF0\x9F\x98\x80"));
             C.setMimeData(data);
         }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        write(*QGuiApplication::clipboard());
        TktQtClipboard clipboard;
        ASSERT_TRUE(clipboard.HasFormat(CF_PLAIN_TEXT_UTF8));
        std::string read;
        ASSERT_TRUE(clipboard.GetFormat(CF_PLAIN_TEXT_UTF8, read));
        EXPECT_EQ(read, "caf\xC3\xA9 \xF0\x9F\x98\x80");
        EXPECT_FALSE(clipboard.HasFormat(CF_RTF));
    }
}

TEST(QtKeys, KeysAndModifiersMapToVirtualKeys) {
    const std::pair<int, int> keys[] = {
        {Qt::Key_Left, 37},   {Qt::Key_Backspace, 8}, {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
        {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},   {Qt::Key_A, 65},      {Qt::Key_V, 86},
        {Qt::Key_5, 53},      {Qt::Key_F1, 112},      {Qt::Key_F12, 123},   {Qt::Key_PageUp, 33},
        {Qt::Key_Eacute, 0},  {Qt::Key_unknown, 0},
    };
    for (const auto& [qt, vk] : keys)
        EXPECT_EQ(VirtualKeyFromQtKey(qt), vk) << qt;
    const TShiftState s = ShiftStateFromQt(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_TRUE(s.Contains(TShiftStateFlag::ssCtrl));
    EXPECT_TRUE(s.Contains(TShiftStateFlag::ssShift));
    EXPECT_FALSE(s.Contains(TShiftStateFlag::ssAlt));
    EXPECT_TRUE(ShiftStateFromQt(Qt::AltModifier).Contains(TShiftStateFlag::ssAlt));
}

} // namespace

namespace {

TEST(QtDragDrop, MimeDataBecomesDragDataAndBack) {
    const TktDataObject out = NewTextDragData(u"caf\u00E9", u"{\\rtf1 x}", 42);
    std::unique_ptr<QMimeData> mime(NewMimeData(out.Formats()));
    const TktDataObject in = DataObjectFromMime(*mime);
    EXPECT_TRUE(in.IsMyData(42));
    EXPECT_EQ(in.GetAsString(CF_PLAIN_TEXT_UTF8), "caf\xC3\xA9");
    EXPECT_EQ(in.GetAsString(CF_RTF), "{\\rtf1 x}");

    QMimeData foreign; // another program: plain text and files
    foreign.setText(QStringLiteral("hello"));
    foreign.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))});
    const TktDataObject dropped = DataObjectFromMime(foreign);
    EXPECT_EQ(dropped.GetAsString(CF_PLAIN_TEXT_UTF8), "hello");
    EXPECT_NE(dropped.GetAsString(CF_URI_LIST).find("file:///tmp/a%20b.txt"), std::string::npos);
    EXPECT_FALSE(dropped.IsMyData(42));
}

} // namespace
