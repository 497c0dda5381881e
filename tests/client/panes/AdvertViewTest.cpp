// The advert pane and its page view against a real HTTP server on loopback (Python's
// http.server serving a folder).
#include "PaneSupport.h"
#include "client/panes/CAdvertView.h"
#include "client/panes/CHtmlCtrl.h"
#include "client/panes/PaneMessages.h"
#include "platform/Gbk.h"
#include "platform/qt/GbkQt.h"
#include "tests/harness/ChildProcess.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <cstdio>
#include <fcntl.h>
#include <fstream>

using client::CAdvertView;
using client::CHtmlCtrl;
using namespace std::chrono_literals;

namespace {

// python3 -m http.server on a free loopback port, serving `folder`; its request log is kept.
class PythonHttpServer
{
public:
    // Port 0 lets the system choose a free port, which the server then prints; the constructor
    // blocks until it has read that line, so port() is usable right after. If the start fails,
    // port() stays 0.
    explicit PythonHttpServer(const std::filesystem::path& folder)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        // The -u switch is needed because Python otherwise holds back text written to a pipe, and
        // the port line would not arrive.
        const bool started = m_process.start({ "python3", "-u", "-m", "http.server", "0", "--bind",
                                               "127.0.0.1", "--directory", folder.string() },
                                             { .out = out[1], .err = out[1] });
        ::close(out[1]);
        // The parent's write end is closed by now, so if the child exits early fgets meets the end
        // of the pipe instead of waiting forever.
        m_output = ::fdopen(out[0], "r");
        // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
        char line[512];
        while (started && m_output && std::fgets(line, sizeof line, m_output)) {
            if (const char* at = std::strstr(line, " port ")) {
                // The search text is six characters long, so the digits start at at + 6, and atoi
                // stops at the blank after them.
                m_port = std::atoi(at + 6);
                break;
            }
        }
    }
    ~PythonHttpServer()
    {
        // The server is stopped first, so that it does not write to a pipe whose reading end is
        // closed.
        m_process.stop();
        if (m_output)
            std::fclose(m_output);
    }
    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    harness::ChildProcess m_process;
    FILE* m_output { nullptr };
    int m_port { 0 };
};

class RecordingHtmlCtrl : public CHtmlCtrl
{
public:
    std::vector<std::string> app_links;
    void OnAppLink(const std::string& text) override { app_links.push_back(text); }
};

class AdvertPage : public ::testing::Test
{
protected:
    // Writes the site before starting the server. A failed ASSERT here keeps the test body from
    // running, so the tests can rely on both pages, the picture and a known port.
    void SetUp() override
    {
        m_site = panes_test::test_dir("site");
        std::filesystem::create_directories(m_site / "advert/window/7");
        // A GBK page (as this system's pages are) with a picture, a command link and a plain link.
        std::ofstream(m_site / "advert/window/7/qd.htm", std::ios::binary)
            << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>"
               "<body><p>欢迎光临</p><p><img src=\"logo.png\" width=\"40\" height=\"20\"></p>"
               "<p><a href=\"APP:buy?item=3 now\">购买</a> <a "
               "href=\"page2.htm\">下一页</a></p></body></html>";
        // This page is UTF-8 and says so, unlike the first, so following the link also shows that
        // the charset is taken from each page.
        std::ofstream(m_site / "advert/window/7/page2.htm", std::ios::binary)
            << "<html><head><meta charset=\"utf-8\"></head><body><p>" << gbk::to_utf8("第二页")
            << "</p></body></html>";
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(QColor(200, 0, 0));
        ASSERT_TRUE(logo.save(QString::fromStdString((m_site / "advert/window/7/logo.png").string()), "PNG"));
        m_server = std::make_unique<PythonHttpServer>(m_site);
        ASSERT_GT(m_server->port(), 0) << "python3 -m http.server did not start";
    }

    std::string advert_url() const { return m_server->base() + "advert/window/7/qd.htm"; }

    // Clicks the first occurrence of `text` (GBK) in the view.
    static void click_text(CHtmlCtrl& view, const char* text)
    {
        QTextCursor found = view.document()->find(gbk::to_qstring(text));
        ASSERT_FALSE(found.isNull());
        QTextCursor probe(view.document());
        // A cursor set before the first character gives the place to click; 3 pixels to the right
        // lands inside that glyph, not on its edge.
        probe.setPosition(found.selectionStart());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          view.cursorRect(probe).center() + QPoint(3, 0));
    }

    panes_test::TestQueue m_gui; // before any widget
    std::filesystem::path m_site;
    std::unique_ptr<PythonHttpServer> m_server;
};

