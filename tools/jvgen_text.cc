/*
 * Turns fixed tables of Japanese name pieces into Shift-JIS byte strings and joins random picks
 * from them into names of horses, people and companies and into silks descriptions. The first call
 * of JvGenTexts::Get encodes all tables through Build; later calls return the same object. The
 * name functions fetch it, draw entries with the caller's Rng and concatenate bytes, so no text is
 * converted per name. Several tables are paired by position with numbers drawn in jvgen_world.cc,
 * so their order and length matter.
 */
#include "tools/jvgen_text.h"

#include <string_view>

#include "common/cp932.h"

namespace orvan {
namespace {

struct Triple {
  const char* full;
  const char* half;
  const char* latin;
};

// The long vowel mark must stay last, because HorseName finds it as the final index. Its Latin
// form is empty, so it lengthens the katakana but adds no letter.
constexpr Triple kSyllables[] = {
    {"ア", "ｱ", "A"},   {"イ", "ｲ", "I"},   {"ウ", "ｳ", "U"},   {"エ", "ｴ", "E"},
    {"オ", "ｵ", "O"},   {"カ", "ｶ", "KA"},  {"キ", "ｷ", "KI"},  {"ク", "ｸ", "KU"},
    {"ケ", "ｹ", "KE"},  {"コ", "ｺ", "KO"},  {"サ", "ｻ", "SA"},  {"シ", "ｼ", "SHI"},
    {"ス", "ｽ", "SU"},  {"セ", "ｾ", "SE"},  {"ソ", "ｿ", "SO"},  {"タ", "ﾀ", "TA"},
    {"チ", "ﾁ", "CHI"}, {"ツ", "ﾂ", "TSU"}, {"テ", "ﾃ", "TE"},  {"ト", "ﾄ", "TO"},
    {"ナ", "ﾅ", "NA"},  {"ニ", "ﾆ", "NI"},  {"ヌ", "ﾇ", "NU"},  {"ネ", "ﾈ", "NE"},
    {"ノ", "ﾉ", "NO"},  {"ハ", "ﾊ", "HA"},  {"ヒ", "ﾋ", "HI"},  {"フ", "ﾌ", "FU"},
    {"ヘ", "ﾍ", "HE"},  {"ホ", "ﾎ", "HO"},  {"マ", "ﾏ", "MA"},  {"ミ", "ﾐ", "MI"},
    {"ム", "ﾑ", "MU"},  {"メ", "ﾒ", "ME"},  {"モ", "ﾓ", "MO"},  {"ヤ", "ﾔ", "YA"},
    {"ユ", "ﾕ", "YU"},  {"ヨ", "ﾖ", "YO"},  {"ラ", "ﾗ", "RA"},  {"リ", "ﾘ", "RI"},
    {"ル", "ﾙ", "RU"},  {"レ", "ﾚ", "RE"},  {"ロ", "ﾛ", "RO"},  {"ワ", "ﾜ", "WA"},
    {"ン", "ﾝ", "N"},   {"ガ", "ｶﾞ", "GA"}, {"ギ", "ｷﾞ", "GI"}, {"グ", "ｸﾞ", "GU"},
    {"ゲ", "ｹﾞ", "GE"}, {"ゴ", "ｺﾞ", "GO"}, {"ザ", "ｻﾞ", "ZA"}, {"ジ", "ｼﾞ", "JI"},
    {"ズ", "ｽﾞ", "ZU"}, {"ゼ", "ｾﾞ", "ZE"}, {"ゾ", "ｿﾞ", "ZO"}, {"ダ", "ﾀﾞ", "DA"},
    {"デ", "ﾃﾞ", "DE"}, {"ド", "ﾄﾞ", "DO"}, {"バ", "ﾊﾞ", "BA"}, {"ビ", "ﾋﾞ", "BI"},
    {"ブ", "ﾌﾞ", "BU"}, {"ベ", "ﾍﾞ", "BE"}, {"ボ", "ﾎﾞ", "BO"}, {"パ", "ﾊﾟ", "PA"},
    {"ピ", "ﾋﾟ", "PI"}, {"プ", "ﾌﾟ", "PU"}, {"ペ", "ﾍﾟ", "PE"}, {"ポ", "ﾎﾟ", "PO"},
    {"ヴ", "ｳﾞ", "VU"}, {"ー", "ｰ", ""},
};

constexpr Triple kFamilyNames[] = {
    {"佐藤", "ｻﾄｳ", "Sato"},      {"鈴木", "ｽｽﾞｷ", "Suzuki"},      {"高橋", "ﾀｶﾊｼ", "Takahashi"},
    {"田中", "ﾀﾅｶ", "Tanaka"},    {"伊藤", "ｲﾄｳ", "Ito"},          {"渡辺", "ﾜﾀﾅﾍﾞ", "Watanabe"},
    {"山本", "ﾔﾏﾓﾄ", "Yamamoto"}, {"中村", "ﾅｶﾑﾗ", "Nakamura"},    {"小林", "ｺﾊﾞﾔｼ", "Kobayashi"},
    {"加藤", "ｶﾄｳ", "Kato"},      {"吉田", "ﾖｼﾀﾞ", "Yoshida"},     {"山田", "ﾔﾏﾀﾞ", "Yamada"},
    {"佐々木", "ｻｻｷ", "Sasaki"},  {"山口", "ﾔﾏｸﾞﾁ", "Yamaguchi"},  {"松本", "ﾏﾂﾓﾄ", "Matsumoto"},
    {"井上", "ｲﾉｳｴ", "Inoue"},    {"木村", "ｷﾑﾗ", "Kimura"},       {"林", "ﾊﾔｼ", "Hayashi"},
    {"斎藤", "ｻｲﾄｳ", "Saito"},    {"清水", "ｼﾐｽﾞ", "Shimizu"},     {"山崎", "ﾔﾏｻﾞｷ", "Yamazaki"},
    {"森", "ﾓﾘ", "Mori"},         {"池田", "ｲｹﾀﾞ", "Ikeda"},       {"橋本", "ﾊｼﾓﾄ", "Hashimoto"},
    {"阿部", "ｱﾍﾞ", "Abe"},       {"石川", "ｲｼｶﾜ", "Ishikawa"},    {"前田", "ﾏｴﾀﾞ", "Maeda"},
    {"岡田", "ｵｶﾀﾞ", "Okada"},    {"長谷川", "ﾊｾｶﾞﾜ", "Hasegawa"}, {"藤田", "ﾌｼﾞﾀ", "Fujita"},
    {"後藤", "ｺﾞﾄｳ", "Goto"},     {"近藤", "ｺﾝﾄﾞｳ", "Kondo"},      {"村上", "ﾑﾗｶﾐ", "Murakami"},
    {"遠藤", "ｴﾝﾄﾞｳ", "Endo"},    {"青木", "ｱｵｷ", "Aoki"},         {"坂本", "ｻｶﾓﾄ", "Sakamoto"},
    {"武田", "ﾀｹﾀﾞ", "Takeda"},   {"横山", "ﾖｺﾔﾏ", "Yokoyama"},    {"福永", "ﾌｸﾅｶﾞ", "Fukunaga"},
    {"和田", "ﾜﾀﾞ", "Wada"},
};

constexpr Triple kGivenNames[] = {
    {"武", "ﾀｹｼ", "Takeshi"},     {"健一", "ｹﾝｲﾁ", "Kenichi"}, {"誠", "ﾏｺﾄ", "Makoto"},
    {"大輔", "ﾀﾞｲｽｹ", "Daisuke"}, {"翔太", "ｼｮｳﾀ", "Shota"},   {"拓也", "ﾀｸﾔ", "Takuya"},
    {"優一", "ﾕｳｲﾁ", "Yuichi"},   {"和也", "ｶｽﾞﾔ", "Kazuya"},  {"直人", "ﾅｵﾄ", "Naoto"},
    {"亮", "ﾘｮｳ", "Ryo"},         {"勇気", "ﾕｳｷ", "Yuki"},     {"健太", "ｹﾝﾀ", "Kenta"},
    {"隆", "ﾀｶｼ", "Takashi"},     {"学", "ﾏﾅﾌﾞ", "Manabu"},    {"修", "ｵｻﾑ", "Osamu"},
    {"浩二", "ｺｳｼﾞ", "Koji"},     {"光", "ﾋｶﾙ", "Hikaru"},     {"豊", "ﾕﾀｶ", "Yutaka"},
    {"聡", "ｻﾄｼ", "Satoshi"},     {"悠", "ﾕｳ", "Yu"},          {"美香", "ﾐｶ", "Mika"},
    {"菜七子", "ﾅﾅｺ", "Nanako"},  {"一郎", "ｲﾁﾛｳ", "Ichiro"},  {"幸四郎", "ｺｳｼﾛｳ", "Koshiro"},
};

constexpr const char* kProductionPlaces[] = {
    "日高町",   "新冠町",   "浦河町", "新ひだか町", "安平町",   "むかわ町", "様似町",
    "えりも町", "平取町",   "千歳市", "苫小牧市",   "洞爺湖町", "伊達市",   "白老町",
    "厚真町",   "鹿児島県", "青森県", "岩手県",     "宮崎県",   "熊本県",
};

constexpr const char* kCountries[] = {"アメリカ", "イギリス",        "アイルランド",
                                      "フランス", "オーストラリア",  "ドイツ",
                                      "カナダ",   "ニュージーランド"};

// Course codes 01 to 10.
constexpr const char* kCourseNames[] = {"札幌", "函館", "福島", "新潟", "東京",
                                        "中山", "中京", "京都", "阪神", "小倉"};

// SetUpRace draws name_word with Below(20) and name_suffix with Below(6), the lengths of this
// table and of kRaceSuffixes; a new length here needs the same change there.
constexpr const char* kRaceWords[] = {"桜花", "若葉", "紅葉", "銀河", "青葉", "白梅", "朱雀",
                                      "鳳凰", "春雷", "秋風", "飛鳥", "天皇", "皐月", "菊花",
                                      "北斗", "彩雲", "霜月", "師走", "睦月", "弥生"};

constexpr const char* kRaceSuffixes[] = {"ステークス", "特別", "カップ",
                                         "賞",         "記念", "ハンデキャップ"};

// Index 9, the last entry, is the steeplechase condition: SetUpRace stores 9 for jump races and 0
// to 8 for the rest, so the order is fixed.
constexpr const char* kConditionNames[] = {
    "２歳新馬",           "２歳未勝利",         "３歳未勝利",         "３歳１勝クラス",
    "３歳以上１勝クラス", "３歳以上２勝クラス", "３歳以上３勝クラス", "４歳以上オープン",
    "３歳オープン",       "障害３歳以上未勝利"};

constexpr const char* kColours[] = {"黒", "白", "赤",   "青", "黄", "緑",
                                    "桃", "紫", "水色", "茶", "橙", "紺"};

constexpr const char* kPatterns[] = {"一本輪", "二本輪", "縦縞", "山形一本輪", "菱山形", "星散らし",
                                     "襷",     "帯",     "元禄", "格子",       "鋸歯形", "井桁絣"};

constexpr const char* kCompanyForms[] = {"株式会社", "有限会社", "合同会社", "（株）", "（有）"};

constexpr const char* kCompanyWords[] = {
    "ファーム",           "牧場",     "レーシング", "ホースクラブ",
    "サラブレッドクラブ", "スタッド", "ステーブル"};

constexpr const char* kOrganisers[] = {"日本競走馬協会", "日高軽種馬農業協同組合", "ジェイエス",
                                       "九州市場協会", "北海道市場"};

// Same order as kMarketDefs in jvgen_world.cc, which holds month, length and age of each sale:
// index 4, トレーニングセール, goes with the April sale of two-year-olds.
constexpr const char* kMarkets[] = {"セレクトセール", "セレクションセール", "サマーセール",
                                    "オータムセール", "トレーニングセール", "九州１歳市場"};

constexpr const char* kRegions[] = {"日高", "胆振", "十勝",   "青森", "岩手",
                                    "宮城", "千葉", "鹿児島", "宮崎", "熊本"};

// Latin is plain ASCII, whose letters have the same bytes in UTF-8 and Shift-JIS, so it is taken
// over unconverted.
NameForms Encode(const Triple& t) {
  return NameForms{Utf8ToCp932(t.full), Utf8ToCp932(t.half), t.latin};
}

template <size_t N>
std::vector<NameForms> EncodeAll(const Triple (&table)[N]) {
  std::vector<NameForms> out;
  for (const Triple& t : table) out.push_back(Encode(t));
  return out;
}

template <size_t N>
std::vector<std::string> EncodeAll(const char* const (&table)[N]) {
  std::vector<std::string> out;
  for (const char* s : table) out.push_back(Utf8ToCp932(s));
  return out;
}

JvGenTexts Build() {
  JvGenTexts t;
  t.syllables = EncodeAll(kSyllables);
  t.family_names = EncodeAll(kFamilyNames);
  t.given_names = EncodeAll(kGivenNames);
  t.production_places = EncodeAll(kProductionPlaces);
  t.countries = EncodeAll(kCountries);
  t.course_names = EncodeAll(kCourseNames);
  t.race_words = EncodeAll(kRaceWords);
  t.race_suffixes = EncodeAll(kRaceSuffixes);
  t.condition_names = EncodeAll(kConditionNames);
  t.colours = EncodeAll(kColours);
  t.patterns = EncodeAll(kPatterns);
  t.company_forms = EncodeAll(kCompanyForms);
  t.company_words = EncodeAll(kCompanyWords);
  t.organisers = EncodeAll(kOrganisers);
  t.markets = EncodeAll(kMarkets);
  t.regions = EncodeAll(kRegions);
  constexpr const char* kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  for (int d = 0; d < 10; ++d) t.fullwidth_digits[d] = Utf8ToCp932(kDigits[d]);
  t.comma = Utf8ToCp932("、");
  t.sleeve = Utf8ToCp932("袖");
  return t;
}

// Returns a reference into v, so nothing is copied here; v must not be empty, as no index would
// then be valid.
template <typename T>
const T& Pick(Rng* rng, const std::vector<T>& v) {
  return v[rng->Below(static_cast<uint32_t>(v.size()))];
}

// Length in bytes of the Shift-JIS character that begins with byte c.
size_t CharLength(unsigned char c) {
  // Bytes between the two ranges include the half-width katakana, which take one byte: ｱ is 0xB1
  // and counts 1, a lead byte such as 0x8D counts 2.
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
}

}  // namespace

// The local static is built once, on first use, even if several threads arrive together; callers
// may keep the reference while the program runs.
const JvGenTexts& JvGenTexts::Get() {
  static const JvGenTexts texts = Build();
  return texts;
}

// Extends the three forms in parallel, syllable by syllable, so they always spell the same name.
// With at most 9 syllables full and half stay within 18 bytes each: a full-width katakana takes
// two bytes, and so does a voiced half-width one such as ｶﾞ.
NameForms HorseName(Rng* rng) {
  const JvGenTexts& t = JvGenTexts::Get();
  const size_t long_vowel = t.syllables.size() - 1;
  NameForms out;
  int n = rng->Between(2, 9);
  bool prev_long = true;  // a long vowel mark never starts a name
  for (int i = 0; i < n; ++i) {
    size_t k;
    // Draws again while a mark would open the name or follow another mark. The name thus begins
    // with a real syllable, and latin is never empty.
    do {
      k = rng->Below(static_cast<uint32_t>(t.syllables.size()));
    } while (k == long_vowel && prev_long);
    prev_long = k == long_vowel;
    const NameForms& s = t.syllables[k];
    out.full += s.full;
    out.half += s.half;
    out.latin += s.latin;
  }
  // Latin names read "Kaminari", not "KAMINARI".
  for (size_t i = 1; i < out.latin.size(); ++i) {
    if (out.latin[i] >= 'A' && out.latin[i] <= 'Z')
      out.latin[i] = static_cast<char>(out.latin[i] + 32);
  }
  return out;
}

// Only the half-width and Latin forms get a space. The kanji form has none, so ShortName of 佐々木菜七子
// gives 佐々木菜.
NameForms PersonName(Rng* rng) {
  const JvGenTexts& t = JvGenTexts::Get();
  const NameForms& f = Pick(rng, t.family_names);
  const NameForms& g = Pick(rng, t.given_names);
  return NameForms{f.full + g.full, f.half + " " + g.half, g.latin + " " + f.latin};
}

// Walks whole characters until the next would pass 8 bytes, so a two-byte character is never cut
// in half: after seven single-byte characters a kanji no longer fits and the result has 7 bytes.
// Shorter input, even empty, comes back whole.
std::string ShortName(const std::string& full_cp932) {
  size_t end = 0;
  while (end < full_cp932.size()) {
    size_t len = CharLength(static_cast<unsigned char>(full_cp932[end]));
    if (end + len > 8) break;
    end += len;
  }
  return full_cp932.substr(0, end);
}

// The family is drawn even when the name is built from a course, because the Latin form uses it in
// both cases: 中山牧場 may be "Sato Farm". half is the family reading alone, or empty for a course
// name, as the course table has no readings. without_form must not be null.
NameForms CompanyName(Rng* rng, std::string* without_form) {
  const JvGenTexts& t = JvGenTexts::Get();
  const NameForms& family = Pick(rng, t.family_names);
  std::string core;
  NameForms out;
  if (rng->Chance(0.5)) {
    core = Pick(rng, t.course_names) + Pick(rng, t.company_words);
    out.half = "";
  } else {
    core = family.full + Pick(rng, t.company_words);
    out.half = family.half;
  }
  *without_form = core;
  out.full = rng->Chance(0.6) ? Pick(rng, t.company_forms) + core : core;
  out.latin = family.latin + " Farm";
  return out;
}

// The three colours are drawn independently, so one may repeat. A result looks like 青、白縦縞、袖赤: a
// colour, a coloured pattern, a sleeve colour.
std::string SilksText(Rng* rng) {
  const JvGenTexts& t = JvGenTexts::Get();
  return Pick(rng, t.colours) + t.comma + Pick(rng, t.colours) + Pick(rng, t.patterns) + t.comma +
         t.sleeve + Pick(rng, t.colours);
}

// The sign is dropped, so 12 and -12 both give １２; zero gives a single ０.
std::string FullWidthNumber(int n) {
  const JvGenTexts& t = JvGenTexts::Get();
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (char c : digits) out += t.fullwidth_digits[c - '0'];
  return out;
}

}  // namespace orvan
