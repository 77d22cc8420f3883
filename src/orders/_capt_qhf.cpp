#include "orders/_capt_qhf.h"
#include "orders/_t_qhf.h"

#include "core/State.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "orders/dialog_support.h"
#include "orders/upper_case.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

// ---------------------------------------------------------------- dialog

Tcapt_qhf::Tcapt_qhf(QWidget *parent) : CaptureDialog(parent)
{
    setObjectName(QStringLiteral("capt_qhf"));
    GroupBox = group();
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    GroupBox->setAutoFillBackground(true);
    OkBtn = okButton();
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = cancelButton();

    // One row of labelled boxes, left to right, labels above their boxes.
    auto *boxes = new QWidget(GroupBox);
    auto *grid = new QGridLayout(boxes);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    int column = 0;
    const auto place = [&](QWidget *box, const QString &label, int width) {
        auto *l = new QLabel(label, boxes);
        l->setBuddy(box);
        box->setFixedWidth(width);
        grid->addWidget(l, 0, column);
        grid->addWidget(box, 1, column);
        ++column;
    };
    const auto combo = [&](const char *name) {
        auto *box = new QComboBox(boxes);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        return box;
    };
    const auto edit = [&](const char *name) {
        auto *box = new QLineEdit(boxes);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    USERIDBox = combo("USERIDBox");
    ForceUpperCase(USERIDBox);
    WEEKNOBox = edit("WEEKNOBox");
    WEEKNOBox->setText(QStringLiteral("1"));
    ORDERTYPEBox = combo("ORDERTYPEBox");
    ORDERTYPEBox->setEditText(QStringLiteral("Original"));
    WaterTypeBox = combo("WaterTypeBox");
    WaterTypeBox->setEditText(QStringLiteral("Quota"));
    QBox = edit("QBox");
    HBox = edit("HBox");
    VolumeBox = edit("VolumeBox");
    VolumeBox->setReadOnly(true);
    VolumeBox->setFocusPolicy(Qt::NoFocus);
    QPalette pal = VolumeBox->palette();
    pal.setColor(QPalette::Base, orders::kComputedColor);
    VolumeBox->setPalette(pal);

    place(USERIDBox, tr("User id"), 100);
    place(WEEKNOBox, tr("Week"), 50);
    place(ORDERTYPEBox, tr("Order type"), 110);
    place(WaterTypeBox, tr("Water type"), 90);
    place(QBox, tr("Q (m3/hour)"), 80);
    place(HBox, tr("Hours"), 60);
    place(VolumeBox, tr("Volume(m3)"), 100);
    form()->addRow(boxes);

    connect(ORDERTYPEBox, &QComboBox::currentTextChanged, this,
            Guarded([this] { ORDERTYPEBoxChange(); }));
    connect(QBox, &QLineEdit::textChanged, this, Guarded([this] { QBoxChange(); }));
    connect(HBox, &QLineEdit::textChanged, this, Guarded([this] { QBoxChange(); }));

    ORDERTYPEBoxChange();
    layout()->setSizeConstraint(QLayout::SetFixedSize);   // fixed dialog border
    USERIDBox->setFocus();
}

void Tcapt_qhf::showEvent(QShowEvent *event)
{
    CaptureDialog::showEvent(event);
    orders::CentreOnScreen(this);
    USERIDBox->setFocus();
}

QColor Tcapt_qhf::OrderTypeColor(const QString &descr)
{
    if (descr == QLatin1String("Additional"))
        return orders::kAdditionalColor;
    if (descr == QLatin1String("Cancel"))
        return orders::kCancelColor;
    // "Original", and any text typed that is no order type, stay neutral.
    return orders::kOriginalColor;
}

QColor Tcapt_qhf::GroupColor() const
{
    return GroupBox->palette().color(QPalette::Window);
}

void Tcapt_qhf::ORDERTYPEBoxChange()
{
    QPalette pal = GroupBox->palette();
    pal.setColor(QPalette::Window, OrderTypeColor(ORDERTYPEBox->currentText()));
    GroupBox->setPalette(pal);
}

void Tcapt_qhf::QBoxChange()
{
    // Half-typed or empty figures count as nothing until they are numbers.
    const auto number = [](const QLineEdit *box) -> qint64 {
        bool ok = false;
        const int v = box->text().toInt(&ok);
        return ok ? v : 0;
    };
    VolumeBox->setText(QString::number(number(QBox) * number(HBox)));
}

// ---------------------------------------------------------------- window routines
// The flow rate orders window's capture routines: what the dialog is filled
// with, what is read back, and the one place that writes T_QH.

std::unique_ptr<QDialog> Tt_qhf::CreateDialog()
{
    return std::make_unique<Tcapt_qhf>(this);
}

void Tt_qhf::FillDialog(QDialog *dialog, WriteMode mode)
{
    auto *d = static_cast<Tcapt_qhf *>(dialog);
    const auto itemsAfterAll = [](const QComboBox *filter) {
        QStringList items;
        for (int i = 1; i < filter->count(); ++i)
            items << filter->itemText(i);
        return items;
    };
    // Filling a list must not replace the designed texts.
    const auto fill = [](QComboBox *box, const QStringList &items) {
        const QString text = box->currentText();
        box->clear();
        box->addItems(items);
        SetBoxText(box, text);
    };
    fill(d->USERIDBox, itemsAfterAll(USERIDBox));
    fill(d->ORDERTYPEBox, itemsAfterAll(ORDERTYPEBox));
    fill(d->WaterTypeBox, CommaTextToList(dm->GetLookupStrItems(0, QStringLiteral("WATERTYPES"))));

    const QString all = QStringLiteral("*ALL*");
    if (mode == wmInsert) {
        if (WEEKNOBox->currentText() != all)
            d->WEEKNOBox->setText(WEEKNOBox->currentText());
        if (USERIDBox->currentText() != all)
            SetBoxText(d->USERIDBox, USERIDBox->currentText());
        if (ORDERTYPEBox->currentText() != all)
            SetBoxText(d->ORDERTYPEBox, ORDERTYPEBox->currentText());
        if (TabControl1->currentIndex() > 0)
            SetBoxText(d->WaterTypeBox, TabControl1->tabText(TabControl1->currentIndex()));
    } else {
        const fbsql::Query &row = List();
        SetBoxText(d->USERIDBox, row.field(QStringLiteral("USERID")).asString());
        d->WEEKNOBox->setText(row.field(QStringLiteral("WEEKNO")).asString());
        SetBoxText(d->ORDERTYPEBox, row.field(QStringLiteral("ORDERTYPEDESCR")).asString());
        SetBoxText(d->WaterTypeBox, row.field(QStringLiteral("WATERTYPEDESCR")).asString());
        d->QBox->setText(row.field(QStringLiteral("Q")).asString());
        d->HBox->setText(row.field(QStringLiteral("H")).asString());
        d->VolumeBox->setText(row.field(QStringLiteral("VOLUME")).asString());
    }
    d->ORDERTYPEBoxChange();
}

void Tt_qhf::ReadDialog(QDialog *dialog)
{
    const auto *d = static_cast<const Tcapt_qhf *>(dialog);
    // Everything is converted first, so a bad figure leaves the row buffer as it was.
    const int week = fbsql::toInt(d->WEEKNOBox->text());
    const QString orderTypeDescr = d->ORDERTYPEBox->currentText();
    const QString orderType = dm->GetLookupStrId(QStringLiteral("ORDERTYPES"), orderTypeDescr);
    const QString waterTypeDescr = d->WaterTypeBox->currentText();
    const QString waterType = dm->GetLookupStrId(QStringLiteral("WATERTYPES"), waterTypeDescr);
    const int q = fbsql::toInt(d->QBox->text());
    const int h = fbsql::toInt(d->HBox->text());
    // An order under a type the scheme does not know could never be uploaded.
    if (orderType.isEmpty())
        throw fbsql::ConversionError(
            QStringLiteral("'%1' is not a valid order type").arg(orderTypeDescr));
    if (waterType.isEmpty())
        throw fbsql::ConversionError(
            QStringLiteral("'%1' is not a valid water type").arg(waterTypeDescr));

    m_row.SCHEME = State.SchemeId;
    m_row.YR = State.YearIndex;
    m_row.USERID = d->USERIDBox->currentText();
    m_row.WEEKNO = week;
    m_row.ORDERTYPE = orderType;
    m_row.WATERTYPE = waterType;
    m_row.Q = q;
    m_row.H = h;
}

void Tt_qhf::WriteRecord(WriteMode mode)
{
    auto st = dm->NewQuery();
    switch (mode) {
    case wmInsert:
        st->add(
            QStringLiteral("INSERT INTO T_QH(SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,Q,H)"));
        st->add(QStringLiteral("VALUES(:SCHEME,:YR,:USERID,:WEEKNO,:ORDERTYPE,:WATERTYPE,:Q,:H)"));
        break;
    case wmUpdate:
        st->add(QStringLiteral(
            "UPDATE T_QH SET SCHEME = :SCHEME,YR = :YR,USERID = :USERID,WEEKNO = :WEEKNO,"
            "ORDERTYPE = :ORDERTYPE,WATERTYPE = :WATERTYPE,Q = :Q,H = :H"));
        st->add(QStringLiteral(
            "WHERE SCHEME = :OLDSCHEME AND YR = :OLDYR AND USERID = :OLDUSERID AND "
            "WEEKNO = :OLDWEEKNO AND ORDERTYPE = :OLDORDERTYPE AND WATERTYPE = :OLDWATERTYPE"));
        st->setInt(QStringLiteral("OLDSCHEME"), m_row.OLDSCHEME);
        st->setInt(QStringLiteral("OLDYR"), m_row.OLDYR);
        st->setText(QStringLiteral("OLDUSERID"), m_row.OLDUSERID);
        st->setInt(QStringLiteral("OLDWEEKNO"), m_row.OLDWEEKNO);
        st->setText(QStringLiteral("OLDORDERTYPE"), m_row.OLDORDERTYPE);
        st->setText(QStringLiteral("OLDWATERTYPE"), m_row.OLDWATERTYPE);
        break;
    case wmDelete:
        st->add(QStringLiteral(
            "DELETE FROM T_QH WHERE SCHEME = :SCHEME AND YR = :YR AND USERID = :USERID AND "
            "WEEKNO = :WEEKNO AND ORDERTYPE = :ORDERTYPE AND WATERTYPE = :WATERTYPE"));
        break;
    }
    st->setInt(QStringLiteral("SCHEME"), m_row.SCHEME);
    st->setInt(QStringLiteral("YR"), m_row.YR);
    st->setText(QStringLiteral("USERID"), m_row.USERID);
    st->setInt(QStringLiteral("WEEKNO"), m_row.WEEKNO);
    st->setText(QStringLiteral("ORDERTYPE"), m_row.ORDERTYPE);
    st->setText(QStringLiteral("WATERTYPE"), m_row.WATERTYPE);
    if (mode != wmDelete) {
        st->setInt(QStringLiteral("Q"), m_row.Q);
        st->setInt(QStringLiteral("H"), m_row.H);
    }
    st->prepare();
    st->execute();
    st->close();
}
