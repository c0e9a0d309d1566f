/*
 * Runs the service inside the benchmark process over a company database that the caller fills, and
 * measures its HTTP calls beside baselines that can go straight to the Firebird API.
 * TBancoServicio holds the environment, the server and a logged-in client; TConexionCruda holds a
 * separate attachment whose queries share one row loop, Recorrer. TMedidaIntercalada adds up
 * times, statement counts and memory of the two sides, while TInformeRatios pairs finished
 * benchmarks by name. EjecutarBancos sets the order: benchmark options, preparation, the runs,
 * then the ratios.
 */
#include "bench/support/banco_servicio.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "business/catalogue/desglose.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/os/process_memory.h"
#include "platform/remote/remote_server.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/win1252.h"
#include "tests/methods/cliente_http.h"
#include "tests/support/company_database.h"

using json = nlohmann::ordered_json;
using Firebird::IStatus;
using Firebird::ThrowStatusWrapper;

// ------------------------------------------------------------------ service

const std::vector<std::string>& FamiliasCatalogo() {
  // Built on the first call and kept until the process ends, so callers may hold the reference.
  static const std::vector<std::string> familias = [] {
    std::vector<std::string> f;
    // The zero keeps the codes three characters long: 9 gives F09, 10 gives F10.
    for (int i = 1; i <= 12; ++i) f.push_back((i < 10 ? "F0" : "F") + std::to_string(i));
    // The list closes with an empty code, so a loop over it makes thirteen passes, the last with
    // no family code.
    f.push_back("");
    return f;
  }();
  return familias;
}

// Goes through the program's own database layer, unlike TConexionCruda, and opens the same company
// file the service works on.
TConexionEmpresa::TConexionEmpresa(TBancoServicio& banco) {
  AbrirBaseDatos(bd, banco.Entorno().Servidor(), banco.Entorno().FicheroEmpresa(banco.Empresa()));
}

// Gives the statement a transaction of its own and commits it before returning, so that
// transactions started later on other attachments can see the change.
void TConexionEmpresa::Ejecutar(const std::string& texto) {
  t.StartTransaction();
  sql.SQL().SetText(texto);
  sql.ExecQuery();
  sql.Close();
  t.Commit();
}

