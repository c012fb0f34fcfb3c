// Writes the seed corpus of every fuzz target: fuzz_make_corpus DIR puts
// DIR/<target>/seed-<what> files, overwriting its own seeds and leaving
// any other file (regression inputs) alone.
//
// Records are built from the layouts: each field filled by the kind its
// name says (ids and counts as digits, names as full-width Shift-JIS
// katakana, Latin names as ASCII), the header and CR LF as received. Each
// type gets a full record, a blank one, a short one, a long one, and one
// with bytes that are not Shift-JIS and a character split across fields.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "history/expanded_run_record.h"
#include "records/layout.h"

namespace orvan {
namespace {

namespace fs = std::filesystem;

// Raw content of one seed file. The bytes may include NUL and are written with their size, so
// nothing downstream may treat them as a C string.
struct Seed {
  std::string name;
  std::string bytes;
};

bool Contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// Field text of width w: full-width katakana (two bytes each), blank-padded.
std::string Katakana(int32_t w, int seed) {
  // Each entry is one two-byte character, so the loops below step by two and never split one.
  static constexpr std::string_view kKana[] = {"\x83\x41", "\x83\x43", "\x83\x45", "\x83\x4A",
                                               "\x83\x4C", "\x83\x54", "\x83\x5E", "\x83\x6E"};
  std::string out;
  // At most five characters are taken, starting at a place set by the seed. Width 14 gives five
  // kana and two full-width blanks; width 7 gives three kana and one ASCII blank from the final
  // resize.
  for (int i = 0; out.size() + 2 <= static_cast<size_t>(w) && i < 5; ++i) {
    out += kKana[(seed + i) % std::size(kKana)];
  }
  while (out.size() + 2 <= static_cast<size_t>(w)) out += "\x81\x40";  // full-width blank
  out.resize(static_cast<size_t>(w), ' ');
  return out;
}

// Decimal number made from seed and field position, written from the right over a string of zeros.
// Seed 1 and k 1 give 112648: width 8 holds "00112648", width 4 keeps only the low digits "2648".
std::string Digits(int32_t w, int seed, int k) {
  std::string out(static_cast<size_t>(w), '0');
  unsigned v = static_cast<unsigned>(seed * 7919 + k * 104729);
  for (size_t i = out.size(); i-- > 0 && v != 0; v /= 10) out[i] = static_cast<char>('0' + v % 10);
  return out;
}

// Picks the text by the first test that matches, so the order of the tests decides. The fixed
// texts take no account of cut_width; they must have the field's width, or every later field moves
// away from its cut_offset.
std::string FieldText(const RecordLayout& layout, const FieldSpec& f, int k, int seed) {
  const std::string_view n = f.Name();
  const auto w = static_cast<size_t>(f.cut_width);
  if (n == "record_type_id") return std::string(layout.type_id);
  if (n == "data_category") return "1";
  if (n == "crlf") return "\r\n";
  if (n == "make_date.year") return "2024";
  if (n == "make_date.month") return "0" + std::to_string(1 + seed % 9);
  // Stays within 10 to 28, a day that exists in every month; seed 4 gives 14, and the month above
  // is "05".
  if (n == "make_date.day") return std::to_string(10 + seed % 19);
  // Tested before "name", so a field whose name holds both words gets ASCII. The resize cuts as
  // well as pads: at width 10 the second text becomes "NORTHERN L".
  if (Contains(n, "latin")) {
    std::string out = seed % 2 ? "ORVAN STAR" : "NORTHERN LIGHT";
    out.resize(w, ' ');
    return out;
  }
  if (Contains(n, "name") || Contains(n, "silks") || Contains(n, "place") ||
      Contains(n, "region") || Contains(n, "address")) {
    return Katakana(f.cut_width, seed + k);
  }
  if (Contains(n, "reserved")) return std::string(w, ' ');
  return Digits(f.cut_width, seed, k);
}

// Joins the fields in layout order. k rises for the fixed fields too, so it is the field's
// position and makes the digit fields of one record vary.
std::string FullRecord(const RecordLayout& layout, int seed) {
  std::string out;
  int k = 0;
  for (const FieldSpec& f : layout.fields) out += FieldText(layout, f, k++, seed);
  return out;
}

// Only the type id and the line end are filled in. The length stays at received_length because two
// bytes are replaced by two, which needs a two-byte type_id.
std::string BlankRecord(const RecordLayout& layout) {
  std::string out(static_cast<size_t>(layout.received_length), ' ');
  out.replace(0, 2, layout.type_id);
  out.replace(out.size() - 2, 2, "\r\n");
  return out;
}

// Bytes that are not Shift-JIS, and a two-byte character across a field end.
std::string DamagedRecord(const RecordLayout& layout) {
  std::string out = FullRecord(layout, 3);
  for (const FieldSpec& f : layout.fields) {
    // Width 4 or more keeps the three damaged bytes apart: a field at offset 10 of width 36 is hit
    // at 10, 11 and 45. Only the first such field is damaged, and a layout without one yields the
    // plain seed 3 record.
    if (f.cut_width >= 4 && Contains(f.Name(), "name")) {
      const auto end = static_cast<size_t>(f.cut_offset + f.cut_width);
      out[end - 1] = '\x83';  // lead byte; the trail is the next field's first
      out[static_cast<size_t>(f.cut_offset)] = '\xFF';
      out[static_cast<size_t>(f.cut_offset) + 1] = '\x80';
      break;
    }
  }
  return out;
}

// All variants but full2, blank and damaged derive from the same full record, so they differ from
// it only in where they end.
std::vector<Seed> RecordSeeds(const RecordLayout& layout) {
  const std::string full = FullRecord(layout, 1);
  std::vector<Seed> seeds = {
      {"full", full},
      {"full2", FullRecord(layout, 2)},
      {"blank", BlankRecord(layout)},
      {"short", full.substr(0, full.size() / 2)},
      {"long", full + "EXTRA\r\n"},
      {"damaged", DamagedRecord(layout)},
  };
  // This type also gets records ending without CR LF and with LF alone; cutting two bytes relies
  // on the layout's last field being the CR LF.
  if (layout.type == RecordType::kHS) {
    seeds.push_back({"no-crlf", full.substr(0, full.size() - 2)});
    seeds.push_back({"lf-only", full.substr(0, full.size() - 2) + "\n"});
  }
  return seeds;
}

std::vector<Seed> StoreSeeds() {
  std::vector<Seed> seeds;
  for (const RecordLayout& layout : kRecordLayouts) {
    seeds.push_back({std::string(layout.type_id), FullRecord(layout, 4)});
  }
  seeds.push_back({"unknown-type", "TK" + std::string(100, '0') + "\r\n"});
  return seeds;
}

// The literals become strings up to their first NUL, so a seed that needs a NUL byte cannot be
// added in this form. The "numbers" seed includes values on both sides of the upper 32-bit limit,
// 2147483647 and 2147483648.
std::vector<Seed> TextFileSeeds() {
  return {
      {"line", "\"0123456789\",12,-5\r\n"},
      {"lines", "\"2020010106\",\"\x83\x41\x83\x43 \",3\r\n\"2021\",0,1\r\n"},
      {"quoted-comma", "\"a,b\",\"c\"tail,7\r\n"},
      {"unclosed", "\"never closed\r\nnext,1\n"},
      {"blanks", "   12  ,  \"x\" ,,\r\r\n"},
      {"numbers", "1.5,2.5,-2.5,1e3,2147483647,2147483648,-2147483649,1D2,&H10\r\n"},
      {"lone-cr", "1\r2\r3"},
      {"no-end", "\"abc\",42"},
  };
}

std::vector<Seed> Cp932Seeds() {
  return {
      {"ascii", "HORSE 0123 ~\\"},
      {"katakana", "\x83\x41\x83\x43\x83\x45\x81\x40\x83\x6E"},
      {"half-width", "\xB1\xB2\xB3 \xDE\xDF"},
      {"kanji", "\x93\xFA\x96\x7B\x8B\xA3\x94\x6E"},
      {"nec-row13", "\x87\x40\x87\x90\x81\xE0"},
      {"ibm-ext", "\xED\x40\xFA\x40\xFA\x54\x81\xCA"},
      {"user-area", "\xF0\x40\xF9\xFC"},
      {"cut-lead", "\x83\x41\x83"},
      {"bad-trail", "\x83\x20\x80\xA0\xFD\xFE\xFF"},
      {"utf8", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
      {"utf8-symbols", "\xE2\x91\xA0\xEF\xBD\x9E\xE3\x80\x9C\xE2\x88\x92\xC2\xA5\xF0\x9F\x90\xB4"},
      {"utf8-invalid", "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE3\x81"},
  };
}

// [root choice][id length][suffix length] id suffix folder
std::string IdInput(char root, std::string_view id, std::string_view suffix,
                    std::string_view folder) {
  // Each length takes one byte, so id and suffix may have at most 255 bytes. The folder has no
  // length because the target gives it whatever is left.
  std::string out;
  out += root;
  out += static_cast<char>(id.size());
  out += static_cast<char>(suffix.size());
  out.append(id).append(suffix).append(folder);
  return out;
}

// The root bytes 0 to 4 reach each root of the target. By its rule "pedigree", "blanks" and
// "suffix-dots" are accepted; the others are refused for a dot, a slash, non-ASCII bytes or an
// empty id.
std::vector<Seed> IdSeeds() {
  return {
      {"pedigree", IdInput(0, "2019105432", ".dat", "C:\\ORVANPROJECT\\UMAGOTOSETUP\\")},
      {"blanks", IdInput(1, "01234 ", ".csv", "C:\\ORVANPROJECT\\\\KISYU\\")},
      {"dotdot", IdInput(2, "..", "", "C:\\ORVANPROJECT\\..\\..\\etc")},
      {"slash", IdInput(3, "a/b", ".dat", "relative\\folder/")},
      {"sjis", IdInput(4, "\x83\x41\x83\x43", ".dat", "C:\\ORVANPROJECT\\X\\")},
      {"suffix-dots", IdInput(0, "12345", "..", "./../x/./")},
      {"empty", IdInput(0, "", ".dat", "")},
  };
}

// Alternative calculators: [pos][run count] runs, then the statistics bytes
// (one record whose key matches a field of the runs).
std::string AltRun(std::string_view date, std::string_view track, std::string_view weight) {
  std::string r(kExpandedRunRecordLength, ' ');
  // Overwrites in place from the field's offset. Only the offset is used, so a short text leaves
  // blanks behind it and a long one runs into the following bytes.
  auto put = [&r](StoredField f, std::string_view text) {
    r.replace(static_cast<size_t>(f.offset), text.size(), text);
  };
  put(ex::kYear, date.substr(0, 4));
  put(ex::kMonthDay, date.substr(4, 4));
  put(ex::kCourseCode, "05");
  put(ex::kMeeting, "02");
  put(ex::kDayOfMeeting, "08");
  put(ex::kRaceNumber, "11");
  put(ex::kBracketNumber, "5");
  put(ex::kHorseNumber, "07");
  put(ex::kPedigreeNumber, "2019100001");
  put(ex::kWeekdayCode, "1");
  put(ex::kBirthDate, "20190315");
  put(ex::AncestorSlot(ex::kSireSlot), "1000000001");
  put(ex::AncestorSlot(ex::kDamSlot), "20000000012010");
  put(ex::AncestorSlot(ex::kSecondDamSlot), "3000000001");
  put(ex::kSexCode, "2");
  put(ex::kOwnerCode, "000001");
  put(ex::kWeightCarried, "550");
  put(ex::kJockeyCode, "01014");
  put(ex::kBodyWeight, weight);
  put(ex::kAbnormalityCode, "0");
  put(ex::kArrivalOrder, "02");
  put(ex::kFinalPlacing, "02");
  put(ex::kCornerPositions, "05040302");
  put(ex::kWinOdds, "0035");
  put(ex::kPrizeMoney, "00100000");
  put(ex::kLast3fTime, "345");
  put(ex::kDistance, "1600");
  put(ex::kTrackCode, track);
  put(ex::kCourseCategory, "A ");
  put(ex::kWeatherCode, "1");
  put(ex::kTurfGoing, "1");
  put(ex::kDirtGoing, "2");
  put(ex::kLast3fLapTotal, "350");
  put(ex::kFirst4fTime, "470");
  put(ex::kLast4fLapTotal, "460");
  r.replace(static_cast<size_t>(ex::kCrLf.offset), 2, "\r\n");
  return r;
}

std::string AltInput(char pos, std::string_view key, std::string_view track) {
  // Braces make this a two-byte string, pos and the value 1; parentheses would ask for pos copies
  // of one character. Two runs follow the 1 here, while "one-run" has 0 before its single run.
  std::string out{pos, 1};
  out += AltRun("20210101", "11", "480") + AltRun("20210115", track, "470");
  std::string stats(402, '0');
  // The key replaces as many zeros as it has characters, so the block keeps its 402 bytes.
  stats.replace(0, key.size(), key);
  return out + stats;
}

// The keys repeat values AltRun writes, so a change there must be made here too; "30000000" is the
// first eight digits of the second dam's number. "one-run" has a blank track and weight and no
// statistics bytes.
std::vector<Seed> AltCalculatorSeeds() {
  return {
      {"jockey", AltInput(1, "01014", "11")},
      {"horse", AltInput(1, "2019100001", "24")},
      {"sire", AltInput(1, "1000000001", "11")},
      {"second-dam", AltInput(1, "30000000", "51")},
      {"owner", AltInput(0, "000001", "11")},
      {"one-run", std::string{0, 0} + AltRun("20210101", "  ", "   ")},
  };
}

bool WriteSeeds(const fs::path& dir, const std::vector<Seed>& seeds) {
  fs::create_directories(dir);
  for (const Seed& s : seeds) {
    const fs::path p = dir / ("seed-" + s.name);
    // Binary mode keeps CR LF and lone LF as they are on every platform, and trunc drops the rest
    // of a longer earlier seed.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(s.bytes.data(), static_cast<std::streamsize>(s.bytes.size()));
    // A failed open is caught here as well, since writing to an unopened stream leaves it failed.
    // The remaining seeds of this directory are then not written.
    if (!out) {
      std::fprintf(stderr, "%s: write failed\n", p.c_str());
      return false;
    }
  }
  return true;
}

// Changes ASCII letters only, whatever the locale, so directory names come out the same
// everywhere; "AB" leads to parse_ab_fuzzer.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

}  // namespace
}  // namespace orvan

int main(int argc, char** argv) {
  using namespace orvan;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  bool ok = true;
  for (const RecordLayout& layout : kRecordLayouts) {
    // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one failed directory would skip all later ones.
    ok = WriteSeeds(root / ("parse_" + Lower(layout.type_id) + "_fuzzer"), RecordSeeds(layout)) &&
         ok;
  }
  ok = WriteSeeds(root / "store_record_fuzzer", StoreSeeds()) && ok;
  ok = WriteSeeds(root / "text_file_fuzzer", TextFileSeeds()) && ok;
  ok = WriteSeeds(root / "cp932_fuzzer", Cp932Seeds()) && ok;
  ok = WriteSeeds(root / "id_file_name_fuzzer", IdSeeds()) && ok;
  ok = WriteSeeds(root / "alt_calculators_fuzzer", AltCalculatorSeeds()) && ok;
  // Exit code 1 means at least one directory failed, and 2 is kept for wrong usage.
  return ok ? 0 : 1;
}
