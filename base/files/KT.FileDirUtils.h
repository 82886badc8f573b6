#pragma once
// Plain functions for folders, unique names, file names, lock files, shortcut files and shell
// actions. Paths are host paths ("/" delimits). File operations report failure by their result
// (False or an empty text) and swallow the errors of preparatory steps; only invalid arguments
// raise.
//
// Folders are created with the mode 0700 (less the umask): other users get neither write nor
// execute rights.
#include "base/core/KT.TypInfo.h"
#include "base/io/KT.PlatformFiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// ---- Shortcuts --------------------------------------------------------------------------------

// For a name ending ".lnk" (any case): the target stored in the Windows shell link. With Resolve,
// a target that no longer exists would be searched for by the shell; Linux has no such search,
// so the stored target is the result either way. The name itself when the file does not exist,
// empty when it holds no local target. A name ending " alias" is its own target; any other name
// is returned unchanged (symbolic links resolve through the file system).
std::u16string ResolveShortcutTarget(std::u16string_view FileName, bool Resolve);
// For a name ending ".lnk": writes a shell link holding Target as its local path (replacing any
// existing file, whose other settings are not kept). False for any other name or on failure.
bool CreateShortcut(std::u16string_view LinkFile, std::u16string_view Target);
// The name without a final ".lnk" or " alias" (any case).
std::u16string StripShortcutSuffix(std::u16string_view FileName);

// ---- Special folders --------------------------------------------------------------------------

// The user's private temporary folder: "cantorellia-<user id>" (mode 0700, owned by the user)
// in $TMPDIR or /tmp, with a trailing "/"; created when missing. Empty when it cannot be created
// or a folder of that name is not private to the user.
std::u16string TempFolder();
// TempFolder + "tssrn/"; empty when TempFolder is.
std::u16string AppTempFolder();

// Shell folder ids that have a Linux counterpart; any other id gives an empty path.
inline constexpr int32_t CSIDL_PERSONAL = 5;          // ~/Documents, else the home folder
inline constexpr int32_t CSIDL_DESKTOPDIRECTORY = 16; // ~/Desktop, else the home folder
inline constexpr int32_t CSIDL_APPDATA = 26;          // ${XDG_CONFIG_HOME:-~/.config}
inline constexpr int32_t CSIDL_LOCAL_APPDATA = 28;    // ${XDG_DATA_HOME:-~/.local/share}
inline constexpr int32_t CSIDL_COMMON_APPDATA = 35;   // ${XDG_DATA_HOME:-~/.local/share}
inline constexpr int32_t CSIDL_PROGRAM_FILES = 38;    // /opt
inline constexpr int32_t CSIDL_PROFILE = 40;          // the home folder
inline constexpr int32_t CSIDL_PROGRAM_FILESX86 = 42; // /opt

// The folder with a trailing "/"; empty for an id without counterpart or without a home folder.
std::u16string ShellFolderPath(int32_t CSIDL);
std::u16string ProgramFilesFolder();

// ---- Folders and unique names -----------------------------------------------------------------

// Creates the folder and every missing parent. True when it exists as a folder afterwards.
bool ForceDirectories(std::u16string_view Folder);
// Parent + "/" (unless present) + Prefix + the millisecond tick in lower-case base 36, another
// tick while that name is taken; created with all missing parents. The path without trailing
// "/"; empty when Parent is empty or the folder cannot be created.
std::u16string CreateUniqueFolder(std::u16string_view Parent, std::u16string_view Prefix);
// CreateUniqueFolder under AppTempFolder, with a trailing "/"; empty on failure.
std::u16string CreateUniqueTempFolder(std::u16string_view Prefix);
// Folder + "/" + Prefix + lower-case base-36 tick + Suffix, another tick while that name is taken.
std::u16string UniqueFileName(std::u16string_view Folder, std::u16string_view Prefix,
                              std::u16string_view Suffix);
// Folder + "/" + Name + Format(NumberFormat, {counter}) + Ext for counter 0, 1, 2 ... (with
// FirstWithoutNumber the first try has no number text): the first name not taken.
std::u16string UniqueNumberedFileName(std::u16string_view Folder, std::u16string_view Name,
                                      std::u16string_view Ext, bool FirstWithoutNumber,
                                      std::u16string_view NumberFormat);

// ---- File names -------------------------------------------------------------------------------

// False when empty or when a character is below 32 or one of " * / : < > ? \ |. The Windows rule,
// so that names stay valid on every system a profile may be shared with.
bool IsValidFileName(std::u16string_view Name);
// Every character that IsValidFileName refuses becomes "-".
std::u16string SanitizeFileName(std::u16string_view Name);
// The path without its extension: the text from the last "." after the last "/" is cut.
std::u16string StripExt(std::u16string_view Path);
// The file name without folder and extension.
std::u16string FileBaseName(std::u16string_view Path);
// Appends "/" unless the path is empty, already ends with "/", or ends with ">" (a token such as
// "<data>" stays as it is).
std::u16string IncludeTrailingDelim(std::u16string_view Path);

// ---- Existence, attributes and times ----------------------------------------------------------

