#include "masterdata/_CapFromToYearF.h"

#include "masterdata/_capt_usersf.h"

#include "core/State.h"
#include "db/_dm.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>

using namespace ovra;

TCapFromToYearF::TCapFromToYearF(QWidget *parent) : CaptureDialog(parent)
{
    setObjectName(QStringLiteral("CapFromToYearF"));
    setWindowTitle(tr("Copy Users"));
    FromYearBox = addCombo(QStringLiteral("FromYearBox"), tr("From year"), true);
    ToYearBox = addCombo(QStringLiteral("ToYearBox"), tr("To year"), true);
    for (QComboBox *box : {FromYearBox, ToYearBox}) {
        box->setInsertPolicy(QComboBox::NoInsert);
        Tcapt_usersf::UpperCase(box->lineEdit());
        // Enter accepts what the boxes show, as OK does; the combo box
        // would otherwise keep the key for itself.
        connect(box->lineEdit(), &QLineEdit::returnPressed, okButton(), &QPushButton::click);
    }
}

namespace {

// Shows a year as the box's current item, so that nothing (Enter among
// them) puts another item's text back; a year outside the list is added.
void propose(QComboBox *box, const QString &year)
{
    int index = box->findText(year);
    if (index < 0) {
        box->addItem(year);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

void TCapFromToYearF::FormShow()
{
    const int year = QDate::currentDate().year();
    QStringList years;
    for (int y = year - 5; y <= year + 1; ++y)
        years << Tdm::YearToDescr(y - 1993);
    for (QComboBox *box : {FromYearBox, ToYearBox}) {
        box->clear();
        box->addItems(years);
    }
    propose(FromYearBox, Tdm::YearToDescr(State.YearIndex));
    propose(ToYearBox, Tdm::YearToDescr(State.YearIndex + 1));
}

void TCapFromToYearF::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    CaptureDialog::showEvent(event);
}
