/*
 * Checks how a light colour value is turned into its dark counterpart. One parameterised test
 * compares WorkColor::darkened with a fixed expected value, and two suites feed it: one takes the
 * light values of the named palette colours, the other takes literals such as greys and pure
 * primaries. The remaining tests cover values with bits above the 24 colour bits, and the choice
 * between light and dark by a flag.
 */
#include "Overbrow/Work/WorkColor.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace overbrow;

namespace {

// Both values pack red, green and blue from high to low: the dark orange 0xED795D below is the
// colour with red 0xED, green 0x79 and blue 0x5D.
struct DarkCase {
    std::uint32_t light;
    std::uint32_t dark;
};

// GoogleTest finds this function through the namespace of DarkCase, so the two must stay together;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const DarkCase &c, std::ostream *os) {
    *os << std::hex << "light 0x" << c.light << ", dark 0x" << c.dark;
}

class WorkColorDarkened : public ::testing::TestWithParam<DarkCase> {};

TEST_P(WorkColorDarkened, GivesTheDarkValue) {
    const auto &c = GetParam();
    EXPECT_EQ(WorkColor::darkened(c.light), c.dark)
        << std::hex << c.light << " gave " << WorkColor::darkened(c.light);
}

// The light side is read from the palette and the dark side is written out, so a palette colour
// whose light value changes must still lead to the dark value listed here.
INSTANTIATE_TEST_SUITE_P(Tokens, WorkColorDarkened,
                         ::testing::Values(DarkCase{WorkColor::card.light(), 0x272421},
                                           DarkCase{WorkColor::ink.light(), 0xEFEDEC},
                                           DarkCase{WorkColor::body.light(), 0xCCC7C4},
                                           DarkCase{WorkColor::muted.light(), 0xB1ACA8},
                                           DarkCase{WorkColor::faint.light(), 0x9C958F},
                                           DarkCase{WorkColor::surface.light(), 0x1C1A18},
                                           DarkCase{WorkColor::sidebar.light(), 0x151412},
                                           DarkCase{WorkColor::details.light(), 0x211F1C},
                                           DarkCase{WorkColor::line.light(), 0x393430},
                                           DarkCase{WorkColor::orange.light(), 0xED795D},
                                           DarkCase{WorkColor::accentText.light(), 0xC9694D},
                                           DarkCase{WorkColor::attention.light(), 0x231D18},
                                           DarkCase{WorkColor::attentionLine.light(), 0x493D33},
                                           DarkCase{WorkColor::brown.light(), 0xEEEAE9},
                                           DarkCase{WorkColor::green.light(), 0xAFBCB0},
                                           DarkCase{WorkColor::amber.light(), 0xC27E48},
                                           DarkCase{WorkColor::pill.light(), 0x1C2519}));

// Dark input comes out light and light input dark: black gives 0xF2 in each channel, while 0xF0
// gives 0x1F. The value 0x1C1A18 is itself the dark value of surface, and darkening it again gives
// 0xF0EFEE, so a colour should pass through darkened just once.
INSTANTIATE_TEST_SUITE_P(
    Rule, WorkColorDarkened,
    ::testing::Values(
        // One step from a table key goes through the rule.
        DarkCase{0xFFFFFE, 0x29291C},
        // Greys keep hue and saturation 0.
        DarkCase{0x000000, 0xF2F2F2}, DarkCase{0x808080, 0xA8A8A8}, DarkCase{0xF0F0F0, 0x1F1F1F},
        // Pure primaries are vivid.
        DarkCase{0xFF0000, 0xFF2929}, DarkCase{0x00FF00, 0x29FF29}, DarkCase{0x0000FF, 0x2929FF},
        // Not an involution.
        DarkCase{0x1C1A18, 0xF0EFEE},
        // Literal values of the Work views.
        DarkCase{0x7C5C47, 0x966F56}, DarkCase{0xFFFAF3, 0x2D2926}, DarkCase{0xCFDBD7, 0x3C514A},
        DarkCase{0x536F69, 0xBBC6C4}, DarkCase{0xDDD5E4, 0x41344B}, DarkCase{0x756380, 0xB5AEB9},
        DarkCase{0xE6AA80, 0x9C6843}, DarkCase{0x5F342B, 0xDFD0CD}));

TEST(WorkColor, UpperBitsTakePartInTheTableButNotInTheRule) {
    // With extra high bits the table no longer matches, and the rule reads only 24 bits.
    EXPECT_EQ(WorkColor::darkened(0x01FFFFFE), WorkColor::darkened(0xFFFFFE));
    // 0x1C1A18 is the dark value listed for surface above; any other result shows that the extra
    // top byte kept the table from answering.
    EXPECT_NE(WorkColor::darkened(0x01FDFBF7), 0x1C1A18u);
}

TEST(WorkColor, ResolvesByAppearance) {
    // The flag false picks the light value and true the dark one, which must agree with the
    // 0xED795D expected from darkened.
    EXPECT_EQ(WorkColor::orange.resolved(false), QColor(0xE9, 0x5B, 0x38));
    EXPECT_EQ(WorkColor::orange.resolved(true), QColor(0xED, 0x79, 0x5D));
}

} // namespace
