#include "base/core/KT.Utf8.h"
#include "base/files/KT.TextStreams.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t Chunk = 8192; // bytes a stream reader takes per fill

std::shared_ptr<IStreamReader> ReaderOver(std::string_view Bytes,
                                          TTextEncoding Encoding = TTextEncoding::UTF8) {
    auto stream = NewMemoryStream(TBytes(Bytes.begin(), Bytes.end()));
    return KT::MakeShared<TStreamReader>(stream, TStreamCloseMode::Recursive, Encoding);
}

std::vector<std::u16string> AllLines(IReader& Reader) {
    std::vector<std::u16string> lines;
    while (!Reader.Eof())
        lines.push_back(Reader.ReadLn());
    return lines;
}

std::string ReadAllUTF8(std::string_view Bytes) {
    return KTStr::ToUTF8(ReaderOver(Bytes)->ReadToEnd());
}

// Gives its bytes 1, 2, 3 ... Cycle, 1, 2 ... at a time, so that every split of the text over the
// reader's fills comes up.
class TTrickleStream : public TStreamImpl {
public:
    TTrickleStream(std::string_view Bytes, int64_t Cycle)
        : TStreamImpl(TStreamCloseMode::Recursive), FBytes(Bytes), FCycle(Cycle) {}

protected:
    int64_t DoReadBytes(void* Buffer, int64_t Offset, int64_t Count) override {
        FNext = FNext % FCycle + 1;
        const int64_t n = std::min({Count, FNext, static_cast<int64_t>(FBytes.size() - FPos)});
        std::memcpy(static_cast<char*>(Buffer) + Offset, FBytes.data() + FPos, static_cast<size_t>(n));
        FPos += static_cast<size_t>(n);
        return n;
    }
    void DoWriteBytes(const void*, int64_t, int64_t) override { RaiseWriteError(); }

private:
    std::string FBytes;
    int64_t FCycle;
    int64_t FNext = 0;
    size_t FPos = 0;
};

// What a reader gives character by character: the text, then "!" when it raised invalid data.
std::u16string ReadEachChar(const std::shared_ptr<IInStream>& Stream, TTextEncoding Encoding) {
    const auto r = KT::MakeShared<TStreamReader>(Stream, TStreamCloseMode::Recursive, Encoding);
    std::u16string text;
    try {
        for (char16_t c; r->ReadChar(c);)
            text += c;
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"TStreamReader.FillBuffer: invalid data");
        text += u'!';
    }
    return text;
}

// ---- Reading ----

TEST(TextStreamsReader, Utf8MarkIsSkippedAndLinesFollow) {
    const auto r = ReaderOver("\xEF\xBB\xBF"
                              "a\r\nb");
    EXPECT_EQ(r->ReadLn(), u"a");
    EXPECT_EQ(r->ReadLn(), u"b");
    EXPECT_TRUE(r->Eof());
    EXPECT_EQ(r->ReadLn(), u"");
}

TEST(TextStreamsReader, LfCrAndCrLfEachEndALine) {
    const auto r = ReaderOver("a\nb\rc\r\nd\n\re\r\n");
    EXPECT_EQ(AllLines(*r), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"", u"e"}));
}

TEST(TextStreamsReader, CrLfSplitOverFillsIsOneLineEnd) {
    const std::string first(Chunk - 1, 'x');
    const auto r = ReaderOver(first + "\r\ny");
    const auto lines = AllLines(*r);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), first.size());
    EXPECT_EQ(lines[1], u"y");
}

TEST(TextStreamsReader, LinesLongerThanTheBufferReadWhole) {
    const std::string longLine(3 * Chunk + 17, 'q');
    const auto r = ReaderOver(longLine + "\nend");
    EXPECT_EQ(KTStr::ToUTF8(r->ReadLn()), longLine);
    EXPECT_EQ(r->ReadLn(), u"end");
}

