CREATE TABLE "update_info" (
"rowid"      integer PRIMARY KEY NOT NULL,
version      text UNIQUE,
flag         int8 DEFAULT 0,
filename     text,
host_url     text,
remind_date  datetime,
error_no     integer DEFAULT 0
);

