// Field tables: the layout of a fixed-width record as constexpr data.
//
// A table lists every field of a record in layout order, nested groups
// member by member and arrays element by element, exactly as the parsers cut
// them. Each field has a name ("race_key.year", "corner[3].passing_order"),
// the width at which it is cut from the received text, the width at which it
// is stored, and both offsets (0-based bytes). The tables are built at
// compile time from small pieces (Field, Group, Repeat, Seq) so that a group
// used by several records is written once; Place() fills in the offsets.
//
// StoredField names a byte range of a stored record (offset and width);
// FieldOf() looks a field or a whole group up by name at compile time, so
// named offsets elsewhere are derived from the tables rather than repeated.
#ifndef ORVAN_RECORDS_FIELD_TABLE_H_
#define ORVAN_RECORDS_FIELD_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace orvan {

// Longest field name, terminating NUL included.
inline constexpr size_t kMaxFieldNameLength = 64;

struct FieldSpec {
  char name[kMaxFieldNameLength] = {};
  int32_t cut_width = 0;      // bytes cut from the received record text
  int32_t stored_width = 0;   // bytes of the stored record
  int32_t cut_offset = 0;     // 0-based, in the received text
  int32_t stored_offset = 0;  // 0-based, in the stored record

  constexpr std::string_view Name() const { return std::string_view(name); }
};

template <size_t N>
using FieldList = std::array<FieldSpec, N>;

// A byte range of a stored record.
struct StoredField {
  int32_t offset = 0;
  int32_t width = 0;

  constexpr int32_t end() const { return offset + width; }
  friend constexpr bool operator==(const StoredField&, const StoredField&) = default;
  // Element n of an array of elements of `element_width` bytes.
  constexpr StoredField Element(int32_t n, int32_t element_width) const {
    return StoredField{offset + n * element_width, element_width};
  }
  // A range given relative to this one (a field inside a group).
  constexpr StoredField Inner(StoredField relative) const {
    return StoredField{offset + relative.offset, relative.width};
  }
};

// The bytes of `f` that exist in `record` (fewer, or none, for a short one).
constexpr std::string_view FieldBytes(std::string_view record, StoredField f) {
  if (f.offset < 0 || f.width <= 0 || static_cast<size_t>(f.offset) >= record.size()) return {};
  return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
}

namespace field_table_internal {

// Appends text to a field name; a name that does not fit stops compilation.
constexpr void Append(char* dst, size_t* len, std::string_view text) {
  for (char c : text) {
    if (*len + 1 >= kMaxFieldNameLength) throw "field name too long";
    dst[(*len)++] = c;
  }
  dst[*len] = '\0';
}

constexpr void AppendIndex(char* dst, size_t* len, size_t index) {
  char digits[20] = {};
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  Append(dst, len, "[");
  while (n > 0) Append(dst, len, std::string_view(&digits[--n], 1));
  Append(dst, len, "]");
}

// prefix, optional "[index]", then "." name (no dot before "[" or when empty).
constexpr void Rename(FieldSpec* f, std::string_view prefix, bool indexed, size_t index) {
  char old[kMaxFieldNameLength] = {};
  for (size_t i = 0; i < kMaxFieldNameLength; ++i) old[i] = f->name[i];
  std::string_view rest(old);
  size_t len = 0;
  f->name[0] = '\0';
  Append(f->name, &len, prefix);
  if (indexed) AppendIndex(f->name, &len, index);
  if (!rest.empty()) {
    if (rest.front() != '[' && len > 0) Append(f->name, &len, ".");
    Append(f->name, &len, rest);
  }
}

}  // namespace field_table_internal

// One field, cut and stored with the same width.
constexpr FieldList<1> Field(std::string_view name, int32_t width) {
  FieldList<1> out{};
  size_t len = 0;
  field_table_internal::Append(out[0].name, &len, name);
  out[0].cut_width = width;
  out[0].stored_width = width;
  return out;
}

