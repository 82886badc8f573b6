#include "data/schema/KT.DataDDLRun.h"

#include "base/core/KT.Str.h"
#include "data/core/KT.QueryBuilder.Queries.h"

#include <algorithm>

void RunDDL(const std::shared_ptr<IDataSource>& Source, const TDbDDL& Schema) {
    for (const TDDLStatement& statement : Schema.Statements)
        Source->Exec(RawWrite(statement.Def));
}

bool AddMissingIndexes(const std::shared_ptr<IDataSource>& Source, const TDbDDL& Schema) {
    const std::vector<std::u16string> present =
        Source->FetchField(RawRead(u"select name from sqlite_master where type = 'index'"))
            .AsStrings(TNullMode::Skip);
    bool added = false;
    for (const TDDLStatement& statement : Schema.Statements) {
        if (statement.Kind != TDDLKind::Index ||
            std::any_of(present.begin(), present.end(), [&](const std::u16string& Name) {
                return KTStr::Same(Name, statement.Name, TStrFold::Unicode);
            }))
            continue;
        Source->Exec(RawWrite(statement.Def));
        added = true;
    }
    return added;
}
