#pragma once
// CFixHtmlView: a web page view. Navigate downloads the page (http or https only) on a worker
// thread and shows it; the pictures it names are downloaded the same way and appear when they
// arrive. No script runs and nothing else is loaded. A clicked link navigates the view again,
// each navigation passing OnBeforeNavigate2 first. Pages name their character set in the answer's
// Content-Type or a meta tag; UTF-8 is read as such, anything else as GBK.
//
// GUI thread only; the worker ends with the view (joined).

#include "platform/MessageTarget.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>
#include <memory>
#include <string>

namespace client {

class PageFetcher;

class CFixHtmlView : public QTextBrowser, public platform::MessageTarget
{
    Q_OBJECT
public:
    static constexpr std::size_t kMaxPageBytes = 1 << 20;
    static constexpr std::size_t kMaxPictureBytes = 2 << 20;
    static constexpr int kMaxPictures = 64; // per page
    static constexpr int kTimeoutSeconds = 15;

    explicit CFixHtmlView(QWidget* parent = nullptr);
    ~CFixHtmlView() override;

    // Loads the page at `url` (GBK) in place of the one shown.
    virtual void Navigate(const std::string& url);
    // The address of the page shown, empty before the first one.
    const QUrl& PageUrl() const { return m_page_url; }

    platform::LResult on_message(platform::Message& message) override;

signals:
    // A page (or its failure) arrived; a picture arrived.
    void pageLoaded(bool ok);
    void pictureLoaded(const QUrl& url);

protected:
    // Every navigation passes here first; true cancels it. The base follows every address.
    virtual bool OnBeforeNavigate2(const std::string& url);

    QVariant loadResource(int type, const QUrl& name) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void on_link(const QUrl& url);
    void show_page(const std::string& body, const std::string& content_type, const std::string& url);
    void show_picture(const std::string& name, const std::string& url, const std::string& bytes);

    std::unique_ptr<PageFetcher> m_fetcher;
    int m_generation { 0 };
    QUrl m_page_url;
    QString m_pressed_href; // the raw address of the link under a click
    QHash<QString, QImage> m_pictures;
    QSet<QString> m_requested;
};

} // namespace client
