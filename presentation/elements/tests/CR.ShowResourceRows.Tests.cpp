// Resources read from the rows of a stored resource: the metadata of the base, and the file of a
// picture or video found through the media folders, with stored names treated as outside input.
#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.Utf8.h"
#include "base/profile/CR.TokenPath.h"
#include "base/test/KT.ServiceScope.h"
#include "base/test/KT.TestTempFolder.h"
#include "data/core/KT.EntityStore.h"
#include "data/models/CR.PresentationDefs.h"
#include "presentation/elements/CR.ShowResourceKinds.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using RT = TktShowResourceType;

struct TCol {
    std::u16string Name;
    // monostate: a column whose value is empty (a stored NULL).
    std::variant<std::monostate, std::u16string, int64_t, TInstant> Value;
};

TEntityObjRef Row(std::u16string_view Table, const std::vector<TCol>& Cols) {
    std::vector<TFieldDef> fields;
    for (const TCol& col : Cols)
        fields.push_back(TFieldDef{col.Name,
                                   std::holds_alternative<int64_t>(col.Value) ||
                                           std::holds_alternative<TInstant>(col.Value)
                                       ? TFieldKind::Int64
                                       : TFieldKind::String,
                                   u"",
                                   {},
                                   u""});
    TEntityRef ref;
    TQueryEntity entity;
    entity.Init(ref, u"", Table);
    TEntityDef def;
    def.Init(Table, entity, std::move(fields));
    TEntityObjRef row = NewEntityObj(&def);
    for (const TCol& col : Cols) {
        if (const auto* text = std::get_if<std::u16string>(&col.Value))
            row->GetByName(col.Name).SetAsString(*text);
        else if (const auto* number = std::get_if<int64_t>(&col.Value))
            row->GetByName(col.Name).SetAsInt64(*number);
        else if (const auto* instant = std::get_if<TInstant>(&col.Value))
            row->GetByName(col.Name).SetAsInstant(*instant);
    }
    return row;
}

TEntityListRef List(const std::vector<TEntityObjRef>& Rows) {
    TEntityListRef list = NewEntityObjList();
    list->Add(Rows);
    return list;
}

std::vector<TCol> Metadata(std::u16string_view Prefix) {
    const std::u16string p(Prefix);
    return {{u"title", p + u"title"},
            {u"author", p + u"author"},
            {u"copyright", p + u"copyright"},
            {u"description", p + u"description"},
            {u"tags", p + u"tags"}};
}

TEntityObjRef ResourceRow() {
    return Row(u"resource", Metadata(u"doc "));
}

TEntityObjRef MediaRow(std::vector<TCol> Extra = {}) {
    std::vector<TCol> cols = Metadata(u"lib ");
    cols.push_back({u"vendor_id", int64_t{7}});
    cols.push_back({u"layout_revision", int64_t{8}});
    cols.push_back({u"revision", int64_t{9}});
    cols.insert(cols.end(), Extra.begin(), Extra.end());
    return Row(u"media", cols);
}

// The picture's detail row and its "file" row of a presentation document.
std::vector<TEntityObjRef> ImageRows(const std::u16string& Packed, const std::u16string& Original = u"",
                                     const std::u16string& Shared = u"",
                                     TCol Modified = {u"modified_date", {}}) {
    return {
        Row(u"resource",
            {{u"title", u""}, {u"author", u""}, {u"copyright", u""}, {u"description", u""}, {u"tags", u""}}),
        Row(u"resource_image", {Modified,
                                {u"width", int64_t{640}},
                                {u"height", int64_t{480}},
                                {u"original_filename", Original},
                                {u"filesize", int64_t{5}}}),
        Row(u"file", {{u"filename", Packed}, {u"file_hash", u"H"}, {u"shared_filename", Shared}})};
}

void WriteFile(const TFilePath& Path) {
    const std::filesystem::path path(KTStr::ToUTF8(Path.Text()));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

template <class F>
std::u16string RaisedMessage(F Run) {
    try {
        Run();
    } catch (const EKTException& E) {
        return E.Message();
    }
    return {};
}

class ShowResourceRows : public testing::Test {
protected:
    TServiceScope<TktShowResourceKinds> FKinds{NewShowResourceKinds()};
    TTestTempFolder FTemp;
    std::shared_ptr<ITokenMap> FTokens = NewTokenMap(TFilePath(FTemp.Path16() + u"/profile"));
};

} // namespace

