#include "ui/ui_support.h"

#include "platform/fbsql/fbexplain.h"
#include "platform/fbsql/fbsql.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

namespace {

class DialogMessages : public MessageBoxes {
public:
    void message(const QString &text) override
    {
        QMessageBox::information(parent(), QApplication::applicationDisplayName(), text);
    }
    void information(const QString &text) override
    {
        QMessageBox::information(parent(), QStringLiteral("Information"), text);
    }
    void error(const QString &text) override
    {
        QMessageBox::critical(parent(), QStringLiteral("Error"), text);
    }
    bool confirm(const QString &text) override
    {
        return QMessageBox::question(parent(), QStringLiteral("Confirmation"), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    }

private:
    static QWidget *parent() { return QApplication::activeWindow(); }
};

MessageBoxes *&injected()
{
    static MessageBoxes *boxes = nullptr;
    return boxes;
}

void showError(const QString &text)
{
    RestoreNormalCursor();
    try {
        Messages().error(text);
    } catch (...) {
        // The error box itself failed; there is nothing left to tell.
    }
}

} // namespace

MessageBoxes &Messages()
{
    static DialogMessages dialogs;
    MessageBoxes *boxes = injected();
    return boxes ? *boxes : dialogs;
}

void SetMessages(MessageBoxes *boxes)
{
    injected() = boxes;
}

RecordingMessages::RecordingMessages()
    : m_previous(injected())
{
    SetMessages(this);
}

RecordingMessages::~RecordingMessages()
{
    SetMessages(m_previous);
}

bool RecordingMessages::confirm(const QString &text)
{
    m_entries.push_back({Kind::Confirm, text});
    if (m_answers.empty())
        return m_defaultAnswer;
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QStringList RecordingMessages::texts() const
{
    QStringList result;
    for (const Entry &entry : m_entries)
        result << entry.text;
    return result;
}

QStringList RecordingMessages::texts(Kind kind) const
{
    QStringList result;
    for (const Entry &entry : m_entries) {
        if (entry.kind == kind)
            result << entry.text;
    }
    return result;
}

HourglassCursor::HourglassCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

HourglassCursor::~HourglassCursor()
{
    // The guard may already have taken every override cursor away.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void RestoreNormalCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool RunGuarded(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const fbsql::DatabaseError &e) {
        showError(fbsql::PlainMessage(e));
    } catch (const fbsql::ConversionError &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}
