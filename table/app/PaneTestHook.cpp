/*
 * Turns the main window's visible state into lines of text for a test run: where its widgets lie,
 * what its lists hold, which menu or notices are open. An application-wide event filter and
 * signals from the watched lists and edits ask for a dump; schedule gathers a burst of such
 * requests into one write_all on a later turn of the event loop. write_all collects the lines,
 * starts watching the sources it meets, and passes the lines on when their text differs from the
 * last dump. Message boxes and advert page loads bypass that comparison and are reported as they
 * happen.
 */
#include "table/app/PaneTestHook.h"

#include "client/CGameMsgDlg.h"
#include "client/CLinkLabel.h"
#include "client/CLookRequestDlg.h"
#include "client/controls/CFlatButton.h"
#include "client/controls/CGameListCtrl.h"
#include "client/panes/CFacePopupWnd.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/CGamePlayerView.h"
#include "client/panes/CGameTableView.h"
#include "platform/qt/GbkQt.h"
#include "table/app/CMJGameApp.h"
#include "table/core/HandDump.h"
#include "table/dialogs/CPlayerInfoDlg.h"
#include "table/frame/CMJGameFrameWnd.h"
#include "table/panes/CGameAdvertView.h"
#include "table/panes/CMJOperateView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

namespace table {

namespace {

// A line to write: a place (name and box), or a state (the name empty).
struct Line
{
    std::string name;
    ScreenBox box;
    std::string state;
};

// The box of a shown widget in the main window's pixels; 0 0 0 0 for a hidden one.
ScreenBox box_in(const QWidget& frame, const QWidget* widget)
{
    // Null is accepted, so a caller can pass the result of a failed cast or lookup straight in.
    if (!widget || !widget->isVisible())
        return {};
    // The way through global coordinates also works for a popup or menu that is a window of its
    // own. Right and bottom are exclusive: a 30 by 40 widget at 10, 20 gives 10 20 40 60.
    const QPoint at = frame.mapFromGlobal(widget->mapToGlobal(QPoint(0, 0)));
    return { at.x(), at.y(), at.x() + widget->width(), at.y() + widget->height() };
}

std::string box_text(const ScreenBox& box)
{
    return std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right) + " " +
           std::to_string(box.bottom);
}

// A null or hidden widget gets no line at all, so its disappearance shows as a missing place, not
// as a zero box.
void add_place(std::vector<Line>& lines, const QWidget& frame, const std::string& name, const QWidget* widget)
{
    if (widget && widget->isVisible())
        lines.push_back({ name, box_in(frame, widget), {} });
}

void add_rows(std::vector<Line>& lines, const QWidget& frame, const std::string& name,
              client::CGameListCtrl& list)
{
    std::string titles;
    for (int column = 0; column < list.columnCount(); ++column)
        titles += (column ? "|" : "") + gbk::from_qstring(list.headerItem()->text(column));
    // Written for an empty list too, so the columns are known before the first row arrives.
    lines.push_back({ {}, {}, "columns " + name + " " + titles });
    for (int row = 0; row < list.GetItemCount(); ++row) {
        // Rows of a hidden list are still written with their cells; their box stays 0 0 0 0.
        ScreenBox box;
        if (list.isVisible()) {
            // The rectangle is in the viewport's coordinates, which start below the header, so it
            // is mapped from the viewport and not from the list. It isn't clipped: a row scrolled
            // out of sight has a box outside the viewport.
            const QRect rect = list.visualItemRect(list.topLevelItem(row));
            const QPoint at = frame.mapFromGlobal(list.viewport()->mapToGlobal(rect.topLeft()));
            box = { at.x(), at.y(), at.x() + rect.width(), at.y() + rect.height() };
        }
        std::string cells;
        for (int column = 0; column < list.columnCount(); ++column)
            cells += (column ? "|" : "") + list.GetItemText(row, column);
        // The number after the list's name is the row's item data, not its index. A row with data
        // 7 and two cells reads: row players 7 10 40 210 60 a|b.
        lines.push_back({ {},
                          {},
                          "row " + name + " " + std::to_string(list.GetItemData(row)) + " " + box_text(box) +
                              " " + cells });
    }
}

// Where the list's columns lie across the frame as it scrolls now: "L R" per column.
void add_column_places(std::vector<Line>& lines, const QWidget& frame, const std::string& name,
                       client::CGameListCtrl& list)
{
    const QHeaderView* header = list.header();
    const int origin = frame.mapFromGlobal(list.viewport()->mapToGlobal(QPoint(0, 0))).x();
    std::string spans;
    for (int column = 0; column < list.columnCount(); ++column) {
        // The viewport position already takes the horizontal scroll into account. With the origin
        // at 600 and the list scrolled by 30, a first column 80 wide spans 570 650.
        const int left = origin + header->sectionViewportPosition(column);
        spans += (column ? "|" : "") + std::to_string(left) + " " +
                 std::to_string(left + header->sectionSize(column));
    }
    lines.push_back({ {}, {}, "column-places " + name + " " + spans });
}

// A popup that exists but is hidden is still reported, with 0, a zero box and the texts its edits
// hold at that moment.
void add_details(std::vector<Line>& lines, const QWidget& frame, const CPlayerInfoDlg& popup)
{
    std::string fields;
    for (const QLineEdit* edit : popup.findChildren<QLineEdit*>()) {
        if (!fields.empty())
            fields += "|";
        // Each edit is identified by its object name, so renaming one in the dialog changes the
        // dump.
        fields += gbk::from_qstring(edit->objectName()) + "=" + gbk::from_qstring(edit->text());
    }
    lines.push_back({ {},
                      {},
                      std::string("details-popup ") + (popup.isVisible() ? "1 " : "0 ") +
                          box_text(box_in(frame, &popup)) + " " + fields });
}

// A box's text and its buttons, each with its box in the box's own pixels.
void dump_box(const QWidget& box, const QString& text, const QList<QAbstractButton*>& buttons)
{
    // Goes out at once without a comparison with the last dump, so the same box shown twice is
    // reported twice.
    DumpStateForTest("box-text " + gbk::from_qstring(text));
    for (const QAbstractButton* button : buttons) {
        // isHidden tells whether the button itself was hidden, whatever the state of the box
        // around it.
        if (button->isHidden())
            continue;
        const QPoint at = button->mapTo(&box, QPoint(0, 0));
        DumpStateForTest("box-button " + gbk::from_qstring(button->text()) + " " +
                         box_text({ at.x(), at.y(), at.x() + button->width(), at.y() + button->height() }));
    }
}

// Handles the two box classes the event filter lets through; the cast picks the accessors for text
// and buttons.
void dump_shown_box(QObject* shown)
{
    if (const auto* box = qobject_cast<QMessageBox*>(shown))
        dump_box(*box, box->text(), box->buttons());
    else if (const auto* count_box = qobject_cast<client::CGameMsgDlg*>(shown))
        dump_box(*count_box, count_box->m_text, { count_box->ok_button(), count_box->cancel_button() });
}

void add_look_notices(std::vector<Line>& lines, const QWidget& frame)
{
    int open = 0;
    for (client::CSlidePopupDlg* popup : client::CSlidePopupDlg::open_popups()) {
        auto* look = qobject_cast<client::CLookRequestDlg*>(popup);
        // Other kinds of sliding popup share the same list and are neither counted nor written.
        if (!look)
            continue;
        ++open;
        const std::string user = std::to_string(look->m_user_id);
        const std::string name =
            look->name_label() ? gbk::from_qstring(look->name_label()->text()) : std::string();
        // Whole seconds, rounded down: 2750 ms gives 2. With ticks 250 ms apart, a notice at rest
        // changes the text about once a second and not on each tick.
        lines.push_back({ {},
                          {},
                          "look-notice " + user + " " + (look->rising() ? "1 " : "0 ") +
                              std::to_string(look->shown_ms() / 1000) + " " + box_text(box_in(frame, look)) +
                              " " + name });
        // The user id in the name keeps the labels of several open notices apart.
        add_place(lines, frame, "look-agree-" + user, look->agree_label());
        add_place(lines, frame, "look-refuse-" + user, look->refuse_label());
    }
    // Written with 0 as well, so the closing of the last notice alters the text and produces a
    // dump.
    lines.push_back({ {}, {}, "look-notices " + std::to_string(open) });
}

CMJGameFrameWnd* main_frame()
{
    // The cast gives null both when there is no application object and when it is of another
    // class.
    auto* app = dynamic_cast<CMJGameApp*>(client::GetGameApp());
    return app ? app->GetMainFrameWnd() : nullptr;
}

} // namespace

