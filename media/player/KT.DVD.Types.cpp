/*
 * Turns a resume bookmark into its raw bytes and back by plain memory copies, so the packed layout
 * is the stored format. Writing copies both magic words as they stand; reading accepts a record
 * only when both match.
 */
#include "media/player/KT.DVD.Types.h"

#include <bit>
#include <cstring>

// The stored bytes are the record's memory as the navigation of a little-endian machine wrote it.
static_assert(std::endian::native == std::endian::little, "bookmark bytes are the little-endian record");

std::shared_ptr<IMemoryStream> TktDVD_VM_Bookmark::CreateStream(const TktDVD_VM_Bookmark& Bookmark) {
    TBytes Bytes(sizeof(TktDVD_VM_Bookmark));
    std::memcpy(Bytes.data(), &Bookmark, Bytes.size());
    return NewMemoryStream(std::move(Bytes));
}

bool TktDVD_VM_Bookmark::ReadFromStream(TktDVD_VM_Bookmark& Bookmark, IInStream* Stream) {
    std::memset(static_cast<void*>(&Bookmark), 0, sizeof(Bookmark));
    if (!Stream)
        return false;
    uint8_t Bytes[sizeof(TktDVD_VM_Bookmark)];
    if (Stream->ReadFull(Bytes, sizeof(Bytes)) != static_cast<int64_t>(sizeof(Bytes)))
        return false;
    // Checked in a local copy, so Bookmark stays zeroed unless both magic words match.
    TktDVD_VM_Bookmark Read;
    std::memcpy(static_cast<void*>(&Read), Bytes, sizeof(Bytes));
    if (Read.Magic != StartMagic || Read.Tail != EndMagic)
        return false;
    Bookmark = Read;
    return true;
}
