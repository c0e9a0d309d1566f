// The statement machinery shared by TIBQuery and TIBSQL: links, parameters, the
// prepared-statement cache, binding the input message and fetching rows.
#include "platform/db/ib_statement.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/db/ib_internal.h"
#include "platform/db/observador_sentencias.h"
#include "platform/db/request_watchdog.h"
#include "platform/rtl/call_memory.h"

namespace ibx_detail {

// ----------------------------------------------------------------- links

StatementImpl::~StatementImpl() {
  // The cursor goes before the prepared statement it came from, and that statement returns to its
  // connection's cache before the links are cut. The null links take the owner off the lists of
  // both objects, so neither is left with a pointer to it.
  CloseResults();
  Unprepare();
  LinkTransaction(nullptr);
  LinkDatabase(nullptr);
}

void StatementImpl::LinkDatabase(TIBDatabase* db) {
  if (db == database) return;
  // A prepared statement belongs to one connection, so it is given up while the old link still
  // stands; closing its cursor uses that link for the deadline.
  Unprepare();
  if (database != nullptr) Access::RemoveStatement(*database, owner);
  database = db;
  if (database != nullptr) Access::AddStatement(*database, owner);
}

void StatementImpl::LinkTransaction(TIBTransaction* tr) {
  if (tr == transaction) return;
  // Only the results depend on the transaction. The prepared statement stays and can run in the
  // next one.
  CloseResults();
  if (transaction != nullptr) Access::RemoveStatement(*transaction, owner);
  transaction = tr;
  if (transaction != nullptr) Access::AddStatement(*transaction, owner);
}

// Tracks the transaction the current results came from. It can differ from the assigned one,
// because Ready falls back on the database's default transaction without assigning it.
void StatementImpl::LinkCursorTransaction(TIBTransaction* tr) {
  if (tr == cursorTransaction) return;
  if (cursorTransaction != nullptr) Access::RemoveStatement(*cursorTransaction, owner);
  cursorTransaction = tr;
  if (cursorTransaction != nullptr) Access::AddStatement(*cursorTransaction, owner);
}

void StatementImpl::DatabaseClosing(TIBDatabase* db) {
  if (db == database || db == preparedOn) Unprepare();
}

void StatementImpl::DatabaseDestroyed(TIBDatabase* db) {
  if (db == preparedOn) Unprepare();
  if (db == database) database = nullptr;  // the database forgets its list itself
}

void StatementImpl::TransactionEnding(TIBTransaction* tr) {
  // The end of some other transaction leaves the results alone, even when it is the assigned one.
  if (tr == cursorTransaction) CloseResults();
}

void StatementImpl::TransactionDestroyed(TIBTransaction* tr) {
  if (tr == cursorTransaction) CloseResults();
  if (tr == transaction) LinkTransaction(nullptr);
}

// ------------------------------------------------------ text and parameters

void StatementImpl::SqlChanged(std::string newText) {
  // The same text again (a list's insert, once a row) keeps its parse and its
  // preparation: a new parse would carry every named value over as it is.
  if (parsed && !slotsFromServer && newText == text &&
      std::all_of(params.begin(), params.end(), [](const auto& p) { return !p->name_.empty(); })) {
    // Results close as with any other change of text. Unnamed or server-made parameters never
    // reach this shortcut, because a new parse would replace them with fresh ones.
    CloseResults();
    return;
  }
  Unprepare();
  text = std::move(newText);
  // Parsing waits until parameters or a preparation are asked for. The old params stay in place
  // until then, so that EnsureParsed can carry their values over.
  parsed = false;
}

void StatementImpl::EnsureParsed() {
  if (parsed) return;
  // The old list is set aside as the source of values while a new one is built. The parse comes
  // from an idle prepared statement when there is one, otherwise from the text itself; with
  // ParamCheck off or a PSQL text there is none.
  std::vector<std::unique_ptr<TParam>> old = std::move(params);
  params.clear();
  parse.reset();
  // A text prepared before on this connection is parsed already: its idle
  // prepared statement is taken now, with its parse.
  if (paramCheck && !prepared && database != nullptr && database->Connected()) {
    prepared = Access::Cache(*database).Take(text, true);
    if (prepared) parse = prepared->parse;
  }
  if (!parse && paramCheck && !IsPsqlText(text)) parse = std::make_shared<const ParsedSql>(ParseSqlParams(text));
  if (parse) {
    std::size_t oldHint = 0;
    params.reserve(parse->names.size());
    for (const std::string& name : parse->names) {
      auto param = std::unique_ptr<TParam>(new TParam(name));
      // Values carry over to a parameter of the same name (as Delphi's queries do).
      if (TParam* from = param->name_.empty() ? nullptr : FindIn(old, oldHint, param->name_);
          from != nullptr && from->name_ == param->name_) {
        param->kind_ = from->kind_;
        param->int_ = from->int_;
        param->double_ = from->double_;
        param->text_ = std::move(from->text_);
        param->ref_ = from->ref_;
      }
      params.push_back(std::move(param));
    }
    slotsFromServer = false;
  } else {
    slotsFromServer = true;  // parameters made when prepared, one per "?"
  }
  parsed = true;
  // EnsurePrepared returns early when a prepared statement is present, so one taken from the cache
  // above must get its parameters checked and its fields built here.
  if (prepared) Adopt();
}

TParam* StatementImpl::FindIn(const std::vector<std::unique_ptr<TParam>>& list, std::size_t& hint,
                              std::string_view name) {
  // From the one after the last found: parameters are mostly bound in order, so
  // a list of hundreds costs one comparison each.
  const std::size_t n = list.size();
  // The search goes once round the list from the hint: with 5 entries and hint 3 it visits 3, 4,
  // 0, 1, 2. A hint of 5, left by a match on the last entry, wraps to 0, and the modulo also keeps
  // a hint from an earlier, longer list in range. An empty list never reaches the modulo.
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (hint + k) % n;
    const TParam* p = list[i].get();
    if (p != nullptr && !p->name_.empty() && SameTextAscii(p->name_, name)) {
      hint = i + 1;
      return list[i].get();
    }
  }
  return nullptr;
}

