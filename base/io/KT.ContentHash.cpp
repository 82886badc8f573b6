#include "base/io/KT.ContentHash.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const EVP_MD* DigestOfKind(int32_t Kind) {
    switch (Kind) {
    case HashMD5:
        return EVP_md5();
    case HashSHA1:
        return EVP_sha1();
    case HashSHA256:
        return EVP_sha256();
    default:
        return nullptr;
    }
}

// One running digest; Valid is False once any step of the library failed.
class THasher {
public:
    explicit THasher(const EVP_MD* Digest) : FContext(EVP_MD_CTX_new()) {
        FValid = FContext && EVP_DigestInit_ex(FContext.get(), Digest, nullptr) == 1;
    }
    void Update(const void* Data, size_t Size) {
        if (FValid && Size > 0)
            FValid = EVP_DigestUpdate(FContext.get(), Data, Size) == 1;
    }
    bool Valid() const { return FValid; }
    // The hex digest; empty when a step failed.
    std::u16string Finish() {
        unsigned char bytes[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!FValid || EVP_DigestFinal_ex(FContext.get(), bytes, &length) != 1)
            return {};
        static constexpr char16_t HexDigits[] = u"0123456789abcdef";
        std::u16string hex;
        hex.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            hex += HexDigits[bytes[i] >> 4];
            hex += HexDigits[bytes[i] & 0xF];
        }
        return hex;
    }

private:
    struct TFree {
        void operator()(EVP_MD_CTX* Context) const { EVP_MD_CTX_free(Context); }
    };
    std::unique_ptr<EVP_MD_CTX, TFree> FContext;
    bool FValid = false;
};

int OpenForHashing(std::u16string_view FileName) {
    const int handle = KTPosix::Open(KTStr::ToUTF8(FileName).c_str(), O_RDONLY);
    if (handle < 0) {
        const int error = errno;
        throw TraceRaise(EOSError(error, Format(u"Cannot open file \"%s\". %s",
                                                {std::u16string(FileName), SysErrorMessage(error)})));
    }
    return handle;
}

bool Cancelled(const TFileHashProgress& OnProgress, int64_t Size, int64_t Done) {
    return OnProgress && OnProgress(Size, Done);
}

} // namespace

bool FileHash(int32_t Kind, std::u16string_view FileName, std::u16string& Digest) {
    return FileHashEx(Kind, FileName, Digest, nullptr);
}

bool FileHashEx(int32_t Kind, std::u16string_view FileName, std::u16string& Digest,
                const TFileHashProgress& OnProgress) {
    static constexpr size_t BlockSize = 1048576;
    const KTPosix::TFdGuard file(OpenForHashing(FileName));
    struct stat info {};
    if (fstat(file.Get(), &info) != 0 || info.st_size <= 0)
        return false;
    const EVP_MD* digest = DigestOfKind(Kind);
    if (digest == nullptr)
        return false;
    const int64_t size = info.st_size;
    if (Cancelled(OnProgress, size, 0))
        return false;
    THasher hasher(digest);
    std::vector<unsigned char> block(BlockSize);
    int64_t done = 0;
    for (;;) {
        const ssize_t count = KTPosix::Read(file.Get(), block.data(), block.size());
        if (count < 0 || !hasher.Valid())
            return false;
        if (count == 0)
            break;
        hasher.Update(block.data(), static_cast<size_t>(count));
        done += count;
        if (Cancelled(OnProgress, size, done))
            return false;
    }
    std::u16string hex = hasher.Finish();
    if (hex.empty())
        return false;
    Digest = std::move(hex);
    return true;
}

std::u16string TextHash(int32_t Kind, std::u16string_view Text) {
    const EVP_MD* digest = DigestOfKind(Kind);
    if (digest == nullptr)
        return {};
    const std::string bytes = KTStr::ToUTF8(Text);
    THasher hasher(digest);
    hasher.Update(bytes.data(), bytes.size());
    return hasher.Finish();
}

std::u16string StreamHash(int32_t Kind, std::istream& Stream) {
    const EVP_MD* digest = DigestOfKind(Kind);
    if (digest == nullptr)
        return {};
    THasher hasher(digest);
    char block[4096];
    while (Stream.read(block, sizeof block) || Stream.gcount() > 0) {
        hasher.Update(block, static_cast<size_t>(Stream.gcount()));
        if (Stream.eof())
            break;
    }
    if (Stream.bad() || !Stream.eof())
        return {};
    return hasher.Finish();
}
