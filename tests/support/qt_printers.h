/*
 * Overloads PrintTo so that QString and QStringList values print as quoted UTF-8 text in failure
 * messages, with a list shown one item per line inside braces.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable Qt strings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << "{\n";
    for (const QString& text : list) {
        *out << "  \"" << text.toStdString() << "\"\n";
    }
    *out << "}";
}
