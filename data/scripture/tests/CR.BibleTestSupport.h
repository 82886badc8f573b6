/*
 * Writes complete translation files for the tests. WriteTestTranslation goes through the books
 * once, joins each book's verses into one text, packs a reference for each verse with its place in
 * that text, and gathers for each word the verses it occurs in; the word table is written last,
 * when all books are done. ReadKJV fills the same two lists from a command's output, so a whole
 * translation can be written the same way as a handful of verses.
 */
#pragma once
// Test support: translation files made from verses, and the King James text of Debian's bible-kjv
// turned into one (31,102 verses) through its `bible` command.
#include "base/core/KT.Utf8.h"
#include "data/access/CR.Data.App.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/Bible_Model.h"
#include "data/scripture/CR.ScriptureRef.h"

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

struct TTestVerse {
    int32_t Book = 0, Chapter = 0, Verse = 0;
    std::u16string Text;
};

struct TTestBook {
    std::u16string Name, Abbrev;
};

// Books by number (from 1); verses in order, grouped by book and chapter.
inline void WriteTestTranslation(IAppDataAccess& Access, const TFilePath& File, int32_t Id,
                                 std::u16string_view Abbrev, const std::vector<TTestBook>& Books,
                                 const std::vector<TTestVerse>& Verses) {
    Access.Create(TcrFileData::Bible, File);
    const auto db = Access.OpenBible(File, {});
    BibleMdl::header header;
    db->Exec(InsertInto(header.Entity())
                 ->Value(header.id(), Param(Id))
                 ->Value(header.key(), Param(0))
                 ->Value(header.name(), Param(std::u16string(u"Test ") + std::u16string(Abbrev)))
                 ->Value(header.abbrev_name(), Param(std::u16string(Abbrev)))
                 ->Value(header.lang_code(), Param(std::u16string(u"en")))
                 ->Value(header.plugin_version(), Param(1))
                 ->Value(header.format_version(), Param(1)));
    // Filled across all books and written after the last one, since a word may occur in several of
    // them.
    std::map<std::u16string, std::vector<int32_t>> words;
    BibleMdl::books books;
    BibleMdl::streams streams;
    BibleMdl::words wordTable;
    for (size_t b = 1; b <= Books.size(); ++b) {
        std::u16string text;
        TBytes ids;
        std::vector<int32_t> versesPerChapter;
        for (const TTestVerse& v : Verses) {
            if (v.Book != static_cast<int32_t>(b))
                continue;
            // Chapters left out of the input count 0 verses: with chapters 1, 10 and 12 the list
            // has twelve entries, nine of them 0.
            if (static_cast<int32_t>(versesPerChapter.size()) < v.Chapter)
                versesPerChapter.resize(static_cast<size_t>(v.Chapter));
            // The last verse seen sets the count, so verses must come in ascending order. A lone
            // verse 16 makes a chapter of 16 verses.
            versesPerChapter[static_cast<size_t>(v.Chapter - 1)] = v.Verse;
            TScriptureRef ref{static_cast<uint8_t>(Id), static_cast<uint8_t>(b),
                              static_cast<uint8_t>(v.Chapter), static_cast<uint8_t>(v.Verse)};
            // Taken before the verse is appended, so it is the verse's start in UTF-16 units. The
            // blank added after each verse is not part of its length: a first verse of 26
            // characters starts at 0 and the next at 27.
            ref.FOffset = static_cast<int32_t>(text.size());
            ref.FVerseLength = static_cast<int32_t>(v.Text.size());
            text += v.Text + u" ";
            const uint64_t id = static_cast<uint64_t>(ref.ToScriptureID().FValue);
            // Eight bytes for each verse, lowest byte first whatever the machine's own byte order.
            for (int k = 0; k < 8; ++k)
                ids.push_back(static_cast<uint8_t>(id >> (8 * k)));
            // The verse's key in the word table is the upper half of its id with the two lowest
            // bits cleared.
            const int32_t key = static_cast<int32_t>(static_cast<uint32_t>(id >> 32) & ~3u);
            std::u16string word;
            // The added blank ends the last word of the verse, which would otherwise never be
            // stored.
            for (char16_t c : v.Text + u" ") {
                // Only the letters a to z make up words, in lower case; anything else ends one, so
                // "[God]" is stored as "god".
                if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
                    word += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
                } else if (!word.empty()) {
                    auto& keys = words[word];
                    // Verses are handled one after another, so comparing with the last key is
                    // enough to list a verse once: "lovers lovers" adds a single key.
                    if (keys.empty() || keys.back() != key)
                        keys.push_back(key);
                    word.clear();
                }
            }
        }
        // The number of chapters comes first, then one byte with the verse count of each chapter,
        // so neither may exceed 255.
        TBytes info{static_cast<uint8_t>(versesPerChapter.size())};
        for (int32_t n : versesPerChapter)
            info.push_back(static_cast<uint8_t>(n));
        db->Exec(InsertInto(books.Entity())
                     ->Value(books.rowid(), Param(static_cast<int32_t>(b)))
                     ->Value(books.name(), Param(Books[b - 1].Name))
                     ->Value(books.abbrev_name(), Param(Books[b - 1].Abbrev))
                     ->Value(books.book_info(), Param(info))
                     ->Value(books.verse_info(), Param(ids)));
        const std::string utf8 = KTStr::ToUTF8(text);
        // DecodeBookStream takes what follows two zero bytes as plain UTF-8. The verse offsets
        // count UTF-16 units, so they apply to the decoded text and not to these bytes.
        TBytes stream{0, 0};
        stream.insert(stream.end(), utf8.begin(), utf8.end());
        db->Exec(InsertInto(streams.Entity())
                     ->Value(streams.rowid(), Param(static_cast<int32_t>(b)))
                     ->Value(streams.stream(), Param(stream)));
    }
    for (const auto& [word, keys] : words) {
        TBytes blob;
        for (int32_t key : keys)
            for (int k = 0; k < 4; ++k)
                blob.push_back(static_cast<uint8_t>(static_cast<uint32_t>(key) >> (8 * k)));
        db->Exec(InsertInto(wordTable.Entity())
                     ->Value(wordTable.word(), Param(word))
                     ->Value(wordTable.verse_info(), Param(blob)));
    }
    Access.PurgeConnections(nullptr);
}

// The whole King James text from `bible`; empty when the command is missing.
inline bool ReadKJV(std::vector<TTestBook>& Books, std::vector<TTestVerse>& Verses) {
    // The shell starts even when the command does not exist, so a missing command shows in the
    // exit status at the end and not here.
    FILE* pipe = popen("bible -f 'Gen1:1-Rev22:21' 2>/dev/null", "r");
    if (!pipe)
        return false;
    // "Gen1:1 In the" splits into Gen, 1, 1 and the text after the blank; a book may start with
    // one digit.
    const std::regex line(R"(^(\d?[A-Za-z]+)(\d+):(\d+) (.*)$)");
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        const std::u16string abbrev = KTStr::FromUTF8(m[1].str());
        // A change of abbreviation starts a new book, so books are numbered in the order they are
        // printed. The abbreviation serves as the full name too.
        if (Books.empty() || Books.back().Abbrev != abbrev)
            Books.push_back({abbrev, abbrev});
        Verses.push_back({static_cast<int32_t>(Books.size()), std::stoi(m[2].str()), std::stoi(m[3].str()),
                          KTStr::FromUTF8(m[4].str())});
    }
    // pclose stands first so that the pipe is closed even when no verse was read.
    return pclose(pipe) == 0 && !Verses.empty();
}
