#pragma once
// Text readers and writers: layers over the binary streams that decode bytes into UTF-16 text and
// encode text into bytes, or collect text in a string.
//
// A reader detects a byte order mark on its first fill (UTF-8, UTF-16 LE or BE), which overrides
// the encoding it was made with. A reader decodes the same text however the stream splits its
// bytes: bytes that are not valid in the encoding raise EReadError ("invalid data") once the
// characters before them have been read, wherever they stand; only a character that the end of
// the text cuts short is dropped. UTF-16 code units pass as they are, lone surrogates included.
// Lines end at CR LF, LF or CR. Writers end lines with CR LF and
// never write a byte order mark. Like every stream layer, a reader or writer closed in Recursive
// mode closes the stream below it; file readers and writers own their file.
//
//   auto r = NewFileReader(u"/tmp/a.txt");
//   while (!r->Eof()) Use(r->ReadLn());
#include "base/core/KT.Format.h"
#include "base/core/KT.StrBuilder.h"
#include "base/io/KT.Streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Ansi is Windows-1252, the code page of texts written by older versions.
enum class TTextEncoding : uint8_t { UTF8, UTF16LE, UTF16BE, Ansi };
KT_ENUM_INFO("KT.TextStreams", TTextEncoding, UTF8, UTF16LE, UTF16BE, Ansi)

// ---- Interfaces ----

// A closed reader answers like one at its end.
class IReader : public virtual IBaseStream {
public:
    // True at the end of the text or when closed. (EOF is the C library's macro.)
    virtual bool Eof() = 0;
    // Characters read into the buffer, for its whole length or for Count (0 or less reads
    // nothing; a Count beyond the buffer raises EInvalidArgumentException).
    virtual int32_t Read(std::span<char16_t> Buffer) = 0;
    virtual int32_t Read(std::span<char16_t> Buffer, int32_t Count) = 0;
    // The next line without its line end; empty at the end.
    virtual std::u16string ReadLn() = 0;
    virtual std::u16string ReadToEnd() = 0;
    // False, with C set to NUL, at the end.
    virtual bool ReadChar(char16_t& C) = 0;
    // NUL at the end.
    virtual char16_t ReadChar() = 0;
    virtual bool PeekChar(char16_t& C) = 0;
    virtual char16_t PeekChar() = 0;
    // Characters passed over.
    virtual int32_t Skip(int32_t Count) = 0;
    // Consumes the next character when it is C.
    virtual bool SkipChar(char16_t C) = 0;
};

class IStreamReader : public virtual IReader {
public:
    // Empty once the reader is closed.
    virtual std::shared_ptr<IInStream> GetStream() const = 0;
};

class IHandleReader : public virtual IStreamReader {
public:
    // InvalidHandleValue once closed.
    virtual int GetHandle() const = 0;
    virtual std::shared_ptr<IHandleInStream> GetHandleStream() const = 0;
};

class IFileReader : public virtual IHandleReader {
public:
    virtual const std::u16string& GetFileName() const = 0;
};

class IWriter : public virtual IBaseStream {
public:
    virtual void Wrt(std::u16string_view Text) = 0;
    virtual void Wrt(std::u16string_view Fmt, TVarRecs Args) = 0;
    // The text followed by CR LF.
    virtual void Wln(std::u16string_view Text) = 0;
    virtual void Wln(std::u16string_view Fmt, TVarRecs Args) = 0;
    // This layer and the layers below it (for a file: down to the disk).
    virtual void Flush() = 0;
    // This layer only.
    virtual void FlushLayer() = 0;
};

class IStringWriter : public virtual IWriter {
public:
    virtual std::u16string GetText() const = 0;
    virtual void SetText(std::u16string_view Value) = 0;
    virtual void Clear() = 0;
};

class IStreamWriter : public virtual IWriter {
public:
    virtual std::shared_ptr<IOutStream> GetStream() const = 0;
};

class IHandleWriter : public virtual IStreamWriter {
public:
    virtual int GetHandle() const = 0;
    virtual std::shared_ptr<IHandleOutStream> GetHandleStream() const = 0;
};

class IFileWriter : public virtual IHandleWriter {
public:
    virtual const std::u16string& GetFileName() const = 0;
};

// ---- Readers ----

// The character forms over DoRead.
class TReaderImpl : public TBaseStream, public virtual IReader {
public:
    int32_t Read(std::span<char16_t> Buffer) override;
    int32_t Read(std::span<char16_t> Buffer, int32_t Count) override;
    // Chunks of up to 4096 characters until the end.
    std::u16string ReadToEnd() override;
    bool ReadChar(char16_t& C) override;
    char16_t ReadChar() override;
    char16_t PeekChar() override;
    bool PeekChar(char16_t& C) override = 0;
    bool SkipChar(char16_t C) override;

protected:
    explicit TReaderImpl(TStreamCloseMode CloseMode) : TBaseStream(CloseMode) {}
    // Characters delivered into Buffer, at most Count.
    virtual int32_t DoRead(char16_t* Buffer, int32_t Count) = 0;
};

// Reads through a buffer of characters refilled by FillBuffer.
class TBuffReader : public TReaderImpl {
public:
    static constexpr int32_t BuffSize = 8192;

    bool Eof() override;
    std::u16string ReadLn() override;
    bool PeekChar(char16_t& C) override;
    int32_t Skip(int32_t Count) override;
    using TReaderImpl::PeekChar;

protected:
    explicit TBuffReader(TStreamCloseMode CloseMode) : TReaderImpl(CloseMode) {}
    int32_t DoRead(char16_t* Buffer, int32_t Count) override;
    void DoDispose() override;
    // Called only when the buffer is empty; leaves it empty at the end of the text.
    virtual void FillBuffer() = 0;

