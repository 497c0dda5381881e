/*
 * Runs the chat pane: sends typed lines and faces to the server, echoes them, and shows what the
 * server and the program report. The texts are composed as chat markup and handed to append, which
 * sends them to the view's own message handler, and that passes them to the rich text. Link clicks
 * and face choices come back through the same handler. The rich text exists from construction, but
 * the input box and face button come with OnInitialUpdate, so methods that can run earlier test
 * for them. The face picker is made at its first use.
 */
#include "client/panes/CGameChatView.h"

#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "client/SystemColors.h"
#include "client/WaitCursor.h"
#include "client/controls/CFlatButton.h"
#include "client/core/TextHelpers.h"
#include "client/panes/CFacePopupWnd.h"
#include "client/panes/ChatLineValidator.h"
#include "client/panes/PaneMessages.h"
#include "net/NkbLog.h"
#include "platform/ByteReader.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/qt/GbkQt.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <sstream>

namespace client {

namespace {

constexpr std::uint64_t kMaxPhraseFileBytes = 1024 * 1024; // a phrase file is a few lines
constexpr int kGuiFontPixels = 12;
constexpr int kComboDropHeight = 200;

// The zero-terminated text of a field, read no further than the field's room and the payload's
// end; a field without a zero keeps what fits with room for one, cut on a character.
std::string field_text(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t room)
{
    // The subtraction is unsigned, so `at` must not lie beyond the payload; callers make sure of
    // it with long_enough.
    const std::size_t available = std::min(room, bytes.size() - at);
    const char* start = reinterpret_cast<const char*>(bytes.data() + at);
    const std::size_t length = ::strnlen(start, available);
    std::string_view text(start, length);
    // A length equal to the room means that no zero was found within it. A shorter payload without
    // a zero is kept whole.
    if (length == room)
        text = text.substr(0, gbk::cut_length(text, room - 1));
    return std::string(text);
}

// A body of exactly the minimum passes. For a chat notification that means an empty text, not a
// dropped line.
bool long_enough(std::span<const std::uint8_t> body, std::size_t minimum, const char* what)
{
    if (body.size() >= minimum)
        return true;
    net::Nkb_Log("%s notification of %u bytes dropped", what, static_cast<unsigned>(body.size()));
    return false;
}

// The colour is written in decimal: 255 gives "<c=255>".
std::string colour_tag(std::uint32_t colour)
{
    return "<c=" + std::to_string(colour) + ">";
}

} // namespace

CGameChatView::CGameChatView(int template_id, QWidget* parent) : CGameFormView(template_id, parent)
{
    // The template's rich-edit control.
    m_chat_text = new CChatRichEdit(this);
    m_chat_text->setObjectName(QString::number(kChatTextId));
    m_chat_text->installEventFilter(this);
    connect(m_chat_text, &CChatRichEdit::linkPressed, this, [this](const QString& text) {
        // The link's text, exactly as the chat shows it, goes to the view's own link message.
        SendPaneText(handle(), kChatLink, gbk::from_qstring(text));
    });
}

CGameChatView::~CGameChatView() = default;

void CGameChatView::append(const std::string& text)
{
    SendPaneText(handle(), kChatAppend, text);
}

void CGameChatView::OnInitialUpdate()
{
    // The order matters from here on: the font must exist before it is handed out, and the box and
    // button before they are given it.
    CGameFormView::OnInitialUpdate();
    CreateGuiFont();
    CreateFaceButton();
    CreateInputCombo();
    m_chat_text->setReadOnly(true);
    m_chat_text->SetMaxFontSize(kChatFontSize);
    m_chat_text->SetDefaultFont();
    // Links are off for ordinary chat; AddSystemText turns them on for its own text.
    m_chat_text->SetLinkFlag(0);
    m_input->setFont(m_input_font);
    m_input->setFocus();
    m_face_button->setFont(m_input_font);
    CGameApp* app = GetGameApp();
    // No picker exists yet, so just the rich text takes the folder; OnFaceButton passes it on from
    // there.
    SetFaceFolder(app ? app->GetHallDir() + "Share/Image/face/" : std::string());
}

void CGameChatView::CreateGuiFont()
{
    m_input_font = windows_font("宋体", kGuiFontPixels);
}

void CGameChatView::CreateInputCombo()
{
    m_input = new QComboBox(this);
    m_input->setObjectName(QString::number(kInputId));
    m_input->setEditable(true);
    m_input->setInsertPolicy(QComboBox::NoInsert); // the view keeps the history itself
    m_input->setMaxVisibleItems(kComboDropHeight / kInputRowHeight);
    // Without width and hidden until lay_out places it.
    m_input->setGeometry(0, 0, 0, kInputRowHeight);
    m_input->hide();
    m_input->installEventFilter(this);
    // Depending on the focus, the box or its inner line edit gets a key first. eventFilter
    // recognises both and consumes Return at the first, so a line is not sent twice.
    m_input->lineEdit()->installEventFilter(this);
    // No more than one line carries: what the box shows is what goes out.
    m_input->setValidator(new ChatLineValidator(kChatRoom - 1, m_input));
}

void CGameChatView::CreateFaceButton()
{
    m_face_button = new CFlatButton(this);
    m_face_button->setObjectName(QString::number(kFaceButtonId));
    m_face_button->setGeometry(0, 0, 0, 0);
    m_face_button->show();
    m_face_button->installEventFilter(this);
    connect(m_face_button, &QAbstractButton::clicked, this, &CGameChatView::OnFaceButton);
}

void CGameChatView::SetMaxFontSize(int twips)
{
    m_chat_text->SetMaxFontSize(twips);
}

void CGameChatView::SetFaceButtonIcon(int icon_id)
{
    if (m_face_button)
        m_face_button->SetIcons(icon_id, CFlatButton::kNoIcon);
}

void CGameChatView::SetFaceFolder(const std::string& path)
{
    m_chat_text->SetFaceFolder(path);
    if (m_face_picker)
        m_face_picker->SetFaceFolder(path);
}

void CGameChatView::LoadQuickPhrases(const std::string& path)
{
    // The phrases go straight into the input box, so a call before OnInitialUpdate adds nothing. A
    // file that cannot be read leaves the list as it was.
    const platform::FileBytes file = platform::read_file(path, kMaxPhraseFileBytes);
    if (!file.ok() || !m_input)
        return;
    std::istringstream lines(file.bytes);
    for (std::string line; std::getline(lines, line);) {
        // getline removes the line feed but leaves the carriage return of a Windows line ending.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line longer than a phrase goes on as further phrases, each cut on a character.
        std::string_view rest = line;
        // The body runs at least once, so an empty line adds an empty item.
        do {
            // At least one byte is taken each time; a cut length of 0 would otherwise keep the
            // loop from ending. On an empty rest the length is 1, but nothing is removed and the
            // loop stops.
            const std::size_t length = std::max<std::size_t>(1, gbk::cut_length(rest, kPhraseRoom - 1));
            m_input->addItem(gbk::to_qstring(TrimBlanks(rest.substr(0, length))));
            rest.remove_prefix(std::min(length, rest.size()));
        } while (!rest.empty());
    }
}

void CGameChatView::SetLinksAllowed(int flag)
{
    m_chat_text->SetLinkFlag(flag);
    m_chat_text->SetAutoUrlDetect(flag);
}

void CGameChatView::SetFaceButtonVisible(int flag)
{
    // The flag takes effect through a new layout at the present size.
    m_face_button_shown = flag;
    lay_out(width(), height());
}

int CGameChatView::OnSize(int type, int cx, int cy)
{
    CGameFormView::OnSize(type, cx, cy);
    lay_out(cx, cy);
    return 1;
}

void CGameChatView::lay_out(int cx, int cy)
{
    // A pane lower than the input row would give a negative height, hence the bound.
    m_chat_text->setGeometry(0, 0, cx, std::max(0, cy - kInputRowHeight));
    // A resize can arrive before OnInitialUpdate has made these two.
    if (!m_input || !m_face_button)
        return;
    m_input->hide();
    m_face_button->hide();
    if (m_face_button_shown) {
        m_input->setGeometry(0, cy - kInputRowHeight, cx - kInputRowHeight, kInputRowHeight);
        m_face_button->setGeometry(cx - kInputRowHeight, cy - kInputRowHeight, kInputRowHeight,
                                   kInputRowHeight);
    } else {
        m_input->setGeometry(0, cy - kInputRowHeight, cx, kInputRowHeight);
        // The button is shrunk to nothing at the pane's lower right corner but still exists, so
        // Esc can open the picker there, with its corner at the pane's.
        m_face_button->setGeometry(cx, cy, 0, 0);
    }
    m_input->show();
    m_face_button->show();
    // Installing the same filter again does not double it; Qt moves it to the front.
    m_face_button->installEventFilter(this);
}

bool CGameChatView::guard_holds() const
{
    // Zero means that nothing has been sent yet, so the first line is never held back.
    return m_last_send_time != 0 && m_clock->now_ms() - m_last_send_time < kSendGuardMs;
}

// Gives the tag that goes before a player's words: bold and larger for players with the flag, the
// plain chat colour for others. It stays in force until a closing "<>" or the end of the line's
// markup.
std::string CGameChatView::prefix_for(int user_id)
{
    CGameApp* app = client::GetGameApp();
    if (app && app->IsPlayerFlagBit12(user_id))
        return "<c=255,e=b,s=300>";
    return colour_tag(kChatColour);
}

// Reports failure in the chat itself, so callers need just stop. A missing application or
// connection counts as a lost connection.
bool CGameChatView::send_to_server(const std::string& text)
{
    CGameApp* app = GetGameApp();
    CGameConnect* connection = app ? app->GetConnect() : nullptr;
    if (connection && connection->SendChat(text))
        return true;
    // The connection's own texts for the two ways a request without a reply fails.
    const std::string why =
        connection && connection->IsConnected() ? "请求发送失败。" : "与服务器连接已经断开。";
    net::Nkb_Log("chat not sent: %s", why.c_str());
    append(" " + colour_tag(kErrorColour) + why + "<>\r\n");
    return false;
}

void CGameChatView::SendChat()
{
    if (!m_input)
        return;
    const std::string text = gbk::cut(gbk::from_qstring(m_input->currentText()), kChatRoom - 1);
    // An empty line or one sent too soon is ignored without a message, and the text stays in the
    // box.
    if (text.empty() || guard_holds())
        return;
    if (!send_to_server(text))
        return; // the line stays in the box for another try
    // The echo is written after the server connection has accepted the line, so a failed line
    // never looks sent.
    append(" 我说: " + prefix_for(GetGameApp() ? GetGameApp()->GetUserID() : 0) + text + "<>\r\n");
    // Into the history first: the first item of an empty list would become the edit text.
    m_input->addItem(gbk::to_qstring(text));
    m_input->setEditText(QString());
    // Set on success alone, so a line that failed can be sent again at once.
    m_last_send_time = m_clock->now_ms();
}

// Shares the guard time with SendChat, so a face directly after a line is held back, and the other
// way round.
void CGameChatView::SendFace(int n)
{
    if (guard_holds())
        return;
    // Face 12 becomes "<><z=12>": the empty tag first ends whatever format came before.
    const std::string text = "<><z=" + std::to_string(n) + ">";
    if (!send_to_server(text))
        return;
    append(" 我说：" + text + "\n");
    m_last_send_time = m_clock->now_ms();
}

void CGameChatView::AddSystemText(const std::string& text)
{
    // Size and link settings belong to the control, not to the text, so they are set around this
    // append and put back to the chat values. Left in place, they would apply to the players'
    // lines that follow.
    SetMaxFontSize(kSystemFontSize);
    SetLinksAllowed(1);
    append(text);
    SetLinksAllowed(0);
    SetMaxFontSize(kChatFontSize);
}

void CGameChatView::OnLookerJoined(const PlayerInfo& player)
{
    append_looker_line(player, "进入旁观");
}

void CGameChatView::OnLookerLeft(const PlayerInfo& player)
{
    append_looker_line(player, "退出旁观");
}

void CGameChatView::append_looker_line(const PlayerInfo& player, const char* what)
{
    CGameApp* app = GetGameApp();
    if (!app || app->IsPlayerFlagBit12(player.user_id()))
        return; // privileged users come and go without a line
    append(" " + colour_tag(kLookerColour) + app->GetPlayerDisplayName(player.user_id()) + what + " \n");
}

void CGameChatView::OnChatMessage(std::span<const std::uint8_t> body)
{
    CGameApp* app = GetGameApp();
    if (!app || !long_enough(body, kChatTextAt, "chat"))
        return;
    const std::int32_t sender = platform::ByteReader(body).i32_at(0);
    append(" " + app->GetPlayerDisplayName(sender) + "说: " + prefix_for(sender) +
           field_text(body, kChatTextAt, kChatRoom) + "\n");
}

void CGameChatView::OnCallPlayer(std::span<const std::uint8_t> body)
{
    CGameApp* app = GetGameApp();
    // The minimum has to cover both player numbers read below, the caller's at the start and the
    // called one's at kCallTargetAt.
    if (!app || !long_enough(body, kCallMinimum, "call"))
        return;
    const platform::ByteReader in(body);
    append(" " + app->GetPlayerDisplayName(in.i32_at(0)) + "呼叫 " + colour_tag(kCallColour) +
           app->GetPlayerDisplayName(in.i32_at(kCallTargetAt)) + "\n");
}

void CGameChatView::OnWelcome()
{
    if (m_input)
        m_input->show();
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    // Table numbers count from 0 inside the program and from 1 on screen, so table 0 is shown as
    // 1.
    append(" 欢迎来到<s=180,c=" + std::to_string(kWelcomeColour) + ",e=b>" + app->GetPositionName1() +
           "\n<> 您的位置： " + app->GetPositionName2() + " 第" + std::to_string(app->GetTableNO() + 1) +
           "桌\r\n");
    if (IGameFrame* frame = app->GetMainFrame())
        frame->StartNotifyDownload();
}

void CGameChatView::OnClearChat()
{
    m_chat_text->clear();
}

void CGameChatView::OnAppendText(const std::string& text)
{
    m_chat_text->AppendMarkup(text);
}

void CGameChatView::OnSetInputText(const std::string& text)
{
    if (m_input)
        m_input->setEditText(gbk::to_qstring(text));
}

void CGameChatView::OnOpenLink(const std::string& text)
{
    // The address opened is the text the link shows, as the rich text reported it.
    if (CGameApp* app = GetGameApp())
        app->OpenURL(text);
}

void CGameChatView::OnFaceButton()
{
    // Made once and then kept, so later clicks do not read the pictures again, even when the
    // folder had none.
    if (!m_face_picker) {
        WaitCursor wait;
        m_face_picker = new CFacePopupWnd(this);
        m_face_picker->SetNotifyWindow(handle());
        // The folder has to be set before OnCreate, which loads the faces from it.
        m_face_picker->SetFaceFolder(m_chat_text->FaceFolder());
        m_face_picker->OnCreate();
    }
    // The picker's lower right corner touches the button's upper right corner.
    const QPoint button = m_face_button->mapToGlobal(QPoint(0, 0));
    // Without faces nothing appears and the result is ignored, since the picker logs that itself.
    m_face_picker->PopUpAbove(QPoint(button.x() + m_face_button->width(), button.y()));
}

platform::LResult CGameChatView::on_message(platform::Message& message)
{
    switch (message.id) {
    case kPaneGameEntered:
        OnWelcome();
        return 0;
    case kPaneClearChat:
        OnClearChat();
        return 0;
    case kChatAppend:
        OnAppendText(PaneMessageText(message));
        return 0;
    case kChatInputText:
        OnSetInputText(PaneMessageText(message));
        return 0;
    case kChatFace:
        SendFace(static_cast<int>(message.wparam));
        // The face number is the answer to the sender, whether or not SendFace sent it.
        return static_cast<platform::LResult>(message.wparam);
    case kChatLink:
        OnOpenLink(PaneMessageText(message));
        return 0;
    default:
        return CGameFormView::on_message(message);
    }
}

bool CGameChatView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CGameFormView::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool in_input = m_input && (watched == m_input || watched == m_input->lineEdit());
    if (in_input && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The key is consumed even when nothing was sent, so the box does not handle it as well.
        SendChat();
        return true;
    }
    // Esc is the pane's cancel command, which has the face button's number: it opens the picker
    // from whichever of the pane's controls has the focus.
    const bool in_pane =
        in_input || (m_chat_text && watched == m_chat_text) || (m_face_button && watched == m_face_button);
    if (in_pane && key == Qt::Key_Escape) {
        OnFaceButton();
        return true;
    }
    // Other keys go on to the base class and from there to the control as usual.
    return CGameFormView::eventFilter(watched, event);
}

void CGameChatView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

} // namespace client
