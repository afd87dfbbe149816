#pragma once

#include "family/family_graph.h"
#include "records/memorial_list.h"
#include "ui/details/sheet_printer.h"
#include "ui/shared/ui_services.h"

#include <QWidget>
#include <functional>
#include <optional>

class KinshipCache;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class Records;

// 「今年の法要」: the rites of the open family in a year, by date, with the 続柄 seen from the
// base person of the relationships. Prints the list, writes it as a calendar file, and prints
// the family's 過去帳. Only reads the family.
class MemorialsWindow : public QWidget, public PrintSheet {
    Q_OBJECT
public:
    // `rows` gives the open family's rows, null when none is open; `kinship` their graph and
    // kinship, shared with the other readers.
    MemorialsWindow(std::function<const Records*()> rows, KinshipCache& kinship,
                    UiServices services, QWidget* parent = nullptr);

    // The save dialog for the calendar file, offered `suggested` (a full path); tests put a
    // chooser of their own here. Empty for the user's cancel.
    static inline std::function<QString(QWidget* parent, const QString& suggested)>
        chooseCalendarFile;

    // The person the 続柄 are seen from; none is the top person.
    void setBase(std::optional<FamilyGraph::PersonId> base);
    void showYear(int year);
    // Reads the family again (it changed, or another was opened).
    void refresh();

    const std::vector<records::MemorialEntry>& entries() const { return entries_; }

    QSize sheetSize() const override;
    void paintSheet(QPainter& painter) const override;

Q_SIGNALS:
    void helpRequested();

private:
    std::vector<records::DeceasedPerson> deceased() const;
    QString familyName() const;
    void printList();
    void writeCalendar();
    void printRegister();

    std::function<const Records*()> rows_;
    KinshipCache& kinship_;
    UiServices services_;
    std::optional<FamilyGraph::PersonId> base_;
    std::vector<records::MemorialEntry> entries_;
    QSpinBox* year_;
    QLabel* summary_;
    QTableWidget* table_;
    QPushButton* print_;
    QPushButton* calendar_;
    QPushButton* register_;
};