// The order matters: the company is added and filled before the server starts, and the client
// comes last because its login needs the port, FLogin and a company to log in to.
TBancoServicio::TBancoServicio(const std::string& nombre, const std::string& empresa,
                               const std::function<void(TEntornoServicio&, const std::string&)>& llenar)
    : FEntorno(nombre), FEmpresa(empresa) {
  FEntorno.AnadirEmpresa(empresa);
  llenar(FEntorno, empresa);
  RemoteServerSettings ajustes;
  ajustes.bind_address = "127.0.0.1";
  // Port 0 lets the system pick a free port; clients ask FServidor->Port() for the real one.
  ajustes.port = 0;
  // The thread limit is left at its default and noted here, so that FHilos tells what the server
  // was started with.
  FHilos = ajustes.max_threads;
  FServidor = std::make_unique<RemoteServer>(CrearTablaMetodos(FEntorno.Datos()), ajustes);
  FServidor->Start();
  // Kept as JSON because it serves twice: dumped as the body of the login call, and as the first
  // parameter of the bodies that Cuerpo builds.
  FLogin = {{"FIELD_BD", empresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
  FCliente = NuevoCliente();
}

// Returns a client that has already logged in and belongs to the caller. The whole answer is
// compared, so an error text or a false result throws here instead of being timed later as a quick
// refusal.
std::unique_ptr<TClienteHttp> TBancoServicio::NuevoCliente() {
  auto cliente = std::make_unique<TClienteHttp>(FServidor->Port());
  if (cliente->Post("LoginBDJSON", FLogin.dump()).cuerpo != R"({"result":["",true]})")
    throw std::runtime_error("login refused");
  return cliente;
}

TBancoServicio::~TBancoServicio() = default;

// Read from fresh default settings; it matches the running server because the constructor leaves
// request_memory untouched, and must change with it.
std::size_t TBancoServicio::MemoriaPeticiones() const { return RemoteServerSettings().request_memory; }

std::string TBancoServicio::Post(const std::string& metodo, const std::string& cuerpo) {
  return FCliente->Post(metodo, cuerpo).cuerpo;
}

// Puts the login before the method's own arguments: entradas [5, "A"] gives {"_parameters":[{login
// fields},5,"A"]}. An empty array leaves the login alone in the list.
std::string TBancoServicio::Cuerpo(const json& entradas) const {
  json parametros = json::array({FLogin});
  for (const json& v : entradas) parametros.push_back(v);
  return json{{"_parameters", parametros}}.dump();
}

std::string TBancoServicio::Llamar(const std::string& metodo, const json& entradas) {
  return Post(metodo, Cuerpo(entradas));
}

// Reads the answer into FRespuesta, which is kept from call to call. The reference returned shows
// the next answer once this method is called again, so copy the text if it must last.
const std::string& TBancoServicio::LlamarEnCuerpoGuardado(const std::string& metodo, const json& entradas) {
  FCliente->Post(metodo, Cuerpo(entradas), FRespuesta);
  return FRespuesta.cuerpo;
}

// Both keys get the same size, so a benchmark sets one number for the two kinds of page.
void TBancoServicio::TamanoPagina(int tamano) {
  FEntorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumArticulos", tamano);
  FEntorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumItems", tamano);
}

// --------------------------------------------------------------- raw SQL

struct TConexionCruda::TEstado {
  // Owns the status object taken from the master interface. The wrapper throws when a Firebird
  // call reports an error, which is why the calls below have no checks of their own.
  explicit TEstado(Firebird::IMaster* master) : status(master->getStatus()) {}
  ~TEstado() { status.dispose(); }
  ThrowStatusWrapper status;
};

TConexionCruda::TConexionCruda(const TEntornoServicio& entorno, const std::string& empresa)
    : TConexionCruda(entorno.Servidor(), entorno.Servidor().DatabaseName(entorno.FicheroEmpresa(empresa))) {}

// Attaches with the server's user and password. The status must exist first, since the calls that
// follow report through it.
TConexionCruda::TConexionCruda(const TErpServer& s, const std::string& nombre)
    : FMaster(Firebird::fb_get_master_interface()), FEstado(std::make_unique<TEstado>(FMaster)) {
  ThrowStatusWrapper* st = &FEstado->status;
  FProveedor = FMaster->getDispatcher();
  Firebird::IXpbBuilder* dpb = FMaster->getUtilInterface()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(st, isc_dpb_user_name, s.user.c_str());
  dpb->insertString(st, isc_dpb_password, s.password.c_str());
  // Text then arrives as one byte per character in Windows-1252, which Recorrer turns into UTF-8.
  dpb->insertString(st, isc_dpb_lc_ctype, "WIN1252");
  FAdjunto = FProveedor->attachDatabase(st, nombre.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
  // Disposed after the attach, because getBuffer points into memory that the builder owns.
  dpb->dispose();
}

ThrowStatusWrapper* TConexionCruda::Estado() { return &FEstado->status; }

TConexionCruda::~TConexionCruda() {
  // The cached statements go first: their destructors free them on the server and need both the
  // attachment and the status still alive.
  FPreparadas.clear();
  FAdjunto->detach(&FEstado->status);
  FProveedor->release();
}

// With no parameter block Firebird uses its defaults: a snapshot transaction that may write and
// that waits on lock conflicts.
Firebird::ITransaction* TConexionCruda::Iniciar() { return FAdjunto->startTransaction(&FEstado->status, 0, nullptr); }

Firebird::ITransaction* TConexionCruda::IniciarLectura() {
  // Read-only and read committed: a query sees the last committed version of a row, even while
  // another transaction holds a newer one, and does not wait for it.
  static const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait,
                                       isc_tpb_read};
  return FAdjunto->startTransaction(&FEstado->status, sizeof kTpb, kTpb);
}

// A successful commit or rollback also releases the transaction interface, so tra must not be used
// afterwards.
void TConexionCruda::Confirmar(Firebird::ITransaction* tra) { tra->commit(&FEstado->status); }

void TConexionCruda::Deshacer(Firebird::ITransaction* tra) { tra->rollback(&FEstado->status); }

// Opens the cursor, reads it to the end and returns the number of rows. With valores given, its
// list k receives column guardadas[k]; without it the text is still converted, so that the
// baseline pays for decoding what it reads. The caller keeps ownership of the transaction,
// statement and metadata.
int TConexionCruda::Recorrer(Firebird::ITransaction* tra, Firebird::IStatement* stmt,
                             Firebird::IMessageMetadata* entrada, unsigned char* parametros,
                             Firebird::IMessageMetadata* meta, const std::vector<int>& guardadas,
                             std::vector<std::vector<std::string>>* valores,
                             const std::function<void(const unsigned char*)>& porFila) {
  ThrowStatusWrapper* st = &FEstado->status;
  const unsigned columnas = meta->getCount(st);
  // The list of values each column keeps, when it keeps them.
  std::vector<std::vector<std::string>*> destino(columnas, nullptr);
  if (valores != nullptr) {
    valores->assign(guardadas.size(), {});
    // With guardadas {2, 0}, column 2 goes to list 0, column 0 to list 1, and column 1 is not
    // kept. An index outside the row, negative ones included, makes at() throw. A repeated index
    // would leave its earlier list empty.
    for (std::size_t k = 0; k < guardadas.size(); ++k) destino.at(static_cast<unsigned>(guardadas[k])) = &(*valores)[k];
  }
  // One buffer holds the current row and is overwritten by the next fetch.
  std::string buffer(meta->getMessageLength(st), '\0');
  auto* fila = reinterpret_cast<unsigned char*>(buffer.data());
  Firebird::IResultSet* rs = stmt->openCursor(st, tra, entrada, parametros, meta, 0);
  int filas = 0;
  std::size_t caracteres = 0;
  while (rs->fetchNext(st, fila) == IStatus::RESULT_OK) {
    ++filas;
    for (unsigned i = 0; i < columnas; ++i) {
      short nulo;
      // The null flag is a short beside the value: 0 means a value is present. It is copied out
      // because the buffer is plain bytes.
      std::memcpy(&nulo, fila + meta->getNullOffset(st, i), sizeof nulo);
      const unsigned tipo = meta->getType(st, i);
      const unsigned char* valor = fila + meta->getOffset(st, i);
      if (!nulo && tipo == SQL_VARYING) {
        // A VARCHAR is a two-byte length followed by its text. Length 2 with the bytes 50 F1
        // becomes "Pñ", three bytes in UTF-8, and caracteres grows by 3.
        std::uint16_t largo;
        std::memcpy(&largo, valor, sizeof largo);
        std::string texto = Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(valor + 2), largo));
        caracteres += texto.size();
        if (destino[i] != nullptr) destino[i]->push_back(std::move(texto));
      } else if (destino[i] != nullptr && !nulo && (tipo == SQL_SHORT || tipo == SQL_LONG || tipo == SQL_INT64)) {
        // The stored integer is kept without applying the column's scale: 12.50 in a NUMERIC(9,2)
        // is held as 1250 and comes out as "1250".
        std::int64_t n = 0;
        if (tipo == SQL_SHORT) {
          std::int16_t corto;
          std::memcpy(&corto, valor, sizeof corto);
          n = corto;
        } else if (tipo == SQL_LONG) {
          std::int32_t largo;
          std::memcpy(&largo, valor, sizeof largo);
          n = largo;
        } else {
          std::memcpy(&n, valor, sizeof n);
        }
        destino[i]->push_back(std::to_string(n));
      } else if (destino[i] != nullptr) {
        // Nulls and types not handled above become an empty string, so that the lists stay the
        // same length and entry r belongs to row r in each.
        destino[i]->emplace_back();
      }
    }
    // The callback gets the raw row, valid until it returns, since the next fetch reuses the
    // buffer.
    if (porFila) porFila(fila);
  }
  // Uses the total so that the compiler cannot drop the text conversion as work without a result.
  benchmark::DoNotOptimize(caracteres);
  rs->close(st);
  return filas;
}

