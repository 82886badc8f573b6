// Archive files on real packages and databases: open, save, cancel, clean-up, and hostile input.
#include "data/archives/CR.Archive.h"
#include "data/archives/CR.PresDocVersion.h"
#include "data/archives/tests/KT.ArchiveTestSupport.h"

#include "base/core/KT.Format.h"
#include "base/io/KT.PosixIO.h"
#include "base/test/KT.TestSupport.h"
#include "data/access/CR.Data.App.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

namespace {

// Keeps every report in order and can cancel one stage by returning false.
struct TProgressLog : IArchiveProgress {
    std::vector<std::tuple<uint8_t, int64_t, int64_t>> Calls;
    int32_t CancelAtStage = -1;
    bool Progress(uint8_t Stage, int64_t Total, int64_t Position) override {
        Calls.emplace_back(Stage, Total, Position);
        // Only a report with a total of 100 cancels; others of the same stage, such as the total
        // of 1 seen at open, pass. The default stage of -1 equals no uint8_t, so nothing is
        // cancelled.
        return !(Stage == CancelAtStage && Total == 100);
    }
};

// Adds the listed media from inside a save, the only time AddMedia is allowed. With no names it
// packs nothing, and Result = false plays a packer that fails without a cancel. An exception from
// AddMedia is not caught here.
struct TMediaPacker : IArchivePacker {
    std::vector<std::u16string> Names;
    bool Result = true;
    void EmbedTheme(const std::shared_ptr<IDataSource>&) override {}
    bool PackMedia(const std::shared_ptr<IArchive>& Archive, const std::shared_ptr<IDataSource>&) override {
        for (const std::u16string& name : Names)
            Archive->AddMedia(TFilePath(name), true);
        return Result;
    }
};

class ArchiveTest : public TArchiveDBTest {
protected:
    void SetUp() override {
        TArchiveDBTest::SetUp();
        Data = NewAppDataAccess(Engine, {});
    }
    TFilePath Dir(const std::string& Name) { return TFilePath(Folder.At16(Name)).AsDir(); }

    // A saved schedule holding one media file row ("pic.png") when WithMedia.
    void MakeArchive(const std::string& File, bool WithMedia) {
        // The kind is Schedule whatever extension File has, and some tests pass a .crpx name. The
        // "make" folder goes away on Close, leaving the package as the only result.
        auto archive =
            CRArchive::New(Data, TArchiveKind::Schedule, Dir("make"), {TArchiveOpt::CleanUpOnClose}, nullptr);
        auto packer = std::make_shared<TMediaPacker>();
        if (WithMedia) {
            Folder.Write("make/media/pic.png", "picture");
            // Rows go in parents first, so each id a later row refers to already exists. The chain
            // leads from the slide through its element to resource 1, whose two images use files 1
            // and 2.
            Exec(archive->OpenDB(), u"insert into presentation (rowid) values (1)");
            Exec(archive->OpenDB(), u"insert into slide (rowid, presentation_id) values (1, 1)");
            Exec(archive->OpenDB(), u"insert into resource (rowid) values (1)");
            // The second name points out of the media folder; its image row must keep the date 0.
            Exec(archive->OpenDB(),
                 u"insert into file (rowid, filename) values (1, 'pic.png'), (2, '../outside.png')");
            Exec(archive->OpenDB(),
                 u"insert into element (rowid, slide_id, background_resource_id) values (1, 1, 1)");
            Exec(archive->OpenDB(),
                 u"insert into resource_image (rowid, resource_id, file_id, modified_date) "
                 u"values (1, 1, 1, 0), (2, 1, 2, 0)");
            packer->Names = {u"pic.png"};
        }
        // A failed ASSERT in a helper leaves only the helper; the calling test still runs on.
        ASSERT_TRUE(archive->SaveAs(PathOf(File), packer));
        archive->Close();
    }

    // The package's files unpacked into Into, and packed from From again (its database and picture).
    void Unpack(const std::string& File, const std::string& Into) {
        auto zip = TktZip::Create();
        ASSERT_TRUE(zip->Open(Folder.At16(File), TktZipFileMode::ReadDenyWrite));
        zip->SetBaseDir(Folder.At16(Into));
        // "*.*" matches every non-empty name, with or without a dot, so main.db and the media
        // folder's files all come out.
        zip->ExtractFiles(u"*.*");
    }
    void Pack(const std::string& From, const std::string& File) {
        auto zip = TktZip::Create();
        // Create truncates, so a test can pack over the package it has just unpacked.
        ASSERT_TRUE(zip->Open(Folder.At16(File), TktZipFileMode::Create));
        zip->SetBaseDir(Folder.At16(From));
        zip->AddFiles(u"main.db", false);
        zip->AddFiles(u"media/pic.png", false);
        zip->CompressFiles();
    }

