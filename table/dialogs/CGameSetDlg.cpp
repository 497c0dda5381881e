/*
 * Builds a fixed-size dialog with three check boxes and carries their states in and out through
 * one stored settings record. Preset only stores the values; Run copies them to the boxes and
 * waits in exec, and accept copies the boxes back before the dialog closes. Preset therefore has
 * to come before Run to have an effect on what is shown, and cancelling leaves the stored record
 * as it was.
 */
#include "table/dialogs/CGameSetDlg.h"

#include "client/DialogUnits.h"
#include "client/SystemColors.h"
#include "platform/qt/GbkQt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace table {

namespace {

constexpr int kDialogFontPixels = 12;
// The template's size in dialog units: the group box and the buttons with their margins.
constexpr int kWidthUnits = 229;
// The buttons end at 89 + 18 = 107 and a margin of 6 follows; the width is 6 + 217 + 6.
constexpr int kHeightUnits = 113;

QCheckBox* check_box(QWidget* parent, int id, const char* gbk_text, const QRect& place)
{
    auto* box = new QCheckBox(gbk::to_qstring(gbk_text), parent);
    box->setObjectName(QString::number(id));
    box->setGeometry(place);
    return box;
}

QPushButton* push_button(QWidget* parent, int id, const char* gbk_text, const QRect& place)
{
    auto* button = new QPushButton(gbk::to_qstring(gbk_text), parent);
    button->setObjectName(QString::number(id));
    button->setGeometry(place);
    return button;
}

} // namespace

CGameSetDlg::CGameSetDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(gbk::to_qstring("设置"));
    // Must come before units is made, since the dialog units are worked out from the dialog's
    // font.
    setFont(client::windows_font("宋体", kDialogFontPixels));
    const client::DialogUnits units(font());
    setFixedSize(units.x(kWidthUnits), units.y(kHeightUnits));
    auto* group = new QGroupBox(gbk::to_qstring("打牌设置"), this);
    group->setGeometry(units.rect(6, 6, 217, 75));
    // The boxes are children of the dialog, not of the group, so their places are in dialog
    // coordinates. They are made after the group so that they stack above it.
    m_quick_catch = check_box(this, kQuickCatchBox, "快速抓牌（可能会泄漏牌张信息，高手之间打牌慎用）",
                              units.rect(13, 26, 208, 10));
    m_reject_ask = check_box(this, kRejectAskBox, "不接受看牌请求", units.rect(13, 43, 73, 10));
    m_silence = check_box(this, kSilenceBox, "打牌时保持安静", units.rect(13, 60, 73, 10));
    m_ok = push_button(this, 1, "确定", units.rect(55, 89, 50, 18));
    m_cancel = push_button(this, 2, "取消", units.rect(119, 89, 50, 18));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CGameSetDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CGameSetDlg::reject);
}

CGameSetDlg::~CGameSetDlg() = default;

QCheckBox* CGameSetDlg::Box(int id) const
{
    switch (id) {
    case kQuickCatchBox:
        return m_quick_catch;
    case kRejectAskBox:
        return m_reject_ask;
    case kSilenceBox:
        return m_silence;
    default:
        return nullptr;
    }
}

void CGameSetDlg::Preset(const AppSettings& values)
{
    m_values = values;
}

void CGameSetDlg::OnInitDialog()
{
    m_quick_catch->setChecked(m_values.quick_catch != 0);
    m_silence->setChecked(m_values.silence != 0);
    m_reject_ask->setChecked(m_values.reject_kan_pai_ask != 0);
}

bool CGameSetDlg::Run()
{
    // Refilling on every run discards ticks left over from a cancelled showing.
    OnInitDialog();
    return exec() == QDialog::Accepted;
}

void CGameSetDlg::accept()
{
    // Stored before the base call, which emits accepted and ends exec. Any nonzero preset comes
    // back as 1 if its box is still ticked.
    m_values.quick_catch = m_quick_catch->isChecked() ? 1 : 0;
    m_values.silence = m_silence->isChecked() ? 1 : 0;
    m_values.reject_kan_pai_ask = m_reject_ask->isChecked() ? 1 : 0;
    QDialog::accept();
}

} // namespace table
