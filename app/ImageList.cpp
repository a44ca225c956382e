/*
 * Reads the package's list of extra images and adds the pictures it names to the custom icons.
 * LoadImageList fetches each entry whole through ReadEntry, and ParseImageList turns the list into
 * file and name pairs. The parsing uses one reader for each level of the XML; they share one
 * parser and append to one vector.
 */
#include "app/ImageList.h"

#include "app/PackedStorage.h"

#include "drawing/Image.h"
#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/CustomIcons.h"
#include "storage/xml/lib/StreamReader.h"

#include <memory>

namespace Quillan {

namespace image_list_detail {

using Parser = XmlLib::Stream::Read::CParser<XmlLib::Stream::Read::CMemory>;

// Reads one <Image>. The attributes may come in either order, so they are gathered first and
// judged in Finish, which the caller runs after ReadElement.
class CImageReader {
public:
    explicit CImageReader(std::vector<PackedImage>& images) : m_images(images) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        if (name.View() == "File")
            m_image.file = std::string(value.View());
        else if (name.View() == "Name")
            m_image.name = Utils::DecodeUtf8(value.View());
    }
    void OnChild(Utils::CStringRef) {}
    void OnText(Utils::CStringRef) {}
    void Finish()
    {
        if (!m_image.file.empty() && !m_image.name.empty())
            m_images.push_back(m_image);
    }

private:
    std::vector<PackedImage>& m_images;
    PackedImage m_image;
};

class CImagesReader {
public:
    CImagesReader(Parser& parser, std::vector<PackedImage>& images) : m_parser(parser), m_images(images) {}
    void OnAttribute(Utils::CStringRef, Utils::CStringRef) {}
    void OnText(Utils::CStringRef) {}
    // A child is read only if ReadElement is called for it here, which is why this reader holds
    // the parser. The image reader is new for each element, so no File or Name carries over from
    // the one before.
    void OnChild(Utils::CStringRef name)
    {
        if (name.View() != "Image")
            return; // skipped with its subtree
        CImageReader image(m_images);
        m_parser.ReadElement(image);
        image.Finish();
    }

private:
    Parser& m_parser;
    std::vector<PackedImage>& m_images;
};

class CTopReader {
public:
    CTopReader(Parser& parser, std::vector<PackedImage>& images) : m_parser(parser), m_images(images) {}
    void OnChild(Utils::CStringRef name)
    {
        if (name.View() != "Images")
            return;
        CImagesReader images(m_parser, m_images);
        m_parser.ReadElement(images);
    }

private:
    Parser& m_parser;
    std::vector<PackedImage>& m_images;
};

} // namespace image_list_detail

std::vector<PackedImage> ParseImageList(std::span<const std::uint8_t> bytes)
{
    using namespace image_list_detail;
    std::vector<PackedImage> images;
    XmlLib::Stream::Read::CMemory source(bytes.data(), bytes.size());
    Parser parser(source);
    CTopReader top(parser, images);
    try {
        // A fault late in the list also drops the images already gathered: two good ones before a
        // broken third give an empty result, not two.
        XmlLib::Stream::Read::ReadDocument(parser, top);
    } catch (const XmlLib::Stream::Exceptions::CReaderException&) {
        images.clear(); // a malformed list is no list; the book still loads
    }
    return images;
}

namespace image_list_detail {

// The whole entry, or nothing when it is missing or damaged.
bool ReadEntry(CPackedStorage& storage, const std::string& name, std::vector<std::uint8_t>& bytes)
{
    CstSharedPtr<CPackedStream> stream = storage.OpenEntry(name);
    if (!stream)
        return false;
    bytes.resize(static_cast<std::size_t>(stream->Length()));
    try {
        // An empty entry counts as read, and a short read as damaged. After false the buffer may
        // hold part of the data, so callers must not use it.
        return bytes.empty() || stream->Read(bytes.size(), bytes.data()) == bytes.size();
    } catch (const Serialization::CException&) {
        return false;
    }
}

} // namespace image_list_detail

void LoadImageList(CPackedStorage& storage, Spreadsheet::CustomIcons& icons)
{
    std::vector<std::uint8_t> list;
    if (!image_list_detail::ReadEntry(storage, "images/contents.xml", list))
        return;
    for (const PackedImage& image : ParseImageList(list)) {
        std::vector<std::uint8_t> bytes;
        // One bad image is passed over and the rest still load. The check for empty is needed
        // because ReadEntry accepts an entry of length 0.
        if (!image_list_detail::ReadEntry(storage, "images/" + image.file, bytes) || bytes.empty())
            continue;
        icons.Add(image.name, std::make_shared<DrawingLib::Image::CEncodedPicture>(std::move(bytes)));
    }
}

} // namespace Quillan
