/*
 * Keeps two separate tallies under one mutex: failed statuses, which decide ok(), first(), count()
 * and Message(), and refused ids, which touch none of these.
 */
#include "common/step_failures.h"

namespace orvan {

bool StepFailures::Note(const Status& s) {
  if (s.ok()) return true;
  std::lock_guard<std::mutex> l(mu_);
  // A count_ of 0 marks the first failure; later ones raise the count but never replace first_.
  if (count_ == 0) first_ = s;
  count_++;
  return false;
}

void StepFailures::NoteRefusedId(std::string_view id) {
  std::lock_guard<std::mutex> l(mu_);
  refused_++;
  if (named_refused_.size() < kNamedRefusedIds) named_refused_.emplace_back(id);
}

bool StepFailures::ok() const {
  std::lock_guard<std::mutex> l(mu_);
  return count_ == 0;
}

Status StepFailures::first() const {
  std::lock_guard<std::mutex> l(mu_);
  return first_;
}

int64_t StepFailures::count() const {
  std::lock_guard<std::mutex> l(mu_);
  return count_;
}

int64_t StepFailures::refused_ids() const {
  std::lock_guard<std::mutex> l(mu_);
  return refused_;
}

std::vector<std::string> StepFailures::named_refused_ids() const {
  std::lock_guard<std::mutex> l(mu_);
  return named_refused_;
}

std::string StepFailures::Message() const {
  std::lock_guard<std::mutex> l(mu_);
  if (count_ == 0) return {};
  // Reads the fields directly, since first() and count() would lock mu_ again and std::mutex is
  // not recursive.
  return first_.ToString() + " (" + std::to_string(count_) +
         (count_ == 1 ? " failure)" : " failures)");
}

}  // namespace orvan
