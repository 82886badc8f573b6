/*
 * Compares the triggers and views in a database's main schema with a declaration, and drops or
 * refuses the extra ones. ForeignTriggersAndViews builds the list that the other two public
 * functions act on. Dropping reads the schema once to learn what to remove and again to see what
 * stayed, so the second reading decides the outcome and not the success of each statement.
 * Refusing changes nothing in the database. Both log each object they found, and their error names
 * just the first one that stands in the way.
 */
#include "data/access/CR.ForeignSchema.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Str.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/models/SQLiteSysModel.h"

namespace {

// Name and text must both agree with the same declared statement; a declared name over another
// body does not count.
bool IsDeclaredTrigger(const TDbDDL& Declared, std::u16string_view Name, std::u16string_view SQL) {
    for (const TDDLStatement& statement : Declared.Statements)
        if (statement.Kind == TDDLKind::Trigger && KTStr::Same(statement.Name, Name, TStrFold::Unicode) &&
            SameSQL(statement.Def, SQL))
            return true;
    return false;
}

// A quote inside the name is doubled, so a"b becomes "a""b" and the name cannot end the identifier
// early.
std::u16string QuotedName(std::u16string_view Name) {
    std::u16string quoted = u"\"";
    for (const char16_t c : Name) {
        quoted += c;
        if (c == u'"')
            quoted += c;
    }
    return quoted + u"\"";
}

[[noreturn]] void RaiseForeign(std::u16string_view What, const TForeignSchemaObject& Object) {
    RaiseKTErrorCtx(u"ForeignTriggersAndViews", u"%s holds the %s \"%s\" that its declaration lacks",
                    {What, Object.Type, Object.Name});
}

} // namespace

std::vector<TForeignSchemaObject> ForeignTriggersAndViews(const std::shared_ptr<IDataSource>& DB,
                                                          const TDbDDL& Declared) {
    SQLiteSysMdl::sqlite_schema schema;
    const auto query = SelectFrom(schema.Entity())
                           ->Select(schema.type_())
                           ->Select(schema.name())
                           ->Select(schema.sql())
                           ->Where(schema.type_() == u"trigger" || schema.type_() == u"view")
                           ->OrderBy(schema.Field(u"rowid"));
    std::vector<TForeignSchemaObject> foreign;
    const std::shared_ptr<IDataObjList> rows = DB->Fetch(query);
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        // The indexes follow the order of the Select calls above: 0 is the type, 1 the name, 2 the
        // SQL text.
        const TDataObjRef row = rows->GetItem(i);
        TForeignSchemaObject object{row->GetByIndex(0).AsStringOr(u""), row->GetByIndex(1).AsStringOr(u"")};
        // Only triggers are looked up in the declaration; a view is listed whatever the
        // declaration says.
        if (object.Type == u"trigger" &&
            IsDeclaredTrigger(Declared, object.Name, row->GetByIndex(2).AsStringOr(u"")))
            continue;
        foreign.push_back(std::move(object));
    }
    return foreign;
}

std::vector<TForeignSchemaObject> DropForeignTriggersAndViews(const std::shared_ptr<IDataSource>& DB,
                                                              const TDbDDL& Declared,
                                                              std::u16string_view What) {
    const std::vector<TForeignSchemaObject> foreign = ForeignTriggersAndViews(DB, Declared);
    for (const TForeignSchemaObject& object : foreign) {
        try {
            // The type can stand here as a keyword because the query lets through just "trigger"
            // and "view". Dropping a view takes its own triggers with it, so "if exists" keeps a
            // later drop of one of them from failing.
            DB->Exec(RawWrite(u"drop " + object.Type + u" if exists main." + QuotedName(object.Name)));
        } catch (const EKTException&) {
            // Checked below: what stays refuses the database.
        }
        KTLog::WriteFmt(TLogSeverity::Warning, u"DropForeignTriggersAndViews",
                        u"%s held the %s \"%s\" that its declaration lacks: dropped",
                        {What, object.Type, object.Name});
    }
    if (!foreign.empty()) {
        const std::vector<TForeignSchemaObject> left = ForeignTriggersAndViews(DB, Declared);
        if (!left.empty())
            RaiseForeign(What, left.front());
    }
    return foreign;
}

void RefuseForeignTriggersAndViews(const std::shared_ptr<IDataSource>& DB, const TDbDDL& Declared,
                                   std::u16string_view What) {
    const std::vector<TForeignSchemaObject> foreign = ForeignTriggersAndViews(DB, Declared);
    for (const TForeignSchemaObject& object : foreign)
        KTLog::WriteFmt(TLogSeverity::Warning, u"RefuseForeignTriggersAndViews",
                        u"%s holds the %s \"%s\" that its declaration lacks: refused",
                        {What, object.Type, object.Name});
    if (!foreign.empty())
        RaiseForeign(What, foreign.front());
}
