/*
 * Builds and runs the modal Setup dialog. The constructor lays out the widgets and then calls
 * FormCreate, which fills them from the stored settings. Nothing is written back until btnOKClick
 * has read both coordinates and the port. Key releases in the three location boxes reach
 * eventFilter, which hands them to the two key handlers. F2 converts between grid square and
 * coordinates through the THamUtil member; F3 asks for a postal code and fills all three boxes.
 * coordinates() and coordinateOf() report the first box they refuse and put the focus on it.
 */
#include "setup/TfrmSetup.h"

#include "core/TextRoutines.h"
#include "setup/StationSetup.h"
#include "ui/MessageDialog.h"
#include "ui/WindowLook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Makes a named line edit. When a caption is given, the caption becomes the box's buddy and its
// trimmed text becomes the accessible name, so "Grid Square\n" gives "Grid Square".
QLineEdit* edit(QWidget* parent, const char* name, QLabel* caption, const QString& hint) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (caption) {
        caption->setBuddy(e);
        e->setAccessibleName(caption->text().trimmed());
    }
    e->setToolTip(hint);
    return e;
}

} // namespace

TfrmSetup::TfrmSetup(QWidget* owner, const TAppContext& context)
    : QDialog(owner), m_ctx(context),
      m_ham([this](const QString& text) { CenteredMessageDialog(this, text, MsgKind::Warning, MsgButton::Ok); }) {
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    setModal(true);

    // The trailing newline makes this label two lines tall; it and its box are top-aligned in grid
    // row 0.
    lbl1 = namedLabel(this, "lbl1", QStringLiteral("Grid Square\n"));
    edtGridSquare = edit(this, "edtGridSquare", lbl1, QStringLiteral("Press F2 To Compute Latitude/Longitude"));
    // Letters show in upper case as they are typed.
    connect(edtGridSquare, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The cursor is saved and put back because setText moves it to the end; without this,
        // typing in the middle would jump the cursor. textEdited fires only on user edits, so the
        // setText below does not call this handler again.
        const int cursor = edtGridSquare->cursorPosition();
        edtGridSquare->setText(AsciiUpperCase(text));
        edtGridSquare->setCursorPosition(cursor);
    });
    lbl2 = namedLabel(this, "lbl2", QStringLiteral("Latitude"));
    edtLatitude = edit(this, "edtLatitude", lbl2, QStringLiteral("Press F2 to Compute Gridsquare"));
    lbl3 = namedLabel(this, "lbl3", QStringLiteral("Longitude"));
    edtLongitude = edit(this, "edtLongitude", lbl3, QStringLiteral("Press F2 to compute Grid Square"));
    Label1 = namedLabel(this, "Label1", QStringLiteral("Press F3 to calculate location from Zip/Postal Code"));
    // Filtering these three boxes is what brings their key releases to eventFilter and so to F2
    // and F3.
    for (QLineEdit* box : {edtGridSquare, edtLatitude, edtLongitude})
        box->installEventFilter(this);

    lbl4 = namedLabel(this, "lbl4", QStringLiteral("Show Distance as"));
    // The group makes the three unit buttons exclusive. It is parented to the dialog, so it lives
    // as long as the buttons.
    auto* units = new QButtonGroup(this);
    auto radio = [&](const char* name, const QString& caption) {
        auto* rb = new QRadioButton(caption, this);
        rb->setObjectName(QLatin1String(name));
        units->addButton(rb);
        return rb;
    };
    rbSM = radio("rbSM", QStringLiteral("SM"));
    rbNM = radio("rbNM", QStringLiteral("NM"));
    rbKM = radio("rbKM", QStringLiteral("KM"));
    // SM is only a starting check; FormCreate then checks whichever unit is stored.
    rbSM->setChecked(true);
    lbl4->setBuddy(rbSM);
    chkUTC = new QCheckBox(QStringLiteral("Show UTC"), this);
    chkUTC->setObjectName(QStringLiteral("chkUTC"));
    lbl5 = namedLabel(this, "lbl5", QStringLiteral("Server Port"));
    edtServerPort = edit(this, "edtServerPort", lbl5, QStringLiteral("The port other programs ask for look-ups on (1024 to 65535)"));
    // 8888 shows until FormCreate puts the stored port here.
    edtServerPort->setText(QStringLiteral("8888"));
    chkServeLookups = new QCheckBox(QStringLiteral("Serve look-ups to other programs on this computer"), this);
    chkServeLookups->setObjectName(QStringLiteral("chkServeLookups"));
    chkServeLookups->setToolTip(QStringLiteral("Loggers and scripts on this computer can then ask http://127.0.0.1:<port>/v1/<call>/json/<name>"));
    chkKeepCurrent = new QCheckBox(QStringLiteral("Keep the licence data current"), this);
    chkKeepCurrent->setObjectName(QStringLiteral("chkKeepCurrent"));
    chkKeepCurrent->setToolTip(QStringLiteral("While the program runs, the licence data is brought up to date from the FCC and "
                                              "Canadian servers at start and every 12 hours, in the background"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, so Enter in a box presses it. Cancel is not auto-default, so
    // having focus does not make it take Enter.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lbl1, 0, 0, Qt::AlignTop);
    grid->addWidget(edtGridSquare, 0, 1, Qt::AlignTop);
    grid->addWidget(lbl2, 1, 0);
    grid->addWidget(edtLatitude, 1, 1);
    grid->addWidget(lbl3, 2, 0);
    grid->addWidget(edtLongitude, 2, 1);
    grid->addWidget(Label1, 3, 0, 1, 2);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(rbSM);
    unitRow->addWidget(rbNM);
    unitRow->addWidget(rbKM);
    unitRow->addStretch(1);
    grid->addWidget(lbl4, 4, 0);
    grid->addLayout(unitRow, 4, 1);
    grid->addWidget(chkUTC, 5, 0, 1, 2);
    grid->addWidget(lbl5, 6, 0);
    grid->addWidget(edtServerPort, 6, 1);
    grid->addWidget(chkServeLookups, 7, 0, 1, 2);
    grid->addWidget(chkKeepCurrent, 8, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(buttons);
    // The dialog is fixed at its laid-out size hint and cannot be resized. This has to come after
    // every widget is in the layouts.
    setFixedSize(sizeHint());

    connect(btnOK, &QPushButton::clicked, this, &TfrmSetup::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSetup::btnCancelClick);
    // FormCreate comes last, once every widget it writes to exists.
    FormCreate();
}

void TfrmSetup::FormCreate() {
    TGlobalProps& props = m_ctx.GlobalProps;
    TSettings& settings = m_ctx.Settings;
    // A stored coordinate that is not a number shows as stored, so the user can put it right here.
    auto coordinateText = [&](const QString& key, double (TGlobalProps::*get)(const TSettings&)) {
        // When the getter throws SettingsError, the raw stored text is shown instead: a Latitude
        // stored as "north" appears as north.
        try {
            return FloatText((props.*get)(settings));
        } catch (const SettingsError&) {
            return settings.GetSetting(key, QString());
        }
    };
    edtLatitude->setText(coordinateText(QStringLiteral("Latitude"), &TGlobalProps::Latitude));
    edtLongitude->setText(coordinateText(QStringLiteral("Longitude"), &TGlobalProps::Longitude));
    edtGridSquare->setText(props.GridSquare(settings));
    chkUTC->setChecked(props.IsUTC(settings));
    const TDisType unit = props.DisType(settings);
    (unit == TDisType::SM ? rbSM : unit == TDisType::KM ? rbKM : rbNM)->setChecked(true);
    const LookupServiceChoice service = lookupServiceChoice(settings);
    // lookupServiceChoice has already range-checked the port, so an out-of-range stored port shows
    // here as 8888.
    edtServerPort->setText(QString::number(service.port));
    chkServeLookups->setChecked(service.serve);
    chkKeepCurrent->setChecked(keepDataCurrent(settings));
}

bool TfrmSetup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeated releases are skipped, so holding F2 down converts once instead of on every
        // repeat.
        if (!key->isAutoRepeat()) {
            // Latitude and longitude share one handler, because F2 in either box reads both boxes.
            if (watched == edtGridSquare)
                edtGridSquareKeyUp(key->key());
            else if (watched == edtLatitude || watched == edtLongitude)
                edtLatitudeKeyUp(key->key());
        }
    }
    // The event is passed on, never swallowed, so the box keeps its own key handling.
    return QDialog::eventFilter(watched, event);
}

