#pragma once
// Walks of folder trees: every folder, or every file matching a mask, below a root, breadth-first
// or depth-first. The root itself is never visited. Entries of one folder come in the order of
// TktFileSearch (sorted by name), hidden and system entries included. Symbolic links to folders
// are visited as folders but never entered, so a link cycle cannot loop.
#include "base/core/KT.TypInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TTraversalOrder : uint8_t { toBreadthFirst, toDepthFirst };
KT_ENUM_INFO("KT.FileIO", TTraversalOrder, toBreadthFirst, toDepthFirst)

// True to go on, False to stop the whole search.
using TPathVisitor = std::function<bool(const std::u16string& Path)>;
// True when the path is wanted.
using TPathFilter = std::function<bool(const std::u16string& Path)>;

// A root that does not exist or cannot be listed yields no visits and True. Exceptions of a
// visitor or filter leave the search at once.
namespace DirSearch {
// Visits every folder below Root; False when the visitor stopped the search.
bool Visit(std::u16string_view Root, bool Recursive, TTraversalOrder Order, const TPathVisitor& Visitor);
// Full paths of the folders that pass Filter (all when empty), in visiting order.
std::vector<std::u16string> GetAll(std::u16string_view Root, bool Recursive, TTraversalOrder Order,
                                   const TPathFilter& Filter = nullptr);
} // namespace DirSearch

namespace FileSearch {
// Visits every file below Root whose name matches Mask ("*" and "?", letters without case);
// an empty Mask visits folders as DirSearch::Visit does.
bool Visit(std::u16string_view Root, std::u16string_view Mask, bool Recursive, TTraversalOrder Order,
           const TPathVisitor& Visitor);
std::vector<std::u16string> GetAll(std::u16string_view Root, std::u16string_view Mask, bool Recursive,
                                   TTraversalOrder Order, const TPathFilter& Filter = nullptr);
// Copies every matching file into DstPath under its name alone (files of sub-folders land directly
// in DstPath, a later one overwriting an earlier one unless SkipExisting keeps what is there).
// DstPath is created before the first copy. The destination of every copy made, in order; a
// failed folder creation or copy raises EOSError.
std::vector<std::u16string> CopyAll(std::u16string_view Root, std::u16string_view Mask,
                                    std::u16string_view DstPath, bool Recursive, TTraversalOrder Order,
                                    bool SkipExisting);
// The first matching file that passes Filter, or empty.
std::u16string FindFirst(std::u16string_view Root, std::u16string_view Mask, bool Recursive,
                         TTraversalOrder Order, const TPathFilter& Filter = nullptr);
} // namespace FileSearch

// Deletes each file. A read-only file (owner without the write right) is left alone unless
// ClearReadOnly, as Windows would refuse it. The paths whose deletion failed, in input order.
std::vector<std::u16string> DeleteFileList(const std::vector<std::u16string>& Files, bool ClearReadOnly);
// True when the folder holds no entries, or cannot be listed.
bool IsFolderEmpty(std::u16string_view Path);
// False for a missing file; True when it cannot be opened for reading or another open holds a
// lock on it (IsFileInUse, KT.FileDirUtils.h).
bool FileInUse(std::u16string_view FileName);
// True unless the path is hidden or a system entry (KT.PlatformFiles.h); a path whose attributes
// cannot be read counts as visible.
bool IsVisiblePath(std::u16string_view Path);
// Hides or shows the path, keeping its other attributes (SetHiddenAttribute). False on failure.
bool SetFileHidden(std::u16string_view Path, bool Hidden);
// The last-write time as local 100-ns ticks since 1601 (TInstant::ToLocalTicks), read without
// opening the file. False (Ticks 0) when the attributes cannot be read.
bool TryGetFileLastWrite(std::u16string_view Path, int64_t& Ticks);
