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
#include "tests/service/entorno_servicio.h"

class RemoteServer;
class TClienteHttp;

namespace Firebird {
class IAttachment;
class IMaster;
class IProvider;
class IStatement;
class IMessageMetadata;
class ITransaction;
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
  // The method with the login object and `entradas` in "_parameters".
  std::string Llamar(const std::string& metodo, const nlohmann::ordered_json& entradas);
  // Both page sizes of the settings file.
  void TamanoPagina(int tamano);

  TEntornoServicio& Entorno() { return FEntorno; }
  const std::string& Empresa() const { return FEmpresa; }

 private:
  TEntornoServicio FEntorno;
  std::string FEmpresa;
  std::unique_ptr<RemoteServer> FServidor;
  std::unique_ptr<TClienteHttp> FCliente;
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
  ~TConexionCruda();
  TConexionCruda(const TConexionCruda&) = delete;
  TConexionCruda& operator=(const TConexionCruda&) = delete;

  // Runs `sql` in a transaction of its own and fetches every row, decoding the
  // text columns; the number of rows.
  int Pagina(const std::string& sql);

  // A statement prepared once, run many times with text parameters ("?", each
  // bound as a VARCHAR that the server converts to its column's type).
  class TSentencia {
   public:
    ~TSentencia();
    // Runs it in `tra` and fetches every row, decoding the text columns; the
    // rows, with the text of column `columna` of each when asked (-1: none).
    int Ejecutar(Firebird::ITransaction* tra, const std::vector<std::string>& parametros, int columna = -1,
                 std::vector<std::string>* valores = nullptr);
    // Runs a statement that answers no rows (an INSERT, UPDATE or DELETE) in `tra`.
    void Escribir(Firebird::ITransaction* tra, const std::vector<std::string>& parametros);
    // The index of the output column named `nombre` (std::out_of_range when none).
    int Columna(const std::string& nombre) const;

   private:
    friend class TConexionCruda;
    TSentencia(TConexionCruda& conexion, const std::string& sql);
    // The input message of `parametros`, each a VARCHAR.
    std::string Mensaje(const std::vector<std::string>& parametros) const;
    TConexionCruda& FConexion;
    Firebird::IStatement* FSentencia = nullptr;
    Firebird::IMessageMetadata* FEntrada = nullptr;
    Firebird::IMessageMetadata* FSalida = nullptr;
  };
  std::unique_ptr<TSentencia> Preparar(const std::string& sql);

  Firebird::ITransaction* Iniciar();
  void Confirmar(Firebird::ITransaction* tra);

 private:
  // Fetches every row of an open cursor over `meta`; see TSentencia::Ejecutar.
  int Recorrer(Firebird::ITransaction* tra, Firebird::IStatement* stmt, Firebird::IMessageMetadata* entrada,
               unsigned char* parametros, Firebird::IMessageMetadata* meta, int columna,
               std::vector<std::string>* valores);

  Firebird::IMaster* FMaster;
  struct TEstado;
  std::unique_ptr<TEstado> FEstado;
  Firebird::IProvider* FProveedor = nullptr;
  Firebird::IAttachment* FAdjunto = nullptr;
};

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
