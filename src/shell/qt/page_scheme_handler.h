// Serves the page scheme (fernwick://localhost/...) from the embedded asset
// table. A request interceptor notes which requests are navigations, so that
// only those fall back to the main page; a missing sub-resource is a 404.
#pragma once

#include <QHash>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

namespace fw::app::assets {
class AssetTable;
}

namespace fw::shell::qt {

// Registers the scheme with the web engine; must run before QApplication.
void register_page_scheme();

class NavigationRecorder : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    // True when the url was last seen as a frame navigation (and forgets it).
    bool take_navigation(const QUrl& url);

private:
    QHash<QString, int> navigations_;
};

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    PageSchemeHandler(const app::assets::AssetTable& table, NavigationRecorder* recorder, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), table_(table), recorder_(recorder) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    void serve(QWebEngineUrlRequestJob* job);
    const app::assets::AssetTable& table_;
    NavigationRecorder* recorder_;
};

}  // namespace fw::shell::qt
