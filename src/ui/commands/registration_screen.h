#pragma once

#include <QFrame>

class PersonGridModel;
class PersonGridView;
class QLabel;
class QLineEdit;
class QPushButton;

// The registration screen ("新規登録"): the registration table, in which the new person
// (column 1) and spouses (columns 2 to 10) are prepared, and the buttons "登　録" and
// "戻　る". It only shows and reports; the registration logic lives elsewhere.
class RegistrationScreen : public QFrame {
    Q_OBJECT
public:
    explicit RegistrationScreen(QWidget* parent = nullptr);

    void setGridModel(PersonGridModel* model);
    PersonGridView* table() const;
    // The person shown beside "登録先:", and whether the new person goes below that person
    // (a child) or above (the new top person, whose child that person becomes).
    void setParentName(const QString& name);
    enum class Placement { Below, Above };
    void setPlacement(Placement placement);
    QString parentName() const;
    // "登　録" and "戻　る"; hidden while the entry panel works on the table.
    void setButtonsVisible(bool visible);
    QWidget* titleImage() const; // the strip by which the screen is dragged

Q_SIGNALS:
    void registerClicked();
    void backClicked();
    void cellDoubleClicked(int row, int column); // grid position: row 1.., column 1..
    void helpRequested();

private:
    PersonGridView* table_ = nullptr;
    QLineEdit* parentBox_ = nullptr;
    QLabel* placementLabel_ = nullptr;
    QPushButton* registerButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QLabel* titleImage_ = nullptr;
};
