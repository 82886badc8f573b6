#include "base/files/KT.TextStreams.h"

#include "base/containers/KT.DynArray.h"
#include "base/core/KT.Utf8.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t ReadToEndChunk = 4096;

[[noreturn]] void RaiseInvalidData() {
    EReadError e(u"");
    throw SetMessageJoined(e, u"TStreamReader.FillBuffer", u"invalid data");
}

[[noreturn]] void RaiseClosed(std::u16string_view Context) {
    RaiseKTErrorCtxMsg(Context, u"operation failed - stream is closed");
}

// The length of the well-formed UTF-8 sequence at the start of Bytes (Count > 0); 0 when Bytes end
// inside a sequence that is well-formed so far; -1 when it is ill-formed (a stray byte, a missing
// continuation, an overlong form, a surrogate or a value above U+10FFFF).
int32_t UTF8SequenceAt(const uint8_t* Bytes, int32_t Count) {
    const uint8_t lead = Bytes[0];
    if (lead < 0x80)
        return 1;
    int32_t length = 0;
    uint8_t low = 0x80;  // range of the second byte, narrowed where the
    uint8_t high = 0xBF; // lead alone would allow an overlong form or a surrogate
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return -1;
    }
    for (int32_t k = 1; k < length; ++k) {
        if (k >= Count)
            return 0;
        if (Bytes[k] < (k == 1 ? low : 0x80) || Bytes[k] > (k == 1 ? high : 0xBF))
            return -1;
    }
    return length;
}

