/*
 * Turns symbol names into icon-font glyphs and draws them with QPainter. A name is found by binary
 * search in a constant table whose order is checked at compile time, and its code point is then
 * drawn as one character of text. The font is registered on the first request made while an
 * application object exists, and the resulting family name is kept in static state that later
 * calls read. Symbol::paint does the drawing for both Symbol::pixmap and SymbolView, so an unknown
 * name or a missing font leaves either without a glyph.
 */
#include "Overbrow/Design/Symbol.h"

#include "Overbrow/Design/FontRegistration.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace overbrow {

namespace {

struct Entry {
    const char16_t *name;
    char32_t codepoint;
};

// Symbol names to glyphs of the bundled icon font, sorted by name. Where the font has no
// exact counterpart the nearest icon of the same meaning stands in.
constexpr Entry kTable[] = {
    {u"arrow.clockwise", 0xF450},                    // refresh
    {u"arrow.left.arrow.right", 0xF4E1},             // swap-horizontal
    {u"arrow.right", 0xF054},                        // arrow-right
    {u"arrow.turn.down.right", 0xF60D},              // subdirectory-arrow-right
    {u"arrow.ui", 0xF3CB},                           // open-in-app
    {u"arrow.up", 0xF05D},                           // arrow-up
    {u"arrow.up.circle.fill", 0xF05F},               // arrow-up-bold-circle
    {u"arrow.up.left.and.arrow.down.right", 0xF616}, // arrow-expand
    {u"arrow.up.right", 0xF05C},                     // arrow-top-right
    {u"arrow.up.right.square", 0xF3CC},              // open-in-new
    {u"battery.0", 0xF08E},                          // battery-outline
    {u"battery.0.bolt", 0xF084},                     // battery-charging
    {u"battery.100", 0xF079},                        // battery
    {u"battery.100.bolt", 0xF085},                   // battery-charging-100
    {u"battery.25", 0xF07C},                         // battery-30
    {u"battery.25.bolt", 0xF087},                    // battery-charging-30
    {u"battery.50", 0xF07E},                         // battery-50
    {u"battery.50.bolt", 0xF088},                    // battery-charging-40
    {u"battery.75", 0xF080},                         // battery-70
    {u"battery.75.bolt", 0xF08A},                    // battery-charging-80
    {u"calendar", 0xF0ED},                           // calendar
    {u"checkmark.circle.fill", 0xF5E0},              // check-circle
    {u"checkmark.seal", 0xF47A},                     // seal
    {u"checkmark.shield", 0xF565},                   // verified
    {u"chevron.down", 0xF140},                       // chevron-down
    {u"chevron.left", 0xF141},                       // chevron-left
    {u"chevron.right", 0xF142},                      // chevron-right
    {u"chevron.up", 0xF143},                         // chevron-up
    {u"circle", 0xF43D},                             // radiobox-blank
    {u"circle.dotted", 0xF557},                      // vector-circle-variant
    {u"circle.inset.filled", 0xF43E},                // radiobox-marked
    {u"circle.lefthalf.filled", 0xF197},             // contrast-circle
    {u"clock", 0xF150},                              // clock
    {u"clock.arrow.circlepath", 0xF2DA},             // history
    {u"clock.badge.checkmark", 0xF021},              // alarm-check
    {u"cpu", 0xF61A},                                // chip
    {u"doc.on.clipboard", 0xF14E},                   // clipboard-text
    {u"doc.on.doc", 0xF18F},                         // content-copy
    {u"doc.on.doc.fill", 0xF222},                    // file-multiple
    {u"doc.text", 0xF219},                           // file-document
    {u"doc.text.magnifyingglass", 0xF21E},           // file-find
    {u"ellipsis", 0xF1D8},                           // dots-horizontal
    {u"exclamationmark.circle.fill", 0xF028},        // alert-circle
    {u"exclamationmark.octagon", 0xF029},            // alert-octagon
    {u"exclamationmark.triangle", 0xF02A},           // alert-outline
    {u"flame.fill", 0xF238},                         // fire
    {u"folder", 0xF24B},                             // folder
    {u"gearshape", 0xF493},                          // settings
    {u"key", 0xF306},                                // key
    {u"lightbulb", 0xF336},                          // lightbulb-outline
    {u"link", 0xF337},                               // link
    {u"lock", 0xF341},                               // lock-outline
    {u"macwindow", 0xF614},                          // application
    {u"magnifyingglass", 0xF349},                    // magnify
    {u"magnifyingglass.circle", 0xF349},             // magnify
    {u"moon.fill", 0xF594},                          // weather-night
    {u"music.note", 0xF387},                         // music-note
    {u"paperplane.fill", 0xF48A},                    // send
    {u"pause.circle", 0xF3E6},                       // pause-circle-outline
    {u"pencil", 0xF3EB},                             // pencil
    {u"photo.on.rectangle", 0xF2F9},                 // image-multiple
    {u"play.fill", 0xF40A},                          // play
    {u"power", 0xF425},                              // power
    {u"shield.lefthalf.filled", 0xF483},             // security
    {u"slider.horizontal.3", 0xF62E},                // tune
    {u"sparkle", 0xF4CE},                            // star
    {u"sparkles", 0xF068},                           // auto-fix
    {u"speaker.slash.fill", 0xF581},                 // volume-off
    {u"speaker.wave.2.fill", 0xF57E},                // volume-high
    {u"square.and.pencil", 0xF3ED},                  // pencil-box-outline
    {u"square.stack", 0xF328},                       // layers
    {u"sun.max.fill", 0xF5A8},                       // white-balance-sunny
    {u"sunrise", 0xF59C},                            // weather-sunset-up
    {u"terminal", 0xF18D},                           // console
    {u"text.bubble", 0xF189},                        // comment-text-outline
    {u"text.magnifyingglass", 0xF21E},               // file-find
    {u"trash", 0xF1C0},                              // delete
    {u"tray", 0xF2FB},                               // inbox
    {u"tray.and.arrow.down", 0xF1DA},                // download
    {u"waveform", 0xF430},                           // pulse
    {u"xmark", 0xF156},                              // close
    {u"xmark.circle.fill", 0xF159},                  // close-circle
};

// Runs at compile time for the static_assert, because codepoint() searches by halving and could
// miss names in an unsorted table.
constexpr bool sortedByName() {
    for (std::size_t i = 1; i < std::size(kTable); ++i) {
        // The strict comparison also rejects a name entered twice. Order goes by UTF-16 code unit,
        // not by number: "battery.100" comes before "battery.25" because '1' sorts below '2', and
        // "battery.0" before "battery.0.bolt" because a prefix sorts first.
        if (!(std::u16string_view(kTable[i - 1].name) < std::u16string_view(kTable[i].name)))
            return false;
    }
    return true;
}
static_assert(sortedByName(), "the symbol table must stay sorted by name");

// A symbol for a text of `size` points is drawn at this em size: the icon font's glyphs fill
// about five sixths of their em square.
constexpr qreal kEmPerPoint = 1.2;

// Empty until ensureFont() has registered the font, so emptiness doubles as the record of failure.
// A function-local static is built on first use, not during program start-up.
QString &iconFamily() {
    static QString family;
    return family;
}

} // namespace

