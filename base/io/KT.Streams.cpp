/*
 * Implements streams in layers. TStreamImpl builds full, exact and typed transfers on DoReadBytes
 * and DoWriteBytes, TRandomStream adds positioning through DoSeek, and THandleStream and
 * TMemoryStream supply these three for a descriptor and for a byte array. A file opened with
 * Create is normally written as a replacement that takes effect in DoClose, and only if no write
 * or flush failed and no new exception is unwinding. Callers who must know whether a save worked
 * therefore have to close the stream explicitly.
 */
#include "base/io/KT.Streams.h"

#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

// ReadValue and WriteValue copy a value's memory unchanged, so the host's byte order is the stored
// one.
static_assert(std::endian::native == std::endian::little, "stream values are stored little-endian");

namespace {

constexpr int64_t SkipChunkSize = 4096;
// Arrays for a requested count grow by this much at a time.
constexpr int64_t ReadGrowStep = 1 << 20;
// Linux transfers at most this much in one read or write.
constexpr int64_t MaxTransfer = 0x7ffff000;

uint8_t* At(void* Buffer, int64_t Offset) {
    return static_cast<uint8_t*>(Buffer) + Offset;
}

const uint8_t* At(const void* Buffer, int64_t Offset) {
    return static_cast<const uint8_t*>(Buffer) + Offset;
}

// Offset and Count must lie inside the array when anything is to be read.
void CheckRange(std::u16string_view Method, const TBytes& Buffer, int64_t Offset, int64_t Count) {
    if (Count <= 0)
        return;
    const auto size = static_cast<int64_t>(Buffer.size());
    if (Offset < 0 || Offset > size)
        RaiseInvalidArgument(Method, u"Offset", Format(u"%d outside 0..%d", {Offset, size}));
    // Subtracting from the size avoids the overflow that Offset + Count could have. With 10 bytes
    // and offset 8, a count of 3 exceeds the 2 left and raises.
    if (Count > size - Offset)
        RaiseInvalidArgument(Method, u"Count",
                             Format(u"%d bytes do not fit after offset %d", {Count, Offset}));
}

int Whence(TSeekOrigin Origin) {
    switch (Origin) {
    case TSeekOrigin::soBeginning:
        return SEEK_SET;
    case TSeekOrigin::soCurrent:
        return SEEK_CUR;
    case TSeekOrigin::soEnd:
        return SEEK_END;
    }
    // Reached only by a value outside the enumeration, such as a bad cast.
    RaiseUnhandledCase(u"THandleStream.DoSeek", Origin);
}

[[noreturn]] void RaiseFileError(TFileOpenMode Mode, std::u16string_view FileName, int ErrorCode) {
    if (Mode == TFileOpenMode::Create)
        throw TraceRaise(
            EFCreateError(Format(u"Cannot create file \"%s\". %s", {FileName, SysErrorMessage(ErrorCode)})));
    throw TraceRaise(
        EFOpenError(Format(u"Cannot open file \"%s\". %s", {FileName, SysErrorMessage(ErrorCode)})));
}

bool IsPipeOrSocket(int Handle) {
    struct stat info {};
    return fstat(Handle, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

} // namespace

// ---- TBaseStream ----

void TBaseStream::CloseLayer() {
    // Set before Dispose because DoDispose reads it: closing just this layer must not run DoClose.
    FLayerClosed = true;
    Dispose();
}

void TBaseStream::DoDispose() {
    if (!FLayerClosed && FCloseMode == TStreamCloseMode::Recursive)
        DoClose();
}

// ---- TStreamImpl: reading ----

int64_t TStreamImpl::ReadOnce(void* Buffer, int64_t Count) {
    // One transfer, which may bring fewer bytes than asked for without the stream being at its
    // end. Use ReadFull or ReadExact when the count matters.
    return DoReadBytes(Buffer, 0, Count);
}

int64_t TStreamImpl::ReadOnce(TBytes& Buffer) {
    return DoReadBytes(Buffer.data(), 0, static_cast<int64_t>(Buffer.size()));
}

int64_t TStreamImpl::ReadOnce(TBytes& Buffer, int64_t Count) {
    return ReadOnce(Buffer, 0, Count);
}

int64_t TStreamImpl::ReadOnce(TBytes& Buffer, int64_t Offset, int64_t Count) {
    CheckRange(u"TStreamImpl.ReadOnce", Buffer, Offset, Count);
    // For a count of 0 or less CheckRange has not looked at Offset, so 0 is passed instead of an
    // unverified value.
    return Count <= 0 ? DoReadBytes(Buffer.data(), 0, Count) : DoReadBytes(Buffer.data(), Offset, Count);
}

TBytes TStreamImpl::ReadOnce(int64_t Count) {
    // Allocates at most 1 MiB however large Count is, so the answer can be shorter than asked even
    // when more data is waiting.
    TBytes result(static_cast<size_t>(std::clamp<int64_t>(Count, 0, ReadGrowStep)));
    result.resize(static_cast<size_t>(std::max<int64_t>(ReadOnce(result), 0)));
    return result;
}

// Repeats partial reads until Count bytes are in or a read brings nothing. A result below Count
// thus means the source had no more to give at that moment, which LoadFromStream relies on.
int64_t TStreamImpl::ReadFull(void* Buffer, int64_t Count) {
    int64_t total = 0;
    while (total < Count) {
        const int64_t got = DoReadBytes(Buffer, total, Count - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

int64_t TStreamImpl::ReadFull(TBytes& Buffer) {
    return ReadFull(Buffer.data(), static_cast<int64_t>(Buffer.size()));
}

int64_t TStreamImpl::ReadFull(TBytes& Buffer, int64_t Count) {
    return ReadFull(Buffer, 0, Count);
}

int64_t TStreamImpl::ReadFull(TBytes& Buffer, int64_t Offset, int64_t Count) {
    CheckRange(u"TStreamImpl.ReadFull", Buffer, Offset, Count);
    return Count <= 0 ? 0 : ReadFull(At(Buffer.data(), Offset), Count);
}

TBytes TStreamImpl::ReadFull(int64_t Count) {
    return ReadFullNew(Count);
}

// Grows the array only as data arrives, so a huge Count from damaged input does not claim its
// memory up front. For 2,500,000 asked and 1,500,000 present, the first step fills 1,048,576
// bytes, the second gets 451,424 of its 1,048,576 and stops, and the array is trimmed to
// 1,500,000.
TBytes TStreamImpl::ReadFullNew(int64_t Count) {
    TBytes result;
    int64_t total = 0;
    while (total < Count) {
        result.resize(static_cast<size_t>(std::min(Count, total + ReadGrowStep)));
        const int64_t got = ReadFull(At(result.data(), total), static_cast<int64_t>(result.size()) - total);
        total += got;
        if (total < static_cast<int64_t>(result.size()))
            break;
    }
    result.resize(static_cast<size_t>(total));
    return result;
}

// A short read raises, but the bytes already taken stay consumed; the position is not restored. A
// count of 0 or less reads nothing and answers 0.
int64_t TStreamImpl::ReadExact(void* Buffer, int64_t Count) {
    const int64_t total = ReadFull(Buffer, Count);
    if (Count > 0 && total != Count)
        RaiseReadError();
    return total;
}

int64_t TStreamImpl::ReadExact(TBytes& Buffer) {
    return ReadExact(Buffer.data(), static_cast<int64_t>(Buffer.size()));
}

int64_t TStreamImpl::ReadExact(TBytes& Buffer, int64_t Count) {
    return ReadExact(Buffer, 0, Count);
}

int64_t TStreamImpl::ReadExact(TBytes& Buffer, int64_t Offset, int64_t Count) {
    CheckRange(u"TStreamImpl.ReadExact", Buffer, Offset, Count);
    return Count <= 0 ? 0 : ReadExact(At(Buffer.data(), Offset), Count);
}

TBytes TStreamImpl::ReadExact(int64_t Count) {
    TBytes result = ReadFullNew(Count);
    if (Count > 0 && static_cast<int64_t>(result.size()) != Count)
        RaiseReadError();
    return result;
}

// Moves forward by reading and discarding, which also works where seeking is impossible. The
// answer is the number of bytes really passed, less than Count if the stream ends.
int64_t TStreamImpl::Skip(int64_t Count) {
    std::array<uint8_t, SkipChunkSize> chunk;
    int64_t total = 0;
    while (total < Count) {
        const int64_t got = ReadFull(chunk.data(), std::min(Count - total, SkipChunkSize));
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

// T must be a plain type whose bytes are its value. A stream that ends inside the value raises
// instead of returning a half-filled one.
template <class T>
T TStreamImpl::ReadValue() {
    T value{};
    ReadExact(&value, sizeof value);
    return value;
}

uint8_t TStreamImpl::ReadByte() {
    return ReadValue<uint8_t>();
}
int8_t TStreamImpl::ReadInt8() {
    return ReadValue<int8_t>();
}
int16_t TStreamImpl::ReadInt16() {
    return ReadValue<int16_t>();
}
int32_t TStreamImpl::ReadInt32() {
    return ReadValue<int32_t>();
}
int64_t TStreamImpl::ReadInt64() {
    return ReadValue<int64_t>();
}
uint8_t TStreamImpl::ReadUInt8() {
    return ReadValue<uint8_t>();
}
uint16_t TStreamImpl::ReadUInt16() {
    return ReadValue<uint16_t>();
}
uint32_t TStreamImpl::ReadUInt32() {
    return ReadValue<uint32_t>();
}
uint64_t TStreamImpl::ReadUInt64() {
    return ReadValue<uint64_t>();
}
// The four bytes are the float's own memory, not a number to convert; ReadDouble does the same
// with eight.
float TStreamImpl::ReadSingle() {
    return ReadValue<float>();
}
double TStreamImpl::ReadDouble() {
    return ReadValue<double>();
}

// ByteCount counts UTF-8 bytes, not characters: U+00E9 alone needs 2. A count that cuts a
// character in two hands FromUTF8 an incomplete sequence.
std::u16string TStreamImpl::ReadString(int64_t ByteCount) {
    if (ByteCount < 0)
        RaiseKTError(u"TStreamImpl.ReadString: ByteCount is negative");
    if (ByteCount == 0)
        return {};
    const TBytes bytes = ReadExact(ByteCount);
    return KTStr::FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Bytes pass through without decoding, zeros included.
std::string TStreamImpl::ReadRawByteString(int64_t ByteCount) {
    if (ByteCount < 0)
        RaiseKTError(u"TStreamImpl.ReadRawByteString: ByteCount is negative");
    const TBytes bytes = ReadExact(ByteCount);
    return std::string(bytes.begin(), bytes.end());
}

// ---- TStreamImpl: writing ----

void TStreamImpl::WriteBytes(const void* Buffer, int64_t Count) {
    DoWriteBytes(Buffer, 0, Count);
}

void TStreamImpl::WriteBytes(std::span<const uint8_t> Bytes) {
    DoWriteBytes(Bytes.data(), 0, static_cast<int64_t>(Bytes.size()));
}

// The width written is that of the parameter type, so each public method fixes it by its
// signature: WriteInt16 writes 2 bytes, WriteInt64 writes 8.
template <class T>
void TStreamImpl::WriteValue(T Value) {
    DoWriteBytes(&Value, 0, sizeof Value);
}

void TStreamImpl::WriteByte(uint8_t Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteInt8(int8_t Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteInt16(int16_t Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteInt32(int32_t Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteInt64(int64_t Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteUInt8(uint8_t Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteUInt16(uint16_t Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteUInt32(uint32_t Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteUInt64(uint64_t Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteSingle(float Value) {
    WriteValue(Value);
}
void TStreamImpl::WriteDouble(double Value) {
    WriteValue(Value);
}

// Answers the number of UTF-8 bytes, which is what ReadString needs later. The temporary string
// lives until the inner call has returned, so the view stays valid.
int64_t TStreamImpl::WriteString(std::u16string_view Text) {
    return WriteString(std::string_view(KTStr::ToUTF8(Text)));
}

// No length or terminator is written. The caller has to store the returned count if the text is to
// be read back.
int64_t TStreamImpl::WriteString(std::string_view Bytes) {
    DoWriteBytes(Bytes.data(), 0, static_cast<int64_t>(Bytes.size()));
    return static_cast<int64_t>(Bytes.size());
}

void TStreamImpl::RaiseReadError() {
    throw TraceRaise(EReadError(u"Stream read error"));
}

void TStreamImpl::RaiseWriteError() {
    throw TraceRaise(EWriteError(u"Stream write error"));
}

void TStreamImpl::RaiseStreamClosed(std::u16string_view Context) {
    RaiseKTErrorCtxMsg(Context, u"operation failed - stream is closed");
}

// ---- TRandomStream ----

int64_t TRandomStream::GetPosition() {
    // A move by 0 reports the position without changing it. On a closed handle or memory stream
    // DoSeek raises, so this does too.
    return DoSeek(0, TSeekOrigin::soCurrent);
}

int64_t TRandomStream::GetAvailable() {
    // Negative when the position lies past the end.
    return GetSize() - GetPosition();
}

void TRandomStream::SetPosition(int64_t Position) {
    DoSeek(Position, TSeekOrigin::soBeginning);
}

int64_t TRandomStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    return DoSeek(Offset, Origin);
}

void TRandomStream::Rewind() {
    DoSeek(0, TSeekOrigin::soBeginning);
}

// Seeks instead of reading, so it can pass the end, and it answers Count itself, not the bytes
// that existed. A negative Count moves back.
int64_t TRandomStream::Skip(int64_t Count) {
    DoSeek(Count, TSeekOrigin::soCurrent);
    return Count;
}

std::shared_ptr<IOutStream> TRandomStream::GetAsOutStream() {
    return SharedThis<IOutStream>();
}

std::shared_ptr<IInStream> TRandomStream::GetAsInStream() {
    return SharedThis<IInStream>();
}

// ---- THandleStream ----

THandleStream::THandleStream(int Handle, TOwns Owns)
    : TRandomStream(Owns == TOwns::Yes ? TStreamCloseMode::Recursive : TStreamCloseMode::Layer),
      FHandle(Handle) {}

// The file is opened before the object is built; if that raises, there is no stream to close.
THandleStream::THandleStream(std::u16string_view FileName, TFileOpenMode Mode, uint32_t Rights)
    : THandleStream(std::u16string(FileName), OpenFile(std::u16string(FileName), Mode, Rights)) {}

THandleStream::THandleStream(std::u16string FileName, TOpenedFile&& Opened)
    : TRandomStream(TStreamCloseMode::Recursive), FHandle(Opened.Handle), FFileName(std::move(FileName)),
      FReplace(std::move(Opened.Replace)), FUncaughtAtOpen(std::uncaught_exceptions()) {}

// Gives the handle and, for Create, the pending replacement it belongs to. Modes other than Create
// never create a file, as O_CREAT is not among the flags.
THandleStream::TOpenedFile THandleStream::OpenFile(const std::u16string& FileName, TFileOpenMode Mode,
                                                   uint32_t Rights) {
    const std::string path = KTStr::ToUTF8(FileName);
    TOpenedFile opened;
    struct stat info {};
    // Devices, pipes and the like must be written in place, since a replacement would put a
    // regular file where they stood. A path that does not exist is not special.
    const bool special = stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
    if (Mode == TFileOpenMode::Create && !special) {
        if (!opened.Replace.Open(path, Rights))
            RaiseFileError(Mode, FileName, errno);
        opened.Handle = opened.Replace.Handle();
        return opened;
    }
    // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY stops a terminal
    // opened here from becoming the controlling one.
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= Mode == TFileOpenMode::OpenRead ? O_RDONLY : O_RDWR;
    if (Mode == TFileOpenMode::Create)
        flags |= O_TRUNC;
    opened.Handle = KTPosix::Open(path.c_str(), flags);
    if (opened.Handle < 0)
        RaiseFileError(Mode, FileName, errno);
    // Opening a directory for reading succeeds on POSIX, so it is refused here. The handle is
    // closed by hand because no stream owns it yet.
    if (fstat(opened.Handle, &info) == 0 && S_ISDIR(info.st_mode)) {
        KTPosix::Close(opened.Handle);
        RaiseFileError(Mode, FileName, EISDIR);
    }
    return opened;
}

void THandleStream::DoClose() {
    if (FHandle == InvalidHandleValue)
        return;
    // A replacement is settled by commit or abandon, never by a plain close.
    if (FReplace.Active()) {
        CommitOrAbandon();
        return;
    }
    // The field is cleared before Close runs, so a repeated DoClose cannot hit a descriptor number
    // that has since been reused.
    KTPosix::Close(std::exchange(FHandle, InvalidHandleValue));
}

void THandleStream::CommitOrAbandon() {
    // Cleared first so that the stream counts as closed even if the commit below raises.
    FHandle = InvalidHandleValue;
    // Closing while an exception unwinds means the writer did not finish: keep the old file.
    if (FWriteFailed || std::uncaught_exceptions() > FUncaughtAtOpen) {
        // The comparison is with the count at opening, so a stream opened and finished inside
        // cleanup code during unwinding (1 and 1) still commits, while one opened at 0 and closed
        // at 1 does not.
        FReplace.Abandon();
        return;
    }
    // Failure appears as the same create error that opening raises, now under the file's final
    // name.
    if (!FReplace.Commit())
        RaiseFileError(TFileOpenMode::Create, FFileName, errno);
}

int64_t THandleStream::DoReadBytes(void* Buffer, int64_t Offset, int64_t Count) {
    // A closed handle reads as an empty stream, whereas writing or seeking on it raises.
    if (Count <= 0 || FEOF || FHandle == InvalidHandleValue)
        return 0;
    const ssize_t got =
        KTPosix::Read(FHandle, At(Buffer, Offset), static_cast<size_t>(std::min(Count, MaxTransfer)));
    if (got > 0)
        return got;
    if (got == 0) {
        // The writer of a pipe or socket is gone; a regular file may still grow.
        if (IsPipeOrSocket(FHandle))
            FEOF = true;
        return 0;
    }
    // A connection reset by the peer is treated as the end of the data. errno is cleared so that
    // later code does not take it for a fresh error.
    if (errno == ECONNRESET) {
        FEOF = true;
        errno = 0;
        return 0;
    }
    RaiseLastOSErrorTraced();
}

void THandleStream::DoWriteBytes(const void* Buffer, int64_t Offset, int64_t Count) {
    if (Count <= 0)
        return;
    if (FHandle == InvalidHandleValue)
        RaiseStreamClosed(u"THandleStream.DoWriteBytes");
    const uint8_t* data = At(Buffer, Offset);
    // The system may accept only part of a block. If 6 of 10 bytes go out, data moves on by 6 and
    // the next round offers the remaining 4.
    while (Count > 0) {
        const ssize_t written =
            KTPosix::Write(FHandle, data, static_cast<size_t>(std::min(Count, MaxTransfer)));
        if (written <= 0) {
            // Recorded before raising, so a later close abandons the replacement even when the
            // caller has swallowed the exception.
            FWriteFailed = true;
            if (written < 0)
                RaiseLastOSErrorTraced();
            RaiseWriteError();
        }
        data += written;
        Count -= written;
    }
}

int64_t THandleStream::DoSeek(int64_t Offset, TSeekOrigin Origin) {
    if (FHandle == InvalidHandleValue)
        RaiseStreamClosed(u"THandleStream.DoSeek");
    // Pipes and sockets cannot seek, so on them this raises, and with it GetPosition and GetSize.
    const off_t position = lseek(FHandle, Offset, Whence(Origin));
    if (position < 0)
        RaiseLastOSErrorTraced();
    return position;
}

// Measures by moving the descriptor's real offset to the end and back. Nothing else may read or
// write through the same descriptor meanwhile.
int64_t THandleStream::GetSize() {
    const int64_t position = DoSeek(0, TSeekOrigin::soCurrent);
    const int64_t size = DoSeek(0, TSeekOrigin::soEnd);
    DoSeek(position, TSeekOrigin::soBeginning);
    return size;
}

void THandleStream::FlushLayer() {
    if (FHandle == InvalidHandleValue)
        return;
    try {
        FlushFileHandle(FHandle);
    } catch (...) {
        // A failed flush may mean lost data, so the replacement must not be committed even though
        // each write succeeded.
        FWriteFailed = true;
        throw;
    }
}

// ---- TMemoryStream ----

int64_t TMemoryStream::DoReadBytes(void* Buffer, int64_t Offset, int64_t Count) {
    // Can be negative, because DoSeek accepts positions past the end.
    const int64_t available = GetSize() - FPosition;
    if (Count <= 0 || Closed() || available <= 0)
        return 0;
    const int64_t count = std::min(Count, available);
    std::memcpy(At(Buffer, Offset), FData.data() + FPosition, static_cast<size_t>(count));
    FPosition += count;
    return count;
}

void TMemoryStream::DoWriteBytes(const void* Buffer, int64_t Offset, int64_t Count) {
    if (Count <= 0)
        return;
    if (Closed())
        RaiseStreamClosed(u"TMemoryStream.DoWriteBytes");
    // Guards the additions below against overflow after a seek to a very large position.
    if (Count > std::numeric_limits<int64_t>::max() - FPosition)
        RaiseWriteError();
    // Grows only as far as needed, and writing inside the content overwrites in place. With 4
    // bytes and position 6, writing 2 makes the size 8, bytes 4 and 5 being filler from the
    // resize. Buffer must not point into FData, which the resize may move.
    if (FPosition + Count > GetSize())
        FData.resize(static_cast<size_t>(FPosition + Count));
    std::memcpy(FData.data() + FPosition, At(Buffer, Offset), static_cast<size_t>(Count));
    FPosition += Count;
}

int64_t TMemoryStream::DoSeek(int64_t Offset, TSeekOrigin Origin) {
    if (Closed())
        RaiseStreamClosed(u"TMemoryStream.DoSeek");
    int64_t base = 0;
    switch (Origin) {
    case TSeekOrigin::soBeginning:
        break;
    case TSeekOrigin::soCurrent:
        base = FPosition;
        break;
    case TSeekOrigin::soEnd:
        base = GetSize();
        break;
    default:
        RaiseUnhandledCase(u"TMemoryStream.DoSeek", Origin);
    }
    int64_t position = 0;
    // The position changes only after both checks pass. From the end of 10 bytes, an offset of -3
    // gives 7, while -11 raises and leaves the position alone.
    if (__builtin_add_overflow(base, Offset, &position) || position < 0)
        RaiseInvalidArgument(u"TMemoryStream.DoSeek", u"Offset", u"position outside the stream");
    FPosition = position;
    return position;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0)
        RaiseInvalidArgument(u"TMemoryStream.SetSize", u"NewSize", u"negative size");
    FData.resize(static_cast<size_t>(NewSize));
    // Shrinking pulls the position back to the new end; growing does not move it.
    FPosition = std::min(FPosition, NewSize);
}

TBytes TMemoryStream::TakeBytes() {
    FPosition = 0;
    // The exchange leaves a definite empty array, so the stream can be used again at once.
    return std::exchange(FData, TBytes());
}

// Reads from the source's current position without rewinding it. Content gathers in a separate
// array and replaces FData at the end, so a source that raises leaves the old bytes and position
// intact.
void TMemoryStream::LoadFromStream(IInStream& Source) {
    TBytes content;
    std::array<uint8_t, 65536> chunk;
    for (;;) {
        const int64_t got = Source.ReadFull(chunk.data(), static_cast<int64_t>(chunk.size()));
        content.insert(content.end(), chunk.begin(), chunk.begin() + got);
        // ReadFull falls short only when the source has run out. A source of exactly 65536 bytes
        // takes a second read that brings 0.
        if (got < static_cast<int64_t>(chunk.size()))
            break;
    }
    FData = std::move(content);
    FPosition = 0;
}

// Writes the whole content whatever the position, and does not move it. Bytes() is virtual, so a
// subclass can supply memory held elsewhere.
void TMemoryStream::SaveToStream(IOutStream& Dest) {
    Dest.WriteBytes(Bytes());
}

void TMemoryStream::LoadFromFile(std::u16string_view FileName) {
    auto file = KT::MakeShared<THandleStream>(FileName, TFileOpenMode::OpenRead);
    LoadFromStream(*file);
    file->Close();
}

void TMemoryStream::SaveToFile(std::u16string_view FileName) {
    auto file = KT::MakeShared<THandleStream>(FileName, TFileOpenMode::Create);
    SaveToStream(*file);
    // Closing here commits the new file while an error can still reach the caller.
    file->Close();
}

std::shared_ptr<IMemoryStream> NewMemoryStream() {
    return KT::MakeShared<TMemoryStream>();
}

std::shared_ptr<IMemoryStream> NewMemoryStream(TBytes Content) {
    return KT::MakeShared<TMemoryStream>(std::move(Content));
}
