#pragma once

#include <QFrame>
#include <QImage>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// The data entry panel ("データー入力"): one person's fields in boxes 3 to 11 (the rows
// 1 to 9 of a table column: box r + 2 holds row r), the lineage code in box 12, the photo
// frame, the caption label and five buttons. It only shows and reports; the registration
// and editing logic lives with the commands that open it.
class EntryPanel : public QFrame {
    Q_OBJECT
public:
    // Registration shows "新規登録", modification "修正登録" and "データー削除"; a closed panel
    // none of the three.
    enum class Mode { Registration, Modification, Closed };
    static constexpr int kFirstField = 3;
    static constexpr int kSurnameField = 3;
    static constexpr int kGivenNameField = 4;
    static constexpr int kPhotoField = 9;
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
    void photoDoubleClicked();

private:
    enum Button { Clear = 0, Back = 1, Register = 2, Modify = 3, DeleteData = 4 };
    QLineEdit* fieldBox(int index) const; // 3..12, nullptr otherwise
    void showPhoto();

    std::array<QLineEdit*, kLastField - kFirstField + 1> boxes_{};
    std::array<QPushButton*, 5> buttons_{};
    QLabel* photoFrame_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* title_ = nullptr;
    QImage photo_;
};
