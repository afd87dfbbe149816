#pragma once

#include <QGroupBox>
#include <QList>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Finds a person by a piece of a name, address or remark and lets the user pick one of the
// hits.
class PersonPicker : public QGroupBox {
    Q_OBJECT
public:
    struct Choice {
        QString label; // what the list shows
        QString code;
    };
    using Search = std::function<QList<Choice>(const QString& query)>;

    // `name` prefixes the objectNames of the controls ("relationshipFrom" → …Query, …Find,
    // …Hits, …Chosen).
    PersonPicker(const QString& title, const QString& name, QWidget* parent = nullptr);

    void setSearch(Search search) { search_ = std::move(search); }
    // Shows `label` as the chosen person and tells who listens.
    void choose(const QString& code, const QString& label);
    const QString& chosenCode() const { return chosenCode_; }

Q_SIGNALS:
    void chosen(const QString& code);

private:
    void find();

    Search search_;
    QString chosenCode_;
    QLineEdit* query_;
    QPushButton* find_;
    QListWidget* hits_;
    QLabel* chosenLabel_;
};
