CREATE TABLE thumbnails (
"rowid"         integer PRIMARY KEY NOT NULL,
item_id         integer,
item_revision   integer,
thumbnail_size  integer,
thumbnail       img,
valid           boolean DEFAULT 1
);

CREATE INDEX thumbnails_Index01
ON thumbnails
(item_id, thumbnail_size);