// Writes the UTF-16 units of the well-formed sequence of Length bytes; answers their count.
int32_t PutUTF8Sequence(const uint8_t* Bytes, int32_t Length, char16_t* Out) {
    char32_t cp = Length == 1 ? Bytes[0] : Bytes[0] & (0x7F >> Length);
    for (int32_t k = 1; k < Length; ++k)
        cp = (cp << 6) | (Bytes[k] & 0x3F);
    if (cp < 0x10000) {
        Out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    Out[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    Out[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    return 2;
}

// What one decoding step made of a run of bytes.
struct TDecoded {
    int32_t Chars = 0; // characters written
    int32_t Bytes = 0; // bytes they took
    // Decoding stopped at bytes that no continuation can make valid.
    bool Invalid = false;
};

// The whole sequences from the start; stops before an ill-formed one and before a sequence cut by
// the end of Bytes, which may yet be completed by the next bytes.
TDecoded DecodeUTF8(const uint8_t* Bytes, int32_t Count, char16_t* Out) {
    TDecoded d;
    while (d.Bytes < Count) {
        const int32_t length = UTF8SequenceAt(Bytes + d.Bytes, Count - d.Bytes);
        if (length <= 0) {
            d.Invalid = length < 0;
            break;
        }
        d.Chars += PutUTF8Sequence(Bytes + d.Bytes, length, Out + d.Chars);
        d.Bytes += length;
    }
    return d;
}

// Code units pass as they are, lone surrogates included, so a pair cut between two reads comes
// out the same as a whole one; an odd last byte waits for its partner.
TDecoded DecodeUTF16(const uint8_t* Bytes, int32_t Count, char16_t* Out, bool BigEndian) {
    TDecoded d;
    for (; d.Bytes + 1 < Count; d.Bytes += 2) {
        const uint8_t lo = Bytes[d.Bytes + (BigEndian ? 1 : 0)];
        const uint8_t hi = Bytes[d.Bytes + (BigEndian ? 0 : 1)];
        Out[d.Chars++] = static_cast<char16_t>(lo | (hi << 8));
    }
    return d;
}

class TAnsiConverter {
public:
    TAnsiConverter() {
        UErrorCode status = U_ZERO_ERROR;
        FConverter = ucnv_open("windows-1252", &status);
        if (U_FAILURE(status))
            RaiseKTErrorCtxMsg(u"TAnsiConverter", u"the Windows-1252 converter is not available");
    }
    ~TAnsiConverter() { ucnv_close(FConverter); }
    TAnsiConverter(const TAnsiConverter&) = delete;
    TAnsiConverter& operator=(const TAnsiConverter&) = delete;

    // Every byte maps to one character.
    int32_t Decode(const uint8_t* Bytes, int32_t Count, char16_t* Out, int32_t Capacity) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            ucnv_toUChars(FConverter, Out, Capacity, reinterpret_cast<const char*>(Bytes), Count, &status);
        return U_FAILURE(status) ? -1 : n;
    }

    std::string Encode(const char16_t* Chars, int32_t Count) {
        std::string out(static_cast<size_t>(Count) * 2 + 16, '\0');
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            ucnv_fromUChars(FConverter, out.data(), static_cast<int32_t>(out.size()), Chars, Count, &status);
        if (U_FAILURE(status))
            RaiseKTErrorCtxMsg(u"TStreamWriter.DoWrite", u"cannot encode the text as Windows-1252");
        out.resize(static_cast<size_t>(n));
        return out;
    }

private:
    UConverter* FConverter = nullptr;
};

// Out has room for Count characters: no encoding makes more units than bytes.
TDecoded DecodeBytes(TTextEncoding Encoding, const uint8_t* Bytes, int32_t Count, char16_t* Out) {
    switch (Encoding) {
    case TTextEncoding::UTF8:
        return DecodeUTF8(Bytes, Count, Out);
    case TTextEncoding::UTF16LE:
        return DecodeUTF16(Bytes, Count, Out, false);
    case TTextEncoding::UTF16BE:
        return DecodeUTF16(Bytes, Count, Out, true);
    case TTextEncoding::Ansi: {
        const int32_t chars = TAnsiConverter().Decode(Bytes, Count, Out, Count);
        return chars < 0 ? TDecoded{0, 0, true} : TDecoded{chars, Count, false};
    }
    }
    RaiseUnhandledCase(u"TStreamReader.FillBuffer", Encoding);
}

std::string EncodeUTF16(const char16_t* Chars, int32_t Count, bool BigEndian) {
    std::string out(static_cast<size_t>(Count) * 2, '\0');
    for (int32_t i = 0; i < Count; ++i) {
        const auto lo = static_cast<char>(Chars[i] & 0xFF);
        const auto hi = static_cast<char>(Chars[i] >> 8);
        out[2 * i] = BigEndian ? hi : lo;
        out[2 * i + 1] = BigEndian ? lo : hi;
    }
    return out;
}

std::string EncodeChars(TTextEncoding Encoding, const char16_t* Chars, int32_t Count) {
    switch (Encoding) {
    case TTextEncoding::UTF8:
        return KTStr::ToUTF8(std::u16string_view(Chars, static_cast<size_t>(Count)));
    case TTextEncoding::UTF16LE:
        return EncodeUTF16(Chars, Count, false);
    case TTextEncoding::UTF16BE:
        return EncodeUTF16(Chars, Count, true);
    case TTextEncoding::Ansi:
        return TAnsiConverter().Encode(Chars, Count);
    }
    RaiseUnhandledCase(u"TStreamWriter.DoWrite", Encoding);
}

struct TBOM {
    std::string_view Bytes;
    TTextEncoding Encoding;
};

constexpr TBOM BOMs[] = {
    {"\xEF\xBB\xBF", TTextEncoding::UTF8},
    {"\xFF\xFE", TTextEncoding::UTF16LE},
    {"\xFE\xFF", TTextEncoding::UTF16BE},
};

} // namespace

// ---- TReaderImpl ----

int32_t TReaderImpl::Read(std::span<char16_t> Buffer) {
    return DoRead(Buffer.data(), static_cast<int32_t>(Buffer.size()));
}

int32_t TReaderImpl::Read(std::span<char16_t> Buffer, int32_t Count) {
    if (Count > 0 && static_cast<size_t>(Count) > Buffer.size())
        RaiseInvalidArgument(u"TReaderImpl.Read", u"Count",
                             Format(u"%d characters do not fit into %d", {Count, int64_t(Buffer.size())}));
    return DoRead(Buffer.data(), Count);
}

std::u16string TReaderImpl::ReadToEnd() {
    std::u16string result;
    std::array<char16_t, ReadToEndChunk> chunk;
    while (!Eof()) {
        const int32_t n = DoRead(chunk.data(), ReadToEndChunk);
        if (n <= 0)
            break;
        result.append(chunk.data(), static_cast<size_t>(n));
    }
    return result;
}

bool TReaderImpl::ReadChar(char16_t& C) {
    if (DoRead(&C, 1) == 1)
        return true;
    C = u'\0';
    return false;
}

char16_t TReaderImpl::ReadChar() {
    char16_t c;
    ReadChar(c);
    return c;
}

char16_t TReaderImpl::PeekChar() {
    char16_t c;
    PeekChar(c);
    return c;
}

bool TReaderImpl::SkipChar(char16_t C) {
    char16_t next;
    if (!PeekChar(next) || next != C)
        return false;
    Skip(1);
    return true;
}

// ---- TBuffReader ----

bool TBuffReader::Eof() {
    if (Closed())
        return true;
    if (FSize == 0)
        FillBuffer();
    return FSize == 0;
}

int32_t TBuffReader::DoRead(char16_t* Buffer, int32_t Count) {
    int32_t done = 0;
    while (done < Count && !Eof()) {
        const int32_t n = std::min(Count - done, FSize);
        std::copy_n(FBuff.data() + FPos, n, Buffer + done);
        FPos += n;
        FSize -= n;
        done += n;
    }
    return done;
}

std::u16string TBuffReader::ReadLn() {
    std::u16string line;
    while (!Eof()) {
        const char16_t* first = FBuff.data() + FPos;
        const char16_t* last = first + FSize;
        const char16_t* end = std::find_if(first, last, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        line.append(first, end);
        if (end == last) {
            FSize = 0;
            continue;
        }
        const auto consumed = static_cast<int32_t>(end - first) + 1;
        FPos += consumed;
        FSize -= consumed;
        // The LF of a CR LF may only arrive with the next fill.
        if (*end == u'\r')
            SkipChar(u'\n');
        break;
    }
    return line;
}

bool TBuffReader::PeekChar(char16_t& C) {
    if (Eof()) {
        C = u'\0';
        return false;
    }
    C = FBuff[static_cast<size_t>(FPos)];
    return true;
}

int32_t TBuffReader::Skip(int32_t Count) {
    int32_t done = 0;
    while (done < Count && !Eof()) {
        const int32_t n = std::min(Count - done, FSize);
        FPos += n;
        FSize -= n;
        done += n;
    }
    return done;
}

void TBuffReader::DoDispose() {
    FSize = 0;
    FPos = 0;
    TReaderImpl::DoDispose();
}

// ---- TStreamReader ----

TStreamReader::TStreamReader(std::shared_ptr<IInStream> Stream, TStreamCloseMode CloseMode,
                             TTextEncoding Encoding)
    : TBuffReader(CloseMode), FStream(std::move(Stream)), FEncoding(Encoding) {
    if (!FStream)
        RaiseInvalidArgument(u"TStreamReader.Create", u"Stream", u"is nil");
}

void TStreamReader::DoClose() {
    if (auto stream = std::move(FStream))
        stream->Close();
}

void TStreamReader::DoDispose() {
    TBuffReader::DoDispose();
    FStream.reset();
}

// Decodes the same characters however the stream splits its bytes: bytes are kept back only
// while they may still become a byte order mark or complete a character, and ill-formed bytes
// raise once the characters before them have been delivered.
void TStreamReader::FillBuffer() {
    FPos = 0;
    FSize = 0;
    if (!FStream)
        return;
    DecodeKept(false);
    while (FSize == 0) {
        const auto room = static_cast<int64_t>(FByteBuff.size()) - FBytePos;
        const int64_t got = FStream->ReadOnce(FByteBuff.data() + FBytePos, room);
        const bool atEnd = got <= 0;
        if (!atEnd)
            FBytePos += static_cast<int32_t>(got);
        DecodeKept(atEnd);
        if (atEnd) {
            // What is left is the start of a character that the text never finished.
            FBytePos = 0;
            return;
        }
    }
}

void TStreamReader::DecodeKept(bool AtEnd) {
    uint8_t* bytes = FByteBuff.data();
    int32_t start = 0;
    if (FDetectBOM) {
        start = DetectBOM(bytes, FBytePos, AtEnd);
        if (start < 0)
            return;
        FDetectBOM = false;
    }
    const TDecoded d = DecodeBytes(FEncoding, bytes + start, FBytePos - start, FBuff.data());
    if (d.Chars == 0 && d.Invalid)
        RaiseInvalidData();
    FSize = d.Chars;
    FBytePos -= start + d.Bytes;
    std::memmove(bytes, bytes + start + d.Bytes, static_cast<size_t>(FBytePos));
}

int32_t TStreamReader::DetectBOM(const uint8_t* Bytes, int32_t Count, bool AtEnd) {
    for (const TBOM& bom : BOMs) {
        const auto len = static_cast<int32_t>(bom.Bytes.size());
        const auto compared = static_cast<size_t>(std::min(Count, len));
        if (std::memcmp(Bytes, bom.Bytes.data(), compared) != 0)
            continue;
        if (Count >= len) {
            FEncoding = bom.Encoding;
            return len;
        }
        if (!AtEnd)
            return -1; // the start of a mark: its next bytes decide
    }
    return 0;
}

// ---- THandleReader, TFileReader ----

THandleReader::THandleReader(std::shared_ptr<IHandleInStream> Stream, TStreamCloseMode CloseMode,
                             TTextEncoding Encoding)
    : TStreamReader(std::move(Stream), CloseMode, Encoding) {}

int THandleReader::GetHandle() const {
    const auto stream = GetHandleStream();
    return stream ? stream->GetHandle() : InvalidHandleValue;
}

std::shared_ptr<IHandleInStream> THandleReader::GetHandleStream() const {
    return std::dynamic_pointer_cast<IHandleInStream>(FStream);
}

TFileReader::TFileReader(std::u16string_view FileName, TTextEncoding Encoding)
    : THandleReader(KT::MakeShared<THandleStream>(FileName, TFileOpenMode::OpenRead),
                    TStreamCloseMode::Recursive, Encoding),
      FFileName(FileName) {}

// ---- TWriterImpl ----

void TWriterImpl::Wrt(std::u16string_view Text) {
    DoWrite(Text.data(), 0, static_cast<int32_t>(Text.size()), false);
}

void TWriterImpl::Wrt(std::u16string_view Fmt, TVarRecs Args) {
    Wrt(std::u16string_view(Format(Fmt, Args)));
}

void TWriterImpl::Wln(std::u16string_view Text) {
    DoWrite(Text.data(), 0, static_cast<int32_t>(Text.size()), true);
}

void TWriterImpl::Wln(std::u16string_view Fmt, TVarRecs Args) {
    Wln(std::u16string_view(Format(Fmt, Args)));
}

// ---- TStreamWriter ----

TStreamWriter::TStreamWriter(std::shared_ptr<IOutStream> Stream, TStreamCloseMode CloseMode,
                             TTextEncoding Encoding)
    : TWriterImpl(CloseMode), FStream(std::move(Stream)), FEncoding(Encoding) {
    if (!FStream)
        RaiseInvalidArgument(u"TStreamWriter.Create", u"Stream", u"is nil");
}

void TStreamWriter::Flush() {
    FlushLayer();
    if (FStream)
        FStream->Flush();
}

void TStreamWriter::DoWrite(const char16_t* Chars, int32_t Index, int32_t Count, bool NewLine) {
    if (!FStream)
        RaiseClosed(u"TStreamWriter.DoWrite");
    std::string bytes = EncodeChars(FEncoding, Chars + Index, Count);
    if (NewLine)
        bytes += EncodeChars(FEncoding, u"\r\n", 2);
    FStream->WriteString(std::string_view(bytes));
}

void TStreamWriter::DoClose() {
    if (auto stream = std::move(FStream))
        stream->Close();
}

void TStreamWriter::DoDispose() {
    TWriterImpl::DoDispose();
    FStream.reset();
}

// ---- THandleWriter, TFileWriter ----

THandleWriter::THandleWriter(std::shared_ptr<IHandleOutStream> Stream, TStreamCloseMode CloseMode,
                             TTextEncoding Encoding)
    : TStreamWriter(std::move(Stream), CloseMode, Encoding) {}

int THandleWriter::GetHandle() const {
    const auto stream = GetHandleStream();
    return stream ? stream->GetHandle() : InvalidHandleValue;
}

std::shared_ptr<IHandleOutStream> THandleWriter::GetHandleStream() const {
    return std::dynamic_pointer_cast<IHandleOutStream>(FStream);
}

TFileWriter::TFileWriter(std::u16string_view FileName, TTextEncoding Encoding)
    : THandleWriter(KT::MakeShared<THandleStream>(FileName, TFileOpenMode::Create),
                    TStreamCloseMode::Recursive, Encoding),
      FFileName(FileName) {}

// ---- TStringWriter ----

void TStringWriter::SetText(std::u16string_view Value) {
    FBuilder.Clear();
    FBuilder.Add(Value);
}

void TStringWriter::DoWrite(const char16_t* Chars, int32_t Index, int32_t Count, bool NewLine) {
    FBuilder.Add(Chars, Index, Count);
    if (NewLine)
        FBuilder.Add(u"\r\n");
}

// ---- Routines ----

std::shared_ptr<IFileReader> NewFileReader(std::u16string_view FileName, TTextEncoding Encoding) {
    return KT::MakeShared<TFileReader>(FileName, Encoding);
}

std::shared_ptr<IFileWriter> NewFileWriter(std::u16string_view FileName, TTextEncoding Encoding) {
    return KT::MakeShared<TFileWriter>(FileName, Encoding);
}

std::shared_ptr<IStringWriter> NewStringWriter() {
    return KT::MakeShared<TStringWriter>();
}

std::vector<std::u16string> ReadLines(std::u16string_view FileName) {
    const auto reader = NewFileReader(FileName);
    TArrayBuilder<std::u16string> lines;
    while (!reader->Eof())
        lines.Add(reader->ReadLn());
    reader->Close();
    const TSharedArray<std::u16string> all = lines.ToArray();
    return all ? *all : std::vector<std::u16string>{};
}

void WriteLines(std::u16string_view FileName, const std::vector<std::u16string>& Lines) {
    const auto writer = NewFileWriter(FileName);
    for (const std::u16string& line : Lines)
        writer->Wln(std::u16string_view(line));
    writer->Close();
}
