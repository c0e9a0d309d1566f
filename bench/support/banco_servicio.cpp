#include "bench/support/banco_servicio.h"

#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "methods/server_methods.h"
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
  static const std::vector<std::string> familias = [] {
    std::vector<std::string> f;
    for (int i = 1; i <= 12; ++i) f.push_back((i < 10 ? "F0" : "F") + std::to_string(i));
    f.push_back("");
    return f;
  }();
  return familias;
}

TConexionEmpresa::TConexionEmpresa(TBancoServicio& banco) {
  AbrirBaseDatos(bd, banco.Entorno().Servidor(), banco.Entorno().FicheroEmpresa(banco.Empresa()));
}

void TConexionEmpresa::Ejecutar(const std::string& texto) {
  t.StartTransaction();
  sql.SQL().SetText(texto);
  sql.ExecQuery();
  sql.Close();
  t.Commit();
}

TBancoServicio::TBancoServicio(const std::string& nombre, const std::string& empresa,
                               const std::function<void(TEntornoServicio&, const std::string&)>& llenar)
    : FEntorno(nombre), FEmpresa(empresa) {
  FEntorno.AnadirEmpresa(empresa);
  llenar(FEntorno, empresa);
  RemoteServerSettings ajustes;
  ajustes.bind_address = "127.0.0.1";
  ajustes.port = 0;
  FServidor = std::make_unique<RemoteServer>(CrearTablaMetodos(FEntorno.Datos()), ajustes);
  FServidor->Start();
  FCliente = std::make_unique<TClienteHttp>(FServidor->Port());
  FLogin = {{"FIELD_BD", empresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
  if (Post("LoginBDJSON", FLogin.dump()) != R"({"result":["",true]})") throw std::runtime_error("login refused");
}

TBancoServicio::~TBancoServicio() = default;

std::string TBancoServicio::Post(const std::string& metodo, const std::string& cuerpo) {
  return FCliente->Post(metodo, cuerpo).cuerpo;
}

std::string TBancoServicio::Llamar(const std::string& metodo, const json& entradas) {
  json parametros = json::array({FLogin});
  for (const json& v : entradas) parametros.push_back(v);
  return Post(metodo, json{{"_parameters", parametros}}.dump());
}

void TBancoServicio::TamanoPagina(int tamano) {
  FEntorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumArticulos", tamano);
  FEntorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumItems", tamano);
}

// --------------------------------------------------------------- raw SQL

struct TConexionCruda::TEstado {
  explicit TEstado(Firebird::IMaster* master) : status(master->getStatus()) {}
  ~TEstado() { status.dispose(); }
  ThrowStatusWrapper status;
};

TConexionCruda::TConexionCruda(const TEntornoServicio& entorno, const std::string& empresa)
    : FMaster(Firebird::fb_get_master_interface()), FEstado(std::make_unique<TEstado>(FMaster)) {
  ThrowStatusWrapper* st = &FEstado->status;
  const TErpServer& s = entorno.Servidor();
  FProveedor = FMaster->getDispatcher();
  Firebird::IXpbBuilder* dpb = FMaster->getUtilInterface()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(st, isc_dpb_user_name, s.user.c_str());
  dpb->insertString(st, isc_dpb_password, s.password.c_str());
  dpb->insertString(st, isc_dpb_lc_ctype, "WIN1252");
  const std::string nombre = s.DatabaseName(entorno.FicheroEmpresa(empresa));
  FAdjunto = FProveedor->attachDatabase(st, nombre.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
  dpb->dispose();
}

TConexionCruda::~TConexionCruda() {
  FAdjunto->detach(&FEstado->status);
  FProveedor->release();
}

Firebird::ITransaction* TConexionCruda::Iniciar() { return FAdjunto->startTransaction(&FEstado->status, 0, nullptr); }

void TConexionCruda::Confirmar(Firebird::ITransaction* tra) { tra->commit(&FEstado->status); }

int TConexionCruda::Recorrer(Firebird::ITransaction* tra, Firebird::IStatement* stmt,
                             Firebird::IMessageMetadata* entrada, unsigned char* parametros,
                             Firebird::IMessageMetadata* meta, int columna, std::vector<std::string>* valores) {
  ThrowStatusWrapper* st = &FEstado->status;
  const unsigned columnas = meta->getCount(st);
  std::string buffer(meta->getMessageLength(st), '\0');
  auto* fila = reinterpret_cast<unsigned char*>(buffer.data());
  Firebird::IResultSet* rs = stmt->openCursor(st, tra, entrada, parametros, meta, 0);
  int filas = 0;
  std::size_t caracteres = 0;
  while (rs->fetchNext(st, fila) == IStatus::RESULT_OK) {
    ++filas;
    for (unsigned i = 0; i < columnas; ++i) {
      short nulo;
      std::memcpy(&nulo, fila + meta->getNullOffset(st, i), sizeof nulo);
      if (nulo || meta->getType(st, i) != SQL_VARYING) continue;
      std::uint16_t largo;
      std::memcpy(&largo, fila + meta->getOffset(st, i), sizeof largo);
      std::string texto =
          Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(fila + meta->getOffset(st, i) + 2), largo));
      caracteres += texto.size();
      if (valores != nullptr && static_cast<int>(i) == columna) valores->push_back(std::move(texto));
    }
  }
  benchmark::DoNotOptimize(caracteres);
  rs->close(st);
  return filas;
}

int TConexionCruda::Pagina(const std::string& sql) {
  ThrowStatusWrapper* st = &FEstado->status;
  Firebird::ITransaction* tra = Iniciar();
  Firebird::IStatement* stmt =
      FAdjunto->prepare(st, tra, 0, sql.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(st);
  const int filas = Recorrer(tra, stmt, nullptr, nullptr, meta, -1, nullptr);
  meta->release();
  stmt->free(st);
  Confirmar(tra);
  return filas;
}

std::unique_ptr<TConexionCruda::TSentencia> TConexionCruda::Preparar(const std::string& sql) {
  return std::unique_ptr<TSentencia>(new TSentencia(*this, sql));
}

TConexionCruda::TSentencia::TSentencia(TConexionCruda& conexion, const std::string& sql) : FConexion(conexion) {
  ThrowStatusWrapper* st = &conexion.FEstado->status;
  Firebird::ITransaction* tra = conexion.Iniciar();
  FSentencia = conexion.FAdjunto->prepare(st, tra, 0, sql.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  conexion.Confirmar(tra);
  // Every input as a VARCHAR (the server converts it to the column's type).
  Firebird::IMessageMetadata* nativa = FSentencia->getInputMetadata(st);
  Firebird::IMetadataBuilder* constructor = nativa->getBuilder(st);
  for (unsigned i = 0; i < nativa->getCount(st); ++i) {
    if (nativa->getType(st, i) == SQL_VARYING) continue;
    constructor->setType(st, i, SQL_VARYING);
    constructor->setLength(st, i, 64);
  }
  FEntrada = constructor->getMetadata(st);
  constructor->release();
  nativa->release();
  FSalida = FSentencia->getOutputMetadata(st);
}

TConexionCruda::TSentencia::~TSentencia() {
  ThrowStatusWrapper* st = &FConexion.FEstado->status;
  FEntrada->release();
  FSalida->release();
  FSentencia->free(st);
}

std::string TConexionCruda::TSentencia::Mensaje(const std::vector<std::string>& parametros) const {
  ThrowStatusWrapper* st = &FConexion.FEstado->status;
  std::string mensaje(FEntrada->getMessageLength(st), '\0');
  auto* datos = reinterpret_cast<unsigned char*>(mensaje.data());
  for (unsigned i = 0; i < parametros.size(); ++i) {
    // Every parameter is a VARCHAR: its length, then its bytes (ASCII codes here).
    const std::uint16_t largo =
        static_cast<std::uint16_t>(std::min<std::size_t>(parametros[i].size(), FEntrada->getLength(st, i)));
    std::memcpy(datos + FEntrada->getOffset(st, i), &largo, sizeof largo);
    std::memcpy(datos + FEntrada->getOffset(st, i) + 2, parametros[i].data(), largo);
    const short noNulo = 0;
    std::memcpy(datos + FEntrada->getNullOffset(st, i), &noNulo, sizeof noNulo);
  }
  return mensaje;
}

int TConexionCruda::TSentencia::Ejecutar(Firebird::ITransaction* tra, const std::vector<std::string>& parametros,
                                         int columna, std::vector<std::string>* valores) {
  std::string mensaje = Mensaje(parametros);
  return FConexion.Recorrer(tra, FSentencia, FEntrada, reinterpret_cast<unsigned char*>(mensaje.data()), FSalida,
                            columna, valores);
}

void TConexionCruda::TSentencia::Escribir(Firebird::ITransaction* tra, const std::vector<std::string>& parametros) {
  std::string mensaje = Mensaje(parametros);
  FSentencia->execute(&FConexion.FEstado->status, tra, FEntrada, reinterpret_cast<unsigned char*>(mensaje.data()),
                      nullptr, nullptr);
}

int TConexionCruda::TSentencia::Columna(const std::string& nombre) const {
  ThrowStatusWrapper* st = &FConexion.FEstado->status;
  for (unsigned i = 0; i < FSalida->getCount(st); ++i)
    if (nombre == FSalida->getAlias(st, i)) return static_cast<int>(i);
  throw std::out_of_range("no column " + nombre);
}

// ------------------------------------------------------------------ report

void TInformeRatios::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs)
    if (run.run_type == Run::RT_Iteration && run.iterations > 0)
      FTiempos[run.benchmark_name().substr(0, run.benchmark_name().find("/iterations"))] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
  ConsoleReporter::ReportRuns(runs);
}

namespace {

// VmHWM of /proc/self/status: the largest resident set the process had.
std::string PicoResidente() {
  std::ifstream status("/proc/self/status");
  for (std::string linea; std::getline(status, linea);)
    if (linea.rfind("VmHWM:", 0) == 0) return linea.substr(6);
  return "?";
}

}  // namespace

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
  const auto memoria = ReadProcessMemory();
  std::printf("cores %u; process memory: private %llu KB now, resident peak%s\n", std::thread::hardware_concurrency(),
              memoria ? static_cast<unsigned long long>(memoria->PrivateKb()) : 0ULL, PicoResidente().c_str());
}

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
  benchmark::Initialize(&argc, argv);
  try {
    preparar();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", programa, e.what());
    return 1;
  }
  TInformeRatios informe(std::move(bases));
  benchmark::RunSpecifiedBenchmarks(&informe);
  informe.Imprimir();
  benchmark::Shutdown();
  return 0;
}