TParam* StatementImpl::FindParam(std::string_view name) {
  // Parameters can be looked up and given values before anything is prepared, as long as the text
  // itself can be parsed.
  EnsureParsed();
  return FindIn(params, paramHint, name);
}

// -------------------------------------------------------- preparing

TIBTransaction& StatementImpl::Ready(bool autoStart) {
  // The database is settled before the transaction, which needs a connection to start on. With
  // autoStart false nothing is opened or started, and the first unmet condition throws.
  if (database == nullptr) throw EIBError("Database not assigned");
  if (!database->Connected()) {
    if (!autoStart) throw EIBError("Database not open");
    database->Open();
  }
  // An assigned transaction wins over the database's default. The default is looked up on each
  // call and not stored in the link.
  TIBTransaction* tr = transaction != nullptr ? transaction : database->DefaultTransaction();
  if (tr == nullptr) throw EIBError("Transaction not assigned");
  if (!tr->InTransaction()) {
    if (!autoStart) throw EIBError("Transaction not active");
    tr->StartTransaction();
  }
  return *tr;
}

namespace {

std::unique_ptr<Prepared> PrepareOnServer(Firebird::IAttachment* att, Firebird::ITransaction* tr,
                                          const std::string& key, std::shared_ptr<const ParsedSql> parse,
                                          bool win1252) {
  auto* st = Throwing(win1252);
  auto p = std::make_unique<Prepared>();
  p->key = key;
  p->parse = std::move(parse);
  // The server gets the parsed SQL when there is a parse, while key keeps the text as written,
  // which is what the cache is asked for.
  const std::string sql = ToServer(p->parse ? p->parse->sql : key, win1252);
  // Asking for the metadata along with the preparation spares separate trips to the server for the
  // descriptions read below.
  p->statement = att->prepare(st, tr, static_cast<unsigned>(sql.size()), sql.c_str(), 3,
                              Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  p->statementType = p->statement->getType(st);
  p->hasCursor = (p->statement->getFlags(st) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;

  p->inMeta = p->statement->getInputMetadata(st);
  const unsigned inCount = p->inMeta->getCount(st);
  p->declared.reserve(inCount);
  for (unsigned i = 0; i < inCount; ++i) {
    // The low bit of a Firebird type code only says that nulls are allowed: 497 is SQL_LONG (496)
    // with nulls. Without it, types compare directly with the constants.
    p->declared.push_back(SlotType{p->inMeta->getType(st, i) & ~1u, p->inMeta->getSubType(st, i),
                                   p->inMeta->getScale(st, i), p->inMeta->getLength(st, i),
                                   p->inMeta->getCharSet(st, i)});
  }

  p->outMeta = p->statement->getOutputMetadata(st);
  const unsigned outCount = p->outMeta->getCount(st);
  p->columns.reserve(outCount);
  for (unsigned i = 0; i < outCount; ++i) {
    Column c;
    c.type = p->outMeta->getType(st, i) & ~1u;
    c.subType = p->outMeta->getSubType(st, i);
    c.scale = p->outMeta->getScale(st, i);
    c.length = p->outMeta->getLength(st, i);
    c.charSet = p->outMeta->getCharSet(st, i);
    c.offset = p->outMeta->getOffset(st, i);
    c.nullOffset = p->outMeta->getNullOffset(st, i);
    // Blob subtype 1 is text. Any other subtype, and fixed or varying text in the octets set, is
    // plain bytes with no character set to convert from.
    c.binary = (c.type == SQL_BLOB && c.subType != 1) ||
               ((c.type == SQL_TEXT || c.type == SQL_VARYING) && c.charSet == kCharsetOctets);
    // The first column keeps a repeated name; later ones become NAME1, NAME2…
    const std::string alias = FromServer(p->outMeta->getAlias(st, i), win1252);
    std::string name = alias;
    auto taken = [&](const std::string& n) {
      return std::any_of(p->columns.begin(), p->columns.end(),
                         [&](const Column& other) { return SameTextAscii(other.name, n); });
    };
    // The number is raised until the name is free, counting names made up earlier: ID, ID, ID1
    // becomes ID, ID1, ID11, because the second column already took ID1. Names are therefore
    // unique when they enter columnIndex.
    for (int k = 1; taken(name); ++k) name = alias + std::to_string(k);
    c.name = std::move(name);
    if (c.type == SQL_BLOB) p->blobColumns.push_back(i);
    // Must come before the move below, which empties c.name.
    p->columnIndex.emplace(c.name, i);
    p->columns.push_back(std::move(c));
  }
  p->outLength = p->outMeta->getMessageLength(st);
  // Rounds the row length up to a multiple of 8, so 13 bytes take 16 and rows in a block keep
  // their alignment. The minimum of 8 matters for statements without outputs: a stride of 0 would
  // keep the loop in RowSlot from ending.
  p->stride = std::max(8u, (p->outLength + 7u) & ~7u);
  return p;
}

}  // namespace

namespace {
// Counters shared by all statements and threads. Relaxed order is enough, since no other data is
// published through them.
std::atomic<std::uint64_t> gSentencias{0};
std::atomic<std::uint64_t> gPreparadas{0};
std::atomic<std::uint64_t> gBlobs{0};
// A null observer means that nobody is told.
std::atomic<TObservadorSentencias> gObservador{nullptr};
std::atomic<TObservadorBlobs> gObservadorBlobs{nullptr};
}  // namespace


void StatementImpl::EnsurePrepared(TIBTransaction& tr) {
  EnsureParsed();
  // Checked after EnsureParsed, which may have just taken a prepared statement from the cache.
  if (prepared) return;
  if (database == nullptr || !database->Connected()) throw EIBError("Database not open");
  // The cache is asked again because EnsureParsed looks there only for texts it has yet to parse,
  // and only when connected. A statement unprepared since its parse, or a text without a parse,
  // finds its idle statement here.
  prepared = Access::Cache(*database).Take(text, parse != nullptr);
  if (!prepared) {
    RequestDeadline deadline(database);
    // Counts real preparations on the server; statements reused from the cache are left out.
    gPreparadas.fetch_add(1, std::memory_order_relaxed);
    prepared = PrepareOnServer(Access::Attachment(*database), Access::Handle(tr), text, parse, Win1252());
  }
  Adopt();
}

void StatementImpl::Adopt() {
  // Set before the count check, because Unprepare uses it to find the cache that takes the
  // statement back.
  preparedOn = database;
  const std::size_t expected = prepared->declared.size();
  if (slotsFromServer) {
    // Unnamed parameters are made anew at every adoption, so their values must be set after
    // preparing; earlier ones are lost.
    params.clear();
    for (std::size_t i = 0; i < expected; ++i) params.push_back(std::unique_ptr<TParam>(new TParam(std::string())));
  } else if (parse->slots.size() != expected) {
    const std::size_t found = parse->slots.size();
    Unprepare();
    throw EIBError("The SQL text has " + std::to_string(found) + " parameters but the server expects " +
                   std::to_string(expected));
  }
  BuildFields();
}

void StatementImpl::BuildFields() {
  // The remembered names hold indexes into fields and the field tables hold pointers to its
  // elements, so both are emptied whenever the list is rebuilt.
  fields.clear();
  std::fill(std::begin(namesSeen), std::end(namesSeen), NameSeen{});
  fieldTables.clear();
  fields.reserve(prepared->columns.size());
  for (unsigned i = 0; i < prepared->columns.size(); ++i) fields.push_back(TField(this, i));
}

void StatementImpl::Unprepare() {
  // The cursor must be closed before the statement goes to the cache, where another user may take
  // it. The parse and the parameters stay, so named values survive until the next preparation.
  CloseResults();
  fields.clear();
  std::fill(std::begin(namesSeen), std::end(namesSeen), NameSeen{});
  if (prepared) {
    // The statement is worth keeping only while its connection lives; otherwise the reset below
    // destroys it.
    if (preparedOn != nullptr && preparedOn->Connected())
      Access::Cache(*preparedOn).Put(std::move(prepared));
    prepared.reset();
  }
  preparedOn = nullptr;
}

// -------------------------------------------------------- running

namespace {

// VARCHAR lengths sent for text values bound to non-text placeholders, rounded up so
// that the input format is reused while later texts stay within the same size.
constexpr unsigned kMaxVarchar = 32765;

// Doubles from 32 until the text fits: 20 bytes give 32, 100 give 128, and 20000 reach 32768,
// which is cut to 32765. BindInput has already refused anything longer than that.
unsigned VaryingLength(std::size_t bytes) {
  unsigned length = 32;
  while (length < bytes) length *= 2;
  return std::min(length, kMaxVarchar);
}

bool IsTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

template <typename T>
void Put(unsigned char* at, T value) {
  // Copying bytes puts no demand on the alignment of the target or on the type of the buffer.
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

// Works in three passes: it picks the type to send for each slot from the kind of its value,
// rebuilds the input format if those types changed, then writes the values. The result is true
// when some text is longer than the text column it is bound to, which Execute uses to answer a
// select by itself.
bool StatementImpl::BindInput(TIBTransaction& tr) {
  Prepared& p = *prepared;
  const std::size_t n = p.declared.size();
  if (n == 0) return false;
  bool masLargo = false;
  const bool w = Win1252();
  auto* st = Throwing(w);

  // The bytes of text and blob values: converted once, or the value's own.
  // Only a value that needs converting makes the list of converted texts; the
  // others are kept from one execution to the next.
  std::vector<std::string> converted;
  std::vector<std::string_view>& bytes = bindBytes;
  std::vector<SlotType>& types = bindTypes;
  bytes.assign(n, std::string_view());
  types.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TParam& v = SlotParam(i);
    const SlotType& d = p.declared[i];
    SlotType& t = types[i];
    switch (v.kind_) {
      // A null has no value to take a type from, so it keeps the declared one.
      case TParam::Kind::kNull: t = d; break;
      // Values go in their own type with scale 0 and the server converts them: 5 for a column with
      // two decimals is sent as 5, not as 500.
      case TParam::Kind::kInteger: t = {SQL_LONG, 0, 0, 4, 0}; break;
      case TParam::Kind::kInt64: t = {SQL_INT64, 0, 0, 8, 0}; break;
      case TParam::Kind::kDouble: t = {SQL_DOUBLE, 0, 0, 8, 0}; break;
      case TParam::Kind::kFloat: t = {SQL_FLOAT, 0, 0, 4, 0}; break;
      case TParam::Kind::kDate: t = {SQL_TYPE_DATE, 0, 0, 4, 0}; break;
      case TParam::Kind::kTime: t = {SQL_TYPE_TIME, 0, 0, 4, 0}; break;
      case TParam::Kind::kDateTime: t = {SQL_TIMESTAMP, 0, 0, 8, 0}; break;
      case TParam::Kind::kBoolean: t = {SQL_BOOLEAN, 0, 0, 1, 0}; break;
      case TParam::Kind::kString:
      case TParam::Kind::kMemo:
      case TParam::Kind::kBlob: {
        // Text goes to the connection's character set unless the value or the target
        // is binary.
        const bool targetText = (d.type == SQL_BLOB && d.subType == 1) ||
                                (IsTextType(d.type) && d.charSet != kCharsetOctets) ||
                                (d.type != SQL_BLOB && !IsTextType(d.type));
        const bool convert = v.kind_ != TParam::Kind::kBlob && targetText;
        if (convert) {
          // Sized for all slots at once, because bytes keeps views into these strings; growing the
          // list value by value could move them.
          if (converted.empty()) converted.resize(n);
          converted[i] = ToServer(v.Bytes(), w);
        }
        bytes[i] = convert ? std::string_view(converted[i]) : v.Bytes();
        if (d.type == SQL_BLOB) {
          // The 8 bytes are the blob's id. Its contents are sent separately when the values are
          // written.
          t = {SQL_BLOB, d.subType, 0, 8, d.charSet};
        } else {
          // Blanks past a text target's size are cut, as the server cuts them on
          // assignment: a code padded past its column is that code.
          if (IsTextType(d.type) && bytes[i].size() > d.length &&
              bytes[i].find_last_not_of(' ') + 1 <= d.length)
            bytes[i] = bytes[i].substr(0, d.length);
          // The limit applies to what is left after cutting blanks. Blob targets took the branch
          // above and have no such limit.
          if (bytes[i].size() > kMaxVarchar) {
            throw EIBError("Parameter " + (v.name_.empty() ? std::to_string(i + 1) : v.name_) + ": " +
                           std::to_string(bytes[i].size()) + " bytes do not fit a non-blob column");
          }
          // A text target keeps its declared size (one format for every execution);
          // a longer value goes whole, and the server reports the truncation.
          const std::size_t size = bytes[i].size();
          if (IsTextType(d.type) && size > d.length) masLargo = true;
          // For a text column of 10 bytes, a value of 4 is declared as 10 and one of 12 as 12,
          // with masLargo set. For an integer target the same 4 bytes are declared as 32.
          const unsigned length = !IsTextType(d.type) ? VaryingLength(size)
                                  : size <= d.length  ? d.length
                                                      : static_cast<unsigned>(size);
          t = {SQL_VARYING, 0, 0, length, IsTextType(d.type) ? d.charSet : kCharsetNone};
        }
        break;
      }
    }
  }

  // The format, its offsets and the buffer live in the prepared statement, so they are reused
  // while the types stay the same, even after a stay in the cache.
  if (p.inFormat == nullptr || types != p.sent) {
    Firebird::IMetadataBuilder* builder = p.inMeta->getBuilder(st);
    try {
      for (unsigned i = 0; i < n; ++i) {
        const SlotType& t = types[i];
        builder->setType(st, i, t.type);
        builder->setSubType(st, i, t.subType);
        builder->setLength(st, i, t.length);
        builder->setCharSet(st, i, t.charSet);
        builder->setScale(st, i, t.scale);
      }
      Firebird::IMessageMetadata* format = builder->getMetadata(st);
      builder->release();
      // Cleared so that the handler below does not release it a second time.
      builder = nullptr;
      // The old format is given up only once the new one exists, so a failed build leaves the
      // previous format with its own offsets and buffer.
      if (p.inFormat != nullptr) p.inFormat->release();
      p.inFormat = format;
    } catch (...) {
      if (builder != nullptr) builder->release();
      throw;
    }
    p.inOffsets.resize(n);
    p.inNullOffsets.resize(n);
    for (unsigned i = 0; i < n; ++i) {
      p.inOffsets[i] = p.inFormat->getOffset(st, i);
      p.inNullOffsets[i] = p.inFormat->getNullOffset(st, i);
    }
    p.inBuffer.assign(p.inFormat->getMessageLength(st), 0);
    p.sent = types;
  }

  unsigned char* buffer = p.inBuffer.data();
  Firebird::ITransaction* handle = Access::Handle(tr);
  for (std::size_t i = 0; i < n; ++i) {
    const TParam& v = SlotParam(i);
    unsigned char* at = buffer + p.inOffsets[i];
    // The indicator is -1 for null and 0 for a value. It is written on every execution because the
    // buffer still holds the previous one; the stale value bytes of a null are ignored.
    const short null = v.kind_ == TParam::Kind::kNull ? -1 : 0;
    std::memcpy(buffer + p.inNullOffsets[i], &null, sizeof null);
    switch (v.kind_) {
      case TParam::Kind::kNull: break;
      case TParam::Kind::kInteger: Put(at, static_cast<std::int32_t>(v.int_)); break;
      case TParam::Kind::kInt64: Put(at, static_cast<std::int64_t>(v.int_)); break;
      case TParam::Kind::kDouble: Put(at, v.double_); break;
      case TParam::Kind::kFloat: Put(at, static_cast<float>(v.double_)); break;
      case TParam::Kind::kDate: Put(at, static_cast<ISC_DATE>(ToFirebirdDate(v.double_))); break;
      case TParam::Kind::kTime: Put(at, static_cast<ISC_TIME>(ToFirebirdTime(v.double_))); break;
      case TParam::Kind::kDateTime: {
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ToFirebirdDate(v.double_);
        ts.timestamp_time = ToFirebirdTime(v.double_);
        Put(at, ts);
        break;
      }
      case TParam::Kind::kBoolean: Put(at, static_cast<FB_BOOLEAN>(v.int_ != 0 ? 1 : 0)); break;
      case TParam::Kind::kString:
      case TParam::Kind::kMemo:
      case TParam::Kind::kBlob:
        if (types[i].type == SQL_BLOB) {
          // The blob is created in the transaction that will run the statement, before it runs,
          // and the message carries only its id.
          Put(at, BlobToServer(handle, bytes[i]));
        } else {
          const auto length = static_cast<std::uint16_t>(bytes[i].size());
          // A varying text is a two-byte length followed by its bytes, with no terminator. The
          // length fits in 16 bits because longer texts were refused in the first pass.
          Put(at, length);
          std::memcpy(at + 2, bytes[i].data(), length);
        }
        break;
    }
  }
  return masLargo;
}

void StatementImpl::ExecuteToFirstRow(TIBTransaction& tr) {
  try {
    Execute(tr, true);
    // Set only after Execute succeeds. The fetch may find no cursor when Execute answered the
    // lookup itself; the result is then open and empty.
    open = true;
    if (prepared->hasCursor) FetchRow();
  } catch (...) {
    CloseResults();
    throw;
  }
  // Either a first row was fetched or a procedure left its outputs in slot 0; otherwise there is
  // no current row.
  current = rowCount > 0 ? 0 : -1;
  bof = true;
  eof = rowCount == 0;
}


// Takes one of three ways: a cursor whose rows are fetched later, a single row of outputs stored
// at once, or no output. It returns true only for the row of outputs. Callers prepare the
// statement first.
bool StatementImpl::Execute(TIBTransaction& tr, bool keepCursor) {
  gSentencias.fetch_add(1, std::memory_order_relaxed);
  call_memory::Check();  // a call that grew past its memory runs nothing more
  // Started before the binding, since that step may already send blobs to the server.
  RequestDeadline deadline(database);
  const bool masLargo = BindInput(tr);
  // A statement in use has been taken out of the cache, so emptying the cache for DDL leaves p
  // valid.
  Prepared& p = *prepared;
  // Idle prepared statements keep their tables in use, which would block this DDL.
  if (p.statementType == isc_info_sql_stmt_ddl) Access::Cache(*database).Clear();
  auto* st = Throwing(Win1252());
  Firebird::ITransaction* handle = Access::Handle(tr);
  Firebird::IMessageMetadata* inFormat = p.declared.empty() ? nullptr : p.inFormat;
  void* inBuffer = p.declared.empty() ? nullptr : p.inBuffer.data();
  rowCount = 0;
  blobs.clear();
  blobsLeidos.clear();
  blobsAlLeer = false;
  // Called just before each request to the server, so a lookup answered here is not reported
  // although gSentencias has counted it. The text is converted only if there is an observer, and
  // the observer is loaded once so that the test and the call see the same one.
  const auto enviada = [&] {
    if (const TObservadorSentencias observador = gObservador.load(std::memory_order_relaxed))
      observador({database->DatabaseName(), ToServer(ServerText(), Win1252()), inFormat,
                  static_cast<const unsigned char*>(inBuffer), this});
  };
  if (p.hasCursor) {
    // A lookup by a text longer than the column it meets finds nothing: no value
    // of that column can equal it. It is answered without the server, which
    // would refuse the value.
    if (masLargo &&
        (p.statementType == isc_info_sql_stmt_select || p.statementType == isc_info_sql_stmt_select_for_upd))
      return false;
    enviada();
    // Opened without flags, the cursor only goes forward; moving back in a dataset is served from
    // the buffered rows.
    cursor = p.statement->openCursor(st, handle, inFormat, inBuffer, p.outMeta, 0);
    LinkCursorTransaction(&tr);
    // ExecSQL on a statement with a cursor opens it and closes it at once, reading no rows.
    if (!keepCursor) CloseCursor();
    return false;
  }
  if (!p.columns.empty()) {
    // Outputs go to the same buffer as fetched rows, so fields read both in the same way.
    unsigned char* row = RowSlot(0);
    enviada();
    p.statement->execute(st, handle, inFormat, inBuffer, p.outMeta, row);
    LinkCursorTransaction(&tr);
    // The blobs of an output row are read at once for both kinds of statement. blobsAlLeer is
    // still false, so BlobAt takes the stored index and not an id.
    ReadBlobs(row, tr);
    // Set last, so a blob that cannot be read leaves no half-finished row to be seen.
    rowCount = 1;
    return true;
  }
  enviada();
  p.statement->execute(st, handle, inFormat, inBuffer, nullptr, nullptr);
  return false;
}

bool StatementImpl::FetchRow() {
  // There is no cursor once the rows have run out or when the lookup was answered without the
  // server, so asking again just returns false.
  if (cursor == nullptr) return false;
  if (!dataset) {
    // A forward-only statement reuses slot 0, and the contents of the previous row's blobs go with
    // it; references obtained from BlobAt do not outlast the move.
    rowCount = 0;
    blobs.clear();
    blobsLeidos.clear();
  }
  // The row is counted only after it has arrived, so the end of the data leaves the count and the
  // earlier rows as they were.
  const std::size_t slot = rowCount;
  unsigned char* row = RowSlot(slot);
  RequestDeadline deadline(database);
  const int result = cursor->fetchNext(Throwing(Win1252()), row);
  // A dataset may come back to a row after its transaction: it reads the row's
  // blobs now. A forward-only statement reads those of its one row when asked.
  blobsAlLeer = !dataset;
  if (result == Firebird::IStatus::RESULT_OK && dataset) ReadBlobs(row, *cursorTransaction);
  if (result != Firebird::IStatus::RESULT_OK) {
    CloseCursor();  // frees the server's cursor at once
    return false;
  }
  rowCount = slot + 1;
  return true;
}

unsigned char* StatementImpl::RowSlot(std::size_t r) {
  // A block holds a power of two of rows, so that finding a row is a shift.
  const std::size_t stride = prepared->stride;
  // Finds the largest shift that fits. With a stride of 24 and a limit of 1000, say, 24 << 5 is
  // 768 and 24 << 6 is 1536, so a block holds 32 rows and row 40 lies in block 40 >> 5 = 1. A row
  // larger than the limit gets a block of its own.
  unsigned shift = 0;
  while ((stride << (shift + 1)) <= kBlockBytes) ++shift;
  const std::size_t bytes = stride << shift;
  // Blocks kept from a statement with another row size are useless. The stride cannot change while
  // results are open, so no row in use is dropped.
  if (bytes != blockBytes) {
    blocks.clear();
    blockBytes = bytes;
  }
  // More rows add blocks without moving the existing ones, so pointers to earlier rows stay valid.
  rowShift = shift;
  while (blocks.size() <= (r >> rowShift)) blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(blockBytes));
  return RowAt(r);
}

void StatementImpl::CloseCursor() {
  if (cursor == nullptr) return;
  // Closing happens in destructors and exception handlers, so errors are recorded in this status
  // and not thrown.
  auto* quiet = Quiet();
  RequestDeadline deadline(database);
  cursor->close(quiet);
  // A successful close also releases the object; after a failed one the reference is still held
  // here.
  if (quiet->getState() & Firebird::IStatus::STATE_ERRORS) cursor->release();
  cursor = nullptr;
}

void StatementImpl::CloseResults() {
  CloseCursor();
  open = false;
  // A few blocks are kept for the next execution, while the rest of a large result gives its
  // memory back.
  if (blocks.size() > kKeptBlocks) blocks.resize(kKeptBlocks);
  rowCount = 0;
  blobs.clear();
  blobsLeidos.clear();
  blobsAlLeer = false;
  fieldTables.clear();
  current = -1;
  // Both ends true is the state of having no row. Calling this on closed results leaves them as
  // they are.
  bof = true;
  eof = true;
  // Comes after the cursor is closed, since the cursor still runs in that transaction.
  LinkCursorTransaction(nullptr);
}

// -------------------------------------------------------- blobs

void StatementImpl::ReadBlobs(unsigned char* row, TIBTransaction& tr) {
  for (const unsigned i : prepared->blobColumns) {
    const Column& c = prepared->columns[i];
    short null;
    std::memcpy(&null, row + c.nullOffset, sizeof null);
    // A null blob gets no entry in blobs, and its bytes in the row stay as they came.
    if (null != 0) continue;
    ISC_QUAD id;
    std::memcpy(&id, row + c.offset, sizeof id);
    // The index is taken before the push, so it is the new entry's own. With two non-null blobs in
    // each row, the second row gets 2 and 3.
    const std::uint64_t index = blobs.size();
    blobs.push_back(BlobFromServer(Access::Handle(tr), id, c));
    std::memcpy(row + c.offset, &index, sizeof index);  // the id is replaced by its contents
  }
}

const ISC_QUAD* StatementImpl::UnreadBlob(const unsigned char* row, const Column& c) const {
  // Dataset rows and output rows hold indexes by now, not ids, so there is nothing left to read.
  if (!blobsAlLeer) return nullptr;
  for (const auto& leido : blobsLeidos)
    if (leido.first == c.offset) return nullptr;
  // Points into the row buffer, so it holds until the next fetch overwrites the slot.
  return reinterpret_cast<const ISC_QUAD*>(row + c.offset);
}

const std::string& StatementImpl::BlobAt(const unsigned char* row, const Column& c) const {
  // One row is held at a time here, so the column's offset is enough to tell which blob was read.
  // The row keeps the server's id, and blobsLeidos remembers where the contents went.
  if (blobsAlLeer) {
    for (const auto& [offset, indice] : blobsLeidos)
      if (offset == c.offset) return blobs[indice];
    ISC_QUAD id;
    std::memcpy(&id, row + c.offset, sizeof id);
    blobs.push_back(BlobFromServer(Access::Handle(*cursorTransaction), id, c));
    // Noted only after the read succeeded, so a failed one is tried again at the next request.
    blobsLeidos.emplace_back(c.offset, blobs.size() - 1);
    return blobs.back();
  }
  // The field must not be null: ReadBlobs wrote no index for a null.
  std::uint64_t index;
  std::memcpy(&index, row + c.offset, sizeof index);
  return blobs[index];
}

namespace {

// The blob's total length, from the server's description of it.
std::uint64_t TotalLength(Firebird::IBlob* blob, ThrowingStatus* st) {
  const unsigned char items[] = {isc_info_blob_total_length};
  unsigned char info[32] = {};
  blob->getInfo(st, sizeof items, items, sizeof info, info);
  if (info[0] != isc_info_blob_total_length) throw EIBError("The server gave no length of a blob");
  // The answer is a tag, a two-byte length and the number, low byte first. After the tag, 4, 0,
  // 0x10, 0x27, 0, 0 means four bytes holding 0x2710, or 10000.
  const unsigned length = info[1] | static_cast<unsigned>(info[2]) << 8;
  std::uint64_t total = 0;
  // Stopping at 8 bytes keeps the shift within 64 bits and the reads within info.
  for (unsigned i = 0; i < length && i < 8; ++i) total |= static_cast<std::uint64_t>(info[3 + i]) << (8 * i);
  return total;
}

// Runs `work` on the blob `id` opened for reading, closing it after.
template <class Work>
auto WithBlob(TIBDatabase& database, Firebird::ITransaction* tr, const ISC_QUAD& id, ThrowingStatus* st, Work&& work) {
  // A copy, because openBlob takes a pointer it could write through.
  ISC_QUAD blobId = id;
  Firebird::IBlob* blob = Access::Attachment(database)->openBlob(st, tr, &blobId, 0, nullptr);
  try {
    auto result = work(blob);
    blob->close(st);
    return result;
  } catch (...) {
    // A quiet close lets the exception already under way reach the caller, not a second one from
    // closing.
    auto* quiet = Quiet();
    blob->close(quiet);
    if (quiet->getState() & Firebird::IStatus::STATE_ERRORS) blob->release();
    throw;
  }
}

}  // namespace

std::uint64_t StatementImpl::BlobLength(const unsigned char* row, const Column& c) const {
  const ISC_QUAD* id = UnreadBlob(row, c);
  // Contents already held answer by their size, with no request.
  if (id == nullptr) return BlobAt(row, c).size();
  auto* st = Throwing(Win1252());
  RequestDeadline deadline(database);
  // Asks the server for the length alone, so the size of a large blob is known without fetching
  // it.
  return WithBlob(*database, Access::Handle(*cursorTransaction), *id, st,
                  [&](Firebird::IBlob* blob) { return TotalLength(blob, st); });
}

std::string StatementImpl::BlobFromServer(Firebird::ITransaction* tr, const ISC_QUAD& id, const Column& c) const {
  // Counts reads of contents; a request for a length alone is not included.
  gBlobs.fetch_add(1, std::memory_order_relaxed);
  // The observer gets the column's number, worked out from the address of c, so c must be an
  // element of prepared->columns and not a copy.
  if (const TObservadorBlobs observador = gObservadorBlobs.load(std::memory_order_relaxed))
    observador({this, static_cast<unsigned>(&c - prepared->columns.data())});
  auto* st = Throwing(Win1252());
  RequestDeadline deadline(database);
  return WithBlob(*database, tr, id, st, [&](Firebird::IBlob* blob) {
    // Segments land on the stack and the value takes only the bytes that came:
    // a small blob holds a small string, never a block of the segments' size.
    constexpr unsigned kChunk = 65535;
    char segment[kChunk];
    std::string out;
    for (bool first = true;; first = false) {
      unsigned got = 0;
      const int result = blob->getSegment(st, kChunk, segment, &got);
      // A blob longer than one read: its bytes are held once, at their length.
      if (first && got == kChunk) out.reserve(static_cast<std::size_t>(TotalLength(blob, st)));
      out.append(segment, got);
      // A segment cut short by the buffer also gives a result other than OK, so only
      // RESULT_NO_DATA ends the loop. Then got is 0 and the append before it added nothing.
      if (result == Firebird::IStatus::RESULT_NO_DATA) break;
    }
    return out;
  });
}

ISC_QUAD StatementImpl::BlobToServer(Firebird::ITransaction* tr, std::string_view bytes) {
  auto* st = Throwing(Win1252());
  RequestDeadline deadline(database);
  ISC_QUAD id;
  Firebird::IBlob* blob = Access::Attachment(*database)->createBlob(st, tr, &id, 0, nullptr);
  try {
    constexpr std::size_t kChunk = 32768;
    // 70000 bytes go as 32768, 32768 and 4464. Empty input writes no segment and yields an empty
    // blob, which is not a null.
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
      const std::size_t n = std::min(kChunk, bytes.size() - at);
      blob->putSegment(st, static_cast<unsigned>(n), bytes.data() + at);
    }
    blob->close(st);
  } catch (...) {
    auto* quiet = Quiet();
    // Cancelling discards the partly written blob, whereas closing would have completed it.
    blob->cancel(quiet);
    if (quiet->getState() & Firebird::IStatus::STATE_ERRORS) blob->release();
    throw;
  }
  return id;
}

// -------------------------------------------------------- fields

void StatementImpl::ThrowNotOpen() { throw EIBError("Dataset not open"); }

TField* StatementImpl::FindField(std::string_view name) {
  // Closed results give null here; FieldByName checks first and throws.
  if (!open) return nullptr;
  const auto where = reinterpret_cast<std::uintptr_t>(name.data());
  // A literal keeps its address, so the same lookup in a loop over rows finds its entry without
  // searching columnIndex. Two names falling on one entry only replace each other there and cost a
  // normal lookup.
  NameSeen& seen = namesSeen[((where >> 3) ^ (where >> 9) ^ name.size()) % kNamesSeen];
  // The same place may hold another name by now: the column's own name decides.
  if (seen.data == name.data() && seen.size == name.size() && seen.index < fields.size() &&
      SameTextAscii(prepared->columns[seen.index].name, name))
    return &fields[seen.index];
  const auto it = prepared->columnIndex.find(name);
  if (it == prepared->columnIndex.end()) return nullptr;
  seen = NameSeen{name.data(), name.size(), it->second};
  return &fields[it->second];
}

}  // namespace ibx_detail

