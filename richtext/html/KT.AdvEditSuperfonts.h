#pragma once
// The compatibility-font list (the super fonts): faces the outline editor keeps instead of its own
// uniform font, so symbol and script faces stay readable there. Sorted without letter case, each
// name once. No lock: the process-wide list is read and written on the main thread only.
#include "base/profile/CR.AppPaths.h"

#include <cstdint>
#include <string>
#include <vector>

class TktAdvSuperfontList {
public:
    // A name already present in any letter case is ignored.
    void Add(std::u16string_view FontName);
    void Remove(std::u16string_view FontName);
    void Clear() { FFontList.clear(); }
    void Assign(const TktAdvSuperfontList& Source) { FFontList = Source.FFontList; }
    void AssignToStrings(std::vector<std::u16string>& Dest) const { Dest = FFontList; }
    bool Contains(std::u16string_view FontName) const;
    int32_t Count() const { return static_cast<int32_t>(FFontList.size()); }
    const std::u16string& GetItem(int32_t Index) const { return FFontList.at(Index); }
    // Replaces the names by the file's lines (blank lines skipped); a missing file changes nothing.
    void LoadFromFile(std::u16string_view FileName);
    // One name a line in sorted order; False when the file cannot be written.
    bool SaveToFile(std::u16string_view FileName) const;

private:
    std::vector<std::u16string>::iterator Find(std::u16string_view FontName);
    std::vector<std::u16string>::const_iterator Find(std::u16string_view FontName) const;

    std::vector<std::u16string> FFontList;
};

// The process-wide list, empty from start-up on; null before and after.
TktAdvSuperfontList* GlobalSuperfontList();
// Creates the process-wide list and reads the operator's list from FSuperfontsFile. Run after the
// font tables, on the main thread.
void StartupSuperfontList(const TcrAppPaths& Paths);
void StartupSuperfontList(std::u16string_view SuperfontsFile);
void ShutdownSuperfontList();
