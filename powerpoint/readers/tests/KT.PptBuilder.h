/*
 * Builds small PowerPoint binary files byte by byte and reads compound files back, so tests can
 * compare streams. Document assembles records into one stream and notes where its last edit record
 * starts; CurrentUser takes such an offset for a stream of its own. Write stores named streams in
 * a compound file through libgsf, and ReadAll returns them under the same "Dir/Name" paths.
 * Offsets are positions in the finished stream, so records have to be appended in a fixed order
 * and measured before each append.
 */
#pragma once
// Binary .ppt files made by tests: records built by hand, stored through libgsf's writer.
#include <gsf/gsf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace KTPptBuilder {

using TBytes = std::vector<uint8_t>;

// Low byte first, whatever the host's byte order: 0x03F4 is stored as F4 03.
inline void U16(TBytes& B, uint16_t V) {
    B.push_back(static_cast<uint8_t>(V));
    B.push_back(static_cast<uint8_t>(V >> 8));
}
inline void U32(TBytes& B, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}
// One record: version/instance word, type, length, body.
inline TBytes Record(uint16_t Type, const TBytes& Body, bool Container = false, uint16_t Instance = 0) {
    // The low four bits of the first word are 0xF for a container and the instance sits above
    // them. The length counts the body without the 8-byte header, so Record(1002, {}) is 8 bytes
    // long and states 0.
    TBytes r;
    U16(r, static_cast<uint16_t>((Instance << 4) | (Container ? 0xF : 0)));
    U16(r, Type);
    U32(r, static_cast<uint32_t>(Body.size()));
    r.insert(r.end(), Body.begin(), Body.end());
    return r;
}
inline TBytes Cat(std::initializer_list<TBytes> Parts) {
    TBytes all;
    for (const TBytes& part : Parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
// Stores two bytes per UTF-16 unit, so a character outside the basic plane takes four. ByteText
// uses another record type with one byte per character.
inline TBytes Utf16Text(const std::u16string& Text) {
    TBytes b;
    for (const char16_t c : Text)
        U16(b, c);
    return Record(4000, b);
}
inline TBytes ByteText(const std::string& Text) {
    return Record(4008, TBytes(Text.begin(), Text.end()));
}
inline TBytes SlideInfo(bool Hidden) {
    TBytes b(16, 0);
    b[0] = 0x88; // a slide time, cleared by the stripped copy
    // Bit 0x04 of byte 10 is the hidden flag.
    b[10] = Hidden ? 0x04 : 0x00;
    return Record(1017, b);
}
inline TBytes CurrentUser(uint32_t OffsetToCurrentEdit, uint32_t Token = 0xE391C05F) {
    TBytes body;
    U32(body, 20);
    U32(body, Token);
    U32(body, OffsetToCurrentEdit);
    U16(body, 4);
    U16(body, 0x03F4);
    body.push_back(3);
    body.push_back(0);
    U16(body, 0);
    TBytes r = Record(4086, body);
    // The name is appended after Record has written the header, so the stated length stays at the
    // 20 bytes of the body.
    r.insert(r.end(), {'u', 's', 'e', 'r'});
    return r;
}
inline TBytes UserEdit(uint32_t LastEdit, uint32_t PersistDir, uint32_t DocumentRef) {
    TBytes b;
    U32(b, 256);
    U32(b, 0);
    U32(b, LastEdit);
    U32(b, PersistDir);
    U32(b, DocumentRef);
    U32(b, 10);
    U16(b, 1);
    U16(b, 0);
    return Record(4085, b);
}
// One word packs the number of offsets above bit 20 and the first id below it; the offsets then
// belong to consecutive ids. Three offsets from id 1 give 0x00300001. FirstId must fit into 20
// bits and the count into 12.
inline TBytes PersistDir(uint32_t FirstId, const std::vector<uint32_t>& Offsets) {
    TBytes b;
    U32(b, (static_cast<uint32_t>(Offsets.size()) << 20) | FirstId);
    for (const uint32_t offset : Offsets)
        U32(b, offset);
    return Record(6002, b);
}

struct TSlide {
    bool Hidden = false;
    // Finished text records, such as those from Utf16Text or ByteText, joined with Cat if there
    // are several.
    TBytes Texts;
};

// A document of one edit: document container (persist id 1), slides (persist ids 2...).
struct TDocument {
    TBytes Stream;
    // Offset of the edit record within Stream, the value CurrentUser expects.
    uint32_t CurrentEdit = 0;
};

// Without slides the document container takes 72 bytes: its header of 8, the atom of 48, an empty
// list of 8 and the end record of 8. The persist directory then starts at 72 and, being 16 bytes
// long, puts CurrentEdit at 88.
inline TDocument Document(const std::vector<TSlide>& Slides, bool WithDocInfo = false) {
    TBytes list;
    for (size_t i = 0; i < Slides.size(); ++i) {
        TBytes persist;
        // Persist id 1 belongs to the document container, so slide i gets i + 2. This must agree
        // with the order of offsets below.
        U32(persist, static_cast<uint32_t>(i + 2));
        U32(persist, 0);
        U32(persist, 0);
        U32(persist, static_cast<uint32_t>(256 + i));
        U32(persist, 0);
        list = Cat({list, Record(1011, persist)});
    }
    TBytes atom;
    U32(atom, 5760);
    U32(atom, 4320);
    atom.resize(40, 0);
    TBytes info;
    if (WithDocInfo)
        info = Record(1025, TBytes(80, 0));
    TDocument doc;
    doc.Stream =
        Record(1000, Cat({Record(1001, atom), Record(4080, list, true), info, Record(1002, {})}), true);
    // The document container opens the stream, so id 1 lies at offset 0.
    std::vector<uint32_t> offsets{0};
    for (const TSlide& slide : Slides) {
        // The offset is taken before the append, when the stream's size is where the new slide
        // will start.
        offsets.push_back(static_cast<uint32_t>(doc.Stream.size()));
        doc.Stream = Cat({doc.Stream, Record(1006, Cat({SlideInfo(slide.Hidden), slide.Texts}), true)});
    }
    const uint32_t dir = static_cast<uint32_t>(doc.Stream.size());
    doc.Stream = Cat({doc.Stream, PersistDir(1, offsets)});
    doc.CurrentEdit = static_cast<uint32_t>(doc.Stream.size());
    doc.Stream = Cat({doc.Stream, UserEdit(0, dir, 1)});
    return doc;
}

// Stores the streams (a name holding "/" goes into a sub-storage of that name) and an author.
inline void Write(const std::string& Path, const std::map<std::string, TBytes>& Streams,
                  const std::string& Author = "") {
    GError* error = nullptr;
    GsfOutput* file = gsf_output_stdio_new(Path.c_str(), &error);
    if (file == nullptr)
        throw std::runtime_error("gsf_output_stdio_new");
    GsfOutfile* root = gsf_outfile_msole_new(file);
    // The outfile holds its own reference to the file, so this one can go.
    g_object_unref(file);
    // Sub-storages stay open until all streams are written, so two names with the same folder
    // share one storage.
    std::map<std::string, GsfOutput*> storages;
    for (const auto& [name, bytes] : Streams) {
        GsfOutfile* parent = root;
        std::string leaf = name;
        if (const size_t slash = name.find('/'); slash != std::string::npos) {
            const std::string dir = name.substr(0, slash);
            if (!storages.contains(dir))
                storages[dir] = gsf_outfile_new_child(root, dir.c_str(), TRUE);
            parent = GSF_OUTFILE(storages[dir]);
            leaf = name.substr(slash + 1);
        }
        GsfOutput* out = gsf_outfile_new_child(parent, leaf.c_str(), FALSE);
        gsf_output_write(out, bytes.size(), bytes.data());
        gsf_output_close(out);
        g_object_unref(out);
    }
    // Children are closed before their parent: streams first, then sub-storages, then the root.
    for (auto& [dir, storage] : storages) {
        gsf_output_close(storage);
        g_object_unref(storage);
    }
    if (!Author.empty()) {
        GsfDocMetaData* meta = gsf_doc_meta_data_new();
        // GLib requires a zero-filled GValue before g_value_init. The metadata takes ownership of
        // name and value, so both are allocated on the heap and not freed here.
        GValue* value = g_new0(GValue, 1);
        g_value_init(value, G_TYPE_STRING);
        g_value_set_string(value, Author.c_str());
        gsf_doc_meta_data_insert(meta, g_strdup(GSF_META_NAME_CREATOR), value);
        GsfOutput* summary = gsf_outfile_new_child(root, "\005SummaryInformation", FALSE);
        gsf_doc_meta_data_write_to_msole(meta, summary, FALSE);
        gsf_output_close(summary);
        g_object_unref(summary);
        g_object_unref(meta);
    }
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
}

// Every stream of a compound file by path ("Dir/Name" inside sub-storages).
inline std::map<std::string, TBytes> ReadAll(const std::string& Path) {
    std::map<std::string, TBytes> all;
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(Path.c_str(), &error);
    // A file that cannot be opened or is no compound file gives an empty map instead of an error.
    if (input == nullptr)
        return all;
    GsfInfile* root = gsf_infile_msole_new(input, &error);
    g_object_unref(input);
    if (root == nullptr)
        return all;
    // A std::function, because the lambda calls itself for sub-storages.
    std::function<void(GsfInfile*, const std::string&)> walk = [&](GsfInfile* dir,
                                                                   const std::string& prefix) {
        for (int i = 0; i < gsf_infile_num_children(dir); ++i) {
            GsfInput* child = gsf_infile_child_by_index(dir, i);
            const std::string name = prefix + gsf_infile_name_by_index(dir, i);
            // libgsf gives a negative child count for a plain stream, which tells it from a
            // storage, even an empty one.
            if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
                walk(GSF_INFILE(child), name + "/");
            } else {
                TBytes bytes(static_cast<size_t>(gsf_input_size(child)));
                // Nothing is read from an empty stream, but it still gets its entry in the map.
                if (!bytes.empty())
                    gsf_input_read(child, bytes.size(), bytes.data());
                all[name] = bytes;
            }
            g_object_unref(child);
        }
    };
    walk(root, "");
    g_object_unref(root);
    return all;
}

} // namespace KTPptBuilder
