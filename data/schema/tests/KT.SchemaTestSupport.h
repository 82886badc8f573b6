#pragma once
// Test helpers of the schema declarations: a new database per test, created through the SQLite
// engine from the declaration of a schema, with small read and write helpers.
#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/schema/KT.SchemaUnits.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

// The declaration of the schema Name; fails the test when there is none.
inline const TDbDDL& SchemaDDL(std::u16string_view Name) {
    for (const TSchemaUnit& unit : SchemaUnits())
        if (unit.Name == Name)
            return unit.DDL();
    ADD_FAILURE() << "no schema " << KTStr::ToUTF8(Name);
    static const TDbDDL none;
    return none;
}

class TSchemaTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Folder.Valid()); }

    // A source on the file Name, which may not exist yet.
    std::shared_ptr<IDataSource> SourceOn(const std::string& Name) {
        const auto config =
            Engine->NewConfig(TFilePath(Folder.At16(Name)), {TDataOpen::AllowCreate}, TICULocaleID::Root());
        return NewDataSource(Engine->NewContext(config));
    }
    // A new database of the schema Name, created from its declaration.
    std::shared_ptr<IDataSource> Create(std::u16string_view Name) {
        auto source = SourceOn(KTStr::ToUTF8(Name) + ".db");
        Engine->InitIfEmpty(source, SchemaDDL(Name));
        return source;
    }

    static void Exec(IDataSource& Source, std::u16string_view SQL) { Source.Exec(RawWrite(SQL)); }
    static int64_t Int(IDataSource& Source, std::u16string_view SQL) {
        return Source.FetchValue(RawRead(SQL)).AsInt64Or(-999);
    }
    static std::u16string Text(IDataSource& Source, std::u16string_view SQL) {
        return Source.FetchValue(RawRead(SQL)).AsStringOr(u"<null>");
    }

    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
};
