/*
 * Pins the look of the interface: colours, tints over light and dark grounds, layout sizes,
 * animation timing, and the choice and registration of fonts. Colours and timing are checked as
 * plain values, tints by mixing them over a ground as painting would. Fonts registered with Qt
 * stay for the whole process, so the test of resolved faces registers them first, while the search
 * tests work on temporary folders filled from the compiled-in files.
 */
#include "Overbrow/Design/FontRegistration.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"

#include "Support/TempDir.h"

#include <QFile>
#include <QFontInfo>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace overbrow;

namespace {

QString hexOf(const QColor &c) {
    // HexRgb leaves the opacity out, so a tint can be compared with its base colour. QColor writes
    // lower-case digits, hence the conversion.
    return c.name(QColor::HexRgb).toUpper();
}

QString qpath(const std::filesystem::path &p) {
    return QString::fromStdString(p.string());
}

// Copies compiled-in font files into a folder on disk.
void copyFonts(const std::filesystem::path &folder, std::initializer_list<const char *> files) {
    // The folder has to exist before the copy, since QFile::copy does not create it; a folder that
    // is already there is no error.
    std::filesystem::create_directories(folder);
    for (const char *file : files) {
        const QString from = FontRegistration::resourceFolder() + "/Fonts/" + file;
        // QFile::copy does not overwrite, so each file can be copied into a folder once. A failed
        // ASSERT returns from this helper alone, and the calling test goes on.
        ASSERT_TRUE(QFile::copy(from, qpath(folder / file))) << file;
    }
}

} // namespace

TEST(LookColours, OpaqueTokensHaveTheirHexValues) {
    const std::pair<const QColor &, const char *> table[] = {
        {Look::ink(), "#1C1E12"},
        {Look::accent(), "#3A60B5"},
        {Look::glacier(), "#80B2F5"},
        {Look::ground(), "#0B0D13"},
        {Look::onPrimary(), "#1C1E12"},
        {Look::done(), "#197240"},
        {Look::doneFill(), "#3DB36F"},
        {Look::stop(), "#B53527"},
        {Look::stopFill(), "#E85233"},
        {Look::wait(), "#905609"},
        {Look::waitFill(), "#F2B840"},
        {Look::textPrimary(), "#F4F5F7"},
        {Look::textSecondary(), "#9E9E9E"},
        {Look::textTertiary(), "#8C8C8C"},
        {FocusedTour::actionCardFill(), "#111216"},
    };
    for (const auto &[colour, hex] : table) {
        // The hex form is the nearest 8-bit value of each component.
        const QColor expected(QString::fromLatin1(hex));
        // Half a level of 255 is the most that rounding to hex can shift a component, and the
        // extra hundredth absorbs floating-point error. A component of 0.5 is 127.5 levels, so it
        // passes for 80 hex, which is 128.
        EXPECT_NEAR(colour.redF(), expected.redF(), 0.51 / 255) << hex;
        EXPECT_NEAR(colour.greenF(), expected.greenF(), 0.51 / 255) << hex;
        EXPECT_NEAR(colour.blueF(), expected.blueF(), 0.51 / 255) << hex;
        EXPECT_EQ(colour.alphaF(), 1.0) << hex;
    }
}

TEST(LookColours, InkTintsKeepInkAndTakeTheirOpacity) {
    const std::pair<const QColor &, double> table[] = {
        {Look::inkSecondary(), 0.64}, {Look::inkTertiary(), 0.45}, {Look::hairline(), 0.09},
        {Look::well(), 0.045},        {Look::pill(), 0.06},        {Look::pillHover(), 0.1},
    };
    for (const auto &[colour, opacity] : table) {
        EXPECT_EQ(hexOf(colour), "#1C1E12");
        // QColor stores opacity in 16-bit steps, so 0.64 comes back slightly off and cannot be
        // compared exactly.
        EXPECT_NEAR(colour.alphaF(), opacity, 1e-4);
    }
}

