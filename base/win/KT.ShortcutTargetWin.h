#pragma once
// The Windows shell link format (.lnk, MS-SHLLINK): the local target path read from a link's
// bytes, and a minimal link written for a target.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The local base path of the link info: bytes up to a zero byte, read as UTF-8 when they are
// valid UTF-8, else as Windows-1252. Empty when the bytes are no shell link, the link has no
// local path, or a structure reaches past the end.
std::u16string ParseShellLinkTarget(std::span<const uint8_t> Bytes);
// A link holding only Target (UTF-8) as its local base path on a fixed drive, shown normally.
std::vector<uint8_t> BuildShellLink(std::u16string_view Target);
