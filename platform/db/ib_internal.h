// Internal to platform/db: the Firebird singletons, status handling, text codec,
// prepared statements and the state behind TIBCustomStatement.
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/ib_database.h"
#include "platform/db/ib_transaction.h"
#include "platform/db/ib_error.h"
#include "platform/db/ib_statement.h"
#include "platform/db/sql_params.h"

namespace ibx_detail {

// Process-wide and thread-safe (Firebird's own guarantee).
Firebird::IMaster* Master();
Firebird::IUtil* Util();
Firebird::IProvider* Provider();

// A status wrapper that throws EIBError from the generated interface calls, with the
// message text converted from the connection character set. One per thread.
class ThrowingStatus : public Firebird::BaseStatusWrapper<ThrowingStatus> {
 public:
  explicit ThrowingStatus(Firebird::IStatus* status) : BaseStatusWrapper(status) {}
  static void checkException(ThrowingStatus* status);
  bool win1252 = true;
};

// The calling thread's throwing status, set for the given connection text codec.
ThrowingStatus* Throwing(bool win1252);
// The calling thread's status for clean-up calls whose errors are ignored.
Firebird::CheckStatusWrapper* Quiet();

EIBError MakeError(const Firebird::IStatus* status, bool win1252);

std::string ToServer(std::string_view utf8, bool win1252);
std::string FromServer(std::string_view bytes, bool win1252);

constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;

// A result column as the server describes it, with the name the layer gives it.
struct Column {
  std::string name;  // unique: a repeated alias becomes NAME1, NAME2…
  unsigned type = 0;  // without the nullable bit
  int subType = 0;
  int scale = 0;
  unsigned length = 0;
  unsigned charSet = 0;
  unsigned offset = 0;
  unsigned nullOffset = 0;
  bool binary = false;  // OCTETS text or non-text blob: bytes never converted
};

// The declared type of a placeholder, and the type a value is sent with.
struct SlotType {
  unsigned type = 0;
  int subType = 0;
  int scale = 0;
  unsigned length = 0;
  unsigned charSet = 0;
  bool operator==(const SlotType&) const = default;
};

// Case-insensitive (ASCII) lookup of field names without allocating.
struct NoCaseHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const;
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return SameTextAscii(a, b); }
};

// A prepared statement of one connection. Frees its handles when destroyed.
class Prepared {
 public:
  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared();

  std::string key;  // the program's (UTF-8) SQL text, as the statement was given it
  // Its parameters, parsed once when first prepared: every statement of the same
  // text binds by position without parsing it again. Null for a text sent as it is.
  std::shared_ptr<const ParsedSql> parse;
  Firebird::IStatement* statement = nullptr;
  unsigned statementType = 0;  // isc_info_sql_stmt_*
  bool hasCursor = false;
  std::vector<SlotType> declared;  // one per placeholder
  std::vector<Column> columns;
  // Built once with the columns: every statement that takes this one from the
  // cache finds its fields by name and its blobs without going over them again.
  std::unordered_map<std::string, unsigned, NoCaseHash, NoCaseEqual> columnIndex;
  std::vector<unsigned> blobColumns;
  Firebird::IMessageMetadata* outMeta = nullptr;
  unsigned outLength = 0;
  unsigned stride = 0;  // outLength rounded up to 8

  // The input format of the last execution, reused while the values keep their types.
  Firebird::IMessageMetadata* inMeta = nullptr;  // as described by the server
  std::vector<SlotType> sent;
  Firebird::IMessageMetadata* inFormat = nullptr;
  std::vector<unsigned> inOffsets;
  std::vector<unsigned> inNullOffsets;
  std::vector<unsigned char> inBuffer;
};

// Idle prepared statements of one connection, keyed by the program's SQL text
// and whether it was parsed for parameters, most recent first.
class StatementCache {
 public:
  static constexpr std::size_t kMaxIdle = 64;
  std::unique_ptr<Prepared> Take(const std::string& key, bool parsed);
  void Put(std::unique_ptr<Prepared> prepared);
  void Clear() { idle_.clear(); }

 private:
  std::list<std::unique_ptr<Prepared>> idle_;
};

