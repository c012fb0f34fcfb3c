/*
 * Builds the texts of the run-history grid for one list item. FillRunGrid turns the item into an
 * id and a path, loads that horse's expanded run file and gives each record a column, the last
 * record first, beside a column of captions. The table kRows says which byte spans of a record
 * make up each row's cell; the spans are cut and joined as raw bytes and only then converted to
 * UTF-8. On failure the caller's texts are left as they were, so the result must be checked before
 * they are used.
 */
#include "history/run_grid.h"

#include <array>
#include <cstdint>

#include "common/cp932.h"
#include "common/record_file.h"
#include "history/expanded_run_record.h"

namespace orvan {

namespace {

constexpr std::string_view kExpandedFolder = "C:\\ORVANPROJECT\\\\UMAGOTOEXSETUP\\";
constexpr std::string_view kItemSuffix = "EX.dat";

// A piece of a cell: a field of the record (offset, width), or, with width
// 0, the one character text.
struct Part {
  // Both count bytes of the CP932 record, from 0, not characters: a width of 36 holds at most 18
  // two-byte characters.
  int16_t offset;
  int16_t width;
  char text = 0;
};
constexpr Part Text(char c) { return Part{0, 0, c}; }

// Only the first part_count parts are in use. The others are zero, and as width 0 also marks a
// text part, a loop over all eight would add NUL characters to the cell.
struct Row {
  std::string_view caption;
  std::array<Part, 8> parts;
  int part_count;
};

// More than eight parts do not compile, as the array has no room for them.
template <typename... P>
constexpr Row R(std::string_view caption, P... parts) {
  return Row{caption, {parts...}, static_cast<int>(sizeof...(parts))};
}
// The casts are needed because braces refuse to narrow an int parameter to int16_t.
constexpr Part F(int offset, int width) {
  return Part{static_cast<int16_t>(offset), static_cast<int16_t>(width)};
}

// Rows 1 to 128. Fields that stand next to each other in the record and are
// shown joined are one span.
constexpr Row kRows[] = {
    R("レコードスペック", F(0, 2)),
    R("データ区分", F(2, 1)),
    R("作成年月日", F(3, 8)),
    R("レース年月日", F(11, 8)),
    R("レース開催場所回日R", F(19, 8)),
    R("枠馬番血統番号", F(27, 13)),
    R("馬名", F(490, 36)),
    R("生年月日", F(196, 8)),
    R("馬招待地区", F(204, 20)),
    R("生産者コード", F(224, 8)),
    R("生産地", F(232, 20)),
    R("父馬繁殖番号", F(252, 10)),
    R("父馬生年", F(262, 4)),
    R("父馬生産地", F(266, 20)),
    R("母馬繁殖番号", F(286, 10)),
    R("母馬生年", F(296, 4)),
    R("母馬生産地", F(300, 20)),
    // Slots 4 and 6 under the captions the grid has always had.
    R("母父馬繁殖番号+父父", F(354, 10), F(422, 10)),
    R("母父馬生年+父父", F(364, 4), F(432, 4)),
    R("母父馬生産地+父父", F(368, 20), F(436, 20)),
    R("馬記号", F(527, 2)),
    R("馬性別", F(529, 1)),
    R("馬品種", F(530, 1)),
    R("馬毛色", F(531, 2)),
    R("東西所属", F(533, 1)),
    R("調教師コード", F(534, 5)),
    R("馬主コード", F(539, 6)),
    R("服色表示", F(545, 60)),
    R("負担重量", F(605, 3)),
    R("変更前負担重量", F(608, 3)),
    R("ブリンカー使用区分", F(611, 1)),
    R("予備", F(612, 1), Text(' '), F(42, 1)),  // and the weekday code
    R("騎手コード", F(613, 5)),
    R("騎手略称", F(653, 8)),
    R("騎手生年月日", F(618, 8)),
    R("騎手性別", F(626, 1)),
    R("騎乗資格区分", F(647, 1)),
    R("騎手招待地区", F(627, 20)),
    R("変更前騎手コード", F(648, 5)),
    R("変更前騎手略称", F(661, 8)),
    R("見習い区分", F(669, 1)),
    R("変更前見習い区分", F(670, 1)),
    R("馬体重", F(671, 3)),
    R("前走増減符号", F(674, 1)),
    R("前走増減差", F(675, 3)),
    R("異常区分", F(678, 1)),
    R("入線順位", F(679, 2), Text(' '), F(740, 4)),  // and the time gap
    R("確定順位", F(681, 2)),
    R("同着区分", F(683, 1)),
    R("同着頭数", F(684, 1)),
    R("走破タイム", F(685, 4)),
    R("着差コード", F(689, 3)),
    R("着差コード+", F(692, 3)),
    R("着差コード++", F(695, 3)),
    R("第1コーナー順位", F(698, 2)),
    R("第2コーナー順位", F(700, 2)),
    R("第3コーナー順位", F(702, 2)),
    R("第4コーナー順位", F(704, 2)),
    R("単勝オッズ", F(706, 4)),
    R("単勝人気", F(710, 2)),
    R("本賞金", F(712, 8)),
    R("付加賞金", F(720, 8)),
    R("予備", F(728, 3)),
    R("予備", F(731, 3)),
    R("後半4Fタイム", F(734, 3)),
    R("後半3Fタイム", F(737, 3)),
    R("レースグレイド", F(744, 1)),
    R("変更前レースグレイド", F(745, 1)),
    R("競走条件種別", F(746, 2)),
    R("競走条件記号", F(748, 3)),
    R("競走重量種別", F(751, 1)),
    R("競走2歳条件", F(752, 3)),
    R("競走3歳条件", F(755, 3)),
    R("競走4歳条件", F(758, 3)),
    R("競走5歳以上条件", F(761, 3)),
    R("競走最若年条件", F(764, 3)),
    R("距離(m)", F(767, 4)),
    R("変更前距離(m)", F(771, 4)),
    R("トラックコード", F(775, 2)),
    R("変更前トラックコード", F(777, 2)),
    R("コース区分", F(779, 2)),
    R("変更前コース区分", F(781, 2)),
    R("本賞金1着", F(783, 8)),
    R("本賞金2着", F(791, 8)),
    R("本賞金3着", F(799, 8)),
    R("本賞金4着", F(807, 8)),
    R("本賞金5着", F(815, 8)),
    R("同着本賞金5着", F(823, 8)),
    R("同着本賞金5着", F(831, 8)),
    R("同着変更前1着本賞金", F(839, 8)),
    R("同着変更前2着本賞金", F(847, 8)),
    R("同着変更前3着本賞金", F(855, 8)),
    R("同着変更前4着本賞金", F(863, 8)),
    R("同着変更前5着本賞金", F(871, 8)),
    R("付加賞金1着", F(879, 8)),
    R("付加賞金2着", F(887, 8)),
    R("付加賞金3着", F(895, 8)),
    R("同着付加賞金3着", F(903, 8)),
    R("同着付加賞金3着", F(911, 8)),
    R("同着変更前1着付加賞金", F(919, 8)),
    R("同着変更前2着付加賞金", F(927, 8)),
    R("同着変更前3着付加賞金", F(935, 8)),
    R("発走時刻", F(943, 4)),
    R("変更前発走時刻", F(947, 4)),
    R("登録頭数", F(951, 2)),
    R("出走頭数", F(953, 2)),
    R("入線頭数", F(955, 2)),
    R("天候コード", F(957, 1)),
    R("芝馬場状態", F(958, 1)),
    R("ダート馬場状態", F(959, 1)),
    // The first four lap times, each followed by "-".
    R("ハロン毎先頭馬タイム", F(960, 3), Text('-'), F(963, 3), Text('-'), F(966, 3), Text('-'),
      F(969, 3), Text('-')),
    R("障害マイルタイム", F(1035, 4)),
    R("前半4Fラップタイム計", F(1042, 3)),
    R("前半3Fラップタイム計", F(1039, 3)),
    R("後半4Fラップタイム計", F(1048, 3)),
    R("後半3Fラップタイム計", F(1045, 3)),
    R("コ周回各馬通貨順位0", F(1051, 72)),
    R("コ周回各馬通貨順位1", F(1123, 72)),
    R("コ周回各馬通貨順位2", F(1195, 72)),
    R("コ周回各馬通貨順位3", F(1267, 72)),
    R("第何子", F(40, 2)),
    R("市場コード", F(43, 6)),
    R("市場主催者", F(49, 40)),
    R("市場名", F(89, 80)),
    R("市場開始日", F(169, 8)),
    R("市場閉鎖日", F(177, 8)),
    R("取引馬齢", F(185, 1)),
    R("取引価格（円）", F(186, 10)),
};
// An entry's index is its grid row less one, so 129 grid rows with the header need 128 entries.
// One added or dropped stops the build instead of leaving a row without an entry.
static_assert(std::size(kRows) == kRunGridRows - 1);
// An ancestor slot takes 34 bytes (10 + 4 + 20) and the first starts at 252, so the fourth is at
// 252 + 3 * 34 = 354 and the sixth at 252 + 5 * 34 = 422.
static_assert(ex::AncestorSlot(ex::kSecondDamSlot).offset == 354 &&
              ex::AncestorSlot(ex::kThirdDamSlot).offset == 422);
// Ties further offsets written as plain numbers in kRows to the record's definition; if one of
// these fields moves, the build stops until the table follows.
static_assert(ex::kTimeGap.offset == 740 && ex::kWeekdayCode.offset == 42 &&
              ex::kLapTimes.offset == 960 && ex::kCorners.offset == 1051 &&
              ex::kPrice.offset == 186 && ex::kFoalOrdinal.offset == 40);

}  // namespace

// The row must be from 1 to 128; the header row 0 has no entry and would read before the table.
std::string_view RunGridCaption(int row) { return kRows[row - 1].caption; }

// Joins the parts in table order, still in CP932. The lap-time row, for example, is four times
// three bytes and a "-", so 16 bytes that end in "-".
std::string RunGridCell(std::string_view record, int row) {
  const Row& r = kRows[row - 1];
  std::string cell;
  for (int i = 0; i < r.part_count; ++i) {
    const Part& p = r.parts[static_cast<size_t>(i)];
    if (p.width == 0) {
      cell += p.text;
    } else {
      cell.append(FieldBytes(record, {p.offset, p.width}));
    }
  }
  return cell;
}

std::string RunGridHeader(int k) { return "前 " + std::to_string(k) + "走"; }

// An item that is the suffix alone is refused, as its id would be empty. "2019100001EX.dat" has 16
// bytes and leaves the 10 of the id. The id is cleared first, so a refusal here leaves it empty,
// which FillRunGrid relies on for its message.
bool ListItemId(std::string_view item, std::string* id) {
  id->clear();
  if (item.size() <= kItemSuffix.size() || !item.ends_with(kItemSuffix)) return false;
  id->assign(item.substr(0, item.size() - kItemSuffix.size()));
  return true;
}

StepResult FillRunGrid(const DataDir& dir, std::string_view item, RunGridTexts* grid) {
  bool ok = false;
  StepResult check = CheckStepFolders(dir, {kExpandedFolder}, &ok);
  if (!ok) return check;
  StepFailures failures;
  std::string id, path;
  // The list holds display texts; an id is ASCII, so its bytes are the same.
  if (!ListItemId(item, &id) || !dir.IdPath(kExpandedFolder, id, kItemSuffix, &path).ok()) {
    // An empty id means the suffix did not match, so the whole item is named; otherwise the id
    // itself was refused by IdPath.
    failures.NoteRefusedId(id.empty() ? item : id);
    return FinishStep(failures, std::string());
  }
  RecordFileView runs;
  // The load comes before the first write to the grid, so a file that fails to load does not
  // disturb it.
  if (!failures.Note(runs.Load(dir.fs(), path, kExpandedRunRecordLength))) {
    return FinishStep(failures, std::string());
  }
  const int n = static_cast<int>(runs.data().size() / kExpandedRunRecordLength);
  grid->cols = n + 1;
  // Row by row: with four columns, row 4 of column 1 is at 4 * 4 + 1 = 17. Assigning anew also
  // drops the texts of an earlier fill, and the corner cell stays empty.
  grid->cells.assign(static_cast<size_t>(kRunGridRows) * static_cast<size_t>(grid->cols), {});
  auto cell = [&](int row, int col) -> std::string& {
    return grid->cells[static_cast<size_t>(row) * static_cast<size_t>(grid->cols) +
                       static_cast<size_t>(col)];
  };
  for (int k = 1; k <= n; ++k) {
    // Records are numbered from 1, so with n = 3 column 1 takes record 3 and column 3 takes record
    // 1.
    const std::string_view record = runs.record(n + 1 - k);
    cell(0, k) = RunGridHeader(k);
    for (int row = 1; row < kRunGridRows; ++row) {
      // Converting must come after the cutting: a two-byte character can take three bytes in
      // UTF-8, which would shift every offset behind it.
      cell(row, k) = Cp932ToUtf8(RunGridCell(record, row));
    }
  }
  // The captions are used as they stand, without the conversion that the record bytes need.
  for (int row = 1; row < kRunGridRows; ++row) cell(row, 0) = RunGridCaption(row);
  return FinishStep(failures, std::string());
}

}  // namespace orvan