void TfrmSetup::edtGridSquareKeyUp(int key) {
    if (key == Qt::Key_F2) {
        // An invalid locator is told by the calculation's warning; the boxes show what it gave.
        const LatLon ll = m_ham.LocatorToLatLong(edtGridSquare->text());
        edtLatitude->setText(fixedCoordinateText(ll.Latitude));
        edtLongitude->setText(fixedCoordinateText(ll.Longitude));
    } else if (key == Qt::Key_F3) {
        GetLocation();
    }
}

void TfrmSetup::edtLatitudeKeyUp(int key) {
    if (key == Qt::Key_F2) {
        // coordinates() shows its own error box for a refused coordinate, so nothing more is
        // needed when it gives nothing.
        if (const auto place = coordinates())
            edtGridSquare->setText(m_ham.LatLongToLocator(place->Latitude, place->Longitude));
    } else if (key == Qt::Key_F3) {
        GetLocation();
    }
}

void TfrmSetup::GetLocation() {
    QString answer;
    // Cancelling the prompt returns without touching any box.
    if (!InputQuery(this, QStringLiteral("Request Postal Code"),
                    QStringLiteral("Enter your 5 digit US zipcode or the first 3 characters\nof your Canadian postal code"), answer))
        return;
    // The code is upper-cased because postalCodeLocation matches it exactly as given; "k1a" is
    // looked up as "K1A".
    const QString code = AsciiUpperCase(answer);
    const std::optional<PostalLocation> place = postalCodeLocation(m_ctx.DM.Zipdb, code);
    if (!place) {
        CenteredMessageDialog(this, QStringLiteral("Geographical data for ") + code + QStringLiteral(" was not found"),
                              MsgKind::Information, MsgButton::Ok);
        return;
    }
    // These boxes get FloatText, not the fixed six-decimal text that F2 writes.
    edtLatitude->setText(FloatText(place->latitude));
    edtLongitude->setText(FloatText(place->longitude));
    edtGridSquare->setText(m_ham.LatLongToLocator(place->latitude, place->longitude));
}

