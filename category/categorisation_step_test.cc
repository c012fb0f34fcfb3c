/*
 * Runs the categorisation step on small factor files built in memory and compares the six output
 * files, the category table and the window state with texts worked out by hand. Helpers build
 * 199-byte records and the expected value lines, headers and index lines; the fixture writes the
 * factor file into a temporary data directory, runs the step and reads the outputs back in a fixed
 * order. Two tests go below the step: one compares counting in pieces with counting in one piece,
 * the other formats design lines from hand-filled rows. The last part makes operations fail and
 * checks that the step stops and names the file.
 */
#include "category/categorisation_step.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/data_dir.h"
#include "common/fault_injection_file_system.h"
#include "common/testing/temp_dir.h"

namespace orvan {
namespace {

namespace stdfs = std::filesystem;

// One factor record: the three keys, and field texts by slot; every slot not
// named holds "c".
struct Rec {
  // Each key is seven characters read in units of 1/100000: "6260869" gives the target 62.60869,
  // "6000000" gives 60 and "6095238" gives 60.95238. Tests that leave the keys alone expect these
  // three targets.
  std::string agari = "6260869", pace = "6000000", soha = "6095238";
  std::map<int, std::string> fields;
};

// Fills all thirty slots, so a slot missing from the map is a real category "c" and not blanks.
// Unless a test varies a slot, its factor therefore has exactly one category, numbered 1.
std::string RecordOf(const Rec& r) {
  std::string record = NewFactorRecordBuffer();
  PutFactorField(&record, kAgariKeyField, r.agari);
  PutFactorField(&record, kPaceKeyField, r.pace);
  PutFactorField(&record, kSohaKeyField, r.soha);
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    auto it = r.fields.find(j);
    PutFactorField(&record, FactorSlotOf(j).field, it == r.fields.end() ? "c" : it->second);
  }
  // The line end lies inside the fixed record length. Replacing two bytes by two keeps the length,
  // so records can be joined back to back and found by multiplication.
  record.replace(kFactorCrLfField.offset, 2, "\r\n");
  return record;
}

// Nothing is put between records, and an empty list gives an empty file.
std::string FileOf(const std::vector<Rec>& recs) {
  std::string file;
  for (const Rec& r : recs) file += RecordOf(r);
  return file;
}

// A quoted value line, blank-padded to the width of slot j.
std::string ValueLine(int j, std::string_view text) {
  // The resize pads a short text with blanks and would cut one longer than the slot, so callers
  // pass texts that fit.
  std::string v(text);
  v.resize(static_cast<size_t>(FactorSlotOf(j).field.width), ' ');
  return "\"" + v + "\"\r\n";
}

// The index part of a design line: thirty numbers, all 1 but those named.
std::string Indices(const std::map<int, int>& numbers = {}) {
  // Starts with a comma because the target speed stands directly before it. A blank key gives an
  // empty target, and its line then begins with that comma.
  std::string s;
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    auto it = numbers.find(j);
    s += "," + std::to_string(it == numbers.end() ? 1 : it->second);
  }
  return s + "\r\n";
}

// The count for factors not named in the map is 1, which suits records full of "c". A file without
// records has no categories at all, so those tests pass 0 for it.
std::string Header(int n, const std::map<int, int>& counts = {}, int others = 1) {
  std::string s = std::to_string(n) + ",30\r\n";
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    auto it = counts.find(j);
    s += std::to_string(it == counts.end() ? others : it->second) + "\r\n";
  }
  return s;
}

// Counts terminators, not text: a last line without CR LF would not be counted, and an empty file
// has 0 lines.
size_t Lines(const std::string& text) {
  size_t n = 0;
  for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++n;
  return n;
}

class CategorisationStepTest : public TempDirTest {
 protected:
  // State and table belong to the fixture, so a second call within one test starts from what the
  // first left, as in a window where two buttons are pressed in turn.
  StepResult Run(Surface s) {
    StepContext ctx{&data_, nullptr};
    return CategorisationStep(ctx, s, &state_, &table_);
  }
  // The six outputs of a surface, in the step's order.
  std::vector<std::string> Outputs(Surface s) {
    // Tests index the result by position: 0 values, 1 counts, 2 the header alone, 3 to 5 the
    // Agari, Pace and Soha lines.
    const CategorisationFiles& f = CategorisationFilesOf(s);
    std::vector<std::string> out;
    for (std::string_view name :
         {f.value_list, f.count_list, f.total_data, f.agari_data, f.pace_data, f.soha_data}) {
      out.push_back(Get(std::string(name)));
    }
    return out;
  }
  void PutFactors(Surface s, const std::string& bytes) {
    Put(std::string(SurfaceDefOf(s).factor_file), bytes);
  }

