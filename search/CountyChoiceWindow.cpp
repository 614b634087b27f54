/*
 * Fills a list with a state's counties (from the zip table, several selectable) or its districts
 * (one selectable), then turns the selection into a CountyChoice. chosenCounties expects the same
 * state and byDistrict that filled the list.
 */
#include "search/CountyChoiceWindow.h"

#include "core/ZipCodes.h"
#include "search/DistrictFiles.h"

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

void fillCountyList(QListWidget* list, TAppContext& context, const QString& state, bool byDistrict) {
    list->clear();
    // The mode is set before the empty-state return, so an empty list still has its kind's
    // selection mode.
    list->setSelectionMode(byDistrict ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    if (state.isEmpty())
        return;
    if (byDistrict)
        list->addItems(districtNames(districtStateFolder(context.App.DistrictsPath, state)));
    else
        list->addItems(stateCounties(context.DM.Zipdb, state));
}

bool chosenCounties(const QListWidget* list, const TAppContext& context, const QString& state, bool byDistrict,
                    CountyChoice& choice) {
    QStringList selected;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            selected << list->item(i)->text();
    // On false, `choice` is left untouched.
    if (selected.isEmpty())
        return false;
    choice.fromDistrict = byDistrict;
    if (byDistrict) {
        const QString folder = districtStateFolder(context.App.DistrictsPath, state);
        // Only the first selection counts, which single selection makes the only one.
        choice.counties = readDistrictFile(districtFilePath(folder, selected.first())).counties;
    } else {
        choice.counties = selected;
    }
    return true;
}

QRadioButton* namedRadio(const QString& caption, QWidget* parent, const char* name) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