// Reaches the private parts of the public classes for the layer's own code.
class Access {
 public:
  static Firebird::IAttachment* Attachment(const TIBDatabase& db) { return db.attachment_; }
  static bool Win1252(const TIBDatabase& db) { return db.win1252_; }
  static std::chrono::milliseconds RequestTimeout(const TIBDatabase& db) { return db.requestTimeout_; }
  // Whether a request of `db` should be cut at once: its server is marked
  // unreachable and `db` is not probing it.
  static bool ServerUnreachable(const TIBDatabase& db);
  // The watchdog cut the connection of `db`.
  static void ConnectionCut(TIBDatabase& db);
  static StatementCache& Cache(TIBDatabase& db) { return *db.cache_; }
  static Firebird::ITransaction* Handle(const TIBTransaction& tr) { return tr.transaction_; }
  static void AddTransaction(TIBDatabase& db, TIBTransaction* tr);
  static void RemoveTransaction(TIBDatabase& db, TIBTransaction* tr);
  static void AddStatement(TIBDatabase& db, TIBCustomStatement* s);
  static void RemoveStatement(TIBDatabase& db, TIBCustomStatement* s);
  static void AddStatement(TIBTransaction& tr, TIBCustomStatement* s);
  static void RemoveStatement(TIBTransaction& tr, TIBCustomStatement* s);
  static StatementImpl& Impl(TIBCustomStatement& s) { return *s.impl_; }
};

// The state behind a TIBCustomStatement.
class StatementImpl {
 public:
  StatementImpl(TIBCustomStatement* owner, bool dataset) : owner(owner), dataset(dataset) {}
  ~StatementImpl();

  // --- links
  void LinkDatabase(TIBDatabase* db);
  void LinkTransaction(TIBTransaction* tr);
  void LinkCursorTransaction(TIBTransaction* tr);
  // Notifications from the linked objects.
  void DatabaseClosing(TIBDatabase* db);     // unprepare
  void DatabaseDestroyed(TIBDatabase* db);   // forget it
  void TransactionEnding(TIBTransaction* tr);   // close results read through it
  void TransactionDestroyed(TIBTransaction* tr);

  // --- text and parameters
  void SqlChanged(std::string text);
  void EnsureParsed();
  TParam* FindParam(std::string_view name);
  // The parameter of `list` named `name` (without regard to case), searched from
  // `hint`, which moves past it; nullptr when none is.
  static TParam* FindIn(const std::vector<std::unique_ptr<TParam>>& list, std::size_t& hint, std::string_view name);

  // --- preparing and running
  // Checks the links; `autoStart` connects the database and starts the transaction
  // (TIBQuery), otherwise they must be open and active (TIBSQL).
  TIBTransaction& Ready(bool autoStart);
  void EnsurePrepared(TIBTransaction& tr);
  void Unprepare();
  // Runs the prepared statement on tr: opens a cursor (fetching nothing), or executes
  // it into row 0 when it has outputs but no cursor (returns true then).
  bool Execute(TIBTransaction& tr, bool keepCursor);
  // Executes and makes the first row (if any) current, as Open and ExecQuery do;
  // on an error the results are closed and the error goes on.
  void ExecuteToFirstRow(TIBTransaction& tr);
  // Appends the next row of the cursor to the buffer (at row `rowCount`, or at 0 for
  // a single-row buffer); false at the end (the cursor is then closed).
  bool FetchRow();
  void CloseCursor();
  // Ends the results: closes the cursor, forgets the rows.
  void CloseResults();

  // --- rows and fields
  const unsigned char* CurrentRow() const {
    return (open && current >= 0 && static_cast<std::size_t>(current) < rowCount)
               ? RowAt(static_cast<std::size_t>(current))
               : nullptr;
  }
  unsigned char* RowAt(std::size_t r) const {
    return blocks[r >> rowShift].get() + (r & ((std::size_t{1} << rowShift) - 1)) * prepared->stride;
  }
  // The storage of row r, allocated when needed.
  unsigned char* RowSlot(std::size_t r);
  void CheckOpen() const {
    if (!open) ThrowNotOpen();
  }
  bool Win1252() const { return database != nullptr && Access::Win1252(*database); }
  const Column& ColumnAt(unsigned i) const { return prepared->columns[i]; }
  const std::string& BlobAt(const unsigned char* row, const Column& c) const;
  // The bytes of a blob value, asked of the server for one a forward-only
  // statement has not read yet (it stays unread).
  std::uint64_t BlobLength(const unsigned char* row, const Column& c) const;
  TField* FindField(std::string_view name);

