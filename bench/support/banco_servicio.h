// What the benchmarks of the service share: the service in the benchmark's own
// process (a company of its own, the remote-method server on loopback HTTP, a
// seller's session), an attachment of Firebird's OO API for the raw baselines,
// and the report of the ratios service / baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/db/ibx.h"
#include "tests/methods/cliente_http.h"
#include "tests/service/entorno_servicio.h"

class RemoteServer;
class TDesglose;

namespace Firebird {
class IAttachment;
class IMaster;
class IProvider;
class IStatement;
class IMessageMetadata;
class ITransaction;
class ThrowStatusWrapper;
}  // namespace Firebird

// The families of erp/'s catalogue, "" last for the articles without one: what a
// client walks to export every article.
const std::vector<std::string>& FamiliasCatalogo();

class TBancoServicio {
 public:
  // A company `empresa` filled by `llenar`, then the server and ana's login;
  // std::runtime_error when the login is refused.
  TBancoServicio(const std::string& nombre, const std::string& empresa,
                 const std::function<void(TEntornoServicio&, const std::string& empresa)>& llenar);
  ~TBancoServicio();

  // One POST on a new connection, as the clients send it; the answer's body.
  std::string Post(const std::string& metodo, const std::string& cuerpo);
  // Another client of the server with ana's session of its own, for calls from
  // several threads at once (one client per thread).
  std::unique_ptr<TClienteHttp> NuevoCliente();
  // The method with the login object and `entradas` in "_parameters".
  std::string Llamar(const std::string& metodo, const nlohmann::ordered_json& entradas);
  // The same, the answer read into a body this object keeps from one call to the
  // next (valid until the next call of either): what a measured call of a large
  // answer uses, so that the time of the client's own fresh buffer is not the
  // service's.
  const std::string& LlamarEnCuerpoGuardado(const std::string& metodo, const nlohmann::ordered_json& entradas);
  // What the server lets requests hold at once (RemoteServerSettings::request_memory).
  std::size_t MemoriaPeticiones() const;
  // Both page sizes of the settings file.
  void TamanoPagina(int tamano);
  // The server's worker threads: a thread's first call pays for the first pages
  // of its stack and of its malloc arena, so a measure of the steady service
  // starts after as many calls.
  int Hilos() const { return FHilos; }

  TEntornoServicio& Entorno() { return FEntorno; }
  const std::string& Empresa() const { return FEmpresa; }

 private:
  // The request body of a call: the login object and `entradas` in "_parameters".
  std::string Cuerpo(const nlohmann::ordered_json& entradas) const;

  TEntornoServicio FEntorno;
  std::string FEmpresa;
  int FHilos = 0;
  std::unique_ptr<RemoteServer> FServidor;
  std::unique_ptr<TClienteHttp> FCliente;
  TRespuestaHttpMetodo FRespuesta;  // LlamarEnCuerpoGuardado's
  nlohmann::ordered_json FLogin;
};

// The business objects' connection to the bench's company: the database layer
// with a transaction, a statement and a query on it.
struct TConexionEmpresa {
  explicit TConexionEmpresa(TBancoServicio& banco);
  // Runs `texto` in a transaction of its own, committed.
  void Ejecutar(const std::string& texto);

  TIBDatabase bd;
  TIBTransaction t{&bd};
  TIBSQL sql{&bd, &t};
  TIBQuery query{&bd, &t};
};

// One attachment to a company through the OO API, WIN1252 as the service's.
class TConexionCruda {
 public:
  TConexionCruda(const TEntornoServicio& entorno, const std::string& empresa);
  // An attachment to the database named `nombre` ("host/port:path") of `servidor`.
  TConexionCruda(const TErpServer& servidor, const std::string& nombre);
  ~TConexionCruda();
  TConexionCruda(const TConexionCruda&) = delete;
  TConexionCruda& operator=(const TConexionCruda&) = delete;

  // Runs `sql` in a transaction of its own and fetches every row, decoding the
  // text columns; the number of rows.
  int Pagina(const std::string& sql);

  // A statement prepared once, run many times with text parameters ("?"; the
  // server converts a text given for a parameter of another type).
  class TSentencia {
   public:
    ~TSentencia();
    // Runs it in `tra` and fetches every row, decoding the text columns; the
    // rows, with the text of column `columna` of each when asked (-1: none).
    int Ejecutar(Firebird::ITransaction* tra, const std::vector<std::string>& parametros, int columna = -1,
                 std::vector<std::string>* valores = nullptr);
    // Runs a statement that answers no rows (an INSERT, UPDATE or DELETE) in `tra`.
    void Escribir(Firebird::ITransaction* tra, const std::vector<std::string>& parametros);
    // The same keeping, of each row, the text of every column of `columnas`
    // (integers as decimals) in `valores`, one list per column.
    int Ejecutar(Firebird::ITransaction* tra, const std::vector<std::string>& parametros,
                 const std::vector<int>& columnas, std::vector<std::vector<std::string>>& valores);
    // The index of the output column named `nombre` (std::out_of_range when none).
    int Columna(const std::string& nombre) const;

