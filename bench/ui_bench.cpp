// The styled interface against plain Qt widgets, offscreen: a full repaint of a panel of 200
// styled buttons with pictures (light, dark, and dark with every button hot) against 200
// QPushButtons with icons under the Fusion style; a style lookup by dotted name, warm (one
// resource that keeps what it found) against cold (resolved on every read), on the same name;
// and the picture path of a theme icon: rendered from its SVG and tinted (cold), and answered
// from the helper's cache (warm).
#include "base/core/KT.Services.h"
#include "base/types/KT.Base.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "bench/BenchRatio.h"
#include "ui/kit/KT.Button.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.PictureHelper.h"
#include "ui/kit/KT.StyleResource.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int ButtonCount = 200;

QIcon Picture() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(QColor(0x52, 0x9A, 0xEF));
    painter.drawEllipse(1, 1, 14, 14);
    return QIcon(pixmap);
}

template <class TButton>
std::unique_ptr<QWidget> MakePanel(bool Hot) {
    auto panel = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(panel.get());
    grid->setSpacing(2);
    const QIcon icon = Picture();
    for (int i = 0; i < ButtonCount; ++i) {
        auto* button = new TButton(panel.get());
        button->setText(QStringLiteral("Button %1").arg(i));
        if constexpr (std::is_same_v<TButton, QPushButton>)
            button->setIcon(icon);
        else
            button->SetPicture(icon);
        button->setIconSize(QSize(16, 16));
        grid->addWidget(button, i / 10, i % 10);
    }
    panel->resize(1200, 600);
    panel->ensurePolished();
    if (Hot)
        for (auto* button : panel->findChildren<TButton*>()) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(button, &enter);
        }
    return panel;
}

void Repaint(benchmark::State& State, QWidget& Panel) {
    QImage target(Panel.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        Panel.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_Paint_Qt(benchmark::State& State) {
    auto panel = MakePanel<QPushButton>(false);
    Repaint(State, *panel);
}

void BM_Paint_Styled(benchmark::State& State, TktInterfaceColorType Color, bool Hot) {
    SetInterfaceColor(Color);
    auto panel = MakePanel<TktButton>(Hot);
    Repaint(State, *panel);
    SetInterfaceColor(TktInterfaceColorType::icLight);
}

void BM_Lookup_Cold(benchmark::State& State) {
    for (auto _ : State)
        benchmark::DoNotOptimize(
            TktStyleResource::GetColor(u"kt.button.fill.clr", TktStyleState::HotSelected));
}

void BM_Lookup_Warm(benchmark::State& State) {
    TktStyleResource resource(u"kt.button.fill.clr", u"hotselected");
    for (auto _ : State)
        benchmark::DoNotOptimize(resource.Color());
}

// A symbolic theme icon at 24 device pixels: rendered and tinted each time, or from the cache.
void BM_Picture(benchmark::State& State, bool Cached) {
    auto old = KTServices::Exchange(NewBuiltInImageCollections());
    TktPictureHelper picture(u"ic_msgdlg", u"warning");
    for (auto _ : State) {
        if (!Cached)
            picture.ClearCache();
        benchmark::DoNotOptimize(picture.Render(24, 24).constBits());
    }
    KTServices::Exchange(old);
}

double Least(const std::vector<double>& Values) {
    return *std::min_element(Values.begin(), Values.end());
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    KT::TLibraryScope library;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    KTServices::Install(std::make_shared<TktInterfaceColorState>());
    const auto add = [](const char* Name, auto Function) {
        benchmark::RegisterBenchmark(Name, Function)->Repetitions(5)->ComputeStatistics("min", Least);
    };
    add("Paint200/qt", BM_Paint_Qt);
    add("Paint200/light",
        [](benchmark::State& S) { BM_Paint_Styled(S, TktInterfaceColorType::icLight, false); });
    add("Paint200/dark",
        [](benchmark::State& S) { BM_Paint_Styled(S, TktInterfaceColorType::icDark, false); });
    add("Paint200/darkhot",
        [](benchmark::State& S) { BM_Paint_Styled(S, TktInterfaceColorType::icDark, true); });
    add("Lookup/cold", BM_Lookup_Cold);
    add("Lookup/warm", BM_Lookup_Warm);
    add("Picture/render", [](benchmark::State& S) { BM_Picture(S, false); });
    add("Picture/cached", [](benchmark::State& S) { BM_Picture(S, true); });
    TRatioReporter reporter("qt",
                            "Time relative to QPushButton under Fusion (least of the repetitions):", false);
    return RunInterleaved(argc, argv, reporter);
}
