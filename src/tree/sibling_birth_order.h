#pragma once

#include <QStringList>
#include <vector>

// The order of brothers and sisters by their birth dates, offered by the reorder panel before
// the user confirms it. Siblings whose birth is a date move among the places such siblings
// hold, earliest first (two of one date keep their order); a sibling without a birth date,
// or with a text that is none, keeps its place.
namespace sibling_birth_order {

// `births` as typed, in the current order; returns their indexes in the new order.
std::vector<int> order(const QStringList& births);

} // namespace sibling_birth_order
