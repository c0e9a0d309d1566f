#include "business/invoices/factura_directa_entrada.h"

#include <stdexcept>

#include "business/catalogue/almacen.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/numeracion.h"
#include "business/documents/serie.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/parties/proveedor.h"
#include "platform/db/ibx.h"

TFacturaDirectaEntrada::TFacturaDirectaEntrada() {
  Datos().Tipo = TFacturaEntradaAlmacen::kTipoDocumento;
  SetClassName("TFacturaDirectaEntrada");
  SetNombre("Factura Compra");
  SetCodigoEntidad("FACTC");
  SetTablaTicketBai("FACTURACOMPRA", "SERIEFAC_");
}

TFacturaDirectaEntrada::~TFacturaDirectaEntrada() {
  FAlbaran.reset();
  FFactura.reset();
}

void TFacturaDirectaEntrada::SetFactura(std::unique_ptr<TFacturaEntradaAlmacen> factura) {
  FFactura = std::move(factura);
}

void TFacturaDirectaEntrada::SetAlbaran(std::unique_ptr<TAlbaranCompra> albaran) { FAlbaran = std::move(albaran); }

void TFacturaDirectaEntrada::ExigirPartes(const char* operacion) const {
  if (!FFactura || !FAlbaran)
    throw std::logic_error(std::string("TFacturaDirectaEntrada::") + operacion + ": sin albarán o sin factura");
}

void TFacturaDirectaEntrada::AnadirAlbaran(TIBQuery& query) {
  FFactura->LimpiarLineas();
  FFactura->Datos().AnticipoTotal = 0;
  FAlbaran->Datos().Facturado = false;
  FFactura->AnadirAlbaran(FAlbaran.get(), query);
}

void TFacturaDirectaEntrada::NumerarFactura(TIBQuery& query, TIBSQL& sql) {
  FFactura->Datos().Numero = NumerarDocumento(FFactura->GetSerie(), TClaseNumeracion::FacturaCompra, query, sql);
}

void TFacturaDirectaEntrada::InsertarAlbaran(TIBSQL& sql) {
  if (FAlbaran->Insertar(sql) == 0) throw std::runtime_error("¡No se ha podido guardar el albarán!");
  FAlbaran->ActualizarStock(sql);
}

void TFacturaDirectaEntrada::TomarClaveFactura() {
  GetSerie().Datos().Serie = FFactura->GetSerie().Datos().Serie;
  Datos().Numero = FFactura->Datos().Numero;
  SetNuevo(false);
  SetModificado(false);
}

int TFacturaDirectaEntrada::InsertarFactura(TIBQuery& query, TIBSQL& sql) {
  AnadirAlbaran(query);
  FFactura->GetSerie().Consultar(query);
  if (FFactura->Datos().Numero == 0) NumerarFactura(query, sql);
  FFactura->Datos().Fecha = FAlbaran->Datos().Fecha;
  FFactura->GenerarVencimientos(query, FAgrupar);
  FFactura->Datos().FDirecta = 1;
  const int filas = FFactura->Insertar(sql);
  TomarClaveFactura();
  return filas;
}

int TFacturaDirectaEntrada::Insertar(TIBSQL& sql) {
  ExigirPartes("Insertar");
  TIBQuery query(sql.Database(), sql.Transaction());
  if (FAlbaran->GetSerie().Consultar(query) == 0) throw std::runtime_error("¡La serie indicada no existe!");
  if (!FAlbaran->GetProveedor().Existe(query)) throw std::runtime_error("¡El proveedor indicado no existe!");
  if (FAlbaran->GetAlmacen().Consultar(query) == 0) throw std::runtime_error("¡El almacén indicado no existe!");
  FAlbaran->Datos().Finalizado = false;
  InsertarAlbaran(sql);
  return InsertarFactura(query, sql);
}

int TFacturaDirectaEntrada::Modificar(TIBSQL& sql) {
  ExigirPartes("Modificar");
  FAlbaran->Guardar(sql);
  FAlbaran->ActualizarStock(sql);
  {
    TIBQuery query(sql.Database(), sql.Transaction());
    AnadirAlbaran(query);
  }
  FFactura->SetNuevo(false);
  FFactura->Datos().FDirecta = 1;
  FFactura->Guardar(sql);
  SetNuevo(false);
  SetModificado(false);
  return 1;
}

int TFacturaDirectaEntrada::Eliminar(TIBSQL& sql) {
  ExigirPartes("Eliminar");
  TIBQuery query(sql.Database(), sql.Transaction());
  // The invoice is asked first: its refusal leaves the note in place too.
  if (FFactura->TieneVencimientosPagados(query)) return FFactura->Eliminar(sql);
  FAlbaran->DeshacerStock(sql);
  FAlbaran->Eliminar(sql);
  return FFactura->Eliminar(sql);
}

int TFacturaDirectaEntrada::Consultar(TIBQuery& query) {
  ExigirPartes("Consultar");
  FAlbaran->Consultar(query);
  const int filas = FFactura->Consultar(query);
  Datos().ImporteTotal = FFactura->Datos().ImporteTotal;
  TomarClaveFactura();
  return filas;
}

void TFacturaDirectaEntrada::CalcularTotales(TIBQuery& query) {
  ExigirPartes("CalcularTotales");
  FAlbaran->CalcularTotales(query);
  const bool nueva = FFactura->GetNuevo();
  AnadirAlbaran(query);
  FFactura->SetNuevo(nueva);
  FFactura->CalcularTotales(query);
  Datos().ImporteTotal = FFactura->Datos().ImporteTotal;
}

void TFacturaDirectaEntrada::LimpiarFirma() {
  TDocumento::LimpiarFirma();
  if (FFactura) FFactura->LimpiarFirma();
}

std::string TFacturaDirectaEntrada::GetDescripcion() const {
  ExigirPartes("GetDescripcion");
  return FFactura->GetDescripcion();
}

void TFacturaDirectaEntrada::GuardarSimple(TIBSQL& sql, TIBQuery& query) {
  ExigirPartes("GuardarSimple");
  if (FAlbaran->GetNuevo()) {
    FAlbaran->CalcularTotales(query);
    InsertarAlbaran(sql);
  } else {
    FAlbaran->Guardar(sql);
    FAlbaran->ActualizarStock(sql);
  }
  if (GetNuevo()) {
    // A new wrapper's note is stored now: the invoice is inserted as after the
    // note's insert, with the totals a save of the invoice would compute.
    CalcularTotales(query);
    InsertarFactura(query, sql);
    return;
  }
  // Adding the note marks the invoice new; a stored one is updated, as
  // Modificar does, never inserted again.
  AnadirAlbaran(query);
  FFactura->SetNuevo(false);
  FFactura->Datos().FDirecta = 1;
  FFactura->Guardar(sql);
  SetNuevo(false);
  SetModificado(false);
}

void TFacturaDirectaEntrada::InsertarSimple(TIBSQL& sql, TIBQuery& query) {
  ExigirPartes("InsertarSimple");
  FAlbaran->Insertar(sql);
  FAlbaran->ActualizarStock(sql);
  AnadirAlbaran(query);
  FFactura->GetSerie().Consultar(query);
  NumerarFactura(query, sql);
  FFactura->Datos().FDirecta = 1;
  FFactura->Insertar(sql);
  TomarClaveFactura();
}
