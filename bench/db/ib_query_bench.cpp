// The cost of the database layer beside the same work on Firebird's OO API:
// fetching 10,000 rows, and 10,000 primary-key lookups through a prepared statement.
// Needs the test settings (tests/support/firebird_test_env.h); creates and drops its
// own database. Prints the layer/raw time ratio of each pair at the end.
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/db/ibx.h"
#include "platform/rtl/win1252.h"
#include "tests/support/firebird_test_env.h"

namespace {

// The EXECUTE BLOCK that fills BENCH repeats this count as the literal 10000. Change both
// together: the key lookups run over ids 1 to kRows, and the items counters multiply by it.
constexpr int kRows = 10000;
// The raw fetch reads these columns by position: 0 is the integer, 1 and 2 the texts, 3 the price,
// 4 the date. A change of order here must be made there too.
constexpr const char* kFetchSql = "SELECT ID, CODIGO, DESCRIPCION, PRECIO, ALTA FROM BENCH ORDER BY ID";
constexpr const char* kLookupSql = "SELECT DESCRIPCION, PRECIO FROM BENCH WHERE ID = ?";

// Built on the first call and kept until the program ends. If the lambda throws, the static stays
// uninitialised and the next call tries again.
TScratchDatabase& Scratch() {
  static std::unique_ptr<TScratchDatabase> scratch = [] {
    auto s = std::make_unique<TScratchDatabase>("bench");
    TIBTransaction tr(&s->Database());
    tr.StartTransaction();
    TIBSQL sql(&s->Database(), &tr);
    sql.SetSQL("CREATE TABLE BENCH (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(20), DESCRIPCION VARCHAR(60),"
               " PRECIO NUMERIC(15,4), ALTA DATE)");
    sql.ExecQuery();
    // Firebird makes a new table usable to other statements once its DDL is committed, so the
    // block that inserts into BENCH needs a second transaction.
    tr.Commit();
    tr.StartTransaction();
    // Row I = 1 holds 'ART1', 1.2345 and 2000-01-02; row 10000 holds a price of 12345.0000. The
    // accented letters in the text give the WIN1252 conversion something beyond ASCII to do.
    sql.SetSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10000) DO BEGIN"
               " INSERT INTO BENCH VALUES (:I, 'ART' || :I, 'Artículo de prueba número ' || :I,"
               " :I * 1.2345, DATEADD(:I DAY TO DATE '2000-01-01')); I = I + 1; END END");
    sql.ExecQuery();
    tr.Commit();
    return s;
  }();
  return *scratch;
}

// ---------------------------------------------------------------- the layer

