#pragma once

#include "records/koseki.h"

#include <QWidget>
#include <functional>
#include <vector>

class Prompter;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTreeWidget;

// 「戸籍の入力」: one 戸籍 in one form, with every person it lists as a row (a person of the
// family, or a name left unlinked, and the 身分事項 as transcribed), saved as one command.
// The 従前戸籍 and 転籍先 open in the same form, so the chain can be walked either way. Beside
// the form: the family's documents, and the documents that list the person selected in the
// main window with his entry and the chain of each.
class KosekiWindow : public QWidget {
    Q_OBJECT
public:
    struct Person {
        QString uid;
        QString label; // "佐藤 太郎 (A0101)"
        QString givenName;
    };
    // `save` writes the document and answers its identifier; empty when it was not written
    // (the user was told why). `remove` answers whether the document is gone. `keepScan` puts
    // a chosen scan into the family's photo folder and answers its name there; empty when it
    // could not (the user was told why).
    KosekiWindow(Prompter& prompter, std::function<QString(const koseki::Document&)> save,
                 std::function<bool(const QString& uid)> remove,
                 std::function<QString(const QString& source)> keepScan, QWidget* parent = nullptr);

    // The file dialog of 「写しを選ぶ」; tests put a chooser of their own here. Empty for the
    // user's cancel.
    static inline std::function<QString(QWidget* parent)> chooseScanFile;

    // What the family holds now; the form keeps what is typed in it.
    void setFamily(std::vector<koseki::Document> documents, std::vector<Person> persons);
    // The documents that list this person, shown beside the form; empty for none.
    void showPerson(const QString& personUid, const QString& label);
    // Shows the document in the form; a new, empty one for an empty uid.
    void openDocument(const QString& uid);
    const QString& shownDocument() const { return shown_; }
    // Brings the list of the selected person's documents to the front.
    void showPersonSources();

    // Whether the form holds typing that is not saved: it differs from the document shown.
    bool hasPendingEdits();
    // Saves the form as the 保存 button does; false when it was not saved (the user was told).
    bool saveForm();

protected:
    // Closing with typing not saved asks first: 保存, 破棄 or キャンセル.
    void closeEvent(QCloseEvent* event) override;

private:
    // Asks what to do with typing not saved before the form shows something else; true when
    // the form may be left (nothing pending, saved, or dropped).
    bool settlePendingEdits(const QString& question);
    // Shows the shown document again as saved, dropping the typing.
    void dropPendingEdits();
    // Opens another document at the user's word, once the typing is settled.
    void goTo(const QString& uid);
    // Puts what is being typed in a cell of the entries into the table.
    void finishTyping();
    // Marks the shown document in the list of the family's documents.
    void markShownInList();
    koseki::Document formDocument() const;
    void fillForm(const koseki::Document& document);
    void addEntryRow(const koseki::Entry& entry);
    void fillDocumentList();
    void fillPersonSources();
    void fillChain();
    void fillLinkChoices(QComboBox* box, const QString& selected);
    // The document the 従前戸籍 (next: 転籍先) button opens; empty for none.
    QString neighbour(bool next) const;
    void updateLinks();
    void removeShown();
    void chooseScan();
    const koseki::Document* held(const QString& uid) const;

    Prompter& prompter_;
    std::function<QString(const koseki::Document&)> save_;
    std::function<bool(const QString&)> remove_;
    std::function<QString(const QString&)> keepScan_;
    std::vector<koseki::Document> documents_;
    std::vector<Person> persons_;
    QString shown_; // the document in the form; empty for a new one
    // The form as it was filled, to tell typing from what the document holds.
    koseki::Document filled_;
    QString personUid_;
    QString personLabel_;

    QTabWidget* sideTabs_;
    QListWidget* documentList_;
    QTreeWidget* personSources_;
    QLabel* personCaption_;
    QComboBox* kind_;
    QLineEdit* domicile_;
    QComboBox* headTitle_;
    QLineEdit* head_;
    QLineEdit* compiled_;
    QLineEdit* closed_;
    QComboBox* previous_;
    QLineEdit* previousText_;
    QPushButton* openPrevious_;
    QComboBox* next_;
    QLineEdit* nextText_;
    QPushButton* openNext_;
    QLineEdit* obtainedFrom_;
    QLineEdit* obtainedOn_;
    QLineEdit* scanFile_;
    QPlainTextEdit* remarks_;
    QLabel* chain_;
    QTableWidget* entries_;
};
