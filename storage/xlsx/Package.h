#pragma once
// The in-memory image of a whole package for a save: folders and files that
// mirror the entry names of the ZIP file. XML parts hold parsed documents
// over the text they were read with, so a part nobody edits is written back
// as it was; relationships parts keep a map in step with their document;
// every other part is bytes. A part that does not parse keeps its bytes and
// is written back unchanged; only an edit that needs its document fails.

#include "storage/xml/lib/Document.h"
#include "platform/Zip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Platform {
class ZipReader;
}

namespace Xlsm {

class CItem;
class CFile;
class CXmlFile;
class CDataFile;
class CRelationsFile;
class CBinaryFile;
class CFolder;
class CRoot;

namespace Visitors {

// Accept visits an item from its base class to its most derived one; a
// folder first passes the visitor to each child in order.
class CItem {
public:
    virtual ~CItem() = default;
    virtual void Visit(const Xlsm::CXmlFile&) {}
    virtual void Visit(const Xlsm::CRoot&) {}
    virtual void Visit(const Xlsm::CRelationsFile&) {}
    virtual void Visit(const Xlsm::CFolder&) {}
    virtual void Visit(const Xlsm::CFile&) {}
    virtual void Visit(const Xlsm::CItem&) {}
    virtual void Visit(const Xlsm::CDataFile&) {}
    virtual void Visit(const Xlsm::CBinaryFile&) {}
    virtual void Visit(Xlsm::CXmlFile&) {}
    virtual void Visit(Xlsm::CRoot&) {}
    virtual void Visit(Xlsm::CRelationsFile&) {}
    virtual void Visit(Xlsm::CFolder&) {}
    virtual void Visit(Xlsm::CFile&) {}
    virtual void Visit(Xlsm::CItem&) {}
    virtual void Visit(Xlsm::CDataFile&) {}
    virtual void Visit(Xlsm::CBinaryFile&) {}
};

} // namespace Visitors

class CItem {
public:
    virtual ~CItem() = default;
    virtual void Accept(Visitors::CItem& visitor) const;
    virtual void Accept(Visitors::CItem& visitor);

    const std::u16string& Name() const { return m_name; }
    void SetName(std::u16string name);
    CFolder* Parent() const { return m_parent; }
    // The names from below the root down to this item, joined by "/".
    std::u16string Path() const;

private:
    friend class CFolder;
    CFolder* m_parent = nullptr;
    std::u16string m_name;
};

class CFile : public CItem {
public:
    void Accept(Visitors::CItem& visitor) const override;
    void Accept(Visitors::CItem& visitor) override;
};

class CXmlFile : public CFile {
public:
    CXmlFile();
    void Accept(Visitors::CItem& visitor) const override;
    void Accept(Visitors::CItem& visitor) override;

    // Parses the text as the part's document: ".vml" parts leniently (old
    // "<br>" breaks), every other part keeping its line breaks. A text that
    // does not parse is kept as bytes, the document stays null, and false is
    // answered; Failure then says why.
    bool Parse(std::string_view text);
    // The same for a part that is not ".vml", taking the text over (a
    // worksheet is held once, not twice). A text that does not parse is
    // gone: false is answered and nothing is kept, so the caller parses the
    // bytes again with Parse to keep them.
    bool ParseTaken(std::string text);
    // Rows left behind in the source package restore first: whoever asks
    // for the document sees the whole part.
    const XmlLib::Parser::DocumentPtr& Document() const
    {
        if (m_held)
            RestoreHeldRows();
        return m_document;
    }
    // The document's current text, or the bytes that did not parse; valid
    // until the part changes (the package writer reads it in place).
    const std::string& Text() const;
    const std::string& Failure() const { return m_failure; }
    // The part's final text, written as it is: the document goes. For a
    // part no later step edits, sparing the parse of a large text.
    void SetFinalText(std::string text)
    {
        m_document.Reset();
        m_unparsed = std::move(text);
        m_failure.clear();
        m_rows = nullptr;
    }
    // The same for a final text of a head, pieces that rows hands to its
    // sink, and a tail: the pieces are made only when the package is
    // written, straight into its entry, or when Text is asked for. What rows
    // reads must live until then.
    using PieceSink = std::function<void(std::string_view piece)>;
    using PieceWriter = std::function<void(const PieceSink& sink)>;
    void SetFinalPieces(std::string head, PieceWriter rows, std::string tail);
    bool HasPieces() const { return static_cast<bool>(m_rows) || m_held != nullptr; }
    void WritePieces(const PieceSink& sink) const;

    // A large worksheet read for a save: the document holds the part without
    // its rows (outside), which stay in the source package and are read
    // again only when written back unchanged, or restored into the document
    // when it is asked for.
    struct HeldRows {
        std::shared_ptr<Platform::ZipReader> zip;
        size_t entry = 0;
        uint64_t start = 0;  // sheetData's content in the entry's bytes
        uint64_t end = 0;
        size_t at = 0;       // where that content goes in outside's text
        // The content runs to the entry's end, and outside's text past at
        // (its closing tag) was made, not read.
        bool restUnread = false;
    };
    void HoldRows(XmlLib::Parser::DocumentPtr outside, HeldRows rows);
    // The caller writes new rows: the held ones are forgotten.
    void DropHeldRows() { m_held.reset(); }
    // The document as it is held: without held rows, which are not read
    // (for a step that looks only outside them before dropping them).
    const XmlLib::Parser::DocumentPtr& HeldDocument() const { return m_document; }

protected:
    virtual void AfterParse() {}

private:
    void RestoreHeldRows() const;
    void StreamHeldRows(const PieceSink& sink) const;

