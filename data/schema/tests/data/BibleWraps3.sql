CREATE TABLE "word_wrap_cache" ("translation" INTEGER  PRIMARY KEY NOT NULL,"translation_version" INTEGER  NULL,"font_name" TEXT  NULL,"font_size" DOUBLE  NULL,"font_scale" DOUBLE  NULL,"word_wrap_list" BLOB  NULL);

