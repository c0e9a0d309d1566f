/*
 * Gives documents their common behaviour: saving, the signature picture with its date, the
 * attachment set, the TicketBAI id and loyalty points. Saving computes the totals first and then
 * inserts or updates according to FNuevo. The totals, stock and validation steps do nothing at
 * this level. The TicketBAI and points steps look at the object's concrete type to decide whether,
 * and on which table or lines, they act.
 */
#include "business/core/documento.h"

#include <cmath>

#include "business/core/ficheros.h"
#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_directa_entrada.h"
#include "business/invoices/factura_directa_salida.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/pricing/tarjeta_fidelizacion.h"
#include "platform/rtl/rounding.h"

namespace {

// The article code of the line that redeems points; it never accrues.
constexpr const char* kArticuloCanjePuntos = "^FIDE";

double ImporteLinea(const TLineaAlmacen& linea) {
  return linea.GetImporteTotal() + linea.GetImporteIva() + linea.GetImpIvaTasas() +
         linea.GetImporteRecargo() + linea.GetImpRecargoTasas();
}

// trunc(R(importe) / porAcumulacion) * puntos; nothing when the amount per
// accrual is 0 or less.
std::int32_t Puntos(double importe, double porAcumulacion, std::int32_t puntos) {
  // Written as a negation so that NaN is refused along with zero and negatives, before the
  // division.
  if (!(porAcumulacion > 0)) return 0;
  // Rounding comes before truncation: 29.998 at 10 per accrual and 2 points becomes 30.00, so 3
  // accruals and 6 points, where the raw amount would give 4.
  return static_cast<std::int32_t>(std::trunc(Redondear(importe, 2) / porAcumulacion)) * puntos;
}

}  // namespace

TDocumento::TDocumento() : FSerie(std::make_unique<TSerie>()) {}

TDocumento::~TDocumento() = default;

void TDocumento::CalcularTotales(TIBQuery&) {}
void TDocumento::ActualizarStock(TIBSQL&) {}
void TDocumento::DeshacerStock(TIBSQL&) {}
void TDocumento::ActualizarValidado(TIBSQL&) {}

void TDocumento::Guardar(TIBSQL& sql) {
  // Shares the database and transaction of `sql`, so the totals are computed from what this
  // transaction has already written.
  TIBQuery query(sql.Database(), sql.Transaction());
  CalcularTotales(query);
  if (FNuevo)
    Insertar(sql);
  else
    Modificar(sql);
}

void TDocumento::SetFirma(const TPicture& firma) {
  // An existing picture is assigned in place, so references to it stay valid.
  if (FFirma)
    *FFirma = firma;
  else
    FFirma = std::make_unique<TPicture>(firma);
}

void TDocumento::LimpiarFirma() {
  if (!FFirma) return;
  FFirma.reset();
  FFechaFirma = 0;
}

void TDocumento::LeerFirma(TIBCustomStatement& dataset, const std::string& columnaFirma,
                           const std::string& columnaFecha) {
  // A column missing from the dataset leaves the picture alone, whereas a NULL one removes it.
  if (const TField* firma = dataset.FindField(columnaFirma)) {
    if (firma->IsNull())
      FFirma.reset();
    else
      SetFirma(PictureFromStream(firma->AsBytes()));
  }
  if (const TField* fecha = dataset.FindField(columnaFecha); fecha != nullptr && !fecha->IsNull())
    FFechaFirma = fecha->AsDateTime();
}

void TDocumento::GuardarFirma(TIBCustomStatement& statement, const std::string& parametroFirma,
                              const std::string& parametroFecha) const {
  TParam& firma = statement.ParamByName(parametroFirma);
  // A picture without data is stored as NULL, the same as no picture.
  if (FFirma && !FFirma->Data().empty())
    firma.SetAsBlob(FFirma->Data());
  else
    firma.Clear();
  TParam& fecha = statement.ParamByName(parametroFecha);
  // The whole part is the day, so a value such as 0.75, a time with no day, is stored as NULL.
  if (std::trunc(FFechaFirma) <= 0)
    fecha.Clear();
  else
    fecha.SetAsDateTime(FFechaFirma);
}

