#pragma once
// The panes' side of the test hook (table/core/HandDump.h): while QULI_TEST_HAND_DUMP names a file,
// it notes where the panes' controls are and what they show, in main-window pixels (the table
// view's pixels too, since the view fills the window from its top-left corner), so that an
// end-to-end test can drive them by real input and read them:
//   "place face-button|chat-input|rules|scores-button|advert L T R B"
//                                  the chat's face button and input, the operate pane's rules
//                                  button, the advert strip's score-list button, the advert page;
//   "place table-view|operate|settings|spare|leave|players|players-view L T R B"
//                                  the table view, the operate pane and its other buttons, the
//                                  player list's pane and its view (inside its header and scroll
//                                  bars);
//   "place face-N L T R B"         face N of the face picker while it is shown;
//   "state face-picker 0|1"        the face picker hidden or shown;
//   "state columns players|scores TITLE|TITLE|..."  the list's column titles (GBK);
//   "state column-places players L R|L R|..."  where the player list's columns lie across the
//                                  frame as the list is scrolled now;
//   "state row players|scores USER L T R B CELL|CELL|..."
//                                  a row of the player list or of the score list, its box (0 0 0 0
//                                  while the list is hidden) and its cells (GBK);
//   "state details-popup 0|1 L T R B ID=TEXT|ID=TEXT|..."
//                                  the player-details popup and its boxes' texts (GBK);
//   "state advert-page 0|1 URL"    the advert pane loaded a page (1) or failed (0);
//   "state menu 0|1 L T R B"       a menu (the player menu, say) open over the frame, and its box;
//   "state box-text TEXT", "state box-button TEXT L T R B"
//                                  a message box or a counting box shown (before the frame, too):
//                                  its text and each shown button's text and box in the box's own
//                                  pixels (GBK).
//   "state look-notices N"         the look-at-hand notices open;
//   "state look-notice USER UP AGE L T R B NAME"
//                                  the notice of USER's request: UP 1 until it slides away, its
//                                  whole seconds since it came up, its box, the name it shows (GBK);
//   "place look-agree-USER|look-refuse-USER L T R B"  its 同意 and 拒绝.
// The lines are written again (all of them) soon after anything that moves or changes them
// (while a notice is open, at least every quarter second, so that its age is seen).
// Without the variable it is never made. GUI thread only.

#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <string>

class QWidget;

namespace table {

class CMJGameFrameWnd;

class PaneTestHook : public QObject
{
    Q_OBJECT
public:
    // Made, and set to watch the program's events, only when the test hook is on.
    static std::unique_ptr<PaneTestHook> CreateIfOn();
    ~PaneTestHook() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PaneTestHook();
    // Writes every line soon, once, however many changes come before.
    void schedule();
    void write_all();
    void watch(QObject* source);

    bool m_scheduled { false };
    QTimer m_notice_ticks; // while a notice is open
    QSet<const QObject*> m_watched;
    std::string m_last; // the lines written last
};

} // namespace table
