/*
 * Checks the password rules at two levels: CheckPassword is called directly with typed strings,
 * and PasswordPrompt is run with its real dialog on screen. The dialog tests go through prompt,
 * which registers a callback before the blocking call; the callback types, clicks and closes the
 * dialog, and the resulting boolean comes back to the test. One test stores a different answer
 * first and then expects the prompt to follow it.
 */
#include "ui/_PassWord.h"
#include "install_fixture.h"
#include "modal.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace ovra;

namespace {

using namespace install;

using PasswordCheck = InstallFixture;

TEST_F(PasswordCheck, ExactAnswerOnly)
{
    struct Case {
        PasswordKind kind;
        const char *typed;
        bool accepted;
    };
    // The refused rows are near misses in letter case, length or surrounding whitespace, so
    // trimming or case folding in the comparison would fail here.
    const Case cases[] = {
        {PasswordKind::EmptyDatabase, "water", true},
        {PasswordKind::EmptyDatabase, "Water", false},  // one letter in other case
        {PasswordKind::EmptyDatabase, "water ", false}, // trailing space
        {PasswordKind::EmptyDatabase, " water", false},
        {PasswordKind::EmptyDatabase, "", false}, // empty box
        {PasswordKind::EmptyDatabase, "wate", false},
        {PasswordKind::Edit, "edit", true},
        {PasswordKind::Edit, "EDIT", false},
        {PasswordKind::Admin, "Admin@01", true},
        {PasswordKind::Admin, "admin@01", false},
        {PasswordKind::Admin, "Admin@01\n", false},
    };
    for (const Case &c : cases) {
        // The quotes in the failure text make a leading or trailing space visible.
        EXPECT_EQ(CheckPassword(c.kind, QString::fromUtf8(c.typed)), c.accepted)
            << "'" << c.typed << "'";
    }
}

// Runs `answer` on the prompt once it is shown, then returns what the prompt said.
bool prompt(PasswordKind kind, std::function<void(TPassWordDlg *)> answer)
{
    // Guards the tests that expect false: without it, a prompt that returned false and never
    // opened a dialog would pass them.
    bool seen = false;
    // Must be registered before PasswordPrompt, which does not return until the dialog has closed.
    // The answer therefore has to close it, by a button, a key or reject.
    testui::WhenModal<TPassWordDlg>([&](TPassWordDlg *dialog) {
        seen = true;
        answer(dialog);
    });
    const bool result = PasswordPrompt(kind);
    EXPECT_TRUE(seen);
    return result;
}

// Finds the widgets by object name, so renaming them in the dialog breaks these tests. An empty
// text sends no key events.
void typeAndClick(TPassWordDlg *dialog, const QString &text, const char *button)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("Password"));
    QTest::keyClicks(edit, text);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(button)),
                      Qt::LeftButton);
}

TEST_F(PasswordCheck, PromptLooksAsDesigned)
{
    prompt(PasswordKind::Edit, [](TPassWordDlg *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Password");
        EXPECT_EQ(dialog->size(), QSize(287, 98));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("Password"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(dialog->focusWidget(), edit); // focus once the window is active
        auto *label = dialog->findChild<QLabel *>();
        ASSERT_NE(label, nullptr);
        // text() returns the mnemonic marker too, so the ampersand belongs to the expected string.
        EXPECT_EQ(label->text(), "&Enter password");
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("OKBtn"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("CancelBtn"));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(ok->isDefault());
        // Ends the modal dialog so that prompt can return; its result is not used here.
        dialog->reject();
    });
}

TEST_F(PasswordCheck, PromptAcceptsOnlyTheRightAnswerWithOk)
{
    EXPECT_TRUE(prompt(PasswordKind::Edit,
                       [](TPassWordDlg *d) { typeAndClick(d, QStringLiteral("edit"), "OKBtn"); }));
    EXPECT_FALSE(prompt(PasswordKind::Edit,
                        [](TPassWordDlg *d) { typeAndClick(d, QStringLiteral("Edit"), "OKBtn"); }));
    // The right text with Cancel still gives false, so the text alone does not decide.
    EXPECT_FALSE(prompt(PasswordKind::Edit, [](TPassWordDlg *d) {
        typeAndClick(d, QStringLiteral("edit"), "CancelBtn");
    }));
    EXPECT_FALSE(prompt(PasswordKind::Edit,
                        [](TPassWordDlg *d) { typeAndClick(d, QString(), "OKBtn"); }));
    // Enter presses OK, Escape cancels.
    EXPECT_TRUE(prompt(PasswordKind::Admin, [](TPassWordDlg *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Password"));
        QTest::keyClicks(edit, QStringLiteral("Admin@01"));
        QTest::keyClick(edit, Qt::Key_Return);
    }));
    // Same text as the case above, so the closing key alone makes the difference.
    EXPECT_FALSE(prompt(PasswordKind::Admin, [](TPassWordDlg *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Password"));
        QTest::keyClicks(edit, QStringLiteral("Admin@01"));
        QTest::keyClick(edit, Qt::Key_Escape);
    }));
}

TEST_F(PasswordCheck, PromptUsesTheInstallationsOwnAnswer)
{
    // Replaces the stored answer first; the text that ExactAnswerOnly accepts for this kind must
    // then be refused.
    ASSERT_TRUE(SetPassword(PasswordKind::EmptyDatabase, QStringLiteral("Sluis")));
    EXPECT_FALSE(prompt(PasswordKind::EmptyDatabase, [](TPassWordDlg *d) {
        typeAndClick(d, QStringLiteral("water"), "OKBtn");
    }));
    EXPECT_TRUE(prompt(PasswordKind::EmptyDatabase,
                       [](TPassWordDlg *d) { typeAndClick(d, QStringLiteral("Sluis"), "OKBtn"); }));
}

} // namespace
