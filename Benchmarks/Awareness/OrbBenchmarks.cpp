// One animated orb frame, as the closed strip (20 points) and the open panel's header (28
// points) draw it at 30 frames a second on a screen of scale 2: from the layers made once,
// beside the same frame with every gradient and blur made afresh, which is what the cache
// saves. The budget is 250 µs for a 28-point frame.

#include "Overbrow/Awareness/Orb.h"
#include "Overbrow/Awareness/OrbRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr qreal kRatio = 2;

// A frame time that moves on at every iteration, as the timer's ticks do.
double tick(std::int64_t i) {
    return 800000000.0 + double(i) / 30.0;
}

QImage target(qreal size) {
    const int side = int(size * (1 + 2 * overbrow::OrbRenderer::marginFraction) * kRatio) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    return image;
}

void cachedFrame(benchmark::State &state) {
    const qreal size = qreal(state.range(0));
    const overbrow::OrbRenderer renderer(size, overbrow::OrbPalette::signature(), kRatio);
    QImage image = target(size);
    std::int64_t i = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const overbrow::OrbFrame frame =
            overbrow::OrbPose::frame(tick(i++), overbrow::OrbMood::alert);
        renderer.paint(painter, QPointF(renderer.extent() / 2, renderer.extent() / 2), frame,
                       std::nullopt);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void rebuiltFrame(benchmark::State &state) {
    const qreal size = qreal(state.range(0));
    QImage image = target(size);
    const qreal extent = size * (1 + 2 * overbrow::OrbRenderer::marginFraction);
    std::int64_t i = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const overbrow::OrbFrame frame =
            overbrow::OrbPose::frame(tick(i++), overbrow::OrbMood::alert);
        overbrow::OrbRenderer::paintUncached(painter, QPointF(extent / 2, extent / 2), size,
                                             overbrow::OrbPalette::signature(), frame, std::nullopt,
                                             kRatio);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(cachedFrame)->Name("orb_frame_cached")->Arg(20)->Arg(28)->Unit(benchmark::kMicrosecond);
BENCHMARK(rebuiltFrame)
    ->Name("orb_frame_gradients_rebuilt")
    ->Arg(20)
    ->Arg(28)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
