#include "base/debug/KT.PrettyWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(PrettyWriter, LineBreaksCarryTheNextLinesIndentation) {
    const auto w = TPrettyStringWriter::New();
    w->WriteLine(u"x", TBeginNewLine::Indent).Write(u"y");
    EXPECT_EQ(w->GetText(), u"x\r\n\ty");
    w->WLn(u"%d", {1}, TBeginNewLine::Indent).WLn(u"z", TBeginNewLine::Outdent).Wrt(u"%s!", {u"w"});
    EXPECT_EQ(w->GetText(), u"x\r\n\ty1\r\n\t\tz\r\n\tw!");
    w->WLn(u"", TBeginNewLine::Normal);
    EXPECT_EQ(w->GetText(), u"x\r\n\ty1\r\n\t\tz\r\n\tw!\r\n\t");
}

TEST(PrettyWriter, OutdentStopsAtZero) {
    const auto w = TPrettyStringWriter::New();
    w->Indent().Outdent().Outdent();
    EXPECT_EQ(w->GetIndentStr(), u"");
    w->Indent().Indent().Outdent();
    EXPECT_EQ(w->GetIndentStr(), u"\t");
}

TEST(PrettyWriter, SetTextAndClearKeepTheIndentation) {
    const auto w = TPrettyStringWriter::New();
    w->Indent().Write(u"abc");
    w->SetText(u"new");
    w->WriteLine(u"", TBeginNewLine::Normal);
    EXPECT_EQ(w->GetText(), u"new\r\n\t");
    w->Clear();
    EXPECT_EQ(w->GetText(), u"");
    EXPECT_EQ(w->GetIndentStr(), u"\t");
}

} // namespace