    // Shared by the archives a test opens one after another or side by side.
    std::shared_ptr<IAppDataAccess> Data;
};

TEST_F(ArchiveTest, NewArchiveSavesAndReopensWithItsVersion) {
    MakeArchive("a.crsx", false);
    // The changed letter case of the extension must still be recognised as a schedule by the open
    // below.
    std::rename(Folder.At("a.crsx").c_str(), Folder.At("b.CRSX").c_str());
    auto archive = CRArchive::Open(Data, PathOf("b.CRSX"), Dir("work"), {}, nullptr);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->GetKind(), TArchiveKind::Schedule);
    TcrVersionRange range;
    ASSERT_TRUE(ReadPresDocVersion(archive->OpenDB(), range));
    EXPECT_EQ(range.FVersion.FStr, u"8.0.7.0");
    EXPECT_FALSE(archive->GetHasPackedMedia());
    EXPECT_TRUE(Folder.Exists("work/media"));
    EXPECT_FALSE(Folder.Exists("make")); // cleaned up on close
    // The lock lasts as long as the archive is open, not just while it is unpacked.
    EXPECT_TRUE(IsFileLocked(Folder.At16("b.CRSX")));
}

TEST_F(ArchiveTest, KindsAndValidity) {
    MakeArchive("a.crsx", false);
    EXPECT_TRUE(IsArchiveFile(PathOf("a.crsx"), {TArchiveKind::Schedule}));
    EXPECT_FALSE(IsArchiveFile(PathOf("a.crsx"), {TArchiveKind::Presentation}));
    // The extension fits the kind here, so only the content can make the answer false.
    Folder.Write("text.crpx", "no zip");
    EXPECT_FALSE(IsArchiveFile(PathOf("text.crpx"), {TArchiveKind::Presentation}));
    try {
        // No a.zip is ever written: the expected message shows that the name is judged before the
        // file is needed.
        CRArchive::Open(Data, PathOf("a.zip"), Dir("work"), {}, nullptr);
        FAIL();
    } catch (const EKTException& e) {
        EXPECT_EQ(std::string(e.what()), "CRArchive.Open: Invalid archive filename - " + Folder.At("a.zip"));
    }
}

TEST_F(ArchiveTest, PackedMediaOpensWithAlignedDatesAndOutsideNamesSkipped) {
    Folder.Write("outside.png", "outside");
    MakeArchive("m.crpx", true);
    auto progress = std::make_shared<TProgressLog>();
    auto archive = CRArchive::Open(Data, PathOf("m.crpx"), Dir("work/w"), {}, progress);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->GetHasPackedMedia());
    EXPECT_EQ(Folder.Read("work/w/media/pic.png"), "picture");
    auto db = archive->OpenDB();
    // Both rows were saved with date 0. The open sets a date for the row whose file was unpacked
    // and leaves the row with the outside name as it was.
    EXPECT_NE(Int(db, u"select modified_date from resource_image where rowid = 1"), 0);
    EXPECT_EQ(Int(db, u"select modified_date from resource_image where rowid = 2"), 0);
    ASSERT_FALSE(progress->Calls.empty());
    // With one media file the reports start at position 0 of 1 and end at 1 of 1, both in stage 0.
    EXPECT_EQ(progress->Calls.front(), std::make_tuple(uint8_t{0}, int64_t{1}, int64_t{0}));
    EXPECT_EQ(progress->Calls.back(), std::make_tuple(uint8_t{0}, int64_t{1}, int64_t{1}));
}

TEST_F(ArchiveTest, DBOnlyUnpacksTheDatabaseAlone) {
    MakeArchive("m.crpx", true);
    auto archive = CRArchive::Open(Data, PathOf("m.crpx"), Dir("work"), {TArchiveOpt::DBOnly}, nullptr);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(Folder.Exists("work/main.db"));
    // The package does hold media, so a missing folder means it was skipped rather than absent.
    EXPECT_FALSE(Folder.Exists("work/media"));
}

