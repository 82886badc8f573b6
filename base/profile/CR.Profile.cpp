/*
 * Opens and closes a profile: it checks the profile's data, makes its folders and then registers
 * in its lock files. The lock object is made on first use and kept across Close, so a profile can
 * be opened again with the same one until it is disposed.
 */
#include "base/profile/CR.Profile.h"

#include "base/core/KT.CharSet.h"
#include "base/core/KT.Str.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.FileSecurity.h"

TProfile::TProfile(const TProfileData& Data) : FData(Data) {
    FPaths.Init(FData.DataRoot, FData.Options);
}

std::shared_ptr<IProfileLock> TProfile::GetLock() {
    if (!FLock)
        FLock = NewProfileLock(FPaths);
    return FLock;
}

// Asks without making the lock: a profile that was never opened has none and counts as closed.
bool TProfile::GetIsOpen() {
    return FLock && FLock->GetIsRegistered();
}

TProfileOpenResult TProfile::TryOpen(TProfileLockError& LockError) {
    LockError = TProfileLockError::None;
    const std::u16string& root = FData.DataRoot.Text();
    if (AllCharsIn(root, CharSetWhitespace()))
        return TProfileOpenResult::NoDataRoot;
    // The options name comes from a reference file: one that would lead out of the profile's
    // folders counts as missing.
    if (!IsProfileItemName(FData.Options.Value))
        return TProfileOpenResult::NoOptions;
    // The root has to exist before rights can be granted on it and tested. The grant's outcome is
    // not looked at; the access test below decides.
    ForceDirectories(root);
    GrantFileAccess(root, TFileTrustee::Users, AllFileAccessRights);
    if (!HasFileAccess(root, {TFileAccessRight::Read, TFileAccessRight::Write, TFileAccessRight::Execute}))
        return TProfileOpenResult::AccessDenied;
    ForceDirectories((FData.DataRoot / TFilePath(FData.Options)).Text());
    // Folders come before registering, because the lock files are kept in a folder of the profile.
    FPaths.Materialize();
    return GetLock()->TryRegister(LockError, ProfileOpenTimeoutMS) ? TProfileOpenResult::Success
                                                                   : TProfileOpenResult::Locked;
}

bool TProfile::TryOpen() {
    TProfileLockError error;
    return TryOpen(error) == TProfileOpenResult::Success;
}

void TProfile::Close() {
    if (FLock)
        FLock->Unregister();
}

void TProfile::DoDispose() {
    Close();
    FLock.reset();
    TDisposable::DoDispose();
}

std::shared_ptr<IProfile> NewProfile(const TProfileData& Data) {
    return KT::MakeShared<TProfile>(Data);
}

bool IsProfileItemName(std::u16string_view Name) {
    return IsValidFileName(Name) && Name != u"." && Name != u".." && !AllCharsIn(Name, CharSetWhitespace());
}