// Needs the QApplication to exist, since the filter is installed on it. The caller owns the hook,
// and watching lasts as long as the hook lives; null means dumping is off and nothing was
// installed.
std::unique_ptr<PaneTestHook> PaneTestHook::CreateIfOn()
{
    if (!IsHandDumpOn())
        return nullptr;
    std::unique_ptr<PaneTestHook> hook(new PaneTestHook);
    qApp->installEventFilter(hook.get());
    return hook;
}

PaneTestHook::PaneTestHook()
{
    m_notice_ticks.setInterval(250);
    // The tick that finds no notice left stops the timer but still asks for one more dump, which
    // records that they are gone.
    connect(&m_notice_ticks, &QTimer::timeout, this, [this] {
        if (client::CSlidePopupDlg::open_popups().empty())
            m_notice_ticks.stop();
        schedule();
    });
}

PaneTestHook::~PaneTestHook()
{
    // qApp is null once the QApplication has been destroyed, in case the hook outlives it.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool PaneTestHook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show &&
        (qobject_cast<QMessageBox*>(watched) || qobject_cast<client::CGameMsgDlg*>(watched))) {
        // The filter runs before the box handles its own show event, so the reading is put off by
        // one turn of the event loop. The box may be deleted in between; the guarded pointer then
        // turns null.
        QPointer<QObject> shown(watched);
        // Once its layout has placed the buttons.
        QTimer::singleShot(0, this, [shown] {
            if (shown)
                dump_shown_box(shown);
        });
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        // The application filter also sees events of objects that aren't widgets, such as native
        // window objects; those don't ask for a dump.
        if (watched->isWidgetType())
            schedule();
        // The notices' elapsed seconds advance without any widget event, so a timer drives the
        // dumps while a popup is open.
        if (qobject_cast<client::CSlidePopupDlg*>(watched) && !m_notice_ticks.isActive())
            m_notice_ticks.start();
        break;
    default:
        break;
    }
    // False lets the event go on to its receiver; the hook observes and swallows nothing.
    return false;
}

