#pragma once
// What the three transfer windows share: the log memo (read-only, yellow on
// black), the progress bar under it, the button row, the FTP client that
// lives from showing to closing, and the rule for Close while a transfer
// runs: the transfer is cancelled first, then the window closes.

#include "exchange/exchange_session.h"
#include "exchange/transfer_report.h"
#include "platform/ftp/ftpclient.h"

#include <QDialog>

#include <functional>
#include <memory>

class QHBoxLayout;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The exchange of the scheme and water year the windows are on, with the
// folders below the program directory.
ovra::ExchangeContext CurrentExchangeContext();

class TExchangeForm : public QDialog, public ovra::TransferReport {
    Q_OBJECT
public:
    ~TExchangeForm() override;

    QPlainTextEdit *Memo1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

    // True while an exchange runs (the start button is disabled meanwhile).
    bool Busy() const { return m_busy; }
    // The client of this window; created when the window is first shown.
    ftp::FtpClient &Client();

    // The log as the user sees it.
    void ClearLog() override;
    void Log(const QString &line) override;
    void ReplaceLastLine(const QString &line) override;
    void StartProgress(qint64 maximum) override;
    void SetProgress(qint64 position) override;
    void ShowError(const QString &text) override;
    bool StopRequested() const override { return m_closeRequested; }

    // Close: while an exchange runs it is cancelled and the window closes
    // once it has ended.
    void reject() override;
    void done(int result) override;

protected:
    // startName and startCaption: the default button that starts the
    // exchange (UploadBtn "&Upload", StartBtn "&Start").
    TExchangeForm(const QString &caption, const QString &startName, const QString &startCaption,
                  QWidget *parent);

    QPushButton *StartButton() const { return m_start; }
    QVBoxLayout *MainLayout() const { return m_layout; }

    // Runs one exchange with the start button disabled; any error ends in the
    // error box. A Close pressed meanwhile takes effect afterwards.
    void RunExchange(const std::function<void()> &body);

    // Runs once, when the window is first shown (the client exists by then).
    virtual void FormShow() {}
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QPushButton *m_start = nullptr;
    std::unique_ptr<ftp::FtpClient> m_client;
    bool m_busy = false;
    bool m_closeRequested = false;
    bool m_shown = false;
};
