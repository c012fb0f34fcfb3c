// FemaleLineTable: the female lines of FL20200101.dat, 13 generations of six
// texts per mare, read when a category window opens.
#ifndef ORVAN_CATEGORY_FEMALE_LINE_TABLE_H_
#define ORVAN_CATEGORY_FEMALE_LINE_TABLE_H_

#include <cstdint>

namespace orvan {

class FemaleLineTable {
 public:
  int32_t mare_count() const { return 0; }
};

}  // namespace orvan

#endif  // ORVAN_CATEGORY_FEMALE_LINE_TABLE_H_
