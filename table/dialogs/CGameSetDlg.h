#pragma once
// CGameSetDlg: the settings dialog "设置" — three check boxes in the group "打牌设置": quick
// dealing (QuickCatch), refusing look-at-hand requests (RejectKanPaiAsk) and keeping quiet
// (Silence). It starts from the values the caller presets; 确定 takes the boxes' states as the
// new values, 取消 (or Esc) leaves them as they were. Modal, GUI thread only.

#include "table/dialogs/AppDialogs.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace table {

class CGameSetDlg : public QDialog, public ISettingsDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 145;
    static constexpr int kQuickCatchBox = 1088;
    static constexpr int kRejectAskBox = 1067;
    static constexpr int kSilenceBox = 1032;

    explicit CGameSetDlg(QWidget* parent = nullptr);
    ~CGameSetDlg() override;

    void Preset(const AppSettings& values) override;
    bool Run() override;
    AppSettings Values() const override { return m_values; }

    QCheckBox* Box(int id) const;
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // The check boxes from the values.
    void OnInitDialog();
    void accept() override;

private:
    AppSettings m_values {};
    QCheckBox* m_quick_catch { nullptr }; // children of the dialog
    QCheckBox* m_reject_ask { nullptr };
    QCheckBox* m_silence { nullptr };
    QPushButton* m_ok { nullptr };
    QPushButton* m_cancel { nullptr };
};

} // namespace table
