CREATE TABLE info (
"rowid"  integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
version  integer,
uid      text,
title    text,
data     blob
, modified_date datetime);

CREATE TABLE info_property_group (
"rowid"     integer PRIMARY KEY NOT NULL UNIQUE,
link_id     integer,
group_name  text,
/* Foreign keys */
FOREIGN KEY (link_id)
REFERENCES info("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE info_property (
"rowid"     integer PRIMARY KEY NOT NULL UNIQUE,
group_id    integer,
value_type  byte,
"key"       text,
value       text,
/* Foreign keys */
FOREIGN KEY (group_id)
REFERENCES info_property_group("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

