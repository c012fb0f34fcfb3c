// IdList: a text file of one id per line, the id quoted exactly as it stands
// (10 bytes for pedigree and breeding numbers, 5 for jockey codes, blanks
// kept), then CR LF; line k is id number k. Read back item by item.
//
// Every step that writes or reads an id list goes through these two.
#ifndef ORVAN_COMMON_ID_LIST_H_
#define ORVAN_COMMON_ID_LIST_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/status.h"
#include "common/text_file.h"

namespace orvan {

// Writes one IdList line: the id quoted, exactly as given (full width).
void WriteIdListLine(TextFileWriter* file, std::string_view id);

// Reads every item of an IdList in order. Fails as TextFileReader::Open does
// (a missing file is NotFound); a failed read keeps the items before it.
Status ReadIdList(FileSystem* fs, const std::string& path, std::vector<std::string>* ids);

}  // namespace orvan

#endif  // ORVAN_COMMON_ID_LIST_H_
