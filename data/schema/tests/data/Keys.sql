CREATE TABLE word_key (
"rowid"       integer PRIMARY KEY NOT NULL UNIQUE,
link_id       integer,
word_list_id  integer,
field_flag    int8,
/* Foreign keys */
FOREIGN KEY (word_list_id)
REFERENCES word_list("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE word_list (
"rowid"  integer PRIMARY KEY NOT NULL UNIQUE,
word     text NOT NULL
);

CREATE UNIQUE INDEX idx_word_key_link_id_word_id
ON word_key
(link_id, word_list_id);

CREATE INDEX idx_word_key_word_id_field_flag
ON word_key
(word_list_id, field_flag);

CREATE INDEX idx_word_key_word_id_field_flag_link_id
ON word_key
(word_list_id, field_flag, link_id);

CREATE UNIQUE INDEX idx_word_list_word
ON word_list
(word);

