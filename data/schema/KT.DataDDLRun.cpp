#include "data/schema/KT.DataDDLRun.h"

#include "data/core/KT.QueryBuilder.h"

void RunDDL(const std::shared_ptr<IDataSource>& Source, const TDbDDL& Schema) {
    for (const TDDLStatement& statement : Schema.Statements)
        Source->Exec(RawWrite(statement.Def));
}