    std::array<char16_t, BuffSize> FBuff{};
    int32_t FSize = 0; // characters not yet consumed
    int32_t FPos = 0;  // index of the next one
};

class TStreamReader : public TBuffReader, public virtual IStreamReader {
public:
    TStreamReader(std::shared_ptr<IInStream> Stream, TStreamCloseMode CloseMode,
                  TTextEncoding Encoding = TTextEncoding::UTF8);

    std::shared_ptr<IInStream> GetStream() const override { return FStream; }
    TTextEncoding GetEncoding() const { return FEncoding; }

protected:
    void DoClose() override;
    void DoDispose() override;
    void FillBuffer() override;

    std::shared_ptr<IInStream> FStream;
    bool FDetectBOM = true;
    std::array<uint8_t, 8192> FByteBuff{};
    int32_t FBytePos = 0; // bytes kept from the last fill
    TTextEncoding FEncoding;

private:
    // Answers the number of bytes of the mark at Bytes (0 when there is none) and switches the
    // encoding to the one it names; -1 while Bytes are the start of a mark and more may come.
    int32_t DetectBOM(const uint8_t* Bytes, int32_t Count, bool AtEnd);
    // Decodes the whole characters at the start of the FBytePos kept bytes into FBuff and keeps
    // the rest. Ill-formed bytes with no character before them raise EReadError.
    void DecodeKept(bool AtEnd);
};

class THandleReader : public TStreamReader, public virtual IHandleReader {
public:
    THandleReader(std::shared_ptr<IHandleInStream> Stream, TStreamCloseMode CloseMode,
                  TTextEncoding Encoding = TTextEncoding::UTF8);

    int GetHandle() const override;
    // FStream, which the constructor took as a handle stream.
    std::shared_ptr<IHandleInStream> GetHandleStream() const override;
};

// Opens the file read-only (others may read) and closes it with the reader.
class TFileReader : public THandleReader, public virtual IFileReader {
public:
    explicit TFileReader(std::u16string_view FileName, TTextEncoding Encoding = TTextEncoding::UTF8);

    const std::u16string& GetFileName() const override { return FFileName; }

protected:
    std::u16string FFileName;
};

// ---- Writers ----

// The text forms over DoWrite.
class TWriterImpl : public TBaseStream, public virtual IWriter {
public:
    void Wrt(std::u16string_view Text) override;
    void Wrt(std::u16string_view Fmt, TVarRecs Args) override;
    void Wln(std::u16string_view Text) override;
    void Wln(std::u16string_view Fmt, TVarRecs Args) override;
    void Flush() override { FlushLayer(); }
    void FlushLayer() override {}

protected:
    explicit TWriterImpl(TStreamCloseMode CloseMode) : TBaseStream(CloseMode) {}
    // Writes Count characters of Chars from Index on, then CR LF when NewLine.
    virtual void DoWrite(const char16_t* Chars, int32_t Index, int32_t Count, bool NewLine) = 0;
};

// Encodes each write straight into the stream; a closed writer raises on the next write.
class TStreamWriter : public TWriterImpl, public virtual IStreamWriter {
public:
    TStreamWriter(std::shared_ptr<IOutStream> Stream, TStreamCloseMode CloseMode,
                  TTextEncoding Encoding = TTextEncoding::UTF8);

    std::shared_ptr<IOutStream> GetStream() const override { return FStream; }
    void Flush() override;

protected:
    void DoWrite(const char16_t* Chars, int32_t Index, int32_t Count, bool NewLine) override;
    void DoClose() override;
    void DoDispose() override;

    std::shared_ptr<IOutStream> FStream;
    TTextEncoding FEncoding;
};

class THandleWriter : public TStreamWriter, public virtual IHandleWriter {
public:
    THandleWriter(std::shared_ptr<IHandleOutStream> Stream, TStreamCloseMode CloseMode,
                  TTextEncoding Encoding = TTextEncoding::UTF8);

    int GetHandle() const override;
    std::shared_ptr<IHandleOutStream> GetHandleStream() const override;
};

// Writes a new file that replaces FileName when the writer is closed (see TFileOpenMode::Create).
class TFileWriter : public THandleWriter, public virtual IFileWriter {
public:
    explicit TFileWriter(std::u16string_view FileName, TTextEncoding Encoding = TTextEncoding::UTF8);

    const std::u16string& GetFileName() const override { return FFileName; }

protected:
    std::u16string FFileName;
};

// Collects the text in memory (Recursive; the text stays readable after closing).
class TStringWriter : public TWriterImpl, public virtual IStringWriter {
public:
    TStringWriter() : TWriterImpl(TStreamCloseMode::Recursive) {}

    std::u16string GetText() const override { return FBuilder.ToString(); }
    void SetText(std::u16string_view Value) override;
    void Clear() override { FBuilder.Clear(); }

protected:
    void DoWrite(const char16_t* Chars, int32_t Index, int32_t Count, bool NewLine) override;

    TStrBuilder FBuilder;
};

// ---- Routines ----

// Raise what opening the file raises (EFOpenError, EFCreateError).
std::shared_ptr<IFileReader> NewFileReader(std::u16string_view FileName,
                                           TTextEncoding Encoding = TTextEncoding::UTF8);
std::shared_ptr<IFileWriter> NewFileWriter(std::u16string_view FileName,
                                           TTextEncoding Encoding = TTextEncoding::UTF8);
std::shared_ptr<IStringWriter> NewStringWriter();

// The lines of a UTF-8 file (unless a byte order mark says otherwise); a last line end adds no
// empty line.
std::vector<std::u16string> ReadLines(std::u16string_view FileName);
// Each string followed by CR LF, in UTF-8.
void WriteLines(std::u16string_view FileName, const std::vector<std::u16string>& Lines);
