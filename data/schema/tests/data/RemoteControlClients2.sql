CREATE TABLE client (
"rowid"             integer PRIMARY KEY NOT NULL,
uid_hash            text,
device_name         text,
device_type         int8,
device_permissions  int8
);

