// Appending chat lines to the chat text: 10,000 mixed lines (colours, sizes, faces, links) through
// the chat markup into a shown chat text bounded to 2000 paragraphs, beside QTextEdit::append of
// the same lines written as HTML, and QPlainTextEdit::appendPlainText of their bare text as the
// floor. One iteration is one line; counters: resident memory after the run and its growth.
// Qt runs on its offscreen platform unless QT_QPA_PLATFORM names another.

#include "client/panes/CChatRichEdit.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/GuiQueue.h"
#include "tests/client/TestApp.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Feeds the same eight sample lines, in rotation, to three different text widgets, so that the
// times and memory of the three benchmarks can be set side by side. Each benchmark creates the
// application first, reads resident memory, builds and shows a 400 by 300 widget, and only then
// enters the timed loop. The iteration count is fixed at this constant instead of being chosen by
// the library, because block counts and memory growth compare only after equal numbers of lines;
// each sample is appended 1,250 times.
constexpr int kLines = 10000;

struct Line
{
    // The colour number holds red in its lowest byte: 8421440 is 0x808040, so red 0x40, green
    // 0x80, blue 0x80, which the HTML form writes as #408080. Only this form carries its own line
    // end; the two append calls start a paragraph themselves.
    const char* markup;
    bool system; // written with links allowed, as a system text
    const char* html;
    const char* plain;
};

// The same eight lines in three forms.
const std::array<Line, 8> kMixed { {
    { " 东家说: <c=8421440>大家好，出牌快一点<>\n", false,
      "&nbsp;东家说: <span style=\"color:#408080\">大家好，出牌快一点</span>",
      " 东家说: 大家好，出牌快一点" },
    { " 西家说: <c=255,e=b,s=300>我胡了<><z=3>\n", false,
      "&nbsp;西家说: <span style=\"color:#ff0000;font-weight:bold;font-size:15pt\">我胡了</span><img "
      "src=\"face:3\">",
      " 西家说: 我胡了" },
    { " <c=2906200>旁观者进入旁观 \n", false, "&nbsp;<span style=\"color:#58582c\">旁观者进入旁观</span>",
      " 旁观者进入旁观" },
    { "<c=16711680>[系统]<>规则见 <e=l>http://example.com/rules<>\r\n", true,
      "<span style=\"color:#0000ff\">[系统]</span>规则见 <a href=\"http://example.com/rules\">"
      "http://example.com/rules</a>",
      "[系统]规则见 http://example.com/rules" },
    { " 北家呼叫 <c=32768>东家\n", false, "&nbsp;北家呼叫 <span style=\"color:#008000\">东家</span>",
      " 北家呼叫 东家" },
    { " 我说：<><z=1><z=2>\n", false, "&nbsp;我说：<img src=\"face:1\"><img src=\"face:2\">", " 我说：" },
    { " 南家说: <c=8421440>这一把牌真是太好了，我们再来一局吧，谁先坐庄呢？大家快准备<>\n", false,
      "&nbsp;南家说: <span "
      "style=\"color:#408080\">这一把牌真是太好了，我们再来一局吧，谁先坐庄呢？大家快准备</span>",
      " 南家说: 这一把牌真是太好了，我们再来一局吧，谁先坐庄呢？大家快准备" },
    { "【第3局】胡：<c=255>东家 <>\r\n", false, "【第3局】胡：<span style=\"color:#ff0000\">东家 </span>",
      "【第3局】胡：东家 " },
} };

