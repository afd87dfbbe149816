#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

// Reads back a workbook the program wrote, the way a spreadsheet program would see it: the
// names of its sheets and the cells of the first one.
struct XlsxCell {
    QString text;        // a number's digits as written, or the text
    bool number = false; // a number cell, not a text cell
};

struct XlsxWorkbook {
    bool readable = false; // a zip holding a workbook and its first sheet
    QStringList sheetNames;
    std::map<QString, XlsxCell> cells; // first sheet, by reference ("A1")
    int lastRow = 0;                   // the highest row number that holds a cell
};

XlsxWorkbook readXlsx(const QString& path);

// One member of a zip archive, inflated; empty when missing or unreadable.
QByteArray zipMember(const QByteArray& archive, const QString& name);
