#pragma once

#include <QToolBar>

// The main window's toolbar (tbToolBar). Each button is an action named after its key
// ("New", "Dele", …) with a signal of its own; the main window connects the signals to the
// commands. The separators, and the button "END1", which has no command, report nothing of
// their own.
class MainToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit MainToolBar(QWidget* parent = nullptr);

Q_SIGNALS:
    void newRequested();           // 新規
    void deleteRequested();        // 削除
    void printRequested();         // 系図印刷
    void familyCheckRequested();   // 家系チェック
    void searchRequested();        // 検索
    void fullSizeRequested();      // 画面サイズ
    void shrinkRequested();        // 画面縮小
    void excelRequested();         // Excel表示
    void idleButtonClicked();      // END1: pressed, but it has no command
    void menuRequested();          // 初期メニュー
    void operationHelpRequested(); // the help page on working in the tree screen
    void helpRequested();          // ヘルプ
    // The list view styles: 0 large icons, 1 small icons, 2 list, 3 details.
    void listViewStyleRequested(int style);

protected:
    // Every button, also those other windows' controllers add, is reached by Tab.
    void actionEvent(QActionEvent* event) override;
};
