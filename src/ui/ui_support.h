#pragma once
// What every window shares for talking to the user: the message boxes, the
// hourglass cursor, and the guard that turns any error of a handler into the
// error box.

#include <QSize>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <type_traits>
#include <utility>

class QMessageBox;
class QWidget;

// Message, information, error and confirmation boxes. Windows call Messages(),
// the boxes of UiHooks(); tests put a RecordingMessages in their place.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void message(const QString &text) = 0;     // plain message, OK
    virtual void information(const QString &text) = 0; // information, OK
    virtual void error(const QString &text) = 0;       // error, OK
    // An error with a "Show Details" part: the text is what happened in
    // plain words, the details what the database said.
    virtual void errorWithDetails(const QString &text, const QString &details)
    {
        error(text + QStringLiteral("\n\n") + details);
    }
    // Yes (true) or No. A confirmation of what destroys or replaces data
    // defaults to No; one whose Yes only goes on with what the button asked
    // for (a copy that adds) defaults to Yes.
    enum class Default { No, Yes };
    virtual bool confirm(const QString &text, Default preset = Default::No) = 0;
};

MessageBoxes &Messages();
// The desktop's own boxes, which Messages() starts as.
MessageBoxes &DialogBoxes();
// The program is ending on a signal: no box waits for an answer any more.
// Their texts go to standard error, and a confirmation takes its default (No).
void ShowNoMoreBoxes();

// Resizes a window to `wanted`, but no larger than its screen's free area
// less a title bar and frame, so that an office screen of 1024 x 768 shows
// all of it, buttons included.
void ResizeWithinScreen(QWidget *window, QSize wanted);

// The width a window needs so that its caption shows whole in a title bar.
int CaptionWidth(const QWidget &box);
// Widens a message box to CaptionWidth: short texts leave it narrower than
// its caption, which the title bar then cuts ("Confir...ation").
void KeepCaptionReadable(QMessageBox &box);

// Records every box and answers confirmations from a queue (then the default).
// Installs itself for its lifetime.
class RecordingMessages : public MessageBoxes {
public:
    enum class Kind { Message, Information, Error, Confirm };
    struct Entry {
        Kind kind;
        QString text;
        QString details; // the details part of an error box
    };

    RecordingMessages();
    ~RecordingMessages() override;
    RecordingMessages(const RecordingMessages &) = delete;
    RecordingMessages &operator=(const RecordingMessages &) = delete;

    void message(const QString &text) override { m_entries.push_back({Kind::Message, text, {}}); }
    void information(const QString &text) override
    {
        m_entries.push_back({Kind::Information, text, {}});
    }
    void error(const QString &text) override { m_entries.push_back({Kind::Error, text, {}}); }
    void errorWithDetails(const QString &text, const QString &details) override
    {
        m_entries.push_back({Kind::Error, text, details});
    }
    bool confirm(const QString &text, Default preset = Default::No) override;
    // The preset of each confirmation, in order.
    const std::deque<Default> &presets() const { return m_presets; }

    void answerNext(bool yes) { m_answers.push_back(yes); }
    void setDefaultAnswer(bool yes) { m_defaultAnswer = yes; }
    const std::deque<Entry> &entries() const { return m_entries; }
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    void clear()
    {
        m_entries.clear();
        m_presets.clear();
    }

private:
    MessageBoxes *m_previous;
    std::deque<Entry> m_entries;
    std::deque<bool> m_answers;
    std::deque<Default> m_presets;
    bool m_defaultAnswer = false;
};

// The hourglass for one scope; the previous cursor comes back on every path.
class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor &) = delete;
    HourglassCursor &operator=(const HourglassCursor &) = delete;
};

// Takes away every override cursor, whoever set it.
void RestoreNormalCursor();

// Runs a handler body. Any error it raises (database, conversion, any other
// exception) is caught here: the normal cursor comes back and the error box
// shows the error's own text. Nothing escapes into Qt's event loop. Returns
// whether the body ran to its end.
bool RunGuarded(const std::function<void()> &body);

// Signals may carry arguments (clicked(bool)) that a handler ignores.
template <typename F, typename... Args>
void CallWithOrWithoutArguments(const F &handler, Args &&...args)
{
    if constexpr (std::is_invocable_v<const F &, Args...>)
        handler(std::forward<Args>(args)...);
    else
        handler();
}

// Wraps a callable for connect(): every call runs inside RunGuarded.
template <typename F>
auto Guarded(F handler)
{
    return [handler = std::move(handler)](auto &&...args) {
        RunGuarded([&] {
            CallWithOrWithoutArguments(handler, std::forward<decltype(args)>(args)...);
        });
    };
}