std::optional<char32_t> Symbol::codepoint(QStringView name) {
    // A view of the caller's characters with an explicit length, so the lookup copies nothing and
    // the name need not be null-terminated.
    const std::u16string_view key(reinterpret_cast<const char16_t *>(name.utf16()),
                                  std::size_t(name.size()));
    const auto *end = std::end(kTable);
    const auto *it = std::lower_bound(std::begin(kTable), end, key, [](const Entry &e, auto k) {
        return std::u16string_view(e.name) < k;
    });
    // lower_bound gives the first entry not less than the key, which may be a different name:
    // "arrow.down" would land on "arrow.left.arrow.right". Only equality makes it a hit, and end
    // must be ruled out before it is dereferenced.
    if (it == end || std::u16string_view(it->name) != key)
        return std::nullopt;
    return it->codepoint;
}

QStringList Symbol::names() {
    QStringList list;
    for (const Entry &e : kTable)
        list << QString::fromUtf16(e.name);
    return list;
}

bool Symbol::ensureFont() {
    static std::mutex mutex;
    static bool attempted = false;
    // Held through the registration, so that two first callers cannot both add the font; the
    // second waits and then takes the early return.
    std::lock_guard guard(mutex);
    if (attempted)
        return !iconFamily().isEmpty();
    // Without an application object nothing is marked as attempted, so a later call, once one
    // exists, still registers the font.
    if (QGuiApplication::instance() == nullptr)
        return false;
    // Set before the outcome is known: a failed registration is not tried again, and later calls
    // keep returning false.
    attempted = true;
    const int id =
        FontRegistration::addFont(FontRegistration::resourceFolder() +
                                  QStringLiteral("/Symbols/materialdesignicons-webfont.ttf"));
    if (id != -1) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            iconFamily() = families.front();
    }
    return !iconFamily().isEmpty();
}