TEST_F(ArchiveTest, SaveAsMovesTheBindingAndSavesTwiceWithoutLeftovers) {
    MakeArchive("a.crsx", false);
    // Compared after SaveAs: saving under a new name must leave the old package's bytes alone and
    // give up its lock.
    const std::string before = Folder.Read("a.crsx");
    auto archive = CRArchive::Open(Data, PathOf("a.crsx"), Dir("work"), {}, nullptr);
    ASSERT_TRUE(archive->SaveAs(PathOf("b.crsx"), nullptr));
    EXPECT_EQ(archive->GetArchivePath(), PathOf("b.crsx"));
    EXPECT_EQ(Folder.Read("a.crsx"), before);
    EXPECT_FALSE(IsFileLocked(Folder.At16("a.crsx")));
    // The second save replaces a package that this same archive wrote and holds, which would fail
    // if the first save left the binding or its temporary file in a bad state.
    ASSERT_TRUE(archive->Save(nullptr));
    ASSERT_TRUE(archive->Save(nullptr));
    EXPECT_FALSE(Folder.Exists("b.crsx.tmp"));
    EXPECT_TRUE(IsArchiveFile(PathOf("b.crsx"), {TArchiveKind::Schedule}));
}

// An empty folder where the package would go: one rename fails on it, where deleting the target
// first and moving after would go through and lose what stood there.
TEST_F(ArchiveTest, FailedReplaceKeepsTheOldArchiveAndTheTemporaryPackage) {
    MakeArchive("a.crsx", false);
    Folder.MakeFolder("busy.crsx");
    auto archive = CRArchive::Open(Data, PathOf("a.crsx"), Dir("work"), {}, nullptr);
    EXPECT_FALSE(archive->SaveAs(PathOf("busy.crsx"), nullptr));
    // A failed save must not move the binding: path and lock stay with the old package.
    EXPECT_EQ(archive->GetArchivePath(), PathOf("a.crsx"));
    EXPECT_TRUE(IsFileLocked(Folder.At16("a.crsx")));
    EXPECT_TRUE(std::filesystem::is_directory(Folder.At("busy.crsx")));
    // Unlike a cancelled save, which removes its temporary package, this one keeps it, as it is
    // complete and holds the user's work.
    EXPECT_TRUE(TktZip::IsValid(Folder.At16("busy.crsx.tmp")));
}

// Lives across tests, so a test clears it before it turns the trace on.
std::vector<std::pair<std::string, std::string>> DurabilityCalls;

void RecordDurabilityCall(const char* Call, const std::string& Path) {
    DurabilityCalls.emplace_back(Call, Path);
}

// Power may fail at any moment: the package is on disk before its name replaces the old archive,
// and the folder holding that name is on disk before the save reports success.
TEST_F(ArchiveTest, ASaveSyncsThePackageBeforeTheRenameAndItsFolderAfter) {
    MakeArchive("a.crsx", false);
    auto archive = CRArchive::Open(Data, PathOf("a.crsx"), Dir("work"), {}, nullptr);
    // The test folder may be reached through a symbolic link; both sides of the comparison are
    // resolved to the same form.
    const std::string folder = std::filesystem::canonical(Folder.Path()).string();
    DurabilityCalls.clear();
    KTPosix::SetCallTrace(RecordDurabilityCall);
    const bool saved = archive->SaveAs(PathOf("b.crsx"), nullptr);
    // Switched off before the first ASSERT, so a failing save cannot leave the trace on for later
    // tests.
    KTPosix::SetCallTrace(nullptr);
    ASSERT_TRUE(saved);
    // Finds the first matching call at or after From, or the list's size when there is none. Each
    // search below starts at the previous hit, which proves the order; a missing step gives the
    // size, and the searches after it then also give the size and fail.
    const auto find = [&](const std::string& Call, const std::string& Path, size_t From) {
        for (size_t i = From; i < DurabilityCalls.size(); ++i) {
            std::string path = DurabilityCalls[i].second;
            // A folder may be traced as "dir/", which would not compare equal to "dir".
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            // The temporary package is gone after the rename, and canonical would throw on a
            // missing path; weakly_canonical accepts it.
            if (DurabilityCalls[i].first == Call && std::filesystem::weakly_canonical(path).string() == Path)
                return i;
        }
        return DurabilityCalls.size();
    };
    const size_t synced = find("fsync", folder + "/b.crsx.tmp", 0);
    const size_t renamed = find("rename", folder + "/b.crsx", synced);
    const size_t folderSynced = find("fsync folder", folder, renamed);
    EXPECT_LT(synced, DurabilityCalls.size());
    EXPECT_LT(renamed, DurabilityCalls.size());
    EXPECT_LT(folderSynced, DurabilityCalls.size());
}

