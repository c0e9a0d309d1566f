/*
 * Keeps a sales delivery note and the invoice made from it in step. Saves store the note and its
 * stock first, gather it into the invoice through Reunir and then store the invoice; deletion
 * starts with the invoice, whose result decides whether the note is touched. Consultar goes
 * through the invoice alone and folds the notes it loads into the wrapper's single note. When the
 * note carries a TLecturasGuardado, Insertar makes its series, customer and warehouse lookups
 * through it instead of querying directly.
 */
#include "business/invoices/factura_directa_salida.h"

#include <stdexcept>

#include "business/catalogue/almacen.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/numeracion.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/direccion_envio.h"
#include "business/parties/subcuenta.h"
#include "business/users/vendedor.h"
#include "business/treasury/forma_pago.h"

TFacturaDirectaSalida::TFacturaDirectaSalida() {
  SetClassName("TFacturaDirectaSalida");
}

TFacturaDirectaSalida::~TFacturaDirectaSalida() = default;

int TFacturaDirectaSalida::Insertar(TIBSQL& sql) {
  TFacturaSalidaAlmacen& factura = GetFactura();
  TAlbaranVenta& albaran = GetAlbaran();
  TIBQuery query(sql.Database(), sql.Transaction());
  // May be null; each lookup below then falls back to the object's own query.
  TLecturasGuardado* lecturas = albaran.Lecturas();
  if ((lecturas ? lecturas->Serie(albaran.GetSerie(), query) : albaran.GetSerie().Consultar(query)) == 0)
    throw std::runtime_error("¡La serie indicada no existe!");
  if (!(lecturas ? lecturas->ClienteExiste(albaran.GetCliente(), query) : albaran.GetCliente().Existe(query)))
    throw std::runtime_error("¡El cliente indicado no existe!");
  if ((lecturas ? lecturas->Almacen(albaran.GetAlmacen(), query) : albaran.GetAlmacen().ConsultarAlmacen(query, true)) ==
      0)
    throw std::runtime_error("¡El almacén indicado no existe!");

  albaran.Datos().Finalizado = false;
  if (albaran.Insertar(sql) == 0)
    throw std::runtime_error("Error guardando albarán " + std::to_string(albaran.GetSerie().Datos().Serie) + "/" +
                             std::to_string(albaran.Datos().Numero));
  albaran.ActualizarStock(sql);

  Reunir(query);
  // Set before the totals and again after them, so that both the computation and the stored row
  // work with the note's discount.
  factura.Datos().PorDto = albaran.Datos().PorDto;
  if (lecturas)
    lecturas->Serie(factura.GetSerie(), query);
  else
    factura.GetSerie().Consultar(query);
  if (factura.Datos().Numero == 0)
    factura.Datos().Numero = NumerarDocumento(factura.GetSerie(), TClaseNumeracion::FacturaVenta, query, sql,
                                              lecturas != nullptr && lecturas->SerieBloqueada(factura.GetSerie()));
  // The note's date goes to FechaCierre here, where the purchase side sets Fecha.
  factura.Datos().FechaCierre = albaran.Datos().Fecha;
  // The invoice's own computation, not the wrapper's, which would gather the note a second time.
  // It has to come before GenerarVencimientos, whose amounts add up to the total.
  factura.CalcularTotales(query);
  factura.Datos().PorDto = albaran.Datos().PorDto;
  factura.GenerarVencimientos(query, AgruparVencimientos());
  factura.Datos().FDirecta = 1;
  const int filas = factura.Insertar(sql);
  Datos().ImporteTotal = factura.Datos().ImporteTotal;
  TomarClave();
  return filas;
}

int TFacturaDirectaSalida::Modificar(TIBSQL& sql) {
  TFacturaSalidaAlmacen& factura = GetFactura();
  TAlbaranVenta& albaran = GetAlbaran();
  TIBQuery query(sql.Database(), sql.Transaction());
  // The instalments are written again: a collection made on them would be lost.
  if (factura.TieneVencimientosCobrados(query))
    throw std::runtime_error(factura.TextoVencimientosCobrados("modificar"));
  // From here on rows change, so the check for collected instalments has to stay above.
  albaran.Guardar(sql);
  albaran.ActualizarStock(sql);
  GuardarFacturaReunida(sql, query);
  // The old instalments go before the new ones are generated, since this also takes their charge
  // off the customer; afterwards both would be removed together.
  factura.EliminarVencimientos(sql);
  // The delete above changed the customer's stored balance, so the copy in memory is read again
  // before the new instalments are charged.
  factura.GetCliente().ConsultarSaldo(query);
  factura.GenerarVencimientos(query, AgruparVencimientos());
  factura.GuardarVencimientos(sql, true);
  SetNuevo(false);
  SetModificado(false);
  // Success is 0 here, while in Eliminar 0 means that nothing was deleted; a failed update shows
  // only as an exception.
  return 0;
}