void PaneTestHook::schedule()
{
    // One dump is already waiting and will read the state as it is then, so twenty resize events
    // in a row lead to a single write_all.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the write, so that a change arising during write_all can ask for another
        // dump.
        m_scheduled = false;
        write_all();
    });
}

void PaneTestHook::watch(QObject* source)
{
    // write_all calls this on each dump with the same objects; without the check every dump would
    // add another set of connections and multiply the signals.
    if (!source || m_watched.contains(source))
        return;
    m_watched.insert(source);
    // The pointer serves here as a key and isn't dereferenced. Dropping it lets a later object at
    // the same address be watched afresh.
    connect(source, &QObject::destroyed, this, [this, source] { m_watched.remove(source); });
    if (auto* list = qobject_cast<client::CGameListCtrl*>(source)) {
        QAbstractItemModel* model = list->model();
        // Changed cells and added or removed rows raise no show, move or resize event on the list,
        // so the model's signals must ask for the dump.
        connect(model, &QAbstractItemModel::dataChanged, this, &PaneTestHook::schedule);
        connect(model, &QAbstractItemModel::rowsInserted, this, &PaneTestHook::schedule);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &PaneTestHook::schedule);
        connect(model, &QAbstractItemModel::modelReset, this, &PaneTestHook::schedule);
        // A scroll moves the rows and the columns, not the widgets.
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &PaneTestHook::schedule);
        connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PaneTestHook::schedule);
    } else if (auto* page = qobject_cast<client::CFixHtmlView*>(source)) {
        // The outcome of a load is an event and not a state, so it is written directly and repeats
        // on each load.
        connect(page, &client::CFixHtmlView::pageLoaded, this, [page](bool ok) {
            DumpStateForTest(std::string("advert-page ") + (ok ? "1 " : "0 ") +
                             page->PageUrl().toString().toStdString());
        });
    } else if (auto* edit = qobject_cast<QLineEdit*>(source)) {
        connect(edit, &QLineEdit::textChanged, this, &PaneTestHook::schedule);
    }
}

