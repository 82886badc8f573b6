CREATE TABLE package (
"rowid"  integer PRIMARY KEY NOT NULL UNIQUE
, status integer, remind_date datetime);

