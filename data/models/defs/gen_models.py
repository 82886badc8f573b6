#!/usr/bin/env python3
"""Builds the table models from their descriptions and the schema descriptions.

Each <Unit>.json in this folder describes one unit <Unit>_Model: its namespace, optionally its
model kind (an enumeration whose values each name a database by its source name and its alias),
and its records. A record names its table in a schema description (data/schema/defs); its columns
come from there, one operation each, in ascending order of their names compared by code unit. A
column whose name, ignoring case, is the table's or that of a record operation gets "_fld"
appended to its operation's name.

Forms of a record ("form"):
  modelClass        a template over a model class TModel: Entity(DB) qualified by TModel::Qualifier
  fixedDatabase     Entity(DB) qualified by QualifierOf with the unit's "database" pair
  selectedDatabase  Entity(DB, Model) qualified by QualifierOf with the texts of the unit's kind.
                    With "members" ([table, schema] per kind value, in ordinal order) and "columns"
                    the record stands for a like table in each kind's database and names the shared
                    columns; where the members' tables differ, the kind also picks the table
                    (Ident(Model) and Entity(DB, Model)) and the alias and columns take the record's
                    own name.
  primaryOnly       Entity() never qualified, and no Ident()
  selectedTable     a record named "record" for a family of like tables: its enumeration "entity"
                    (one of the unit's "entities") picks a member table in "members" ([table,
                    schema] in ordinal order); it names the shared "columns". Ident(Entity) and
                    Entity(DB, Entity) qualified by the concrete class "model", or without "model"
                    Entity(Entity) never qualified. Alias and columns take the record's own name.
A record listing several "schemas" stands for a table of the same columns in each of them.
A model-class record may list the "models" it may be taken over; any other fails to compile.
A unit's "version" ([kind type, kind, version]) declares ModelVersion, the data version of the
schema it was generated from, which its users check against the catalogue (CheckModelVersion).

Besides <Unit>_Model.h the generator writes KT.ModelColumns.h (the function named by --columns): every record with the schema
declaration of its table and its column operations, for the test that holds the two together.

Usage: gen_models.py --schemas DIR --out OUTROOT [--folder F] [--columns NAME] description.json...
"""
import argparse
import json
import os
import sys

# The schema generator's readers and writer, kept in one place; no bytecode in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "schema", "defs"))
import gen_ddl  # noqa: E402


