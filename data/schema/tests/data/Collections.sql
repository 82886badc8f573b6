CREATE TABLE collection (
"rowid"          integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
parent_id        integer,
collection_type  int8,
user_id          integer,
name             text NOT NULL COLLATE UTF8_U_CI
);

CREATE TABLE condition (
"rowid"    integer PRIMARY KEY NOT NULL UNIQUE,
detail_id  integer,
field      text NOT NULL,
condition  int8,
value1     text,
value2     text,
/* Foreign keys */
FOREIGN KEY (detail_id)
REFERENCES detail("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE detail (
"rowid"                integer PRIMARY KEY NOT NULL UNIQUE,
collection_id          integer,
use_rules              boolean,
match_type             int8,
inclusions             int64a,
exclusions             int64a,
condition_results      int64a,
condition_results_ver  integer,
/* Foreign keys */
FOREIGN KEY (collection_id)
REFERENCES collection("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE layout_setting (
"rowid"    integer PRIMARY KEY NOT NULL UNIQUE,
layout_id  integer NOT NULL,
user_id    text NOT NULL,
version    integer,
layout     blob
);

CREATE TABLE library_setting (
"rowid"        integer PRIMARY KEY NOT NULL UNIQUE,
collection_id  integer NOT NULL,
user_id        text NOT NULL,
version        integer,
layout_id      integer,
data           blob
);

CREATE TABLE revision (
"rowid"       integer PRIMARY KEY NOT NULL UNIQUE,
revision_num  integer,
tablename     text NOT NULL,
"key"         int8
);

CREATE TABLE setting (
"rowid"     integer PRIMARY KEY NOT NULL UNIQUE,
library_id  integer,
user_id     integer
);

CREATE TABLE setting_data (
"rowid"     integer PRIMARY KEY NOT NULL UNIQUE,
setting_id  integer,
data_type   int8,
data        blob,
/* Foreign keys */
FOREIGN KEY (setting_id)
REFERENCES setting("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE INDEX idx_collections_user_id_parent_id_name
ON collection
(user_id, parent_id, name);

CREATE UNIQUE INDEX idx_layout_settings_layout_id_user_id_version
ON layout_setting
(layout_id, user_id, version);

CREATE UNIQUE INDEX idx_library_settings_collection_id_user_id_version
ON library_setting
(collection_id, user_id, version);

CREATE UNIQUE INDEX idx_revisions_tablename_key
ON revision
(tablename, "key");

CREATE TRIGGER trg_collections_delete
AFTER DELETE
ON collection
BEGIN
DELETE FROM collection WHERE collection.parent_id = OLD.rowid;
DELETE FROM setting WHERE setting.library_id = OLD.rowid;
END;

CREATE TRIGGER trg_library_settting_delete
AFTER DELETE
ON library_setting
WHEN OLD.COLLECTION_ID > 0 AND OLD.LAYOUT_ID > 0 AND OLD.COLLECTION_ID = OLD.LAYOUT_ID
BEGIN
DELETE FROM layout_setting WHERE layout_setting.layout_id = OLD.layout_id AND layout_setting.user_id = OLD.user_id AND layout_setting.version = OLD.version;
END;

CREATE UNIQUE INDEX idx_detail_collection_id ON detail (collection_id);

