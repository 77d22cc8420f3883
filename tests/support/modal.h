#pragma once
// Answers the modal dialogs of a window test from inside their event loop.

#include "ui/_PassWord.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace ovra;

namespace testui {

// Runs body on the dialog of type Dialog once it is the active modal widget:
// call it just before the click that opens the dialog. A different dialog,
// or none, fails the test and is closed, so a test never waits on a dialog
// that nobody answers.
template <typename Dialog>
void WhenModal(std::function<void(Dialog *)> body)
{
    QTimer::singleShot(0, [body = std::move(body)] {
        QWidget *active = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<Dialog *>(active)) {
            body(dialog);
            return;
        }
        ADD_FAILURE() << "expected the modal " << Dialog::staticMetaObject.className() << ", found "
                      << (active ? active->metaObject()->className() : "none");
        if (auto *other = qobject_cast<QDialog *>(active))
            other->reject();
        else if (active)
            active->close();
    });
}

// Answers the next password prompt with a text and OK.
inline void AnswerPassword(const QString &answer)
{
    WhenModal<TPassWordDlg>([answer](TPassWordDlg *d) {
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("Password")), answer);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
}

} // namespace testui
