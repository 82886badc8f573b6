/*
 * Reads slides, texts and the author from a binary presentation through libgsf and writes a copy
 * with changed show settings. OpenFile keeps the storage and the Current User atom; the main
 * stream is loaded on first need into FSrcDocStream, where later steps move about with TCursor.
 * ReadPersistDirectory must run before PersistOffset can answer, and LoadSlides needs that to find
 * the document and its slides. StripAnimations appends a new edit to a changed copy of the stream
 * and points Current User at it.
 */
#include "powerpoint/readers/CR.PPTReader.h"

#include "base/core/KT.Utf8.h"

#include <gsf/gsf.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>

namespace {

constexpr int32_t HeaderToken = static_cast<int32_t>(0xE391C05F);

// The 8 bytes before every record: the first two hold Version in the low 4 bits and Instance in
// the upper 12, then come Type and Length. First repeats the raw first byte, so 0x0F means Version
// 15 with the low four bits of Instance zero.
struct THeader {
    uint8_t First = 0;
    uint16_t Instance = 0;
    uint8_t Version = 0;
    uint16_t Type = 0;
    uint32_t Length = 0;
    bool IsContainer() const { return First == 0xFF || Version == 0xF; }
};

uint16_t U16(const uint8_t* P) {
    return static_cast<uint16_t>(P[0] | P[1] << 8);
}
uint32_t U32(const uint8_t* P) {
    return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
           static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}
void PutU32(uint8_t* P, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        P[i] = static_cast<uint8_t>(V >> (8 * i));
}

// A bounds-checked reader over a stream held in memory: every read either fits or fails.
class TCursor {
public:
    explicit TCursor(const std::vector<uint8_t>& Bytes) : FBytes(Bytes) {}
    bool Seek(uint64_t Offset) {
        if (Offset > FBytes.size())
            return false;
        FPos = Offset;
        return true;
    }
    uint64_t Pos() const { return FPos; }
    uint64_t Left() const { return FBytes.size() - FPos; }
    // Comparing Count with what is left, not FPos + Count with the size, cannot overflow. On
    // failure the position stays, which RewriteDocument relies on to copy the rest of a cut-off
    // stream.
    const uint8_t* Take(uint64_t Count) {
        if (Count > Left())
            return nullptr;
        const uint8_t* at = FBytes.data() + FPos;
        FPos += Count;
        return at;
    }
    bool Header(THeader& H) {
        const uint8_t* p = Take(8);
        if (p == nullptr)
            return false;
        H.First = p[0];
        H.Version = p[0] & 0x0F;
        H.Instance = static_cast<uint16_t>(U16(p) >> 4);
        H.Type = U16(p + 2);
        H.Length = U32(p + 4);
        return true;
    }
    bool Skip(uint64_t Count) { return Take(Count) != nullptr; }

private:
    const std::vector<uint8_t>& FBytes;
    uint64_t FPos = 0;
};

// The whole of a stream, refused beyond the cap.
bool ReadStream(GsfInput* Input, std::vector<uint8_t>& Bytes) {
    const gsf_off_t size = gsf_input_size(Input);
    if (size < 0 || static_cast<uint64_t>(size) > TktPPTReader::MaxStreamSize)
        return false;
    Bytes.resize(static_cast<size_t>(size));
    return size == 0 || gsf_input_read(Input, static_cast<size_t>(size), Bytes.data()) != nullptr;
}

// libgsf gives a plain stream of a compound file as a GsfInfile too, with -1 children; an empty
// storage has 0.
bool IsStorage(GsfInput* Input) {
    return GSF_IS_INFILE(Input) && gsf_infile_num_children(GSF_INFILE(Input)) >= 0;
}

bool ParseCurrentUser(const std::vector<uint8_t>& Bytes, TppCurrentUserAtom& Atom) {
    // The fields follow an 8-byte header, so offsetToCurrentEdit sits at 8 + 8 = 16, the place
    // StripAnimations patches; the 28-byte minimum also covers that write. Atom may be filled even
    // when the result is false.
    if (Bytes.size() < 28)
        return false;
    const uint8_t* p = Bytes.data() + 8;
    Atom.size = U32(p);
    Atom.magic = static_cast<int32_t>(U32(p + 4));
    Atom.offsetToCurrentEdit = U32(p + 8);
    Atom.lenUserName = U16(p + 12);
    Atom.docFileVersion = U16(p + 14);
    Atom.majorVersion = p[16];
    Atom.minorVersion = p[17];
    return Atom.size == 20 && Atom.magic == HeaderToken && Atom.lenUserName < 256;
}

std::u16string Trimmed(std::u16string_view Text) {
    size_t start = 0, end = Text.size();
    while (start < end && Text[start] <= u' ')
        ++start;
    while (end > start && Text[end - 1] <= u' ')
        --end;
    return std::u16string(Text.substr(start, end - start));
}

// Copies every element of Source into Dest, sub-storages with all they hold; Rewrite may replace
// a top-level stream's bytes. False when an element cannot be read or written.
bool CopyStorage(GsfInfile* Source, GsfOutfile* Dest,
                 const std::function<bool(const std::string&, std::vector<uint8_t>&)>& Rewrite, int Depth) {
    // Bounds the recursion: the top level is 0, storages nested down to 32 are copied, and one
    // deeper fails the whole copy.
    if (Depth > 32)
        return false;
    const int count = gsf_infile_num_children(Source);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(Source, i);
        GsfInput* child = gsf_infile_child_by_index(Source, i);
        if (name == nullptr || child == nullptr) {
            if (child != nullptr)
                g_object_unref(child);
            return false;
        }
        const bool storage = IsStorage(child);
        GsfOutput* out = gsf_outfile_new_child(Dest, name, storage);
        bool ok = out != nullptr;
        if (ok && storage) {
            ok = CopyStorage(GSF_INFILE(child), GSF_OUTFILE(out), nullptr, Depth + 1);
        } else if (ok) {
            std::vector<uint8_t> bytes;
            ok = ReadStream(child, bytes) && (!Rewrite || Rewrite(name, bytes)) &&
                 (bytes.empty() || gsf_output_write(out, bytes.size(), bytes.data()));
        }
        if (out != nullptr) {
            // The close stands before && so that it runs even after a failed write; a failed close
            // also fails the copy.
            ok = gsf_output_close(out) && ok;
            g_object_unref(out);
        }
        g_object_unref(child);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

TktPPTReader::~TktPPTReader() {
    CloseFile();
}

// Drops the storage and what was derived from its stream. The slides, title, author and the three
// other loaded flags stay as they are; OpenFile resets them.
void TktPPTReader::CloseFile() {
    if (FSrcStorage != nullptr)
        g_object_unref(FSrcStorage);
    FSrcStorage = nullptr;
    FSrcDocStream.clear();
    FDocStreamLoaded = false;
    FPerDir.clear();
    FCurrentUserAtom = {};
    FLastUserEditAtom = {};
}

// Returns true once Current User parses; any failure ends with no storage held. The title comes
// from the file name alone, without folder and last extension: /a/show.v2.ppt gives show.v2.
bool TktPPTReader::OpenFile(const std::u16string& FileName) {
    FSlidesLoaded = FPersistDirectoryLoaded = FSlideTextLoaded = false;
    CloseFile();
    FSlides.clear();
    const size_t slash = FileName.rfind(u'/');
    FTitle = FileName.substr(slash == std::u16string::npos ? 0 : slash + 1);
    if (const size_t dot = FTitle.rfind(u'.'); dot != std::u16string::npos)
        FTitle.erase(dot);
    FAuthor.clear();
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(KTStr::ToUTF8(FileName).c_str(), &error);
    if (input == nullptr) {
        g_clear_error(&error);
        return false;
    }
    FSrcStorage = reinterpret_cast<_GsfInfile*>(gsf_infile_msole_new(input, &error));
    g_object_unref(input);
    g_clear_error(&error);
    if (FSrcStorage == nullptr)
        return false;
    ReadAuthor();
    GsfInput* user = gsf_infile_child_by_name(reinterpret_cast<GsfInfile*>(FSrcStorage), "Current User");
    std::vector<uint8_t> bytes;
    const bool read =
        user != nullptr && !IsStorage(user) && gsf_input_size(user) <= 65536 && ReadStream(user, bytes);
    if (user != nullptr)
        g_object_unref(user);
    if (!read || !ParseCurrentUser(bytes, FCurrentUserAtom)) {
        CloseFile();
        return false;
    }
    return true;
}

void TktPPTReader::ReadAuthor() {
    GsfInput* summary =
        gsf_infile_child_by_name(reinterpret_cast<GsfInfile*>(FSrcStorage), "\005SummaryInformation");
    if (summary == nullptr)
        return;
    GsfDocMetaData* meta = gsf_doc_meta_data_new();
    if (GError* error = gsf_doc_meta_data_read_from_msole(meta, summary); error == nullptr) {
        if (GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, GSF_META_NAME_CREATOR))
            if (const GValue* value = gsf_doc_prop_get_val(prop);
                value != nullptr && G_VALUE_HOLDS_STRING(value))
                if (const char* text = g_value_get_string(value))
                    FAuthor = KTStr::FromUTF8(text);
    } else {
        g_error_free(error);
    }
    g_object_unref(meta);
    g_object_unref(summary);
}

// Loads the main stream once; after a failure the flag stays false and the next call tries again.
bool TktPPTReader::LoadDocStream() {
    if (FDocStreamLoaded)
        return true;
    if (FSrcStorage == nullptr)
        return false;
    GsfInput* doc =
        gsf_infile_child_by_name(reinterpret_cast<GsfInfile*>(FSrcStorage), "PowerPoint Document");
    if (doc == nullptr)
        return false;
    FDocStreamLoaded = !IsStorage(doc) && ReadStream(doc, FSrcDocStream);
    g_object_unref(doc);
    return FDocStreamLoaded;
}

// Gives an all-zero atom when the record is not of type 4085 with 28 bytes or runs past the end.
// Its offsetLastEdit of 0 then ends the walk in ReadPersistDirectory.
TppUserEditAtom TktPPTReader::ReadUserEditAtom(uint32_t Offset) const {
    TppUserEditAtom atom;
    TCursor cursor(FSrcDocStream);
    THeader header;
    if (!cursor.Seek(Offset) || !cursor.Header(header) || header.Type != 4085 || header.Length != 28)
        return atom;
    const uint8_t* p = cursor.Take(28);
    if (p == nullptr)
        return atom;
    atom.lastSlideID = static_cast<int32_t>(U32(p));
    atom.version = U32(p + 4);
    atom.offsetLastEdit = U32(p + 8);
    atom.offsetPersistDir = U32(p + 12);
    atom.documentRef = U32(p + 16);
    atom.maxPersistWritten = U32(p + 20);
    atom.lastViewType = static_cast<int16_t>(U16(p + 24));
    return atom;
}

// Follows offsetLastEdit from the newest edit back to the oldest and appends one table for each
// readable directory, so FPerDir runs from new to old and PersistOffset can take the first match.
void TktPPTReader::ReadPersistDirectory() {
    if (FPersistDirectoryLoaded || !LoadDocStream())
        return;
    FPerDir.clear();
    std::set<uint32_t> visited;
    bool first = true;
    // Each edit once: a chain that leads back to an edit already read ends here.
    for (uint32_t offset = FCurrentUserAtom.offsetToCurrentEdit;
         offset != 0 && visited.insert(offset).second;) {
        const TppUserEditAtom edit = ReadUserEditAtom(offset);
        if (first)
            FLastUserEditAtom = edit;
        first = false;
        TCursor cursor(FSrcDocStream);
        THeader header;
        if (cursor.Seek(edit.offsetPersistDir) && cursor.Header(header) && header.First != 0xFF &&
            header.Type == 6002 && header.Length <= cursor.Left()) {
            TPerDirItem item;
            for (uint32_t i = 0; i < header.Length / 4; ++i)
                item.Table.push_back(U32(cursor.Take(4)));
            FPerDir.push_back(std::move(item));
        }
        offset = edit.offsetLastEdit;
    }
    FPersistDirectoryLoaded = true;
}

// Each run in a table is one word, first id in the low 20 bits and count in the upper 12, followed
// by that many offsets. 0x00300005 covers ids 5 to 7, and id 6 is read from the second word after
// it.
uint32_t TktPPTReader::PersistOffset(uint32_t PersistID) const {
    for (const TPerDirItem& dir : FPerDir) {
        size_t i = 0;
        while (i < dir.Table.size()) {
            const uint32_t firstId = dir.Table[i] & 0xFFFFF;
            const uint32_t count = dir.Table[i] >> 20;
            if (PersistID >= firstId && PersistID - firstId < count) {
                const size_t at = i + 1 + (PersistID - firstId);
                return at < dir.Table.size() ? dir.Table[at] : NoOffset;
            }
            i += count + 1;
        }
    }
    return NoOffset;
}

// Walks the document's records as one flat list: containers of type 1000 and the slide list are
// entered by reading on after their header, while records of no interest are passed over whole. It
// sets the size and appends to FSlides, which LoadSlides has emptied.
void TktPPTReader::ReadDocument(uint32_t Offset) {
    FWidth = FHeight = 0;
    TCursor cursor(FSrcDocStream);
    THeader container;
    if (!cursor.Seek(Offset) || !cursor.Header(container))
        return;
    uint64_t consumed = 0;
    THeader h;
    while (consumed < container.Length && cursor.Header(h)) {
        consumed += 8;
        if (h.Type == 1001) {
            const uint8_t* p = cursor.Take(40);
            if (p == nullptr)
                return;
            FWidth = static_cast<int32_t>(U32(p));
            FHeight = static_cast<int32_t>(U32(p + 4));
            consumed += 40;
            if (h.Length > 40 && !cursor.Skip(h.Length - 40))
                return;
        } else if (h.Type == 1000 || (h.Type == 4080 && h.First == 0x0F)) {
            // Just the 8 bytes of the header were counted, since the records inside are counted
            // one by one. The 0x0F test lets in a 4080 container whose Instance has low bits 0;
            // the others are passed over with their contents.
            continue;
        } else if (h.Type == 1011) {
            const uint8_t* p = h.Length == 20 ? cursor.Take(20) : nullptr;
            if (p == nullptr)
                return; // a persist atom of another size ends the list
            auto slide = std::make_unique<TktPPSlide>();
            slide->Reference = U32(p);
            slide->ID = static_cast<int32_t>(U32(p + 12));
            FSlides.push_back(std::move(slide));
            consumed += 20;
        } else {
            if (!cursor.Skip(h.Length))
                return;
            consumed += h.Length;
        }
    }
}

// Order matters: the directory turns the newest edit's documentRef into the document's offset,
// ReadDocument then lists the slides, and their references give the hidden flags. Without a
// document the list is empty and still counts as loaded.
void TktPPTReader::LoadSlides() {
    if (FSlidesLoaded || !LoadDocStream())
        return;
    FSlides.clear();
    ReadPersistDirectory();
    const uint32_t offset = PersistOffset(FLastUserEditAtom.documentRef);
    if (offset != NoOffset)
        ReadDocument(offset);
    for (const auto& slide : FSlides)
        slide->Hidden = IsSlideHidden(slide->Reference);
    FSlidesLoaded = true;
}

// Byte 10 of the 1017 record carries the flag in bit 0x04. A missing id gives NoOffset, which lies
// beyond MaxStreamSize, so Seek fails and the slide counts as visible; so does one without the
// record.
bool TktPPTReader::IsSlideHidden(uint32_t PersistID) const {
    TCursor cursor(FSrcDocStream);
    THeader slide;
    if (!cursor.Seek(PersistOffset(PersistID)) || !cursor.Header(slide) || slide.Type != 1006)
        return false;
    uint64_t consumed = 0;
    THeader child;
    while (consumed < slide.Length && cursor.Header(child)) {
        if (child.Type == 1017) {
            const uint8_t* p = cursor.Take(16);
            return p != nullptr && (p[10] & 0x04) != 0;
        }
        if (!cursor.Skip(child.Length))
            return false;
        consumed += uint64_t{child.Length} + 8;
    }
    return false;
}

// Collects text from the slide's own container, going into nested containers by counting just
// their header. Type 4000 holds UTF-16 and 4008 one byte per character; each such record becomes a
// line, in stream order.
void TktPPTReader::LoadSlideText() {
    if (FSlideTextLoaded || !LoadDocStream())
        return;
    LoadSlides();
    for (const auto& slide : FSlides) {
        slide->Text.clear();
        TCursor cursor(FSrcDocStream);
        THeader container;
        if (!cursor.Seek(PersistOffset(slide->Reference)) || !cursor.Header(container))
            continue;
        std::u16string text;
        uint64_t consumed = 0;
        THeader h;
        while (consumed < container.Length && cursor.Header(h)) {
            if (h.IsContainer()) {
                consumed += 8;
                continue;
            }
            const uint8_t* body = cursor.Take(h.Length);
            if (body == nullptr)
                break;
            if (h.Type == 4000) {
                for (uint32_t i = 0; i + 1 < h.Length; i += 2) // an odd last byte is dropped
                    text += static_cast<char16_t>(U16(body + i));
                text += u"\r\n";
            } else if (h.Type == 4008) {
                text +=
                    KTStr::FromWindows1252(std::string_view(reinterpret_cast<const char*>(body), h.Length));
                text += u"\r\n";
            }
            consumed += uint64_t{h.Length} + 8;
        }
        slide->Text = Trimmed(text);
    }
    FSlideTextLoaded = true;
}

// Builds the new main stream from the changed old bytes, a second document container, a one-entry
// persist directory and a user edit. Old records keep their offsets, so the older directories stay
// valid and just the document's id moves to the new container.
std::vector<uint8_t> TktPPTReader::RewriteDocument() const {
    const std::vector<uint8_t>& s = FSrcDocStream;
    std::vector<uint8_t> d;
    TCursor cursor(s);
    THeader h;
    // Copy pass: same length and layout, the slides' show info neutralised.
    while (true) {
        const uint64_t at = cursor.Pos();
        if (!cursor.Header(h))
            break;
        d.insert(d.end(), s.begin() + at, s.begin() + at + 8);
        // Headers of these containers are copied alone, so the loop goes on with their children
        // and meets the 1017 records inside slides; other records are copied in one piece.
        if (h.Type == 1000 || h.Type == 1006)
            continue;
        const uint8_t* body = cursor.Take(h.Length);
        if (body == nullptr) {
            d.insert(d.end(), s.begin() + cursor.Pos(), s.end());
            break;
        }
        const size_t start = d.size();
        d.insert(d.end(), body, body + h.Length);
        if (h.Type == 1017 && h.Length >= 12) {
            // Byte 10 becomes 1, so the 0x04 bit tested by IsSlideHidden is gone and hidden slides
            // count as visible in the copy.
            std::memset(&d[start], 0, 8);
            d[start + 8] = 2;
            d[start + 9] = 0;
            d[start + 10] = 1;
            d[start + 11] = 0;
        }
    }
    // A new document container at the end.
    const uint32_t docOffset = PersistOffset(FLastUserEditAtom.documentRef);
    TCursor doc(s);
    if (docOffset == NoOffset || !doc.Seek(docOffset))
        return d;
    bool seenDocInfo = false;
    uint64_t newContainer = d.size();
    std::vector<uint8_t> endHeader;
    while (true) {
        const uint64_t at = doc.Pos();
        if (!doc.Header(h))
            break;
        const uint8_t* rawHeader = s.data() + at;
        // The end record arrived without a 1025 record before it: its header is held back so that
        // one can be put in front.
        if (h.Type == 1002 && !seenDocInfo) {
            endHeader.assign(rawHeader, rawHeader + 8);
            break;
        }
        if (h.Type == 1000)
            newContainer = d.size();
        d.insert(d.end(), rawHeader, rawHeader + 8);
        if (h.Type == 1000)
            continue;
        const uint8_t* body = doc.Take(h.Length);
        if (body == nullptr)
            break;
        const size_t start = d.size();
        d.insert(d.end(), body, body + h.Length);
        if (h.Type == 1025) {
            seenDocInfo = true;
            if (h.Length > 76)
                d[start + 76] = 2;
        }
    }
    if (!seenDocInfo && !endHeader.empty()) {
        // Type 0x0401 is 1025 with 80 bytes of data, 88 with the header. The end header was
        // already part of the container's length, so adding 88 is enough; byte 76 gets the same 2
        // as in a record that was found.
        uint8_t info[88] = {0x01, 0x00, 0x01, 0x04, 80, 0, 0, 0};
        info[8 + 3] = 1;
        PutU32(info + 8 + 4, 0x7FFFFFFF);
        info[8 + 76] = 2;
        d.insert(d.end(), info, info + 88);
        d.insert(d.end(), endHeader.begin(), endHeader.end());
        if (newContainer + 8 <= d.size())
            PutU32(&d[newContainer + 4], U32(&d[newContainer + 4]) + 88);
    }
    const uint32_t dirOffset = static_cast<uint32_t>(d.size());
    // Type 0x1772 is 6002. 0x100000 puts a count of 1 in the upper 12 bits, so the entry reads as
    // one id, documentRef, followed by its offset, just as PersistOffset takes it apart.
    uint8_t dir[16] = {0, 0, 0x72, 0x17, 8, 0, 0, 0};
    PutU32(dir + 8, 0x100000 + FLastUserEditAtom.documentRef);
    PutU32(dir + 12, static_cast<uint32_t>(newContainer));
    d.insert(d.end(), dir, dir + 16);
    // Type 0x0FF5 is 4085, the record ReadUserEditAtom expects. Its offsetLastEdit names the
    // former newest edit, which keeps the older directories reachable for the other ids.
    uint8_t edit[36] = {0, 0, 0xF5, 0x0F, 28, 0, 0, 0};
    PutU32(edit + 8, static_cast<uint32_t>(FLastUserEditAtom.lastSlideID));
    PutU32(edit + 12, FLastUserEditAtom.version);
    PutU32(edit + 16, FCurrentUserAtom.offsetToCurrentEdit);
    PutU32(edit + 20, dirOffset);
    PutU32(edit + 24, FLastUserEditAtom.documentRef);
    PutU32(edit + 28, FLastUserEditAtom.maxPersistWritten);
    edit[32] = static_cast<uint8_t>(FLastUserEditAtom.lastViewType);
    edit[33] = static_cast<uint8_t>(static_cast<uint16_t>(FLastUserEditAtom.lastViewType) >> 8);
    // The edit must stay last: StripAnimations takes its offset as the size minus 36, which is 8 +
    // 28.
    d.insert(d.end(), edit, edit + 36);
    return d;
}

// Gives the caller no result. The old file at the output path is removed before anything is
// checked, so a call without an open storage still deletes it.
void TktPPTReader::StripAnimations(const std::u16string& OutputFileName) {
    const std::string output = KTStr::ToUTF8(OutputFileName);
    ::unlink(output.c_str());
    if (FSrcStorage == nullptr)
        return;
    ReadPersistDirectory();
    LoadSlides();
    if (!LoadDocStream())
        return;
    std::vector<uint8_t> document = RewriteDocument();
    const uint32_t newEdit = static_cast<uint32_t>(document.size() - 36);
    GError* error = nullptr;
    GsfOutput* file = gsf_output_stdio_new(output.c_str(), &error);
    g_clear_error(&error);
    if (file == nullptr)
        return;
    GsfOutfile* storage = gsf_outfile_msole_new(file);
    g_object_unref(file);
    // Two streams are replaced on the way and must match: the new main stream and, in Current
    // User, the offset of its last edit. The rest is copied as read.
    const bool copied = CopyStorage(
        reinterpret_cast<GsfInfile*>(FSrcStorage), storage,
        [&](const std::string& Name, std::vector<uint8_t>& Bytes) {
            if (Name == "PowerPoint Document") {
                Bytes = document;
            } else if (Name == "Current User") {
                TppCurrentUserAtom atom;
                if (!ParseCurrentUser(Bytes, atom))
                    return false;
                PutU32(&Bytes[16], newEdit);
            }
            return true;
        },
        0);
    // Closing writes out the storage, so its result counts as much as the copy; if either fails
    // the partial file is removed.
    const bool closed = gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
    if (!copied || !closed)
        ::unlink(output.c_str());
}