  TIBCustomStatement* owner;
  bool dataset;  // TIBQuery: keeps every row; TIBSQL: one row at a time
  TIBDatabase* database = nullptr;
  TIBTransaction* transaction = nullptr;
  TIBTransaction* cursorTransaction = nullptr;  // results read through it
  bool paramCheck = true;

  std::string text;
  bool parsed = false;
  // The text's parameters (null for a text sent as it is): the prepared
  // statement's own when one of this text was idle on the connection.
  std::shared_ptr<const ParsedSql> parse;
  std::vector<std::unique_ptr<TParam>> params;
  std::size_t paramHint = 0;  // where FindParam looks first
  bool slotsFromServer = false;  // unparsed text: one anonymous parameter per "?"
  // What is prepared: the text with "?" for each parameter.
  const std::string& ServerText() const { return parse ? parse->sql : text; }
  // The parameter bound to placeholder i.
  const TParam& SlotParam(std::size_t i) const { return *params[parse ? parse->slots[i] : i]; }

  std::unique_ptr<Prepared> prepared;
  TIBDatabase* preparedOn = nullptr;
  std::vector<TField> fields;
  // The last names found, by where the caller keeps them: a reader that asks
  // for the same literal on every row finds it without hashing it again. An
  // entry is taken only when its column's name matches the one asked for.
  struct NameSeen {
    const char* data = nullptr;
    std::size_t size = 0;
    unsigned index = 0;
  };
  static constexpr std::size_t kNamesSeen = 32;
  NameSeen namesSeen[kNamesSeen];
  struct FieldTable {
    const void* owner;
    int variant;
    std::string prefix;
    std::vector<TField*> fields;
  };
  // A deque: a reader keeps its table's address while others add theirs.
  std::deque<FieldTable> fieldTables;  // dropped with the results and with `fields`

  bool open = false;  // results present
  Firebird::IResultSet* cursor = nullptr;
  // Rows live in fixed blocks: growing never moves them, and the blocks are kept
  // for the next execution.
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr std::size_t kKeptBlocks = 256;
  std::vector<std::unique_ptr<unsigned char[]>> blocks;
  std::size_t blockBytes = 0;
  unsigned rowShift = 0;  // a block holds 2^rowShift rows
  std::size_t rowCount = 0;
  // The blob values of the rows held: read with each row by a dataset; by a
  // forward-only statement when its field is first read (`blobsLeidos`: the
  // columns of the current row read so far, by offset).
  mutable std::deque<std::string> blobs;
  mutable std::vector<std::pair<unsigned, std::size_t>> blobsLeidos;
  bool blobsAlLeer = false;  // the current row's blobs are read when asked
  // The types and bytes of the last binding (what is sent is compared with it).
  std::vector<SlotType> bindTypes;
  std::vector<std::string_view> bindBytes;
  std::ptrdiff_t current = -1;
  bool bof = true;
  bool eof = true;

 private:
  void BuildFields();
  // Takes `prepared` (just prepared, or taken from the connection's idle ones)
  // for this statement's text: its parameters and fields.
  void Adopt();
  [[noreturn]] static void ThrowNotOpen();
  // Binds the parameters; true when a text is longer than the text placeholder
  // it is bound to (which the server would refuse with a truncation).
  bool BindInput(TIBTransaction& tr);
  void ReadBlobs(unsigned char* row, TIBTransaction& tr);
  std::string BlobFromServer(Firebird::ITransaction* tr, const ISC_QUAD& id, const Column& c) const;
  // The id of the current row's blob in column `c` that is still on the server.
  const ISC_QUAD* UnreadBlob(const unsigned char* row, const Column& c) const;
  ISC_QUAD BlobToServer(Firebird::ITransaction* tr, std::string_view bytes);
};

}  // namespace ibx_detail
