#pragma once

// Paging through a folder's pictures 50 at a time. Pages start at 1, 51, 101, ...; the next
// page after the last is the first again, the previous page of the first stays there.
namespace album_paging {

inline constexpr int kPageSize = 50;

inline int nextFirst(int first, int count) {
    return first + kPageSize > count ? 1 : first + kPageSize;
}

inline int previousFirst(int first) {
    return first - kPageSize < 1 ? 1 : first - kPageSize;
}

} // namespace album_paging
