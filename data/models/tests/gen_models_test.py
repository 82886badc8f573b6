"""The naming and checking rules of the table-model generator, on small schema descriptions."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "defs"))
import gen_models  # noqa: E402


def write(folder, name, data):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        json.dump(data, f)


class Names(unittest.TestCase):
    def test_columns_clashing_with_the_table_or_a_record_operation_get_fld(self):
        cases = [("condition", "condition", "condition_fld"), ("condition", "field", "field_fld"),
                 ("condition", "Field", "Field_fld"), ("condition", "CONDITION", "CONDITION_fld"),
                 ("t", "entity", "entity_fld"), ("t", "FRef", "FRef_fld"), ("t", "pptState", "pptState")]
        for table, column, name in cases:
            with self.subTest(table=table, column=column):
                self.assertEqual(gen_models.operation_name(table, column), name)

    def test_columns_no_operation_can_carry_are_refused(self):
        for column in ("delete", "two words"):
            with self.subTest(column=column):
                with self.assertRaises(gen_models.DescriptionError):
                    gen_models.operation_name("t", column)


class Records(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.schemas = self.folder.name
        table = {"table": "file", "columns": [["rowid", "integer"], ["filename", "text"], ["file_hash", "text"],
                                              ["Zeta", "text"]]}
        write(self.schemas, "A.json", {"statements": [table]})
        other = dict(table, columns=table["columns"][:-1])
        write(self.schemas, "B.json", {"statements": [other]})

    def tearDown(self):
        self.folder.cleanup()

    def test_columns_come_in_code_unit_order(self):
        record = gen_models.record_of(self.schemas, {"form": "primaryOnly"}, {"table": "file", "schema": "A"})
        self.assertEqual(record["columns"], ["Zeta", "file_hash", "filename", "rowid"])

    def test_refusals(self):
        cases = [({"form": "primaryOnly"}, {"table": "file", "schemas": ["A", "B"]}),
                 ({"form": "primaryOnly"}, {"table": "nothing", "schema": "A"}),
                 ({"form": "fixedDatabase"}, {"table": "file", "schema": "A"}),
                 ({"form": "selectedDatabase"}, {"table": "file", "schema": "A"}),
                 ({"form": "other"}, {"table": "file", "schema": "A"})]
        for unit, record in cases:
            with self.subTest(unit=unit, record=record):
                with self.assertRaises(gen_models.DescriptionError):
                    gen_models.record_of(self.schemas, unit, record)

    def test_families_name_only_columns_every_member_declares_alike(self):
        write(self.schemas, "C.json", {"statements": [{"table": "file", "columns": [["rowid", "integer"],
                                                                                  ["filename", "blob"]]}]})
        unit = {"entities": {"TE": ["A", "B"]}}
        good = {"record": "item", "form": "selectedTable", "entity": "TE", "members": [["file", "A"], ["file", "B"]],
                "columns": ["rowid", "filename"]}
        self.assertEqual(gen_models.record_of(self.schemas, unit, good)["columns"], ["filename", "rowid"])
        bad = [dict(good, columns=["Zeta"]),                                 # B lacks it
               dict(good, members=[["file", "A"], ["file", "C"]]),           # declared text and blob
               dict(good, members=[["file", "A"]]),                          # one member for two values
               dict(good, entity="TOther")]
        for record in bad:
            with self.subTest(record=record):
                with self.assertRaises(gen_models.DescriptionError):
                    gen_models.record_of(self.schemas, unit, record)

    def test_databases_of_like_tables_name_the_shared_columns_and_pick_the_table_by_kind(self):
        write(self.schemas, "D.json", {"statements": [{"table": "media", "columns": [["rowid", "integer"],
                                                                                   ["filename", "text"]]}]})
        unit = {"kind": {"name": "TK", "values": [["A", "A", "A"], ["D", "D", "D"]]}}
        same = {"table": "file", "form": "selectedDatabase", "members": [["file", "A"], ["file", "B"]],
                "columns": ["rowid", "filename"]}
        self.assertFalse(gen_models.record_of(self.schemas, unit, same)["byKind"])
        by_kind = dict(same, members=[["file", "A"], ["media", "D"]])
        record = gen_models.record_of(self.schemas, unit, by_kind)
        self.assertTrue(record["byKind"])
        self.assertIn("Ident(TK Model)", "\n".join(gen_models.entity_lines(unit, record)))
        bad = [dict(same, columns=["Zeta"]), dict(same, members=[["file", "A"]])]
        for record in bad:
            with self.subTest(record=record):
                with self.assertRaises(gen_models.DescriptionError):
                    gen_models.record_of(self.schemas, unit, record)

    def test_only_model_class_records_list_their_models(self):
        with self.assertRaises(gen_models.DescriptionError):
            gen_models.record_of(self.schemas, {"form": "primaryOnly"},
                                 {"table": "file", "schema": "A", "models": ["TArchiveModel"]})
        record = gen_models.record_of(self.schemas, {"form": "modelClass"},
                                      {"table": "file", "schema": "A", "models": ["TArchiveModel"]})
        self.assertIn("ModelIsOneOf<TModel, TArchiveModel>", "\n".join(gen_models.record_lines({}, record)))

    def test_a_bad_description_stops_the_build(self):
        units = tempfile.TemporaryDirectory()
        self.addCleanup(units.cleanup)
        write(units.name, "X.json", {"namespace": "XMdl", "form": "primaryOnly",
                                     "records": [{"table": "file", "schemas": ["A", "B"]}]})
        script = os.path.join(os.path.dirname(gen_models.__file__), "gen_models.py")
        run = subprocess.run([sys.executable, script, "--schemas", self.schemas, "--out", units.name,
                              os.path.join(units.name, "X.json")], capture_output=True, text=True)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("columns differ", run.stderr)


if __name__ == "__main__":
    unittest.main()
