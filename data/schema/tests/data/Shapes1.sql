CREATE TABLE category (
"rowid"  integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
name     text UNIQUE COLLATE NOCASE
);

CREATE TABLE "file" (
"rowid"        integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
filename       text,
modified_date  datetime
);

CREATE TABLE file_category (
"rowid"      integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
file_id      integer,
category_id  integer,
order_index  integer,
/* Foreign keys */
FOREIGN KEY (file_id)
REFERENCES file("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE,
FOREIGN KEY (category_id)
REFERENCES category("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE shape_item (
"rowid"           integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
file_category_id  integer,
name              text,
xml               text,
type              int8,
order_index       integer,
/* Foreign keys */
FOREIGN KEY (file_category_id)
REFERENCES file_category("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE word_key (
"rowid"       integer PRIMARY KEY NOT NULL UNIQUE,
link_id       integer,
word_list_id  integer,
field_flag    int8,
/* Foreign keys */
FOREIGN KEY (word_list_id)
REFERENCES word_list("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE,
FOREIGN KEY (link_id)
REFERENCES shape_item("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE word_list (
"rowid"  integer PRIMARY KEY NOT NULL UNIQUE,
word     text NOT NULL
);

CREATE INDEX category_Index01
ON category
(name);

CREATE INDEX file_Index01
ON file
(filename);

CREATE INDEX file_category_Index01
ON file_category
(file_id);

CREATE INDEX file_category_Index02
ON file_category
(category_id);

CREATE INDEX file_category_Index03
ON file_category
(category_id, file_id, order_index);

CREATE INDEX shape_item_Index01
ON shape_item
(file_category_id);

CREATE INDEX shape_item_Index02
ON shape_item
(file_category_id, order_index);

CREATE UNIQUE INDEX word_key_Index01
ON word_key
(link_id, word_list_id);

CREATE INDEX word_key_Index02
ON word_key
(word_list_id, field_flag);

CREATE INDEX word_key_Index03
ON word_key
("rowid");

CREATE UNIQUE INDEX word_list_Index01
ON word_list
(word);

CREATE INDEX word_list_Index02
ON word_list
("rowid");