  DataDir data_{dir_, FileSystem::Default()};
  CategoryWindowState state_;
  CategoryTable table_;
};

// Records 1 and 3 share their fields and record 2 differs in slots 1, 8 and 30, so those factors
// have two categories with counts 2 and 1 and the other 27 have one with count 3. The keys cover a
// blank, a zero, a value below one ("0050000" is 0.5) and a negative one ("-434783" is -4.34783).
TEST_F(CategorisationStepTest, GoldenFilesOfThreeRecords) {
  // Built by length, since a literal would end at its first NUL. Four NULs fill slot 30 and must
  // stay a category apart from four blanks.
  const std::string nul(4, '\0');
  PutFactors(Surface::kTurf,
             FileOf({
                 {"6260869", "6000000", "6095238", {{1, "2020"}, {8, "10"}, {30, ""}}},
                 {"       ", "       ", "7105262", {{1, "2021"}, {8, "2"}, {30, nul}}},
                 {"0000000", "0050000", "-434783", {{1, "2020"}, {8, "10"}, {30, ""}}},
             }));
  const StepResult r = Run(Surface::kTurf);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.text, "") << "no completion text";
  EXPECT_TRUE(r.messages.empty());

  std::string values, counts;
  // Slot 30 is ordered by count: the blanks, held by two records, come before the NULs, held by
  // one, although a NUL is the smaller byte.
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    if (j == 1) {
      values += ValueLine(1, "2020") + ValueLine(1, "2021");
      counts += "2\r\n1\r\n";
    } else if (j == 8) {  // by value: "10  " before "2   "
      values += ValueLine(8, "10") + ValueLine(8, "2");
      counts += "2\r\n1\r\n";
    } else if (j == 30) {
      values += ValueLine(30, "") + "\"" + nul + "\"\r\n";
      counts += "2\r\n1\r\n";
    } else {
      values += ValueLine(j, "c");
      counts += "3\r\n";
    }
  }
  const std::string header = Header(3, {{1, 2}, {8, 2}, {30, 2}});
  // Only record 2 holds the second category of slots 1, 8 and 30; records 1 and 3 have number 1
  // throughout.
  const std::string second = Indices({{1, 2}, {8, 2}, {30, 2}});
  const std::vector<std::string> want = {
      values,
      counts,
      header,
      header + "62.60869" + Indices() + second + "0" + Indices(),
      header + "60" + Indices() + second + "0.5" + Indices(),
      header + "60.95238" + Indices() + "71.05262" + second + "-4.34783" + Indices(),
  };
  EXPECT_EQ(Outputs(Surface::kTurf), want);
  // The blank keys of record 2: its Agari and Pace lines begin with a comma.
  EXPECT_NE(want[3].find("\r\n,2,1,1"), std::string::npos);
}

TEST_F(CategorisationStepTest, OneRecordAndAConstantField) {
  PutFactors(Surface::kDirt, FileOf({Rec{}}));
  Run(Surface::kDirt);
  std::vector<std::string> out = Outputs(Surface::kDirt);
  EXPECT_EQ(Lines(out[0]), 30u);
  // With one record, each factor has one category seen once, so the count list equals the header's
  // thirty counts. Cutting six characters drops the line "1,30" and its CR LF.
  EXPECT_EQ(out[1], Header(1).substr(6)) << "thirty counts 1";
  const std::string header = Header(1);
  EXPECT_EQ(out[3], header + "62.60869" + Indices()) << "32 lines, thirty indices 1";
  EXPECT_EQ(out[4], header + "60" + Indices());
  EXPECT_EQ(out[5], header + "60.95238" + Indices());

  // Five records, field 4 the same in all, field 5 not.
  std::vector<Rec> recs(5);
  // Field 5 takes "0" to "4", five categories of count 1, while every other field stays "c".
  for (int i = 0; i < 5; ++i) recs[static_cast<size_t>(i)].fields = {{5, std::to_string(i)}};
  PutFactors(Surface::kDirt, FileOf(recs));
  Run(Surface::kDirt);
  out = Outputs(Surface::kDirt);
  EXPECT_EQ(table_.CategoryCount(4), 1);
  EXPECT_EQ(table_.Count(4, 1), 5);
  // One line for N, thirty category counts and five records make 36.
  EXPECT_EQ(Lines(out[3]), 36u);
  EXPECT_EQ(out[2], Header(5, {{5, 5}}));
}