TEST(TextStreamsReader, CharactersSplitOverFillsDecodeWhole) {
    struct TCase {
        size_t Before; // ASCII bytes before the character, placing its split
        std::string Char;
    };
    const TCase cases[] = {
        {Chunk - 1, "\xC3\xA9"},         // 2-byte sequence cut 1|1
        {Chunk - 2, "\xE2\x82\xAC"},     // 3-byte sequence cut 2|1
        {Chunk - 1, "\xF0\x9F\x98\x80"}, // 4-byte sequence (a surrogate pair) cut 1|3
        {Chunk - 3, "\xF0\x9F\x98\x80"}, // cut 3|1
    };
    for (const TCase& c : cases) {
        const std::string text = std::string(c.Before, 'a') + c.Char + "z";
        EXPECT_EQ(ReadAllUTF8(text), text) << "split after " << c.Before;
    }
}

TEST(TextStreamsReader, Utf16MarksOverrideTheGivenEncoding) {
    const auto le = ReaderOver(std::string("\xFF\xFE"
                                           "a\0\r\0\n\0\xAC\x20",
                                           10));
    EXPECT_EQ(le->ReadLn(), u"a");
    EXPECT_EQ(le->ReadLn(), u"\u20AC");
    EXPECT_TRUE(le->Eof());

    const auto be = ReaderOver(std::string("\xFE\xFF\0b\x20\xAC", 6));
    EXPECT_EQ(be->ReadToEnd(), u"b\u20AC");
}

TEST(TextStreamsReader, Utf16SurrogatePairSplitOverFillsDecodesWhole) {
    // Mark (2 bytes), then 4095 units fill the first 8192 bytes; the pair starts at the last unit.
    std::string bytes = "\xFF\xFE";
    for (int i = 0; i < 4094; ++i)
        bytes += std::string("a\0", 2);
    bytes += std::string("\x3D\xD8\x00\xDE", 4); // U+1F600
    const std::u16string text = ReaderOver(bytes, TTextEncoding::UTF16LE)->ReadToEnd();
    ASSERT_EQ(text.size(), 4096u);
    EXPECT_EQ(text.substr(4094), u"\U0001F600");
}

TEST(TextStreamsReader, MarkAfterTheStartIsACharacter) {
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(ReadAllUTF8("a" + bom + "b"), "a" + bom + "b");
    const std::string atBoundary = std::string(Chunk, 'a') + bom + "b";
    EXPECT_EQ(ReadAllUTF8(atBoundary), atBoundary);
    const std::string acrossBoundary = std::string(Chunk - 1, 'a') + bom + "b";
    EXPECT_EQ(ReadAllUTF8(acrossBoundary), acrossBoundary);
}

TEST(TextStreamsReader, UnfinishedCharacterAtTheEndIsDropped) {
    EXPECT_EQ(ReadAllUTF8("ab\xC3"), "ab");
    EXPECT_EQ(ReadAllUTF8("\xC3"), "");
}

TEST(TextStreamsReader, InvalidBytesRaiseInvalidData) {
    for (const std::string& bytes : {std::string("ab\xFF"
                                                 "cdefgh"),
                                     std::string(Chunk - 2, 'a') + "\xC0\xAF" + "xyzxyzxyz",
                                     std::string("\xED\xA0\x80"
                                                 "abcdef")}) {
        const auto r = ReaderOver(bytes);
        try {
            r->ReadToEnd();
            ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"TStreamReader.FillBuffer: invalid data");
        }
    }
}

