CREATE TABLE midicontrol (
"rowid"        integer PRIMARY KEY NOT NULL,
uid            text,
caption        text,
base_octave    integer,
auto_reset     boolean,
input_device   text,
output_device  text,
commands_csv   text,
notevals_csv   text,
input_channel  integer,
permissions    integer
);

CREATE TABLE midicontrol_out (
"rowid"         integer PRIMARY KEY NOT NULL,
uid             text,
caption         text,
base_octave     integer,
output_device   text,
commands_csv    text,
notevals_csv    text,
output_channel  integer,
output_mode		integer,
permissions     integer
);

CREATE TABLE midiexport (
"rowid"         integer PRIMARY KEY NOT NULL,
edition         integer,
routing         integer,
custom_routing  text
);