using ibx_detail::Access;
using ibx_detail::StatementImpl;

// ------------------------------------------------------- TIBCustomStatement

TIBCustomStatement::TIBCustomStatement(TIBDatabase* database, TIBTransaction* transaction, bool dataset)
    : impl_(std::make_unique<StatementImpl>(this, dataset)), sql_(this) {
  // The database comes first and may bring its default transaction; a transaction passed
  // explicitly then replaces it.
  if (database != nullptr) SetDatabase(database);
  if (transaction != nullptr) SetTransaction(transaction);
}

TIBCustomStatement::~TIBCustomStatement() = default;

void TIBCustomStatement::SetDatabase(TIBDatabase* database) {
  impl_->LinkDatabase(database);
  // Fills in only a missing transaction; one that was already set stays.
  if (database != nullptr && impl_->transaction == nullptr && database->DefaultTransaction() != nullptr)
    impl_->LinkTransaction(database->DefaultTransaction());
}

TIBDatabase* TIBCustomStatement::Database() const { return impl_->database; }

void TIBCustomStatement::SetTransaction(TIBTransaction* transaction) {
  impl_->LinkTransaction(transaction);
  // The reverse of SetDatabase. Each links through impl_ directly, so the two do not call each
  // other.
  if (transaction != nullptr && impl_->database == nullptr && transaction->DefaultDatabase() != nullptr)
    impl_->LinkDatabase(transaction->DefaultDatabase());
}