TEST(TextStreamsReader, DecodesTheSameWhereverTheReadsSplitTheBytes) {
    struct TCase {
        std::string Bytes;
        TTextEncoding Encoding;
        std::u16string Expected; // "!": invalid data raised after the text before it
    };
    using enum TTextEncoding;
    const std::string units = std::string("a\0\0\xD8\0\xD8", 6); // a, two lone high surrogates
    const TCase cases[] = {
        {"abc\xFF"
         "de",
         UTF8, u"abc!"}, // was "abc", the rest dropped without a word
        {"abc\xFF", UTF8, u"abc!"},
        {"\xFF", UTF8, u"!"},
        {"ab\xE2\x82", UTF8, u"ab"}, // cut by the end: dropped
        {"ab\xE2\x82"
         "c",
         UTF8, u"ab!"},               // cut by a byte that continues nothing
        {"ab\xE0\x80", UTF8, u"ab!"}, // overlong already at its second byte
        {"ab\xED\xA0", UTF8, u"ab!"}, // a surrogate already at its second byte
        {"ab\xF4\x90", UTF8, u"ab!"}, // above U+10FFFF already at its second byte
        {"x\xF0\x9F\x98\x80y\xC3\xA9", UTF8, u"x\U0001F600y\u00E9"},
        {"\xEF\xBB\xBF"
         "a",
         UTF8, u"a"},
        {"\xEF\xBB", UTF8, u""},
        {"\xEF\xBB"
         "a",
         UTF8, u"!"},
        {"\xFE", UTF8, u"!"},
        {"\xFF\xFE" + units, UTF8, u"a\xD800\xD800"},
        {"\xFF\xFE" + units + "b", UTF8, u"a\xD800\xD800"},
        {units + units, UTF16LE,
         u"a\xD800\xD800"
         u"a\xD800\xD800"},
        {std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8), UTF8, u"a\U0001F600"},
        {"\x80\xE9x", Ansi, u"\u20AC\u00E9x"},
    };
    for (const TCase& c : cases) {
        const std::string shown = "case of " + std::to_string(c.Bytes.size()) + " bytes: " + c.Bytes;
        const auto whole = NewMemoryStream(TBytes(c.Bytes.begin(), c.Bytes.end()));
        EXPECT_EQ(KTStr::ToUTF8(ReadEachChar(whole, c.Encoding)), KTStr::ToUTF8(c.Expected)) << shown;
        for (int64_t cycle = 1; cycle <= 5; ++cycle)
            EXPECT_EQ(KTStr::ToUTF8(ReadEachChar(KT::MakeShared<TTrickleStream>(c.Bytes, cycle), c.Encoding)),
                      KTStr::ToUTF8(c.Expected))
                << shown << ", reads of up to " << cycle;
    }
}

TEST(TextStreamsReader, InvalidBytesAtAFillBoundaryRaiseWithTheLinesBeforeThem) {
    const std::string first = std::string(Chunk - 2, 'a') + "\n";
    const auto r = ReaderOver(first + "\xFF" + "tail");
    EXPECT_EQ(r->ReadLn().size(), Chunk - 2);
    EXPECT_THROW(r->ReadLn(), EReadError);
    EXPECT_THROW(r->ReadLn(), EReadError); // the reader stays at the bad bytes
}

TEST(TextStreamsReader, AnsiDecodesWindows1252) {
    EXPECT_EQ(ReaderOver("\x80\xE9x", TTextEncoding::Ansi)->ReadToEnd(), u"\u20AC\u00E9x");
}

TEST(TextStreamsReader, CharacterOperations) {
    const auto r = ReaderOver("abcdef");
    EXPECT_EQ(r->PeekChar(), u'a');
    EXPECT_EQ(r->ReadChar(), u'a');
    EXPECT_FALSE(r->SkipChar(u'x'));
    EXPECT_TRUE(r->SkipChar(u'b'));
    EXPECT_EQ(r->Skip(2), 2);
    std::u16string buf(4, u'-');
    EXPECT_EQ(r->Read(std::span<char16_t>(buf)), 2);
    EXPECT_EQ(buf, u"ef--");
    char16_t c = u'?';
    EXPECT_FALSE(r->ReadChar(c));
    EXPECT_EQ(c, u'\0');
    EXPECT_FALSE(r->PeekChar(c));
    EXPECT_EQ(r->Skip(5), 0);
    EXPECT_THROW(r->Read(std::span<char16_t>(buf), 5), EInvalidArgumentException);
}

TEST(TextStreamsReader, CloseModeDecidesWhetherTheStreamCloses) {
    for (const TStreamCloseMode mode : {TStreamCloseMode::Recursive, TStreamCloseMode::Layer}) {
        const auto stream = NewMemoryStream(TBytes{'a', '\n', 'b'});
        const auto r = KT::MakeShared<TStreamReader>(stream, mode);
        EXPECT_EQ(r->ReadLn(), u"a");
        r->Close();
        EXPECT_EQ(stream->Closed(), mode == TStreamCloseMode::Recursive);
        EXPECT_TRUE(r->Eof());
        EXPECT_EQ(r->ReadLn(), u"");
        EXPECT_EQ(r->ReadChar(), u'\0');
        EXPECT_EQ(r->GetStream(), nullptr);
    }
}

// ---- Writing ----

