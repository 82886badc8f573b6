#pragma once
// Granting and testing access rights on files and folders.
//
// POSIX permission bits stand in for access lists: Users is the file's group, Everyone all
// other users. A grant never gives other users more than the read right: write, execute and
// delete rights stay with the owner. Nor does it give more than the process's umask lets new
// files have. Neither routine raises; a failure leaves errno set.
#include "base/core/KT.TypInfo.h"
#include "base/core/KT.Types.h"

#include <cstdint>
#include <string_view>

// Ordinals give the flag values 1, 2, 4 and 8.
enum class TFileAccessRight : uint8_t { Read, Write, Execute, Delete };
KT_ENUM_INFO("KT.FileSecurity", TFileAccessRight, Read, Write, Execute, Delete)
using TFileAccessRights = TFlags<TFileAccessRight>;

inline constexpr TFileAccessRights AllFileAccessRights{TFileAccessRight::Read, TFileAccessRight::Write,
                                                       TFileAccessRight::Execute, TFileAccessRight::Delete};

enum class TFileTrustee : uint8_t { Users, Everyone };
KT_ENUM_INFO("KT.FileSecurity", TFileTrustee, Users, Everyone)

// Adds the read right of Rights for the trustee, as far as the umask allows. True when the path's
// rights are as granted afterwards (also when nothing was to be added); False for a trustee
// outside the enumeration (EINVAL) or when the path's rights cannot be read or changed.
bool GrantFileAccess(std::u16string_view Path, TFileTrustee Trustee, TFileAccessRights Rights);
// Whether this process may use the path with all of Rights, by its effective ids: Read, Write and
// Execute of the path itself; Delete is the write and search right on its folder (and, in a
// folder with the sticky bit, owning the path or the folder).
bool HasFileAccess(std::u16string_view Path, TFileAccessRights Rights);