// One field whose stored width differs from its cut width.
constexpr FieldList<1> Field(std::string_view name, int32_t cut_width, int32_t stored_width) {
  FieldList<1> out = Field(name, cut_width);
  out[0].stored_width = stored_width;
  return out;
}

// The members of several lists, in order.
template <size_t... Ns>
constexpr FieldList<(Ns + ...)> Seq(const FieldList<Ns>&... parts) {
  FieldList<(Ns + ...)> out{};
  size_t k = 0;
  (([&] {
     for (const FieldSpec& f : parts) out[k++] = f;
   }()),
   ...);
  return out;
}

// A named group: every member's name gets "prefix." in front.
template <size_t N>
constexpr FieldList<N> Group(std::string_view prefix, const FieldList<N>& members) {
  FieldList<N> out = members;
  for (FieldSpec& f : out) field_table_internal::Rename(&f, prefix, false, 0);
  return out;
}

// R elements of the same shape, named "prefix[i]..." (i from 0).
template <size_t R, size_t N>
constexpr FieldList<R * N> Repeat(std::string_view prefix, const FieldList<N>& element) {
  FieldList<R * N> out{};
  for (size_t r = 0; r < R; ++r) {
    for (size_t i = 0; i < N; ++i) {
      out[r * N + i] = element[i];
      field_table_internal::Rename(&out[r * N + i], prefix, true, r);
    }
  }
  return out;
}

// Fills in both offsets of every field, in layout order.
template <size_t N>
constexpr FieldList<N> Place(FieldList<N> fields) {
  int32_t cut = 0;
  int32_t stored = 0;
  for (FieldSpec& f : fields) {
    f.cut_offset = cut;
    f.stored_offset = stored;
    cut += f.cut_width;
    stored += f.stored_width;
  }
  return fields;
}

constexpr int32_t SumCutWidths(std::span<const FieldSpec> fields) {
  int32_t sum = 0;
  for (const FieldSpec& f : fields) sum += f.cut_width;
  return sum;
}

constexpr int32_t SumStoredWidths(std::span<const FieldSpec> fields) {
  int32_t sum = 0;
  for (const FieldSpec& f : fields) sum += f.stored_width;
  return sum;
}

// True when offsets follow from the widths (Place() was applied).
constexpr bool OffsetsConsistent(std::span<const FieldSpec> fields) {
  int32_t cut = 0;
  int32_t stored = 0;
  for (const FieldSpec& f : fields) {
    if (f.cut_offset != cut || f.stored_offset != stored) return false;
    cut += f.cut_width;
    stored += f.stored_width;
  }
  return true;
}

// Index of the first field named `name`, or of the first member of the group
// `name` (names that continue with "." or "["); -1 when there is none.
constexpr int FindField(std::span<const FieldSpec> fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string_view n = fields[i].Name();
    if (n == name) return static_cast<int>(i);
    if (n.size() > name.size() && n.substr(0, name.size()) == name &&
        (n[name.size()] == '.' || n[name.size()] == '[')) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The stored range of a field or of a whole group (its members must stand
// together), found by name. An unknown name stops compilation in a constant
// expression and gives an empty range at run time.
constexpr StoredField FieldOf(std::span<const FieldSpec> fields, std::string_view name) {
  int first = FindField(fields, name);
  if (first < 0) {
    if (std::is_constant_evaluated()) throw "unknown field name";
    return StoredField{};
  }
  StoredField out{fields[first].stored_offset, 0};
  for (size_t i = static_cast<size_t>(first); i < fields.size(); ++i) {
    std::string_view n = fields[i].Name();
    bool member = n == name || (n.size() > name.size() && n.substr(0, name.size()) == name &&
                                (n[name.size()] == '.' || n[name.size()] == '['));
    if (!member) break;
    out.width += fields[i].stored_width;
  }
  return out;
}

}  // namespace orvan

#endif  // ORVAN_RECORDS_FIELD_TABLE_H_
