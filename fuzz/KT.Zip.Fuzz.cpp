// Zip packages from outside, unpacked into a folder of their own. Invariants: progress never
// passes 100; a pass either finishes or leaves the folder as empty as it found it; nothing lands
// outside the folder; the unpacked bytes stay within the declared bound; and what a finished pass
// unpacked, packed again and unpacked once more, is the same tree.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"
#include "base/io/KT.Streams.h"
#include "data/archives/KT.ZipArchive.h"

#include <fcntl.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int64_t MaxUnpacked = int64_t{8} << 20;

// Every file under Folder by its relative path, with its bytes.
std::map<std::string, std::string> TreeOf(const fs::path& Folder, int64_t& Total) {
    std::map<std::string, std::string> tree;
    Total = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Folder)) {
        KT_FUZZ_CHECK(!entry.is_symlink());
        const std::string name = fs::relative(entry.path(), Folder).string();
        if (entry.is_directory()) {
            tree[name + "/"];
            continue;
        }
        KT_FUZZ_CHECK(entry.is_regular_file());
        std::string bytes;
        const KTPosix::TFdGuard file(KTPosix::Open(entry.path().c_str(), O_RDONLY));
        KT_FUZZ_CHECK(file.Get() >= 0 && KTPosix::ReadAll(file.Get(), bytes));
        Total += static_cast<int64_t>(bytes.size());
        tree[name] = std::move(bytes);
    }
    return tree;
}

void Remove(const fs::path& Folder) {
    const KTPosix::TFdGuard parent(KTPosix::Open(Folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY));
    KT_FUZZ_CHECK(parent.Get() >= 0);
    KT_FUZZ_CHECK(KTPosix::RemoveTreeAt(parent.Get(), Folder.filename().string()).empty());
}

// Unpacks Package into Folder (made empty first); false when the pass refused the package.
bool Unpack(const std::shared_ptr<IRandomStream>& Package, const fs::path& Folder) {
    fs::create_directories(Folder);
    auto zip = TktZip::Create();
    if (!zip->Open(Package))
        return false;
    zip->SetBaseDir(KTStr::FromUTF8(Folder.string()));
    zip->SetMaxExtractSize(MaxUnpacked);
    int32_t highest = 0;
    zip->SetOnProgress([&](TktZip&, int32_t Percent, bool&) { highest = std::max(highest, Percent); });
    const bool finished = KTFuzz::Refusable([&] { zip->ExtractFiles(u"*.*"); });
    KT_FUZZ_CHECK(highest <= 100);
    if (!finished)
        KT_FUZZ_CHECK(fs::is_empty(Folder));
    return finished;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const fs::path root = KTStr::ToUTF8(KTFuzz::FreshTempPath("zip"));
    const fs::path first = root / "first", second = root / "second";
    fs::create_directories(root);
    if (Unpack(NewMemoryStream(TBytes(Data, Data + Size)), first)) {
        int64_t total = 0;
        const auto tree = TreeOf(first, total);
        KT_FUZZ_CHECK(total <= MaxUnpacked);
        // Nothing beside the two folders: no name left the one it was unpacked into.
        for (const fs::directory_entry& entry : fs::directory_iterator(root))
            KT_FUZZ_CHECK(entry.path() == first);
        const std::shared_ptr<IMemoryStream> repacked = NewMemoryStream();
        auto zip = TktZip::Create();
        KT_FUZZ_CHECK(zip->Open(repacked));
        zip->SetBaseDir(KTStr::FromUTF8(first.string()));
        zip->AddFilesRecursive(u"*", false);
        zip->CompressFiles();
        zip->Close();
        KT_FUZZ_CHECK(Unpack(repacked, second));
        int64_t again = 0;
        KT_FUZZ_CHECK(TreeOf(second, again) == tree);
    }
    Remove(root);
    return 0;
}
