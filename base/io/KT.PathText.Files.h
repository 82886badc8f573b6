#pragma once
// Unit KT.PathText, file part: moves and deletions of files named by path text.
#include <string>
#include <string_view>

// Renames Source to Target, replacing an existing Target file. False with errno set on failure.
bool MoveFileReplace(std::u16string_view Source, std::u16string_view Target);
// As MoveFileReplace; with AllowCopy a regular file on another file system is copied to a
// temporary file beside Target, flushed, renamed over Target, and then Source is deleted. When
// only that deletion fails the result is False and Target holds the copy.
bool MoveFileReplaceEx(std::u16string_view Source, std::u16string_view Target, bool AllowCopy);
// As MoveFileReplace, safe against power loss: Source's bytes reach the disk before the rename,
// and Target's folder after it, so Target holds the old file or the whole new one.
bool MoveFileReplaceSynced(std::u16string_view Source, std::u16string_view Target);

// Plain procedures for callbacks.
bool DeleteFileProc(std::u16string_view Path);
void CloseHandleProc(int Handle);
void DoNothing();

namespace KTPathTextDetail {
// The copy-then-delete step of MoveFileReplaceEx, callable on one file system for tests.
bool MoveByCopy(const std::string& Source, const std::string& Target);
} // namespace KTPathTextDetail
