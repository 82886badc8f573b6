CREATE TABLE revision (
"rowid"       integer PRIMARY KEY NOT NULL,
revision_num  integer,
tablename     text NOT NULL,
"key"         int8
);

CREATE TABLE song (
"rowid"           integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
song_item_uid     text UNIQUE,
song_rev_uid      text,
song_uid          text,
title             text NOT NULL COLLATE UTF8_U_CI,
author            text COLLATE UTF8_U_CI,
copyright         text COLLATE UTF8_U_CI,
administrator     text COLLATE UTF8_U_CI,
description       text,
tags              text COLLATE UTF8_U_CI,
reference_number  text COLLATE UTF8_U_CI,
provider_id       integer DEFAULT -1,
vendor_id         integer,
presentation_id   integer,
layout_revision   integer DEFAULT 1,
revision          integer DEFAULT 1
);

CREATE UNIQUE INDEX idx_revisions_tablename_key
ON revision
(tablename, "key");

CREATE INDEX song_Index01
ON song
(title);

CREATE INDEX song_Index02
ON song
(author);

CREATE INDEX song_Index03
ON song
(copyright);

CREATE INDEX song_Index04
ON song
(administrator);

CREATE INDEX song_Index05
ON song
(reference_number);

CREATE INDEX song_Index06
ON song
(song_item_uid);

CREATE INDEX song_Index10
ON song
(song_uid, song_rev_uid);

CREATE INDEX song_Index11
ON song
(provider_id);