TEST_F(AdvertPage, GameEnteredLoadsThePagePostedToThePane)
{
    CAdvertView pane;
    pane.resize(320, 200);
    EXPECT_FALSE(pane.HtmlCtrl().IsCreated());
    pane.OnInitialUpdate();
    ASSERT_TRUE(pane.HtmlCtrl().IsCreated());
    pane.show();
    EXPECT_EQ(pane.HtmlCtrl().geometry(), QRect(0, 0, pane.width(), pane.height()));

    // Both spies are connected before the message is posted, so no signal can be missed; the load
    // begins when the queue is pumped.
    QSignalSpy loaded(&pane.HtmlCtrl(), &CHtmlCtrl::pageLoaded);
    QSignalSpy picture(&pane.HtmlCtrl(), &CHtmlCtrl::pictureLoaded);
    ASSERT_TRUE(platform::post(pane.handle(), client::kPaneGameEntered, 0, 0,
                               std::make_unique<client::PaneText>(advert_url())));
    ASSERT_TRUE(panes_test::pump_until([&] { return loaded.count() == 1 && picture.count() == 1; }));
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    EXPECT_TRUE(pane.HtmlCtrl().toPlainText().contains(QStringLiteral("欢迎光临")));
    // The picture is drawn in the page.
    const QImage shot = pane.HtmlCtrl().viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += shot.pixelColor(x, y) == QColor(200, 0, 0);
    // The picture is a lossless PNG shown at its own size, so 800 pixels of exactly this colour
    // must appear.
    EXPECT_EQ(red, 40 * 20);

    pane.resize(400, 260);
    EXPECT_EQ(pane.HtmlCtrl().geometry(), QRect(0, 0, pane.width(), pane.height()));
}

TEST_F(AdvertPage, CommandLinksGoToOnAppLinkAndOtherLinksAreFollowed)
{
    QWidget form;
    form.resize(320, 200);
    auto* placeholder = new QLabel(&form);
    placeholder->setObjectName("135");
    placeholder->setGeometry(27, 11, 46, 23);
    // Declared after the form and so destroyed before it; a form going first would delete a child
    // that lives on the stack.
    RecordingHtmlCtrl view;
    EXPECT_EQ(view.CreateFromStatic(136, &form), 0); // no such control
    ASSERT_EQ(view.CreateFromStatic(135, &form), 1);
    EXPECT_EQ(view.geometry(), QRect(27, 11, 46, 23));
    EXPECT_EQ(form.findChild<QLabel*>("135"), nullptr);
    // The placeholder's 46 by 23 pixels are too small to show the links that are clicked below.
    view.setGeometry(0, 0, 320, 200);
    form.show();

    QSignalSpy loaded(&view, &CHtmlCtrl::pageLoaded);
    view.Navigate(advert_url());
    ASSERT_TRUE(panes_test::pump_until([&] { return loaded.count() == 1; }));

    click_text(view, "购买");
    ASSERT_EQ(view.app_links, std::vector<std::string> { "buy?item=3 now" });
    view.Navigate("App:refresh"); // a navigation, too, in any case
    EXPECT_EQ(view.app_links.back(), "refresh");
    // Gives a wrongly started load time to show up before the count is checked.
    panes_test::pump_for(100ms);
    EXPECT_EQ(loaded.count(), 1); // no page load for either

    click_text(view, "下一页");
    ASSERT_TRUE(panes_test::pump_until([&] { return loaded.count() == 2; }));
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("第二页"))); // read as UTF-8
    EXPECT_EQ(view.PageUrl().toString().toStdString(), m_server->base() + "advert/window/7/page2.htm");

    // Other schemes are never loaded; a missing page reports failure.
    view.Navigate("file:///etc/passwd");
    view.Navigate("javascript:alert(1)");
    // Three navigations follow one another, but one more pageLoaded signal is expected, so the
    // entry at index 2 belongs to the missing page.
    view.Navigate(m_server->base() + "missing.htm");
    ASSERT_TRUE(panes_test::pump_until([&] { return loaded.count() == 3; }));
    EXPECT_FALSE(loaded.at(2).at(0).toBool());
    // A failed load leaves the page before it on display.
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("第二页")));
}

} // namespace