   private:
    friend class TConexionCruda;
    TSentencia(TConexionCruda& conexion, const std::string& sql);
    // The input message with `parametros`.
    std::string Mensaje(const std::vector<std::string>& parametros) const;
    TConexionCruda& FConexion;
    Firebird::IStatement* FSentencia = nullptr;
    Firebird::IMessageMetadata* FEntrada = nullptr;
    Firebird::IMessageMetadata* FSalida = nullptr;
  };
  std::unique_ptr<TSentencia> Preparar(const std::string& sql);
  // The statement of `sql`, prepared on its first use and kept with the connection.
  TSentencia& Preparada(const std::string& sql);
  // "?, ?, …": the marks of an IN list of `n` values.
  static std::string Marcas(std::size_t n);

  Firebird::ITransaction* Iniciar();
  // A read-only read-committed transaction, as the service's reads run in.
  Firebird::ITransaction* IniciarLectura();
  void Confirmar(Firebird::ITransaction* tra);
  void Deshacer(Firebird::ITransaction* tra);

 private:
  friend class TReproduccion;
  Firebird::ThrowStatusWrapper* Estado();
  // Fetches every row of an open cursor over `meta`; see TSentencia::Ejecutar.
  // `porFila`, when given, sees each row's message after its texts are decoded.
  int Recorrer(Firebird::ITransaction* tra, Firebird::IStatement* stmt, Firebird::IMessageMetadata* entrada,
               unsigned char* parametros, Firebird::IMessageMetadata* meta, const std::vector<int>& columnas,
               std::vector<std::vector<std::string>>* valores,
               const std::function<void(const unsigned char*)>& porFila = {});

  Firebird::IMaster* FMaster;
  struct TEstado;
  std::unique_ptr<TEstado> FEstado;
  Firebird::IProvider* FProveedor = nullptr;
  Firebird::IAttachment* FAdjunto = nullptr;
  std::map<std::string, std::unique_ptr<TSentencia>> FPreparadas;
};

// The process's private memory (what the service's memory watch reads), in KB.
std::uint64_t MemoriaPrivadaKb();

// The measure of a benchmark whose every step runs a call of the service and
// then its baseline, one right after the other so that both meet the same load of
// the machine: their times, the statements each ran (the service's from the
// database layer's counter, as the service runs in this process and the baseline
// does not use that layer; the baseline's as it reports them) and the process's
// private memory before, at its peak during and after each of the service's
// calls (the peak counts the client's copy of the answer too: the service runs in
// this process).
class TMedidaIntercalada {
 public:
  // Runs and times the service's part of a step.
  void Servicio(const std::function<void()>& llamada);
  // Runs and times the baseline's part, which returns the statements it ran.
  void Base(const std::function<int()>& base);
  // Sets the counters of `state` and prints "<nombre>: per <unidad> servicio …
  // ms, sql … ms, servicio/sql = …" (the run made `unidades` of them), the
  // statements of each per `unidad`, the private memory after the service's
  // first call, every tenth and the last, and the calls' peaks: the highest, and
  // the most a call rose above the memory it began with.
  void Informar(benchmark::State& state, const std::string& nombre, double unidades, const char* unidad) const;

 private:
  double FServicio = 0, FBase = 0;  // seconds
  std::uint64_t FSentenciasServicio = 0, FSentenciasBase = 0;
  std::vector<std::uint64_t> FMemoriaKb;
  std::vector<std::uint64_t> FPicoKb, FAntesKb;
};

// Runs `paso` on every iteration of `state`, each making `unidadesPorPaso` of
// `unidad`, then reports as TMedidaIntercalada::Informar does.
void MedirIntercalado(benchmark::State& state, const std::string& nombre, double unidadesPorPaso, const char* unidad,
                      const std::function<void(TMedidaIntercalada&)>& paso);

// The production benchmarks' company: warehouses 01 and 02, the articles SIMPLE,
// PRODUCTO and CAMISA (properties COLOR and TALLA, breakdowns 1 ROJO/S and 2
// AZUL/M), as statements.
const std::vector<std::string>& SentenciasFabricacion();

// Breakdown `numero` (1 or 2) of an article with the properties COLOR and TALLA
// (ROJO and S, AZUL and M), selected and stored: what the stock benchmarks'
// lines carry.
std::unique_ptr<TDesglose> DesgloseColorTalla(int numero);

// The console report that keeps each run's time per iteration and prints, at the
// end, service / baseline for every run named "BM_Servicio_<X>" beside
// "BM_<Base>_<X>" of each baseline named, then the cores and the process's memory.
class TInformeRatios : public benchmark::ConsoleReporter {
 public:
  explicit TInformeRatios(std::vector<std::string> bases) : FBases(std::move(bases)) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  void Imprimir() const;

 private:
  std::vector<std::string> FBases;
  std::map<std::string, double> FTiempos;
};

// Runs `paso` 100 times and prints the process's private memory after the 1st,
// 50th and 100th run ("private memory after <que> 1, 50, 100: …").
void MemoriaTrasCienVeces(const char* que, const std::function<void()>& paso);

// The program of a benchmark of the service: `preparar` (its surroundings, before
// any run; a failure ends the program with status 1), the runs, then the report
// with the ratios against `bases`.
int EjecutarBancos(int argc, char** argv, const char* programa, std::vector<std::string> bases,
                   const std::function<void()>& preparar);
