CREATE TABLE info (
"rowid"              integer PRIMARY KEY NOT NULL,
last_global_rev_uid  text,
last_feature_flag    Int64
);

CREATE TABLE thumbnails (
"rowid"         integer PRIMARY KEY NOT NULL UNIQUE,
item_type       int8,
item_id         integer,
slide_uid       text,
item_revision   integer,
thumbnail_size  integer,
thumbnail       img,
global_rev_uid  text,
feature_flag    int64
);

CREATE INDEX thumbnails_Index01
ON thumbnails
(item_type, item_id, slide_uid, thumbnail_size);

