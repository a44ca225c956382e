/*
 * Resolves image ids to built-in icons or custom pictures, measures them and paints them in
 * thousandths of an inch. Ids below kFirstCustomImage are drawn by the device context and sized
 * from the icon registry; higher ids go through GetCustomImage, which has the installed painter
 * make a context and keeps it in a cache. To paint a context, CPainterGdiPlus casts it to its own
 * type, PlacePicture works out where it lands, and the vector painter draws it. The registry, the
 * installed painter and the cache are statics shared by all callers, so a context should be
 * painted by the kind of painter that made it.
 */
#include "drawing/Image.h"

#include "drawing/DeviceContext.h"
#include "drawing/GpPainter.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "platform/Canvas.h"
#include "platform/Picture.h"
#include "platform/SystemColors.h"
#include "platform/VectorPainter.h"

#include <cmath>

namespace DrawingLib {
namespace image_detail {

// Holds one size because the icons are square; the registry copies it into both width and height.
struct IconBinding {
    int resource; // 0: numbered, bound to no icon
    int size;
};

// The built-in image ids in their fixed order: the icon resource and the
// pixel size each is drawn at. The icon-set images 176 to 197 stay
// consecutive: conditional formats address them relative to one another.
const IconBinding kIconBindings[Image::kBuiltinImageCount] = {
    {15031, 16}, // 0 ACCOUNTING
    {15065, 16}, // 1 ACCOUNTING.DISABLED
    {15017, 16}, // 2 BOLD
    {15052, 16}, // 3 BOLD.DISABLED
    {15044, 16}, // 4 BOOK
    {15044, 32}, // 5 BOOK.32
    {15021, 16}, // 6 BORDER
    {15070, 16}, // 7 BORDER.ALL
    {15071, 16}, // 8 BORDER.ALL.DISABLED
    {15072, 16}, // 9 BORDER.BOTTOM
    {15073, 16}, // 10 BORDER.BOTTOM.DISABLED
    {15074, 16}, // 11 BORDER.LEFT
    {15075, 16}, // 12 BORDER.LEFT.DISABLED
    {15076, 16}, // 13 BORDER.NONE
    {15077, 16}, // 14 BORDER.NONE.DISABLED
    {15078, 16}, // 15 BORDER.OUTSIDE
    {15079, 16}, // 16 BORDER.OUTSIDE.DISABLED
    {15080, 16}, // 17 BORDER.RIGHT
    {15081, 16}, // 18 BORDER.RIGHT.DISABLED
    {15082, 16}, // 19 BORDER.THICK.BOX
    {15083, 16}, // 20 BORDER.THICK.BOX.DISABLED
    {15084, 16}, // 21 BORDER.TOP
    {15085, 16}, // 22 BORDER.TOP.DISABLED
    {15100, 32}, // 23 BORDER.OPTIONS.32
    {15009, 32}, // 24 BROWSER.32
    {15167, 16}, // 25 BTN.DOWN
    {15168, 16}, // 26 BTN.LEFT
    {15169, 16}, // 27 BTN.RIGHT
    {15170, 16}, // 28 BTN.UP
    {15129, 32}, // 29 CALCULATE.AUTO.32
    {15103, 32}, // 30 CALCULATED.VALUE.32
    {15130, 32}, // 31 CALCULATE.MANUAL.32
    {15131, 32}, // 32 CALCULATE.SEMIAUTO.32
    {15115, 32}, // 33 CALCULATOR.DISABLED.32
    {15011, 32}, // 34 CALCULATOR.32
    {15051, 16}, // 35 CHECK
    {15132, 16}, // 36 CLEANER
    {15133, 16}, // 37 CLEANER.DISABLED
    {15048, 16}, // 38 CLEAR
    {15046, 16}, // 39 COLUMN.INSERT
    {15108, 32}, // 40 COLUMN.NUMBERS.32
    {15033, 16}, // 41 COMMA
    {15066, 16}, // 42 COMMA.DISABLED
    {15139, 32}, // 43 CONDITIONALFORMATTING.32
    {15004, 16}, // 44 COPY
    {15005, 16}, // 45 COPY.DISABLED
    {15006, 16}, // 46 CUT
    {15007, 16}, // 47 CUT.DISABLED
    {15034, 16}, // 48 DECIMAL.DECREASE
    {15069, 16}, // 49 DECIMAL.DECREASE.DISABLED
    {15035, 16}, // 50 DECIMAL.INCREASE
    {15068, 16}, // 51
    {15047, 16}, // 52 DELETE
    {15134, 16}, // 53 DELETE.DISABLED
    {15171, 16}, // 54 DOLLAR
    {15171, 32}, // 55 DOLLAR.32
    {15121, 16}, // 56 DOWN
    {15122, 16}, // 57 DOWN.DISABLED
    {15086, 16}, // 58
    {15087, 16}, // 59
    {15102, 32}, // 60 ENTEREDVALUE
    {15172, 16}, // 61 EURO
    {15172, 32}, // 62 EURO.32
    {15107, 16}, // 63 EVALUATE.FORMULA
    {15117, 32}, // 64 EVALUATE.FORMULA.DISABLED.32
    {15107, 32}, // 65
    {15097, 32}, // 66 FILL.32
    {15023, 16}, // 67 FILL.COLOR
    {15089, 16}, // 68 FILL.COLOR.DISABLED
    {15175, 32}, // 69
    {15163, 32}, // 70 FIT.COLUMNS.ON.PAGE.32
    {15162, 32}, // 71 FIT.ON.PAGE.32
    {15164, 32}, // 72 FIT.ROWS.ON.PAGE.32
    {15022, 16}, // 73 FONT.COLOR
    {15088, 16}, // 74 FONT.COLOR.DISABLED
    {15099, 32}, // 75 FONT.OPTIONS.32
    {15098, 32}, // 76 FORE.COLOR.32
    {15008, 16}, // 77 FORMAT.PAINTER
    {15094, 32}, // 78 FORMATTING.32
    {15104, 32}, // 79 FORMULA.32
    {15116, 32}, // 80
    {15012, 32}, // 81
    {15025, 16}, // 82
    {15057, 16}, // 83
    {15024, 16}, // 84
    {15056, 16}, // 85
    {15026, 16}, // 86
    {15058, 16}, // 87
    {15092, 32}, // 88
    {15093, 32}, // 89
    {15109, 32}, // 90
    {15105, 16}, // 91
    {15105, 32}, // 92
    {15101, 32}, // 93
    {15018, 16}, // 94
    {15053, 16}, // 95
    {15113, 16}, // 96
    {15015, 32}, // 97
    {15123, 16}, // 98
    {15124, 16}, // 99
    {15030, 16}, // 100
    {15030, 32}, // 101
    {15062, 32}, // 102
    {15095, 32}, // 103
    {15090, 32}, // 104 OPEN.32
    {15014, 32}, // 105
    {15173, 16}, // 106 OPTIONS
    {15173, 32}, // 107 OPTIONS.32
    {15166, 16}, // 108 PAPER
    {15166, 32}, // 109 PAPER.32
    {15002, 16}, // 110 PASTE
    {15002, 32}, // 111 PASTE.32
    {15003, 32}, // 112 PASTE.DISABLED.32
    {15174, 16}, // 113 PENCIL
    {15174, 32}, // 114 PENCIL.32
    {15032, 16}, // 115 PERCENT
    {15067, 16}, // 116 PERCENT.DISABLED
    {15016, 32}, // 117 PORTRAIT.32
    {15114, 16}, // 118 PRIMARY.KEY
    {15135, 16}, // 119 PRINTER
    {15135, 32}, // 120 PRINTER.32
    {15010, 32}, // 121
    {15045, 16}, // 122
    {15045, 32}, // 123
    {15013, 32}, // 124
    {15125, 16}, // 125
    {15126, 16}, // 126
    {15036, 16}, // 127
    {15036, 32}, // 128
    {15063, 32}, // 129
    {15037, 32}, // 130
    {15064, 32}, // 131
    {15091, 16}, // 132
    {15091, 32}, // 133 SAVE.32
    {15110, 32}, // 134 SAVE.DISABLED.32
    {15111, 16}, // 135
    {15111, 32}, // 136 SAVEAS.32
    {15112, 32}, // 137 SAVEAS.DISABLED.32
    {15038, 16}, // 138 SHEET
    {15038, 32}, // 139 SHEET.32
    {15136, 32}, // 140
    {15165, 32}, // 141 SHEETSSELECTED.32
    {15138, 32}, // 142
    {15020, 16}, // 143
    {15054, 16}, // 144
    {15120, 16}, // 145
    {15119, 16}, // 146
    {15118, 16}, // 147
    {15096, 32}, // 148
    {15019, 16}, // 149
    {15055, 16}, // 150
    {15106, 16}, // 151
    {15106, 32}, // 152
    {15127, 16}, // 153
    {15128, 16}, // 154
    {15029, 16}, // 155
    {15061, 16}, // 156
    {15028, 16}, // 157
    {15060, 16}, // 158
    {15027, 16}, // 159
    {15059, 16}, // 160
    {15039, 32}, // 161
    {15040, 32}, // 162
    {15041, 32}, // 163
    {15176, 32}, // 164
    {15042, 32}, // 165
    {15043, 32}, // 166
    {15137, 32}, // 167
    {15000, 16}, // 168
    {15001, 16}, // 169
    {15049, 16}, // 170
    {15049, 32}, // 171
    {15050, 16}, // 172
    {15050, 32}, // 173
    {0, 0},         // 174: numbered, bound to no icon
    {0, 0},         // 175: numbered, bound to no icon
    {15140, 16}, // 176
    {15141, 16}, // 177
    {15142, 16}, // 178
    {15143, 16}, // 179
    {15144, 16}, // 180
    {15145, 16}, // 181
    {15146, 16}, // 182
    {15147, 16}, // 183
    {15148, 16}, // 184
    {15149, 16}, // 185
    {15150, 16}, // 186
    {15151, 16}, // 187
    {15152, 16}, // 188
    {15153, 16}, // 189
    {15154, 16}, // 190
    {15155, 16}, // 191
    {15156, 16}, // 192
    {15157, 16}, // 193
    {15158, 16}, // 194
    {15159, 16}, // 195
    {15160, 16}, // 196
    {15161, 16}, // 197
};

} // namespace image_detail

namespace Image {

// ---- Icon registry -------------------------------------------------------

CRegistry& CRegistry::Instance()
{
    // Built on the first call, with the platform's resource loader passed in; the registry itself
    // knows icons only through that function.
    static CRegistry registry(Platform::LoadIconResource);
    return registry;
}

CRegistry::CRegistry(Loader loader) : m_loader(std::move(loader))
{
    // The row's position in the table is the image id, so inserting or removing a row renumbers
    // the ones after it. Rows with resource 0 get no binding, so looking up 174 or 175 yields the
    // empty entry.
    for (std::uint32_t id = 0; id < kBuiltinImageCount; ++id) {
        const image_detail::IconBinding& b = image_detail::kIconBindings[id];
        if (b.resource != 0)
            m_bindings.emplace(id, Binding{b.resource, b.size, b.size});
    }
    // Resource numbers also work as ids themselves, always at 32 by 32. emplace leaves an existing
    // key alone, so a table id would win over an equal resource number.
    for (std::uint32_t resource = kFirstIconResource; resource <= kLastIconResource; ++resource)
        m_bindings.emplace(resource, Binding{static_cast<int>(resource), 32, 32});
}

// Loads an icon on first request and keeps it by id, not by resource: ids 4 and 5 both name
// resource 15044 but are loaded separately, at 16 and at 32 pixels. An id without a binding
// returns the shared empty entry and adds nothing to the map.
const IconEntry& CRegistry::Lookup(std::uint32_t id)
{
    if (auto loaded = m_loaded.find(id); loaded != m_loaded.end())
        return loaded->second;
    const auto binding = m_bindings.find(id);
    if (binding == m_bindings.end())
        return m_none;
    const Binding& b = binding->second;
    // Without a loader the entry has no icon but still carries its size, so size queries work. A
    // null icon is stored too, and later lookups that find the entry do not ask the loader again.
    IconEntry entry{m_loader ? m_loader(b.resource, b.width) : nullptr, b.width, b.height};
    return m_loaded.emplace(id, std::move(entry)).first->second;
}

// ---- Picture contexts ----------------------------------------------------

const void* CContext::Cast(unsigned typeId) const
{
    // The comparison is exact and does not walk up a class chain, so a derived context has to
    // override both overloads to answer for its own type.
    return typeId == Spreadsheet::Cast::TypeIdOf<CContext>() ? this : nullptr;
}

void* CContext::Cast(unsigned typeId) { return typeId == Spreadsheet::Cast::TypeIdOf<CContext>() ? this : nullptr; }

// Decodes from the context's own copy of the bytes, so the caller's buffer need not outlive the
// call. Empty input returns early and leaves the bytes and picture already held unchanged.
void CContextGdiPlus::Load(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    m_bytes.assign(bytes.begin(), bytes.end());
    m_image = Platform::Picture::Decode(m_bytes);
}

// Sizes are in pixels, and 0 when nothing was decoded.
int CContextGdiPlus::GetHeight() const { return m_image ? m_image->Height() : 0; }
int CContextGdiPlus::GetWidth() const { return m_image ? m_image->Width() : 0; }

// Answers only for its own type, as the painter casts to it.
const void* CContextGdiPlus::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CContextGdiPlus>() ? this : nullptr;
}

void* CContextGdiPlus::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CContextGdiPlus>() ? this : nullptr;
}