std::optional<double> TfrmSetup::coordinateOf(QLineEdit* box) {
    // Any box other than edtLatitude is read as a longitude; only the two coordinate boxes are
    // passed in.
    const Coordinate which = box == edtLatitude ? Coordinate::Latitude : Coordinate::Longitude;
    const std::optional<double> value = readCoordinate(box->text(), which);
    if (!value) {
        CenteredMessageDialog(this, coordinateProblem(box->text(), which), MsgKind::Error, MsgButton::Ok);
        // Focus and selection go to the refused box, so the user can retype it at once.
        box->setFocus();
        box->selectAll();
    }
    return value;
}

std::optional<LatLon> TfrmSetup::coordinates() {
    // The longitude is read only if the latitude passed, so one attempt shows at most one error
    // box.
    const std::optional<double> lat = coordinateOf(edtLatitude);
    if (!lat)
        return std::nullopt;
    const std::optional<double> lon = coordinateOf(edtLongitude);
    if (!lon)
        return std::nullopt;
    LatLon place;
    place.Latitude = *lat;
    place.Longitude = *lon;
    place.Valid = true;
    return place;
}

void TfrmSetup::btnOKClick() {
    // Both boxes are checked before anything is stored.
    const auto place = coordinates();
    if (!place)
        return;
    // The port is checked after the coordinates and before any store, so a bad port leaves every
    // setting as it was.
    const std::optional<quint16> port = readServerPort(edtServerPort->text());
    if (!port) {
        CenteredMessageDialog(this, serverPortProblem(edtServerPort->text()), MsgKind::Error, MsgButton::Ok);
        edtServerPort->setFocus();
        edtServerPort->selectAll();
        return;
    }
    StationValues values;
    values.latitude = place->Latitude;
    values.longitude = place->Longitude;
    values.gridSquare = edtGridSquare->text();
    values.isUtc = chkUTC->isChecked();
    // This is the same mapping as FormCreate: neither SM nor KM means NM.
    values.disType = rbSM->isChecked() ? TDisType::SM : rbKM->isChecked() ? TDisType::KM : TDisType::NM;
    // The station values are stored first, then the service choice, then the data-currency flag,
    // all into the same settings object.
    storeStation(m_ctx.GlobalProps, m_ctx.Settings, values);
    storeLookupServiceChoice(m_ctx.Settings, LookupServiceChoice{chkServeLookups->isChecked(), *port});
    storeKeepDataCurrent(m_ctx.Settings, chkKeepCurrent->isChecked());
    // accept() comes only after every store, so the opener sees Accepted only once the new values
    // are saved.
    accept();
}

void TfrmSetup::btnCancelClick() { reject(); }
