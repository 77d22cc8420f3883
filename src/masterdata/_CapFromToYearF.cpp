#include "masterdata/_CapFromToYearF.h"

#include "masterdata/_capt_usersf.h"

#include "core/State.h"
#include "db/_dm.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>

TCapFromToYearF::TCapFromToYearF(QWidget *parent) : CaptureDialog(parent)
{
    setObjectName(QStringLiteral("CapFromToYearF"));
    setWindowTitle(tr("Copy Users"));
    FromYearBox = addCombo(QStringLiteral("FromYearBox"), tr("From year"), true);
    ToYearBox = addCombo(QStringLiteral("ToYearBox"), tr("To year"), true);
    for (QComboBox *box : {FromYearBox, ToYearBox}) {
        box->setInsertPolicy(QComboBox::NoInsert);
        Tcapt_usersf::UpperCase(box->lineEdit());
    }
}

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
    FromYearBox->setCurrentText(Tdm::YearToDescr(State.YearIndex));
    ToYearBox->setCurrentText(Tdm::YearToDescr(State.YearIndex + 1));
}

void TCapFromToYearF::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    CaptureDialog::showEvent(event);
}