// Computes the size first, then the crop or the alignment. Size mode 0 keeps the natural size, 1
// stretches to the rectangle, 3 shrinks to fit, and others draw nothing. The result's x and y are
// its top left corner with y up, which is why the height is top minus bottom.
std::optional<Placement> PlacePicture(const CContext& context, int pixelWidth, int pixelHeight, const CRect& r)
{
    const int iw = Utils::PixelsToHiEnglishX(pixelWidth), ih = Utils::PixelsToHiEnglishY(pixelHeight);
    const int W = r.right - r.left, H = r.top - r.bottom;
    int w = 0, h = 0;
    switch (context.sizeMode) {
    case 0:
        w = iw, h = ih;
        break;
    case 1:
        w = W, h = H;
        break;
    case 3:
        // An empty rectangle or picture has nothing to fit.
        if (W <= 0 || H <= 0 || iw <= 0 || ih <= 0)
            return std::nullopt;
        // The side that overflows more, relative to the rectangle, decides the scale, and the
        // other follows in proportion. A 4000 by 1000 picture in 2000 by 1000 has ratios 2 and 1,
        // so w is 2000 and h is 500. A picture that already fits keeps its size, since neither
        // ratio exceeds 1.
        if (double(iw) / W > double(ih) / H) {
            w = double(iw) / W > 1 ? W : iw;
            h = static_cast<int>(std::trunc(double(w) * ih / iw));
        } else {
            h = double(ih) / H > 1 ? H : ih;
            w = static_cast<int>(std::trunc(double(h) * iw / ih));
        }
        break;
    default:
        return std::nullopt;
    }
    // Catches empty rectangles in mode 1 and sides truncated away in mode 3: a 5000 by 1 picture
    // fitted to a width of 1000 gets a height of 0.2, cut to 0.
    if (w <= 0 || h <= 0)
        return std::nullopt;
    Placement placed{r.left, r.top, w, h, std::nullopt};
    if (!context.crop.IsEmpty()) {
        const Crop& c = context.crop;
        // Crop values are shares in 100000ths of the picture. With iw 4000 and 25000 cut from both
        // left and right, sx is 1000 and sw is 2000. The cast to double comes before the
        // multiplication because 50000 times 50000 would already overflow an int.
        const double sx = double(c.left) * iw / 100000, sy = double(c.top) * ih / 100000;
        const double sw = iw - double(c.left + c.right) * iw / 100000;
        const double sh = ih - double(c.top + c.bottom) * ih / 100000;
        // The source in the picture's pixels, from thousandths of an inch.
        const double px = Utils::GetScreenDpi(true) / 1000.0, py = Utils::GetScreenDpi(false) / 1000.0;
        // Stored as x, y, width, height. At 96 dots per inch px is 0.096, so an sx of 1000 becomes
        // 96 pixels.
        placed.source = std::array<double, 4>{sx * px, sy * py, sw * px, sh * py};
        // Returns before the alignment, so a cropped picture stays at the rectangle's top left
        // corner.
        return placed;
    }
    // Values not listed keep the top left corner. Since y is the top edge and points up, bottom
    // alignment is bottom plus h. Centring 500 by 500 in a rectangle with left 0, top 1000, width
    // 2000 and height 1000 gives x 750 and y 750; a picture larger than the rectangle overhangs on
    // both sides.
    switch (context.alignment) {
    case 1: placed.x = r.right - w; break;
    case 2:
        placed.x = r.left + (W - w) / 2;
        placed.y = r.top - (H - h) / 2;
        break;
    case 3: placed.y = r.bottom + h; break;
    case 4:
        placed.x = r.right - w;
        placed.y = r.bottom + h;
        break;
    case 5: placed.x = r.left + (W - w) / 2; break;
    default: break;
    }
    return placed;
}

