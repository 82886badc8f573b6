#pragma once
// What the system knows of one bible translation file: its header, its books (indexed by book
// number) and every verse id, sorted.
#include "base/core/KT.FilePath.h"
#include "data/access/CR.Data.App.h"
#include "data/scripture/CR.ScriptureRef.h"

#include <cstdint>
#include <string>
#include <vector>

struct TBibleHeader {
    int32_t Translation = 0; // "id", low 7 bits
    uint8_t Version = 0;     // "plugin_version"
    std::u16string Name;
    std::u16string AbbrevName;
    std::u16string LangCode;
    std::u16string License;
    std::u16string Copyright;
};

struct TBibleBook {
    int32_t FBookNo = 0;
    std::u16string FName;
    std::u16string FAbbrevName;
    std::u16string FAltName;
    // Byte 0 the number of chapters N, bytes 1 to N the verses of each chapter.
    TBytes FBookInfo;

    // 0 outside 1 .. the chapter count, and where the information runs short.
    int32_t VerseCount(int32_t Chapter) const;
};

struct TBibleTranslation {
    TBibleHeader FHeader;
    TFilePath FFileName;
    std::vector<TBibleBook> FBooks;          // by book number; entry 0 and missing numbers are empty
    std::vector<TScriptureID> FScriptureIDs; // ascending

    // The book, or a shared empty one for numbers out of range.
    const TBibleBook& Book(int32_t BookNo) const;
    int32_t ChapterCount(int32_t BookNo) const;
    int32_t VerseCount(int32_t BookNo, int32_t Chapter) const;
    // Reads the file (opened read-only through the application data access). A file without a
    // header row leaves everything but FFileName empty; read errors reach the caller.
    void Load(IAppDataAccess& Data, const TFilePath& FileName);
};

// The header row of an open translation file; false (and an empty header) when it has none.
bool ReadBibleHeader(IDataSource& DB, TBibleHeader& Header);