// Something of that name exists (a file, a folder, or a symbolic link even when dangling).
bool PathExists(std::u16string_view Path);
// The same: Linux shows no dialogs for drives without a medium.
bool PathExistsQuiet(std::u16string_view Path);
// The attributes are those of KT.FileSearch.h.
bool IsDirectoryAttr(int32_t Attr);
// faReadOnly clears the write rights of everyone (without it the owner gets the write right);
// faHidden adds the name to the folder's ".hidden" list, and without it a listed name is removed
// from the list (a dot name stays hidden). Other bits are ignored. A trailing "/" is removed
// first. False when the path does not exist or a change fails.
bool SetFileAttributes(std::u16string_view Path, int32_t Attributes);
// The last write time as a local TDateTime; 0 when the path does not exist.
TDateTime GetFileDateTime(std::u16string_view Path);
// Sets the last write time (local) of an existing file or folder; nothing when it does not exist.
void SetFileDateTime(std::u16string_view Path, TDateTime Time);
// True when the file exists and another open holds a write lock on it (the Linux form of being
// open with others denied writing), or when it cannot be opened for reading. A missing file is
// not in use. Note: closing a descriptor drops this process's own traditional POSIX record locks
// on the file (see IsFileLocked).
bool IsFileInUse(std::u16string_view FileName);

// ---- Copy, move, delete, load and save --------------------------------------------------------

// Answers True to cancel the copy.
using TCopyProgressEvent = std::function<bool(int64_t TotalSize, int64_t BytesCopied)>;

// Copies a file to Dest (written beside Dest and renamed over it, with the source's permission
// bits and last write time). OnProgress, when given, is called after each block, never for an
// empty file; a True answer cancels the copy and leaves Dest as it was. True on success.
bool CopyFileWithProgress(std::u16string_view Source, std::u16string_view Dest,
                          const TCopyProgressEvent& OnProgress = nullptr);
// Moves Source to Dest, replacing a file at Dest, copying across file systems when needed.
bool MoveFileReplacing(std::u16string_view Source, std::u16string_view Dest);
// Deletes a file (not a folder).
bool RemoveFile(std::u16string_view Path);
// When WildPath has a folder part: deletes everything matching it recursively (see
// TktFileList::DeleteAllFiles), then with RemoveFolder that folder when it is empty.
void DeleteFilesAndFolder(std::u16string_view WildPath, bool RemoveFolder);
// The whole file read as UTF-8 text (the system's code page); empty on any error.
std::u16string LoadFileAsString(std::u16string_view FileName);
// Writes Text as UTF-8, replacing the file as a whole. False on failure.
bool SaveStringToFile(std::u16string_view Text, std::u16string_view FileName);
// Writes the handle's data to disk. True on success.
bool FlushFile(int Handle);

// ---- Lock files -------------------------------------------------------------------------------

// A lock file held open. Releasing closes the handle and deletes the file; a lock still active
// when the record dies is released then.
struct TLockFile {
    int Handle = InvalidHandleValue;
    std::u16string FileName;
    bool Active = false;
    bool Exclusive = false;

    TLockFile() = default;
    TLockFile(TLockFile&& Other) noexcept;
    TLockFile& operator=(TLockFile&& Other) noexcept;
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;
    ~TLockFile() { Release(); }

    // For an active lock: closes the handle and deletes the file unless another open still holds
    // a lock on it; whether the file was deleted (True when the lock was not active). Inactive
    // afterwards.
    bool Release() noexcept;
};

// Opens (creating it) the lock file with an exclusive lock: no other open may hold any lock on
// it. The first failure creates the file's folder and retries at once; later failures retry
// after random pauses of 50 to 499 ms until TimeoutMs has passed (0: no waiting, negative:
// without limit). A Lock that is still active is released first.
bool TryCreateLockFile(std::u16string_view FileName, TLockFile& Lock, int32_t TimeoutMs);
// The same with a shared lock: other shared holders are allowed, exclusive ones are not.
bool TryCreateSharedLockFile(std::u16string_view FileName, TLockFile& Lock, int32_t TimeoutMs);

// ---- Sizes ------------------------------------------------------------------------------------

// "1024 bytes", "1.5 KB", "1024 KB", "1.25 MB", "2 GB": at most two decimals, no trailing zeros,
// the user's decimal separator. Up to 1024 bytes counts bytes; exactly 1 MiB shows as "1024 KB".
std::u16string SizeText(int64_t Bytes);

// ---- Shell ------------------------------------------------------------------------------------

// Opens the document with the desktop's handler (xdg-open), Folder as working folder, without
// waiting. An executable file is never opened. False when nothing could be started.
bool ShellOpen(std::u16string_view File, std::u16string_view Folder);
// Nothing for a blank path. An existing file: its folder is opened in the file manager with the
// file selected (the desktop's FileManager1 service, else the folder alone); otherwise the path
// itself when it is a folder, else its folder part, is opened when it exists.
void ShowInFolder(std::u16string_view Path);
// The label of the file system holding Path (from /dev/disk/by-label); empty when Drive is empty
// or the volume has no label.
std::u16string VolumeLabel(std::u16string_view Drive);
// Loads a shared library (dlopen, symbols resolved now); nullptr on failure.
void* LoadLibraryQuiet(std::u16string_view Name);

namespace KTFileDirUtilsDetail {
// "#.##": X rounded to two decimals, trailing zeros dropped, Separator before the decimals.
std::u16string FormatUpTo2Decimals(double X, char16_t Separator);
// SizeText with the given decimal separator.
std::u16string SizeTextWith(int64_t Bytes, char16_t Separator);
} // namespace KTFileDirUtilsDetail
