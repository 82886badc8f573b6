CREATE TABLE bible (
"rowid"            integer PRIMARY KEY NOT NULL,
translation_id     integer UNIQUE,
translation_abbrv  text,
error_no           integer DEFAULT 0
);