// ---- Painters ------------------------------------------------------------

Spreadsheet::SharedPtr<CContext> CPainter::CreateContext(std::span<const std::uint8_t>) { return {}; }
void CPainter::Paint(IDeviceContext&, const CContext*, const CRect&) {}
CSize CPainter::GetImageSize(std::span<const std::uint8_t>) { return {}; }

namespace painter_registration_detail {
std::shared_ptr<CPainter>& Registered()
{
    static std::shared_ptr<CPainter> registered;
    return registered;
}
} // namespace painter_registration_detail

// Installs the base painter if none is registered. The reference does not share ownership:
// replacing the painter through SetInstance can destroy the old one, so fetch it anew rather than
// storing it.
CPainter& CPainter::Instance()
{
    std::shared_ptr<CPainter>& registered = painter_registration_detail::Registered();
    if (!registered)
        registered = std::make_shared<CPainter>();
    return *registered;
}

// Passing null drops the current painter, and the next Instance call installs the base one. Custom
// images already cached keep the contexts the former painter made until ClearCustomImages is
// called.
void CPainter::SetInstance(std::shared_ptr<CPainter> painter)
{
    std::shared_ptr<CPainter>& registered = painter_registration_detail::Registered();
    if (registered != painter)
        registered = std::move(painter);
}

