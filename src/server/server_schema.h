#pragma once

#include <vector>

namespace pg {
class Connection;
}

// The family's schema on the server, created and brought up to date by the program with the
// owner's login: the migrations of server/migrations, each applied once, in order, each in one
// transaction with the number it reached recorded beside it.
namespace server_schema {

struct Migration {
    int version;
    const char* sql;
};

// Every migration the program knows, in order.
const std::vector<Migration>& migrations();

// The newest version the program knows.
int latestVersion();

// The version the database is at; 0 for a database the program never set up.
int version(pg::Connection& connection);

// Applies the migrations the database has not had. Throws ServerError; a migration that fails
// leaves the database at the version before it. Refuses a database newer than the program.
void migrate(pg::Connection& connection);

} // namespace server_schema
