#include "data/schema/KT.DataDDLBuild.h"

namespace {

std::vector<TDDLField> FieldsOf(std::span<const TDDLColumnText> Columns) {
    std::vector<TDDLField> fields(Columns.size());
    for (size_t i = 0; i < Columns.size(); ++i)
        fields[i].Init(Columns[i].Name, FieldKindOfDeclaredType(Columns[i].NativeType),
                       Columns[i].NativeType);
    return fields;
}

} // namespace

TDbDDL BuildDDL(std::span<const TDDLStatementText> Statements) {
    TDbDDL ddl;
    ddl.Statements.resize(Statements.size());
    for (size_t i = 0; i < Statements.size(); ++i) {
        const TDDLStatementText& text = Statements[i];
        ddl.Statements[i].Init(text.Kind, text.Name, text.Def, FieldsOf(text.Fields));
    }
    return ddl;
}
