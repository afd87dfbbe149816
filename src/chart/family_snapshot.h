#pragma once

#include "family/family_graph.h"
#include "store/family_file.h"
#include "store/records.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A family file read for drawing without touching it: the file (with its journal, if a
// crashed program left one) is copied to a scratch folder and only the copy is opened. The
// original is neither locked, repaired nor migrated, so this works beside a running editor
// and on read-only media.
class FamilySnapshot {
public:
    // Throws StoreError with a message naming the file when it cannot be read.
    explicit FamilySnapshot(const QString& path);
    FamilySnapshot(const FamilySnapshot&) = delete;
    FamilySnapshot& operator=(const FamilySnapshot&) = delete;

    const FamilyGraph& graph() const { return graph_; }

private:
    static QString copied(const QTemporaryDir& scratch, const QString& path);

    QTemporaryDir scratch_;
    FamilyFile file_;
    std::unique_ptr<Records> records_;
    FamilyGraph graph_;
};
