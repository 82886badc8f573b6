#pragma once
// A profile: the opened object built from a profile reference. It owns the profile's folder
// layout, its token map and its lock; opening registers this program in the profile's lock files
// (see CR.ProfileLock.h).
#include "base/core/KT.Disposable.h"
#include "base/core/KT.FilePath.h"
#include "base/core/KT.TypInfo.h"
#include "base/profile/CR.ProfileLock.h"
#include "base/profile/CR.ProfilePaths.h"
#include "base/profile/CR.TokenPath.h"
#include "base/profile/CR.UniqueID.h"

#include <cstdint>
#include <memory>
#include <string>

struct TProfileData {
    TcrUId Uid;
    TFileSeg NameStem; // the profile's name: its reference file's name without extension
    TFilePath DataRoot;
    TFileSeg Options; // the option set used with this profile
};

enum class TProfileOpenResult : uint8_t { Success, NoDataRoot, NoOptions, AccessDenied, Locked };
KT_ENUM_INFO("CR.Profile", TProfileOpenResult, Success, NoDataRoot, NoOptions, AccessDenied, Locked)

// How long opening waits for the profile's gate and a client slot.
inline constexpr int32_t ProfileOpenTimeoutMS = 5000;

class IProfile : public virtual IDisposable {
public:
    virtual std::u16string GetName() = 0;
    virtual TcrUId GetUid() = 0;
    // Valid as long as the profile lives.
    virtual PcrProfilePaths GetPaths() = 0;
    virtual std::shared_ptr<ITokenMap> GetTokens() = 0;
    // Made on first use.
    virtual std::shared_ptr<IProfileLock> GetLock() = 0;
    // Registered in the profile's lock files.
    virtual bool GetIsOpen() = 0;
    // Makes the profile's folders and registers; fails (without raising) for a blank data root,
    // a missing or unusable options name, a data root this process may not use, or a lock that
    // cannot be had (LockError then tells which).
    virtual TProfileOpenResult TryOpen(TProfileLockError& LockError) = 0;
    virtual bool TryOpen() = 0;
    // Unregisters; the profile can be opened again.
    virtual void Close() = 0;
};

class TProfile : public TDisposable, public IProfile {
public:
    explicit TProfile(const TProfileData& Data);

    std::u16string GetName() override { return FData.NameStem.Value; }
    TcrUId GetUid() override { return FData.Uid; }
    PcrProfilePaths GetPaths() override { return &FPaths; }
    std::shared_ptr<ITokenMap> GetTokens() override { return FPaths.Tokens(); }
    std::shared_ptr<IProfileLock> GetLock() override;
    bool GetIsOpen() override;
    TProfileOpenResult TryOpen(TProfileLockError& LockError) override;
    bool TryOpen() override;
    void Close() override;

    const TFilePath& GetDataRoot() const noexcept { return FData.DataRoot; }
    const TFileSeg& GetOptions() const noexcept { return FData.Options; }

protected:
    // Closes the profile and drops the lock.
    void DoDispose() override;

private:
    const TProfileData FData;
    TcrProfilePaths FPaths;
    std::shared_ptr<IProfileLock> FLock;
};

std::shared_ptr<IProfile> NewProfile(const TProfileData& Data);

// Whether Name can name an option set or a profile: a valid file name (KT.FileDirUtils.h) other
// than "." and "..", so that the folder or file named after it stays where it belongs.
bool IsProfileItemName(std::u16string_view Name);
