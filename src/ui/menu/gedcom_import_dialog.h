#pragma once

#include "exchange/gedcom_import.h"
#include "ui/shared/ui_services.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

// The questions of a GEDCOM import, in one dialog: which file, the name of the new family
// (the rules of a new family's name apply), and the top person of the main lineage, picked
// from a searchable list of the file's persons with the suggested one selected.
class GedcomImportDialog : public QDialog {
    Q_OBJECT
public:
    // The file dialog; tests put a chooser of their own here. Empty for the user's cancel.
    static inline std::function<QString(QWidget* parent)> chooseFile;

    GedcomImportDialog(UiServices services, const QString& dataFolder, QWidget* parent = nullptr);
    ~GedcomImportDialog() override;

    // Reads the file and offers its persons; tells the user and keeps the dialog as it was
    // when the file cannot be read.
    void load(const QString& gedcomPath);

    // After the dialog was accepted: what to import, under which name, from whom.
    const GedcomImport& import() const { return *import_; }
    QString familyName() const;
    int top() const;

private:
    void browse();
    void filterPersons(const QString& text);
    void tryAccept();

    UiServices services_;
    QString dataFolder_;
    std::optional<GedcomImport> import_;
    QLineEdit* pathBox_;
    QLineEdit* nameBox_;
    QLineEdit* searchBox_;
    QListWidget* personList_;
    QLabel* suggestion_;
};
