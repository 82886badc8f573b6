CREATE TABLE "action" (
"rowid"        integer PRIMARY KEY NOT NULL UNIQUE,
song_id        integer,
"date"         datetime,
action_type    int8,
transmit_date  datetime,
/* Foreign keys */
FOREIGN KEY (song_id)
REFERENCES song("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE song (
"rowid"           integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
song_uid          text UNIQUE,
title             text NOT NULL COLLATE UTF8_U_CI,
author            text COLLATE UTF8_U_CI,
copyright         text COLLATE UTF8_U_CI,
administrator     text COLLATE UTF8_U_CI,
reference_number  text,
provider_id       integer DEFAULT -1,
provider_error    integer
);

CREATE INDEX action_Index01
ON "action"
("date");

CREATE INDEX action_Index02
ON "action"
("transmit_date");

CREATE INDEX song_Index06
ON song
(song_uid);

CREATE INDEX song_Index01
ON song
(title);

CREATE INDEX song_Index11
ON song
(provider_id);

CREATE INDEX song_Index12
ON song
(provider_error);