// Triggers and views the package brings never run on the program's writes: the work copy loses
// them before the first write (the media dates at open), and the log says so.
TEST_F(ArchiveTest, TriggersAndViewsThePackageBringsAreDroppedBeforeTheFirstWrite) {
    MakeArchive("m.crpx", true);
    Unpack("m.crpx", "raw");
    int32_t declared = 0, planted = 0;
    {
        // The block closes this connection before the file is packed.
        auto raw = OpenDB("raw/main.db");
        for (const TDDLStatement& statement : DDL(TcrFileData::Archive).Statements) {
            // Triggers that the archive's own declaration brings must survive, so they are counted
            // as the number expected after the open.
            declared += statement.Kind == TDDLKind::Trigger ? 1 : 0;
            if (statement.Kind != TDDLKind::Entity)
                continue;
            // Three triggers for each declared table, plus the view below: 10 tables would make
            // planted 31. Each trigger empties slide, so the single slide row shows at once if
            // even one of them ran.
            for (const char16_t* event : {u"insert", u"update", u"delete"}) {
                Exec(raw,
                     Format(u"create trigger \"evil %s %s\" after %s on \"%s\" begin delete from slide; end",
                            {statement.Name, event, event, statement.Name}));
                ++planted;
            }
        }
        Exec(raw, u"create view evil_view as select * from slide");
        ++planted;
    }
    Pack("raw", "m.crpx");
    // Set up before the open, since the drops are logged during it.
    TLogCapture log;
    auto archive = CRArchive::Open(Data, PathOf("m.crpx"), Dir("work"), {}, nullptr);
    ASSERT_TRUE(archive);
    auto db = archive->OpenDB();
    // A non-zero date proves that the open did write to resource_image, a table with a planted
    // update trigger; without that the slide count would prove little.
    EXPECT_NE(Int(db, u"select modified_date from resource_image where rowid = 1"), 0); // written at open
    EXPECT_EQ(Int(db, u"select count(*) from slide"), 1);
    // Views are counted too, so the planted one must be gone as well for the numbers to agree.
    EXPECT_EQ(Int(db, u"select count(*) from sqlite_master where type in ('trigger', 'view')"), declared);
    ASSERT_TRUE(archive->Save(nullptr));
    EXPECT_EQ(Int(db, u"select count(*) from slide"), 1);
    int32_t logged = 0;
    for (const std::u16string& line : log.Texts())
        logged += line.find(u"that its declaration lacks: dropped") != std::u16string::npos ? 1 : 0;
    // One line for each dropped object, so nothing is removed silently.
    EXPECT_EQ(logged, planted);
}

