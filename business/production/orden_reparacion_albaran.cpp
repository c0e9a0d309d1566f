// The delivery note a repair order is linked to: the note object, built when
// asked for, and its date, read for a page of orders in one statement per
// slice of links, or for one order when its mapper asks and no load read it.
#include <memory>
#include <span>
#include <vector>

#include "business/core/pagina_claves.h"
#include "business/documents/albaran_venta.h"
#include "business/production/orden_reparacion.h"
#include "platform/db/ibx.h"

TAlbaranVenta& TOrdenReparacion::GetAlbaran() const {
  if (!FAlbaran) {
    FAlbaran = std::make_unique<TAlbaranVenta>();
    FAlbaran->GetSerie().Datos().Serie = FSerieAlbaran;
    FAlbaran->Datos().Numero = FNumeroAlbaran;
  }
  return *FAlbaran;
}

std::array<std::int32_t, 3> TOrdenReparacion::EnlaceAlbaran() const {
  if (!FAlbaran) return {TAlbaranVenta::kTipoAlbaran, FSerieAlbaran, FNumeroAlbaran};
  return {FAlbaran->Datos().Tipo, FAlbaran->GetSerie().Datos().Serie, FAlbaran->Datos().Numero};
}

void TOrdenReparacion::CargarFechasAlbaran(TIBQuery& query, std::span<TOrdenReparacion* const> ordenes) {
  std::vector<TOrdenReparacion*> enlazadas;
  std::vector<std::vector<TValorSQL>> claves;
  for (TOrdenReparacion* orden : ordenes) {
    const auto enlace = orden->EnlaceAlbaran();
    orden->FFechaAlbaran = TFechaAlbaranLeida{enlace, 0};
    // Series and number 0: no link.
    if (enlace[1] == 0 && enlace[2] == 0) continue;
    enlazadas.push_back(orden);
    claves.push_back({TValorSQL::Entero(enlace[0]), TValorSQL::Entero(enlace[1]), TValorSQL::Entero(enlace[2])});
  }
  if (enlazadas.empty()) return;
  // Orders may share a note: its row gives its date to every order naming it.
  const TPaginaClaves notas({"TIPO_", "SERIE_", "NUMEROSALIDA_"}, claves);
  for (const TConsulta& consulta :
       notas.Consultas("SELECT TIPO_, SERIE_, NUMEROSALIDA_, FECHA FROM SALIDAALMACEN", "WHERE", "")) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next()) {
      const TDateTime fecha = query.FieldByName("FECHA").AsDateTime();
      for (const int i : notas.Duenos(query)) enlazadas[static_cast<std::size_t>(i)]->FFechaAlbaran->fecha = fecha;
    }
    query.Close();
  }
}

TDateTime TOrdenReparacion::FechaAlbaran(TIBQuery& query) {
  if (!FFechaAlbaran || FFechaAlbaran->enlace != EnlaceAlbaran()) {
    TOrdenReparacion* const esta = this;
    CargarFechasAlbaran(query, std::span(&esta, 1));
  }
  return FFechaAlbaran->fecha;
}
