#pragma once
// Names as rows of elements (numbers that order as the pieces of the names do), and their order:
// the part of the name order that is plain arithmetic, apart from the locale.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform::detail {

// Names as their elements, one after another: name t's are values[start[t]] up to start[t + 1].
struct Elements {
  std::size_t count = 0;  // of names
  std::unique_ptr<std::uint64_t[]> values;
  std::unique_ptr<std::size_t[]> start;

  // Element `at` of name t, 0 past its end.
  std::uint64_t At(std::uint32_t t, std::size_t at) const {
    return start[t] + at < start[t + 1] ? values[start[t] + at] : 0;
  }
  // The order of names x and y whose first `from` elements are equal.
  int Compare(std::uint32_t x, std::uint32_t y, std::size_t from) const {
    const std::uint64_t* const v = values.get();
    const std::uint64_t* bx = v + std::min(start[x] + from, start[x + 1]);
    const std::uint64_t* by = v + std::min(start[y] + from, start[y + 1]);
    const std::uint64_t* ex = v + start[x + 1];
    const std::uint64_t* ey = v + start[y + 1];
    const auto [mx, my] = std::mismatch(bx, ex, by, ey);
    if (mx == ex) return my == ey ? 0 : -1;
    if (my == ey) return 1;
    return *mx < *my ? -1 : 1;
  }
};

struct Item {
  std::uint64_t key;
  std::uint32_t name;
};

// [a, a + n) by key(value), a number of `bits` bits: a radix sort from the lowest digit, all
// digits counted in one pass, a digit that all values share skipped.
template <typename T, typename Key>
void RadixSort(T* a, T* spare, std::size_t n, int bits, Key key) {
  const int passes = (bits + 11) / 12;
  const int width = (bits + passes - 1) / passes;
  const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
  std::vector<std::size_t> count(static_cast<std::size_t>(passes) << width);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t k = key(a[i]);
    for (int p = 0; p < passes; ++p) ++count[(static_cast<std::size_t>(p) << width) + ((k >> (p * width)) & mask)];
  }
  T* from = a;
  T* to = spare;
  for (int p = 0; p < passes; ++p) {
    std::size_t* const c = count.data() + (static_cast<std::size_t>(p) << width);
    const auto digit = [&](const T& v) { return (key(v) >> (p * width)) & mask; };
    if (c[digit(from[0])] == n) continue;
    std::size_t sum = 0;
    for (std::size_t d = 0; d <= mask; ++d) sum += std::exchange(c[d], sum);
    for (std::size_t i = 0; i < n; ++i) to[c[digit(from[i])]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::copy(from, from + n, a);
}

// Names ordered by their elements: the elements at one place at a time, from the first, each
// place only among the names whose elements before it are all equal. Most names differ in one
// number, where a comparison sort would pay log n comparisons for each: many names are radix
// sorted by the bits in which their keys differ, each key packed with its name into one number
// where both fit. `differs[i]`: the i-th name in the order is not equal to the one before.
struct ElementOrder {
  std::vector<std::uint32_t> names;
  std::vector<bool> differs;
};

inline ElementOrder OrderByElements(const Elements& e, std::vector<std::uint32_t> names) {
  constexpr std::size_t kFew = 16, kRadix = 2048;
  std::vector<bool> differs(names.size(), true);
  // Room for the sorts, kept from one to the next.
  std::vector<Item> items, itemSpare;
  std::vector<std::uint64_t> packed, packedSpare;
  const int nameBits = std::max(1, 64 - std::countl_zero(std::uint64_t{e.count}));
  const std::uint64_t nameMask = (std::uint64_t{1} << nameBits) - 1;
  struct Group {
    std::size_t begin, end, depth;
  };
  std::vector<Group> todo{{0, names.size(), 0}};
  // The rows of equal keys among the group's names, as sorted, each ordered by the elements after.
  auto split = [&](std::size_t begin, std::size_t end, std::size_t depth, auto keyAt) {
    for (std::size_t i = begin; i < end;) {
      std::size_t j = i + 1;
      while (j < end && keyAt(j) == keyAt(i)) ++j;
      if (j - i > 1) todo.push_back({i, j, depth + 1});
      i = j;
    }
  };
  while (!todo.empty()) {
    auto [begin, end, depth] = todo.back();
    todo.pop_back();
    while (end - begin > 1) {
      const std::size_t n = end - begin;
      if (n <= kFew) {
        std::sort(names.begin() + static_cast<std::ptrdiff_t>(begin), names.begin() + static_cast<std::ptrdiff_t>(end),
                  [&](std::uint32_t x, std::uint32_t y) { return e.Compare(x, y, depth) < 0; });
        for (std::size_t i = begin + 1; i < end; ++i) differs[i] = e.Compare(names[i - 1], names[i], depth) != 0;
        break;
      }
      std::uint64_t low = ~std::uint64_t{0}, high = 0;
      for (std::size_t i = begin; i < end; ++i) {
        const std::uint64_t key = e.At(names[i], depth);
        low = std::min(low, key);
        high = std::max(high, key);
      }
      if (low == high) {
        if (low != 0) {
          ++depth;
          continue;
        }
        // All of them ended: equal names.
        for (std::size_t i = begin + 1; i < end; ++i) differs[i] = false;
        break;
      }
      const int bits = 64 - std::countl_zero(high - low);
      if (n >= kRadix && bits + nameBits <= 64) {
        if (packed.size() < n) {
          packed.resize(n);
          packedSpare.resize(n);
        }
        for (std::size_t i = 0; i < n; ++i) packed[i] = ((e.At(names[begin + i], depth) - low) << nameBits) | names[begin + i];
        RadixSort(packed.data(), packedSpare.data(), n, bits, [nameBits](std::uint64_t v) { return v >> nameBits; });
        for (std::size_t i = 0; i < n; ++i) names[begin + i] = static_cast<std::uint32_t>(packed[i] & nameMask);
        split(begin, end, depth, [&](std::size_t i) { return packed[i - begin] >> nameBits; });
        break;
      }
      if (items.size() < n) items.resize(n);
      for (std::size_t i = 0; i < n; ++i) items[i] = {e.At(names[begin + i], depth), names[begin + i]};
      if (n >= kRadix) {
        if (itemSpare.size() < n) itemSpare.resize(n);
        RadixSort(items.data(), itemSpare.data(), n, bits, [low](const Item& item) { return item.key - low; });
      } else {
        std::sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n),
                  [](const Item& a, const Item& b) { return a.key < b.key; });
      }
      for (std::size_t i = 0; i < n; ++i) names[begin + i] = items[i].name;
      split(begin, end, depth, [&](std::size_t i) { return items[i - begin].key; });
      break;
    }
  }
  return {std::move(names), std::move(differs)};
}

}  // namespace platform::detail