TEST_F(CategorisationStepTest, EmptyAndMissingFactorFilesGiveHeadersOnly) {
  const std::string header = Header(0, {}, 0);
  // The first pass has no factor file, the second one of zero bytes; both must end in the same
  // outputs and the same empty factor file.
  for (bool missing : {true, false}) {
    const std::string factor_file(SurfaceDefOf(Surface::kSteeplechase).factor_file);
    if (!missing) Put(factor_file, "");
    const StepResult r = Run(Surface::kSteeplechase);
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.messages.empty()) << "a missing factor file is no failure";
    EXPECT_EQ(Outputs(Surface::kSteeplechase),
              (std::vector<std::string>{"", "", header, header, header, header}));
    EXPECT_TRUE(stdfs::exists(P(factor_file))) << "created empty by the random-access open";
    EXPECT_EQ(Get(factor_file), "");
    // Removes the file the step itself created, so that the second pass depends only on the one it
    // puts there.
    stdfs::remove(P(factor_file));
  }
}

TEST_F(CategorisationStepTest, PartialLastRecordReadsBlankPadded) {
  const std::string two = FileOf({Rec{}, Rec{}});
  const std::string third = RecordOf(Rec{});
  // 150 of 199 bytes: three records, the fields from byte 150 on blanks.
  PutFactors(Surface::kTurf, two + third.substr(0, 150));
  Run(Surface::kTurf);
  // The file is 2 * 199 + 150 = 548 bytes, and 548 / 199 is about 2.75, which rounds to 3 records.
  std::vector<std::string> out = Outputs(Surface::kTurf);
  EXPECT_EQ(out[2].substr(0, 6), "3,30\r\n");
  // Slot 23 (149..158) holds "c" then the cut: still "c" and blanks.
  EXPECT_EQ(table_.CategoryCount(23), 1);
  // In these slots two records hold "c" and the padded third holds blanks. Ordered by count, "c"
  // (2) is number 1 and the blanks (1) number 2; ordered by value it is the other way round.
  for (int j = 24; j <= kFactorSlotCount; ++j) {
    EXPECT_EQ(table_.CategoryCount(j), 2) << j;
    // Blanks sort before "c" in the value-ordered factors 24 and 28.
    EXPECT_EQ(table_.FindCategoryIndex(j, std::string(FactorSlotOf(j).field.width, ' ')),
              IsValueOrderedSlot(j) ? 1 : 2);
  }
  // 50 bytes: less than half a record, which does not count.
  PutFactors(Surface::kTurf, two + third.substr(0, 50));
  Run(Surface::kTurf);
  // Here 448 / 199 is about 2.25 and rounds to 2. Each factor is back to one category, so no part
  // of the 50 bytes has been counted.
  EXPECT_EQ(Outputs(Surface::kTurf)[2], Header(2));
}

TEST_F(CategorisationStepTest, NoCapOnCategoriesPerSurface) {
  // Dirt with 6000 and 6001 texts in factor 2, turf with 5701: all are
  // listed, counted in the header and indexed.
  for (auto [surface, distinct] :
       {std::pair{Surface::kDirt, 6000}, {Surface::kDirt, 6001}, {Surface::kTurf, 5701}}) {
    std::vector<Rec> recs(static_cast<size_t>(distinct));
    for (int i = 0; i < distinct; ++i)
      recs[static_cast<size_t>(i)].fields = {{2, std::to_string(i)}};
    PutFactors(surface, FileOf(recs));
    Run(surface);
    const std::vector<std::string> out = Outputs(surface);
    // Factor 2 gives one line per distinct text and each of the other 29 factors gives one line.
    EXPECT_EQ(Lines(out[0]), static_cast<size_t>(distinct + 29));
    EXPECT_EQ(out[2], Header(distinct, {{2, distinct}}));
    // The header takes 31 lines, and there are as many records as distinct texts.
    EXPECT_EQ(Lines(out[3]), static_cast<size_t>(31 + distinct));
    // Every count is 1, so the sort leaves some text at the last number.
    EXPECT_NE(out[3].find("," + std::to_string(distinct) + ",1,1,1"), std::string::npos);
  }
}

