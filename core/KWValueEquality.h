#pragma once

#include <boost/container/static_vector.hpp>

#include <cstddef>
#include <utility>
#include <vector>

/** The equality by which KWValue decides that a write changes nothing (nothing stored, nobody
    notified). Specialise it for a value type whose rule is not plain operator==.

    Floating-point types use ==, so a NaN never equals anything and 0.0 equals -0.0.
    Pairs compare member-wise, and std::vector and boost static_vector lists element-wise, each
    through this same trait: a record type that never compares equal (derive its specialisation
    from KWValueNeverEqual) thus makes a list of it equal only when both lists are empty, and a
    pair holding it never equal.
*/
template <typename T>
struct KWValueEquality
{
    static bool equal (const T& a, const T& b) { return a == b; }
};

/** Base for the specialisation of a type whose values never compare equal: every write of it
    stores and, with the notify flag, notifies.
*/
struct KWValueNeverEqual
{
    template <typename T>
    static bool equal (const T&, const T&)
    {
        return false;
    }
};

/** Element-wise comparison of two sequences through KWValueEquality. */
struct KWValueSequenceEquality
{
    template <typename Sequence>
    static bool equal (const Sequence& a, const Sequence& b)
    {
        if (a.size() != b.size())
            return false;

        for (std::size_t i = 0; i < a.size(); ++i)
            if (! KWValueEquality<typename Sequence::value_type>::equal (a[i], b[i]))
                return false;

        return true;
    }
};

template <typename A, typename B>
struct KWValueEquality<std::pair<A, B>>
{
    static bool equal (const std::pair<A, B>& a, const std::pair<A, B>& b)
    {
        return KWValueEquality<A>::equal (a.first, b.first) && KWValueEquality<B>::equal (a.second, b.second);
    }
};

template <typename T, typename Allocator>
struct KWValueEquality<std::vector<T, Allocator>> : KWValueSequenceEquality
{
};

template <typename T, std::size_t capacity>
struct KWValueEquality<boost::container::static_vector<T, capacity>> : KWValueSequenceEquality
{
};
