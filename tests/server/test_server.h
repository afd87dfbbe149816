#pragma once

#include "server/pg_connection.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

// The throwaway cluster ctest starts for these tests: its settings become this process's
// PGHOST, PGPORT, PGUSER and PGPASSWORD, so the program finds its password where a user's
// program would. Every login a test makes has that password.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new database owned by a new login that is no superuser; its address with that login.
    QString newFamilyDatabase();
    // A new login (no superuser) with the cluster's password; its name.
    QString newLogin(const QString& stem);
    // The family's schema up to `version` (the latest when 0), as a program of that version
    // left it, in the database `owner` is connected to as its owner.
    static void migrateTo(pg::Connection& owner, int version);
    // Records the family `familyId` and the connected login as its owner, as sharing does
    // before its first upload.
    static void recordFamily(pg::Connection& owner, const QString& familyId);
    // `address` with another login.
    static QString as(const QString& address, const QString& login);
    // A connection as the cluster's superuser.
    pg::Connection& admin() { return *admin_; }

    QString host_;
    QString port_;
    QString password_;

private:
    std::unique_ptr<pg::Connection> admin_;
    QStringList logins_;
    QStringList databases_;
};

#include "store/person_columns.h"
#include "support/temp_family.h"

#include <map>
#include <vector>

class OpenFamily;

// 太郎 (died) and his sons 一郎 (living, married to 花子, living, with a living son 孫) and
// 次郎 (born 1905: presumed dead). Every protected column of the living holds a text with
// "秘密" in it; the dead's hold "公開可".
struct SampleFamily {
    QString path;
    std::map<QString, QString> uidOf; // given name → 識別子
};
SampleFamily writeSampleFamily(TempFamily& family, const QString& name);

// Sets columns of the person holding `code` as one command of the open family.
void edit(OpenFamily& family, const QString& code,
          const std::vector<std::pair<Column, QString>>& fields);

// Every person's state by 識別子, as copies compare them.
std::map<QString, QMap<QString, QString>> personsOf(OpenFamily& family);
