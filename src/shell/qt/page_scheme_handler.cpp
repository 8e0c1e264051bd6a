/*
 * Answers requests for the page scheme from the asset table. The interceptor counts each
 * main-frame or sub-frame request by address, and serve uses up one such count to tell the asset
 * lookup whether it is dealing with a navigation or a sub-resource. Both sides build the same key,
 * and the count has to be there before the handler looks for it.
 */
#include "shell/qt/page_scheme_handler.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "app/assets/page_scheme.h"
#include "shell/page_origin.h"

#include <cstdio>
#include <cstdlib>

namespace fw::shell::qt {

namespace {
// Both sides must strip alike: a frame opened at /pages/x.html?kind=food is counted and looked up
// as /pages/x.html.
QString key_of(const QUrl& url) { return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(); }

// With FW_PAGE_SCHEME_TIMING set (the start-up bench sets it), every request
// is written to stderr as "page-scheme AT_MS SPENT_US PATH": when it reached
// the handler (epoch milliseconds) and how long the handler took with it.
bool timing_on() {
    static const bool on = std::getenv("FW_PAGE_SCHEME_TIMING") != nullptr;
    return on;
}

}  // namespace

void register_page_scheme() {
    QWebEngineUrlScheme scheme(QByteArray(kPageScheme.data(), static_cast<qsizetype>(kPageScheme.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void NavigationRecorder::interceptRequest(QWebEngineUrlRequestInfo& info) {
    auto type = info.resourceType();
    if (type != QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
        type != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
        return;
    if (info.requestUrl().scheme() != QLatin1String(kPageScheme.data(), kPageScheme.size())) return;
    // A new key starts from zero, so two frames opening one address leave a count of 2, and each
    // request served takes one off.
    navigations_[key_of(info.requestUrl())] += 1;
}

bool NavigationRecorder::take_navigation(const QUrl& url) {
    auto it = navigations_.find(key_of(url));
    if (it == navigations_.end()) return false;
    if (--it.value() <= 0) navigations_.erase(it);
    return true;
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (timing_on()) {
        const QByteArray path = job->requestUrl().path().toUtf8();
        const qint64 at = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer spent;
        spent.start();
        serve(job);
        std::fprintf(stderr, "page-scheme %lld %lld %s\n", static_cast<long long>(at),
                     static_cast<long long>(spent.nsecsElapsed() / 1000), path.constData());
        return;
    }
    serve(job);
}

void PageSchemeHandler::serve(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(kPageHost.data(), kPageHost.size())) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto kind = app::assets::RequestKind::subresource;
    // Without a recorder every request counts as a sub-resource.
    if (recorder_ && recorder_->take_navigation(url)) kind = app::assets::RequestKind::navigation;
    const auto response = app::assets::serve_app_page(table_, url.path().toStdString(), kind);
    // Any status but 200 becomes a failed load; the response's own body is not sent.
    if (response.status != 200) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job is the buffer's parent: the engine reads the buffer after this method returns, and
    // it goes when the job does.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(response.body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray::fromStdString(response.content_type()), buffer);
}

}  // namespace fw::shell::qt