double resident_mib()
{
    // The first two fields of statm count pages: 25,600 resident pages of 4,096 bytes give 100
    // MiB. Both start at 0, so a file that cannot be opened yields 0.
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::filesystem::path face_folder()
{
    // Built once, on the first call, and shared by the chat and QTextEdit benchmarks; the process
    // id keeps two simultaneous runs apart.
    static const std::filesystem::path folder = [] {
        auto dir =
            std::filesystem::temp_directory_path() / ("quli-bench-faces-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        for (int n = 1; n <= 3; ++n) {
            QImage face(20, 20, QImage::Format_RGB32);
            face.fill(QColor(60 * n, 200, 40));
            face.save(QString::fromStdString((dir / (std::to_string(n) + ".bmp")).string()), "BMP");
        }
        return dir;
    }();
    return folder;
}

void count_memory(benchmark::State& state, double before)
{
    // Must run while the widget still exists, since the growth is meant to include its document.
    // rss_MiB covers the whole process, including what earlier benchmarks left allocated.
    const double after = resident_mib();
    state.counters["rss_MiB"] = after;
    state.counters["rss_growth_MiB"] = after - before;
}

void BM_ChatMarkupAppend(benchmark::State& state)
{
    client_test::app();
    platform::GuiQueue queue;
    const double before = resident_mib();
    client::CChatRichEdit chat;
    chat.SetDefaultFont();
    chat.SetMaxFontSize(300);
    chat.SetLinkFlag(0);
    chat.SetFaceFolder(face_folder().string() + "/");
    chat.resize(400, 300);
    chat.show();
    std::size_t i = 0;
    for (auto _ : state) {
        const Line& line = kMixed[i++ % kMixed.size()];
        // A system line gets looser limits for its own append and the strict ones back afterwards.
        // These six setter calls are inside the timed loop, for one line in eight.
        if (line.system) {
            chat.SetMaxFontSize(3000);
            chat.SetLinkFlag(1);
            chat.SetAutoUrlDetect(1);
        }
        chat.AppendMarkup(line.markup);
        if (line.system) {
            chat.SetLinkFlag(0);
            chat.SetAutoUrlDetect(0);
            chat.SetMaxFontSize(300);
        }
    }
    state.counters["blocks"] = chat.document()->blockCount();
    count_memory(state, before);
}

void BM_QTextEditAppendHtml(benchmark::State& state)
{
    client_test::app();
    const double before = resident_mib();
    QTextEdit edit;
    edit.setReadOnly(true);
    edit.document()->setMaximumBlockCount(client::CChatRichEdit::kMaxBlocks);
    // The names match the src of the HTML images, so the document finds each picture by itself and
    // no file is read in the loop.
    for (int n = 1; n <= 3; ++n)
        edit.document()->addResource(
            QTextDocument::ImageResource, QUrl(QStringLiteral("face:%1").arg(n)),
            QImage(QString::fromStdString((face_folder() / (std::to_string(n) + ".bmp")).string()), "BMP"));
    std::array<QString, kMixed.size()> html;
    // Converted ahead of the loop, so only the append is timed; the chat benchmark passes raw
    // bytes and any conversion counts there.
    for (std::size_t k = 0; k < kMixed.size(); ++k)
        html[k] = gbk::to_qstring(kMixed[k].html);
    edit.resize(400, 300);
    edit.show();
    std::size_t i = 0;
    for (auto _ : state)
        edit.append(html[i++ % html.size()]);
    state.counters["blocks"] = edit.document()->blockCount();
    count_memory(state, before);
}

void BM_QPlainTextEditAppend(benchmark::State& state)
{
    client_test::app();
    const double before = resident_mib();
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.setMaximumBlockCount(client::CChatRichEdit::kMaxBlocks);
    std::array<QString, kMixed.size()> plain;
    for (std::size_t k = 0; k < kMixed.size(); ++k)
        plain[k] = gbk::to_qstring(kMixed[k].plain);
    edit.resize(400, 300);
    edit.show();
    std::size_t i = 0;
    for (auto _ : state)
        edit.appendPlainText(plain[i++ % plain.size()]);
    state.counters["blocks"] = edit.document()->blockCount();
    count_memory(state, before);
}

} // namespace

BENCHMARK(BM_ChatMarkupAppend)->Iterations(kLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTextEditAppendHtml)->Iterations(kLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QPlainTextEditAppend)->Iterations(kLines)->Unit(benchmark::kMicrosecond);
