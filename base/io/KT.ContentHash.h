#pragma once
// Hex digests (MD5, SHA-1, SHA-256) of files, streams and texts: lower-case hexadecimal, two
// digits a byte.
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

// Hash kinds.
inline constexpr int32_t HashMD5 = 0;
inline constexpr int32_t HashSHA1 = 1;
inline constexpr int32_t HashSHA256 = 2;

// Called with the file size and the bytes hashed so far; True cancels.
using TFileHashProgress = std::function<bool(int64_t Size, int64_t Done)>;

// FileHashEx without progress.
bool FileHash(int32_t Kind, std::u16string_view FileName, std::u16string& Digest);
// The digest of a file, read in blocks of 1 MiB. A file that cannot be opened raises EOSError;
// an empty file, an unknown kind, a read error or a cancel gives False with Digest unchanged.
// OnProgress, when set, is called with (size, 0) before the first block and after each block.
bool FileHashEx(int32_t Kind, std::u16string_view FileName, std::u16string& Digest,
                const TFileHashProgress& OnProgress);
// The digest of the UTF-8 bytes of Text; empty for an unknown kind.
std::u16string TextHash(int32_t Kind, std::u16string_view Text);
// The digest of the stream's bytes from its position to its end, read in blocks of 4096 bytes;
// empty for an unknown kind or when a read fails before the end.
std::u16string StreamHash(int32_t Kind, std::istream& Stream);
