#pragma once
// Checks after a sort that the comparator behaved as a strict weak ordering:
// one whose "less" is "lower rank" for some ranking of the elements. A sort
// with any other comparator leaves an order that depends on the algorithm.
//
// The sorted elements fall into runs of neighbours that compare equal; the
// comparator is sound exactly when every element is less than every element
// of a later run, and neither is less than the other within a run (nor than
// itself). Pairs further apart than nWindow are not compared, which keeps the
// check linear on long lists and complete on short ones.
#include <cstddef>
#include <vector>

namespace pf
{
template <class It, class Less> bool IsStrictWeakOrder(It first, It last, Less less, std::size_t nWindow = 64)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    std::vector<std::size_t> run(n, 0);
    for (std::size_t i = 1; i < n; ++i)
    {
        if (less(first[i], first[i - 1]))
            return false;
        run[i] = run[i - 1] + (less(first[i - 1], first[i]) ? 1 : 0);
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        if (less(first[i], first[i]))
            return false;
        for (std::size_t j = i + 1; j < n && j - i <= nWindow; ++j)
            if (less(first[j], first[i]) || less(first[i], first[j]) != (run[i] < run[j]))
                return false;
    }
    return true;
}
} // namespace pf