TEST_F(ShowResourceRows, TheDocumentsResourceRowWinsAndOnlyTheLibraryRowGivesVendorAndRevisions) {
    TktShowResource resource(RT::rtColor, u"U");
    resource.SetPrepared(true);
    const uint32_t before = resource.ResourceHash();
    resource.Assign(FTokens, nullptr, List({MediaRow(), ResourceRow()}), {});
    EXPECT_EQ(resource.Title(), u"doc title");
    EXPECT_EQ(resource.Author(), u"doc author");
    EXPECT_EQ(resource.Copyright(), u"doc copyright");
    EXPECT_EQ(resource.Description(), u"doc description");
    EXPECT_EQ(resource.Tags(), u"doc tags");
    EXPECT_EQ(resource.VendorID(), 0);
    EXPECT_EQ(resource.Revision(), 0);
    EXPECT_FALSE(resource.Prepared());
    EXPECT_NE(resource.ResourceHash(), before);

    TktShowResource library(RT::rtColor, u"U");
    library.Assign(FTokens, nullptr, List({MediaRow()}), {});
    EXPECT_EQ(library.Title(), u"lib title");
    EXPECT_EQ(library.VendorID(), 7);
    EXPECT_EQ(library.LayoutRev(), 8);
    EXPECT_EQ(library.Revision(), 9);
    EXPECT_EQ(library.UID(), u"U");
}

TEST_F(ShowResourceRows, NoListDoesNothingAndAListWithoutEitherRowRaises) {
    TktShowResource resource(RT::rtColor, u"U");
    resource.SetTitle(u"kept");
    resource.Assign(FTokens, nullptr, nullptr, {});
    EXPECT_EQ(resource.Title(), u"kept");
    EXPECT_EQ(RaisedMessage([&] { resource.Assign(FTokens, nullptr, List({Row(u"file", {})}), {}); }),
              u"TktShowResource.Assign: The rows hold neither a resource nor a media row.");
    // Stored NULLs read as empty texts and zeros.
    resource.Assign(FTokens, nullptr,
                    List({Row(u"media", {{u"title", std::monostate()},
                                         {u"author", std::monostate()},
                                         {u"copyright", std::monostate()},
                                         {u"description", std::monostate()},
                                         {u"tags", std::monostate()},
                                         {u"vendor_id", std::monostate()},
                                         {u"layout_revision", std::monostate()},
                                         {u"revision", std::monostate()}})}),
                    {});
    EXPECT_EQ(resource.Title(), u"");
    EXPECT_EQ(resource.VendorID(), 0);
}

TEST_F(ShowResourceRows, PicturesAndVideosAreFileBackedKinds) {
    EXPECT_NE(
        dynamic_cast<TktImageResource*>(TktPresentationsLoader::CreateResource(RT::rtImage, u"I").get()),
        nullptr);
    for (const RT type : {RT::rtVideo, RT::rtDVD}) {
        const auto video = TktPresentationsLoader::CreateResource(type, u"V");
        EXPECT_NE(dynamic_cast<TktVideoResource*>(video.get()), nullptr);
        EXPECT_EQ(video->ResourceType(), type);
    }
    EXPECT_EQ(
        dynamic_cast<TktImageResource*>(TktPresentationsLoader::CreateResource(RT::rtColor, u"C").get()),
        nullptr);
}

TEST_F(ShowResourceRows, APackedFileIsFoundInTheFirstMediaFolderThatHoldsIt) {
    ASSERT_TRUE(FTemp.Valid());
    FTemp.Write("b/pic.jpg", "b");
    FTemp.Write("c/pic.jpg", "c");
    FTemp.MakeFolder("a");
    TktImageResource image(u"I");
    image.Assign(FTokens, nullptr, List(ImageRows(u"pic.jpg", u"<images>Easter\\Lily.jpg")),
                 {TFilePath(u" "), TFilePath(FTemp.At16("a")), TFilePath(FTemp.At16("b")),
                  TFilePath(FTemp.At16("c"))});
    EXPECT_EQ(image.FileName().Text(), FTemp.At16("b/pic.jpg"));
    EXPECT_EQ(image.DBFileName(), u"pic.jpg");
    EXPECT_EQ(image.FileHash(), u"H");
    EXPECT_EQ(image.Width(), 640);
    // The packed copy (1 byte) differs from the stored size: it is taken, and needs a refresh.
    EXPECT_EQ(image.FileSize(), 1);
    EXPECT_TRUE(image.NeedsRefresh());
    // No title stored: the imported file's name.
    EXPECT_EQ(image.Title(), u"Lily");
}

