#pragma once

#include "family/family_check.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// The window of the family check (frmFamilyCheck): the findings in a list (種類, 整理番号,
// 氏名, 内容), one button for each repair that applies to them, and 閉じる. It only shows
// and reports; the check and the repairs live elsewhere.
class FamilyCheckWindow : public QWidget {
    Q_OBJECT
public:
    enum class Repair { StripMarkers, RestorePlaceholders, CompleteLinks, MendKoseki };

    explicit FamilyCheckWindow(QWidget* parent = nullptr);

    // Lists `findings` of the family `graph` was built from; offers the repairs that mend
    // some of them.
    void showFindings(const std::vector<family_check::Finding>& findings, const FamilyGraph& graph);

    static QString buttonText(Repair repair);

Q_SIGNALS:
    // A finding was double-clicked or Enter pressed on it.
    void personChosen(FamilyGraph::PersonId person, const QString& code);
    void repairRequested(Repair repair);

private:
    QLabel* summary_;
    QTreeWidget* list_;
    std::vector<std::pair<Repair, QPushButton*>> repairButtons_;
};