// A table of the package defined otherwise than declared ran its own conflict clause on the
// program's writes at open (UNIQUE ON CONFLICT REPLACE deleting rows): such a package is refused.
TEST_F(ArchiveTest, TablesDefinedUnlikeTheirDeclarationRefuseThePackage) {
    MakeArchive("m.crpx", true);
    Unpack("m.crpx", "raw");
    TDDLStatement declared;
    ASSERT_TRUE(DDL(TcrFileData::Archive).FindEntity(u"resource_image", declared));
    // The last ")" ends the table's body and the first "(" starts it. A body "(a, b)" becomes "(a,
    // b, unique (modified_date) on conflict replace)" in one variant and "(extra text, a, b)" in
    // the other; text after the last ")" is kept.
    const size_t close = declared.Def.rfind(u')');
    const size_t open = declared.Def.find(u'(');
    ASSERT_NE(close, std::u16string::npos);
    const std::u16string replacing = declared.Def.substr(0, close) +
                                     u", unique (modified_date) on conflict replace" +
                                     declared.Def.substr(close);
    const std::u16string wider =
        declared.Def.substr(0, open + 1) + u"extra text, " + declared.Def.substr(open + 1);
    const struct {
        const char* Name;
        std::u16string Def;
        const char16_t* Version; // nullptr: this version's
        bool Opens;
    } cases[] = {
        {"as declared, other blanks and letter case", u"  " + declared.Def + u"  ", nullptr, true},
        {"a replacing constraint", replacing, nullptr, false},
        {"another column", wider, nullptr, false},
        // An older package is converted after the open: its columns may differ, its clauses not.
        {"an older package with another column", wider, u"8.0.6.0", true},
        {"an older package with a replacing constraint", replacing, u"8.0.6.0", false},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the unpacked package, so the table and version of
        // one case do not reach the next.
        std::filesystem::remove_all(Folder.At("case"));
        std::filesystem::copy(Folder.At("raw"), Folder.At("case"), std::filesystem::copy_options::recursive);
        {
            auto raw = OpenDB("case/main.db");
            // The table is made again with the case's definition, and its two rows are put back
            // for the count after the open. Both have date 0, the very clash that a unique
            // modified_date would settle by deleting one.
            Exec(raw, u"drop table resource_image");
            Exec(raw, c.Def);
            Exec(raw, u"insert into resource_image (rowid, resource_id, file_id, modified_date) values "
                      u"(1, 1, 1, 0), (2, 1, 2, 0)");
            // Without this the database keeps the version it was saved with, and the stricter
            // comparison for current packages applies.
            if (c.Version)
                WritePresDocVersion(raw, TcrVersionRange{TcrVersion(c.Version), TcrVersion(u"6.5.1.0")});
        }
        std::filesystem::remove(Folder.At("c.crpx"));
        Pack("case", "c.crpx");
        std::shared_ptr<IArchive> archive;
        // A refusal arrives as an exception and leaves archive null, which is then compared with
        // Opens. The message must name the table, so a package refused for another reason does not
        // pass.
        try {
            archive =
                CRArchive::Open(Data, PathOf("c.crpx"), Dir("work"), {TArchiveOpt::CleanUpOnClose}, nullptr);
        } catch (const EKTException& E) {
            EXPECT_NE(std::u16string(E.Message()).find(u"\"resource_image\" unlike its declaration"),
                      std::u16string::npos)
                << c.Name;
        }
        EXPECT_EQ(archive != nullptr, c.Opens) << c.Name;
        if (archive) {
            EXPECT_EQ(Int(archive->OpenDB(), u"select count(*) from resource_image"), 2) << c.Name;
            // Removes the "work" folder, so the next case unpacks into an empty place.
            archive->Close();
        }
    }
}

TEST_F(ArchiveTest, CancelledOpenAndSave) {
    MakeArchive("m.crpx", true);
    auto progress = std::make_shared<TProgressLog>();
    // Stage 0 reports during the open. A cancel there gives a null archive instead of an
    // exception, and the work folder is removed.
    progress->CancelAtStage = 0;
    EXPECT_FALSE(
        CRArchive::Open(Data, PathOf("m.crpx"), Dir("work"), {TArchiveOpt::CleanUpOnClose}, progress));
    EXPECT_FALSE(Folder.Exists("work"));

    auto archive = CRArchive::Open(Data, PathOf("m.crpx"), Dir("work2"), {}, nullptr);
    const std::string before = Folder.Read("m.crpx");
    // Stage 2 is reached during a save. The open above ran without progress, so the log is
    // attached only now.
    progress->CancelAtStage = 2;
    archive->SetProgress(progress);
    auto packer = std::make_shared<TMediaPacker>();
    packer->Names = {u"pic.png"};
    EXPECT_FALSE(archive->Save(packer));
    EXPECT_TRUE(archive->GetCancelled());
    EXPECT_FALSE(Folder.Exists("m.crpx.tmp"));
    EXPECT_EQ(Folder.Read("m.crpx"), before);
    // The packer now fails by itself with no cancel. Save still gives false, but GetCancelled must
    // be false again and not keep the answer of the save before.
    packer->Result = false;
    progress->CancelAtStage = -1;
    EXPECT_FALSE(archive->Save(packer));
    EXPECT_FALSE(archive->GetCancelled());
    EXPECT_FALSE(Folder.Exists("m.crpx.tmp"));
}

