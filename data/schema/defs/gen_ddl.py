#!/usr/bin/env python3
"""Builds the schema declarations from their descriptions.

Each <Schema>.json in this folder describes one schema: its statements in execution order. A table
gives its columns ([name, definition] or [name, definition, options]) and foreign keys, and the
layout below turns them into the statement text; a statement the layout does not reach is held
verbatim in "lines". From each description the generator writes the unit <Schema>_DDL (a header
and a source whose function builds the declaration on first use) and, with --golden, the golden
SQL file that the tests compare the declaration with byte for byte.

Layout of a table statement (lines joined by CR LF):
  CREATE TABLE name (                 the name in double quotes with "quoted"
  name<padding>definition,            one line per column; names of "quote" in double quotes;
                                      padded to the longest name on a line of its own plus "gap"
                                      (2), or to "width"; a column's "pad" adds blanks, "sep"
                                      replaces the padding
  /* Foreign keys */                  only with foreign keys, each a four-line clause:
  FOREIGN KEY (column)                  the clauses are separated by "," unless a clause opens a
  REFERENCES target("rowid")            block of its own ("comment": a further comment line and
  ON DELETE action                      no comma before it)
  ON UPDATE CASCADE
  )
A column with "follows" continues the line before it as ", name definition"; columns with "tail"
stand on the last line as ", name definition, ..." followed by ")" instead of a line of its own.
An index is three lines: CREATE [UNIQUE ]INDEX name / ON table / (columns).

Usage: gen_ddl.py [--cpp OUTROOT] [--golden DIR] description.json...
Keys other than those above (a record's form or qualifier texts, say) are left to other readers.
"""
import argparse
import json
import os
import sys

CRLF = "\r\n"


class DescriptionError(Exception):
    pass


def quote_name(name, quoted_names):
    if name in quoted_names and not name.startswith('"'):
        return '"%s"' % name
    return name


def column_parts(column):
    if len(column) not in (2, 3):
        raise DescriptionError("column must be [name, definition] or [name, definition, options]: %r" % column)
    name, definition = column[0], column[1]
    options = column[2] if len(column) == 3 else {}
    unknown = set(options) - {"pad", "sep", "follows", "tail"}
    if unknown:
        raise DescriptionError("column %s: unknown options %s" % (name, sorted(unknown)))
    return name, definition, options


def declared_type(definition):
    return definition.split()[0] if definition.split() else ""


def foreign_key_lines(keys, quoted_names):
    lines = ["/* Foreign keys */"]
    for i, key in enumerate(keys):
        if i > 0:
            if key.get("comment"):
                lines.append("/* Foreign keys */")
            else:
                lines[-1] += ","
        target = '"%s"' % key["references"] if key.get("quoted") else quote_name(key["references"], quoted_names)
        lines += [
            "FOREIGN KEY (%s)" % quote_name(key["column"], quoted_names),
            'REFERENCES %s("rowid")' % target,
            "ON DELETE %s" % key["onDelete"],
            "ON UPDATE CASCADE",
        ]
    return lines


def table_text(stmt, quoted_names):
    if "lines" in stmt:
        return CRLF.join(stmt["lines"])
    columns = [column_parts(c) for c in stmt["columns"]]
    own = [(n, d, o) for n, d, o in columns if not o.get("follows") and not o.get("tail")]
    tail = [(n, d) for n, d, o in columns if o.get("tail")]
    keys = stmt.get("foreignKeys", [])
    if tail and keys:
        raise DescriptionError("%s: tail columns and foreign keys do not mix" % stmt["table"])
    width = stmt.get("width", max(len(quote_name(n, quoted_names)) for n, _, _ in own) + stmt.get("gap", 2))
    name = '"%s"' % stmt["table"] if stmt.get("quoted") else quote_name(stmt["table"], quoted_names)
    lines = ["CREATE TABLE %s (" % name]
    for column_name, definition, options in columns:
        shown = quote_name(column_name, quoted_names)
        if options.get("tail"):
            continue
        if options.get("follows"):
            lines[-1] += ", %s %s" % (shown, definition)
            continue
        if lines[-1] != lines[0]:
            lines[-1] += ","
        separator = options.get("sep", " " * (width - len(shown) + options.get("pad", 0)))
        if not separator:
            raise DescriptionError("%s.%s: no room to pad to %d" % (stmt["table"], column_name, width))
        lines.append(shown + separator + definition)
    if tail:
        lines.append("".join(", %s %s" % (quote_name(n, quoted_names), d) for n, d in tail) + ")")
        return CRLF.join(lines)
    if keys:
        lines[-1] += ","
        lines += foreign_key_lines(keys, quoted_names)
    lines.append(")")
    return CRLF.join(lines)


