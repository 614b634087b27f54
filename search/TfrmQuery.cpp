/*
 * Asks for one search value, with two radio pairs for service and status, in a fixed-size modal
 * window. ShowDialog puts the prompt in Label1 and runs exec, returning 1 for OK and 2 otherwise.
 * Before accepting, OK copies the text and both choices into m_SearchResult, m_IsAmat and
 * m_IsActive, so the caller reads them after a 1. Escape is swallowed, which leaves Cancel or the
 * window's close to reject.
 */
#include "search/TfrmQuery.h"

#include "ui/WindowLook.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmQuery::TfrmQuery(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmQuery"));
    setWindowTitle(QString());
    setModal(true);

    Label1 = named(new QLabel(this), "Label1");
    Label1->setWordWrap(true);
    Label1->setFixedSize(424, 57);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The frames have no title on screen; a screen reader still says what each pair chooses.
    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    GroupBox1->setAccessibleName(QStringLiteral("Service"));
    rbAmat = named(new QRadioButton(QStringLiteral("Amatuer"), GroupBox1), "rbAmat");
    rbGMRS = named(new QRadioButton(QStringLiteral("GMRS"), GroupBox1), "rbGMRS");
    // Amateur and Active are the choices each new window starts with.
    rbAmat->setChecked(true);
    auto* services = new QHBoxLayout(GroupBox1);
    services->addWidget(rbAmat);
    services->addWidget(rbGMRS);

    GroupBox2 = named(new QGroupBox(this), "GroupBox2");
    GroupBox2->setAccessibleName(QStringLiteral("Status"));
    rbActive = named(new QRadioButton(QStringLiteral("Active"), GroupBox2), "rbActive");
    rbNotActive = named(new QRadioButton(QStringLiteral("Non-Active"), GroupBox2), "rbNotActive");
    rbActive->setChecked(true);
    auto* statuses = new QHBoxLayout(GroupBox2);
    statuses->addWidget(rbActive);
    statuses->addWidget(rbNotActive);

    edtSearch = named(new QLineEdit(this), "edtSearch");
    // The buddy sends a mnemonic in the prompt, if it has one, to the text box.
    Label1->setBuddy(edtSearch);

    btnOK = clickButton(this, "btnOK", QStringLiteral("OK"));
    btnCancel = clickButton(this, "btnCancel", QStringLiteral("Cancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmQuery::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmQuery::btnCancelClick);

    auto* choices = new QHBoxLayout;
    choices->addWidget(GroupBox1);
    choices->addWidget(GroupBox2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(Label1);
    column->addLayout(choices);
    column->addWidget(edtSearch);
    column->addLayout(buttons);

    paintCream(this);
    setFixedSize(440, 224);
    edtSearch->setFocus();
}

int TfrmQuery::ShowDialog(const QString& prompt) {
    Label1->setText(prompt);
    edtSearch->setFocus();
    // Any end other than accept, whether Cancel or the window's close, gives 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

// Only the buttons are hidden: the frame stays, and rbAmat keeps its checked state, so OK still
// fills m_IsAmat from it.
void TfrmQuery::hideServiceButtons() {
    rbAmat->hide();
    rbGMRS->hide();
}

void TfrmQuery::btnOKClick() {
    // Cancel leaves these members as the last OK set them.
    m_SearchResult = edtSearch->text();
    m_IsAmat = rbAmat->isChecked();
    m_IsActive = rbActive->isChecked();
    accept();
}

void TfrmQuery::btnCancelClick() { reject(); }

void TfrmQuery::keyPressEvent(QKeyEvent* event) {
    // Escape would reject the dialog; here it closes nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