TEST(TextStreamsWriter, EncodesWithoutMarkAndEndsLinesWithCrLf) {
    struct TCase {
        TTextEncoding Encoding;
        std::string Expected;
    };
    const TCase cases[] = {
        {TTextEncoding::UTF8, "\xE2\x82\xAC"
                              "1\r\n\r\n"},
        {TTextEncoding::UTF16LE, std::string("\xAC\x20"
                                             "1\0\r\0\n\0\r\0\n\0",
                                             12)},
        {TTextEncoding::UTF16BE, std::string("\x20\xAC\0"
                                             "1\0\r\0\n\0\r\0\n",
                                             12)},
        {TTextEncoding::Ansi, "\x80"
                              "1\r\n\r\n"},
    };
    for (const TCase& c : cases) {
        const auto stream = NewMemoryStream();
        const auto w = KT::MakeShared<TStreamWriter>(stream, TStreamCloseMode::Layer, c.Encoding);
        w->Wrt(u"\u20AC");
        w->Wln(u"%d", {1});
        w->Wln(u"");
        w->Close();
        EXPECT_FALSE(stream->Closed());
        const auto bytes = stream->Bytes();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.Expected) << static_cast<int>(c.Encoding);
    }
}

TEST(TextStreamsWriter, RoundTripsThroughEachEncoding) {
    const std::u16string text = u"x\u00E9\u20AC\U0001F600";
    for (const TTextEncoding enc : {TTextEncoding::UTF8, TTextEncoding::UTF16LE, TTextEncoding::UTF16BE}) {
        const auto stream = NewMemoryStream();
        KT::MakeShared<TStreamWriter>(stream, TStreamCloseMode::Layer, enc)->Wln(text);
        stream->Rewind();
        const auto r = KT::MakeShared<TStreamReader>(stream, TStreamCloseMode::Recursive, enc);
        EXPECT_EQ(AllLines(*r), std::vector<std::u16string>{text}) << static_cast<int>(enc);
    }
}

TEST(TextStreamsWriter, ClosedWriterRaisesOnWrite) {
    const auto w = KT::MakeShared<TStreamWriter>(NewMemoryStream(), TStreamCloseMode::Recursive);
    w->Close();
    EXPECT_THROW(w->Wrt(u"x"), EKTException);
}

TEST(TextStreamsWriter, StringWriterCollectsReplacesAndClears) {
    const auto w = NewStringWriter();
    w->Wln(u"a");
    w->Wrt(u"%s-%d", {u"b", 2});
    EXPECT_EQ(w->GetText(), u"a\r\nb-2");
    w->SetText(u"old");
    w->Wrt(u"x");
    EXPECT_EQ(w->GetText(), u"oldx");
    w->Clear();
    EXPECT_EQ(w->GetText(), u"");
}

// ---- Files ----

TEST(TextStreamsFiles, FileWriterWritesOnlyTheTextAndCrLf) {
    TTestTempFolder dir;
    const auto w = NewFileWriter(dir.At16("a.txt"));
    w->Wln(u"");
    w->Wrt(u"\u00E9");
    EXPECT_GE(w->GetHandle(), 0);
    EXPECT_EQ(w->GetFileName(), dir.At16("a.txt"));
    w->Close();
    EXPECT_EQ(dir.Read("a.txt"), "\r\n\xC3\xA9");
}

TEST(TextStreamsFiles, ReadLinesAndWriteLinesRoundTrip) {
    TTestTempFolder dir;
    const std::vector<std::u16string> lines{u"one", u"", u"dr\u00EA"};
    WriteLines(dir.At16("l.txt"), lines);
    EXPECT_EQ(dir.Read("l.txt"), "one\r\n\r\ndr\xC3\xAA\r\n");
    EXPECT_EQ(ReadLines(dir.At16("l.txt")), lines);

    dir.Write("empty.txt", "");
    EXPECT_TRUE(ReadLines(dir.At16("empty.txt")).empty());
}

TEST(TextStreamsFiles, FileReaderClosesItsFile) {
    TTestTempFolder dir;
    dir.Write("r.txt", std::string("\xFF\xFEh\0i\0", 6));
    const auto r = NewFileReader(dir.At16("r.txt"));
    const auto stream = r->GetHandleStream();
    EXPECT_EQ(r->ReadToEnd(), u"hi");
    r->Close();
    EXPECT_TRUE(stream->Closed());
    EXPECT_THROW(NewFileReader(dir.At16("missing.txt")), EFOpenError);
}

} // namespace
