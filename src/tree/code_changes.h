#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// What a command did to lineage codes: the persons whose code moved, those removed, and those
// whose row it wrote keeping the code. Windows use it to find again, after the command, the
// persons they showed before it, and to show again only what changed.
class CodeChanges {
public:
    void recordMove(const QString& from, const QString& to) { moves_.insert(from, to); }
    void recordRemoval(const QString& code) { removals_.insert(code); }
    void recordRewrite(const QString& code) { rewrites_.insert(code); }
    // A person the command brought (back): an undone deletion, say.
    void recordAddition(const QString& code) { additions_.insert(code); }
    // Says that the changes name every row written, so that a view may show again only
    // those; otherwise (restored rows, say) whatever shows the rows is built again in full.
    void recordThatEveryWriteIsNamed() { complete_ = true; }

    // The code that the person who had `code` before the command has now; none when the
    // person was removed. Codes the command did not touch map to themselves.
    std::optional<QString> current(const QString& code) const {
        if (removals_.contains(code)) {
            return std::nullopt;
        }
        return moves_.value(code, code);
    }

    bool isEmpty() const {
        return moves_.isEmpty() && removals_.isEmpty() && rewrites_.isEmpty() &&
               additions_.isEmpty();
    }
    const QHash<QString, QString>& moves() const { return moves_; }
    const QSet<QString>& removals() const { return removals_; }
    const QSet<QString>& rewrites() const { return rewrites_; }
    const QSet<QString>& additions() const { return additions_; }
    bool namesEveryWrite() const { return complete_; }

private:
    QHash<QString, QString> moves_;
    QSet<QString> removals_;
    QSet<QString> rewrites_;
    QSet<QString> additions_;
    bool complete_ = false;
};
