// A closed ticket of 1,000 sale lines stored through TLineaVenta::Insertar, beside
// the same rows written by raw prepared INSERTs through Firebird's API
// (TConexionCruda), in one run. Every line has a breakdown of two property values;
// every tenth is a set menu of two courses of two dishes, the first dish with two
// extras: 3,600 rows a ticket (1,000 line rows, 2,000 value rows, 400 dish rows,
// 200 extras rows).
//
// Prints the service's time, the raw time and their ratio; the time per 1,000
// rows of each; the statements run and the texts prepared per ticket (each text
// is prepared once, then the connection reuses it); and the process's private
// memory over 100 tickets.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "business/lines/fila_anexa.h"
#include "business/lines/linea_venta.h"
#include "platform/db/ibx.h"
#include "tests/business/lines/lineas_tpv_test.h"
#include "tests/support/company_database.h"

namespace {

constexpr const char* kEmpresa = "LINEAS";
constexpr int kLineas = 1000;
constexpr int kTicket = 70001;
constexpr int kFilasTicket = kLineas + 2 * kLineas + (kLineas / 10) * 6;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_lineas", kEmpresa, [](TEntornoServicio&, const std::string&) {});
  return banco;
}

struct TConexion {
  TConexion() { AbrirBaseDatos(bd, Entorno().Entorno().Servidor(), Entorno().Entorno().FicheroEmpresa(kEmpresa)); }
  void Borrar() {
    t.StartTransaction();
    for (const char* tabla : {"VAL_PROP_LINEAVENTA", "LINEAVENTA"}) {
      sql.SQL().SetText(std::string("DELETE FROM ") + tabla + " WHERE TICKET_ = " + std::to_string(kTicket));
      sql.ExecQuery();
      sql.Close();
    }
    t.Commit();
  }
  TIBDatabase bd;
  TIBTransaction t{&bd};
  TIBSQL sql{&bd, &t};
};

std::unique_ptr<TTicket> Ticket() {
  auto ticket = lineas_tpv_test::Ticket(kTicket);
  for (int i = 0; i < kLineas; ++i) {
    TLineaVenta& l = lineas_tpv_test::Linea(*ticket, "A" + std::to_string(i), i);
    lineas_tpv_test::Desglose(l.GetArticulo(), 1, {{"TALLA", "M"}, {"COLOR", "ROJO"}});
    if (i % 10 != 0) continue;
    l.SetMenu(lineas_tpv_test::Menu(2, 2));
    TArticulo& plato = l.GetMenu()->GetGrupo(0).GetArticulo(0);
    lineas_tpv_test::Extra(plato, "E1", "Queso");
    lineas_tpv_test::Extra(plato, "", "Sin sal");
  }
  return ticket;
}

// Statements run and texts prepared per ticket, and milliseconds per 1,000 rows,
// by run.
std::map<std::string, double> gSentencias, gPreparadas, gMs;

void Medir(const char* nombre, benchmark::State& state, double segundos, std::uint64_t sentencias,
           std::uint64_t preparadas) {
  const auto n = static_cast<double>(state.iterations());
  gSentencias[nombre] = static_cast<double>(sentencias) / n;
  gPreparadas[nombre] = static_cast<double>(preparadas) / n;
  gMs[nombre] = segundos * 1000 / n / kFilasTicket * 1000;
}

void BM_Servicio_Ticket(benchmark::State& state) {
  TConexion c;
  std::uint64_t sentencias = 0, preparadas = 0;
  double segundos = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Borrar();
    auto ticket = Ticket();
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    const std::uint64_t s = SentenciasEjecutadas(), p = SentenciasPreparadas();
    c.t.StartTransaction();
    ticket->SetContadorLineas(0);
    for (int i = 0; i < kLineas; ++i) ticket->GetLinea(i).Insertar(c.sql, TTablaTPV::Venta);
    c.t.Commit();
    sentencias += SentenciasEjecutadas() - s;
    preparadas += SentenciasPreparadas() - p;
    segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    if (ticket->GetContadorLineas() != kLineas + 600) state.SkipWithError("rows not numbered");
  }
  Medir("Servicio", state, segundos, sentencias, preparadas);
}

// A statement of the declaration with "?" for its parameters, and their names in
// order.
struct TCrudo {
  std::unique_ptr<TConexionCruda::TSentencia> sentencia;
  std::vector<std::string> nombres;
};

TCrudo Preparar(TConexionCruda& crudo, const std::string& texto) {
  TCrudo r;
  std::string sql;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != ':') {
      sql += texto[i];
      continue;
    }
    std::size_t fin = i + 1;
    while (fin < texto.size() && (std::isalnum(static_cast<unsigned char>(texto[fin])) || texto[fin] == '_')) ++fin;
    r.nombres.push_back(texto.substr(i + 1, fin - i - 1));
    sql += '?';
    i = fin - 1;
  }
  r.sentencia = crudo.Preparar(sql);
  return r;
}

