CREATE TABLE dvd_disk (
"rowid"    integer PRIMARY KEY NOT NULL UNIQUE,
disk_uid   text,
disk_name  text COLLATE UTF8_U_CI
);

CREATE TABLE dvd_pc (
"rowid"           integer PRIMARY KEY NOT NULL UNIQUE,
media_id          integer,
segment_bookmark  blob,
clip_bookmark     blob,
bookmark_os_ver   integer,
/* Foreign keys */
FOREIGN KEY (media_id)
REFERENCES media("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE effect (
"rowid"     integer PRIMARY KEY NOT NULL UNIQUE,
media_id    integer,
effect_uid  text,
/* Foreign keys */
FOREIGN KEY (media_id)
REFERENCES media("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE effect_property (
"rowid"     integer PRIMARY KEY NOT NULL UNIQUE,
efffect_id  integer,
"key"       integer,
value       text,
/* Foreign keys */
FOREIGN KEY (efffect_id)
REFERENCES effect("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE feed_pc (
"rowid"            integer PRIMARY KEY NOT NULL UNIQUE,
media_id           integer,
device_name        text COLLATE UTF8_U_CI,
device_uid         text,
video_standard     integer,
color_compression  text,
frame_rate         integer,
input_port         integer,
field_dominance    integer,
/* Foreign keys */
FOREIGN KEY (media_id)
REFERENCES media("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE media (
"rowid"               integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,
media_uid             text UNIQUE,
media_type            int8,
title                 text NOT NULL COLLATE UTF8_U_CI,
author                text COLLATE UTF8_U_CI,
copyright             text COLLATE UTF8_U_CI,
description           text,
tags                  text COLLATE UTF8_U_CI,
folder                text,
path                  text,
filename              text COLLATE UTF8_U_CI,
file_hash             text,
filesize              int64,
modified_date         datetime,
alias_filename        text,
aspect_type           int8,
width                 integer,
height                integer,
start_pos             int64 DEFAULT -1,
end_pos               int64 DEFAULT -1,
poster_frame_pos      int64 DEFAULT -1,
duration              int64,
mute                  boolean,
volume                integer DEFAULT 100,
repeating             boolean,
repeating_type        int8,
usage_type            int8,
alpha_channel_mode    int8,
want_mediainfo        boolean,
location_flag         integer DEFAULT 1,
source_productid      integer,
source_filename       text,
source_userid         integer,
source_file_hash      text,
thumbnail_url         text,
layout_revision       integer DEFAULT 1,
revision              integer DEFAULT 1,
error_no              integer DEFAULT 0,
error_msg              text,
ready                  boolean DEFAULT 1,
vendor_id              integer,
video_stream_count     integer,
audio_stream_count     integer,
video_stream_type      integer DEFAULT -1,
audio_stream_type      integer DEFAULT -1,
audio_stream_profile   integer DEFAULT -1
);

CREATE TABLE media_dvd (
"rowid"                 integer PRIMARY KEY NOT NULL UNIQUE,
media_id                integer,
dvd_disk_id             integer,
clip_title              integer,
clip_chapter            integer,
clip_angle              integer,
clip_audio              integer,
clip_subpicture         integer,
clip_segment_start_pos  int64,
clip_segment_duration   int64,
clip_fps_flag           integer,
thumbnail               jpeg,
/* Foreign keys */
FOREIGN KEY (media_id)
REFERENCES media("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE,
FOREIGN KEY (dvd_disk_id)
REFERENCES dvd_disk("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE media_feed (
"rowid"    integer PRIMARY KEY NOT NULL UNIQUE,
media_id   integer,
feed_type  int8,
thumbnail  png,
/* Foreign keys */
FOREIGN KEY (media_id)
REFERENCES media("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
);

CREATE TABLE "revision" (
[rowid] INTEGER  PRIMARY KEY NOT NULL,
[revision_num] INTEGER  NULL,
[tablename] TEXT  NOT NULL,
[key] INT8  NULL
);

CREATE INDEX effect_property_Index01
ON effect_property
("rowid");

CREATE INDEX media_Index01
ON media
(media_uid);

CREATE INDEX media_media_type_title
ON media
(media_type, title);

CREATE INDEX media_Index02
ON media
(ready, location_flag, error_no);

CREATE INDEX media_Index03
ON media
(media_type, alias_filename);

CREATE INDEX media_Index04
ON media
(media_type, path, filename);

CREATE INDEX media_file_item_Index01
ON media
(file_hash, ready, error_no, media_type);

CREATE INDEX media_source_productid
ON media
(source_productid);

CREATE INDEX feed_pc01_Index01
ON media_feed
("rowid");

CREATE UNIQUE INDEX [idx_revisions_tablename_key] ON "revision"(
[tablename]  ASC,
[key]  ASC
);

CREATE TABLE device_video (
"rowid"          integer PRIMARY KEY NOT NULL UNIQUE,
device_uid       text,
connection_id    integer,
device_name      text,
width            integer,
height           integer,
frame_rate       integer,
field_dominance  int8,
color_space      text,
video_standard   integer
);

CREATE INDEX device_video_device_uid_connection_id
ON device_video
(device_uid, connection_id);

CREATE TABLE device_audio (
"rowid"        integer PRIMARY KEY NOT NULL UNIQUE,
device_uid     text,
connection_id  integer,
device_name    text
);

CREATE INDEX device_audio_device_uid_connection_id
ON device_audio
(device_uid, connection_id);

CREATE TABLE device_link (
"rowid"          integer PRIMARY KEY NOT NULL UNIQUE,
media_id         integer,
computer_id      integer,
device_video_id  integer,
device_audio_id  integer,
/* Foreign keys */
FOREIGN KEY (media_id)
REFERENCES media("rowid")
ON DELETE CASCADE
ON UPDATE CASCADE
/* Foreign keys */
FOREIGN KEY (device_video_id)
REFERENCES device_video("rowid")
ON DELETE SET NULL
ON UPDATE CASCADE,
FOREIGN KEY (device_audio_id)
REFERENCES device_audio("rowid")
ON DELETE SET NULL
ON UPDATE CASCADE
);

CREATE INDEX device_link_media_id
ON device_link
(media_id);

CREATE UNIQUE INDEX device_link_media_id_computer_id ON device_link (media_id, computer_id);

