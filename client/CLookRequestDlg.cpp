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
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>

namespace client {

namespace {

constexpr std::uint32_t kLookColour = 0x808000;
constexpr int kLookWidth = 160;
constexpr int kLookHeight = 80;
constexpr int kLookShowSeconds = 30;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// The cell of the template's font (宋体, 9 points): the notice has a fixed size in pixels, so its
// template is laid out in the units it was made for, whatever face stands in for that font.
constexpr int kTemplateCellWidth = 6;
constexpr int kTemplateCellHeight = 12;
// The answers' button faces, around the template's text boxes.
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 18;

// A button face of kButtonWidth x kButtonHeight centred on the template's box of the answer.
void place_button(QWidget* widget, const DialogUnits& units, int left, int top, int width, int height)
{
    const QPoint centre = units.rect(left, top, width, height).center();
    widget->setGeometry(centre.x() - kButtonWidth / 2 + 1, centre.y() - kButtonHeight / 2 + 1, kButtonWidth,
                        kButtonHeight);
}

// An answer of the notice: the link label the template names, drawn on a raised button face so
// that it reads as something to press. Its text keeps the label's colours (hover included).
class AnswerLabel : public CLinkLabel
{
public:
    AnswerLabel(int control_id, QWidget* parent) : CLinkLabel(control_id, parent)
    {
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            const QRect face = rect();
            painter.fillRect(rect(), QColor(64, 160, 160));
            painter.setPen(QColor(176, 224, 224));
            painter.drawLine(face.topLeft(), face.topRight());
            painter.drawLine(face.topLeft(), face.bottomLeft());
            painter.setPen(QColor(0, 56, 56));
            painter.drawLine(face.bottomLeft(), face.bottomRight());
            painter.drawLine(face.topRight(), face.bottomRight());
        }
        CLinkLabel::paintEvent(event);
    }
};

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
    const DialogUnits units(kTemplateCellWidth, kTemplateCellHeight);
    const int line = QFontMetrics(font()).lineSpacing();
    m_portrait = new QLabel(this);
    m_portrait->setObjectName(QString::number(kLookPortraitId));
    m_portrait->move(units.x(2), units.y(2));
    // "请求" over "看牌", as the template writes it, each line whole in the face's own line height.
    m_caption = new QLabel(gbk::to_qstring("请求\r\n看牌").remove(QLatin1Char('\r')), this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(false);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette dark = m_caption->palette();
    dark.setColor(QPalette::WindowText, Qt::black);
    m_caption->setPalette(dark);
    const QRect caption = units.rect(4, 25, 16, 16);
    m_caption->setGeometry(caption.x(), caption.y(),
                           QFontMetrics(font()).horizontalAdvance(m_caption->text().section('\n', 0, 0)) + 2,
                           2 * line);
    m_name = new CLinkLabel(kLookNameId, this);
    const QRect name = units.rect(27, 8, 85, 8);
    m_name->setGeometry(name.x(), name.y(), name.width(), std::max(name.height(), line));
    m_agree = new AnswerLabel(kLookAgreeId, this);
    m_agree->setText(gbk::to_qstring("同意"));
    place_button(m_agree, units, 33, 28, 22, 8);
    m_refuse = new AnswerLabel(kLookRefuseId, this);
    m_refuse->setText(gbk::to_qstring("拒绝"));
    place_button(m_refuse, units, 74, 28, 22, 8);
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
    m_name->setText(gbk::to_qstring(AskerName()));
    for (CLinkLabel* label : { m_name, m_agree, m_refuse })
        label->PreSubclassWindow();
    return true;
}

std::string CLookRequestDlg::AskerName() const
{
    // A user this client holds no record of still has a name to show: the user id.
    CGameApp* app = GetGameApp();
    std::string name = app ? app->GetPlayerName(m_user_id) : std::string();
    return name.empty() ? std::to_string(m_user_id) : name;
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