TEST_F(ShowResourceRows, WithoutAPackedCopyTheSharedThenTheLibraryThenTheImportedFileIsTaken) {
    ASSERT_TRUE(FTemp.Valid());
    const TFilePath shared = FTokens->FromTokenized(u"<images>shared.jpg");
    const TFilePath imported = FTokens->FromTokenized(u"<images>imported.jpg");
    const TFilePath library = FTokens->FromTokenized(u"<videos>Easter\\lib.jpg");
    TktImageResource image(u"I");
    auto load = [&] {
        auto rows = ImageRows(u"missing.jpg", u"<images>imported.jpg", u"<images>shared.jpg");
        rows.push_back(
            MediaRow({{u"rowid", int64_t{3}}, {u"path", u"<videos>Easter\\"}, {u"filename", u"lib.jpg"}}));
        image.Assign(FTokens, nullptr, List(rows), {TFilePath(FTemp.Path16())});
        return image.FileName();
    };
    // Nothing exists: the imported path, so the element shows an empty picture.
    EXPECT_EQ(load(), imported);
    EXPECT_EQ(image.DBFileName(), u"");
    EXPECT_EQ(image.FileHash(), u"");
    WriteFile(library);
    EXPECT_EQ(load(), library);
    WriteFile(shared);
    EXPECT_EQ(load(), shared);
    EXPECT_EQ(image.SharedFileName(), u"<images>shared.jpg");
}

TEST_F(ShowResourceRows, TheLibraryFormJoinsPathAndFileName) {
    TktVideoResource video(u"V");
    video.Assign(FTokens, nullptr,
                 List({MediaRow({{u"path", u"<videos>Easter"},
                                 {u"filename", u"intro.mp4"},
                                 {u"file_hash", u"F"},
                                 {u"filesize", int64_t{12}},
                                 {u"modified_date", std::monostate()},
                                 {u"usage_type", int64_t{2}},
                                 {u"aspect_type", int64_t{3}},
                                 {u"width", int64_t{1} << 40},
                                 {u"height", int64_t{INT32_MAX}}})}),
                 {});
    EXPECT_EQ(video.OrgFileName(), u"<videos>Easter/intro.mp4");
    EXPECT_EQ(video.FileName(), FTokens->FromTokenized(u"<videos>Easter\\intro.mp4"));
    EXPECT_EQ(video.UsageTypeOrd(), 2);
    EXPECT_EQ(video.AspectRatioOrd(), 3);
    // A size beyond the field's range reads as none.
    EXPECT_EQ(video.Width(), 0);
    EXPECT_EQ(video.Height(), INT32_MAX);
}

TEST_F(ShowResourceRows, ADocumentRowWithoutItsDetailRowRaises) {
    TktImageResource image(u"I");
    EXPECT_EQ(RaisedMessage([&] { image.Assign(FTokens, nullptr, List({ResourceRow()}), {}); }),
              u"TktImageResource.Assign: No specific resource object found in the EntityObjList");
}

