// The JV-Data record texts of a JvGenWorld: each appender writes the
// records of one entity (a race day, a horse, a jockey ...) at their
// received widths (records/layout.h), Shift-JIS bytes, CR LF at the end,
// into a RecordSink. The sink damages a share of the records (cut short,
// made longer, or given bytes that are not Shift-JIS) and counts what it
// took.
//
// Besides the stored types, the sink gets records of types the download
// drops: TK (TOKU), HR and O1 (RACE), RC (DIFN), BT (BLDN), HC (SLOP), YS
// (YSCH).
#ifndef ORVAN_TOOLS_JVGEN_RECORDS_H_
#define ORVAN_TOOLS_JVGEN_RECORDS_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "tools/jvgen_rng.h"
#include "tools/jvgen_world.h"

namespace orvan {

class RecordSink {
 public:
  // damage_rate: the share of records damaged; the damage is drawn from
  // the stream (seed, stream).
  RecordSink(std::string* out, uint64_t seed, uint64_t stream, double damage_rate);

  void Add(std::string_view record);

  // Records taken per type id, damaged ones included.
  const std::map<std::string, int64_t>& records() const { return records_; }
  int64_t damaged() const { return damaged_; }

 private:
  std::string* out_;
  Rng rng_;
  double damage_rate_;
  std::map<std::string, int64_t> records_;
  int64_t damaged_ = 0;
};

// Ids as they stand in the records.
std::string PedigreeNumber(int32_t birth_year, uint32_t serial);  // 10 digits
std::string HorsePedigreeNumber(const JvGenWorld& w, uint32_t horse);
std::string FoalPedigreeNumber(const JvGenWorld& w, uint32_t foal);
std::string BreedingNumber(const JvGenWorld& w, uint32_t hn);    // 10 digits
std::string JockeyCode(uint32_t jockey);                         // 5 digits
std::string TrainerCode(uint32_t trainer);                       // 5 digits
std::string BreederCode(const JvGenWorld& w, uint32_t breeder);  // 8 digits
std::string OwnerCode(uint32_t owner);                           // 6 digits
// The name of a horse / breeding horse as its records give it (Shift-JIS).
std::string HorseNameOf(const JvGenWorld& w, uint32_t horse);
std::string BreedingHorseNameOf(const JvGenWorld& w, uint32_t hn);

// The 14 ancestors of a horse with the given parents, in pedigree order
// (sire, dam, sire's sire, sire's dam, dam's sire, second dam, then the
// eight great-grandparents ending with the third dam).
void AncestorsOf(const JvGenWorld& w, uint32_t sire, uint32_t dam, uint32_t out[14]);

void AppendRaceDay(const JvGenWorld& w, size_t day, RecordSink* sink);
void AppendHorseMaster(const JvGenWorld& w, uint32_t horse, RecordSink* sink);
void AppendBreedingHorse(const JvGenWorld& w, uint32_t hn, RecordSink* sink);
// Progeny p: horse p for p < horses, else foal p - horses.
void AppendProgeny(const JvGenWorld& w, uint32_t p, RecordSink* sink);
void AppendJockey(const JvGenWorld& w, uint32_t jockey, RecordSink* sink);
void AppendTrainer(const JvGenWorld& w, uint32_t trainer, RecordSink* sink);
void AppendBreeder(const JvGenWorld& w, uint32_t breeder, RecordSink* sink);
void AppendOwner(const JvGenWorld& w, uint32_t owner, RecordSink* sink);
void AppendSale(const JvGenWorld& w, uint32_t sale, RecordSink* sink);
// A record of a dropped type ("TK", "RC", "BT", "HC", "YS"), number i.
void AppendDropped(const JvGenWorld& w, std::string_view type_id, uint32_t i, RecordSink* sink);

}  // namespace orvan

#endif  // ORVAN_TOOLS_JVGEN_RECORDS_H_
