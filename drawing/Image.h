#pragma once
// Images: the program's icons by image id, and the workbook's pictures,
// decoded once into picture contexts and painted into rectangles with a
// size mode, an alignment and a crop.
//
// Image ids 0 to 197 are the built-in icons (174 and 175 are bound to
// none); from 50000 on, id - 50000 is the index of one of the application's
// custom images.

#include "foundation/Geometry.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/CustomIcons.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Platform {
class Canvas;
class Picture;
} // namespace Platform

namespace DrawingLib {

class IDeviceContext;

namespace Image {

inline constexpr std::uint32_t kFirstCustomImage = 50000;
inline constexpr std::uint32_t kBuiltinImageCount = 198;
// The program's icon resources by number, which ribbon buttons carry as
// their images: such an id stands for its resource at 32 pixels.
inline constexpr std::uint32_t kFirstIconResource = 15000;
inline constexpr std::uint32_t kLastIconResource = 15176;

struct IconEntry {
    std::shared_ptr<const Platform::Picture> icon; // null: nothing to draw
    int width = 16;
    int height = 16;
};

// The icons of the built-in ids, loaded on first use and kept.
class CRegistry {
public:
    using Loader = std::function<std::shared_ptr<const Platform::Picture>(int resource, int size)>;

    static CRegistry& Instance();
    // A registry over another icon source; the program's uses its own icons.
    explicit CRegistry(Loader loader);

    // The id's entry, valid for the registry's life. A failed load is kept
    // and not tried again; an id without binding answers {none, 16, 16}.
    const IconEntry& Lookup(std::uint32_t id);

private:
    struct Binding {
        int resource;
        int width;
        int height;
    };
    Loader m_loader;
    std::map<std::uint32_t, IconEntry> m_loaded;
    std::map<std::uint32_t, Binding> m_bindings;
    IconEntry m_none;
};

// Crop fractions of a picture in 1/100000 of its extent; all 0: no crop.
struct Crop {
    std::int32_t bottom = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    bool IsEmpty() const { return bottom == 0 && left == 0 && right == 0 && top == 0; }
};

// Alignments: 0 top-left, 1 top-right, 2 centre, 3 bottom-left,
// 4 bottom-right, 5 top-centre. Size modes: 0 natural size, 1 stretch,
// 3 zoom (fit inside, keeping the aspect ratio, never enlarged).
class CContext : public Spreadsheet::Object {
public:
    std::int32_t alignment = 0;
    std::uint8_t sizeMode = 0;
    Crop crop;

    virtual int GetHeight() const { return 0; }
    virtual int GetWidth() const { return 0; }

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
};

// A picture context over decoded bytes; the picture is null when they
// could not be decoded.
class CContextGdiPlus : public CContext {
public:
    void Load(std::span<const std::uint8_t> bytes);

    int GetHeight() const override;
    int GetWidth() const override;
    const std::shared_ptr<const Platform::Picture>& Picture() const { return m_image; }

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

private:
    std::vector<std::uint8_t> m_bytes;
    std::shared_ptr<const Platform::Picture> m_image;
};

// Where a picture context lands in a rectangle, in thousandths of an inch:
// the top-left corner and the drawn size, and the source rectangle in the
// picture's pixels when cropped. Nothing when nothing is to be drawn.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::optional<std::array<double, 4>> source; // x, y, width, height
};
std::optional<Placement> PlacePicture(const CContext& context, int pixelWidth, int pixelHeight, const CRect& rect);

// The image painter: the base makes no context, paints nothing and answers
// {0, 0}.
class CPainter {
public:
    virtual ~CPainter() = default;
    virtual Spreadsheet::SharedPtr<CContext> CreateContext(std::span<const std::uint8_t> bytes);
    virtual void Paint(IDeviceContext& dc, const CContext* context, const CRect& rect);
    virtual CSize GetImageSize(std::span<const std::uint8_t> bytes);

    // The registered painter; a base painter is registered when none is.
    static CPainter& Instance();
    static void SetInstance(std::shared_ptr<CPainter> painter);
};

// The painter the program registers: pictures decoded from their bytes.
class CPainterGdiPlus : public CPainter {
public:
    Spreadsheet::SharedPtr<CContext> CreateContext(std::span<const std::uint8_t> bytes) override;
    void Paint(IDeviceContext& dc, const CContext* context, const CRect& rect) override;
    CSize GetImageSize(std::span<const std::uint8_t> bytes) override;
};

// A custom image's encoded bytes, as the application adds it to its list.
class CEncodedPicture : public Spreadsheet::IconPicture {
public:
    explicit CEncodedPicture(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// The picture context of a custom image id, made on first use and kept;
// null for an id that names no custom image of the application.
Spreadsheet::SharedPtr<CContext> GetCustomImage(std::uint32_t id);
// Forgets the kept custom picture contexts (a new application's list).
void ClearCustomImages();

} // namespace Image

// Icons through the device context's DrawIcon; custom images centred
// (flags 0x22) or top-centred through the registered painter.
void DrawImageById(std::uint32_t id, IDeviceContext& dc, const CRect& rect, std::uint32_t flags);
// The side length layout reserves for the image: an icon's width; 16 or 32
// for a custom picture by its height; 0 without a picture.
int GetImageSizeById(std::uint32_t id);

// The look of a picture that cannot be shown, in a pixel rectangle.
void DrawPicturePlaceholder(Platform::Canvas& canvas, const CRect& pixelRect);

} // namespace DrawingLib
