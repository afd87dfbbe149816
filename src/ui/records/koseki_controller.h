#pragma once

#include "records/koseki.h"
#include "ui/commands/command_runner.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <functional>

class FamilySession;
class FamilyTrees;
class KosekiWindow;
class QAction;
class Records;
class WorkspaceSurface;

// 「戸籍の入力」 over the main window: opened by its actions (objectName "KosekiEntry", and
// "PersonKoseki" with the selected person's documents in front, in the menu bar), each save or
// removal one undo step, the person selected in the main window followed by the window's list of
// the documents that list him.
class KosekiController : public QObject {
    Q_OBJECT
public:
    // `currentCode` tells the code of the person selected in the main window.
    KosekiController(UiServices services, FamilySession& session, FamilyTrees& trees,
                     WorkspaceSurface& surface, std::function<QString()> currentCode,
                     QObject* parent = nullptr);

    void open();
    KosekiWindow& window() const { return *window_; }
    // Reads the documents and persons again, and the selected person.
    void refresh();

protected:
    // The window shows the family again whenever it comes to the front, after an undo in
    // the main window for instance.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString save(const koseki::Document& document);
    bool remove(const QString& uid);
    // Offers to save the form's typing while the closing family can still take it.
    void saveBeforeClosing();
    // Puts a scan into the family's photo folder; its name there, empty when it could not.
    QString keepScan(const QString& source);

    UiServices services_;
    FamilySession& session_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    std::function<QString()> currentCode_;
    CommandRunner runner_{services_.prompter, surface_};
    KosekiWindow* window_;
    QAction* action_;
    QAction* personAction_;
};
