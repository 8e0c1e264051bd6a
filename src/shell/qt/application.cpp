#include "shell/qt/application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPixmap>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "app/config/app_config.h"
#include "shell/page_origin.h"
#include "shell/qt/page_scheme_handler.h"
#include "shell/qt/qt_shell.h"
#include "shell/qt/qt_translations.h"
#include "shell/qt/single_instance.h"
#include "core/start_timing.h"

namespace fw::shell::qt {

namespace {

// Chromium's switches: software GL is blocklisted on machines without a GPU,
// and its sandbox cannot run as root. The engine runs its GPU thread inside
// this process, so its watchdog would end the whole program when one GPU task
// runs long (software GL on a busy machine); a slow frame is better than a
// desktop pet that vanishes.
// Page tiles are rastered on the CPU by the renderers' tile workers: with
// software GL, rastering them through the GPU thread is slower than Skia's
// own CPU raster and queues every WebGL context creation and shader link of
// the pet behind the main window's tiles (over a second at start-up).
// A window's renderer keeps its priority while the window is hidden: the
// engine lowers a hidden page's process (nice 5 on Linux), and the pet's
// window is hidden exactly while its page loads and mounts the cat, so on a
// busy machine it got a third of the share of every other program.
void set_engine_flags(bool software_gl) {
    std::string flags;
    if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) flags = existing;
    auto add = [&](const char* flag) {
        if (flags.find(flag) != std::string::npos) return;
        if (!flags.empty()) flags += ' ';
        flags += flag;
    };
    add("--ignore-gpu-blocklist");
    add("--disable-gpu-watchdog");
    add("--disable-gpu-rasterization");
    add("--disable-renderer-backgrounding");
    // The main page runs the pet's life (window play, long idle, desktop
    // trips) on its timers also while the user has closed the main window to
    // the tray: a hidden page's timers would otherwise run once a second, and
    // after five minutes once a minute, so a plan stalled for minutes.
    add("--disable-background-timer-throttling");
    add("--disable-features=IntensiveWakeUpThrottling");
    // See compose_in_software(): the engine's compositor hands Qt finished
    // images instead of GL textures.
    if (software_gl) add("--disable-gpu-compositing");
#ifndef _WIN32
    if (geteuid() == 0) add("--no-sandbox");
#endif
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

// Whether GL here is Mesa's software rasterizer (llvmpipe, softpipe, swrast):
// a machine without a usable GPU driver. Asked of a throwaway context before
// the engine starts.
bool software_gl() {
    if (const char* forced = std::getenv("FERNWICK_SOFTWARE_GL")) return std::string(forced) != "0";
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return false;
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const std::string renderer = text ? text : "";
    context.doneCurrent();
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
           renderer.find("Software Rasterizer") != std::string::npos;
}

// With software GL every GL context of the process shares one instance of
// the driver, and Mesa 22's llvmpipe is not safe when two threads draw at
// once: a texture or buffer upload on the engine's GPU thread walks the
// draw lists of every other context, including those Qt is filling on the
// GUI thread to compose the web views, and now and then reads one that is
// being freed (SIGSEGV on the GPU thread, about once per hour and a half of
// idle pet). So Qt's side paints without GL here: the web views are shown
// by Qt Quick's software renderer from the images the engine's compositor
// makes (--disable-gpu-compositing), and only the engine's GPU thread uses
// GL (WebGL). The engine must have started first: it reads the Qt Quick
// backend at its start and would turn its GPU off for a software one.
void compose_in_software() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

QIcon load_icon(const app::config::AppConfig* config) {
    if (!config) return {};
    auto png = config->default_window_icon();
    if (!png) return {};
    QPixmap pixmap;
    if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(png->data()), static_cast<uint>(png->size()), "PNG"))
        return {};
    return QIcon(pixmap);
}

// A page's own download (an anchor with `download` over a blob the page
// made, such as a fitting exported as JSON) is saved under the user's
// download folder with the name the page gave it; the engine cancels any
// download that nobody accepts.
void accept_page_downloads(QWebEngineProfile* profile) {
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest* download) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (folder.isEmpty()) folder = QDir::homePath();
        if (!QDir().mkpath(folder)) {
            std::cerr << "FernWick: cannot create the download folder " << folder.toStdString() << std::endl;
            download->cancel();
            return;
        }
        download->setDownloadDirectory(folder);
        download->accept();
    });
}

}  // namespace

int run_application(ApplicationOptions options) {
    register_page_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName(QStringLiteral("FernWick"));
    QCoreApplication::setApplicationName(QStringLiteral("FernWick"));

    std::vector<std::string> arg_storage = options.arguments;
    if (arg_storage.empty()) arg_storage.push_back("FernWick");
    std::vector<char*> argv;
    for (auto& a : arg_storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arg_storage.size());
    QApplication app(argc, argv.data());
    core::note_start_step("qapplication made");
    app.setQuitOnLastWindowClosed(false);

    SingleInstance single;
    if (single.hand_over_to_running(options.arguments)) return 0;
    load_qt_translations(app);
    // The engine reads its switches when the first profile is made.
    const bool software = software_gl();
    set_engine_flags(software);

    auto* profile = new QWebEngineProfile(QStringLiteral("FernWick"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    if (software) compose_in_software();
    auto* recorder = new NavigationRecorder(profile);
    profile->setUrlRequestInterceptor(recorder);
    accept_page_downloads(profile);
    const app::assets::AssetTable* table = options.config ? options.config->assets : nullptr;
    if (table) {
        auto* handler = new PageSchemeHandler(*table, recorder, profile);
        profile->installUrlSchemeHandler(QByteArray(kPageScheme.data(), static_cast<qsizetype>(kPageScheme.size())),
                                         handler);
    }
    core::note_start_step("profile made");
    QIcon icon = load_icon(options.config);
    if (!icon.isNull()) app.setWindowIcon(icon);

    int code = 0;
    // The shell is never destroyed. Threads that outlive the event loop (the
    // tracking loop, the raw-input thread, commands waiting on a dialog or a
    // download) hold it and keep calling it until the process ends; once shut
    // down it answers them without a window or a trip to the loop.
    auto* shell = new QtShell(options, profile, icon);
    if (!single.listen([shell, &options](const std::vector<std::string>& args, const std::string& cwd) {
            if (options.on_second_instance) options.on_second_instance(*shell, args, cwd);
        }))
        std::cerr << "FernWick: cannot listen for later launches" << std::endl;

    Status ready = options.setup ? options.setup(*shell) : Status{};
    if (!ready) {
        std::cerr << "FernWick 启动失败: " << kSetupFailurePrefix << ready.error() << std::endl;
        code = kStartupFailureCode;
    } else {
        code = app.exec();
    }
    // Every page goes before the profiles it uses.
    shell->shut_down();
    delete profile;
    return code;
}

}  // namespace fw::shell::qt
