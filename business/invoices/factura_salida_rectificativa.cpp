// The corrective sales invoice's saves and reads: the sales invoice's, with the
// link to the invoice it corrects.
#include <stdexcept>
#include <string>

#include "business/core/avisos.h"
#include "business/core/objeto_gestion.h"
#include "business/documents/columnas_venta.h"
#include "business/invoices/factura_salida_almacen.h"
#include "platform/db/ibx.h"

// A corrected invoice that was never set throws, as a caller's error; one that is set but not
// stored only raises a notice and returns false. The lookup uses its own query on the same
// database and transaction, so `sql` keeps its state and rows written earlier in that transaction
// count.
bool TFacturaSalidaRectificativa::ComprobarRectificada(TIBSQL& sql, const char* operacion) {
  TFacturaSalidaAlmacen* rectificada = GetRectificada();
  if (rectificada == nullptr)
    throw std::logic_error(std::string("TFacturaSalidaRectificativa::") + operacion + ": falta la factura rectificada");
  TIBQuery query(sql.Database(), sql.Transaction());
  if (rectificada->ExisteDocumento(query)) return true;
  Avisar(TNivelLog::Informacion, "¡La factura a rectificar no existe!");
  return false;
}

// Without instalments a second partial write follows, and its row count replaces the first one's
// in the result.
int TFacturaSalidaRectificativa::VincularRectificada(TIBSQL& sql) {
  int filas = EscribirParcial(sql, "rectificada");
  if (Vencimientos().GetCount() == 0) filas = EscribirParcial(sql, "cobrada_como_rectificada");
  return filas;
}

// The check comes before the insert, so a refusal returns 0 with nothing written; otherwise the
// result is the link's row count, not the insert's.
int TFacturaSalidaRectificativa::Insertar(TIBSQL& sql) {
  if (!ComprobarRectificada(sql, "Insertar")) return 0;
  TFacturaSalidaAlmacen::Insertar(sql);
  return VincularRectificada(sql);
}

int TFacturaSalidaRectificativa::Modificar(TIBSQL& sql) {
  if (!ComprobarRectificada(sql, "Modificar")) return 0;
  // An update that found no row writes nothing more.
  if (TConDatos::Modificar(sql) == 0) return 0;
  return VincularRectificada(sql);
}

void TFacturaSalidaRectificativa::LeerNumeroRectificada(std::int32_t numero) {
  FRectificada.Nuevo().Datos().Numero = numero;
}

// Reuses the invoice that LeerNumeroRectificada has just made; one that is not owned is replaced,
// not written to.
void TFacturaSalidaRectificativa::LeerSerieRectificada(std::int32_t serie) {
  TFacturaSalidaAlmacen* rectificada = FRectificada.Propio() ? FRectificada.Get() : &FRectificada.Nuevo();
  rectificada->GetSerie().Datos().Serie = serie;
}

int TFacturaSalidaRectificativa::LeerResumen(TIBCustomStatement& fila) {
  TFacturaSalidaAlmacen::LeerResumen(fila);
  // Number before series: the number always starts a new object, which would drop a series read
  // earlier.
  LeerNumeroRectificada(columnas_venta::EnteroONulo(fila, "NUMFRA_RECTIFICADA_"));
  LeerSerieRectificada(columnas_venta::EnteroONulo(fila, "SERIEFRA_RECTIFICADA_"));
  return 1;
}