void PaneTestHook::write_all()
{
    CMJGameFrameWnd* frame = main_frame();
    // Nothing is written or watched until the frame is visible, and m_last keeps the previous
    // dump.
    if (!frame || !frame->isVisible())
        return;
    std::vector<Line> lines;
    if (client::CGameChatView* chat = frame->GetChatView()) {
        add_place(lines, *frame, "face-button", chat->FaceButton());
        add_place(lines, *frame, "chat-input", chat->InputBox());
        if (client::CFacePopupWnd* picker = chat->FacePicker()) {
            // The visibility test in the loop condition leaves out the face places while the
            // picker is closed; the state line after it is written either way.
            for (int i = 0; picker->isVisible() && i < picker->FaceCount(); ++i)
                add_place(lines, *frame, "face-" + std::to_string(picker->FaceAt(i)), picker->ButtonAt(i));
            lines.push_back({ {}, {}, std::string("face-picker ") + (picker->isVisible() ? "1" : "0") });
        }
    }
    add_place(lines, *frame, "table-view", frame->GetTableView());
    if (auto* operate = dynamic_cast<CMJOperateView*>(frame->GetOperateView())) {
        add_place(lines, *frame, "operate", operate);
        add_place(lines, *frame, "rules", operate->Button(CMJOperateView::kRulesButton));
        add_place(lines, *frame, "settings", operate->Button(CMJOperateView::kSettingsButton));
        add_place(lines, *frame, "spare", operate->Button(CMJOperateView::kSpareButton));
        add_place(lines, *frame, "leave", operate->Button(CMJOperateView::kLeaveButton));
    }
    if (auto* advert = dynamic_cast<CGameAdvertView*>(frame->GetAdvertView())) {
        add_place(lines, *frame, "scores-button", advert->ScoresButton());
        add_place(lines, *frame, "advert", &advert->HtmlCtrl());
        // Watching comes before the rows are read, so a change after this dump leads to the next
        // one.
        watch(&advert->HtmlCtrl());
        watch(&advert->ScoreList());
        add_rows(lines, *frame, "scores", advert->ScoreList());
    }
    if (client::CGamePlayerView* players = frame->GetPlayerView()) {
        watch(&players->List());
        add_place(lines, *frame, "players", players);
        add_place(lines, *frame, "players-view", players->List().viewport());
        add_column_places(lines, *frame, "players", players->List());
        add_rows(lines, *frame, "players", players->List());
    }
    // A menu open over the frame (the player menu, say): it takes the keys once it is up.
    const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Without an open menu this reads menu 0 0 0 0 0; another kind of popup fails the cast and
    // counts as none.
    lines.push_back({ {},
                      {},
                      std::string("menu ") + (menu && menu->isVisible() ? "1 " : "0 ") +
                          box_text(box_in(*frame, menu)) });
    add_look_notices(lines, *frame);
    if (const auto* popup = frame->findChild<CPlayerInfoDlg*>()) {
        for (QLineEdit* edit : popup->findChildren<QLineEdit*>())
            watch(edit);
        add_details(lines, *frame, *popup);
    }
    std::string all;
    for (const Line& line : lines)
        all += line.name + " " + box_text(line.box) + " " + line.state + "\n";
    // The comparison covers the whole text: one changed line sends all of them again, so each dump
    // is complete by itself.
    if (all == m_last)
        return; // nothing moved or changed
    m_last = all;
    for (const Line& line : lines) {
        if (line.name.empty())
            DumpStateForTest(line.state);
        else
            DumpPlaceForTest(line.name, line.box);
    }
}

} // namespace table