// Prepares, reads and frees the statement in one transaction, so its time includes the
// preparation; Preparada avoids that on repeated texts. The SQL must have no parameters, as none
// are passed to Recorrer.
int TConexionCruda::Pagina(const std::string& sql) {
  ThrowStatusWrapper* st = &FEstado->status;
  Firebird::ITransaction* tra = Iniciar();
  // Length 0 means the text ends at its null character; 3 is the SQL dialect. Prefetching the
  // metadata saves a later round trip for the column layout.
  Firebird::IStatement* stmt =
      FAdjunto->prepare(st, tra, 0, sql.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(st);
  const int filas = Recorrer(tra, stmt, nullptr, nullptr, meta, {}, nullptr);
  meta->release();
  stmt->free(st);
  Confirmar(tra);
  return filas;
}

// The caller owns the statement, which keeps a reference to this connection and must be destroyed
// before it.
std::unique_ptr<TConexionCruda::TSentencia> TConexionCruda::Preparar(const std::string& sql) {
  return std::unique_ptr<TSentencia>(new TSentencia(*this, sql));
}

TConexionCruda::TSentencia& TConexionCruda::Preparada(const std::string& sql) {
  // The first use of a text inserts an empty pointer and fills it. If the preparation throws, the
  // entry stays empty and the next call tries again. The key is the exact text, so a different
  // spacing prepares a second statement.
  std::unique_ptr<TSentencia>& sentencia = FPreparadas[sql];
  if (!sentencia) sentencia = Preparar(sql);
  return *sentencia;
}

// Builds the parameter marks of a list: 3 gives "?, ?, ?", and 0 gives an empty string.
std::string TConexionCruda::Marcas(std::size_t n) {
  std::string marcas;
  for (std::size_t i = 0; i < n; ++i) marcas += i == 0 ? "?" : ", ?";
  return marcas;
}

TConexionCruda::TSentencia::TSentencia(TConexionCruda& conexion, const std::string& sql) : FConexion(conexion) {
  ThrowStatusWrapper* st = &conexion.FEstado->status;
  Firebird::ITransaction* tra = conexion.Iniciar();
  FSentencia = conexion.FAdjunto->prepare(st, tra, 0, sql.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  // The transaction was needed just to prepare; the statement belongs to the attachment and
  // outlives it, so it can run later in others.
  conexion.Confirmar(tra);
  // Every parameter sent as a VARCHAR, which the server converts to its type.
  Firebird::IMessageMetadata* entrada = FSentencia->getInputMetadata(st);
  Firebird::IMetadataBuilder* textos = entrada->getBuilder(st);
  for (unsigned i = 0; i < entrada->getCount(st); ++i) {
    // A parameter that is already VARCHAR keeps its declared length and character set.
    if (entrada->getType(st, i) == SQL_VARYING) continue;
    textos->setType(st, i, SQL_VARYING);
    textos->setSubType(st, i, 0);
    textos->setScale(st, i, 0);
    textos->setCharSet(st, i, 0);
    // Room for a number or a date written as text; Mensaje cuts longer values to this length.
    textos->setLength(st, i, 32);
  }
  // Yields the finished layout with new offsets, from which Mensaje places the values.
  FEntrada = textos->getMetadata(st);
  textos->release();
  entrada->release();
  FSalida = FSentencia->getOutputMetadata(st);
}

TConexionCruda::TSentencia::~TSentencia() {
  ThrowStatusWrapper* st = &FConexion.FEstado->status;
  FEntrada->release();
  FSalida->release();
  FSentencia->free(st);
}

// Lays the parameters out as the input message expects, in the order of their marks. There must be
// no more values than marks. The buffer starts as zeros, so a mark left without a value is sent as
// an empty string, not as null.
std::string TConexionCruda::TSentencia::Mensaje(const std::vector<std::string>& parametros) const {
  ThrowStatusWrapper* st = &FConexion.FEstado->status;
  std::string mensaje(FEntrada->getMessageLength(st), '\0');
  auto* datos = reinterpret_cast<unsigned char*>(mensaje.data());
  for (unsigned i = 0; i < parametros.size(); ++i) {
    // Every parameter is a VARCHAR: its length, then its bytes (ASCII codes here).
    const std::uint16_t largo =
        static_cast<std::uint16_t>(std::min<std::size_t>(parametros[i].size(), FEntrada->getLength(st, i)));
    // The value "42" is written as the length 2 and then the characters 4 and 2.
    std::memcpy(datos + FEntrada->getOffset(st, i), &largo, sizeof largo);
    std::memcpy(datos + FEntrada->getOffset(st, i) + 2, parametros[i].data(), largo);
    // Zero marks the value as present, so this path cannot send a null.
    const short noNulo = 0;
    std::memcpy(datos + FEntrada->getNullOffset(st, i), &noNulo, sizeof noNulo);
  }
  return mensaje;
}

// Runs the query and can keep one column. The previous contents of valores are replaced, not added
// to.
int TConexionCruda::TSentencia::Ejecutar(Firebird::ITransaction* tra, const std::vector<std::string>& parametros,
                                         int columna, std::vector<std::string>* valores) {
  std::string mensaje = Mensaje(parametros);
  auto* datos = reinterpret_cast<unsigned char*>(mensaje.data());
  // Without a column to keep, the rows are still fetched and their text decoded, and just the
  // count comes back.
  if (columna < 0 || valores == nullptr) return FConexion.Recorrer(tra, FSentencia, FEntrada, datos, FSalida, {}, nullptr);
  std::vector<std::vector<std::string>> columnas;
  const int filas = FConexion.Recorrer(tra, FSentencia, FEntrada, datos, FSalida, {columna}, &columnas);
  *valores = std::move(columnas.front());
  return filas;
}

// Keeps several columns in one pass: valores[k] is column columnas[k], in the order asked for and
// not that of the query.
int TConexionCruda::TSentencia::Ejecutar(Firebird::ITransaction* tra, const std::vector<std::string>& parametros,
                                         const std::vector<int>& columnas,
                                         std::vector<std::vector<std::string>>& valores) {
  std::string mensaje = Mensaje(parametros);
  return FConexion.Recorrer(tra, FSentencia, FEntrada, reinterpret_cast<unsigned char*>(mensaje.data()), FSalida,
                            columnas, &valores);
}

// For statements that return no rows. The change stays in the caller's transaction until Confirmar
// or Deshacer ends it.
void TConexionCruda::TSentencia::Escribir(Firebird::ITransaction* tra, const std::vector<std::string>& parametros) {
  std::string mensaje = Mensaje(parametros);
  FSentencia->execute(&FConexion.FEstado->status, tra, FEntrada, reinterpret_cast<unsigned char*>(mensaje.data()),
                      nullptr, nullptr);
}

// Finds the index that Ejecutar takes. The match is exact, and Firebird stores unquoted names in
// capitals, so ask for "NOMBRE" and not "nombre". With repeated aliases the first wins.
int TConexionCruda::TSentencia::Columna(const std::string& nombre) const {
  ThrowStatusWrapper* st = &FConexion.FEstado->status;
  for (unsigned i = 0; i < FSalida->getCount(st); ++i)
    if (nombre == FSalida->getAlias(st, i)) return static_cast<int>(i);
  throw std::out_of_range("no column " + nombre);
}

// ------------------------------------------------------------------ report

std::uint64_t MemoriaPrivadaKb() {
  // A failed reading gives 0, so a 0 in the reports means unknown.
  const auto memoria = ReadProcessMemory();
  return memoria ? memoria->PrivateKb() : 0;
}

namespace {

// The steady clock is not moved by changes to the system time during a run.
double Segundos(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Takes the counts and memory readings outside the timed part. Service and benchmark share the
// process, so the memory covers both. One entry goes into each of the three memory lists per call,
// so the same index means the same call in Informar.
void TMedidaIntercalada::Servicio(const std::function<void()>& llamada) {
  const std::uint64_t antes = SentenciasEjecutadas();
  FAntesKb.push_back(MemoriaPrivadaKb());
  // Starts the peak afresh just before the call, so that an earlier, larger call does not hide
  // this one's.
  ResetPeakMemory();
  FServicio += Segundos(llamada);
  FSentenciasServicio += SentenciasEjecutadas() - antes;
  const std::optional<TProcessMemory> memoria = ReadProcessMemory();
  FMemoriaKb.push_back(memoria ? memoria->PrivateKb() : 0);
  FPicoKb.push_back(memoria ? memoria->PeakPrivateKb() : 0);
}

// The function given returns how many statements it ran, as the baseline's count is taken from
// that result and not from SentenciasEjecutadas.
void TMedidaIntercalada::Base(const std::function<int()>& base) {
  int sentencias = 0;
  FBase += Segundos([&] { sentencias = base(); });
  FSentenciasBase += static_cast<std::uint64_t>(sentencias);
}

// unidades is the total over the whole run. With 3 s of service time and 200 units, the printed
// figure is 3000 / 200 = 15 ms per unit.
void TMedidaIntercalada::Informar(benchmark::State& state, const std::string& nombre, double unidades,
                                  const char* unidad) const {
  const double porUnidad = unidades > 0 ? 1 / unidades : 0;
  // The counters are divided by iterations, the printed lines by units: the same 3 s over 10
  // iterations shows as 300 ms here.
  state.counters["servicio_ms"] = benchmark::Counter(FServicio * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["sql_ms"] = benchmark::Counter(FBase * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = FServicio / FBase;
  std::printf("%s: per %s servicio %.2f ms, sql %.2f ms, servicio/sql = %.2f\n", nombre.c_str(), unidad,
              FServicio * 1e3 * porUnidad, FBase * 1e3 * porUnidad, FServicio / FBase);
  std::printf("%s: statements per %s: servicio %.2f, sql %.2f\n", nombre.c_str(), unidad,
              static_cast<double>(FSentenciasServicio) * porUnidad, static_cast<double>(FSentenciasBase) * porUnidad);
  // Without a service call there are no readings, and front() and back() below need at least one.
  if (FMemoriaKb.empty()) return;
  std::printf("%s: private memory (KB) after the service's call 1, then every tenth of %zu:", nombre.c_str(),
              FMemoriaKb.size());
  // Index 0, then 9, 19 and so on, which are calls 1, 10, 20. Of 25 calls it prints 1, 10 and 20,
  // and the last one follows separately.
  for (std::size_t i = 0; i < FMemoriaKb.size(); i += i == 0 ? 9 : 10)
    std::printf(" %llu", static_cast<unsigned long long>(FMemoriaKb[i]));
  std::printf("; last %llu\n", static_cast<unsigned long long>(FMemoriaKb.back()));
  std::uint64_t pico = 0, subida = 0;
  for (std::size_t i = 0; i < FPicoKb.size(); ++i) {
    pico = std::max(pico, FPicoKb[i]);
    // The values are unsigned, so a peak below the start counts as 0 instead of wrapping round to
    // a huge number.
    subida = std::max(subida, FPicoKb[i] > FAntesKb[i] ? FPicoKb[i] - FAntesKb[i] : 0);
  }
  std::printf("%s: private memory (KB) at the calls' peak: highest %llu, the most above the call's start %llu; "
              "peak of call 1 %llu, of the last %llu\n",
              nombre.c_str(), static_cast<unsigned long long>(pico), static_cast<unsigned long long>(subida),
              static_cast<unsigned long long>(FPicoKb.front()), static_cast<unsigned long long>(FPicoKb.back()));
}

void TInformeRatios::ReportRuns(const std::vector<Run>& runs) {
  // Keeps the mean real seconds per iteration, leaving out aggregates and runs without iterations.
  // The name is cut at "/iterations", so "BM_Sql_X/iterations:5" is stored as "BM_Sql_X", the form
  // Imprimir looks up. A repeated name keeps its latest time.
  for (const Run& run : runs)
    if (run.run_type == Run::RT_Iteration && run.iterations > 0)
      FTiempos[run.benchmark_name().substr(0, run.benchmark_name().find("/iterations"))] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
  // The usual console table is still printed.
  ConsoleReporter::ReportRuns(runs);
}

namespace {

// VmHWM of /proc/self/status: the largest resident set the process had.
std::string PicoResidente() {
  std::ifstream status("/proc/self/status");
  // Returns what follows the six characters of "VmHWM:", leading blanks included, which is why
  // Imprimir prints it with no space before it.
  for (std::string linea; std::getline(status, linea);)
    if (linea.rfind("VmHWM:", 0) == 0) return linea.substr(6);
  return "?";
}

}  // namespace

// Pairs BM_Servicio_X with BM_<base>_X for the bases given. With 0.5 s for the service and 0.2 s
// for a base Sql it prints servicio/Sql = 2.50 (200 ms). A base with no run of that name is
// skipped.
void TInformeRatios::Imprimir() const {
  for (const auto& [nombre, servicio] : FTiempos) {
    if (nombre.rfind("BM_Servicio_", 0) != 0) continue;
    const std::string resto = nombre.substr(std::strlen("BM_Servicio_"));
    std::string linea;
    for (const std::string& base : FBases) {
      const auto t = FTiempos.find("BM_" + base + "_" + resto);
      if (t == FTiempos.end()) continue;
      char parte[160];
      std::snprintf(parte, sizeof parte, "  servicio/%s = %5.2f (%.0f ms)", base.c_str(), servicio / t->second,
                    t->second * 1e3);
      linea += parte;
    }
    std::printf("%-26s servicio %.0f ms%s\n", resto.c_str(), servicio * 1e3, linea.c_str());
  }
  std::printf("cores %u; process memory: private %llu KB now, resident peak%s\n", std::thread::hardware_concurrency(),
              static_cast<unsigned long long>(MemoriaPrivadaKb()), PicoResidente().c_str());
}

// Three readings tell a warm-up from steady growth: a rise between 1 and 50 may be buffers and
// caches filling, while one that goes on at the same pace to 100 points to memory kept per pass.
void MemoriaTrasCienVeces(const char* que, const std::function<void()>& paso) {
  std::vector<unsigned long long> kb;
  for (int i = 1; i <= 100; ++i) {
    paso();
    if (i == 1 || i == 50 || i == 100) {
      const auto memoria = ReadProcessMemory();
      kb.push_back(memoria ? static_cast<unsigned long long>(memoria->PrivateKb()) : 0ULL);
    }
  }
  std::printf("private memory after %s 1, 50, 100: %llu, %llu, %llu KB\n", que, kb[0], kb[1], kb[2]);
}

int EjecutarBancos(int argc, char** argv, const char* programa, std::vector<std::string> bases,
                   const std::function<void()>& preparar) {
  // Comes first because it takes the benchmark library's own options out of argv.
  benchmark::Initialize(&argc, argv);
  try {
    // Preparation runs before the benchmarks and outside their times; if it fails with a standard
    // exception, nothing is measured and the program returns 1.
    preparar();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", programa, e.what());
    return 1;
  }
  TInformeRatios informe(std::move(bases));
  benchmark::RunSpecifiedBenchmarks(&informe);
  // Runs after the benchmarks have finished, when the times of both sides of a ratio are known.
  informe.Imprimir();
  benchmark::Shutdown();
  return 0;
}

// paso is expected to call both Servicio and Base on the medida it receives, so that the two sides
// alternate and meet similar load. The units are passes times unidadesPorPaso: 5 passes of 40 make
// 200.
void MedirIntercalado(benchmark::State& state, const std::string& nombre, double unidadesPorPaso, const char* unidad,
                      const std::function<void(TMedidaIntercalada&)>& paso) {
  TMedidaIntercalada medida;
  std::int64_t pasos = 0;
  for (auto _ : state) {
    paso(medida);
    ++pasos;
  }
  medida.Informar(state, nombre, static_cast<double>(pasos) * unidadesPorPaso, unidad);
}

const std::vector<std::string>& SentenciasFabricacion() {
  // The order counts: articles and properties come before the rows that name them, and the
  // DESGLOSE rows before their values. CAMISA gets breakdown 1 as ROJO and S, and 2 as AZUL and M;
  // DesgloseColorTalla repeats these values in code, so change both together.
  static const std::vector<std::string> sentencias = {
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Origen')",
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('02', 'Destino')",
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')",
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) "
      "SELECT A, A, 'UD' FROM (SELECT 'SIMPLE' AS A FROM RDB$DATABASE UNION ALL SELECT 'CAMISA' FROM "
      "RDB$DATABASE UNION ALL SELECT 'PRODUCTO' FROM RDB$DATABASE) T",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'COLOR')",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'TALLA')",
      "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 1)",
      "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 2)",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'COLOR', "
      "'ROJO')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'TALLA', 'S')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 2, 'COLOR', "
      "'AZUL')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 2, 'TALLA', 'M')",
  };
  return sentencias;
}

// Builds in memory the breakdown of CAMISA that SentenciasFabricacion inserts: 1 gives ROJO and S,
// and other numbers give AZUL and M, so pass just 1 or 2 to match the rows.
std::unique_ptr<TDesglose> DesgloseColorTalla(int numero) {
  auto d = std::make_unique<TDesglose>();
  d->Datos().Desglose = numero;
  d->Datos().Seleccionado = true;
  // Marked as not new because its row is already in the database.
  d->SetNuevo(false);
  for (const auto& [propiedad, valor] :
       {std::pair{"COLOR", numero == 1 ? "ROJO" : "AZUL"}, std::pair{"TALLA", numero == 1 ? "S" : "M"}}) {
    auto v = std::make_unique<TValorPropiedad>();
    v->CrearPropiedad().Datos().Propiedad = propiedad;
    v->Datos().Valor = valor;
    v->Datos().Descripcion = valor;
    // Ownership of the value passes to the breakdown; v is empty after this.
    d->AgregarValor(std::move(v));
  }
  return d;
}
