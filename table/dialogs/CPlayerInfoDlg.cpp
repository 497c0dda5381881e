/*
 * Builds a fixed-size popup of read-only boxes and fills them from one player record. The
 * constructor makes the boxes once and files them in a map by control id; SetPlayer copies the
 * record, loads the portrait and writes the boxes through that map. The refresh link just posts
 * the shown player's id to the hall, so new data arrive through a later SetPlayer. Closing hides
 * the window, which keeps the boxes and the record for the next use.
 */
#include "table/dialogs/CPlayerInfoDlg.h"

#include "client/CGameApp.h"
#include "client/CLinkLabel.h"
#include "client/DialogUnits.h"
#include "client/FrameworkSeams.h"
#include "client/SystemColors.h"
#include "client/core/WealthTitle.h"
#include "net/NkbUtil.h"
#include "platform/Gbk.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/SkinLibrary.h"
#include "table/core/ChatLines.h"

#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>

namespace table {

namespace {

constexpr int kDialogFontPixels = 12;
// Size in dialog units; the constructor turns it into pixels with the dialog's own font, so the
// font has to be set before the conversion.
constexpr int kWidthUnits = 105;
constexpr int kHeightUnits = 227;
// Rows of the labelled boxes, in dialog units.
constexpr int kFirstRowTop = 28;
// Fifteen rows follow one another in this step: the last starts at 28 + 14 * 12 = 196 and its box,
// 11 units high, ends at 207, above the links at 212. A further row would run into them.
constexpr int kRowStep = 12;
constexpr int kRowHeight = 10;
constexpr int kLabelLeft = 4, kLabelWidth = 36;
constexpr int kEditLeft = 42, kEditWidth = 58;
constexpr int kLinkTop = 212;
const QColor kMaskColour(0, 128, 128); // COLORREF 0x808000

struct FieldRow
{
    int id;
    const char* label;
};

// The order here is the order on screen, since the constructor gives each entry the next row; the
// ids need not ascend.
constexpr FieldRow kRows[] = {
    { 1042, "昵称" }, { 1043, "财富等级" }, { 1044, "银子" },     { 1047, "级别" },     { 1049, "积分" },
    { 1045, "经验" }, { 1048, "断线率" },   { 1046, "网速" },     { 1050, "赢" },       { 1051, "输" },
    { 1052, "和" },   { 1053, "胜率" },     { 1054, "我的好友" }, { 1055, "不受欢迎" }, { 1056, "正在旁观" },
};

std::string number(std::int32_t value)
{
    return std::to_string(value);
}

// Without an application the folder is empty and the path becomes relative to the working
// directory. An icon that cannot be loaded gives a null pixmap, which paintEvent skips.
QPixmap default_icon()
{
    const client::CGameApp* app = client::GetGameApp();
    const std::string folder = app ? app->GetExeDir() : std::string();
    return QPixmap(QString::fromStdString(gbk::to_utf8(folder) + "res/icon/" +
                                          std::to_string(CPlayerInfoDlg::kDefaultIcon) + ".png"))
        .scaled(CPlayerInfoDlg::kPortraitSize, CPlayerInfoDlg::kPortraitSize);
}

// The click through the application's sound call, which keeps quiet when the player asked so.
void play_click()
{
    if (client::CGameApp* app = client::GetGameApp())
        app->PlaySound(CPlayerInfoDlg::kClickSound, 0);
}

} // namespace

CPlayerInfoDlg::CPlayerInfoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(gbk::to_qstring("详细信息"));
    setModal(false);
    setFont(client::windows_font("宋体", kDialogFontPixels));
    // The units are measured from font(), so this has to come after setFont.
    const client::DialogUnits units(font());
    setFixedSize(units.x(kWidthUnits), units.y(kHeightUnits));
    platform::SkinLibrary::process().skinppSetDialogEraseBkgnd(this, 1);
    auto* portrait = new QLabel(this);
    portrait->setObjectName(QString::number(kPortraitStatic));
    portrait->setGeometry(kPortraitAt.x(), kPortraitAt.y(), kPortraitSize, kPortraitSize);
    // The user name on the first line, right of the portrait.
    auto* name = new QLineEdit(this);
    name->setObjectName("1040");
    name->setReadOnly(true);
    name->setGeometry(units.rect(kEditLeft, 8, kEditWidth, kRowHeight + 2));
    // The name box stands beside the portrait without a label and is not in kRows, so it is
    // entered in the map by hand; otherwise SetField would not find it.
    m_fields[1040] = name;
    int top = kFirstRowTop;
    for (const FieldRow& row : kRows) {
        AddField(row.id, row.label, top);
        top += kRowStep;
    }
    m_refresh = new client::CLinkLabel(kRefreshLink, this);
    m_refresh->setText(gbk::to_qstring("刷新"));
    m_refresh->setGeometry(units.rect(20, kLinkTop, 24, 10));
    m_close = new client::CLinkLabel(kCloseLink, this);
    m_close->setText(gbk::to_qstring("关闭"));
    m_close->setGeometry(units.rect(62, kLinkTop, 24, 10));
    for (client::CLinkLabel* link : { m_refresh, m_close }) {
        link->PreSubclassWindow();
        // Both links share this handler and the id in the signal tells them apart.
        connect(link, &client::CLinkLabel::clicked, this,
                [this](int id) { id == kCloseLink ? OnClose() : OnRefresh(); });
    }
    LoadAvatar(0);
}

