// The engine host in a real Qt window (run it under Xvfb with the xcb platform):
// - idle CPU of a quiet scene with the 1 ms precise render timer over 10 s (getrusage), with the
//   timer sleeping between frames while nothing is queued and ticking every millisecond
//   throughout, beside a bare precise timer of 1 ms and of 5 ms that does nothing;
// - the frame time of a scripted scene of 150 moving 44 × 64 sprites at 1024 × 768: one render
//   tick as the host measures it (pump, effects, frame), the same with the window's repaint, and
//   QPainter drawing the same sprites at the same places into a 1024 × 768 image; and the FCT
//   the host itself reports after 3 s on the real clock.

#include "engine/base/EngineClock.h"
#include "engine/base/MainWindowPort.h"
#include "engine/entities/Entity.h"
#include "engine/game/GameBase.h"
#include "engine/resources/ResourceManager.h"
#include "host/qt/EngineView.h"
#include "platform/Clock.h"
#include "platform/qt/GuiQueue.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSprites = 150;
constexpr int kTileW = 44;
constexpr int kTileH = 64;
constexpr int kIdleSeconds = 10;

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "bench_host_qt";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

platform::GuiQueue& Queue()
{
    Application();
    static platform::GuiQueue* queue = new platform::GuiQueue();
    return *queue;
}

struct VisibleWindow final : engine::MainWindowPort
{
    bool is_main_window_visible() const override { return true; }
};

double CpuSeconds()
{
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The event loop for that long; the CPU share of one core it took, in percent.
double RunLoopCpuPercent(int seconds)
{
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 100.0 * (CpuSeconds() - cpu) / wall;
}

// The tile picture, registered with the resource manager (which forgets it when an engine shuts
// down).
std::int32_t TilePicture()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quli-bench-host";
    if (!std::filesystem::exists(dir / "tile.png")) {
        std::filesystem::create_directories(dir);
        QImage tile(kTileW, kTileH, QImage::Format_RGB32);
        tile.fill(QColor(235, 230, 210));
        QPainter painter(&tile);
        painter.setPen(QColor(40, 90, 40));
        painter.drawRect(0, 0, kTileW - 1, kTileH - 1);
        painter.fillRect(10, 14, 24, 36, QColor(180, 30, 30));
        painter.end();
        tile.save(QString::fromStdString((dir / "tile.png").string()));
    }
    engine::ResourceManager::Instance().SetBasePath(dir.string() + "/");
    return engine::ResourceManager::Instance().Register("tile.png", "tile", ".imge", 1, 1);
}