// Over a dark surface the ink tints would vanish into it; their dark forms stand clear of the
// dark backdrop and of the black page by several levels, in the same order of strength.
TEST(LookColours, WellsAndCapsulesShowOverDarkSurfaces) {
    // Mixes a tint over an opaque ground, channel by channel: the tint counts by its opacity and
    // the ground by the rest.
    const auto over = [](const QColor &tint, const QColor &ground) {
        const double a = tint.alphaF();
        const auto mix = [&](double top, double bottom) { return top * a + bottom * (1 - a); };
        return QColor::fromRgbF(float(mix(tint.redF(), ground.redF())),
                                float(mix(tint.greenF(), ground.greenF())),
                                float(mix(tint.blueF(), ground.blueF())));
    };
    // Gives the largest change in any channel, in steps of 0 to 255. White at opacity 0.2 over
    // black would give 51.
    const auto levels = [&](const QColor &tint, const QColor &ground) {
        const QColor shown = over(tint, ground);
        return std::max({std::abs(shown.red() - ground.red()),
                         std::abs(shown.green() - ground.green()),
                         std::abs(shown.blue() - ground.blue())});
    };
    for (const QColor &ground : {Look::backdrop(true), TarnwickSurfaces::page()}) {
        // The dark backdrop is ink itself, so an ink tint mixed over it gives ink again; this is
        // why a separate dark form is needed.
        EXPECT_LE(levels(Look::pill(), ground), 1) << "the light form vanishes here";
        const int well = levels(Look::well(true), ground);
        const int pill = levels(Look::pill(true), ground);
        const int hover = levels(Look::pillHover(true), ground);
        // Ten levels is the least the faintest tint may differ from its ground. The strict
        // comparisons then keep a pill apart from a well, and a hovered pill apart from a resting
        // one.
        EXPECT_GE(well, 10);
        EXPECT_GT(pill, well);
        EXPECT_GT(hover, pill);
    }
    // Calling without an argument has to mean the light form, so callers that pass nothing keep
    // the ink tints.
    EXPECT_EQ(Look::well(false), Look::well());
    EXPECT_EQ(Look::pill(false), Look::pill());
    EXPECT_EQ(Look::pillHover(false), Look::pillHover());
}

TEST(LookColours, BackdropIsWhiteOnlyInTheLightAppearance) {
    EXPECT_EQ(Look::backdrop(false), QColor(Qt::white));
    EXPECT_EQ(Look::backdrop(true), Look::ink());

    // Both the window and the text colour are set, so the result does not depend on the palette of
    // the machine that runs the test.
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    EXPECT_EQ(Look::backdrop(light), QColor(Qt::white));
    EXPECT_EQ(Look::backdrop(dark), Look::ink());
}

TEST(LookTokens, NumbersOthersLayOutWith) {
    EXPECT_EQ(Look::radiusCard, 12);
    EXPECT_EQ(Look::radiusChip, 8);
    EXPECT_EQ(Look::radiusSlab, 18);
    EXPECT_EQ(Look::radiusPanel, 14);
    // The array type is deduced from the tokens, so this compiles only while they share one type,
    // and that type has to be qreal to compare with the right-hand side.
    EXPECT_EQ((std::array{Look::space1, Look::space2, Look::space3, Look::space4, Look::space5,
                          Look::space6}),
              (std::array<qreal, 6>{4, 8, 12, 16, 24, 32}));
    EXPECT_EQ((std::array{Look::gap, Look::pageGap, Look::pageTop, Look::pageBottom, Look::gutter}),
              (std::array<qreal, 5>{8, 20, 24, 32, 32}));
    EXPECT_EQ(Look::shadowPadding, QSizeF(40, 28));
    EXPECT_EQ(FocusedTour::titleSize, 14.5);
    EXPECT_EQ(FocusedTour::replayStepDelay, 0.7);
}