CPlayerInfoDlg::~CPlayerInfoDlg() = default;

// Adds one label and box pair and registers the box under its id. For top 28 the label starts at
// 29 and the box covers 28 to 39, which leaves one unit before the next row at 40.
void CPlayerInfoDlg::AddField(int id, const char* label, int top)
{
    const client::DialogUnits units(font());
    auto* text = new QLabel(gbk::to_qstring(label), this);
    text->setGeometry(units.rect(kLabelLeft, top + 1, kLabelWidth, kRowHeight));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    edit->setReadOnly(true);
    edit->setGeometry(units.rect(kEditLeft, top, kEditWidth, kRowHeight + 1));
    m_fields[id] = edit;
}

// Takes GBK text and converts it for Qt here, so callers pass record strings as they are. An
// unknown id is ignored.
void CPlayerInfoDlg::SetField(int id, const std::string& gbk_text)
{
    if (auto found = m_fields.find(id); found != m_fields.end())
        found->second->setText(gbk::to_qstring(gbk_text));
}

QString CPlayerInfoDlg::FieldText(int id) const
{
    const auto found = m_fields.find(id);
    return found == m_fields.end() ? QString() : found->second->text();
}

client::CLinkLabel* CPlayerInfoDlg::Link(int id) const
{
    return id == kRefreshLink ? m_refresh : id == kCloseLink ? m_close : nullptr;
}

void CPlayerInfoDlg::LoadAvatar(int portrait)
{
    // Cleared first, so that a negative number, a missing file or an unreadable picture ends at
    // the default icon and not at the previous player's portrait.
    m_portrait = QPixmap();
    const client::CGameApp* app = client::GetGameApp();
    if (app && portrait >= 0) {
        const std::string file = app->GetPortraitDir() + std::to_string(portrait) + "_0.bmp";
        if (net::Nkb_PathExists(file, 0)) {
            QImage picture(QString::fromStdString(gbk::to_utf8(file)), "BMP");
            if (!picture.isNull()) {
                QPixmap pixmap = QPixmap::fromImage(picture.convertToFormat(QImage::Format_ARGB32));
                // The mask is made from the pixmap itself, so the two sizes agree, as setMask
                // requires; pixels of the mask colour become transparent.
                pixmap.setMask(pixmap.createMaskFromColor(kMaskColour));
                m_portrait = pixmap;
            }
        }
    }
    if (m_portrait.isNull())
        m_portrait = default_icon();
    update();
}

void CPlayerInfoDlg::SetPlayer(const client::PlayerInfo& record)
{
    // The copy keeps the user id for OnRefresh, and p refers to the copy, so nothing here depends
    // on the caller's record afterwards.
    m_player = record;
    const client::PlayerInfo& p = m_player;
    LoadAvatar(p.portrait());
    SetField(1040, p.user_name());
    SetField(1042, p.nick_name());
    SetField(1043, client::GetWealthTitle(p.silver()));
    SetField(1044, number(p.silver()) + "两");
    SetField(1047, p.level_text());
    SetField(1049, number(p.score()));
    SetField(1045, number(p.experience()));
    SetField(1048, DisconnectRateText(p.disconnections(), p.games_won(), p.games_lost(), p.games_drawn()));
    SetField(1046, number(p.net_speed()));
    SetField(1050, number(p.games_won()));
    SetField(1051, number(p.games_lost()));
    SetField(1052, number(p.games_drawn()));
    SetField(1053, WinRateText(p.games_won(), p.games_lost(), p.games_drawn()));
    // An unset flag writes an empty text, which wipes the mark left by the player shown before.
    SetField(1054, p.friend_flag() ? "是" : "");
    SetField(1055, p.unwelcome_flag() ? "是" : "");
    SetField(1056, p.looking_on_text());
}

// The dialog paints the portrait itself; the label at the same place is given no picture and only
// holds the control id.
void CPlayerInfoDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (!m_portrait.isNull())
        painter.drawPixmap(QRect(kPortraitAt, QSize(kPortraitSize, kPortraitSize)), m_portrait);
}

void CPlayerInfoDlg::OnClose()
{
    // A widget that still grabs the mouse would go on taking its events after the popup is hidden,
    // so the grab is released first.
    if (QWidget* grabber = mouseGrabber())
        grabber->releaseMouse();
    play_click();
    hide();
}

void CPlayerInfoDlg::OnRefresh()
{
    if (QWidget* grabber = mouseGrabber())
        grabber->releaseMouse();
    play_click();
    if (client::CGameApp* app = client::GetGameApp())
        app->PostToHall(client::kHallPlayerClicked, m_player.user_id());
}

// Esc comes here. It hides the popup without the click sound, and as QDialog::reject is not
// called, no finished or rejected signal goes out.
void CPlayerInfoDlg::reject()
{
    hide();
}

} // namespace table
