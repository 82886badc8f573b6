#pragma once
// A temporary folder made for one test and removed with everything in it afterwards.
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TTestTempFolder {
public:
    TTestTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kt-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            FFolder = pattern;
    }
    ~TTestTempFolder() {
        if (FFolder.empty())
            return;
        std::error_code ignored;
        // Give back the rights a test took away, or removal fails.
        for (auto it = std::filesystem::recursive_directory_iterator(FFolder, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (!it->is_symlink(ignored))
                chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(FFolder, ignored);
    }
    TTestTempFolder(const TTestTempFolder&) = delete;
    TTestTempFolder& operator=(const TTestTempFolder&) = delete;

    bool Valid() const { return !FFolder.empty(); }
    // The folder without a trailing "/".
    const std::string& Path() const { return FFolder; }
    std::u16string Path16() const { return KTStr::FromUTF8(FFolder); }
    std::string At(const std::string& Name) const { return FFolder + "/" + Name; }
    std::u16string At16(const std::string& Name) const { return KTStr::FromUTF8(At(Name)); }

    // Writes a file, creating its folders.
    void Write(const std::string& Name, const std::string& Data) const {
        const std::filesystem::path path = At(Name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << Data;
    }
    void MakeFolder(const std::string& Name) const { std::filesystem::create_directories(At(Name)); }
    std::string Read(const std::string& Name) const {
        std::ifstream in(At(Name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& Name) const {
        struct stat info {};
        return lstat(At(Name).c_str(), &info) == 0;
    }

private:
    std::string FFolder;
};

// Fixture base for tests that work on files named by their full paths inside a temporary folder.
class TTempFolderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FTemp.Valid()); }

    std::string At(const std::string& Name) const { return FFolder + "/" + Name; }
    std::u16string At16(const std::string& Name) const { return KTStr::FromUTF8(At(Name)); }
    static void Write(const std::string& Path, const std::string& Data) { std::ofstream(Path) << Data; }
    static std::string Read(const std::string& Path) {
        std::ifstream in(Path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t EntryCount() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(FFolder), {}));
    }

    TTestTempFolder FTemp;
    const std::string FFolder = FTemp.Path();
};