int TFacturaDirectaSalida::Eliminar(TIBSQL& sql) {
  const int filas = GetFactura().Eliminar(sql);
  // Zero rows, whatever the reason, ends the delete before the note's stock or rows are touched.
  if (filas == 0) return 0;
  GetAlbaran().DeshacerStock(sql);
  GetAlbaran().Eliminar(sql);
  return filas;
}

int TFacturaDirectaSalida::Consultar(TIBQuery& query) {
  TFacturaSalidaAlmacen& factura = GetFactura();
  TAlbaranVenta& albaran = GetAlbaran();
  // The key travels down from the wrapper to the invoice, so the caller sets series and number on
  // the wrapper; the purchase side loads by the keys its parts hold.
  factura.GetSerie().Datos().Serie = GetSerie().Datos().Serie;
  factura.Datos().Numero = Datos().Numero;
  const int filas = factura.Consultar(query);
  bool primero = true;
  for (const auto& nota : factura.Albaranes()) {
    // A gathered note of another class is passed over and does not count as the first.
    const auto* origen = dynamic_cast<const TAlbaranVenta*>(nota.get());
    if (origen == nullptr) continue;
    // Runs for each sales note, before the test for the first: notes of 2 and 3 lines give one
    // note of 5 lines, under the header of the first.
    albaran.CopiarLineasDe(*origen);
    if (!primero) continue;
    primero = false;
    const TDatosAlbaranVenta& o = origen->Datos();
    TDatosAlbaranVenta& a = albaran.Datos();
    albaran.GetCliente().Copiar(origen->GetCliente());
    a.TfideNumero = o.TfideNumero;
    albaran.GetSubcuenta().Copiar(origen->GetSubcuenta());
    albaran.GetDireccionEnvio().Copiar(origen->GetDireccionEnvio());
    albaran.GetVendedor().Copiar(origen->GetVendedor());
    a.Referencia = o.Referencia;
    a.NumBultos = o.NumBultos;
    a.PorDto = o.PorDto;
    a.PorRecFinanciero = o.PorRecFinanciero;
    albaran.GetFormaPago().Copiar(origen->GetFormaPago());
    a.ImpRetencion = o.ImpRetencion;
    a.TotalTasas = o.TotalTasas;
    a.TotalIvaTasas = o.TotalIvaTasas;
    a.TotalRecargoTasas = o.TotalRecargoTasas;
  }
  // The loaded notes can be dropped only now, because origen points into the invoice's list and
  // its lines and header had to be copied out first.
  factura.LimpiarLineas();
  factura.LimpiarVencimientos();
  Datos().ImporteTotal = factura.Datos().ImporteTotal;
  // Key and total are taken by hand instead of through TomarClave, so the wrapper's new and
  // modified marks stay as they were.
  GetSerie().Datos().Serie = factura.GetSerie().Datos().Serie;
  Datos().Numero = factura.Datos().Numero;
  return filas;
}

void TFacturaDirectaSalida::GuardarSimple(TIBSQL& sql, TIBQuery& query) {
  GetAlbaran().Guardar(sql);
  GetAlbaran().ActualizarStock(sql);
  // Has to follow the note's save: gathering leaves the invoice marked new, and this call clears
  // that mark so that the stored row is updated.
  GuardarFacturaReunida(sql, query);
  SetNuevo(false);
  SetModificado(false);
}

void TFacturaDirectaSalida::InsertarSimple(TIBSQL& sql, TIBQuery& query) {
  TFacturaSalidaAlmacen& factura = GetFactura();
  GetAlbaran().Insertar(sql);
  GetAlbaran().ActualizarStock(sql);
  Reunir(query);
  factura.Datos().FDirecta = 1;
  // Goes in with the number the invoice already holds, so the caller must have set it; TomarClave
  // then hands it to the wrapper.
  factura.Insertar(sql);
  TomarClave();
}