// Every hostile stored name is refused with its reason, and never reaches a file outside the
// media folder (one exists next to it, so following the name would find it).
TEST_F(ShowResourceRows, HostileStoredNamesAreRefusedAndNeverLeaveTheMediaFolder) {
    ASSERT_TRUE(FTemp.Valid());
    FTemp.Write("secret.jpg", "outside");
    FTemp.Write("media/sub/inside.jpg", "inside");
    const std::u16string nul(u"pic\0../secret.jpg", 17);
    struct TCase {
        std::u16string Packed, Original, Shared, Expected;
    };
    const std::vector<TCase> cases = {
        {u"../secret.jpg", u"", u"",
         u"The stored packed file name '../secret.jpg' climbs folders with \"..\"."},
        {u"..\\secret.jpg", u"", u"",
         u"The stored packed file name '..\\secret.jpg' climbs folders with \"..\"."},
        {u"sub/../../secret.jpg", u"", u"",
         u"The stored packed file name 'sub/../../secret.jpg' climbs folders with \"..\"."},
        {FTemp.At16("secret.jpg"), u"", u"",
         u"The stored packed file name '" + FTemp.At16("secret.jpg") + u"' is not relative to its folder."},
        {u"\\secret.jpg", u"", u"",
         u"The stored packed file name '\\secret.jpg' is not relative to its folder."},
        {u"C:\\secret.jpg", u"", u"",
         u"The stored packed file name 'C:\\secret.jpg' is not relative to its folder."},
        {nul, u"", u"", u"The stored packed file name holds a NUL character."},
        {u"", nul, u"", u"The stored original file name holds a NUL character."},
        {u"", u"", nul, u"The stored shared file name holds a NUL character."},
        {u"", u"<images>..\\..\\secret.jpg", u"",
         u"The stored original file name '<images>..\\..\\secret.jpg' climbs folders with \"..\"."},
        {u"", u"", FTemp.Path16() + u"/media/../secret.jpg",
         u"The stored shared file name '" + FTemp.Path16() +
             u"/media/../secret.jpg' climbs folders with \"..\"."},
    };
    for (const TCase& c : cases) {
        TktImageResource image(u"I");
        EXPECT_EQ(RaisedMessage([&] {
                      image.Assign(FTokens, nullptr, List(ImageRows(c.Packed, c.Original, c.Shared)),
                                   {TFilePath(FTemp.At16("media"))});
                  }),
                  u"TktImageResource.Assign: " + c.Expected)
            << KTStr::ToUTF8(c.Packed);
        EXPECT_EQ(image.FileName().Text().find(u"secret"), std::u16string::npos) << KTStr::ToUTF8(c.Expected);
    }
    // The library's own file name is held to its folder too.
    TktImageResource image(u"I");
    auto rows = ImageRows(u"missing.jpg");
    rows.push_back(
        MediaRow({{u"rowid", int64_t{3}}, {u"path", FTemp.At16("media")}, {u"filename", u"../secret.jpg"}}));
    EXPECT_EQ(
        RaisedMessage([&] { image.Assign(FTokens, nullptr, List(rows), {TFilePath(FTemp.At16("media"))}); }),
        u"TktImageResource.Assign: The stored library file name '../secret.jpg' climbs folders with \"..\".");
    // An imported path that resolves to no absolute path leaves the picture without a file, rather
    // than one looked for in the current folder.
    image.Assign(FTokens, nullptr, List(ImageRows(u"", u"secret.jpg")), {TFilePath(FTemp.At16("media"))});
    EXPECT_EQ(image.FileName().Text(), u"");
    EXPECT_EQ(image.Title(), u"secret");
    // A packed name in a subfolder that stays inside is found.
    image.Assign(FTokens, nullptr, List(ImageRows(u"sub\\inside.jpg")), {TFilePath(FTemp.At16("media"))});
    EXPECT_EQ(image.FileName().Text(), FTemp.At16("media/sub/inside.jpg"));
    // A row keeps its texts as UTF-8, so an unpaired surrogate arrives as U+FFFD: it names another
    // file, never the one the stored name would have named once converted.
    const std::u16string lone = std::u16string(u"sub/inside") + char16_t(0xD800) + u".jpg";
    image.Assign(FTokens, nullptr, List(ImageRows(lone)), {TFilePath(FTemp.At16("media"))});
    EXPECT_EQ(image.DBFileName(), u"");
    EXPECT_EQ(image.FileName().Text(), u"");
}

TEST_F(ShowResourceRows, TwoPicturesOfTheSameFileShareTheirDataHash) {
    TktImageResource a(u"A"), b(u"B");
    a.SetFileName(TFilePath(u"/m/pic.jpg"));
    b.SetFileName(TFilePath(u"/m/pic.jpg"));
    b.SetTitle(u"other");
    EXPECT_EQ(a.DataHash(), b.DataHash());
    EXPECT_NE(a.ResourceHash(), b.ResourceHash());
    b.SetPrepared(true);
    b.SetFileName(TFilePath(u"/m/other.jpg"));
    EXPECT_FALSE(b.Prepared());
    TktImageResource c(u"C");
    c.Assign(b);
    EXPECT_EQ(c.FileName(), b.FileName());
    c.InvalidateDataHash();
    b.InvalidateDataHash();
    EXPECT_EQ(c.DataHash(), b.DataHash());
}