// Where sprite i stands at frame n: each on its own Lissajous path.
QPoint PlaceOf(int i, int frame)
{
    const double t = frame * 0.05;
    const double x = kWidth / 2 + 440 * std::sin(t * (1.0 + i % 7 * 0.1) + i * 0.7);
    const double y = kHeight / 2 + 320 * std::cos(t * (1.0 + i % 5 * 0.13) + i * 1.3);
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

// 150 tiles; when moving, every tile takes its next place before each frame.
class SpriteScene : public engine::GameBase
{
public:
    explicit SpriteScene(bool moving) : m_moving(moving) {}
    void LoadResources() override
    {
        const std::int32_t tile = TilePicture();
        for (int i = 0; i < kSprites; ++i) {
            const QPoint p = PlaceOf(i, 0);
            engine::Entity* sprite = CreateSprite(1, p.x(), p.y(), tile, 0, 0, 0, 0, "", engine::kKeyColour);
            ShowEntity(sprite, 1);
            m_sprites.push_back(sprite);
        }
    }
    void BeforeRender() override
    {
        ++frames;
        if (!m_moving)
            return;
        for (int i = 0; i < kSprites; ++i) {
            const QPoint p = PlaceOf(i, frames);
            MoveEntityTo(m_sprites[static_cast<std::size_t>(i)], p.x(), p.y());
        }
    }
    int frames { 0 };

private:
    bool m_moving;
    std::vector<engine::Entity*> m_sprites;
};

// A shown 1024 × 768 view hosting the scene, started.
struct HostedScene
{
    explicit HostedScene(bool moving) : scene(moving)
    {
        engine::SetMainWindowPort(&window);
        view = std::make_unique<host::EngineView>(Queue());
        view->resize(kWidth, kHeight);
        view->host().SetInitOnAttach(1);
        view->host().AttachGame(&scene);
        view->show();
        view->host().OnStartEngine();
        QCoreApplication::processEvents();
    }
    ~HostedScene()
    {
        view.reset();
        engine::SetMainWindowPort(nullptr);
    }
    VisibleWindow window;
    SpriteScene scene;
    std::unique_ptr<host::EngineView> view;
};

// Argument 1: the render timer sleeps between frames while nothing is queued (the host's way);
// 0: it ticks every millisecond throughout.
void BM_IdleHostCpu(benchmark::State& state)
{
    HostedScene hosted(false);
    hosted.view->host().SetIdleTicks(state.range(0) != 0);
    for (auto _ : state) {
        const int frames = hosted.scene.frames;
        state.counters["cpu_percent"] = RunLoopCpuPercent(kIdleSeconds);
        state.counters["frames_per_s"] = static_cast<double>(hosted.scene.frames - frames) / kIdleSeconds;
    }
}
BENCHMARK(BM_IdleHostCpu)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareTimerCpu(benchmark::State& state)
{
    Queue();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.counters["cpu_percent"] = RunLoopCpuPercent(kIdleSeconds);
        state.counters["ticks_per_s"] = static_cast<double>(ticks) / kIdleSeconds;
    }
}
BENCHMARK(BM_BareTimerCpu)->Arg(1)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One render tick per iteration on a fake clock that moves a frame interval each time, so that
// every tick draws a frame of 150 moved sprites; with `present`, the window's repaint as well.
void EngineFrames(benchmark::State& state, bool present)
{
    platform::FakeClock ticks { 1000000 };
    engine::EngineClock clock { ticks };
    engine::SetEngineClock(&clock);
    {
        HostedScene hosted(true);
        for (auto _ : state) {
            ticks.advance(engine::GameBase::kFrameIntervalMs);
            hosted.view->host().OnTimer(engine::EngineHost::kRenderTimerId);
            if (present)
                QCoreApplication::processEvents();
        }
        state.counters["frames"] = hosted.scene.frames;
    }
    engine::SetEngineClock(nullptr);
}

void BM_EngineFrame150Sprites(benchmark::State& state)
{
    EngineFrames(state, false);
}
BENCHMARK(BM_EngineFrame150Sprites)->Unit(benchmark::kMicrosecond);

void BM_EngineFrameAndPresent150Sprites(benchmark::State& state)
{
    EngineFrames(state, true);
}
BENCHMARK(BM_EngineFrameAndPresent150Sprites)->Unit(benchmark::kMicrosecond);

void BM_QPainterFrame150Sprites(benchmark::State& state)
{
    QImage tile(kTileW, kTileH, QImage::Format_RGB32);
    tile.fill(QColor(235, 230, 210));
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    int n = 0;
    for (auto _ : state) {
        ++n;
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::black);
        for (int i = 0; i < kSprites; ++i) {
            const QPoint p = PlaceOf(i, n);
            painter.drawImage(p - QPoint((kTileW + 1) / 2, (kTileH + 1) / 2), tile);
        }
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_QPainterFrame150Sprites)->Unit(benchmark::kMicrosecond);

// The host's own figure: the average work time of the last 100 frames on the real clock.
void BM_EngineFctRealClock(benchmark::State& state)
{
    HostedScene hosted(true);
    for (auto _ : state) {
        const int frames = hosted.scene.frames;
        RunLoopCpuPercent(3);
        state.counters["fct_ms"] = hosted.scene.GetFct();
        state.counters["frames_per_s"] = static_cast<double>(hosted.scene.frames - frames) / 3.0;
    }
}
BENCHMARK(BM_EngineFctRealClock)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
