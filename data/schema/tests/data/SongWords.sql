CREATE TABLE word (
"rowid"                 integer PRIMARY KEY NOT NULL UNIQUE,
song_id                 integer,
words                   rtf,
slide_uids              text,
slide_layout_revisions  int64a,
slide_revisions         int64a
);

CREATE UNIQUE INDEX word_song_id
ON word
(song_id);