FORMS = {"modelClass", "fixedDatabase", "selectedDatabase", "primaryOnly", "selectedTable"}
RECORD_OPERATIONS = {"field", "entity", "ident", "fref", "memberof", "entityon"}
CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char8_t char16_t char32_t class compl concept const consteval constexpr constinit const_cast
continue co_await co_return co_yield decltype default delete do double dynamic_cast else enum
explicit export extern false float for friend goto if inline int long mutable namespace new
noexcept not not_eq nullptr operator or or_eq private protected public register reinterpret_cast
requires return short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq""".split())


class DescriptionError(Exception):
    pass


def table_fields(schema_dir, schema, table):
    """{column: declared type, upper case} of a table."""
    with open(os.path.join(schema_dir, schema + ".json"), encoding="utf-8") as f:
        description = json.load(f)
    for stmt in description["statements"]:
        if stmt.get("table") == table and "index" not in stmt:
            parts = [gen_ddl.column_parts(c) for c in stmt["columns"]]
            return {name: gen_ddl.declared_type(definition).upper() for name, definition, _ in parts}
    raise DescriptionError("schema %s has no table %s" % (schema, table))


def table_columns(schema_dir, schema, table):
    return sorted(table_fields(schema_dir, schema, table))


def selected_table_of(schema_dir, unit, record):
    name = record["record"]
    values = unit.get("entities", {}).get(record["entity"])
    if values is None:
        raise DescriptionError("%s: the unit declares no enumeration %s" % (name, record["entity"]))
    members = record["members"]
    if len(members) != len(values):
        raise DescriptionError("%s: %d members for the %d values of %s" % (name, len(members), len(values), record["entity"]))
    columns = shared_columns(name, record["columns"], members, schema_dir)
    return {"table": name, "form": "selectedTable", "model": record.get("model"), "entity": record["entity"],
            "members": members, "columns": columns}


def shared_columns(name, columns, members, schema_dir):
    """The sorted columns, each checked to exist with one type in every member table."""
    columns = sorted(columns)
    types = {}
    for table, schema in members:
        fields = table_fields(schema_dir, schema, table)
        for column in columns:
            if column not in fields:
                raise DescriptionError("%s: member %s of %s has no column %s" % (name, table, schema, column))
            if types.setdefault(column, fields[column]) != fields[column]:
                raise DescriptionError("%s: the members declare %s with different types" % (name, column))
    return columns


def selected_database_of(schema_dir, unit, record):
    name = record["table"]
    members = record["members"]
    if len(members) != len(unit["kind"]["values"]):
        raise DescriptionError("%s: %d members for the %d values of %s" % (name, len(members), len(unit["kind"]["values"]), unit["kind"]["name"]))
    columns = shared_columns(name, record["columns"], members, schema_dir)
    by_kind = any(table != name for table, _ in members)
    return {"table": name, "form": "selectedDatabase", "members": members, "columns": columns, "byKind": by_kind}


def operation_name(table, column):
    if column.lower() in RECORD_OPERATIONS | {table.lower()}:
        return column + "_fld"
    if column in CPP_KEYWORDS or not column.isidentifier():
        raise DescriptionError("%s.%s: no operation can carry this name" % (table, column))
    return column


def record_of(schema_dir, unit, record):
    form = record.get("form", unit.get("form"))
    if form == "selectedTable":
        return selected_table_of(schema_dir, unit, record)
    if form not in FORMS:
        raise DescriptionError("%s: unknown form %r" % (record["table"], form))
    if form == "fixedDatabase" and len(unit.get("database", [])) != 2:
        raise DescriptionError("%s: the fixed-database form needs the unit's database pair" % record["table"])
    if form == "selectedDatabase" and "kind" not in unit:
        raise DescriptionError("%s: the selected-database form needs the unit's kind" % record["table"])
    if form == "selectedDatabase" and "members" in record:
        return selected_database_of(schema_dir, unit, record)
    if "models" in record and form != "modelClass":
        raise DescriptionError("%s: only a model-class record lists its models" % record["table"])
    schemas = record.get("schemas", [record.get("schema", unit.get("schema"))])
    columns = table_columns(schema_dir, schemas[0], record["table"])
    for other in schemas[1:]:
        if table_columns(schema_dir, other, record["table"]) != columns:
            raise DescriptionError("%s: the columns differ between %s and %s" % (record["table"], schemas[0], other))
    return {"table": record["table"], "form": form, "schemas": schemas, "columns": columns,
            "models": record.get("models", [])}


def kind_lines(unit_name, kind):
    name, values = kind["name"], kind["values"]
    lines = ["enum class %s : uint8_t { %s };" % (name, ", ".join(v[0] for v in values)),
             'KT_ENUM_INFO("%s_Model", %s, %s)' % (unit_name, name, ", ".join(v[0] for v in values)),
             "",
             "// The source name of each kind's database (its file name without folder and last extension)",
             "// and the alias under which it is attached to other connections.",
             "inline std::u16string_view DBName(%s Model) {" % name,
             "    static constexpr std::u16string_view Names[] = {%s};" % ", ".join('u"%s"' % v[1] for v in values),
             "    return Names[static_cast<uint8_t>(Model)];",
             "}",
             "inline std::u16string_view DBQualifier(%s Model) {" % name,
             "    static constexpr std::u16string_view Qualifiers[] = {%s};" % ", ".join('u"%s"' % v[2] for v in values),
             "    return Qualifiers[static_cast<uint8_t>(Model)];",
             "}",
             ""]
    return lines


def entity_lines(unit, record):
    form = record["form"]
    db = "const std::shared_ptr<IDataSource>& DB"
    if form == "modelClass":
        return ["    TQueryEntity Entity(%s) { return EntityOn(TModel::Qualifier(DB)); }" % db]
    if form == "fixedDatabase":
        name, qualifier = unit["database"]
        return ['    TQueryEntity Entity(%s) { return EntityOn(QualifierOf(DB, u"%s", u"%s")); }' % (db, name, qualifier)]
    if form == "selectedDatabase" and record.get("byKind"):
        kind = unit["kind"]["name"]
        return member_lines(kind, "Model", record["members"]) + [
                "    TQueryEntity Entity(%s, %s Model) {" % (db, kind),
                "        return EntityOn(QualifierOf(DB, DBName(Model), DBQualifier(Model)), MemberOf(Model));",
                "    }"]
    if form == "selectedDatabase":
        kind = unit["kind"]["name"]
        return ["    TQueryEntity Entity(%s, %s Model) {" % (db, kind),
                "        return EntityOn(QualifierOf(DB, DBName(Model), DBQualifier(Model)));",
                "    }"]
    if form == "selectedTable":
        return selected_table_lines(record)
    return ['    TQueryEntity Entity() { return EntityOn(u""); }']


def member_lines(enum, param, members):
    """MemberOf and Ident of a record whose table an enumeration picks."""
    return ["    static std::u16string_view MemberOf(%s %s) {" % (enum, param),
            "        static constexpr std::u16string_view Members[] = {%s};" % ", ".join('u"%s"' % m[0] for m in members),
            "        return Members[static_cast<uint8_t>(%s)];" % param,
            "    }",
            "    static TEntityIdent Ident(%s %s) { return {std::u16string(MemberOf(%s))}; }" % (enum, param, param)]


def selected_table_lines(record):
    entity, members = record["entity"], record["members"]
    lines = member_lines(entity, "Entity", members)
    if record["model"]:
        lines += ["    TQueryEntity Entity(const std::shared_ptr<IDataSource>& DB, %s Entity) {" % entity,
                  "        return EntityOn(%s::Qualifier(DB), MemberOf(Entity));" % record["model"],
                  "    }"]
    else:
        lines.append('    TQueryEntity Entity(%s Entity) { return EntityOn(u"", MemberOf(Entity)); }' % entity)
    return lines


def record_lines(unit, record):
    table = record["table"]
    lines = ['inline constexpr std::u16string_view %s_Name = u"%s";' % (table, table)]
    if record["form"] == "modelClass":
        lines.append("template <class TModel>")
    lines.append("struct %s : TTableModel<%s_Name> {" % (table, table))
    if record.get("models"):
        lines.append("    static_assert(ModelIsOneOf<TModel, %s>, \"%s is no table of this model class\");"
                     % (", ".join(record["models"]), table))
    if record["form"] not in ("primaryOnly", "selectedTable") and not record.get("byKind"):
        lines.append("    static TEntityIdent Ident() { return {std::u16string(%s_Name)}; }" % table)
    lines += entity_lines(unit, record)
    for column in record["columns"]:
        lines.append('    TQueryExpr %s() { return Field(u"%s"); }' % (operation_name(table, column), column))
    lines += ["};", ""]
    return lines


def header_of(unit_name, unit, records):
    about = unit.get("about", "")
    lines = ["#pragma once",
             "// Generated by data/models/defs/gen_models.py from the model description %s.json and the schema" % unit_name,
             "// descriptions: edit those.",
             "// %s" % about if about else "//",
             '#include "data/models/KT.DataModel.h"']
    if "version" in unit:
        lines.append('#include "data/models/CR.Data.Kinds.h"')
    lines += ['#include "%s"' % include for include in unit.get("requires", [])]
    lines += ["",
             "#include <cstdint>",
             "#include <memory>",
             "#include <string>",
             "#include <string_view>",
             ""]
    if "version" in unit:
        kind_type, kind, version = unit["version"]
        record_type = {"TcrAppData": "TcrAppModelVersion", "TcrProfileData": "TcrProfileModelVersion"}[kind_type]
        lines += ["namespace %s {" % unit["namespace"],
                  "// The data version of the schema these models were generated from.",
                  "inline constexpr %s ModelVersion{%s::%s, %d};" % (record_type, kind_type, kind, version),
                  "} // namespace %s" % unit["namespace"], ""]
    for forward in unit.get("forwardModels", []):
        space, _, name = forward.rpartition("::")
        lines += (["namespace %s {" % space, "struct %s;" % name, "}"] if space else ["struct %s;" % name])
    if unit.get("forwardModels"):
        lines.append("")
    if "kind" in unit:
        lines += kind_lines(unit_name, unit["kind"])
    for entity, values in sorted(unit.get("entities", {}).items()):
        lines += ["enum class %s : uint8_t { %s };" % (entity, ", ".join(values)),
                  'KT_ENUM_INFO("%s_Model", %s, %s)' % (unit_name, entity, ", ".join(values)), ""]
    lines += ["namespace %s {" % unit["namespace"], ""]
    for record in records:
        lines += record_lines(unit, record)
    lines += ["} // namespace %s" % unit["namespace"], ""]
    for include in unit.get("includes", []):
        lines.append('#include "%s"' % include)
    return "\n".join(lines) + ("\n" if unit.get("includes") else "")


def columns_header(units, function):
    lines = ["#pragma once",
             "// Generated by data/models/defs/gen_models.py: every table model with the schema declaration of",
             "// its table and the expressions of its column operations, in their order.",
             '#include "data/core/KT.DataDDL.h"',
             '#include "data/core/KT.QueryBuilder.h"',
             ""]
    schemas = sorted({s for _, _, records, _ in units for r in records
                      for s in (r["schemas"] if "schemas" in r else [m[1] for m in r["members"]])})
    lines += ['#include "%s/%s_Model.h"' % (folder, name) for name, _, _, folder in units]
    lines += ['#include "data/schema/%s_DDL.h"' % s for s in schemas]
    lines += ["",
              "#include <span>",
              "#include <string_view>",
              "#include <vector>",
              "",
              "// A model-class record is taken over void: its column operations never ask the class.",
              "inline std::span<const TModelColumns> %s() {" % function,
              "    static const TModelColumns Items[] = {"]
    for _, unit, records, _ in units:
        for record in records:
            table = record["table"]
            value = "%s::%s%s" % (unit["namespace"], table, "<void>" if record["form"] == "modelClass" else "")
            calls = ", ".join("m.%s()" % operation_name(table, c) for c in record["columns"])
            places = record["members"] if "members" in record else [(table, s) for s in record["schemas"]]
            shared = "true" if "members" in record else "false"
            for member, schema in places:
                lines.append('        {u"%s::%s", u"%s", u"%s", %s, &%s_DDL, [] {' % (unit["namespace"], table, member, schema, shared, schema))
                lines.append("             %s m;" % value)
                lines.append("             return std::vector<TQueryExpr>{%s};" % calls)
                lines.append("         }},")
    lines += ["    };", "    return Items;", "}", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--schemas", required=True, help="folder of the schema descriptions")
    parser.add_argument("--out", required=True, help="root of the generated C++ (files go to data/models)")
    parser.add_argument("--folder", default="data/models", help="folder below OUTROOT, as includes name it")
    parser.add_argument("--columns", default="ModelColumns", help="name of the function listing the columns")
    parser.add_argument("descriptions", nargs="+")
    args = parser.parse_args()
    folder = os.path.join(args.out, args.folder)
    os.makedirs(folder, exist_ok=True)
    units = []
    for path in sorted(args.descriptions):
        unit_name = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            unit = json.load(f)
        try:
            records = [record_of(args.schemas, unit, r) for r in unit["records"]]
        except (DescriptionError, KeyError, OSError) as e:
            sys.exit("%s: %s" % (path, e))
        units.append((unit_name, unit, records, args.folder))
        gen_ddl.write_if_changed(os.path.join(folder, unit_name + "_Model.h"), header_of(unit_name, unit, records))
    gen_ddl.write_if_changed(os.path.join(folder, "KT.ModelColumns.h"), columns_header(units, args.columns))


if __name__ == "__main__":
    main()
