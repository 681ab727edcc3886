#pragma once
// Damaged data and failing sources for every loader of the table: each cut of
// a small valid sample, a bit flipped in each byte, a huge size claimed at
// each offset, and a source that raises after each count of bytes read. The
// oracle is the same for all: the loader's error reaches the caller, the
// object is as it was, and it tells its later changes.
#include <gtest/gtest.h>

#include "Exception.h"
#include "Streams.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace loadsandassigns_test {

using Bytes = std::vector<std::uint8_t>;

// The source's own failure, as a disk or a network would give it.
class ESourceFailed : public tvk::EReadError {
public:
  ESourceFailed() : EReadError(L"the source failed while it was read") {}
};

// Holds Bytes, and raises once more than Limit of them have been asked for.
class TFailingSource : public tvk::TMemoryStream {
public:
  TFailingSource(std::vector<std::uint8_t> bytes, std::size_t limit)
      : TMemoryStream(std::move(bytes)), FLimit(limit) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    if (FRead + count > FLimit) throw ESourceFailed();
    FRead += count;
    return TMemoryStream::Read(buffer, count);
  }

private:
  std::size_t FLimit, FRead = 0;
};

// One way of damaging a sample.
struct TDamage {
  std::string Name;
  Bytes Data;
  std::size_t FailAfter = SIZE_MAX;  // bytes the source gives before it raises
  std::unique_ptr<tvk::TStream> Stream() const {
    if (FailAfter == SIZE_MAX) return std::make_unique<tvk::TMemoryStream>(Data);
    return std::make_unique<TFailingSource>(Data, FailAfter);
  }
};

// The offsets a sample is damaged at: each one of a small sample; of a larger
// one (a metafile's records, an image list's bitmaps) each of its first 128
// bytes, where the headers and sizes lie, and about 128 more spread over the rest.
inline std::vector<std::size_t> DamagedOffsets(std::size_t n) {
  constexpr std::size_t kWhole = 128;
  std::vector<std::size_t> offsets;
  const std::size_t step = n <= 2 * kWhole ? 1 : (n - kWhole) / kWhole + 1;
  for (std::size_t i = 0; i < n; i += i < kWhole ? 1 : step) offsets.push_back(i);
  return offsets;
}

// Every cut, a flipped bit in each byte, a size near 2^31 written over each
// offset (little-endian, as the formats store them), and the whole sample from
// a source that raises after each count of bytes.
inline std::vector<TDamage> DamagesOf(const Bytes& sample) {
  std::vector<TDamage> damages;
  const std::size_t n = sample.size();
  const std::vector<std::size_t> offsets = DamagedOffsets(n);
  for (std::size_t cut : offsets)
    damages.push_back({"cut at " + std::to_string(cut), Bytes(sample.begin(), sample.begin() + std::ptrdiff_t(cut))});
  for (std::size_t i : offsets) {
    Bytes flipped = sample;
    flipped[i] ^= std::uint8_t(1u << (i % 8));
    damages.push_back({"bit " + std::to_string(i % 8) + " of byte " + std::to_string(i) + " flipped", flipped});
  }
  for (std::size_t i : offsets) {
    if (i + 4 > n) break;
    Bytes huge = sample;
    const std::uint32_t claim = 0x7FFFFFF0;
    std::memcpy(huge.data() + i, &claim, 4);
    damages.push_back({"a huge size at " + std::to_string(i), huge});
  }
  for (std::size_t after : offsets) damages.push_back({"the source fails after " + std::to_string(after), sample, after});
  return damages;
}

// What a row loads into and how it is watched.
class TSubject {
public:
  virtual ~TSubject() = default;
  // The entry point under test.
  virtual void Load(tvk::TStream& stream) = 0;
  // What must be as before after a failed load.
  virtual std::string State() = 0;
  // The changes told so far.
  virtual int Told() = 0;
  // A later change of the program's, which must be told.
  virtual void Change() = 0;
  // False for an object that tells no one of its changes (a stream, a plain holder).
  virtual bool Tells() { return true; }
  // False where a load tells no one (what it sets is told only later, at the
  // end of a form's load): the sample's load must then be told to no one.
  virtual bool LoadTells() { return Tells(); }
};

// A row of the loaders' table.
struct TLoadRow {
  const char* Member;  // "Class::Method", as the header declares it
  const char* Case;    // what of the member this row runs, where a member has several rows
  std::function<Bytes()> Sample;
  std::function<std::unique_ptr<TSubject>()> Make;
  bool SampleChangesNothing = false;  // an object that defines nothing the sample holds
};
inline void PrintTo(const TLoadRow& row, std::ostream* out) { *out << row.Member << " " << row.Case; }

// The library's error as a failure of the test, with its message.
inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
template <class F>
bool WithoutError(const char* what, F&& body) {
  try {
    body();
    return true;
  } catch (const tvk::Exception& e) {
    ADD_FAILURE() << what << ": " << Narrow(e.Message());
  }
  return false;
}

// Runs every damage of the row's sample. A load that succeeds (a flipped
// pixel is still a picture) is fine; one that fails must fail cleanly: its
// error the library's, the object as before (a reader that sets what it had
// back may tell of both changes), and a later change told.
inline void RunDamagedLoads(const TLoadRow& row) {
  SCOPED_TRACE(std::string(row.Member) + " " + row.Case);
  Bytes sample;
  std::unique_ptr<TSubject> subject;
  if (!WithoutError("making the sample", [&] { sample = row.Sample(); })) return;
  {
    // The sample itself loads and is told: the damages start from valid data.
    if (!WithoutError("making the subject", [&] { subject = row.Make(); })) return;
    const std::string before = subject->State();
    const int told = subject->Told();
    tvk::TMemoryStream whole(sample);
    if (!WithoutError("loading the sample", [&] { subject->Load(whole); })) return;
    if (!row.SampleChangesNothing) {
      ASSERT_NE(before, subject->State()) << "the row's sample loads what the subject held";
    }
    if (subject->LoadTells() && !row.SampleChangesNothing) {
      ASSERT_GT(subject->Told(), told) << "the sample's load is not told";
    } else if (subject->Tells() && !subject->LoadTells()) {
      EXPECT_EQ(told, subject->Told()) << "the sample's load was told, though the row says a load tells no one";
    }
  }
  subject = row.Make();
  int failures = 0;
  for (const TDamage& damage : DamagesOf(sample)) {
    const std::string before = subject->State();
    const int told = subject->Told();
    bool raised = false;
    try {
      std::unique_ptr<tvk::TStream> stream = damage.Stream();
      subject->Load(*stream);
    } catch (const tvk::Exception&) {
      raised = true;
    } catch (const std::exception& e) {
      ADD_FAILURE() << damage.Name << ": not the library's error: " << e.what();
      raised = true;
    }
    if (!raised) {
      subject = row.Make();  // loaded: start again from the row's own state
      continue;
    }
    const bool kept = subject->State() == before;
    EXPECT_TRUE(kept) << damage.Name << ": the failed load changed the object\n" << before << "\n" << subject->State();
    bool tells = true;
    if (subject->Tells()) {
      if (!WithoutError("a later change", [&] { subject->Change(); })) return;
      tells = subject->Told() > told;
      EXPECT_TRUE(tells) << damage.Name << ": a later change is not told";
    }
    if (!kept || !tells) {
      if (++failures == 3) break;  // the row's fault is shown; more says nothing new
      subject = row.Make();
    }
  }
}

}  // namespace loadsandassigns_test
