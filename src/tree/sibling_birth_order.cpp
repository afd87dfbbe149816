#include "tree/sibling_birth_order.h"

#include "family/partial_date.h"

#include <algorithm>

namespace sibling_birth_order {

std::vector<int> order(const QStringList& births) {
    std::vector<family::PartialDate> dates;
    std::vector<int> places; // of the dated siblings
    std::vector<int> dated;
    for (int i = 0; i < births.size(); ++i) {
        dates.push_back(family::parsePartialDate(births[i]));
        if (dates.back().isDate()) {
            places.push_back(i);
            dated.push_back(i);
        }
    }
    std::stable_sort(dated.begin(), dated.end(), [&dates](int a, int b) {
        const family::PartialDate& first = dates[static_cast<size_t>(a)];
        const family::PartialDate& second = dates[static_cast<size_t>(b)];
        // The same days typed two ways are one date: the siblings keep their order, not that
        // of their texts.
        const bool sameDays =
            first.earliestDay() == second.earliestDay() && first.latestDay() == second.latestDay();
        return !sameDays && family::sortsBefore(first, second);
    });
    std::vector<int> result(static_cast<size_t>(births.size()));
    for (int i = 0; i < births.size(); ++i) {
        result[static_cast<size_t>(i)] = i;
    }
    for (size_t k = 0; k < places.size(); ++k) {
        result[static_cast<size_t>(places[k])] = dated[k];
    }
    return result;
}

} // namespace sibling_birth_order