TIBTransaction* TIBCustomStatement::Transaction() const { return impl_->transaction; }

void TIBCustomStatement::SetParamCheck(bool value) {
  if (value == impl_->paramCheck) return;
  // The setting decides how the text is read, so a preparation made under the other reading cannot
  // be kept. The text stays and is parsed again at the next use.
  impl_->Unprepare();
  impl_->paramCheck = value;
  impl_->parsed = false;
}

bool TIBCustomStatement::ParamCheck() const { return impl_->paramCheck; }

TParam& TIBCustomStatement::ParamByName(std::string_view name) {
  TParam* p = impl_->FindParam(name);
  // With ParamCheck off all parameters are unnamed, so every name ends here; they are reached by
  // index through Params.
  if (p == nullptr) throw EIBError("Parameter \"" + std::string(name) + "\" not found");
  return *p;
}

TParam* TIBCustomStatement::FindParam(std::string_view name) { return impl_->FindParam(name); }

int TIBCustomStatement::ParamCount() {
  // For a text whose parameters come from the server, the count is 0 until it is first prepared.
  impl_->EnsureParsed();
  return static_cast<int>(impl_->params.size());
}

TParam& TIBCustomStatement::Params(int index) {
  impl_->EnsureParsed();
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->params.size())
    throw EIBError("Parameter index " + std::to_string(index) + " out of range");
  return *impl_->params[static_cast<std::size_t>(index)];
}

