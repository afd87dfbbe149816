#pragma once

#include "tree/text_search.h"

#include <QFrame>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;

// The small chooser "検索方法の選択": "文字列から検索", "画像から検索", "キャンセル".
class SearchChooser : public QFrame {
    Q_OBJECT
public:
    explicit SearchChooser(QWidget* parent = nullptr);
    // Gives the keyboard to the first way to search, as the chooser opens.
    void focusFirstChoice();

Q_SIGNALS:
    void byTextClicked();
    void byPhotoClicked();
    void cancelClicked();
    void helpRequested();
};

// The text search panel: the query box, "検索" and "戻る", the result list and how many
// were found.
class SearchPanel : public QFrame {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* parent = nullptr);

    QString query() const;
    void setQuery(const QString& text);
    // Puts the cursor into the query box.
    void focusQuery();
    // The lines of the result list, top to bottom.
    QStringList results() const;
    // Each hit shows its line and keeps its code for the click; the count says how many the
    // search found, and how many of them are listed when not all are.
    void setResults(const text_search::Hits& hits);
    // Empties the list and the count.
    void clearResults();
    QString countText() const;
    // The strip by which the panel is dragged.
    QWidget* titleImage() const;

Q_SIGNALS:
    void searchClicked(); // "検索", or Enter in the query box
    void queryEdited();   // the user changed the query
    void backClicked();   // "戻る"
    // A result line was clicked; its person's lineage code (empty for a row without one).
    void resultClicked(const QString& code);
    void helpRequested();

private:
    QLineEdit* queryBox_ = nullptr;
    QListWidget* resultList_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* titleImage_ = nullptr;
};
