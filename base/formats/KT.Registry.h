#pragma once
// Registry reads with defaults. Linux has no registry: the values live in an INI store, by
// default one file whose path the program sets (SetRegistryFileName) once its settings folder is
// known. A section holds one key, named by its root and path ("HKEY_CURRENT_USER\Software\Tessarine"),
// and its "name=value" lines hold the key's values; "@" names the default (unnamed) value. Names of
// keys and values compare without letter case; numbers are written in decimal ("$" or "0x" for
// hexadecimal), currency with "." as decimal separator, Booleans as numbers (non-zero is True)
// or "True"/"False".
#include "base/core/KT.Disposable.h"
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.TypInfo.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// The run-time library's registry error: a value that is missing or of another type.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
    KT_EXCEPTION_CLASS_NAME(ERegistryException)
};

// Where registry values are read from. Key paths are full paths: the root, "\", the key's path.
class IRegistryStore : public virtual IInterface {
public:
    // The key holds values or has subkeys.
    virtual bool KeyExists(std::u16string_view KeyPath) const = 0;
    // False when the key or the value is missing.
    virtual bool TryReadValue(std::u16string_view KeyPath, std::u16string_view Name,
                              std::u16string& Value) const = 0;
};

// An INI file read anew on every lookup, so that edits by other programs show at once. A file
// that is missing or cannot be read holds no keys.
class TIniRegistryStore : public TDisposable, public IRegistryStore {
public:
    explicit TIniRegistryStore(std::u16string FileName = {});

    std::u16string FileName() const;
    void SetFileName(std::u16string FileName);

    bool KeyExists(std::u16string_view KeyPath) const override;
    bool TryReadValue(std::u16string_view KeyPath, std::u16string_view Name,
                      std::u16string& Value) const override;

private:
    mutable std::mutex FLock;
    std::u16string FFileName;
};

// The process-wide store: a TIniRegistryStore without a file until SetRegistryFileName.
std::shared_ptr<TIniRegistryStore> DefaultRegistryStore();
void SetRegistryFileName(std::u16string FileName);

// The run-time library's registry class, read only. OpenKey with a path that starts with "\"
// opens it below the root, any other path below the open key.
class TktRegistry {
public:
    explicit TktRegistry(std::shared_ptr<IRegistryStore> Store = DefaultRegistryStore());

    // "HKEY_CURRENT_USER" unless changed; changing it closes the open key.
    const std::u16string& RootKey() const noexcept { return FRootKey; }
    void SetRootKey(std::u16string RootKey);
    // The open key's path below the root, without leading "\"; empty when no key is open.
    const std::u16string& CurrentPath() const noexcept { return FCurrentPath; }

    // The store is read only: a missing key is never created, so CanCreate changes nothing.
    bool OpenKey(std::u16string_view Key, bool CanCreate = false);
    bool OpenKeyReadOnly(std::u16string_view Key);
    bool KeyExists(std::u16string_view Key) const;
    void CloseKey();
    // The empty name is the key's default value.
    bool ValueExists(std::u16string_view Name) const;

    // The value of the open key; a missing value or one of another type raises ERegistryException.
    bool ReadBool(std::u16string_view Name) const;
    int32_t ReadInteger(std::u16string_view Name) const;
    std::u16string ReadString(std::u16string_view Name) const;
    TCurrency ReadCurrency(std::u16string_view Name) const;

    // Default when the value does not exist; a value of another type still raises.
    bool ReadBool(std::u16string_view Name, bool Default) const;
    int32_t ReadInteger(std::u16string_view Name, int32_t Default) const;
    std::u16string ReadString(std::u16string_view Name, std::u16string_view Default) const;
    TCurrency ReadCurrency(std::u16string_view Name, TCurrency Default) const;

private:
    std::u16string FullPath(std::u16string_view Key) const;
    bool TryReadText(std::u16string_view Name, std::u16string& Text) const;
    std::u16string ReadText(std::u16string_view Name) const;
    [[noreturn]] static void RaiseInvalidType(std::u16string_view Name);
    static bool BoolOf(std::u16string_view Name, std::u16string_view Text);
    static int32_t IntegerOf(std::u16string_view Name, std::u16string_view Text);
    static TCurrency CurrencyOf(std::u16string_view Name, std::u16string_view Text);

    std::shared_ptr<IRegistryStore> FStore;
    std::u16string FRootKey = u"HKEY_CURRENT_USER";
    std::u16string FCurrentPath;
};
