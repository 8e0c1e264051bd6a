// The floor: a bare Qt WebEngine program with the windows FernWick shows,
// doing no more than a page of that kind must. The benchmarks under bench/
// run it alternately with FernWick and print FernWick's figures as ratios
// to it.
//
//   fernwick_floor [--triangles N] [--draws N] [--windows] [--fps N]
//
// --triangles/--draws  size of the scene in the translucent pet-sized window
//                      (default 55600 triangles in 113 meshes)
// --windows            also the four plain windows: a 1360x880 main page,
//                      two 104x94 translucent bowls, a full-screen
//                      translucent layer
// --fps                the scene's frame rate (default 30); the page's
//                      floorRate.hold(fps) and floorRate.follow(schedule)
//                      change it while it runs (bench/pet-rate.mjs)
//
// Each page carries a label in window.__FERNWICK_HOST__ (so the e2e harness
// finds it over the remote debugging port) and a raw QWebChannel object
// "echo" whose echo(text) returns its argument.
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace {

class Echo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public Q_SLOTS:
    QString echo(const QString& text) { return text; }
};

QString read_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("floor: cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

QWebEngineView* open_window(const QString& label, const QUrl& url, QSize size, bool translucent, QPoint at) {
    auto* view = new QWebEngineView;
    auto* page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), view);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("echo"), new Echo(page));
    page->setWebChannel(channel);
    QWebEngineScript host;
    host.setName(QStringLiteral("floor-host"));
    host.setInjectionPoint(QWebEngineScript::DocumentCreation);
    host.setWorldId(QWebEngineScript::MainWorld);
    host.setSourceCode(
        read_text(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
        QStringLiteral("\nwindow.__FERNWICK_HOST__ = Object.freeze({label: '%1'});"
                       "window.floorEcho = new Promise((resolve) => new QWebChannel(qt.webChannelTransport,"
                       " (c) => resolve((text) => new Promise((r) => c.objects.echo.echo(text, r)))));")
            .arg(label));
    page->scripts().insert(host);
    view->setPage(page);
    Qt::WindowFlags flags = Qt::Window;
    if (translucent) {
        flags |= Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                 Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        view->setAttribute(Qt::WA_TranslucentBackground);
        page->setBackgroundColor(Qt::transparent);
    }
    view->setWindowFlags(flags);
    view->setWindowTitle(label == QLatin1String("main") ? QStringLiteral("FernWick floor") : label);
    view->setFixedSize(size);
    view->move(at);
    view->load(url);
    view->show();
    return view;
}

}  // namespace

int main(int argc, char** argv) {
    // The engine switches FernWick sets: software GL allowed, no sandbox as root.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--ignore-gpu-blocklist")) flags += " --ignore-gpu-blocklist";
    if (geteuid() == 0 && !flags.contains("--no-sandbox")) flags += " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    int triangles = 55600, draws = 113, fps = 30;
    bool windows = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--windows"))
            windows = true;
        else if (args[i] == QLatin1String("--triangles") && i + 1 < args.size())
            triangles = args[++i].toInt();
        else if (args[i] == QLatin1String("--draws") && i + 1 < args.size())
            draws = args[++i].toInt();
        else if (args[i] == QLatin1String("--fps") && i + 1 < args.size())
            fps = args[++i].toInt();
    }
    const QString dir = QStringLiteral(FW_SOURCE_DIR);
    QUrl scene = QUrl::fromLocalFile(dir + QStringLiteral("/bench/floor/scene.html"));
    scene.setQuery(QStringLiteral("triangles=%1&draws=%2&fps=%3").arg(triangles).arg(draws).arg(fps));
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    std::vector<QWebEngineView*> views;
    if (windows) {
        QUrl plain = QUrl::fromLocalFile(dir + QStringLiteral("/bench/floor/plain.html"));
        views.push_back(open_window(QStringLiteral("main"), plain, {1360, 880}, false, area.topLeft()));
        QUrl bowl = plain;
        bowl.setQuery(QStringLiteral("bowl=1"));
        views.push_back(open_window(QStringLiteral("food"), bowl, {104, 94}, true, area.topLeft() + QPoint(40, 40)));
        views.push_back(open_window(QStringLiteral("water"), bowl, {104, 94}, true, area.topLeft() + QPoint(160, 40)));
        QUrl layer = plain;
        layer.setQuery(QStringLiteral("layer=1"));
        views.push_back(open_window(QStringLiteral("props"), layer, area.size(), true, area.topLeft()));
    }
    if (triangles > 0)
        views.push_back(open_window(QStringLiteral("pet"), scene, {420, 360}, true,
                                    area.bottomRight() - QPoint(420 + 16, 360 + 16)));
    int code = app.exec();
    qDeleteAll(views);
    return code;
}

#include "floor.moc"