Spreadsheet::SharedPtr<CContext> CPainterGdiPlus::CreateContext(std::span<const std::uint8_t> bytes)
{
    // The context is returned even when no picture could be decoded, so a non-null result does not
    // mean there is something to draw; Paint checks the picture itself.
    auto context = Spreadsheet::SharedPtr<CContext>::Adopt(new CContextGdiPlus());
    static_cast<CContextGdiPlus*>(context.Get())->Load(bytes);
    return context;
}

// Decodes the whole picture into a temporary context just to read its pixel size, so repeated
// calls repeat that work.
CSize CPainterGdiPlus::GetImageSize(std::span<const std::uint8_t> bytes)
{
    CContextGdiPlus probe;
    probe.Load(bytes);
    return {probe.GetWidth(), probe.GetHeight()};
}

namespace painter_detail {

// Made as a temporary for a single Draw call, which is why it can hold the context by reference;
// it must not outlive that context.
class PicturePainter : public GP::CPainter {
public:
    PicturePainter(const CContextGdiPlus& context, const CRect& rect) : m_context(context), m_rect(rect) {}

    void Paint(IDeviceContext& dc, Platform::VectorPainter& graphics) override
    {
        const CPoint origin = dc.GetOrigin();
        // Placement works in coordinates moved by the device context's origin, so the rectangle is
        // shifted before it is passed on.
        const CRect r{m_rect.left + origin.x, m_rect.top + origin.y, m_rect.right + origin.x,
                      m_rect.bottom + origin.y};
        const std::optional<Placement> placed =
            PlacePicture(m_context, m_context.GetWidth(), m_context.GetHeight(), r);
        if (!placed)
            return;
        // Subtracts the saved window origin, flips y to point down and converts to inches. With
        // m_originY 11000, a top edge at 10000 lands 1 inch down.
        const Platform::RectF dest{(placed->x - m_originX) / 1000.0, (m_originY - placed->y) / 1000.0,
                                   placed->width / 1000.0, placed->height / 1000.0};
        // Stays empty for an uncropped picture, so a value here means that only part of the
        // picture is wanted.
        std::optional<Platform::RectF> source;
        if (placed->source) {
            const auto& s = *placed->source;
            source = Platform::RectF{s[0], s[1], s[2], s[3]};
        }
        graphics.DrawPicture(m_context.Picture(), dest, source);
    }

private:
    const CContextGdiPlus& m_context;
    CRect m_rect;
};

} // namespace painter_detail

