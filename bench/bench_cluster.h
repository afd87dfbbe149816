#pragma once

#include <QString>

// The server benchmarks' throwaway PostgreSQL cluster on the loopback address, started and
// stopped by the project's own script (scripts/test-postgres.sh).
namespace bench_cluster {

// Runs the script's `action` ("start" or "stop") for the cluster kept in `state`; whether it
// ended well.
bool run(const QString& action, const QString& state);

// Takes the started cluster's PGHOST, PGPORT, PGUSER and PGPASSWORD into this process; throws
// StoreError when its settings are missing.
void useSettings(const QString& state);

} // namespace bench_cluster