TEST_F(CategorisationStepTest, DesignLinesOfManyPiecesAreThoseOfOne) {
  // Each piece's lines are written at a place worked out before they are
  // formatted: targets of every length (blank keys give none, a key of
  // another form a long one) and numbers of one to four digits must add up
  // exactly, or lines would overlap or leave a gap.
  std::mt19937 rng(11);
  // The fifth key, in exponent form, is 1e30 / 100000 = 1e25 and is written out as 26 digits, far
  // longer than the usual targets.
  const std::string keys[] = {"6260869", "       ", "0050000", "-434783", "1e+30  ", "1000000"};
  std::vector<Rec> recs(9000);
  for (Rec& r : recs) {
    r.agari = keys[rng() % std::size(keys)];
    r.pace = keys[rng() % std::size(keys)];
    r.soha = keys[rng() % std::size(keys)];
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      // The number of possible texts changes with the slot: 2 for slot 1, 2745 for slot 14 (14
      // cubed is 2744) and 1 for slot 30, because 27000 % 3000 is 0. The fixed seed gives the same
      // file on each run.
      r.fields[j] = std::to_string(rng() % (1 + static_cast<uint32_t>(j * j * j % 3000)));
    }
  }
  std::string file = FileOf(recs);
  // 109 of the last record's 199 bytes remain, more than half, so the count stays 9000 and the
  // last record is read from its padded copy.
  file.resize(file.size() - 90);  // a partial last record
  PutFactors(Surface::kDirt, file);
  ASSERT_FALSE(Run(Surface::kDirt).failed);

  const FactorRecords records(file);
  CategoryTable one_table;
  CategoryIdRows one_piece;
  // A piece size above the record count puts all records in one piece on one thread. Its lines,
  // appended in sequence, are the reference for what the step wrote in parts.
  ASSERT_TRUE(CategoriseFactorRecords(records, 1, &one_table, &one_piece, 100000));
  std::string agari, pace, soha;
  AppendDesignLines(one_piece, 0, records.count(), &agari, &pace, &soha);
  const std::vector<std::string> out = Outputs(Surface::kDirt);
  const std::string& header = out[2];
  ASSERT_EQ(header.substr(0, 8), "9000,30\r");
  // Comparing inside EXPECT_TRUE keeps a failure to one short message; EXPECT_EQ would print texts
  // of 9000 lines.
  EXPECT_TRUE(out[3] == header + agari) << "Agari lines differ";
  EXPECT_TRUE(out[4] == header + pace) << "Pace lines differ";
  EXPECT_TRUE(out[5] == header + soha) << "Soha lines differ";
  EXPECT_NE(agari.find("10000000000000000000000000,"), std::string::npos) << "a long target";
}

