#include "setup/family_stats.h"

#include <algorithm>
#include <memory>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/buffered_writer.h"
#include "common/record_file.h"
#include "common/sort_keys.h"
#include "common/step_threads.h"
#include "common/text_file.h"
#include "common/vb_convert.h"
#include "records/layout.h"
#include "records/offsets.h"
#include "records/record_header.h"

namespace orvan {
namespace {

constexpr char kRawProgenyPath[] = "C:\\ORVANPROJECT\\SK20200101.dat";
constexpr char kCleanedProgenyFile[] = "C:\\ORVANPROJECT\\SK20200101NEW.dat";
constexpr char kDamListFile[] = "C:\\ORVANPROJECT\\HAHAHANNUM20200101.dat";
constexpr char kHorseMasterFile[] = "C:\\ORVANPROJECT\\UM20200101NEW.dat";
constexpr char kOptionFolder[] = "C:\\ORVANPROJECT\\OPTION1N\\";
constexpr char kIdSuffix[] = ".dat";

// ---- The record body, as a table of fields.

struct BodyField {
  enum Kind : uint8_t { kTop3Rate, kTop2Rate, kCount, kRunCount, kAmount, kRunningStyle };
  Kind kind;
  int item;  // rates and run counts: first of the six items of a row
};

constexpr int kGroups = 25;
constexpr BodyField kBodyHead[] = {
    {BodyField::kTop3Rate, 157},  // all races
    {BodyField::kTop3Rate, 163},  // JRA races
    {BodyField::kCount, 171},     // horses with flat earnings
    {BodyField::kCount, 172},     // horses with steeplechase earnings
    {BodyField::kRunCount, 163},  // JRA runs
    {BodyField::kRunCount, 37},   // steeplechase runs
    {BodyField::kAmount, 155},    // main prize, flat
    {BodyField::kAmount, 156},    // main prize, steeplechase
    {BodyField::kAmount, 173},    // earned prize, flat
    {BodyField::kAmount, 174},    // earned prize, steeplechase
};
constexpr size_t kBodyFieldCount = std::size(kBodyHead) + kGroups + 2 + kGroups + 1;

constexpr std::array<BodyField, kBodyFieldCount> MakeBody() {
  std::array<BodyField, kBodyFieldCount> body{};
  size_t n = 0;
  for (const BodyField& f : kBodyHead) body[n++] = f;
  for (int g = 1; g <= kGroups; ++g) body[n++] = {BodyField::kTop3Rate, 6 * g - 5};
  body[n++] = {BodyField::kTop2Rate, 157};
  body[n++] = {BodyField::kTop2Rate, 163};
  for (int g = 1; g <= kGroups; ++g) body[n++] = {BodyField::kTop2Rate, 6 * g - 5};
  body[n++] = {BodyField::kRunningStyle, 151};
  return body;
}
constexpr std::array<BodyField, kBodyFieldCount> kBody = MakeBody();

int64_t T(const FamilyTotals& t, int k) { return t[static_cast<size_t>(k - 1)]; }
int64_t Sum(const FamilyTotals& t, int first, int count) {
  int64_t sum = 0;
  for (int k = first; k < first + count; ++k) sum += T(t, k);
  return sum;
}

std::string KeyField(std::string_view number, size_t width) {
  std::string key(number.substr(0, width));
  key.resize(width, ' ');
  return key;
}

// ---- Files

// Writes a file whole. kTruncate replaces what the file held (RewriteFile);
// kAppend adds to the end.
Status WriteWholeFile(FileSystem* fs, const std::string& path, OpenMode mode,
                      std::string_view data) {
  if (mode == OpenMode::kTruncate) return RewriteFile(fs, path, data);
  std::unique_ptr<File> file;
  Status s = fs->Open(path, mode, &file);
  if (!s.ok()) return s;
  if (!data.empty()) s = file->Append(data);
  Status closed = file->Close();
  return s.ok() ? closed : s;
}

// The distinct numbers of one field of every progeny record, ascending in
// byte order (what the sorted walk of the lists gives), width bytes each.
// Each is packed big-endian into 128 bits so that the sort compares words,
// not bytes scattered over the whole file.
std::string DistinctNumbers(const RecordFileView& progeny, StoredField field) {
  const size_t width = static_cast<size_t>(field.width);
  std::vector<unsigned __int128> packed(static_cast<size_t>(progeny.count()));
  for (size_t r = 0; r < packed.size(); ++r) {
    std::string_view number = FieldBytes(progeny.record(static_cast<int64_t>(r) + 1), field);
    unsigned __int128 v = 0;
    for (unsigned char c : number) v = (v << 8) | c;
    packed[r] = v << (8 * (kMaxFamilyNumberLength - width));
  }
  std::sort(packed.begin(), packed.end());
  packed.erase(std::unique(packed.begin(), packed.end()), packed.end());
  std::string numbers(packed.size() * width, ' ');
  for (size_t i = 0; i < packed.size(); ++i) {
    for (size_t b = 0; b < width; ++b) {
      numbers[i * width + b] =
          static_cast<char>(packed[i] >> (8 * (kMaxFamilyNumberLength - 1 - b)));
    }
  }
  return numbers;
}

std::vector<std::string_view> Split(std::string_view numbers, size_t width) {
  std::vector<std::string_view> out;
  out.reserve(numbers.size() / width);
  for (size_t i = 0; i + width <= numbers.size(); i += width)
    out.push_back(numbers.substr(i, width));
  return out;
}

std::string IdListText(const std::vector<std::string_view>& ids) {
  std::string text;
  text.reserve(ids.size() * 14);
  for (std::string_view id : ids) AppendTextLine(&text, {id});
  return text;
}

// The list as a reader of the file sees it: an id holding a quote or a line
// break reads back otherwise than it was written.
std::vector<std::string> ReadBackIdList(std::string text, const std::string& name) {
  std::vector<std::string> ids;
  TextFileReader reader;
  reader.Reset(std::move(text), name);
  std::string_view id;
  while (!reader.AtEnd() && reader.ReadItem(&id).ok()) ids.emplace_back(id);
  return ids;
}

// SK20200101NEW.dat: the first record of each run of equal horse ids in the
// order SortKeysAscending leaves, when its data category is "1" or "2".
// Written over the old file like WriteWholeFile, then cut to its length.
Status WriteCleanedProgeny(const DataDir& dir, const RecordFileView& progeny) {
  const int32_t n = static_cast<int32_t>(progeny.count());
  KeyArray ids(static_cast<size_t>(sk::kPedigreeNumber.width), n);
  for (int32_t i = 1; i <= n; ++i)
    ids.SetKey(i, FieldBytes(progeny.record(i), sk::kPedigreeNumber));
  SortKeysAscending(&ids, 1, n);
  const std::string path = dir.Path(kCleanedProgenyFile);
  std::unique_ptr<BufferedWriter> out;
  Status s = BufferedWriter::Open(dir.fs(), path, OpenMode::kReadWrite, &out);
  if (!s.ok()) return s;
  auto kept = [](std::string_view record) {
    std::string_view category = FieldBytes(record, header::kDataCategory);
    return category == "1" || category == "2";
  };
  KeepOnePerKey(ids, KeepVariant::kFirstRecord, progeny, kept, out.get());
  s = out->Close();
  if (!s.ok()) return s;
  std::unique_ptr<File> file;
  s = dir.fs()->Open(path, OpenMode::kReadWrite, &file);
  if (s.ok()) s = file->Truncate(out->bytes_written());
  Status closed = file ? file->Close() : Status::OK();
  return s.ok() ? closed : s;
}

// ---- Blocks

void AppendBlockText(const HorseStatBlock& block, std::string* out) {
  for (int line = 0; line < kStatBlockLines; ++line) {
    const std::string_view* it = &block.items[static_cast<size_t>(line * kStatItemsPerLine)];
    AppendTextLine(out, {it[0], it[1], it[2], it[3], it[4], it[5]});
  }
}

// Adds the block's items to *t as they read back from the block's file.
// False when an item would not read back as itself (a quote or a line break
// inside it shifts the items that follow; a value beyond 32 bits fails): then
// only a reading of the file's whole text gives what its readers see.
bool AddPlainBlock(const HorseStatBlock& block, FamilyTotals* t) {
  for (size_t k = 0; k < block.items.size(); ++k) {
    std::string_view item = block.items[k];
    if (item.find_first_of("\"\r\n") != std::string_view::npos) return false;
    int32_t v = 0;
    if (vb::ValToLong(item, &v) != vb::ConvertResult::kOk) return false;
    (*t)[k] += v;
  }
  return true;
}

// The sums of a family file's text read block by block with ReadStatItems,
// to its end; a block cut short by the end counts the items it has.
FamilyTotals ReadBackTotals(std::string text, const std::string& name) {
  FamilyTotals t{};
  TextFileReader reader;
  reader.Reset(std::move(text), name);
  StatItems items;
  while (!reader.AtEnd()) {
    ReadStatItems(&reader, &items);
    for (size_t k = 0; k < t.size(); ++k) t[k] += items[k];
  }
  return t;
}

std::string TotalsText(const FamilyTotals& t) {
  std::string text;
  text.reserve(t.size() * 8);
  for (int64_t v : t) AppendTextLine(&text, {v});
  return text;
}

// The horses of UM20200101NEW.dat grouped by ancestor number, each group in
// record order. The listed numbers are families 0 .. listed - 1, in list
// order, with or without horses; the other numbers follow.
struct Families {
  std::vector<std::string_view> numbers;
  size_t listed = 0;
  std::unordered_map<std::string_view, size_t> index;
  std::vector<int32_t> begin;   // family f: horses[begin[f] .. begin[f + 1])
  std::vector<int32_t> horses;  // record numbers