void TIBCustomStatement::Prepare() {
  // A dataset may start its transaction to prepare; a TIBSQL needs it active.
  TIBTransaction& tr = impl_->Ready(impl_->dataset);
  impl_->EnsurePrepared(tr);
}

bool TIBCustomStatement::Prepared() const { return impl_->prepared != nullptr; }

void TIBCustomStatement::Unprepare() { impl_->Unprepare(); }

TField& TIBCustomStatement::FieldByName(std::string_view name) {
  // The fields are built at preparation and not for each row, so the reference outlives moves
  // between rows and ends when the statement is unprepared.
  impl_->CheckOpen();
  TField* f = impl_->FindField(name);
  if (f == nullptr) throw EIBError("Field \"" + std::string(name) + "\" not found");
  return *f;
}

TField* TIBCustomStatement::FindField(std::string_view name) { return impl_->FindField(name); }

std::vector<TField*>& TIBCustomStatement::FieldTable(const void* owner, int variant, std::string_view prefix,
                                                     bool& made) {
  // A caller keeps its list of fields here under its own key of owner, variant and prefix; owner
  // is only compared. When made comes back true the list is new and empty, and the caller must
  // fill it. Closing the results drops all tables.
  for (auto& t : impl_->fieldTables)
    if (t.owner == owner && t.variant == variant && t.prefix == prefix) {
      made = false;
      return t.fields;
    }
  made = true;
  return impl_->fieldTables.emplace_back(StatementImpl::FieldTable{owner, variant, std::string(prefix), {}}).fields;
}

