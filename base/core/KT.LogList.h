#pragma once
// The last few multi-line text logs (such as those the PowerPoint and helper programs send),
// newest first, for display in diagnostics. Every operation holds the lock, so logs can be added
// from any thread while another reads the text.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TktLogList {
public:
    // Keeps at most MaxCount logs (none for MaxCount <= 0).
    explicit TktLogList(int32_t MaxCount);
    TktLogList(const TktLogList&) = delete;
    TktLogList& operator=(const TktLogList&) = delete;

    // Adds the lines as the newest log, headed by 45 asterisks and the log's running number in
    // brackets ("*****...*****[7]"); the oldest logs beyond MaxCount are dropped.
    void TakeList(std::vector<std::u16string> List);
    // The text split at CR, LF or CR LF, added with TakeList.
    void AddListFromString(std::u16string_view Text);
    // All logs newest first: each line followed by CR LF, one more CR LF after each log, and the
    // whole trimmed of blanks and line breaks at both ends.
    std::u16string GetText() const;

private:
    mutable std::mutex FLock;
    std::deque<std::vector<std::u16string>> FList; // newest first
    int32_t FMaxCount;
    int32_t FCount = 0; // logs ever taken
};

// The process's log list, with room for 5 logs; made on first use.
TktLogList& GlobalLogList();