def index_text(stmt, quoted_names):
    if "lines" in stmt:
        return CRLF.join(stmt["lines"])
    head = "CREATE UNIQUE INDEX " if stmt.get("unique") else "CREATE INDEX "
    columns = ", ".join(quote_name(c, quoted_names) for c in stmt["columns"])
    return CRLF.join([head + stmt["index"], "ON " + quote_name(stmt["on"], quoted_names), "(%s)" % columns])


def check_verbatim_columns(stmt, text):
    for column_name, definition, _ in (column_parts(c) for c in stmt["columns"]):
        if column_name not in text or definition not in text:
            raise DescriptionError("%s: column %s %s is not in its text" % (stmt["table"], column_name, definition))


def statements_of(description):
    """(kind, name, text, [(column, declared type)]) of every statement, in order."""
    quoted_names = set(description.get("quote", ["rowid", "key"]))
    result = []
    for stmt in description["statements"]:
        if "table" in stmt and "index" not in stmt:
            text = table_text(stmt, quoted_names)
            if "lines" in stmt:
                check_verbatim_columns(stmt, text)
            fields = [(n, declared_type(d)) for n, d, _ in (column_parts(c) for c in stmt["columns"])]
            result.append(("Entity", stmt["table"], text, fields))
        elif "index" in stmt:
            result.append(("Index", stmt["index"], index_text(stmt, quoted_names), []))
        elif "trigger" in stmt:
            result.append(("Trigger", stmt["trigger"], CRLF.join(stmt["lines"]), []))
        else:
            raise DescriptionError("statement is no table, index or trigger: %r" % stmt)
    check_names(result)
    check_references(description["statements"])
    return result


def check_references(statements):
    """Index columns, foreign-key columns and foreign-key targets name what the schema declares."""
    columns = {}
    for stmt in statements:
        if "table" in stmt and "index" not in stmt:
            columns[stmt["table"]] = {column_parts(c)[0] for c in stmt["columns"]}
    for stmt in statements:
        if "index" in stmt and "lines" not in stmt:
            for column in stmt["columns"]:
                if column.strip('"') not in columns.get(stmt["on"], set()) | {"rowid"}:
                    raise DescriptionError("index %s: %s is no column of %s" % (stmt["index"], column, stmt["on"]))
        for key in stmt.get("foreignKeys", []):
            if key["column"] not in columns[stmt["table"]]:
                raise DescriptionError("%s: foreign key on %s, which is no column" % (stmt["table"], key["column"]))
            if key["references"] not in columns:
                raise DescriptionError("%s: foreign key to %s, which is no table" % (stmt["table"], key["references"]))


def check_names(statements):
    seen = set()
    for kind, name, text, _ in statements:
        key = (kind, name.lower())
        if key in seen:
            raise DescriptionError("%s %s is declared twice" % (kind, name))
        seen.add(key)
        if text.rstrip().endswith(";") and kind != "Trigger":
            raise DescriptionError("%s: a statement ends without a semicolon" % name)


def cpp_literal(text):
    """The text as u"..." pieces, one per line of the statement."""
    pieces = []
    for line in text.split(CRLF):
        escaped = line.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
        pieces.append(escaped)
    out = []
    for i, piece in enumerate(pieces):
        end = "\\r\\n" if i + 1 < len(pieces) else ""
        out.append('u"%s%s"' % (piece, end))
    return "\n        ".join(out)


def header_of(schema, description):
    about = description.get("about", "")
    return "\n".join([
        "#pragma once",
        "// Generated by data/schema/defs/gen_ddl.py from data/schema/defs/%s.json: edit the description." % schema,
        "// %s" % about if about else "//",
        '#include "data/core/KT.DataDDL.h"',
        "",
        "// Built on first use, read-only afterwards.",
        "const TDbDDL& %s_DDL();" % schema,
        "",
    ])