TEST_F(ArchiveTest, MediaNamesLeavingTheMediaFolderAreRefused) {
    MakeArchive("a.crsx", false);
    Folder.Write("secret.txt", "secret");
    auto archive = CRArchive::Open(Data, PathOf("a.crsx"), Dir("work"), {}, nullptr);
    // Climbing out, a rooted path, climbing out after a harmless first part, and no name at all.
    // One archive serves all four, so a refused save must leave it fit for the next.
    for (const char16_t* name : {u"../../secret.txt", u"/etc/passwd", u"a/../../x", u""}) {
        auto packer = std::make_shared<TMediaPacker>();
        packer->Names = {name};
        EXPECT_THROW(archive->Save(packer), EKTException) << KTStr::ToUTF8(name);
    }
    // The name is a good one; the call fails because no save is running.
    EXPECT_THROW(archive->AddMedia(TFilePath(u"pic.png"), true), EKTException); // outside a save
}

TEST_F(ArchiveTest, CloseCleansUpOnlyWhenAskedAndNeverFollowsLinks) {
    MakeArchive("a.crsx", false);
    Folder.Write("target/keep.txt", "keep");
    {
        auto archive = CRArchive::Open(Data, PathOf("a.crsx"), Dir("kept"), {}, nullptr);
        archive->Close();
        EXPECT_TRUE(Folder.Exists("kept/main.db"));
        // A closed archive refuses to save by returning false, even though its work folder is
        // still there.
        EXPECT_FALSE(archive->SaveAs(PathOf("c.crsx"), nullptr));
    }
    auto archive =
        CRArchive::Open(Data, PathOf("a.crsx"), Dir("gone"), {TArchiveOpt::CleanUpOnClose}, nullptr);
    // The link sits inside the folder to be removed and points outside it. The clean-up must
    // delete the link itself and leave the file behind it.
    ASSERT_EQ(symlink(Folder.At("target").c_str(), Folder.At("gone/media/link").c_str()), 0);
    archive->Close();
    EXPECT_FALSE(Folder.Exists("gone"));
    EXPECT_EQ(Folder.Read("target/keep.txt"), "keep");
}

TEST_F(ArchiveTest, CloseCleansUpAFolderChainDeeperThanAnyPath) {
    MakeArchive("a.crsx", false);
    auto archive =
        CRArchive::Open(Data, PathOf("a.crsx"), Dir("gone"), {TArchiveOpt::CleanUpOnClose}, nullptr);
    int folder = open(Folder.At("gone/media").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each level adds the two characters "d/", so 2100 levels make 4200, past the 4096 bytes Linux
    // allows in one path. Each step therefore works relative to the open parent, which is closed
    // at once so that only one handle stays open.
    for (int depth = 0; depth < 2100 && folder >= 0; ++depth) {
        ASSERT_EQ(mkdirat(folder, "d", 0700), 0);
        const int next = openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = next;
    }
    // A failed openat ends the loop with -1, and it is noticed here.
    ASSERT_GE(folder, 0);
    // A file at the bottom means the deepest folder is not empty, so removing folders alone would
    // not be enough.
    const int file = openat(folder, "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    close(file);
    close(folder);
    archive->Close();
    EXPECT_FALSE(Folder.Exists("gone"));
    // A second clean-up of the folder that is now gone must have nothing to report.
    EXPECT_TRUE(CleanUpFolder(TFilePath(Folder.At16("gone"))).empty());
}

TEST(CleanUpFolderTest, BlankAndRootPathsAreLeftAlone) {
    // "//" and "/tmp/.." both lead to the root, so comparing the text with "/" alone would miss
    // them.
    for (const char16_t* path : {u"", u"   ", u"/", u"//", u"/tmp/.."})
        EXPECT_FALSE(IsCleanableFolder(TFilePath(path))) << KTStr::ToUTF8(path);
    EXPECT_TRUE(IsCleanableFolder(TFilePath(u"/tmp/work")));
}

TEST_F(ArchiveTest, ArchiveAndMigrationConnectionsTreatTheDatabaseAsOutsideData) {
    MakeArchive("a.crsx", false);
    auto archive = CRArchive::Open(Data, PathOf("a.crsx"), Dir("work"), {}, nullptr);
    auto migration = NewMigrationDataAccess(Engine);
    // Both connections are open on the same database file, and each has to carry the restrictions
    // itself.
    for (const auto& db : {archive->OpenDB(), migration->Open(archive->GetDBPath(), {})}) {
        EXPECT_EQ(Int(db, u"pragma trusted_schema"), 0);
        Exec(db, u"pragma writable_schema = 1");
        EXPECT_THROW(Exec(db, u"update sqlite_master set sql = sql"), Exception);
    }
}

} // namespace
