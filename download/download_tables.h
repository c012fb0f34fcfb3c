// The constant tables of the setup download: the files it writes, what it
// passes to JV-Link, and every text the download program shows.
#ifndef ORVAN_DOWNLOAD_DOWNLOAD_TABLES_H_
#define ORVAN_DOWNLOAD_DOWNLOAD_TABLES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "records/layout.h"

namespace orvan {

// A stored record type and its raw record file. The record length is the
// layout's stored length.
struct RawRecordFileDef {
  RecordType type;
  std::string_view path;  // system path
};

// In the order the files are deleted, opened and counted; they are closed
// in the reverse order.
inline constexpr size_t kRawRecordFileCount = 9;
inline constexpr std::array<RawRecordFileDef, kRawRecordFileCount> kRawRecordFiles = {{
    {RecordType::kRA, "C:\\ORVANPROJECT\\RA20200101.dat"},
    {RecordType::kSE, "C:\\ORVANPROJECT\\SE20200101.dat"},
    {RecordType::kUM, "C:\\ORVANPROJECT\\UM20200101.dat"},
    {RecordType::kHN, "C:\\ORVANPROJECT\\HN20200101.dat"},
    {RecordType::kKS, "C:\\ORVANPROJECT\\KS20200101.dat"},
    {RecordType::kSK, "C:\\ORVANPROJECT\\SK20200101.dat"},
    {RecordType::kCH, "C:\\ORVANPROJECT\\CH20200101.dat"},
    {RecordType::kBR, "C:\\ORVANPROJECT\\BR20200101.dat"},
    {RecordType::kBN, "C:\\ORVANPROJECT\\BN20200101.dat"},
}};

// Market-sale records (type HS), one text line each.
inline constexpr std::string_view kMarketSaleFile = "C:\\ORVANPROJECT\\HS20200101.dat";
inline constexpr std::string_view kMarketSaleTypeId = "HS";

// The index in kRawRecordFiles of the type a record begins with, or -1 for
// a type that is not stored that way (HS included).
inline int RawRecordFileIndex(std::string_view record) {
  if (record.size() < 2) return -1;
  const std::string_view id = record.substr(0, 2);
  for (size_t i = 0; i < kRawRecordFiles.size(); ++i) {
    if (LayoutOf(kRawRecordFiles[i].type).type_id == id) return static_cast<int>(i);
  }
  return -1;
}

// What the download asks JV-Link for.
inline constexpr std::string_view kSoftwareId = "UNKNOWN";
inline constexpr std::string_view kSetupDataKinds = "TOKURACEDIFNBLDNSLOPYSCHHOSN";
inline constexpr std::string_view kSetupFromTime = "20200101000000";
inline constexpr int32_t kSetupOption = 3;

// DialogResult of the progress dialog.
inline constexpr int16_t kDialogCompleted = 0;
inline constexpr int16_t kDialogCancelled = -1;

// The progress dialog's timer interval.
inline constexpr int kProgressTickMs = 10;

// Texts (UTF-8). The RC texts are followed by the result in decimal.
namespace download_text {
inline constexpr std::string_view kDone = "終了";
inline constexpr std::string_view kJVInitError = "JVInitエラー。RC=";
inline constexpr std::string_view kJVOpenError = "JVOpenエラー。RC=";
inline constexpr std::string_view kJVReadError = "JVReadエラー。 RC=";
inline constexpr std::string_view kNoData = "該当するデータがありません。";
inline constexpr std::string_view kSettingsFailed = "エラーのためJV-Linkの設定に失敗しました。";
inline constexpr std::string_view kDownloadFailed = "ダウンロード失敗。RC=";
}  // namespace download_text

}  // namespace orvan

#endif  // ORVAN_DOWNLOAD_DOWNLOAD_TABLES_H_
