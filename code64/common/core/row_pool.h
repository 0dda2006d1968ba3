// Constant tables laid out for a loader that writes nothing: the rows of several tables one
// after another in one pool, and each table known by its place and count in it instead of
// by its address.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>

struct RowPlace {
    std::size_t start;
    std::size_t count;
};

// The rows of every table, in the order given.
template <class Row, std::size_t... N>
consteval auto JoinRows(const Row (&... tables)[N]) {
    std::array<Row, (N + ...)> pool{};
    std::size_t at = 0;
    ((std::copy(tables, tables + N, pool.begin() + at), at += N), ...);
    return pool;
}

// Where each table's rows lie in the pool JoinRows makes of the same tables.
template <class Row, std::size_t... N>
consteval auto RowPlaces([[maybe_unused]] const Row (&... tables)[N]) {
    std::array<RowPlace, sizeof...(N)> places{};
    std::size_t at = 0, table = 0;
    ((places[table++] = {at, N}, at += N), ...);
    return places;
}
