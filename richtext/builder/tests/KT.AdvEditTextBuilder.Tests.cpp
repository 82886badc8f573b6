// The text builder: current attributes, paragraphs and tags.
#include "richtext/builder/KT.AdvEditTextBuilder.h"

#include "richtext/test/KT.TextDataShape.h"

#include <gtest/gtest.h>

namespace {

TEST(TextBuilder, FreshBuilderGivesOneEmptyParagraph) {
    TaeParagraphAttributes theme;
    theme.SetAlignment(TaeParagraphAlignment::aepaRight);
    TaeTextBuilder builder(nullptr, &theme);
    EXPECT_EQ(Shape(builder.TextData()), u"|/");
    EXPECT_EQ(builder.TextData().Paragraph(0).ParagraphAttributes().GetAlignment(),
              TaeParagraphAlignment::aepaRight);
}

TEST(TextBuilder, CharacterAttributesApplyToWhatFollows) {
    TaeTextBuilder builder;
    builder.BoldOff();
    builder.AddText(u"A");
    builder.BoldReset();
    builder.AddText(u"B");
    builder.ItalicOn();
    const TaeRawParagraph& p = builder.TextData().Paragraph(0);
    EXPECT_EQ(p.Text(), u"AB\u2029");
    EXPECT_FALSE(p.GetAttributesAtPos(1)->IsBold());
    EXPECT_TRUE(p.GetAttributesAtPos(2)->UsingDefBold());
    EXPECT_FALSE(p.GetAttributesAtPos(2)->IsItalic());
}

TEST(TextBuilder, ParagraphAttributesApplyToTheLastParagraph) {
    TaeTextBuilder builder;
    builder.AddText(u"one\ntwo");
    builder.Alignment(TaeParagraphAlignment::aepaLeft);
    TaeTextData& doc = builder.TextData();
    EXPECT_EQ(Shape(doc), u"one|/two|/");
    EXPECT_EQ(doc.Paragraph(1).ParagraphAttributes().GetAlignment(), TaeParagraphAlignment::aepaLeft);
    EXPECT_TRUE(doc.Paragraph(0).ParagraphAttributes().UsingDefaultAlignment());
    builder.ListLevelDec(); // level 0: nothing
    EXPECT_TRUE(doc.Paragraph(1).ParagraphAttributes().UsingDefaultListLevel());
    builder.ListLevelInc();
    builder.AddNewLine(u"three");
    EXPECT_EQ(doc.Paragraph(2).ParagraphAttributes().GetListLevel(), 1);
    EXPECT_EQ(doc.Paragraph(1).ParagraphAttributes().GetListLevel(), 1);
}

TEST(TextBuilder, TagsClearAndRTF) {
    TaeTextBuilder builder;
    builder.FontName(u"DejaVu Sans");
    builder.AddText(u"Hello ");
    builder.AddTag(u"Name", u"{tag}");
    EXPECT_EQ(builder.Text(), u"Hello Name");
    const std::u16string rtf = builder.RTF();
    TaeTextBuilder other;
    other.SetRTF(rtf);
    EXPECT_EQ(other.Text(), u"Hello Name");
    builder.ClearText();
    EXPECT_EQ(builder.TextData().Paragraph(0).GetFirstRunAttribute()->GetFont(), u"DejaVu Sans");
    builder.Clear();
    EXPECT_EQ(builder.TextData().Paragraph(0).GetFirstRunAttribute()->GetFont(), u"Tahoma");
}

} // namespace