void CPainterGdiPlus::Paint(IDeviceContext& dc, const CContext* context, const CRect& rect)
{
    const auto* picture = Spreadsheet::Cast::To<CContextGdiPlus>(context);
    // A context of another type fails the cast, and one without a decoded picture has nothing to
    // draw; both are skipped silently.
    if (!picture || !picture->Picture())
        return;
    painter_detail::PicturePainter(*picture, rect).Draw(dc);
}

// ---- Custom images -------------------------------------------------------

namespace custom_image_detail {
// Slots are indexed by id minus kFirstCustomImage, and a null slot means not created yet.
std::vector<Spreadsheet::SharedPtr<CContext>>& Cache()
{
    static std::vector<Spreadsheet::SharedPtr<CContext>> cache;
    return cache;
}
} // namespace custom_image_detail

Spreadsheet::SharedPtr<CContext> GetCustomImage(std::uint32_t id)
{
    if (id < kFirstCustomImage)
        return {};
    // Only ids of pictures the application holds: another id would grow the
    // cache without bound and read past the list.
    Spreadsheet::Application* application = Spreadsheet::Application::Existing();
    const Spreadsheet::IconPicture* picture = application ? application->GetCustomIcons().Picture(id) : nullptr;
    if (!picture)
        return {};
    auto& cache = custom_image_detail::Cache();
    const std::size_t index = id - kFirstCustomImage;
    // Asking first for kFirstCustomImage + 3 makes four slots and fills only the last; the others
    // stay null until their own ids are requested.
    if (cache.size() <= index)
        cache.resize(index + 1);
    // A filled slot is returned without comparing it with the application's picture again. If the
    // painter gives a null context, the slot stays null and the next call tries again. A picture
    // that is not a CEncodedPicture is passed on as empty bytes.
    if (!cache[index]) {
        const auto* encoded = dynamic_cast<const CEncodedPicture*>(picture);
        const std::vector<std::uint8_t> none;
        cache[index] = CPainter::Instance().CreateContext(encoded ? encoded->Bytes() : none);
    }
    return cache[index];
}