// The row's values by parameter name: those given, the moment for HORA, "0" for the
// rest (numbers and codes alike).
void Escribir(TCrudo& s, Firebird::ITransaction* tra, const std::map<std::string, std::string>& valores) {
  std::vector<std::string> parametros;
  for (const std::string& n : s.nombres) {
    const auto it = valores.find(n);
    parametros.push_back(it != valores.end() ? it->second : n == "HORA" ? "2024-03-10 13:40:00" : "0");
  }
  s.sentencia->Escribir(tra, parametros);
}

void BM_Crudo_Ticket(benchmark::State& state) {
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  const auto v = static_cast<int>(TTablaTPV::Venta);
  TCrudo linea = Preparar(crudo, TLineaVenta::Declaracion().SqlInsertar(v));
  TCrudo plato = Preparar(crudo, TFilaAnexa::DeclaracionPlato().SqlInsertar(v));
  TCrudo extra = Preparar(crudo, TFilaAnexa::DeclaracionExtra().SqlInsertar(v));
  TCrudo valor = Preparar(crudo,
                          "INSERT INTO VAL_PROP_LINEAVENTA (CAJA_, SERIE_, TICKET_, NUM_LIN, PROPIEDAD_, DESGLOSE_, "
                          "ARTICULO_, VALOR_, VALOR_LIN) VALUES(:CAJA_,:SERIE_,:TICKET_,:NUM_LIN,:PROPIEDAD_,"
                          ":DESGLOSE_,:ARTICULO_,:VALOR_,:VALOR_LIN)");
  const std::string ticket = std::to_string(kTicket);
  double segundos = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Borrar();
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    Firebird::ITransaction* tra = crudo.Iniciar();
    int fila = 0;
    for (int i = 0; i < kLineas; ++i) {
      const std::string articulo = "A" + std::to_string(i), n = std::to_string(i);
      const std::string propia = std::to_string(fila++);
      Escribir(linea, tra, {{"TICKET_", ticket}, {"CAJA_", "3"}, {"SERIE_", "1"}, {"NUM_LIN", propia},
                            {"NUM_LIN_ART", n}, {"ARTICULO_", articulo}, {"CONCEPTO", "Línea " + articulo}});
      for (const auto& [propiedad, valorPropiedad] : {std::pair{"TALLA", "M"}, std::pair{"COLOR", "ROJO"}})
        Escribir(valor, tra, {{"TICKET_", ticket}, {"CAJA_", "3"}, {"SERIE_", "1"}, {"NUM_LIN", propia},
                              {"ARTICULO_", articulo}, {"PROPIEDAD_", propiedad}, {"VALOR_", valorPropiedad}});
      if (i % 10 != 0) continue;
      for (int p = 0; p < 4; ++p) {
        const std::string numPlato = std::to_string(fila++);
        Escribir(plato, tra, {{"TICKET_", ticket}, {"CAJA_", "3"}, {"SERIE_", "1"}, {"NUM_LIN", numPlato},
                              {"NUM_LIN_ART", n}, {"ARTICULO_", "P" + std::to_string(p)}, {"GRUPO", "Primeros"}});
        if (p != 0) continue;
        for (const char* e : {"Queso", "Sin sal"})
          Escribir(extra, tra, {{"TICKET_", ticket}, {"CAJA_", "3"}, {"SERIE_", "1"}, {"NUM_LIN", std::to_string(fila++)},
                                {"NUM_LIN_ART", n}, {"NUM_LIN_REF", numPlato}, {"CONCEPTO", e}});
      }
    }
    crudo.Confirmar(tra);
    segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  }
  Medir("Crudo", state, segundos, 0, 0);
}

BENCHMARK(BM_Crudo_Ticket)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Servicio_Ticket)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The process's private memory over 100 tickets built, stored and rolled back.
void Memoria() {
  TConexion c;
  c.Borrar();
  MemoriaTrasCienVeces("ticket", [&c] {
    auto ticket = Ticket();
    c.t.StartTransaction();
    ticket->SetContadorLineas(0);
    for (int l = 0; l < kLineas; ++l) ticket->GetLinea(l).Insertar(c.sql, TTablaTPV::Venta);
    c.t.Rollback();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int resultado = EjecutarBancos(argc, argv, "bench_lineas", {"Crudo"}, [] { Entorno(); });
  if (resultado != 0) return resultado;
  std::printf("rows per ticket: %d\n", kFilasTicket);
  for (const char* nombre : {"Servicio", "Crudo"}) std::printf("ms per 1,000 rows, %s: %.2f\n", nombre, gMs[nombre]);
  std::printf("statements run per ticket: %.0f; texts prepared per ticket: %.1f\n", gSentencias["Servicio"],
              gPreparadas["Servicio"]);
  Memoria();
  return 0;
}