    mutable XmlLib::Parser::DocumentPtr m_document;
    mutable std::unique_ptr<HeldRows> m_held;
    // With pieces: the head; Text makes the whole text here once.
    mutable std::string m_unparsed;
    mutable std::string m_failure;
    mutable PieceWriter m_rows;
    std::string m_tail;
};

class CDataFile : public CXmlFile {
public:
    void Accept(Visitors::CItem& visitor) const override;
    void Accept(Visitors::CItem& visitor) override;
    // The part's relationships part ("_rels/<name>.rels" beside it), or null.
    CRelationsFile* Relations();

private:
    CRelationsFile* m_relations = nullptr;
};

struct Relationship {
    std::u16string type;
    std::u16string target;
    std::u16string targetMode;
    // Where it stands in the part: the map is by Id, readers go by order.
    size_t order = 0;
};

class CRelationsFile : public CXmlFile {
public:
    void Accept(Visitors::CItem& visitor) const override;
    void Accept(Visitors::CItem& visitor) override;

    // By Id, Ids compared with their case; of an Id given twice, the first.
    const std::map<std::u16string, Relationship>& Map() const { return m_map; }
    // A relationship under the lowest free "rId<N>"; answers the Id.
    std::u16string Add(const std::u16string& type, const std::u16string& target);
    // Drops the Id from the map and its first element.
    void Remove(const std::u16string& id);
    void Rebuild();

protected:
    void AfterParse() override { Rebuild(); }

private:
    std::map<std::u16string, Relationship> m_map;
};

class CBinaryFile : public CFile {
public:
    void Accept(Visitors::CItem& visitor) const override;
    void Accept(Visitors::CItem& visitor) override;
    std::vector<uint8_t> bytes;
};

class CFolder : public CItem {
public:
    void Accept(Visitors::CItem& visitor) const override;
    void Accept(Visitors::CItem& visitor) override;

    const std::vector<std::shared_ptr<CItem>>& Children() const { return m_children; }
    void Append(std::shared_ptr<CItem> item);
    void Remove(const CItem* item);
    // The first child of that name, ignoring letter case.
    CItem* Find(std::u16string_view name) const;

private:
    friend class CItem;
    void Index(CItem* item);
    void Unindex(const CItem* item);

    std::vector<std::shared_ptr<CItem>> m_children;
    // The children by name, letters in one case: a package of many parts
    // finds each in one look-up.
    std::unordered_map<std::string, std::vector<CItem*>> m_byName;
};

class CRoot : public CFolder {
public:
    void Accept(Visitors::CItem& visitor) const override;
    void Accept(Visitors::CItem& visitor) override;
};

// Typed views of an item; null for another kind or a null item.
CFolder* AsFolder(CItem* item);
CDataFile* AsDataFile(CItem* item);
CRelationsFile* AsRelationsFile(CItem* item);
CBinaryFile* AsBinaryFile(CItem* item);

namespace Utils {
// Puts the item below the folder at the "/"-separated path, creating folders.
void PutItem(std::u16string_view path, CFolder& folder, std::shared_ptr<CItem> item);
// The item at the path below the folder, or null.
CItem* FindItem(const CFolder& folder, std::u16string_view path);
} // namespace Utils

namespace Load {
// The part an entry or target names to a reader that resolves names as
// paths: %-escapes decoded, letters in one case, '\\' for '/', "." and ".."
// segments folded, no leading '/'.
std::string PartPath(std::string name);
// Refuses (Spreadsheet::Exception naming the entry) a package in which two
// entries are one part to some reader: names alike but for letter case or
// '\\' for '/' (as parts are found here), alike as paths (PartPath), or
// alike once a name without the
// UTF-8 flag is read as code page 437 (as other readers read it). Such
// twins show one content here and the other elsewhere.
void RefuseTwinEntries(const Platform::ZipReader& zip);
// Every entry of the archive into the tree, in directory order, grouped by
// folder. Throws Spreadsheet::Exception with the Part's texts.
// Worksheet parts keep their rows in the archive until they are needed
// (CXmlFile::HoldRows): the tree shares the archive.
void ReadPackage(Platform::ZipReader& zip, CRoot& root);
// The package of a file's bytes (`path` names it in the message).
void ReadPackage(std::vector<uint8_t> bytes, const std::u16string& path, CRoot& root,
                 const Platform::ZipLimits& limits = {});
std::shared_ptr<CItem> CreateItem(Platform::ZipReader& zip, size_t entry);
std::shared_ptr<CItem> CreateItem(const std::shared_ptr<Platform::ZipReader>& zip, size_t entry);
} // namespace Load

namespace Save {
// The tree as a new archive: one deflated entry per non-empty file, named by
// its path; folders and empty files give none.
std::vector<uint8_t> PackageBytes(const CRoot& root);
} // namespace Save

} // namespace Xlsm
