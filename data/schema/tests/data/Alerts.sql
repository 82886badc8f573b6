CREATE TABLE alert (
"rowid"         integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
alert_type      int8 DEFAULT 0,
name            text COLLATE UTF8_U_CI,
rtf             rtf,
display_type    int8,
text_alignment  int8,
end_type        int8,
end_token       text,
repeat_count    integer
);

CREATE TABLE alert_token_link (
"rowid"   integer PRIMARY KEY NOT NULL,
alert_id  integer,
token_id  integer,
/* Foreign keys */
FOREIGN KEY (alert_id)
REFERENCES alert("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE,
FOREIGN KEY (token_id)
REFERENCES token("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE revision (
"rowid"       integer PRIMARY KEY NOT NULL,
revision_num  integer,
tablename     text NOT NULL,
"key"         int8
);

CREATE TABLE token (
"rowid"                 integer PRIMARY KEY NOT NULL UNIQUE,
alert_type              int8 DEFAULT 0,
uid                     text,
token_name              text COLLATE UTF8_U_CI,
token_type              int8,
token_format            text,
token_interval          int8,
token_time_value        datetime,
token_time_value_fixed  datetime,
token_allow_overrun     boolean
);

CREATE INDEX alert_Index01
ON alert
(alert_type, name);

CREATE UNIQUE INDEX revision_Index01
ON revision
(tablename, "key");

