#pragma once

#include "family/living_persons.h"
#include "tree/spreadsheet_export.h"
#include "ui/shared/ui_services.h"

#include <QObject>

struct AppState;
class FamilyTrees;
class WorkspaceSurface;

// The toolbar's "Excel表示": asks how living persons are protected (nothing held back
// unless asked), writes every person row into the workbook in the data folder,
// closes the family file, opens the workbook in the desktop's spreadsheet program, tells the
// user where the workbook is and ends the program. When the workbook cannot be written the
// user is told why and work goes on.
class ExportController : public QObject {
    Q_OBJECT
public:
    ExportController(AppState& state, UiServices services, FamilyTrees& trees,
                     WorkspaceSurface& surface, QObject* parent = nullptr);

    void exportAll();

    // The caption of the summary shown before the program ends: the toolbar button's.
    static inline const QString kCaption = QStringLiteral("Excel表示");

private:
    static QString summary(const spreadsheet_export::Outcome& outcome,
                           const family::PrivacyOptions& privacy, bool opened);

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
};