void TDocumento::CrearFicheros(std::string tabla) {
  // The key is read when the set needs it, so the set can be created before the document has its
  // number. Calling this again replaces the set and drops its files.
  FFicheros = std::make_unique<TConjuntoFicherosDocumento>(
      [this] { return TClaveDocumento{FTipo, FSerie->GetSerie(), FNumero}; }, std::move(tabla));
}

int TDocumento::EscribirTicketBai(TIBSQL& sql, const std::string& tabla, const std::string& columnaSerie) const {
  sql.Close();
  sql.SQL().Clear();
  // Only the table and series column names are joined into the text; the values are bound below.
  sql.SQL().Add("UPDATE " + tabla + " SET TICKETBAI_ID = :TICKETBAI_ID WHERE FACTURA_ = :FACTURA_ AND " +
                columnaSerie + " = :" + columnaSerie);
  sql.ParamByName("FACTURA_").SetAsInteger(FNumero);
  sql.ParamByName(columnaSerie).SetAsInteger(FSerie->GetSerie());
  sql.ParamByName("TICKETBAI_ID").SetAsString(std::to_string(FTicketBaiId));
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

int TDocumento::GuardarTicketBai(TIBSQL& sql) {
  // Sales invoices go to one table and purchase invoices to another, each with its own series
  // column; other kinds return 0 without touching `sql`.
  if (dynamic_cast<const TFacturaSalidaAlmacen*>(this) != nullptr ||
      dynamic_cast<const TFacturaDirectaSalida*>(this) != nullptr)
    return EscribirTicketBai(sql, "FACTURA", "SERIE_");
  if (dynamic_cast<const TFacturaEntradaAlmacen*>(this) != nullptr ||
      dynamic_cast<const TFacturaDirectaEntrada*>(this) != nullptr)
    return EscribirTicketBai(sql, "FACTURACOMPRA", "SERIEFAC_");
  return 0;
}

// Only sales delivery notes accrue. Point-of-sale tickets and invoices count no
// amount and so earn nothing, like every other kind.
int TDocumento::CalcularPuntos(TIBQuery& query, const TTarjetaFidelizacion& tarjeta) {
  const auto* albaran = dynamic_cast<const TAlbaranVenta*>(this);
  if (albaran == nullptr) return 0;
  const TTipoTarjetaFidelizacion& tipo = tarjeta.GetTipoTarjeta();
  // The rounded total is compared, and reaching the minimum exactly is enough: with a minimum of
  // 20, a total of 19.996 counts as 20.00 and qualifies.
  if (!(Redondear(FImporteTotal, 2) >= tipo.GetImpMinVenta())) return 0;

  const auto cuenta = [](const std::unique_ptr<TLineaAlmacen>& linea) {
    return linea != nullptr && linea->GetArticulo() != kArticuloCanjePuntos;
  };
  // Here the lines are summed before truncating: two lines of 6 at 10 per accrual make 12 and earn
  // one accrual, while the line-by-line path below would earn none.
  if (tipo.GetTodosArt()) {
    double suma = 0;
    for (const auto& linea : albaran->GetLineas())
      if (cuenta(linea)) suma += ImporteLinea(*linea);
    FTfideMovPuntos += Puntos(suma, tipo.GetImporteAcum(), tipo.GetPuntosAcum());
    return 0;
  }
  for (const auto& linea : albaran->GetLineas()) {
    if (!cuenta(linea)) continue;
    const auto regla =
        tipo.BuscarDetalle(query, linea->GetArticulo(), linea->GetSubFamilia(), linea->GetMarca(), FFecha);
    if (regla == nullptr) continue;
    // A rule with either value at zero still makes the line count, but at the card type's own
    // rate.
    if (regla->GetPtosAcum() != 0 && regla->GetImpAcum() != 0)
      FTfideMovPuntos += Puntos(ImporteLinea(*linea), regla->GetImpAcum(), regla->GetPtosAcum());
    else
      FTfideMovPuntos += Puntos(ImporteLinea(*linea), tipo.GetImporteAcum(), tipo.GetPuntosAcum());
  }
  return 0;
}