TEST(CategoriseFactorRecordsTest, PiecesMergedGiveTheWholeCount) {
  // Codes that recur across pieces, and a partial last record.
  std::mt19937 rng(7);
  std::vector<Rec> recs(5000);
  for (Rec& r : recs) {
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      // Slot 1 draws from 2 codes and slot 30 from 901, so with 5000 records the same code turns
      // up in many pieces, and merging must add its counts and not list it twice.
      const uint32_t spread = 1 + static_cast<uint32_t>(j * j);
      r.fields[j] = std::to_string(rng() % spread);
    }
  }
  std::string file = FileOf(recs);
  // Leaves 139 bytes of the last record, so it still counts as number 5000.
  file.resize(file.size() - 60);
  const FactorRecords records(file);
  CategoryTable whole_table;
  CategoryIdRows whole_rows;
  ASSERT_TRUE(CategoriseFactorRecords(records, 1, &whole_table, &whole_rows, 100000));
  ASSERT_EQ(whole_rows.pieces(), 1u);
  // Pieces of 7 make 715, the last with 2 records; 333 makes 16, the last with 5; 4999 leaves the
  // partial record alone in a second piece, with more threads than pieces. Size 0 gives one piece
  // per thread, here 3.
  for (auto [threads, piece] : {std::pair{1, 7}, {4, 333}, {8, 4999}, {3, 0}}) {
    CategoryTable table;
    CategoryIdRows rows;
    ASSERT_TRUE(CategoriseFactorRecords(records, threads, &table, &rows, piece));
    for (int j = 1; j <= kFactorSlotCount; ++j) {
      ASSERT_EQ(table.CategoryCount(j), whole_table.CategoryCount(j)) << j;
      for (int32_t k = 1; k <= table.CategoryCount(j); ++k) {
        ASSERT_EQ(table.Value(j, k), whole_table.Value(j, k)) << j << " " << k;
        ASSERT_EQ(table.Count(j, k), whole_table.Count(j, k)) << j << " " << k;
      }
      for (int64_t r = 0; r < records.count(); ++r) {
        // Compares final numbers, not the rows: a row holds ids of its own piece's table, so the
        // same text may have different ids in two pieces.
        ASSERT_EQ(rows.Number(r, j), whole_rows.Number(r, j)) << piece << " " << j << " " << r;
      }
    }
  }
}

TEST(AppendDesignLinesTest, NumbersPastSixDigits) {
  // Such numbers have no packed item (0) and are written out in full.
  const std::string file = RecordOf(Rec{});
  CategoryIdRows rows;
  // Reset leaves rows and keys uninitialised, so the test must fill the keys, every id and both
  // tables of each factor before any line is formatted.
  ASSERT_TRUE(rows.Reset(1, 1));
  // The three seven-byte keys open the record, so its first 21 bytes are the key block.
  std::memcpy(rows.keys(0), file.data(), CategoryIdRows::kKeyBytes);
  std::string want = "62.60869";
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    // Factor 1 gets the largest 32-bit value, ten digits; the others get 1000002 to 1000030, the
    // shortest length that no longer fits a packed item.
    const int32_t n = j == 1 ? 2147483647 : 1000000 + j;
    // Id 0 selects the single entry that numbers and items are given for this factor.
    rows.row(0)[j - 1] = 0;
    rows.numbers(0, j) = {n};
    rows.items(0, j) = {0};
    want += "," + std::to_string(n);
  }
  std::string agari, pace, soha;
  AppendDesignLines(rows, 0, 1, &agari, &pace, &soha);
  EXPECT_EQ(agari, want + "\r\n");
}

TEST_F(CategorisationStepTest, TurfThenDirtInOneWindow) {
  std::vector<Rec> turf(4), dirt(2);
  for (int i = 0; i < 4; ++i) turf[static_cast<size_t>(i)].fields = {{5, std::to_string(i)}};
  dirt[0].fields = {{5, "x"}, {6, "y"}};
  dirt[1].fields = {{5, "x"}, {6, "z"}};
  PutFactors(Surface::kTurf, FileOf(turf));
  PutFactors(Surface::kDirt, FileOf(dirt));
  Run(Surface::kTurf);
  const std::vector<std::string> turf_files = Outputs(Surface::kTurf);
  Run(Surface::kDirt);
  // Both dirt records hold "x" in field 5. Had the turf texts "0" to "3" stayed in the table,
  // there would be five categories.
  EXPECT_EQ(table_.CategoryCount(5), 1) << "the table is emptied first";
  EXPECT_EQ(table_.Count(5, 1), 2);

  // The dirt files are those of a fresh window; the turf files stay.
  CategoryWindowState fresh_state;
  CategoryTable fresh_table;
  const std::vector<std::string> dirt_files = Outputs(Surface::kDirt);
  StepContext ctx{&data_, nullptr};
  // Runs the same surface again with unused state and table. Equal files show that nothing from
  // the turf run reached the dirt outputs.
  CategorisationStep(ctx, Surface::kDirt, &fresh_state, &fresh_table);
  EXPECT_EQ(Outputs(Surface::kDirt), dirt_files);
  EXPECT_EQ(Outputs(Surface::kTurf), turf_files);
}

