/*
 * Tests how errors thrown in handler code become message boxes, and how message boxes are swapped
 * for a recorder. RunGuarded runs a body, shows what it throws through the current Messages()
 * object and returns false; Guarded wraps a signal handler in the same way. While a
 * RecordingMessages lives, Messages() refers to it, so most tests read back the recorded entries.
 * Two tests use real boxes instead and answer them from a timer queued beforehand.
 */
#include "ui/ui_support.h"

#include "platform/fbsql/fbsql.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Engine codes, as the status vector carries them.
constexpr intptr_t UniqueKeyViolation = 335544665;
constexpr intptr_t ArithmeticException = 335544321;

// Throws `error` from a handler body that holds the hourglass and one more
// override cursor it never gives back.
template <typename E>
bool failWith(E error)
{
    // The hourglass is destroyed while the exception unwinds, but nothing in the body owns the
    // busy cursor. A null override cursor after this call therefore shows that the guard cleared
    // what was left.
    return RunGuarded([&] {
        HourglassCursor hourglass;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        throw error;
    });
}

TEST(Guard, ShowsTheErrorsOwnTextAndRestoresTheCursor)
{
    // Takes the place of the real boxes for this scope, so no modal box waits for a user.
    RecordingMessages boxes;
    EXPECT_FALSE(failWith(std::runtime_error("'12a' is not a valid integer value")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // An int carries no message and is no std::exception, so the general sentence is expected for
    // it.
    EXPECT_FALSE(failWith(42));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(failWith(fbsql::DatabaseError(
        QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_T_SCHEME\""), -803,
        {UniqueKeyViolation})));
    EXPECT_FALSE(failWith(fbsql::ConversionError(QStringLiteral("'x' is not a valid date"))));
    // The texts stand in the order of the four calls above.
    QStringList expected{QStringLiteral("'12a' is not a valid integer value"),
                         QStringLiteral("An unexpected error occurred.")};
    // A database error nobody foresaw says so in plain words; the engine's
    // own text stays in the box's details.
    expected << QStringLiteral("The database refused this step, so it was not done. If it "
                               "happens again, show the details to your administrator.")
             << QStringLiteral("'x' is not a valid date");
    // Compared once for errors alone and once for every kind; equal lists mean that no other kind
    // of box was shown.
    EXPECT_EQ(boxes.texts(RecordingMessages::Kind::Error), expected);
    EXPECT_EQ(boxes.texts(), expected);
    // Entry 2 is the key violation, the third call. Entry 3 below is the conversion error, whose
    // own text is already the main text, so its details stay empty.
    EXPECT_EQ(boxes.entries()[2].details,
              QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_T_SCHEME\""));
    EXPECT_TRUE(boxes.entries()[3].details.isEmpty());
}

// This DatabaseError is built from a text alone, with no SQL code or engine codes. Its text is
// then shown unchanged, unlike the key violation in the test above, which is replaced by a plain
// sentence.
TEST(Guard, AnErrorTheProgramRaisedShowsAsItIs)
{
    RecordingMessages boxes;
    EXPECT_FALSE(failWith(fbsql::DatabaseError(
        QStringLiteral("The order was not found; it may have been deleted on another computer."))));
    // Stops the test here if nothing was recorded, because the lines below index entry 0.
    ASSERT_EQ(boxes.entries().size(), 1U);
    EXPECT_EQ(boxes.entries()[0].text,
              "The order was not found; it may have been deleted on another computer.");
    EXPECT_TRUE(boxes.entries()[0].details.isEmpty());
}

TEST(Guard, TheRealErrorBoxKeepsTheEnginesTextInItsDetails)
{
    QString text;
    QString details;
    // With no recorder in place a real box opens and blocks in its own event loop. The timer is
    // queued first and fires inside that loop, where it copies the texts and closes the box;
    // without accept, failWith would not return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        details = box->detailedText();
        box->accept();
    });
    EXPECT_FALSE(failWith(fbsql::DatabaseError(QStringLiteral("arithmetic exception"), -802,
                                               {ArithmeticException})));
    EXPECT_TRUE(text.startsWith(QStringLiteral("The database refused this step")))
        << text.toStdString();
    EXPECT_EQ(details, QStringLiteral("arithmetic exception"));
}

