CREATE TABLE computer (
"rowid"       integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
computer_uid  text UNIQUE
);

CREATE UNIQUE INDEX idx_computer_user_uid
ON computer
(computer_uid);