TEST_F(CategorisationStepTest, WindowStateHoldsTheLastRecord) {
  // Values the run has to replace; slot 7 and "before" could not result from the records below.
  state_.factor_slot = 7;
  state_.lookup_value = "before";
  Rec last;
  // In slots 3 and 30 two records hold "c" and only this one differs, so its text is number 2
  // there and number 1 elsewhere, which is the row expected below.
  last.fields = {{30, "last"}, {3, "x"}};
  const std::vector<Rec> recs = {Rec{}, Rec{}, last};
  PutFactors(Surface::kTurf, FileOf(recs));
  Run(Surface::kTurf);
  EXPECT_EQ(state_.record_counter, 3);
  EXPECT_EQ(state_.factor_buffer, RecordOf(last));
  EXPECT_EQ(state_.factor_slot, 30);
  EXPECT_EQ(state_.lookup_value, "last");
  for (int j = 1; j <= kFactorSlotCount; ++j) {
    EXPECT_EQ(state_.category_row[static_cast<size_t>(j)], (j == 3 || j == 30) ? 2 : 1) << j;
  }

  // IndexItemRecord on another buffer: a text the table lacks gives 0.
  CategoryWindowState probe;
  Rec other;
  other.fields = {{3, "x"}, {4, "new"}};
  probe.factor_buffer = RecordOf(other);
  IndexItemRecord(table_, &probe);
  EXPECT_EQ(probe.category_row[3], 2);
  EXPECT_EQ(probe.category_row[4], 0);
  EXPECT_EQ(probe.category_row[30], 1);
  EXPECT_EQ(probe.factor_slot, 30);
  // Slot 30 is four wide and the lookup value keeps its padding; "last" above fills the slot and
  // so shows none.
  EXPECT_EQ(probe.lookup_value, "c   ");

  // An empty file leaves the buffer and the lookup state as they were.
  PutFactors(Surface::kTurf, "");
  Run(Surface::kTurf);
  // The record count is set even when there are no records, while the buffer and lookup value
  // still show the last record of the earlier run.
  EXPECT_EQ(state_.record_counter, 0);
  EXPECT_EQ(state_.factor_buffer, RecordOf(last));
  EXPECT_EQ(state_.lookup_value, "last");
}

TEST_F(CategorisationStepTest, AFailingOperationAnywhereStopsTheStepAndIsNamed) {
  // Three pieces of design lines, written by three writers at once: any
  // operation failing must end the step with that file named, never hang.
  std::vector<Rec> recs(10000);
  for (size_t i = 0; i < recs.size(); ++i) recs[i].fields = {{2, std::to_string(i % 97)}};
  PutFactors(Surface::kTurf, FileOf(recs));
  FaultInjectionFileSystem fi(FileSystem::Default());
  DataDir dir(dir_, &fi);
  StepContext ctx{&dir, nullptr};
  CategoryWindowState state;
  CategoryTable table;
  ASSERT_FALSE(CategorisationStep(ctx, Surface::kTurf, &state, &table).failed);
  // The run without faults gives the number of file operations, which is the range of positions to
  // fail below.
  const uint64_t operations = fi.count();
  const std::vector<std::string> clean = Outputs(Surface::kTurf);
  EXPECT_GT(operations, 20u);
  for (uint64_t k = 1; k <= operations; ++k) {
    // Reset comes before the next fault is set, since each pass expects exactly one injected fault
    // and must not carry over those of earlier passes.
    fi.Reset();
    fi.FailAt(k, ENOSPC);
    const StepResult r = CategorisationStep(ctx, Surface::kTurf, &state, &table);
    const std::string injected = fi.last_injected();
    // Shows that operation k was really reached; otherwise the checks below would say nothing
    // about it.
    ASSERT_EQ(fi.injected(), 1u) << k;
    // The injected text is the operation, a blank and the path. Without a blank, find gives npos,
    // adding 1 wraps to 0 and the whole text is taken.
    const std::string file = injected.substr(injected.find(' ') + 1);
    EXPECT_TRUE(r.failed) << k << " " << injected;
    // One fault gives one message, even when the other writers have to stop because of it.
    ASSERT_EQ(r.messages.size(), 1u) << k;
    EXPECT_NE(r.messages[0].find(file), std::string::npos) << k << " " << r.messages[0];
  }
  // The state, table and half-written files left by the failed runs must not affect a later good
  // run.
  fi.Reset();
  ASSERT_FALSE(CategorisationStep(ctx, Surface::kTurf, &state, &table).failed);
  EXPECT_EQ(Outputs(Surface::kTurf), clean);
}