TEST(LookMotion, DurationsCurvesAndSprings) {
    EXPECT_EQ(Look::Motion::reduced().durationMs(), 150);
    EXPECT_EQ(Look::Motion::hover().durationMs(), 120);
    EXPECT_EQ(Look::Motion::press().durationMs(), 120);
    EXPECT_EQ(Look::Motion::contentIn().durationMs(), 320);
    EXPECT_EQ(Look::Motion::contentIn().delayMs(), 60);
    EXPECT_EQ(Look::Motion::contentOut().durationMs(), 150);
    EXPECT_EQ(Look::Motion::contentOut().delayMs(), 0);
    EXPECT_EQ(Look::Motion::contentScaleOut, 0.965);
    EXPECT_EQ(Look::Motion::contentBlurOut, 8);

    // content out starts slowly (control points on the floor), content in starts fast.
    EXPECT_LT(Look::Motion::contentOut().easing.valueForProgress(0.3), 0.15);
    EXPECT_GT(Look::Motion::contentIn().easing.valueForProgress(0.3), 0.7);

    EXPECT_EQ(Look::Motion::springResponse(NotchSize::closed), 0.3);
    EXPECT_EQ(Look::Motion::springResponse(NotchSize::peek), 0.36);
    EXPECT_EQ(Look::Motion::springResponse(NotchSize::open), 0.4);
    // The sizes differ in response alone. Damping stays at 1, the least at which a spring does not
    // swing past its target.
    for (const NotchSize size : allNotchSizes) {
        const auto &spring = Look::Motion::spring(size);
        EXPECT_EQ(spring.kind, Look::Animation::Kind::spring);
        EXPECT_EQ(spring.response, Look::Motion::springResponse(size));
        EXPECT_EQ(spring.dampingFraction, 1);
        EXPECT_EQ(spring.blendDuration, 0);
    }
    const auto &state = Look::Motion::state();
    EXPECT_EQ(state.response, 0.38);
    // A critically damped spring rises monotonically to exactly 1 without overshooting.
    double last = 0;
    // The curve is sampled at a hundred steps, each compared with the one before. The tiny
    // allowance above 1 is for rounding.
    for (int i = 1; i <= 100; ++i) {
        const double v = state.easing.valueForProgress(i / 100.0);
        EXPECT_GE(v, last);
        EXPECT_LE(v, 1.0 + 1e-9);
        last = v;
    }
    // A damped spring only approaches its target, so the curve has to close the remaining gap by
    // the end, or an animation would stop just short of its final value.
    EXPECT_DOUBLE_EQ(last, 1.0);
    // The response of 0.38 seconds is not the running time; the spring needs longer than that to
    // settle.
    EXPECT_GT(state.durationMs(), 380);

    QVariantAnimation animation;
    Look::Motion::contentIn().apply(animation);
    // Applying the animation sets the running time alone. The delay counts only in the form with a
    // delay, where 60 ms of waiting and 320 ms of running add up to 380.
    EXPECT_EQ(animation.duration(), 320);
    QObject owner;
    auto *started = Look::Motion::contentIn().withDelay(new QVariantAnimation, &owner);
    EXPECT_EQ(started->totalDuration(), 380);
}

TEST(LookFonts, WeightsMapToTheirFaces) {
    using FF = Look::FontFamily;
    // A weight without a face of its own falls back to Regular, not to the nearest face: Geist
    // Black becomes Geist-Regular, although Bold is sent to SemiBold. The mono family has just
    // Medium besides Regular, so its DemiBold and Bold become Regular too.
    const std::tuple<FF, QFont::Weight, const char *> table[] = {
        {FF::geist, QFont::Normal, "Geist-Regular"},
        {FF::geist, QFont::Medium, "Geist-Medium"},
        {FF::geist, QFont::DemiBold, "Geist-SemiBold"},
        {FF::geist, QFont::Bold, "Geist-SemiBold"},
        {FF::geist, QFont::ExtraBold, "Geist-Regular"},
        {FF::geist, QFont::Black, "Geist-Regular"},
        {FF::geist, QFont::Light, "Geist-Regular"},
        {FF::geist, QFont::Thin, "Geist-Regular"},
        {FF::geist, QFont::ExtraLight, "Geist-Regular"},
        {FF::geistMono, QFont::Medium, "GeistMono-Medium"},
        {FF::geistMono, QFont::Bold, "GeistMono-Regular"},
        {FF::geistMono, QFont::DemiBold, "GeistMono-Regular"},
        {FF::geistMono, QFont::Normal, "GeistMono-Regular"},
    };
    for (const auto &[family, weight, name] : table)
        EXPECT_EQ(Look::postScriptName(family, weight), name) << int(weight);
}

