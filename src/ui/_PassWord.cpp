#include "ui/_PassWord.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <memory>

TPassWordDlg::TPassWordDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_group(new QGroupBox(this))
    , m_label(new QLabel(QStringLiteral("Enter password"), m_group))
    , m_password(new QLineEdit(m_group))
    , m_okBtn(new QPushButton(QStringLiteral("OK"), this))
    , m_cancelBtn(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("PassWordDlg"));
    setWindowTitle(QStringLiteral("Password"));
    setFixedSize(287, 98);
    setModal(true);

    m_group->setObjectName(QStringLiteral("GroupBox1"));
    m_group->setGeometry(8, 2, 271, 58);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(12, 22, 90, 21);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(108, 20, 150, 24);
    m_label->setBuddy(m_password);

    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setGeometry(120, 66, 75, 26);
    m_okBtn->setDefault(true);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    m_cancelBtn->setGeometry(204, 66, 75, 26);
    m_cancelBtn->setAutoDefault(false);

    connect(m_okBtn, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        accept();
    });
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    m_password->setFocus();
}

void TPassWordDlg::OKBtnClick()
{
    m_accepted = install::CheckPasswordHash(m_expectedHash, m_password->text());
}

void TPassWordDlg::showEvent(QShowEvent *event)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
    m_password->setFocus();
}

bool PasswordPrompt(install::PasswordKind kind)
{
    auto dialog = std::make_unique<TPassWordDlg>();
    dialog->setExpectedHash(install::StoredPasswordHash(kind));
    dialog->exec();
    return dialog->accepted();
}