int TIBCustomStatement::FieldCount() const {
  // The fields of a prepared statement exist before it is opened, but are counted only while it is
  // open.
  return impl_->open ? static_cast<int>(impl_->fields.size()) : 0;
}

TField& TIBCustomStatement::Fields(int index) {
  impl_->CheckOpen();
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->fields.size())
    throw EIBError("Field index " + std::to_string(index) + " out of range");
  return impl_->fields[static_cast<std::size_t>(index)];
}

// There is one observer for all statements: storing another replaces it, and null turns the
// reports off.
void ObservarSentencias(TObservadorSentencias observador) { ibx_detail::gObservador.store(observador); }
void ObservarBlobs(TObservadorBlobs observador) { ibx_detail::gObservadorBlobs.store(observador); }

// Includes executions that failed and lookups answered without the server, since the count rises
// before either is known.
std::uint64_t SentenciasEjecutadas() { return ibx_detail::gSentencias.load(std::memory_order_relaxed); }
std::uint64_t SentenciasPreparadas() { return ibx_detail::gPreparadas.load(std::memory_order_relaxed); }

std::uint64_t BlobsLeidos() { return ibx_detail::gBlobs.load(std::memory_order_relaxed); }

std::int64_t TIBCustomStatement::RowsAffected() {
  // The count is asked of the prepared statement, so it can still be read after Close, but it is 0
  // after Unprepare.
  if (!impl_->prepared) return 0;
  return static_cast<std::int64_t>(impl_->prepared->statement->getAffectedRecords(
      ibx_detail::Throwing(impl_->Win1252())));
}