void BM_Layer_Fetch10000Rows(benchmark::State& state) {
  // The library may call this function several times while it looks for an iteration count.
  // Connection, transaction and SQL text are set up before the loop, so they stay out of the
  // measured time.
  TIBDatabase db;
  TFirebirdTestEnv::Get().Configure(db, Scratch().FileName());
  db.Open();
  TIBTransaction tr(&db);
  tr.StartTransaction();
  TIBQuery q(&db, &tr);
  q.SetSQL(kFetchSql);
  for (auto _ : state) {
    q.Open();
    std::int64_t sum = 0;
    double total = 0;
    std::size_t chars = 0;
    // Fields are looked up by name again in each row, so the price of that lookup is part of the
    // layer's time.
    while (!q.Eof()) {
      sum += q.FieldByName("ID").AsInteger();
      chars += q.FieldByName("CODIGO").AsString().size() + q.FieldByName("DESCRIPCION").AsString().size();
      total += q.FieldByName("PRECIO").AsDouble() + q.FieldByName("ALTA").AsDateTime();
      q.Next();
    }
    q.Close();
    // Handing the sums to the library keeps the compiler from dropping the reads that produced
    // them.
    benchmark::DoNotOptimize(sum + chars + static_cast<std::int64_t>(total));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Layer_10000KeyLookups(benchmark::State& state) {
  TIBDatabase db;
  TFirebirdTestEnv::Get().Configure(db, Scratch().FileName());
  db.Open();
  TIBTransaction tr(&db);
  tr.StartTransaction();
  TIBQuery q(&db, &tr);
  q.SetSQL("SELECT DESCRIPCION, PRECIO FROM BENCH WHERE ID = :ID");
  // Prepared once before the timed loop, like the raw counterpart; an iteration pays for binding,
  // opening, reading and closing.
  q.Prepare();
  for (auto _ : state) {
    std::size_t chars = 0;
    double total = 0;
    // Every id from 1 to kRows was inserted, so each Open finds one row and the fields are read
    // without an Eof test.
    for (int id = 1; id <= kRows; ++id) {
      q.ParamByName("ID").SetAsInteger(id);
      q.Open();
      chars += q.FieldByName("DESCRIPCION").AsString().size();
      total += q.FieldByName("PRECIO").AsDouble();
      q.Close();
    }
    benchmark::DoNotOptimize(chars + static_cast<std::size_t>(total));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// ------------------------------------------------------------ the OO API

using Firebird::IStatus;
using Firebird::ThrowStatusWrapper;

// Opens its own attachment and transaction to the scratch database. ThrowStatusWrapper turns an
// error status into a C++ exception, so the calls made through it need no check of their own.
struct RawConnection {
  RawConnection() : master(Firebird::fb_get_master_interface()), status(master->getStatus()) {
    const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
    provider = master->getDispatcher();
    Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, env.user.c_str());
    dpb->insertString(&status, isc_dpb_password, env.password.c_str());
    // Text columns arrive as WIN1252 bytes, which is why the raw loops pass them through
    // Win1252ToUtf8.
    dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1252");
    const std::string name = Scratch().DatabaseName();
    att = provider->attachDatabase(&status, name.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
    dpb->dispose();
    tra = att->startTransaction(&status, 0, nullptr);
  }
  // The transaction has to end before the attachment can be detached, and the status goes last
  // because both calls report through it. Only reads ran, so the rollback loses nothing.
  ~RawConnection() {
    tra->rollback(&status);
    att->detach(&status);
    provider->release();
    status.dispose();
  }

  // Must stay declared before status, whose initialiser calls master->getStatus(); members are
  // initialised in declaration order.
  Firebird::IMaster* master;
  ThrowStatusWrapper status;
  Firebird::IProvider* provider = nullptr;
  Firebird::IAttachment* att = nullptr;
  Firebird::ITransaction* tra = nullptr;
};

// Copies the bytes out because the message is a plain byte buffer: reading it through a cast
// pointer would depend on alignment and break the aliasing rules.
template <typename T>
T Read(const unsigned char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void BM_Raw_Fetch10000Rows(benchmark::State& state) {
  RawConnection c;
  ThrowStatusWrapper* st = &c.status;
  // Length 0 means the text ends at its null character, and 3 is the SQL dialect. The prefetch
  // flag brings the metadata along with the prepare.
  Firebird::IStatement* stmt = c.att->prepare(st, c.tra, 0, kFetchSql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(st);
  unsigned offsets[5];
  unsigned nulls[5];
  for (unsigned i = 0; i < 5; ++i) {
    offsets[i] = meta->getOffset(st, i);
    nulls[i] = meta->getNullOffset(st, i);
  }
  // NUMERIC(15,4) travels as a 64-bit integer scaled by four decimals: 1.2345 arrives as 12345 and
  // is divided by 10000.
  const double priceDivisor = 10000.0;
  std::string buffer(meta->getMessageLength(st), '\0');
  auto* row = reinterpret_cast<unsigned char*>(buffer.data());
  for (auto _ : state) {
    Firebird::IResultSet* rs = stmt->openCursor(st, c.tra, nullptr, nullptr, meta, 0);
    std::int64_t sum = 0;
    double total = 0;
    std::size_t chars = 0;
    // Each fetch overwrites the same buffer, so a row's values must be used before the next one.
    // The loop ends when the result is no longer RESULT_OK.
    while (rs->fetchNext(st, row) == IStatus::RESULT_OK) {
      if (!Read<short>(row + nulls[0])) sum += Read<std::int32_t>(row + offsets[0]);
      // A non-zero null indicator skips the column. A VARCHAR starts with a two-byte length and
      // its characters follow: 'ART1' gives length 4 and text from offset + 2.
      for (int i : {1, 2}) {
        if (Read<short>(row + nulls[i])) continue;
        const auto length = Read<std::uint16_t>(row + offsets[i]);
        chars += Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(row + offsets[i] + 2), length)).size();
      }
      if (!Read<short>(row + nulls[3])) total += static_cast<double>(Read<std::int64_t>(row + offsets[3])) / priceDivisor;
      if (!Read<short>(row + nulls[4])) total += FromFirebirdDate(Read<ISC_DATE>(row + offsets[4]));
    }
    rs->close(st);
    benchmark::DoNotOptimize(sum + chars + static_cast<std::int64_t>(total));
  }
  // The metadata reference is dropped by hand, whereas a successful free also releases the
  // statement interface.
  meta->release();
  stmt->free(st);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Raw_10000KeyLookups(benchmark::State& state) {
  RawConnection c;
  ThrowStatusWrapper* st = &c.status;
  Firebird::IStatement* stmt = c.att->prepare(st, c.tra, 0, kLookupSql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* in = stmt->getInputMetadata(st);
  Firebird::IMessageMetadata* out = stmt->getOutputMetadata(st);
  std::string inBuffer(in->getMessageLength(st), '\0');
  std::string outBuffer(out->getMessageLength(st), '\0');
  auto* inRow = reinterpret_cast<unsigned char*>(inBuffer.data());
  auto* outRow = reinterpret_cast<unsigned char*>(outBuffer.data());
  const unsigned idOffset = in->getOffset(st, 0);
  const unsigned idNull = in->getNullOffset(st, 0);
  const unsigned textOffset = out->getOffset(st, 0);
  const unsigned textNull = out->getNullOffset(st, 0);
  const unsigned priceOffset = out->getOffset(st, 1);
  const unsigned priceNull = out->getNullOffset(st, 1);
  for (auto _ : state) {
    std::size_t chars = 0;
    double total = 0;
    for (int id = 1; id <= kRows; ++id) {
      // The parameter has its own null flag. Were it non-zero, the server would compare ID with
      // NULL and find no row.
      const short notNull = 0;
      std::memcpy(inRow + idNull, &notNull, sizeof notNull);
      std::memcpy(inRow + idOffset, &id, sizeof id);
      Firebird::IResultSet* rs = stmt->openCursor(st, c.tra, in, inRow, out, 0);
      if (rs->fetchNext(st, outRow) == IStatus::RESULT_OK) {
        if (!Read<short>(outRow + textNull)) {
          const auto length = Read<std::uint16_t>(outRow + textOffset);
          chars += Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(outRow + textOffset + 2), length)).size();
        }
        if (!Read<short>(outRow + priceNull))
          total += static_cast<double>(Read<std::int64_t>(outRow + priceOffset)) / 10000.0;
      }
      rs->close(st);
    }
    benchmark::DoNotOptimize(chars + static_cast<std::size_t>(total));
  }
  in->release();
  out->release();
  stmt->free(st);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// MinTime makes the library repeat each benchmark until it has run that many seconds; the unit
// affects only the printed table.
BENCHMARK(BM_Raw_Fetch10000Rows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Layer_Fetch10000Rows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Raw_10000KeyLookups)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Layer_10000KeyLookups)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Keeps each run's time per iteration, to print the layer/raw ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Aggregate rows are left out. MinTime adds a suffix to the name, so it is cut at the first
    // '/': "BM_Raw_Fetch10000Rows/min_time:2.000" is stored without its tail. The accumulated time
    // is in seconds; 2.4 s over 60 iterations is kept as 0.04.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        times_[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    for (const char* work : {"Fetch10000Rows", "10000KeyLookups"}) {
      const auto layer = times_.find(std::string("BM_Layer_") + work);
      const auto raw = times_.find(std::string("BM_Raw_") + work);
      // A benchmark filter can leave out one half of a pair; no ratio is printed then.
      if (layer == times_.end() || raw == times_.end()) continue;
      std::printf("%-16s layer/raw = %.3f (layer %.2f ms, raw %.2f ms)\n", work, layer->second / raw->second,
                  layer->second * 1e3, raw->second * 1e3);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    // Creating the database here keeps it out of every measurement and turns a std::exception
    // during setup into a message and exit code 1.
    Scratch();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_db: %s\n", e.what());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
