// Texts of the synthetic JV-Data: horse names in full-width katakana (with
// their half-width katakana and Latin forms), people's names in kanji,
// places, race, market and silks words. The tables are UTF-8 in the source
// and encoded to Shift-JIS (CP932) once, so names are put together from
// ready byte strings.
#ifndef ORVAN_TOOLS_JVGEN_TEXT_H_
#define ORVAN_TOOLS_JVGEN_TEXT_H_

#include <string>
#include <vector>

#include "tools/jvgen_rng.h"

namespace orvan {

// One name in its three forms, Shift-JIS bytes (Latin is ASCII).
struct NameForms {
  std::string full;  // full-width (katakana or kanji)
  std::string half;  // half-width katakana
  std::string latin;
};

struct JvGenTexts {
  // Piece tables, each entry Shift-JIS.
  std::vector<NameForms> syllables;     // one katakana each
  std::vector<NameForms> family_names;  // kanji, reading, Latin
  std::vector<NameForms> given_names;
  std::vector<std::string> production_places;  // domestic towns
  std::vector<std::string> countries;          // places of imported horses
  std::vector<std::string> course_names;       // by course code 01..10
  std::vector<std::string> race_words;         // first part of special race names
  std::vector<std::string> race_suffixes;      // "ステークス", "特別", ...
  std::vector<std::string> condition_names;
  std::vector<std::string> colours;  // silks
  std::vector<std::string> patterns;
  std::vector<std::string> company_forms;  // "株式会社", "有限会社", ...
  std::vector<std::string> company_words;  // "ファーム", "牧場", "レーシング", ...
  std::vector<std::string> organisers;     // market organisers
  std::vector<std::string> markets;        // market names without the year
  std::vector<std::string> regions;        // address areas of breeders
  std::string fullwidth_digits[10];
  std::string comma;   // "、"
  std::string sleeve;  // "袖"

  static const JvGenTexts& Get();
};

// A horse name of 2 to 9 katakana.
NameForms HorseName(Rng* rng);
// A person: family and given name in kanji; reading in half-width
// katakana; "Given Family" in Latin.
NameForms PersonName(Rng* rng);
// The first four full-width characters of a person's name (8 bytes), the
// short name of runner and master records.
std::string ShortName(const std::string& full_cp932);
// A company or farm name; *without_form gets the same name without its
// corporate form.
NameForms CompanyName(Rng* rng, std::string* without_form);
std::string SilksText(Rng* rng);
// Full-width digits of n.
std::string FullWidthNumber(int n);

}  // namespace orvan

#endif  // ORVAN_TOOLS_JVGEN_TEXT_H_
