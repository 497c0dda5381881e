#include "client/CLookRequestDlg.h"

#include "client/CGameApp.h"
#include "client/CLinkLabel.h"
#include "client/DialogUnits.h"
#include "client/FrameworkSeams.h"
#include "client/ResourceBitmap.h"
#include "client/ResourceSound.h"
#include "client/SystemColors.h"
#include "net/NkbLog.h"
#include "net/NkbUtil.h"
#include "platform/Messages.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/ImageFile.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

namespace client {

namespace {

constexpr std::uint32_t kLookColour = 0x808000;
constexpr int kLookWidth = 160;
constexpr int kLookHeight = 80;
constexpr int kLookShowSeconds = 30;
constexpr std::uint32_t kWhite = 0xFFFFFF;

void place(QWidget* widget, const DialogUnits& units, int left, int top, int width, int height)
{
    widget->setGeometry(units.rect(left, top, width, height));
}

} // namespace

CLookRequestDlg::CLookRequestDlg(platform::Handle owner) : m_owner(owner)
{
    const QImage bitmap = LoadResourceBitmap(kBitmapDefaultPortrait);
    if (!bitmap.isNull())
        m_default_portrait = QPixmap::fromImage(bitmap);
}

CLookRequestDlg::~CLookRequestDlg() = default;

bool CLookRequestDlg::OnCreateFromTemplate(int template_id)
{
    if (template_id != kLookRequestTemplate)
        return false;
    setFont(windows_font("宋体", 12));
    const DialogUnits units(font());
    m_portrait = new QLabel(this);
    m_portrait->setObjectName(QString::number(kLookPortraitId));
    m_portrait->move(units.x(2), units.y(2));
    // Two lines of the face's own pixel height, as the small bitmap face sets them, so both fit
    // the part of the notice that shows.
    auto* caption = new QLabel(this);
    caption->setTextFormat(Qt::RichText);
    caption->setText(
        QStringLiteral("<p style=\"margin:0; line-height:%1px; -qt-line-height-type:fixed\">%2<br>%3</p>")
            .arg(font().pixelSize())
            .arg(gbk::to_qstring("请求"), gbk::to_qstring("看牌")));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(caption, units, 4, 25, 16, 16);
    m_name = new CLinkLabel(kLookNameId, this);
    place(m_name, units, 27, 8, 85, 8);
    m_agree = new CLinkLabel(kLookAgreeId, this);
    m_agree->setText(gbk::to_qstring("同意"));
    place(m_agree, units, 33, 28, 22, 8);
    m_refuse = new CLinkLabel(kLookRefuseId, this);
    m_refuse->setText(gbk::to_qstring("拒绝"));
    place(m_refuse, units, 74, 28, 22, 8);
    connect(m_agree, &CLinkLabel::clicked, this, [this] { OnAgree(); });
    connect(m_refuse, &CLinkLabel::clicked, this, [this] { OnRefuse(); });
    return true;
}

bool CLookRequestDlg::OnInitDialog()
{
    CSlidePopupDlg::OnInitDialog();
    LoadPortrait();
    m_agree->SetColours(0, 0, kWhite);
    m_refuse->SetColours(0, 0, kWhite);
    m_name->SetColours(kWhite, kWhite, kWhite);
    m_name->SetLinkCursor(std::nullopt);
    CGameApp* app = GetGameApp();
    m_name->setText(gbk::to_qstring(app ? app->GetPlayerName(m_user_id) : std::string()));
    for (CLinkLabel* label : { m_name, m_agree, m_refuse })
        label->PreSubclassWindow();
    return true;
}

void CLookRequestDlg::LoadPortrait()
{
    QPixmap shown = m_default_portrait;
    if (CGameApp* app = GetGameApp()) {
        const std::string path =
            app->GetPortraitDir() + std::to_string(app->GetPlayerPortrait(m_user_id)) + "_0.bmp";
        if (net::Nkb_PathExists(path, 0)) {
            QImage picture = platform::read_image_file(path, "BMP");
            if (!picture.isNull())
                shown = QPixmap::fromImage(picture);
        }
    }
    m_portrait->setPixmap(shown);
    m_portrait->resize(shown.isNull() ? QSize(0, 0) : shown.size());
}

void CLookRequestDlg::OnAgree()
{
    answer(1);
}

void CLookRequestDlg::OnRefuse()
{
    answer(0);
}

void CLookRequestDlg::answer(int agree)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    PlayResourceSound(kSoundLookAnswer);
    Close();
    if (!platform::post(m_owner, kLookPermission, static_cast<platform::WParam>(m_user_id), agree))
        net::Nkb_Log("look request: the answer for %d has no owner any more", m_user_id);
}

bool ShowLookRequestPopup(platform::Handle owner, int user_id)
{
    int open_looks = 0;
    for (CSlidePopupDlg* popup : CSlidePopupDlg::open_popups())
        if (auto* look = qobject_cast<CLookRequestDlg*>(popup)) {
            ++open_looks;
            // A notice already sliding away has been answered; the asker may ask again.
            if (look->m_user_id == user_id && look->rising()) {
                net::Nkb_Log("look request: %d already has a notice open", user_id);
                return false;
            }
        }
    if (CSlidePopupDlg::open_count() >= kMaxOpenPopups) {
        net::Nkb_Log("look request: %d refused, %d notices open", user_id, open_looks);
        return false;
    }
    PlayResourceSound(kSoundLookRequest);
    auto* popup = new CLookRequestDlg(owner);
    popup->m_user_id = user_id;
    popup->SetEndColour(kLookColour);
    popup->SetStartColour(kLookColour);
    popup->SetSize(kLookWidth, kLookHeight);
    popup->SetShowTime(kLookShowSeconds);
    if (!popup->Show(kLookRequestTemplate, QApplication::activeWindow(), nullptr)) {
        net::Nkb_Log("look request: the notice for %d could not be made", user_id);
        delete popup;
        return false;
    }
    return true;
}

} // namespace client
