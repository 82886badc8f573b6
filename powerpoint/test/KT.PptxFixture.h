/*
 * Makes complete PPTX packages in memory for tests. Deck returns a map from part name to XML text,
 * built with Rels, Slide and TextShape; a test can change, add or drop entries before Zip turns
 * the map into bytes and WriteFile stores them. The helpers paste their arguments into the XML
 * unchanged, so escaping is up to the caller, which also lets a test supply entities or broken
 * markup. Relationship ids follow from the order of the list given to Rels, and the slide list in
 * Deck relies on that order.
 */
#pragma once
// Packages made by tests: part names to their text, zipped in memory with libzip, and a minimal
// presentation (one master, one layout, slides given as their shape-tree XML) to start from.
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace KTPptxFixture {

using TParts = std::map<std::string, std::string>;

inline std::vector<uint8_t> Zip(const TParts& Parts) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty source that libzip can write to, so the archive never touches the disk.
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("zip_open_from_source");
    // zip_close gives up the archive's reference to the source. The extra one keeps the written
    // bytes readable afterwards and is released by zip_source_free below.
    zip_source_keep(source);
    for (const auto& [name, text] : Parts) {
        // The text is not copied. It has to stay alive until zip_close reads it, which holds
        // because Parts outlives the call.
        zip_source_t* entry = zip_source_buffer(archive, text.data(), text.size(), 0);
        if (zip_file_add(archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add " + name);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");
    zip_source_open(source);
    // The size is found by seeking to the end, and the position must go back to the start before
    // reading.
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    zip_source_read(source, bytes.data(), bytes.size());
    zip_source_close(source);
    zip_source_free(source);
    return bytes;
}

inline void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    // Mode "wb" empties an existing file, so a path can be used again.
    FILE* file = std::fopen(Path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("fopen " + Path);
    std::fwrite(Bytes.data(), 1, Bytes.size(), file);
    std::fclose(file);
}

inline const char* const P = "http://schemas.openxmlformats.org/presentationml/2006/main";
// Declares the prefixes p, a and r for the root elements built below. Without them the parts would
// not be well-formed with respect to namespaces.
inline const std::string Ns =
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Ends in a slash so that a short type such as "slide" can be appended to it.
inline const std::string RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Ids count from rId1 in list order. The type is the part after RelNs, and it may contain a slash,
// as in "metadata/core-properties".
inline std::string Rels(const std::vector<std::pair<std::string, std::string>>& TypeAndTarget) {
    std::string xml = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 1;
    for (const auto& [type, target] : TypeAndTarget)
        xml += "<Relationship Id=\"rId" + std::to_string(id++) + "\" Type=\"" + RelNs + type +
               "\" Target=\"" + target + "\"/>";
    return xml + "</Relationships>";
}

// A slide part: Attributes go on p:sld, Body inside it (a p:cSld is added around Tree).
inline std::string Slide(const std::string& Tree, const std::string& Attributes = "",
                         const std::string& Tail = "") {
    // Tail follows p:cSld inside p:sld, the place where transitions and timing belong.
    return "<?xml version=\"1.0\"?><p:sld " + Ns + " " + Attributes + "><p:cSld><p:spTree>" + Tree +
           "</p:spTree></p:cSld>" + Tail + "</p:sld>";
}

inline std::string TextShape(const std::string& Text) {
    // One shape with a single paragraph and a single run, so Text comes back as one piece.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"T\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/>"
           "<p:txBody><a:bodyPr/><a:p><a:r><a:t>" +
           Text + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// A deck of the given slide parts (each the full XML of ppt/slides/slideN.xml).
inline TParts Deck(const std::vector<std::string>& Slides, const std::string& Creator = "Ann",
                   const std::string& MainType =
                       "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml") {
    // For slide i, counted from 0, the part is slide(i+1).xml, the slide id 256 + i and the
    // relationship rId(i+2). The first slide is thus slide1.xml, 256 and rId2.
    TParts parts;
    std::string types = "<?xml version=\"1.0\"?><Types "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" +
                        MainType +
                        "\"/><Override PartName=\"/docProps/core.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>";
    std::string ids, presRels;
    // The master has to come first: it takes rId1, which the master list in the presentation part
    // names, and shifts the slides to rId2 onwards.
    std::vector<std::pair<std::string, std::string>> rels{{"slideMaster", "slideMasters/slideMaster1.xml"}};
    for (size_t i = 0; i < Slides.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        parts["ppt/slides/slide" + n + ".xml"] = Slides[i];
        // The target is relative to ppt/slides, the folder of the slide and not that of its _rels
        // part.
        parts["ppt/slides/_rels/slide" + n + ".xml.rels"] =
            Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}});
        rels.push_back({"slide", "slides/slide" + n + ".xml"});
        ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 2) + "\"/>";
    }
    types += "</Types>";
    parts["[Content_Types].xml"] = types;
    parts["docProps/core.xml"] =
        "<?xml version=\"1.0\"?><cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Deck</dc:title><dc:creator>" +
        Creator + "</dc:creator></cp:coreProperties>";
    parts["_rels/.rels"] = Rels({{"officeDocument", "ppt/presentation.xml"}});
    // Both tags of p:sldIdLst are written even for a deck without slides, so a test can insert ids
    // before the closing tag.
    parts["ppt/presentation.xml"] = "<?xml version=\"1.0\"?><p:presentation " + Ns +
                                    "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                                    "</p:sldMasterIdLst><p:sldIdLst>" +
                                    ids +
                                    "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/>"
                                    "<p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
    parts["ppt/_rels/presentation.xml.rels"] = Rels(rels);
    // Master and layout refer to each other through their relationships, and each slide refers to
    // the layout.
    parts["ppt/slideMasters/slideMaster1.xml"] =
        "<?xml version=\"1.0\"?><p:sldMaster " + Ns +
        "><p:cSld><p:spTree/></p:cSld><p:clrMap bg1=\"lt1\"/><p:sldLayoutIdLst>"
        "<p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>";
    parts["ppt/slideMasters/_rels/slideMaster1.xml.rels"] =
        Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}});
    parts["ppt/slideLayouts/slideLayout1.xml"] = "<?xml version=\"1.0\"?><p:sldLayout " + Ns +
                                                 " type=\"title\"><p:cSld><p:spTree/></p:cSld></p:sldLayout>";
    parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] =
        Rels({{"slideMaster", "../slideMasters/slideMaster1.xml"}});
    return parts;
}

} // namespace KTPptxFixture
