CREATE TABLE file_item (
"rowid"           integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
file_item_uid     text UNIQUE,
presentation_id   integer,
title             text NOT NULL COLLATE UTF8_U_CI,
author            text COLLATE UTF8_U_CI,
copyright         text COLLATE UTF8_U_CI,
description       text,
tags              text COLLATE UTF8_U_CI,
folder            text,
path              text,
filename          text COLLATE UTF8_U_CI,
file_hash         text,
filesize          int64,
modified_date     datetime,
alias_filename    text,
aspect_ratio      text,
duration          int64,
location_flag     integer DEFAULT 1,
source_filename   text,
source_userid     integer,
source_file_hash  text,
thumbnail_url     text,
file_based        boolean DEFAULT 1,
layout_revision   integer DEFAULT 1,
revision          integer DEFAULT 1,
error_no          integer DEFAULT 0,
error_msg         text,
ready             boolean DEFAULT 1,
pptstate          integer DEFAULT 0,
vendor_id         integer
);

CREATE TABLE "revision" (
[rowid] INTEGER  PRIMARY KEY NOT NULL,
[revision_num] INTEGER  NULL,
[tablename] TEXT  NOT NULL,
[key] INT8  NULL
);

CREATE INDEX file_item_Index02
ON file_item
(file_item_uid);

CREATE INDEX file_item_Index03
ON file_item
(alias_filename);

CREATE INDEX file_item_Index04
ON file_item
(path, filename);

CREATE INDEX file_item_media_Index02
ON file_item
(ready, location_flag, error_no, pptstate);

CREATE INDEX file_item_media_file_item_Index01
ON file_item
(file_hash, ready, error_no);

CREATE UNIQUE INDEX [idx_revisions_tablename_key] ON "revision"(
[tablename]  ASC,
[key]  ASC
);

CREATE TABLE local_ready_state (
"rowid"            integer PRIMARY KEY NOT NULL UNIQUE,
link_id            integer,
computer_id        integer,
error_no           integer,
error_msg          text,
pptstate           integer,
/* Foreign keys */
FOREIGN KEY (link_id)
REFERENCES file_item("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE INDEX local_ready_state_link_id
ON local_ready_state
(link_id);

CREATE UNIQUE INDEX local_ready_state_link_id_computer_id
ON local_ready_state
(link_id, computer_id);

