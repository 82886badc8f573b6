/*
 * Keeps file work going when a file is briefly unavailable, and lets a memory stream run over
 * memory it does not own. Run drives the retries: each attempt is a lambda that opens, loads or
 * saves from scratch, and an exception means "try again". In TktMemoryStream, FOutside selects the
 * mode: while it is set, size, position and data come from the outside fields, otherwise from the
 * base class. Text written by its WriteString goes through the UTF-7 encoder, and DataString
 * decodes it from the current position, so rewind between the two.
 */
#include "base/io/KT.RetryStreams.h"

#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

namespace KTRetry {

// The generator is thread_local, so concurrent callers share no state and need no lock.
int32_t RandomPauseMs() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int32_t>(MinPauseMs, MaxPauseMs)(generator);
}

bool Run(const std::function<void()>& Attempt, const TRetryTiming& Timing) {
    // An Attempts of 0 or less still gives one attempt.
    const int32_t attempts = std::max<int32_t>(Timing.Attempts, 1);
    // The loop leaves only through a return or an exception from the pause. With 5 attempts,
    // failures 1 to 4 are followed by a pause and failure 5 returns false without one.
    for (int32_t i = 1;; ++i) {
        try {
            Attempt();
            return true;
        } catch (...) {
            if (i >= attempts)
                return false;
        }
        const int32_t pause = RandomPauseMs();
        if (Timing.Pause)
            Timing.Pause(pause);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

namespace {

// A character's index is its 6-bit value. Encoding indexes the table and Base64Value searches it,
// so both directions depend on this order.
constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsDirectChar(char16_t C) {
    if ((C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9'))
        return true;
    return std::u16string_view(u"'(),-./:? \t\r\n").find(C) != std::u16string_view::npos;
}

// Zero is excluded first because strchr would find the terminator and give 64, which is no 6-bit
// value. Anything outside the table answers -1, which ends a run in DecodeUTF7.
int Base64Value(char C) {
    const char* found = C == 0 ? nullptr : std::strchr(Base64Chars, C);
    return found == nullptr ? -1 : static_cast<int>(found - Base64Chars);
}

// Encodes Text[Start, End) as one shifted run.
void EncodeRun(std::u16string_view Run, std::string& Out) {
    Out += '+';
    uint32_t bits = 0;
    int bitCount = 0;
    for (const char16_t c : Run) {
        // At most 4 bits are pending here, so no more than 20 are in use. Older bits stay above
        // them and are masked off when a character is written.
        bits = (bits << 16) | c;
        bitCount += 16;
        while (bitCount >= 6) {
            bitCount -= 6;
            Out += Base64Chars[(bits >> bitCount) & 0x3F];
        }
    }
    // Pads the last bits with zeros on the right. U+00E9 gives the 6-bit values 0 and 14, then the
    // leftover 1001 becomes 100100 = 36, so the run is "+AOk-".
    if (bitCount > 0)
        Out += Base64Chars[(bits << (6 - bitCount)) & 0x3F];
    // Written even where the next character could not belong to the run, so the decoder never
    // takes following letters or a literal "-" for part of it.
    Out += '-';
}

} // namespace

std::string EncodeUTF7(std::u16string_view Text) {
    std::string out;
    out.reserve(Text.size());
    size_t i = 0;
    while (i < Text.size()) {
        const char16_t c = Text[i];
        if (IsDirectChar(c)) {
            out += static_cast<char>(c);
            ++i;
        } else if (c == u'+') {
            out += "+-";
            ++i;
        } else {
            // The run takes in neighbouring UTF-16 units that cannot be written directly, so both
            // halves of a surrogate pair share one run. It stops at "+", which has its own form.
            size_t end = i;
            while (end < Text.size() && !IsDirectChar(Text[end]) && Text[end] != u'+')
                ++end;
            EncodeRun(Text.substr(i, end - i), out);
            i = end;
        }
    }
    return out;
}

std::u16string DecodeUTF7(std::string_view Bytes) {
    std::u16string out;
    out.reserve(Bytes.size());
    size_t i = 0;
    while (i < Bytes.size()) {
        const auto b = static_cast<uint8_t>(Bytes[i++]);
        if (b >= 0x80) {
            out += u'\uFFFD';
            continue;
        }
        // Outside a run an ASCII byte passes even if the encoder would have shifted it, such as a
        // tilde.
        if (b != '+') {
            out += static_cast<char16_t>(b);
            continue;
        }
        if (i < Bytes.size() && Bytes[i] == '-') {
            out += u'+';
            ++i;
            continue;
        }
        // Each run starts with no pending bits. A "+" with no base64 after it yields nothing.
        uint32_t bits = 0;
        int bitCount = 0;
        for (int value; i < Bytes.size() && (value = Base64Value(Bytes[i])) >= 0; ++i) {
            // No more than 20 bits are pending, so the 22-bit mask loses none. For "AOk" the
            // values 0, 14 and 36 make 932 in 18 bits; shifting right by 2 gives 233, U+00E9, and
            // the 2 spare bits go when the run ends.
            bits = ((bits << 6) | static_cast<uint32_t>(value)) & 0x3FFFFF;
            bitCount += 6;
            if (bitCount >= 16) {
                bitCount -= 16;
                out += static_cast<char16_t>((bits >> bitCount) & 0xFFFF);
            }
        }
        // The "-" that closes a run is absorbed.
        if (i < Bytes.size() && Bytes[i] == '-')
            ++i;
    }
    return out;
}

} // namespace KTRetry

// ---- TktMemoryStream ----

namespace {

// Another process's exclusive lock-file lock makes the attempt fail, as a sharing violation would.
void RaiseWhenLockedExclusively(int Handle, std::u16string_view FileName) {
    if (KTPosix::OthersHoldLock(Handle, F_RDLCK))
        throw TraceRaise(EFOpenError(u"Cannot open file \"" + std::u16string(FileName) +
                                     u"\". The file is locked by another process"));
}

bool IsExistingFile(std::u16string_view FileName) {
    struct stat info {};
    return stat(KTStr::ToUTF8(FileName).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

bool TktMemoryStream::LoadFromFileRetry(std::u16string_view FileName, const KTRetry::TRetryTiming& Timing) {
    // Checked once, outside the retries: a missing file is an answer, not a passing condition to
    // wait out.
    if (!IsExistingFile(FileName))
        return false;
    return KTRetry::Run(
        [&] {
            auto file = KT::MakeShared<THandleStream>(FileName, TFileOpenMode::OpenRead);
            // Tested on the open handle before the first byte is read, so a locked file fails the
            // attempt while the old content is still in place.
            RaiseWhenLockedExclusively(file->GetHandle(), FileName);
            LoadFromStream(*file);
            file->Close();
        },
        Timing);
}

// Each attempt writes the whole content again through Bytes(), so it depends neither on the
// position nor on what an earlier attempt wrote.
bool TktMemoryStream::SaveToFileRetry(std::u16string_view FileName, const KTRetry::TRetryTiming& Timing) {
    return KTRetry::Run([&] { SaveToFile(FileName); }, Timing);
}

// The caller must keep the buffer alive until the stream drops it. A negative size is refused
// before anything changes.
void TktMemoryStream::SetPointer(void* Ptr, int64_t Size) {
    if (Size < 0)
        RaiseInvalidArgument(u"TktMemoryStream.SetPointer", u"Size", u"negative size");
    // The qualified call empties the owned memory. The override would first copy a previous
    // outside buffer into it.
    TMemoryStream::SetSize(0);
    FOutside = static_cast<uint8_t*>(Ptr);
    FOutsideSize = Ptr == nullptr ? 0 : Size;
    FOutsidePos = 0;
}

void TktMemoryStream::DropOutsideBuffer() {
    FOutside = nullptr;
    FOutsideSize = 0;
    FOutsidePos = 0;
}

int64_t TktMemoryStream::WriteString(std::u16string_view AString) {
    const std::string bytes = KTRetry::EncodeUTF7(AString);
    WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
    return static_cast<int64_t>(bytes.size());
}

// Reads from the position to the end and leaves the position there, so a second call gives
// nothing. A position past the end, say 12 in 10 bytes, counts as 0 bytes left rather than a
// negative size.
TBytes TktMemoryStream::ReadRemaining() {
    TBytes result(static_cast<size_t>(std::max<int64_t>(GetSize() - GetPosition(), 0)));
    const int64_t got = ReadFull(result.data(), static_cast<int64_t>(result.size()));
    result.resize(static_cast<size_t>(got));
    return result;
}

TBytes TktMemoryStream::GetBytes() {
    return ReadRemaining();
}

std::u16string TktMemoryStream::DataString() {
    const TBytes bytes = ReadRemaining();
    return KTRetry::DecodeUTF7(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TktMemoryStream::ByteString() {
    const TBytes bytes = ReadRemaining();
    return std::string(bytes.begin(), bytes.end());
}

int64_t TktMemoryStream::GetSize() {
    return FOutside != nullptr ? FOutsideSize : TMemoryStream::GetSize();
}

std::span<const uint8_t> TktMemoryStream::Bytes() const {
    if (FOutside != nullptr)
        return {FOutside, static_cast<size_t>(FOutsideSize)};
    return TMemoryStream::Bytes();
}

uint8_t* TktMemoryStream::Memory() {
    return FOutside != nullptr ? FOutside : TMemoryStream::Memory();
}

void TktMemoryStream::SetSize(int64_t NewSize) {
    if (FOutside == nullptr) {
        TMemoryStream::SetSize(NewSize);
        return;
    }
    if (NewSize < 0)
        RaiseInvalidArgument(u"TktMemoryStream.SetSize", u"NewSize", u"negative size");
    // Keep the bytes and the position, now in owned memory.
    const TBytes copy(FOutside, FOutside + std::min(NewSize, FOutsideSize));
    // Taken before DropOutsideBuffer zeroes it. Cutting 10 bytes at position 8 down to 4 leaves
    // position 4.
    const int64_t position = std::min(FOutsidePos, NewSize);
    // Must come before the base calls: TMemoryStream::DoWriteBytes asks the virtual GetSize, which
    // would still answer the outside size, and the owned array might not grow for the copy.
    DropOutsideBuffer();
    TMemoryStream::DoSeek(0, TSeekOrigin::soBeginning);
    TMemoryStream::DoWriteBytes(copy.data(), 0, static_cast<int64_t>(copy.size()));
    // Needed when growing: the copy holds only the old bytes, and this brings the size up to
    // NewSize.
    TMemoryStream::SetSize(NewSize);
    TMemoryStream::DoSeek(position, TSeekOrigin::soBeginning);
}

TBytes TktMemoryStream::TakeBytes() {
    if (FOutside == nullptr)
        return TMemoryStream::TakeBytes();
    // The outside memory is not the stream's to hand over, so the caller gets a copy.
    TBytes copy(FOutside, FOutside + FOutsideSize);
    DropOutsideBuffer();
    return copy;
}

void TktMemoryStream::LoadFromStream(IInStream& Source) {
    // Loads first and drops afterwards, so if the source raises, the outside buffer and its
    // position stay in use.
    TMemoryStream::LoadFromStream(Source);
    DropOutsideBuffer();
}

int64_t TktMemoryStream::DoReadBytes(void* Buffer, int64_t Offset, int64_t Count) {
    if (FOutside == nullptr)
        return TMemoryStream::DoReadBytes(Buffer, Offset, Count);
    // Zero or negative when a seek went to the end or past it; the read then finds nothing.
    const int64_t available = FOutsideSize - FOutsidePos;
    if (Count <= 0 || Closed() || available <= 0)
        return 0;
    const int64_t count = std::min(Count, available);
    std::memcpy(static_cast<uint8_t*>(Buffer) + Offset, FOutside + FOutsidePos, static_cast<size_t>(count));
    FOutsidePos += count;
    return count;
}

void TktMemoryStream::DoWriteBytes(const void* Buffer, int64_t Offset, int64_t Count) {
    if (FOutside == nullptr) {
        TMemoryStream::DoWriteBytes(Buffer, Offset, Count);
        return;
    }
    if (Count <= 0)
        return;
    if (Closed())
        RaiseStreamClosed(u"TktMemoryStream.DoWriteBytes");
    // The outside buffer cannot grow.
    if (FOutsidePos > FOutsideSize || Count > FOutsideSize - FOutsidePos)
        RaiseWriteError();
    // Reached only if the whole block fits. With 8 bytes and position 6, writing 3 raises and
    // copies nothing.
    std::memcpy(FOutside + FOutsidePos, static_cast<const uint8_t*>(Buffer) + Offset,
                static_cast<size_t>(Count));
    FOutsidePos += Count;
}

int64_t TktMemoryStream::DoSeek(int64_t Offset, TSeekOrigin Origin) {
    if (FOutside == nullptr)
        return TMemoryStream::DoSeek(Offset, Origin);
    if (Closed())
        RaiseStreamClosed(u"TktMemoryStream.DoSeek");
    int64_t base = 0;
    switch (Origin) {
    case TSeekOrigin::soBeginning:
        break;
    case TSeekOrigin::soCurrent:
        base = FOutsidePos;
        break;
    case TSeekOrigin::soEnd:
        base = FOutsideSize;
        break;
    default:
        RaiseUnhandledCase(u"TktMemoryStream.DoSeek", Origin);
    }
    int64_t position = 0;
    if (__builtin_add_overflow(base, Offset, &position) || position < 0)
        RaiseInvalidArgument(u"TktMemoryStream.DoSeek", u"Offset", u"position outside the stream");
    // A position past the end is accepted. Reads there give 0 bytes and writes raise.
    FOutsidePos = position;
    return position;
}

// ---- TktFileStream ----

std::shared_ptr<TktFileStream> TktFileStream::CreateRetry(std::u16string_view AFileName, TFileOpenMode Mode,
                                                          uint32_t Rights,
                                                          const KTRetry::TRetryTiming& Timing) {
    const uint32_t rights = Rights == 0 ? 0666 : Rights;
    std::shared_ptr<TktFileStream> stream;
    if (KTRetry::Run([&] { stream = KT::MakeShared<TktFileStream>(AFileName, Mode, rights); }, Timing))
        return stream;
    // The result is not null after failure, so callers test IsOpen.
    return KT::MakeShared<TktFileStream>();
}