TEST(Guard, BodyThatEndsNormallyShowsNothing)
{
    RecordingMessages boxes;
    // Tells a body that really ran from a guard that returned true without calling it.
    bool ran = false;
    EXPECT_TRUE(RunGuarded([&] {
        HourglassCursor hourglass;
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        ran = true;
    }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(boxes.entries().empty());
}

TEST(Guard, WrapsASignalHandler)
{
    RecordingMessages boxes;
    QPushButton button;
    // The lambda takes the bool that clicked sends, so the wrapper has to pass signal arguments
    // on.
    QObject::connect(&button, &QPushButton::clicked, &button, Guarded([](bool) {
        throw std::runtime_error("Could not open OVRA client database!");
    }));
    QTest::mouseClick(&button, Qt::LeftButton); // would abort if the error escaped
    EXPECT_EQ(boxes.texts(RecordingMessages::Kind::Error),
              QStringList{QStringLiteral("Could not open OVRA client database!")});
}

TEST(Messages, ConfirmationsAreAnsweredInOrderThenByDefault)
{
    RecordingMessages boxes;
    // Queues true, then false, for the first two confirms. The third finds the queue used up and
    // gets the default answer, set to true just before it.
    boxes.answerNext(true);
    boxes.answerNext(false);
    EXPECT_TRUE(Messages().confirm(QStringLiteral("Empty tables?")));
    EXPECT_FALSE(Messages().confirm(QStringLiteral("Delete record?")));
    boxes.setDefaultAnswer(true);
    EXPECT_TRUE(Messages().confirm(QStringLiteral("Initialize lookups?")));
    Messages().information(QStringLiteral("Specify a week first."));
    Messages().message(QStringLiteral("Could not open ZivuVedura database!"));
    EXPECT_EQ(boxes.texts(RecordingMessages::Kind::Confirm),
              (QStringList{"Empty tables?", "Delete record?", "Initialize lookups?"}));
    EXPECT_EQ(boxes.texts(RecordingMessages::Kind::Information),
              QStringList{"Specify a week first."});
    EXPECT_EQ(boxes.texts(RecordingMessages::Kind::Message),
              QStringList{"Could not open ZivuVedura database!"});
}

// Enter takes the preset: Yes where Yes goes on with what the button asked
// for, No where Yes would destroy data.
TEST(Messages, EnterTakesTheConfirmationsPreset)
{
    for (const auto preset : {MessageBoxes::Default::Yes, MessageBoxes::Default::No}) {
        QString shown;
        // Queued before confirm blocks. It reads the button's label while the box still exists,
        // then presses Return as a user would.
        QTimer::singleShot(0, [&shown] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool yes = DialogBoxes().confirm(QStringLiteral("Copy the users?"), preset);
        EXPECT_EQ(yes, preset == MessageBoxes::Default::Yes);
        // The label may hold a mnemonic ampersand, which is removed before comparing. If no box or
        // no default button was found, shown is empty and this fails.
        EXPECT_EQ(shown.remove(u'&'), yes ? "Yes" : "No");
    }
}

// Recorders nest like a stack: each puts back what was current when it was created, so they must
// be destroyed in reverse order. Here inner gives way to outer, and outer to the real boxes.
TEST(Messages, RecorderPutsThePreviousBoxesBack)
{
    MessageBoxes *real = &Messages();
    {
        RecordingMessages outer;
        {
            RecordingMessages inner;
            EXPECT_EQ(&Messages(), &inner);
        }
        EXPECT_EQ(&Messages(), &outer);
    }
    EXPECT_EQ(&Messages(), real);
}

} // namespace
