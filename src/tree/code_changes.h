#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// What a command did to lineage codes: the persons whose code moved, and those removed.
// Windows use it to find again, after the command, the persons they showed before it.
class CodeChanges {
public:
    void recordMove(const QString& from, const QString& to) { moves_.insert(from, to); }
    void recordRemoval(const QString& code) { removals_.insert(code); }

    // The code that the person who had `code` before the command has now; none when the
    // person was removed. Codes the command did not touch map to themselves.
    std::optional<QString> current(const QString& code) const {
        if (removals_.contains(code)) {
            return std::nullopt;
        }
        return moves_.value(code, code);
    }

    bool isEmpty() const { return moves_.isEmpty() && removals_.isEmpty(); }
    const QHash<QString, QString>& moves() const { return moves_; }
    const QSet<QString>& removals() const { return removals_; }

private:
    QHash<QString, QString> moves_;
    QSet<QString> removals_;
};
