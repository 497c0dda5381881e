/*
 * Fetches pages and their pictures through a PageFetcher and shows them in a text browser.
 * Navigate queues a page request, and its answer comes back to on_message, which hands it to
 * show_page. Setting the page's text makes the document call loadResource, which queues the
 * pictures, and show_picture puts each one in place as it arrives. A generation number ties the
 * answers to the latest navigation, and m_page_url is the base against which links and picture
 * names are resolved.
 */
#include "client/panes/CFixHtmlView.h"

#include "client/panes/CGameFormView.h"
#include "client/panes/PageFetcher.h"
#include "net/NkbLog.h"
#include "platform/Gbk.h"
#include "platform/qt/GbkQt.h"

#include <QMouseEvent>
#include <QTextDocument>
#include <cctype>

namespace client {

namespace {

// The host must be present as well as the scheme, since a valid URL can lack one.
bool is_web_address(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// The character set a page names, from its Content-Type or, failing that, from a meta tag near
// its start; lower case, empty when it names none.
std::string named_charset(std::string_view body, std::string_view content_type)
{
    auto after_charset = [](std::string_view text) -> std::string {
        const std::string lower = gbk::to_lower(text);
        const std::size_t at = lower.find("charset=");
        if (at == std::string::npos)
            return {};
        std::string name;
        // Starts behind the eight characters of "charset=". For charset="UTF-8" the opening quote
        // is skipped because the name is still empty and the closing one ends it, giving "utf-8".
        for (std::size_t i = at + 8; i < lower.size(); ++i) {
            const char c = lower[i];
            if (c == '"' || c == '\'') {
                if (name.empty())
                    continue;
                break;
            }
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
                break;
            name += c;
        }
        return name;
    };
    std::string name = after_charset(content_type);
    if (name.empty())
        name = after_charset(body.substr(0, 2048));
    return name;
}

QString decode_page(const std::string& body, const std::string& content_type)
{
    const std::string charset = named_charset(body, content_type);
    if (charset == "utf-8" || charset == "utf8")
        return QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
    return gbk::to_qstring(body);
}

} // namespace

// The MessageTarget base is constructed before the members, so handle() already exists when the
// fetcher is given it.
CFixHtmlView::CFixHtmlView(QWidget* parent)
    : QTextBrowser(parent), platform::MessageTarget(PaneQueue()),
      m_fetcher(std::make_unique<PageFetcher>(handle()))
{
    // Left on, the browser would load a clicked address by itself, past Navigate and its checks.
    // The anchorClicked signal still comes with both options off.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &CFixHtmlView::on_link);
}

CFixHtmlView::~CFixHtmlView() = default;

bool CFixHtmlView::OnBeforeNavigate2(const std::string& /*url*/)
{
    return false;
}

void CFixHtmlView::Navigate(const std::string& url)
{
    // Asked before the address is checked, so that an override can take over links such as "app:"
    // that the check below would refuse.
    if (OnBeforeNavigate2(url))
        return;
    const QUrl address(gbk::to_qstring(url), QUrl::TolerantMode);
    if (!is_web_address(address)) {
        net::Nkb_Log("page refused, not an http or https address: %s", gbk::cut(url, 259).c_str());
        return;
    }
    // Raised once the address is accepted, so a refused one does not disturb the loading of the
    // present page. From here on, answers to earlier requests no longer match and on_message drops
    // them.
    ++m_generation;
    m_fetcher->DropQueued();
    FetchRequest request;
    request.kind = FetchKind::Page;
    request.generation = m_generation;
    request.url = address.toString(QUrl::FullyEncoded).toStdString();
    request.limits.max_bytes = kMaxPageBytes;
    request.limits.timeout = std::chrono::seconds(kTimeoutSeconds);
    m_fetcher->Fetch(std::move(request));
}

void CFixHtmlView::on_link(const QUrl& url)
{
    // The address as the page wrote it, so that a command link keeps its text.
    const QString href = m_pressed_href.isEmpty() ? url.toString() : m_pressed_href;
    m_pressed_href.clear();
    // A command link goes on unresolved. Other links are resolved against the shown page, so a
    // relative "2.htm" becomes an address in that page's folder.
    if (href.left(4).compare(QLatin1String("app:"), Qt::CaseInsensitive) == 0) {
        Navigate(gbk::from_qstring(href));
        return;
    }
    Navigate(gbk::from_qstring(m_page_url.resolved(QUrl(href)).toString()));
}

void CFixHtmlView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed_href = anchorAt(event->position().toPoint());
    // The base class emits anchorClicked from within this call, so the href has to be stored
    // before it and cleared after it. A link activated by keyboard finds it empty, and on_link
    // then uses the signal's URL.
    QTextBrowser::mouseReleaseEvent(event);
    m_pressed_href.clear();
}

platform::LResult CFixHtmlView::on_message(platform::Message& message)
{
    if (message.id != PageFetcher::kPageFetched)
        return 0;
    // The local pointer owns the answer from here and frees it on each way out.
    std::unique_ptr<FetchedPage> fetched = message.take_data<FetchedPage>();
    if (!fetched || fetched->request.generation != m_generation)
        return 0; // a page that was replaced meanwhile
    const FetchRequest& request = fetched->request;
    const FetchResult& result = fetched->result;
    if (!result.ok) {
        net::Nkb_Log("page %s not loaded: %s", gbk::cut(request.url, 259).c_str(), result.error.c_str());
        // A failed picture is just logged. A failed page leaves the old page and its address in
        // place.
        if (request.kind == FetchKind::Page)
            emit pageLoaded(false);
        return 0;
    }
    if (request.kind == FetchKind::Page)
        show_page(result.body, result.content_type, request.url);
    else
        show_picture(request.name, request.url, result.body);
    return 0;
}

void CFixHtmlView::show_page(const std::string& body, const std::string& content_type, const std::string& url)
{
    // Must precede setHtml, which calls loadResource and thereby resolves picture names against
    // this address.
    m_page_url = QUrl(QString::fromStdString(url));
    // Restarts the count of requested pictures for the new page. The decoded pictures in
    // m_pictures stay, so one shared by several pages is not downloaded again.
    m_requested.clear();
    setHtml(decode_page(body, content_type)); // asks loadResource for the pictures
    emit pageLoaded(true);
}

void CFixHtmlView::show_picture(const std::string& name, const std::string& url, const std::string& bytes)
{
    QImage picture =
        QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    if (picture.isNull()) {
        net::Nkb_Log("picture %s does not decode", gbk::cut(url, 259).c_str());
        return;
    }
    // The request's URL is the fully encoded address that loadResource uses as its key, so later
    // lookups find the picture.
    const QString key = QString::fromStdString(url);
    m_pictures.insert(key, picture);
    // Stored under the name that loadResource was asked for, not the full address, because the
    // document looks it up by that name.
    document()->addResource(QTextDocument::ImageResource, QUrl(QString::fromStdString(name)), picture);
    // The text was laid out without knowing the picture's size, so the whole document is laid out
    // again.
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
    emit pictureLoaded(QUrl(key));
}

QVariant CFixHtmlView::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return {}; // style sheets and anything else are not loaded
    const QUrl address = m_page_url.resolved(name);
    const QString key = address.toString(QUrl::FullyEncoded);
    // Comes before the test of m_requested, because a picture that has arrived is still listed
    // there.
    if (auto it = m_pictures.constFind(key); it != m_pictures.constEnd())
        return it.value();
    // The document can ask for the same picture repeatedly while it is laid out. A requested
    // address stays in the set even if its download fails, so it is tried once per page.
    if (!is_web_address(address) || m_requested.contains(key))
        return {};
    if (m_requested.size() >= kMaxPictures) {
        net::Nkb_Log("page names more than %d pictures; %s left out", kMaxPictures,
                     key.toStdString().c_str());
        return {};
    }
    m_requested.insert(key);
    FetchRequest request;
    request.kind = FetchKind::Picture;
    request.generation = m_generation;
    request.url = key.toStdString();
    request.name = name.toString().toStdString();
    request.limits.max_bytes = kMaxPictureBytes;
    request.limits.timeout = std::chrono::seconds(kTimeoutSeconds);
    m_fetcher->Fetch(std::move(request));
    return {};
}

} // namespace client
