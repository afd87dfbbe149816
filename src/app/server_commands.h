#pragma once

#include <QString>
#include <QStringList>

// keifuna --share FAMILY.mdb ADDRESS [--member LOGIN=ROLE]… [--invitation OUT]
// keifuna --join INVITATION OUT.mdb
// keifuna --sync FAMILY.mdb
// A family shared through a PostgreSQL server, for scripts. The password comes from
// PGPASSWORD or a .pgpass file, never from the command line. Read before Qt sees the
// arguments: Qt would take --sync as one of its own options.

// Whether the command line asks for one of the three (its first argument names it).
bool isServerCommand(const QStringList& arguments);

// Runs it; the exit status: 0 done (for --sync: in step with the server), 1 (--sync) in step
// but conflicts wait for the user, 2 an error or a server out of reach (the outbox is kept).
int runServerCommand(int& argc, char** argv);

// The lines --help adds for the three commands.
QString serverCommandHelp();