// Needed when the application's pictures change, as slots go by position and would keep showing
// the old ones. Contexts that callers still hold stay alive through their shared pointers.
void ClearCustomImages() { custom_image_detail::Cache().clear(); }

} // namespace Image

void DrawImageById(std::uint32_t id, IDeviceContext& dc, const CRect& rect, std::uint32_t flags)
{
    if (id < Image::kFirstCustomImage) {
        dc.DrawIcon(rect, id, flags);
        return;
    }
    Spreadsheet::SharedPtr<Image::CContext> context = Image::GetCustomImage(id);
    if (!context)
        return;
    // This writes to the cached context shared by all users of the id, so it is set before each
    // paint and must not be relied on afterwards. Flags of exactly 0x22 centre the picture; other
    // values put it at the top centre.
    context->alignment = flags == 0x22 ? 2 : 5;
    Image::CPainter::Instance().Paint(dc, context.Get(), rect);
}

int GetImageSizeById(std::uint32_t id)
{
    // For a built-in id this also loads the icon if it was not loaded before.
    if (id < Image::kFirstCustomImage)
        return Image::CRegistry::Instance().Lookup(id).width;
    Spreadsheet::SharedPtr<Image::CContext> context = Image::GetCustomImage(id);
    if (!context)
        return 0;
    // Custom pictures are reported in one of the two icon sizes: a height of 16 gives 16, while 17
    // and 48 both give 32. An undecoded picture has height 0 and so reports 16, whereas an id
    // without a context reports 0.
    return context->GetHeight() <= 16 ? 16 : 32;
}

// Takes the rectangle's edges as they are, without adding an origin or flipping y as
// PicturePainter does, so the caller must pass canvas coordinates.
void DrawPicturePlaceholder(Platform::Canvas& canvas, const CRect& r)
{
    const std::uint32_t face = Platform::GetSystemColor(Platform::kColorButtonFace);
    const std::uint32_t window = Platform::GetSystemColor(Platform::kColorWindow);
    const Platform::IntRect box{r.left, r.top, r.right, r.bottom};
    canvas.FillHatch(box, Platform::Hatch::BackwardDiagonal, ToArgb(face), ToArgb(window));
    canvas.FrameRect(box, 5, face);
}

} // namespace DrawingLib
