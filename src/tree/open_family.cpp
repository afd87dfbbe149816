#include "tree/open_family.h"

#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "sync/change_log.h"
#include "tree/code_rewriting.h"
#include "tree/name_placeholders.h"
#include "tree/overwrite_save.h"
#include "tree/person_identifiers.h"

OpenFamily::OpenFamily(const QString& path, const ProgressStep& progress)
    : file_(std::make_unique<FamilyFile>(FamilyFile::open(path))),
      migration_(schema_migration::migrate(*file_)),
      records_(std::make_unique<Records>(*file_, progress)) {
    records_->openRecords(Records::kTableSource);
    repairOnOpening();
    // Recording starts after the repair: an undo never takes the family back to a broken state.
    history_ = std::make_unique<ChangeHistory>(*records_);
    // Every commit from here on is a batch of the change log, in its own transaction.
    log_ = std::make_unique<family_sync::ChangeLog>(*file_, *history_);
}

OpenFamily::~OpenFamily() {
    // The log detaches from the history, the history from the rows, the rows from the file.
    log_.reset();
    history_.reset();
    records_.reset();
}

void OpenFamily::repairOnOpening() {
    try {
        Records::Transaction transaction(*records_);
        const code_rewriting::MarkerRepair markers =
            code_rewriting::repairReorderMarkers(*records_);
        const int names = name_placeholders::fillAll(*records_);
        person_identifiers::fillMissing(*records_);
        transaction.commit();
        repair_.markedCodesRepaired = markers.rowsRepaired;
        repair_.unresolvedMarkers = markers.unresolved;
        repair_.namesFilled = names;
    } catch (const StoreError& error) {
        if (records_->rowsLost()) {
            throw StoreError(error.message(), StoreError::Effect::Unknown);
        }
        // The transaction took everything back; the family is shown as the file holds it.
        repair_.failure = error.message();
    }
    records_->openRecords(Records::kTableSource);
}

void OpenFamily::renumberBeforeClosing(const ProgressStep& progress) {
    log_.reset();
    history_.reset();
    renumberIds(*records_, progress);
}