TEST_F(CategorisationStepTest, OutputsAreWrittenAnew) {
  const CategorisationFiles& f = CategorisationFilesOf(Surface::kTurf);
  // Far longer than what replaces it: a header without records is 96 bytes and both lists are
  // empty, so any old tail left behind would show.
  const std::string old(100000, 'o');
  for (std::string_view name :
       {f.value_list, f.count_list, f.total_data, f.agari_data, f.pace_data, f.soha_data}) {
    Put(std::string(name), old);
  }
  PutFactors(Surface::kTurf, "");
  Run(Surface::kTurf);
  const std::string header = Header(0, {}, 0);
  EXPECT_EQ(Outputs(Surface::kTurf),
            (std::vector<std::string>{"", "", header, header, header, header}));
}

TEST_F(CategorisationStepTest, FailuresNameTheFileAndStopTheStep) {
  const CategorisationFiles& f = CategorisationFilesOf(Surface::kTurf);
  const std::string factor_file(SurfaceDefOf(Surface::kTurf).factor_file);
  struct Case {
    const char* rule;
    std::string blocked;                    // made a folder, so it can be neither read nor written
    std::vector<std::string_view> written;  // outputs made before the failure
  };
  // Each list of written files follows the order in which the step creates its outputs, so a
  // change of that order must be made here too.
  const std::vector<Case> kCases = {
      {"a factor file that cannot be read: no output", factor_file, {}},
      {"the value list", std::string(f.value_list), {}},
      {"the count list", std::string(f.count_list), {f.value_list}},
      {"the Pace file",
       std::string(f.pace_data),
       {f.value_list, f.count_list, f.total_data, f.agari_data}},
      {"the Soha file",
       std::string(f.soha_data),
       {f.value_list, f.count_list, f.total_data, f.agari_data, f.pace_data}},
  };
  for (const Case& c : kCases) {
    // Clears the previous case's outputs and blocking folder, so that a file found afterwards was
    // made by this run.
    for (const auto& e : stdfs::directory_iterator(dir_)) stdfs::remove_all(e.path());
    // In the first case the factor file's own name is needed for the folder, so no file is put
    // there.
    if (c.blocked != factor_file) PutFactors(Surface::kTurf, FileOf({Rec{}}));
    // Opening a folder as a file fails whatever rights the user has, whereas permission bits would
    // not stop a superuser.
    stdfs::create_directory(P(c.blocked));
    const StepResult r = Run(Surface::kTurf);
    EXPECT_TRUE(r.failed) << c.rule;
    ASSERT_EQ(r.messages.size(), 1u) << c.rule;
    EXPECT_NE(r.messages[0].find(P(c.blocked)), std::string::npos) << c.rule << r.messages[0];
    // On failure the path appears in the step's text as well as in its message; after success the
    // text is empty.
    EXPECT_NE(r.text.find(P(c.blocked)), std::string::npos) << c.rule;
    for (std::string_view name :
         {f.value_list, f.count_list, f.total_data, f.agari_data, f.pace_data, f.soha_data}) {
      // The blocked name exists as the folder made above, so its existence says nothing about the
      // step.
      if (name == c.blocked) continue;
      const bool made = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
      EXPECT_EQ(stdfs::exists(P(std::string(name))), made) << c.rule << ": " << name;
    }
  }

  // No data directory: a message, nothing made.
  DataDir gone(dir_ + "/gone", FileSystem::Default());
  StepContext ctx{&gone, nullptr};
  const StepResult r = CategorisationStep(ctx, Surface::kTurf, &state_, &table_);
  EXPECT_TRUE(r.failed);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(dir_ + "/gone"), std::string::npos);
  // The step creates a missing factor file but not a missing data directory.
  EXPECT_FALSE(stdfs::exists(dir_ + "/gone"));
}

}  // namespace
}  // namespace orvan
