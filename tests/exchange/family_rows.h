#pragma once

#include "store/person_columns.h"

#include <QString>
#include <utility>
#include <vector>

// A person row given by the columns it fills.
using FamilyRow = std::vector<std::pair<Column, QString>>;

// Writes a family file at `path` holding exactly `rows`, in this order.
void writeFamilyRows(const QString& path, const std::vector<FamilyRow>& rows);
