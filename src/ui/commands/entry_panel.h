#pragma once

#include "tree/fact_rows.h"
#include "tree/row_writing.h"

#include <QFrame>
#include <QImage>
#include <array>
#include <functional>

class PersonGridModel;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The data entry panel ("データー入力"): one person's fields in boxes 3 to 11 (the rows
// 1 to 9 of a table column: box r + 2 holds row r), the lineage code in box 12, the photo
// frame, the caption label and five buttons; beside them the person facts (sex, readings,
// adoption, the other parent, marriage and divorce dates, disclosure). It only shows and
// reports; the registration and editing logic lives with the commands that open it.
class EntryPanel : public QFrame {
    Q_OBJECT
public:
    // Registration shows "新規登録", modification "修正登録" and "データー削除"; a closed panel
    // none of the three.
    enum class Mode { Registration, Modification, Closed };
    static constexpr int kFirstField = 3;
    static constexpr int kSurnameField = 3;
    static constexpr int kGivenNameField = 4;
    static constexpr int kFormerNameField = 5;
    static constexpr int kBirthField = 6;
    static constexpr int kPhotoField = 9;
    static constexpr int kDeathField = 11;
    static constexpr int kLastField = 12;
    static constexpr int kCodeField = 12;
    // Field box of a table row (1 to 9) and back.
    static constexpr int fieldOfRow(int row) { return row + 2; }

    explicit EntryPanel(QWidget* parent = nullptr);

    QString field(int index) const;
    void setField(int index, const QString& text);
    // Puts the keyboard focus into box `index` when it can take it.
    void focusField(int index);
    // Empties boxes from..to (inclusive).
    void clearFields(int from, int to);

    QImage photo() const;
    void setPhoto(const QImage& picture); // a null image empties the frame
    void setCaption(const QString& text);
    QString caption() const;

    // Shows the facts of grid column `column` for the person `context` describes; those that
    // do not apply to the person are empty and cannot be changed.
    void showFacts(const PersonGridModel& grid, int column, const fact_rows::FactContext& context);
    // Empties the facts' controls; which of them apply stays as showFacts set it.
    void clearFacts();
    // Folds the readings typed to hiragana in their boxes. Returns why a reading cannot be
    // stored (its box then has the focus), empty when both can.
    QString foldReadings();
    // The facts as the user left them: into grid column `column` as edits (a choice that
    // means what the cell held stays as it was written), or into the values of a new row.
    void putFacts(PersonGridModel& grid, int column) const;
    void putFacts(RowValues& values) const;
    // Puts the keyboard focus on the control of fact row `row` when it can take it.
    void focusFact(int row);

    // What the panel says of the dates typed that name no day of the calendar ("昭和70年2月30日"):
    // one line each, shown below the boxes as soon as such a text is there; empty for none.
    // The texts stay as typed.
    QString dateWarning() const;

    // The text a fact's control holds as the column would store it (the sex "男", a reading).
    QString factText(Column fact) const { return factValue(fact); }
    // Puts `notice` under the date warning; its owner shows and hides it.
    void addNotice(QWidget* notice);

    void setMode(Mode mode);
    bool inRegistrationMode() const;
    // The strip by which the panel is dragged.
    QWidget* titleImage() const;

Q_SIGNALS:
    void clearClicked();    // "クリアー"
    void backClicked();     // "戻　る"
    void registerClicked(); // "新規登録"
    void modifyClicked();   // "修正登録"
    void deleteClicked();   // "データー削除"
    void fieldDoubleClicked(int index);
    // A name, a reading, a date or the sex was changed by the user, or the boxes emptied.
    void personEdited();
    void photoDoubleClicked();

private:
    enum Button { Clear = 0, Back = 1, Register = 2, Modify = 3, DeleteData = 4 };
    QLineEdit* fieldBox(int index) const; // 3..12, nullptr otherwise
    void showPhoto();
    void showDateWarning();
    void addFacts(QGridLayout* fields);
    QWidget* factControl(Column fact) const;
    QString factValue(Column fact) const;
    void showFactValues(const std::function<QString(Column)>& value);

    struct FactControls {
        QComboBox* sex = nullptr;
        QLineEdit* surnameReading = nullptr;
        QLineEdit* givenNameReading = nullptr;
        QCheckBox* adopted = nullptr;
        QComboBox* otherParent = nullptr;
        QLineEdit* adoptionDate = nullptr;
        QLineEdit* dissolution = nullptr;
        QLineEdit* marriage = nullptr;
        QLineEdit* divorce = nullptr;
        QLineEdit* buddhistName = nullptr;
        QLineEdit* grave = nullptr;
        QLineEdit* familyTemple = nullptr;
        QLineEdit* sect = nullptr;
        QComboBox* disclosure = nullptr;
    };
    FactControls facts_;
    fact_rows::FactContext context_;
    // What each fact held when shown, so that a choice meaning the same is kept as written.
    std::array<QString, kColumnCount> shownFacts_{};

    std::array<QLineEdit*, kLastField - kFirstField + 1> boxes_{};
    std::array<QPushButton*, 5> buttons_{};
    QLabel* photoFrame_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* dateWarning_ = nullptr;
    QImage photo_;
};
