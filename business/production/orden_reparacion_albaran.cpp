// The delivery note a repair order is linked to: the note object, built when
// asked for, and its date, read for a page of orders in one statement per
// slice of links, or for one order when its mapper asks and no load read it.
#include <memory>
#include <span>
#include <vector>

#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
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

void TOrdenReparacion::CargarFechasAlbaran(TIBQuery& query, std::span<TOrdenReparacion* const> ordenes,
                                           TRecorridoTramos* recorrido) {
  std::vector<TOrdenReparacion*> enlazadas;
  std::vector<std::vector<TValorSQL>> claves;
  for (TOrdenReparacion* orden : ordenes) {
    const auto enlace = orden->EnlaceAlbaran();
    orden->FFechaAlbaran = TFechaAlbaranLeida{enlace, 0};
    // Series and number 0: no link.
    if (enlace[1] == 0 && enlace[2] == 0) continue;
    enlazadas.push_back(orden);
    claves.push_back({TValorSQL::Entero(orden->ClaveTipo()), TValorSQL::Entero(orden->ClaveSerie()),
                      TValorSQL::Entero(orden->ClaveNumero())});
  }
  if (enlazadas.empty()) return;
  if (recorrido != nullptr) {
    // Each order's stored link joined to its note; an order whose link is not
    // the stored one reads its note's date by the link.
    std::vector<bool> leidas(enlazadas.size(), false);
    const std::vector<std::string> columnas{"OREP.TIPO_", "OREP.SERIE_", "OREP.NUMERO_"};
    const TPaginaClaves pagina(columnas, std::move(claves));
    recorrido->Filas(query, columnas, {"TIPO_", "SERIE_", "NUMERO_"},
                     "SELECT OREP.TIPO_, OREP.SERIE_, OREP.NUMERO_, OREP.SERIE_ALB_, OREP.NUMERO_ALB_, S.FECHA "
                     "FROM ORDEN_REPARACION OREP LEFT JOIN SALIDAALMACEN S ON S.TIPO_=" +
                         std::to_string(TAlbaranVenta::kTipoAlbaran) +
                         " AND S.SERIE_=OREP.SERIE_ALB_ AND S.NUMEROSALIDA_=OREP.NUMERO_ALB_",
                     "WHERE", TRecorridoTramos::Orden(columnas), [&](TIBCustomStatement& fila) {
                       for (const int i : pagina.Duenos(fila)) {
                         TOrdenReparacion& orden = *enlazadas[static_cast<std::size_t>(i)];
                         const auto enlace = orden.EnlaceAlbaran();
                         if (enlace[0] != TAlbaranVenta::kTipoAlbaran ||
                             fila.FieldByName("SERIE_ALB_").AsInteger() != enlace[1] ||
                             fila.FieldByName("NUMERO_ALB_").AsInteger() != enlace[2])
                           continue;
                         leidas[static_cast<std::size_t>(i)] = true;
                         const TField& fecha = fila.FieldByName("FECHA");
                         if (!fecha.IsNull()) orden.FFechaAlbaran->fecha = fecha.AsDateTime();
                       }
                     });
    std::vector<TOrdenReparacion*> otras;
    for (std::size_t i = 0; i < enlazadas.size(); ++i)
      if (!leidas[i]) otras.push_back(enlazadas[i]);
    if (!otras.empty()) CargarFechasAlbaran(query, otras);
    return;
  }
  claves.clear();
  for (TOrdenReparacion* orden : enlazadas) {
    const auto enlace = orden->EnlaceAlbaran();
    claves.push_back({TValorSQL::Entero(enlace[0]), TValorSQL::Entero(enlace[1]), TValorSQL::Entero(enlace[2])});
  }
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