QFont Symbol::font(qreal size) {
    ensureFont();
    QFont font(iconFamily());
    // Whole pixels, and at least 1 because QFont rejects a pixel size of zero or less. For size 12
    // the em is 14.4, which rounds to 14.
    font.setPixelSize(std::max(1, int(std::lround(size * kEmPerPoint))));
    // Keeps Qt from taking the glyph out of another font when this one lacks it.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

qreal Symbol::side(qreal size) {
    // Rounded up where font() rounds to nearest, so for positive sizes the square is not smaller
    // than the font's pixel size: 14.4 gives a side of 15 for a font of 14.
    return std::ceil(size * kEmPerPoint);
}

void Symbol::paint(QPainter &painter, const QRectF &rect, QStringView name, const QColor &color,
                   qreal size) {
    const auto code = codepoint(name);
    // Both checks come before save(), so an early return leaves the painter untouched.
    if (!code || !ensureFont())
        return;
    painter.save();
    painter.setFont(font(size));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString::fromUcs4(&*code, 1));
    painter.restore();
}

QPixmap Symbol::pixmap(QStringView name, qreal size, const QColor &color, qreal devicePixelRatio) {
    const qreal s = side(size);
    // Size in device pixels: size 12 has a side of 15, so a ratio of 1.5 needs 22.5 and gets 23.
    QPixmap image(
        QSize(int(std::ceil(s * devicePixelRatio)), int(std::ceil(s * devicePixelRatio))));
    // Set before the painter is opened, so that the drawing below is in points and the glyph
    // scales with the ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap has undefined contents, and paint() may draw nothing over them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, s, s), name, color, size);
    return image;
}

SymbolView::SymbolView(QString name, qreal size, QColor color, QWidget *parent)
    : QWidget(parent), name_(std::move(name)), size_(size), color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setName(const QString &name) {
    if (name == name_)
        return;
    name_ = name;
    update();
}

void SymbolView::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void SymbolView::setSymbolSize(qreal size) {
    if (size == size_)
        return;
    size_ = size;
    // The side follows from the size, so the layout must ask sizeHint() again; setName and
    // setColor only repaint because neither affects the side.
    updateGeometry();
    update();
}

QSize SymbolView::sizeHint() const {
    const int s = int(Symbol::side(size_));
    return {s, s};
}

void SymbolView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The font size comes from size_, not from the widget: a larger widget centres the same glyph
    // instead of enlarging it.
    Symbol::paint(painter, rect(), name_, color_, size_);
}

} // namespace overbrow