TEST(LookFonts, TokensResolveToTheShippedFaces) {
    // Without registered fonts the tokens give the system font, and the checks below would say
    // nothing about the shipped faces.
    ASSERT_TRUE(FontRegistration::shared().registerIfNeeded());
    const std::tuple<QFont, const char *, int> table[] = {
        {Look::sans(13), "Geist", QFont::Normal},
        {Look::sans(13, QFont::Medium), "Geist", QFont::Medium},
        {Look::sans(17, QFont::Bold), "Geist", QFont::DemiBold},
        {Look::mono(12, QFont::Medium), "Geist Mono", QFont::Medium},
        {Look::mono(12, QFont::DemiBold), "Geist Mono", QFont::Normal},
    };
    for (const auto &[font, family, weight] : table) {
        // QFontInfo describes the font Qt really matched, not the one asked for. The weight column
        // is thus that of the face: sans Bold is expected as DemiBold, and mono DemiBold as
        // Normal.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), family);
        EXPECT_EQ(info.weight(), weight) << family;
        EXPECT_EQ(info.pixelSize(), font.pixelSize());
    }
    // Qt holds pixel sizes as whole numbers, so 14.5 has to be rounded, and it goes up to 15.
    EXPECT_EQ(Look::sans(14.5).pixelSize(), 15);
    EXPECT_EQ(Look::sans(17, QFont::Bold).pixelSize(), 17);
}

TEST(LookFonts, WithoutRegistrationTheSystemFontTakesSizeAndWeight) {
    // With false for "registered", the weight is passed on as asked: Bold stays Bold here, whereas
    // the shipped mono family would turn it into Regular. The family is the application default,
    // and no monospaced substitute is requested.
    const QFont font = Look::resolvedFont(false, Look::FontFamily::geistMono, 12, QFont::Bold);
    EXPECT_EQ(font.family(), QFont().family());
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_NE(font.styleHint(), QFont::Monospace);
}

TEST(FontRegistration, CandidatesAreOnlyTheCompiledInFolder) {
    EXPECT_EQ(FontRegistration::fontDirectoryCandidates(QStringLiteral(":/Overbrow")),
              QStringList{":/Overbrow/Fonts"});
    // Without a resource folder there is nowhere to search, and the list is empty instead of
    // naming a guessed path.
    EXPECT_TRUE(FontRegistration::fontDirectoryCandidates(std::nullopt).isEmpty());
    // A file name added to the list has to be compiled in as well, or this fails.
    for (const char *file : FontRegistration::PostScript::fontFiles)
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/Overbrow/Fonts/") + file)) << file;
}

TEST(FontRegistration, SearchGoesOnPastFoldersThatYieldNothing) {
    // Fonts registered from a file stay registered for the process, so their files must
    // outlive every later test.
    static testsupport::TempDir dir;
    // Each folder yields nothing in its own way: one is never created, one is empty, and one holds
    // files with the right names whose content is no font.
    std::filesystem::create_directories(dir / "empty");
    dir.write("refused/Geist-Regular.ttf", "not a font");
    dir.write("refused/GeistMono-Medium.ttf", "");
    copyFonts(dir / "mono", {"GeistMono-Regular.ttf", "GeistMono-Medium.ttf"});

    // The same three folders come first in both calls, so the second can succeed only by going
    // past each of them to the mono folder.
    EXPECT_FALSE(FontRegistration::registerFirstAvailable(
        {qpath(dir / "missing"), qpath(dir / "empty"), qpath(dir / "refused")}));
    // Only the two mono files are enough to count as registered.
    EXPECT_TRUE(
        FontRegistration::registerFirstAvailable({qpath(dir / "missing"), qpath(dir / "empty"),
                                                  qpath(dir / "refused"), qpath(dir / "mono")}));
}

TEST(FontRegistration, AFailedAttemptIsNeverRepeated) {
    // This folder may vanish at the end of the test, unlike the static one above, because no font
    // is ever registered from it.
    testsupport::TempDir dir;
    int searches = 0;
    // The search is passed in as a function, so the test can count how often the folders are asked
    // for.
    FontRegistration registration([&] {
        ++searches;
        return QStringList{qpath(dir / "nowhere")};
    });
    EXPECT_FALSE(registration.registerIfNeeded());
    // A usable font now lies in the very folder that was searched, so a second search would
    // succeed. The result stays false and the count stays at 1, which shows that the first outcome
    // was remembered.
    copyFonts(dir / "nowhere", {"Geist-Regular.ttf"});
    EXPECT_FALSE(registration.registerIfNeeded());
    EXPECT_FALSE(registration.didRegister());
    EXPECT_EQ(searches, 1);
}