  size_t size() const { return numbers.size(); }
  std::span<const int32_t> HorsesOf(size_t f) const {
    return std::span<const int32_t>(horses).subspan(static_cast<size_t>(begin[f]),
                                                    static_cast<size_t>(begin[f + 1] - begin[f]));
  }
};

Families GroupHorses(const RecordFileView& horses, StoredField key,
                     const std::vector<std::string_view>& listed) {
  Families g;
  g.numbers = listed;
  g.listed = listed.size();
  const int32_t m = static_cast<int32_t>(horses.count());
  g.index.reserve(listed.size() + static_cast<size_t>(m) / 4);
  for (size_t i = 0; i < listed.size(); ++i) g.index.emplace(listed[i], i);
  std::vector<int32_t> family_of(static_cast<size_t>(m) + 1);
  std::vector<int32_t> count(listed.size());
  for (int32_t r = 1; r <= m; ++r) {
    std::string_view number = FieldBytes(horses.record(r), key);
    auto [it, added] = g.index.emplace(number, g.numbers.size());
    if (added) {
      g.numbers.push_back(number);
      count.push_back(0);
    }
    family_of[static_cast<size_t>(r)] = static_cast<int32_t>(it->second);
    ++count[it->second];
  }
  g.begin.assign(g.numbers.size() + 1, 0);
  for (size_t f = 0; f < g.numbers.size(); ++f) g.begin[f + 1] = g.begin[f] + count[f];
  g.horses.resize(static_cast<size_t>(m));
  std::vector<int32_t> next(g.begin.begin(), g.begin.end() - 1);
  for (int32_t r = 1; r <= m; ++r) {
    g.horses[static_cast<size_t>(next[static_cast<size_t>(family_of[static_cast<size_t>(r)])]++)] =
        r;
  }
  return g;
}

}  // namespace

std::string FamilyRecordBody(const FamilyTotals& t) {
  std::string body;
  body.reserve(kFamilyRecordBodyLength);
  for (const BodyField& f : kBody) {
    switch (f.kind) {
      case BodyField::kTop3Rate:
        body += SixDigitRate(Sum(t, f.item, 3), Sum(t, f.item, 6));
        break;
      case BodyField::kTop2Rate:
        body += SixDigitRate(Sum(t, f.item, 2), Sum(t, f.item, 6));
        break;
      case BodyField::kCount:
        body += SixDigitCount(T(t, f.item));
        break;
      case BodyField::kRunCount:
        body += SixDigitCount(Sum(t, f.item, 6));
        break;
      case BodyField::kAmount:
        body += NineDigitAmount(T(t, f.item));
        break;
      case BodyField::kRunningStyle:
        body +=
            RunningStyleCode(T(t, f.item), T(t, f.item + 1), T(t, f.item + 2), T(t, f.item + 3));
        break;
    }
  }
  body += "\r\n";
  return body;
}

std::string BuildStallionRecord(std::string_view sire_number, const FamilyTotals& t) {
  return KeyField(sire_number, kStallionKeyLength) + FamilyRecordBody(t);
}

std::string BuildSecondDamRecord(std::string_view second_dam_number, const FamilyTotals& t) {
  return KeyField(second_dam_number, kSecondDamKeyLength) + FamilyRecordBody(t);
}

StepResult FamilyStatsStep(const StepContext& ctx, const FamilySettings& settings,
                           int32_t* record_count) {
  const DataDir& dir = *ctx.dir;
  FileSystem* fs = dir.fs();
  bool folders_ok = false;
  StepResult check = CheckStepFolders(
      dir, {settings.family_folder, settings.totals_folder, kOptionFolder}, &folders_ok);
  if (!folders_ok) return check;
  StepFailures failures;

  // Both inputs whole before anything changes: an input that is there but
  // cannot be read must not cost the outputs of the last good run.
  RecordFileView progeny;
  RecordFileView horses;
  Status horses_loaded;
  std::thread horse_loader([&] {
    horses_loaded = horses.Load(fs, dir.Path(kHorseMasterFile), kHorseMasterRecordLength);
  });
  Status progeny_loaded = progeny.Load(fs, dir.Path(kRawProgenyPath), kProgenyRecordLength);
  horse_loader.join();
  if (!failures.Note(progeny_loaded) || !failures.Note(horses_loaded)) {
    return FinishStep(failures, {});
  }
  *record_count = static_cast<int32_t>(progeny.count());
  const std::string record_path = dir.Path(settings.record_file);
  failures.Note(RemoveFileIfExists(fs, record_path));

  // The cleaning shares nothing with the rest but the progeny records.
  Status cleaned;
  std::thread cleaner([&] { cleaned = WriteCleanedProgeny(dir, progeny); });

  Status dam_list_written;
  if (settings.writes_dam_list) {
    std::string dams = DistinctNumbers(progeny, sk::kDamBreedingNumber);
    dam_list_written =
        WriteWholeFile(fs, dir.Path(kDamListFile), OpenMode::kTruncate,
                       IdListText(Split(dams, static_cast<size_t>(sk::kDamBreedingNumber.width))));
  }
  const std::string listed_numbers = DistinctNumbers(progeny, settings.progeny_key);
  const std::vector<std::string_view> listed =
      Split(listed_numbers, static_cast<size_t>(settings.progeny_key.width));
  const std::string list_path = dir.Path(settings.family_list);
  std::string list_text = IdListText(listed);
  Status list_written = WriteWholeFile(fs, list_path, OpenMode::kTruncate, list_text);
  const std::vector<std::string> entries = ReadBackIdList(std::move(list_text), list_path);

  const int32_t m = static_cast<int32_t>(horses.count());
  *record_count = m;
  const Families families = GroupHorses(horses, settings.horse_key, listed);

  // File names, refused ids counted once each. Entry k of the list read back
  // takes the totals and record of its listed family; a number that reads
  // back as none (only an unsafe one does) has no family file and sums to 0.
  std::unordered_set<std::string_view> refused;
  auto refuse = [&](std::string_view id) {
    if (refused.insert(id).second) failures.NoteRefusedId(id);
  };
  std::vector<std::string> family_paths(families.size());
  for (size_t f = 0; f < families.size(); ++f) {
    if (!dir.IdPath(settings.family_folder, families.numbers[f], kIdSuffix, &family_paths[f])
             .ok()) {
      refuse(families.numbers[f]);
    }
  }
  std::vector<std::string> totals_paths(families.listed);  // per listed family
  std::vector<int64_t> entry_family(entries.size(), -1);
  std::vector<std::string> other_totals_paths;  // entries of no listed family
  std::unordered_set<std::string_view> seen;
  for (size_t k = 0; k < entries.size(); ++k) {
    auto it = families.index.find(entries[k]);
    const bool own = it != families.index.end() && it->second < families.listed;
    if (own) entry_family[k] = static_cast<int64_t>(it->second);
    if (!seen.insert(entries[k]).second) continue;
    std::string path;
    if (!dir.IdPath(settings.totals_folder, entries[k], kIdSuffix, &path).ok()) {
      refuse(entries[k]);
    } else if (own) {
      totals_paths[it->second] = std::move(path);
    } else {
      other_totals_paths.push_back(std::move(path));
    }
  }

  // Each family file is written once, whole: a listed family's anew, another
  // one's appended to what earlier runs left. A listed family's worker also
  // writes its totals and forms its record body. The step never yields.
  const StepContext quiet{ctx.dir, {}};
  const FamilyTotals zeros{};
  const std::string zero_body = FamilyRecordBody(zeros);
  std::vector<Status> family_status(families.size());
  std::vector<Status> totals_status(families.listed);
  std::vector<std::string> bodies(families.listed);
  RunStepWorkers(quiet, families.size(), StepWorkerCount(0, families.size()), [&](int, size_t f) {
    const bool listed_family = f < families.listed;
    FamilyTotals t{};
    if (!family_paths[f].empty()) {
      std::span<const int32_t> members = families.HorsesOf(f);
      std::string text;
      text.reserve(members.size() * 1100);
      bool plain = true;
      std::string padded;
      for (int32_t r : members) {
        HorseStatBlock block = FormHorseStatBlock(horses.record(r), &padded);
        AppendBlockText(block, &text);
        if (listed_family && plain) plain = AddPlainBlock(block, &t);
      }
      family_status[f] = WriteWholeFile(
          fs, family_paths[f], listed_family ? OpenMode::kTruncate : OpenMode::kAppend, text);
      if (listed_family && !plain) t = ReadBackTotals(std::move(text), family_paths[f]);
    }
    if (!listed_family) return;
    if (!totals_paths[f].empty()) {
      totals_status[f] = WriteWholeFile(fs, totals_paths[f], OpenMode::kTruncate, TotalsText(t));
    }
    if (t != zeros) bodies[f] = FamilyRecordBody(t);
  });
  std::vector<Status> other_totals_status;
  for (const std::string& path : other_totals_paths) {
    other_totals_status.push_back(WriteWholeFile(fs, path, OpenMode::kTruncate, TotalsText(zeros)));
  }

  Status records_written;
  if (!entries.empty()) {
    std::string records;
    records.reserve(entries.size() * (settings.record_key_length + kFamilyRecordBodyLength));
    for (size_t k = 0; k < entries.size(); ++k) {
      const int64_t f = entry_family[k];
      records += KeyField(entries[k], settings.record_key_length);
      records += f >= 0 && !bodies[static_cast<size_t>(f)].empty() ? bodies[static_cast<size_t>(f)]
                                                                   : zero_body;
    }
    records_written = WriteWholeFile(fs, record_path, OpenMode::kTruncate, records);
  }
  cleaner.join();

  // Failures in the order the files are written in.
  for (const Status* s : {&cleaned, &dam_list_written, &list_written}) failures.Note(*s);
  for (size_t f = 0; f < families.size(); ++f) failures.Note(family_status[f]);
  for (const Status& s : totals_status) failures.Note(s);
  for (const Status& s : other_totals_status) failures.Note(s);
  failures.Note(records_written);
  return FinishStep(failures, CompletionText(kFamilyStatsLabel, m));
}

}  // namespace orvan
