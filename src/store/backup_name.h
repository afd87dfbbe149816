#pragma once

#include <QDateTime>
#include <QString>

// The name of a backup of the data folder, made at `when` (local time): "DataBase", the era
// date, the Japanese AM/PM time and "現在", with no spaces and "時" in place of ":", e.g.
// "DataBase令和8年12月13日午前0時10現在". The first year of an era is written 1, and the
// hour counts from 0 after 午前 and 午後, so that midnight reads 午前0時 and noon 午後0時.
// Two backups made within one minute get the same name.
namespace backup_name {

QString folderName(const QDateTime& when);

} // namespace backup_name
