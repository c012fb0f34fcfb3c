// The target speed of a design-file line (KV7SibaAgariData202001N2024.dat
// and the like): a speed key, km/h x 100000 in seven characters, read as a
// double, divided by 100000 and rounded to single precision.
//
// Its text is the shortest decimal text that reads back as the same single
// when that takes at most seven significant digits, else the value rounded
// to seven; a period as decimal point, no exponent, no trailing zeros, a
// leading zero before the point below 1 and a minus sign for a negative
// speed: 5612345 -> "56.12345", 1000000 -> "10", 0000000 -> "0", 0000001 ->
// "0.00001", 0500000 -> "5", -434783 -> "-4.34783".
#ifndef ORVAN_CATEGORY_TARGET_SPEED_H_
#define ORVAN_CATEGORY_TARGET_SPEED_H_

#include <string>
#include <string_view>

namespace orvan {

// The target of key; false when the key holds no number (seven blanks, NUL
// characters, anything else vb::CDbl refuses) or its target is no finite
// single.
bool TargetSpeedOfKey(std::string_view key, float* speed);

// Appends the text of a finite single (nothing for infinity or NaN).
void AppendSingleText(float value, std::string* out);

// Appends the target item of key: the text of its target, or nothing (an
// empty item) when it has none.
void AppendTargetItem(std::string_view key, std::string* out);

// The same into out (room for 9 bytes) when key is seven digits, as the
// keys stand in a factor record; returns the end of the text, or null for
// any other key (AppendTargetItem takes those).
char* PutSevenDigitTarget(std::string_view key, char* out);

}  // namespace orvan

#endif  // ORVAN_CATEGORY_TARGET_SPEED_H_
