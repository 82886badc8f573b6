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

// The most bytes one character takes, as the platform counts them.
int32_t MaxBytesPerChar(TTextEncoding Encoding) {
    switch (Encoding) {
    case TTextEncoding::UTF8:
        return 6;
    case TTextEncoding::UTF16LE:
    case TTextEncoding::UTF16BE:
        return 4;
    case TTextEncoding::Ansi:
        return 1;
    }
    RaiseUnhandledCase(u"MaxBytesPerChar", Encoding);
}

bool IsHighSurrogate(char16_t C) {
    return C >= 0xD800 && C <= 0xDBFF;
}

// Length of the UTF-8 sequence that starts with Lead and the smallest code point it may carry
// (smaller ones are overlong); 0 for a byte that cannot start one.
int32_t SequenceLength(uint8_t Lead, char32_t& Min) {
    if (Lead < 0x80)
        return Min = 0, 1;
    if (Lead >= 0xC2 && Lead <= 0xDF)
        return Min = 0x80, 2;
    if (Lead >= 0xE0 && Lead <= 0xEF)
        return Min = 0x800, 3;
    if (Lead >= 0xF0 && Lead <= 0xF4)
        return Min = 0x10000, 4;
    return 0;
}

// Strict decoding: -1 unless Bytes are complete, well-formed UTF-8.
int32_t DecodeUTF8(const uint8_t* Bytes, int32_t Count, char16_t* Out) {
    int32_t n = 0;
    for (int32_t i = 0; i < Count;) {
        char32_t min = 0;
        const int32_t len = SequenceLength(Bytes[i], min);
        if (len == 0 || len > Count - i)
            return -1;
        char32_t cp = len == 1 ? Bytes[i] : Bytes[i] & (0x7F >> len);
        for (int32_t k = 1; k < len; ++k) {
            if ((Bytes[i + k] & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (Bytes[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        if (cp >= 0x10000) {
            Out[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            Out[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            Out[n++] = static_cast<char16_t>(cp);
        }
        i += len;
    }
    return n;
}

// Code units pass as they are; -1 for an odd count or a pair cut after its first half.
int32_t DecodeUTF16(const uint8_t* Bytes, int32_t Count, char16_t* Out, bool BigEndian) {
    if (Count % 2 != 0)
        return -1;
    const int32_t n = Count / 2;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t lo = Bytes[2 * i + (BigEndian ? 1 : 0)];
        const uint8_t hi = Bytes[2 * i + (BigEndian ? 0 : 1)];
        Out[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    if (n > 0 && IsHighSurrogate(Out[n - 1]))
        return -1;
    return n;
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

// Characters decoded into Out (room for Count characters), or -1 when the bytes are not complete,
// valid text of the encoding.
int32_t DecodeBytes(TTextEncoding Encoding, const uint8_t* Bytes, int32_t Count, char16_t* Out) {
    switch (Encoding) {
    case TTextEncoding::UTF8:
        return DecodeUTF8(Bytes, Count, Out);
    case TTextEncoding::UTF16LE:
        return DecodeUTF16(Bytes, Count, Out, false);
    case TTextEncoding::UTF16BE:
        return DecodeUTF16(Bytes, Count, Out, true);
    case TTextEncoding::Ansi:
        return TAnsiConverter().Decode(Bytes, Count, Out, Count);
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

void TStreamReader::FillBuffer() {
    FPos = 0;
    FSize = 0;
    while (FSize == 0 && FStream) {
        uint8_t* bytes = FByteBuff.data();
        const int64_t got =
            FStream->ReadOnce(bytes + FBytePos, static_cast<int64_t>(FByteBuff.size()) - FBytePos);
        if (got <= 0) {
            // The end: bytes of an unfinished character are dropped.
            FBytePos = 0;
            return;
        }
        const auto available = static_cast<int32_t>(FBytePos + got);
        FBytePos = 0;
        int32_t start = 0;
        if (FDetectBOM) {
            start = DetectBOM(bytes, available);
            FDetectBOM = false;
        }
        const int32_t used = DecodeAvailable(bytes + start, available - start);
        const int32_t kept = available - start - used;
        std::memmove(bytes, bytes + start + used, static_cast<size_t>(kept));
        FBytePos = kept;
    }
}

int32_t TStreamReader::DetectBOM(const uint8_t* Bytes, int32_t Count) {
    for (const TBOM& bom : BOMs) {
        const auto len = static_cast<int32_t>(bom.Bytes.size());
        if (Count >= len && std::memcmp(Bytes, bom.Bytes.data(), bom.Bytes.size()) == 0) {
            FEncoding = bom.Encoding;
            return len;
        }
    }
    return 0;
}

// The longest prefix within the last MaxBytesPerChar bytes that decodes whole; bytes before that
// window must decode, or the data is invalid.
int32_t TStreamReader::DecodeAvailable(const uint8_t* Bytes, int32_t Count) {
    const int32_t maxBytes = MaxBytesPerChar(FEncoding);
    int32_t count = Count;
    while (count > 0 && Count - count < maxBytes) {
        const int32_t chars = DecodeBytes(FEncoding, Bytes, count, FBuff.data());
        if (chars > 0) {
            FSize = chars;
            return count;
        }
        --count;
    }
    if (count == 0) {
        if (Count >= maxBytes)
            RaiseInvalidData();
        return 0;
    }
    const int32_t chars = DecodeBytes(FEncoding, Bytes, count, FBuff.data());
    if (chars <= 0)
        RaiseInvalidData();
    FSize = chars;
    return count;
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