def source_of(schema, statements):
    lines = [
        "// Generated by data/schema/defs/gen_ddl.py from data/schema/defs/%s.json: edit the description." % schema,
        '#include "data/schema/%s_DDL.h"' % schema,
        "",
        '#include "data/schema/KT.DataDDLBuild.h"',
        "",
        "namespace {",
        "",
    ]
    for i, (kind, name, _, fields) in enumerate(statements):
        if kind != "Entity":
            continue
        lines.append("constexpr TDDLColumnText Fields%d[] = {" % i)
        for column, native in fields:
            lines.append('    {u"%s", u"%s"},' % (column, native))
        lines.append("};")
    lines += ["", "constexpr TDDLStatementText Statements[] = {"]
    for i, (kind, name, text, _) in enumerate(statements):
        fields = "Fields%d" % i if kind == "Entity" else "{}"
        lines.append("    {TDDLKind::%s, u\"%s\",\n        %s,\n        %s}," % (kind, name, cpp_literal(text), fields))
    lines += [
        "};",
        "",
        "} // namespace",
        "",
        "const TDbDDL& %s_DDL() {" % schema,
        "    static const TDbDDL ddl = BuildDDL(Statements);",
        "    return ddl;",
        "}",
        "",
    ]
    return "\n".join(lines)


def units_header(schemas):
    return "\n".join([
        "#pragma once",
        "// Generated by data/schema/defs/gen_ddl.py: every schema declaration of the system by name.",
        '#include "data/core/KT.DataDDL.h"',
        "",
        "#include <span>",
        "#include <string_view>",
        "",
        "struct TSchemaUnit {",
        "    std::u16string_view Name; // the schema's name, as in its unit name without \"_DDL\"",
        "    const TDbDDL& (*DDL)();",
        "};",
        "",
        "// In the order of their names.",
        "std::span<const TSchemaUnit> SchemaUnits();",
        "",
    ])


def units_source(schemas):
    lines = ["// Generated by data/schema/defs/gen_ddl.py.", '#include "data/schema/KT.SchemaUnits.h"', ""]
    lines += ['#include "data/schema/%s_DDL.h"' % s for s in schemas]
    lines += ["", "std::span<const TSchemaUnit> SchemaUnits() {", "    static constexpr TSchemaUnit Units[] = {"]
    lines += ['        {u"%s", &%s_DDL},' % (s, s) for s in schemas]
    lines += ["    };", "    return Units;", "}", ""]
    return "\n".join(lines)


def golden_of(statements):
    return "".join(text + ";" + CRLF + CRLF for _, _, text, _ in statements)


def write_if_changed(path, text):
    data = text.encode("utf-8")
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpp", help="root folder of the generated C++ (files go to data/schema below it)")
    parser.add_argument("--golden", help="folder of the golden SQL files")
    parser.add_argument("descriptions", nargs="+")
    args = parser.parse_args()
    schemas = []
    for path in sorted(args.descriptions):
        schema = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            description = json.load(f)
        try:
            statements = statements_of(description)
        except (DescriptionError, KeyError) as e:
            sys.exit("%s: %s" % (path, e))
        schemas.append(schema)
        if args.cpp:
            folder = os.path.join(args.cpp, "data", "schema")
            os.makedirs(folder, exist_ok=True)
            write_if_changed(os.path.join(folder, schema + "_DDL.h"), header_of(schema, description))
            write_if_changed(os.path.join(folder, schema + "_DDL.cpp"), source_of(schema, statements))
        if args.golden:
            os.makedirs(args.golden, exist_ok=True)
            write_if_changed(os.path.join(args.golden, schema + ".sql"), golden_of(statements))
    if args.cpp:
        folder = os.path.join(args.cpp, "data", "schema")
        write_if_changed(os.path.join(folder, "KT.SchemaUnits.h"), units_header(schemas))
        write_if_changed(os.path.join(folder, "KT.SchemaUnits.cpp"), units_source(schemas))


if __name__ == "__main__":
    main()
