#pragma once
// Memory and file streams that load, save and open files with a few attempts and short random
// pauses, for files that another process holds only briefly. No exception leaves the retrying
// operations: they report failure by their result (or, for a file stream, by having no open file).
//
// Loading honours an exclusive lock-file lock (see KT.PlatformFiles.h) held on the file by any
// process: the attempt fails while it is held, so a writer that locks its file is waited out.
#include "base/io/KT.Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace KTRetry {

// How often and how long to retry. The defaults are the production rule: 5 attempts, a random
// pause of 10 to 99 ms after each failed attempt but the last, slept on the caller's thread.
struct TRetryTiming {
    int32_t Attempts = 5;
    // Sleeps the caller for the given milliseconds; empty sleeps the thread. Tests replace it.
    std::function<void(int32_t Milliseconds)> Pause;
};

inline constexpr int32_t MinPauseMs = 10;
inline constexpr int32_t MaxPauseMs = 99;

// A random pause in [MinPauseMs, MaxPauseMs].
int32_t RandomPauseMs();
// Runs Attempt until it returns without an exception, at most Timing.Attempts times (at least
// once); true on success. Every exception of an attempt is swallowed.
bool Run(const std::function<void()>& Attempt, const TRetryTiming& Timing = {});

} // namespace KTRetry

// A memory stream with retrying file transfer, text in UTF-7, and an optional outside buffer.
class TktMemoryStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    using TMemoryStream::WriteString;

    // False at once when no file (symbolic links followed) is at the path; otherwise loads the
    // whole file with the retry rule. On failure the content is left as it was.
    bool LoadFromFileRetry(std::u16string_view FileName, const KTRetry::TRetryTiming& Timing = {});
    // Saves the whole content (replacing the file as a whole) with the retry rule.
    bool SaveToFileRetry(std::u16string_view FileName, const KTRetry::TRetryTiming& Timing = {});

    // Works on Size bytes at Ptr, which the stream does not own, from position 0. Reads and writes
    // stay inside that buffer: a write past its end raises EWriteError. Changing the size or loading
    // new content drops the buffer and goes back to owned memory. A null Ptr drops it at once.
    void SetPointer(void* Ptr, int64_t Size);
    bool HasOutsideBuffer() const { return FOutside != nullptr; }

    // Writes the text's UTF-7 bytes at the current position; answers the byte count.
    int64_t WriteString(std::u16string_view AString) override;
    // Up to Size bytes read from the current position (callers rewind first).
    TBytes GetBytes();
    // Reads up to Size bytes from the current position and decodes them as UTF-7.
    std::u16string DataString();
    // WriteString at the current position.
    void SetDataString(std::u16string_view Value) { WriteString(Value); }
    // Up to Size bytes from the current position, as 8-bit characters.
    std::string ByteString();

    int64_t GetSize() override;
    std::span<const uint8_t> Bytes() const override;
    uint8_t* Memory() override;
    void SetSize(int64_t NewSize) override;
    TBytes TakeBytes() override;
    void LoadFromStream(IInStream& Source) override;

protected:
    int64_t DoReadBytes(void* Buffer, int64_t Offset, int64_t Count) override;
    void DoWriteBytes(const void* Buffer, int64_t Offset, int64_t Count) override;
    int64_t DoSeek(int64_t Offset, TSeekOrigin Origin) override;

private:
    void DropOutsideBuffer();
    TBytes ReadRemaining();

    uint8_t* FOutside = nullptr;
    int64_t FOutsideSize = 0;
    int64_t FOutsidePos = 0;
};

// A file stream opened with the retry rule.
class TktFileStream : public THandleStream {
public:
    // Opens or creates the file like THandleStream. Rights 0 stands for the default 0666 (less the
    // umask), as a new file without any right is never what a caller means. When every attempt
    // failed the stream has no open file: reads find nothing and writes raise stream errors.
    static std::shared_ptr<TktFileStream> CreateRetry(std::u16string_view AFileName, TFileOpenMode Mode,
                                                      uint32_t Rights = 0,
                                                      const KTRetry::TRetryTiming& Timing = {});

    bool IsOpen() const { return FHandle != InvalidHandleValue; }

    // Use CreateRetry; these are public for KT::MakeShared.
    TktFileStream(std::u16string_view FileName, TFileOpenMode Mode, uint32_t Rights)
        : THandleStream(FileName, Mode, Rights) {}
    // A stream without a file.
    TktFileStream() : THandleStream(InvalidHandleValue, TOwns::Yes) {}
};

namespace KTRetry {
// UTF-7 (RFC 2152): the characters of set D and space, tab, CR and LF are written as they are,
// "+" as "+-", every other run in modified base64 closed by "-".
std::string EncodeUTF7(std::u16string_view Text);
// Reads UTF-7 leniently: ASCII outside shifted runs passes as it is, bytes of 128 and above become
// U+FFFD, and a run's leftover bits are dropped.
std::u16string DecodeUTF7(std::string_view Bytes);
} // namespace KTRetry
