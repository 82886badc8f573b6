#pragma once
// The resource kinds the show model knows now: text as a text resource, pictures and videos as
// file-backed resources, every other kind as a plain show resource until its own layer brings a
// class of its own.
#include "base/core/KT.FilePath.h"
#include "base/core/KT.TypInfo.h"
#include "presentation/elements/CR.ShowResources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TktShowResourceKinds;

// A picture file; the base of the other file-backed kinds. It keeps the file as found on this
// computer (FileName), as it was imported (OrgFileName, a stored token path), as packed into a
// presentation document (DBFileName, relative to the media folders) and as shared (a token path).
// Stored names are outside input: loading refuses a NUL or an unpaired surrogate in any of them,
// and a packed or library file name that is absolute or climbs out with "..".
class TktImageResource : public TktShowResource {
public:
    explicit TktImageResource(std::u16string AUID, TktShowResourceType AType = TktShowResourceType::rtImage)
        : TktShowResource(AType, std::move(AUID)) {}
    using TktShowResource::Assign;

    TFilePath FileName() const;
    // A new file leaves the resource unprepared.
    void SetFileName(const TFilePath& Value);
    std::u16string OrgFileName() const;
    // Both change what the resource is: both hashes are computed again.
    void SetOrgFileName(const std::u16string& Value);
    std::u16string FileHash() const;
    void SetFileHash(const std::u16string& Value);
    std::u16string DBFileName() const;
    std::u16string SharedFileName() const;
    int64_t FileSize() const;
    // Local time, as the file's time stamp reads here.
    TDateTime ModifiedDate() const;
    // The date rounded up to the next 2-second step, as file times of FAT volumes compare.
    TDateTime ModifiedDateNormalized() const;
    int32_t AspectRatioOrd() const;
    int32_t UsageTypeOrd() const;
    // The stored picture size.
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();
    int32_t Width() { return GetWidth(); }
    int32_t Height() { return GetHeight(); }

    // Copies the file's identity and picture settings besides the metadata (not the packed name).
    void Assign(const TktShowResource& Src) override;
    // Reads the file's rows of a presentation document (the resource's detail row and its "file"
    // row) or of the media library, and finds the file: a packed copy in the first media folder
    // that holds it, else the shared copy, else the library's file, else the imported path. A
    // found file that changed since it was stored marks the resource as needing a refresh.
    void Assign(const std::shared_ptr<ITokenMap>& Tokens, const std::shared_ptr<IDataSource>& DB,
                const std::shared_ptr<IEntityObjList>& Src, const std::vector<TFilePath>& MediaDirs) override;
    void UpdateResourceHash(uint32_t& Hash) override;
    void UpdateDataHash(uint32_t& Hash) override;

private:
    void SetIdentityText(std::u16string& Field, const std::u16string& Value);
    void AssignDocumentRows(const std::shared_ptr<ITokenMap>& Tokens, IEntityObjList& Src,
                            const std::vector<TFilePath>& MediaDirs);
    void AssignMediaRow(const std::shared_ptr<ITokenMap>& Tokens, IEntityObj& Media);
    void FoldFile(uint32_t& Hash, bool MarkEmptyName);
    // A found file whose size or time stamp differs from the stored ones gives its own, and the
    // resource needs a refresh.
    void CheckFoundFile();

    TFilePath FFileName;
    std::u16string FOrgFileName;
    std::u16string FDBFileName;
    std::u16string FSharedFileName;
    int32_t FAspectRatio = 0;
    std::u16string FFileHash;
    int64_t FFileSize = 0;
    TDateTime FModifiedDate;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FUsageType = 0;
};

// A video file (or a DVD title, which has no file); its playback settings come with the media
// player's layer.
class TktVideoResource : public TktImageResource {
public:
    explicit TktVideoResource(std::u16string AUID, TktShowResourceType AType = TktShowResourceType::rtVideo)
        : TktImageResource(std::move(AUID), AType) {}
};

// Every kind with its factory, ready to be installed as the service TktShowResourceKinds.
std::shared_ptr<TktShowResourceKinds> NewShowResourceKinds();
// Installs NewShowResourceKinds() as the service TktShowResourceKinds, in place of any installed
// one. Start-up installs the kinds itself; the tests and benchmarks that make resources call this.
void RegisterShowResourceKinds();