TEST_F(ShowResourceRows, WritingFillsTheLibraryOrTheDocumentRowAndReadsBackTheSame) {
    std::vector<TCol> metadata = Metadata(u"");
    for (TCol& col : metadata)
        col.Value = u"";
    auto with = [&](std::vector<TCol> Cols) {
        Cols.insert(Cols.end(), metadata.begin(), metadata.end());
        return Cols;
    };
    TktShowResource video(RT::rtVideo, u"V");
    video.SetTitle(u"Intro");
    video.SetTags(u"easter");
    video.SetVendorID(4);
    video.SetRevision(5);
    video.SetLayoutRev(6);
    const auto media = Row(u"media", with({{u"media_uid", u""},
                                           {u"layout_revision", int64_t{0}},
                                           {u"revision", int64_t{0}},
                                           {u"media_type", int64_t{0}},
                                           {u"vendor_id", int64_t{0}}}));
    video.AssignTo(FTokens, nullptr, List({media}), nullptr);
    EXPECT_EQ(media->GetByName(u"media_uid").AsStringOr(u""), u"V");
    EXPECT_EQ(media->GetByName(u"media_type").AsInt64Or(-1), TMediaKindHelper::FixedIndex(TMediaKind::Video));
    TktShowResource read(RT::rtVideo, u"V");
    read.Assign(FTokens, nullptr, List({media}), {});
    EXPECT_EQ(read.Title(), u"Intro");
    EXPECT_EQ(read.Tags(), u"easter");
    EXPECT_EQ(read.VendorID(), 4);
    EXPECT_EQ(read.Revision(), 5);
    EXPECT_EQ(read.LayoutRev(), 6);
    EXPECT_EQ(read.ResourceHash(), video.ResourceHash());

    TktShowResource color(RT::rtColor, u"C");
    color.AssignTo(FTokens, nullptr, List({media}), nullptr);
    EXPECT_EQ(media->GetByName(u"media_type").AsInt64Or(-1), TMediaKindHelper::FixedIndex(TMediaKind::None));

    const auto resource =
        Row(u"resource",
            with({{u"resource_hash", int64_t{0}}, {u"resource_uid", u""}, {u"resource_type", int64_t{0}}}));
    video.AssignTo(FTokens, nullptr, List({media, resource}), nullptr);
    EXPECT_EQ(resource->GetByName(u"resource_uid").AsStringOr(u""), u"V");
    EXPECT_EQ(resource->GetByName(u"resource_type").AsInt64Or(-1), static_cast<int64_t>(RT::rtVideo));
    EXPECT_EQ(static_cast<uint32_t>(resource->GetByName(u"resource_hash").AsInt64Or(0)),
              video.ResourceHash());
    EXPECT_EQ(resource->GetByName(u"title").AsStringOr(u""), u"Intro");
    // Writing what the row already holds leaves it unmodified.
    resource->SetState(TDataObjState::Existing);
    video.AssignTo(FTokens, nullptr, List({media, resource}), nullptr);
    EXPECT_EQ(resource->GetState(), TDataObjState::Existing);
    video.SetTitle(u"Outro");
    video.AssignTo(FTokens, nullptr, List({media, resource}), nullptr);
    EXPECT_EQ(resource->GetState(), TDataObjState::Modified);

    EXPECT_EQ(RaisedMessage([&] { video.AssignTo(FTokens, nullptr, List({Row(u"file", {})}), nullptr); }),
              u"TktShowResource.AssignTo: The rows hold neither a resource nor a media row.");
}

TEST_F(ShowResourceRows, AFoundFileNeedsARefreshOnlyWhenItsSizeOrTimeChanged) {
    ASSERT_TRUE(FTemp.Valid());
    FTemp.Write("m/pic.jpg", "12345"); // the stored size
    // 2024-03-31 12:00:01: file times compare rounded up to two seconds, 12:00:02 here.
    const TInstant stamp = TInstant::FromUTC(TDateTime(45382.5)).IncSeconds(1);
    const timespec times[2] = {stamp.ToFileTime(), stamp.ToFileTime()};
    ASSERT_EQ(utimensat(AT_FDCWD, FTemp.At("m/pic.jpg").c_str(), times, 0), 0);
    struct TCase {
        TInstant Stored;
        bool Refresh;
    };
    for (const TCase& c : {TCase{stamp, false}, TCase{stamp.IncMilliseconds(500), false},
                           TCase{stamp.IncSeconds(3), true}, TCase{stamp.IncHours(-1), true}}) {
        TktImageResource image(u"I");
        image.Assign(FTokens, nullptr, List(ImageRows(u"pic.jpg", u"", u"", {u"modified_date", c.Stored})),
                     {TFilePath(FTemp.At16("m"))});
        EXPECT_EQ(image.NeedsRefresh(), c.Refresh) << c.Stored.Ticks() - stamp.Ticks();
        EXPECT_EQ(image.FileSize(), 5);
        EXPECT_EQ(SameFileDateTime(image.ModifiedDate(), TicksToDateTime(stamp.ToLocalTicks())), 0);
    }
}
