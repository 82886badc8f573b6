#include "KT.DataDDLRun.h"

#include "KT.QueryBuilder.h"

void RunDDL(const std::shared_ptr<IDataSource>& Source, const TDbDDL& Schema) {
    for (const TDDLStatement& statement : Schema.Statements)
        Source->Exec(RawWrite(statement.Def));
}
